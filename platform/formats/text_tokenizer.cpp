/*
 * Implements the scanning steps of TextTokenizer, each of which moves the position over raw text
 * and counts line ends. SkipSpace is called before each token. The Scan and Skip methods then move
 * past one token, and the two that scan to a closing character throw TextParseError with the line
 * where the unclosed text began.
 */
#include "platform/formats/text_tokenizer_internal.h"

namespace platform_detail {

namespace {

bool IsBlankOrLineEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

void TextTokenizer::SkipSpace() {
    for (;;) {
        while (m_p < m_end && IsBlankOrLineEnd(*m_p)) {
            if (*m_p == '\n') ++m_line;
            ++m_p;
        }
        // "//" comments are always recognised; '#' starts a comment only in a syntax that enables
        // it.
        if (At("//") || (m_syntax.hashComments && m_p < m_end && *m_p == '#')) {
            SkipLine();
            continue;
        }
        if (m_syntax.blockComments && At("/*")) {
            const int start = m_line;
            m_p += 2;
            while (!At("*/")) {
                if (m_p + 1 >= m_end) throw TextParseError{start, "comment has no closing '*/'"};
                if (*m_p == '\n') ++m_line;
                ++m_p;
            }
            m_p += 2;
            continue;
        }
        return;
    }
}

void TextTokenizer::ScanName() {
    ++m_p;
    while (m_p < m_end && m_syntax.isNameChar(*m_p)) ++m_p;
}

void TextTokenizer::ScanNumber() {
    ++m_p;
    // A sign is taken only right after 'e' or 'E'. So "1e-5" stays one token, while "1-2" stops
    // before the '-' and the caller starts a new number "-2" there.
    while (m_p < m_end && (IsTextDigit(*m_p) || *m_p == '.' || *m_p == 'e' || *m_p == 'E' ||
                           ((*m_p == '-' || *m_p == '+') && (m_p[-1] == 'e' || m_p[-1] == 'E'))))
        ++m_p;
}

void TextTokenizer::SkipDelimited(char close, const char* unterminated) {
    const int line = m_line;
    ++m_p;
    while (m_p < m_end && *m_p != close && *m_p != '\n') ++m_p;
    if (m_p >= m_end || *m_p != close) throw TextParseError{line, unterminated};
    ++m_p;
}

void TextTokenizer::SkipLine() {
    while (m_p < m_end && *m_p != '\n') ++m_p;
}

}  // namespace platform_detail
