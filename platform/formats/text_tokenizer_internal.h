// The tokenizer of the text formats (.x files and effect files): blanks, line
// ends and comments skipped with the line counted, names, numbers, text
// delimited on one line, and the error that a parser throws with the line
// it is about. Each format classifies its punctuation itself.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform_detail {

// Thrown inside a text parser only; the parser's entry turns it into a
// result code and a message naming the line.
struct TextParseError {
    int line;
    std::string message;
};

// What a format's text is made of besides blanks and "//" comments.
struct TextSyntax {
    bool (*isNameChar)(char c);  // the characters after a name's first
    bool hashComments;           // '#' comments to the end of the line
    bool blockComments;          // "/*" comments to "*/"
};

inline bool IsTextNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
inline bool IsTextDigit(char c) { return c >= '0' && c <= '9'; }

// A format's punctuation: the token kind each character stands for.
template <class Kind>
struct TextPunctuation {
    char c;
    Kind kind;
};
template <class Kind, size_t N>
Kind PunctuationKind(const TextPunctuation<Kind> (&table)[N], char c, Kind other) {
    for (const TextPunctuation<Kind>& p : table)
        if (p.c == c) return p.kind;
    return other;
}

class TextTokenizer {
public:
    TextTokenizer(const char* data, size_t size, const TextSyntax& syntax)
        : m_p(data), m_end(data + size), m_syntax(syntax) {}

    // Skips blanks, line ends and comments up to the next token (or the end);
    // an unterminated block comment throws.
    void SkipSpace();
    bool AtEnd() const { return m_p >= m_end; }
    // The character at the position (only when not at the end).
    char Current() const { return *m_p; }
    // Whether the text at the position begins with the given characters.
    bool At(std::string_view text) const {
        return static_cast<size_t>(m_end - m_p) >= text.size() && std::string_view(m_p, text.size()) == text;
    }

    // Moving past one token: n characters; a name (its first character
    // checked by the caller); a number (sign, digits, point, exponent);
    // text from the opening character at the position to its closing one on
    // the same line (else throws with the message); the rest of the line.
    void Advance(size_t n) { m_p += n; }
    void ScanName();
    void ScanNumber();
    void SkipDelimited(char close, const char* unterminated);
    void SkipLine();

    // The position and its line; Seek moves both (for a format that reads
    // whole lines itself).
    const char* Position() const { return m_p; }
    const char* End() const { return m_end; }
    int Line() const { return m_line; }
    void Seek(const char* p, int line) {
        m_p = p;
        m_line = line;
    }

private:
    const char* m_p;
    const char* m_end;
    int m_line = 1;
    TextSyntax m_syntax;
};

}  // namespace platform_detail
