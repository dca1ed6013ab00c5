/*
 * Parses an effect text file into optional shared code, named vertex and fragment code blocks, and
 * techniques made of passes, then joins a pass's two blocks into GLSL 330 sources. Lexer turns the
 * text into tokens and, after '<<', returns raw lines up to a line holding only '>>'. Parser walks
 * the top level, techniques and passes, throwing TextParseError with a line number at the first
 * fault. EffectFileParse catches that error or bad_alloc, clears the result, and turns the error
 * into an HRESULT and a message. Block names used by passes are checked only once the whole file
 * is read, so a pass may name a block defined later.
 */
#include "platform/formats/effect_file.h"

#include <cstring>
#include <new>

#include "platform/base/ascii.h"
#include "platform/base/file_read.h"
#include "platform/formats/text_tokenizer_internal.h"

namespace {

using ParseError = platform_detail::TextParseError;
using platform_detail::IsTextDigit;
using platform_detail::IsTextNameStart;

// Other holds any character with no kind of its own, kept so that errors can quote it.
enum class Tok { End, Name, Open /* << */, LBrace, RBrace, Equals, Semicolon, Other };

struct Token {
    Tok kind = Tok::End;
    std::string text;
    int line = 0;

    // An End token has empty text, so it is described in words rather than quoted.
    std::string Describe() const { return kind == Tok::End ? "end of file" : QuotedExcerpt(text); }
};

bool IsNameChar(char c) { return IsTextNameStart(c) || IsTextDigit(c); }
// All whitespace except '\n', so line ends stay visible to CodeBlock.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// "//" and "/* */" comments.
constexpr platform_detail::TextSyntax kEffectSyntax = {IsNameChar, false, true};
constexpr platform_detail::TextPunctuation<Tok> kPunctuation[] = {
    {'{', Tok::LBrace}, {'}', Tok::RBrace}, {'=', Tok::Equals}, {';', Tok::Semicolon}};

// The text after a byte-order mark.
size_t ByteOrderMarkLength(const char* text, size_t size) {
    // Shorter text, or any other opening bytes, gives 0 and the text is used as given.
    return size >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0 ? 3 : 0;
}

class Lexer {
public:
    Lexer(const char* text, size_t size)
        : m_text(text + ByteOrderMarkLength(text, size), size - ByteOrderMarkLength(text, size), kEffectSyntax) {}

    // At the end of the text it returns an End token carrying the line where input ran out. '<<'
    // is checked before single punctuation; '>>' is never a token here.
    Token Next() {
        m_text.SkipSpace();
        Token t;
        t.line = m_text.Line();
        if (m_text.AtEnd()) return t;
        const char* b = m_text.Position();
        const char c = m_text.Current();
        if (IsTextNameStart(c)) {
            m_text.ScanName();
            t.kind = Tok::Name;
        } else if (m_text.At("<<")) {
            m_text.Advance(2);
            t.kind = Tok::Open;
        } else {
            t.kind = platform_detail::PunctuationKind(kPunctuation, c, Tok::Other);
            // One character, or a run of name characters (e.g. "1abc") for a
            // readable message.
            if (t.kind == Tok::Other && IsNameChar(c))
                m_text.ScanName();
            else
                m_text.Advance(1);
        }
        // The token text is exactly the scanned bytes: one character, or a run such as "1abc".
        t.text.assign(b, m_text.Position());
        return t;
    }

    // After "<<": the rest of the line must be blank (or a // comment); the
    // block runs to the first line whose only non-blank text is ">>".
    std::string CodeBlock(int openLine, int* firstLine) {
        const char* textEnd = m_text.End();
        int line = m_text.Line();
        const char* p = m_text.Position();
        while (p < textEnd && IsBlank(*p)) ++p;
        // After '<<' only blanks, a newline or a // comment may follow. A // comment is skipped
        // along with the rest of its line.
        if (p < textEnd && *p != '\n' && !(*p == '/' && p + 1 < textEnd && p[1] == '/'))
            throw ParseError{openLine, "unexpected text after '<<' (the code starts on the next line)"};
        while (p < textEnd && *p != '\n') ++p;
        // The text ended on the '<<' line itself, with no newline.
        if (p >= textEnd) throw ParseError{openLine, "code block has no closing '>>'"};
        ++p;
        ++line;
        *firstLine = line;
        std::string code;
        for (;;) {
            if (p >= textEnd) throw ParseError{openLine, "code block has no closing '>>'"};
            const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(textEnd - p)));
            const char* e = lineEnd ? lineEnd : textEnd;
            const char* s = p;
            while (s < e && IsBlank(*s)) ++s;
            const char* t = e;
            while (t > s && IsBlank(t[-1])) --t;
            // A closing line is '>>' with only blanks around it; a line such as '>>;' or 'x >>'
            // stays code.
            if (t - s == 2 && s[0] == '>' && s[1] == '>') {
                m_text.Seek(e, line);  // the newline (if any) is consumed by the next token scan
                return code;
            }
            const char* content = e;
            // A trailing '\r' is dropped so CRLF files yield code with '\n' endings only; blanks
            // inside code lines are kept.
            if (content > p && content[-1] == '\r') --content;
            code.append(p, content);
            code.push_back('\n');
            // The last line of the text has no newline and is not '>>', so the block never closes.
            if (!lineEnd) throw ParseError{openLine, "code block has no closing '>>'"};
            p = lineEnd + 1;
            ++line;
        }
    }

private:
    platform_detail::TextTokenizer m_text;
};

struct StateName {
    const char* name;
    D3DRENDERSTATETYPE state;
    int kind;  // 0 boolean, 1 blend, 2 cull, 3 fill
};
// Keys match these names ignoring ASCII case, and values match their tables the same way.
constexpr StateName kStates[] = {
    {"ZEnable", D3DRS_ZENABLE, 0},
    {"ZWriteEnable", D3DRS_ZWRITEENABLE, 0},
    {"AlphaBlendEnable", D3DRS_ALPHABLENDENABLE, 0},
    {"SrcBlend", D3DRS_SRCBLEND, 1},
    {"DestBlend", D3DRS_DESTBLEND, 1},
    {"CullMode", D3DRS_CULLMODE, 2},
    {"FillMode", D3DRS_FILLMODE, 3},
};
struct ValueName {
    const char* name;
    DWORD value;
};
constexpr ValueName kBooleans[] = {{"TRUE", 1}, {"FALSE", 0}};
constexpr ValueName kBlends[] = {
    {"ZERO", D3DBLEND_ZERO},           {"ONE", D3DBLEND_ONE},
    {"SRCALPHA", D3DBLEND_SRCALPHA},   {"INVSRCALPHA", D3DBLEND_INVSRCALPHA},
    {"SRCCOLOR", D3DBLEND_SRCCOLOR},   {"INVSRCCOLOR", D3DBLEND_INVSRCCOLOR},
    {"DESTALPHA", D3DBLEND_DESTALPHA}, {"INVDESTALPHA", D3DBLEND_INVDESTALPHA},
    {"DESTCOLOR", D3DBLEND_DESTCOLOR}, {"INVDESTCOLOR", D3DBLEND_INVDESTCOLOR},
};
constexpr ValueName kCulls[] = {{"NONE", D3DCULL_NONE}, {"CW", D3DCULL_CW}, {"CCW", D3DCULL_CCW}};
constexpr ValueName kFills[] = {{"SOLID", D3DFILL_SOLID}, {"WIREFRAME", D3DFILL_WIREFRAME}};

// Returns the first case-insensitive match and leaves *value untouched when nothing matches.
template <size_t N>
bool LookUp(const ValueName (&table)[N], const std::string& text, DWORD* value) {
    for (const ValueName& v : table)
        if (EqualIgnoringAsciiCase(text, v.name)) {
            *value = v.value;
            return true;
        }
    return false;
}

class Parser {
public:
    Parser(const char* text, size_t size) : m_lex(text, size) {}

    // Top-level items may come in any order, but only one shared block is allowed.
    void Run(EffectFile* out) {
        m_out = out;
        int endLine = 1;
        for (;;) {
            Token t = m_lex.Next();
            if (t.kind == Tok::End) {
                endLine = t.line;
                break;
            }
            if (t.kind == Tok::Name && t.text == "shared") {
                if (out->hasShared) Fail(t, "a second shared block");
                Expect(Tok::Open, "'<<' after 'shared'");
                out->hasShared = true;
                // m_last is the '<<' token, so an unclosed block is reported at the line where it
                // opened.
                out->sharedCode = m_lex.CodeBlock(m_last.line, &out->sharedFirstLine);
            } else if (t.kind == Tok::Name && (t.text == "vertex" || t.text == "fragment")) {
                EffectCodeBlock block;
                block.stage = t.text == "vertex" ? EffectStage::Vertex : EffectStage::Fragment;
                Token name = ExpectName("a block name after '" + t.text + "'");
                block.name = name.text;
                // Vertex and fragment blocks are looked up per stage, so one name may be used once
                // for each stage.
                if (out->FindBlock(block.stage, block.name))
                    Fail(name, t.text + " block '" + block.name + "' is defined twice");
                Expect(Tok::Open, "'<<' after the block name");
                block.code = m_lex.CodeBlock(m_last.line, &block.firstLine);
                out->blocks.push_back(std::move(block));
            } else if (t.kind == Tok::Name && t.text == "technique") {
                Technique(t);
            } else {
                Fail(t, "expected 'shared', 'vertex', 'fragment' or 'technique', found " + t.Describe());
            }
        }
        // An empty file or one with only code blocks fails here, reported at the line where input
        // ended.
        if (out->techniques.empty()) throw ParseError{endLine, "the file has no technique"};
        // Passes may name blocks defined further down: check them at the end.
        for (const EffectTechnique& tech : out->techniques)
            for (const EffectPass& pass : tech.passes) {
                if (!out->FindBlock(EffectStage::Vertex, pass.vertexBlock))
                    throw ParseError{pass.vertexLine, "pass '" + pass.name + "' names vertex block '" +
                                                          pass.vertexBlock + "', which the file does not define"};
                if (!out->FindBlock(EffectStage::Fragment, pass.fragmentBlock))
                    throw ParseError{pass.fragmentLine, "pass '" + pass.name + "' names fragment block '" +
                                                            pass.fragmentBlock + "', which the file does not define"};
            }
    }

private:
    [[noreturn]] static void Fail(const Token& t, const std::string& message) { throw ParseError{t.line, message}; }

    // Keeps the token in m_last so Run can read the line of a '<<'.
    Token Expect(Tok kind, const std::string& what) {
        m_last = m_lex.Next();
        if (m_last.kind != kind) Fail(m_last, "expected " + what + ", found " + m_last.Describe());
        return m_last;
    }
    Token ExpectName(const std::string& what) { return Expect(Tok::Name, what); }

    void Technique(const Token& start) {
        EffectTechnique tech;
        Token name = ExpectName("a technique name");
        tech.name = name.text;
        tech.line = start.line;
        if (m_out->FindTechnique(tech.name)) Fail(name, "technique '" + tech.name + "' is defined twice");
        Expect(Tok::LBrace, "'{' after the technique name");
        for (;;) {
            Token t = m_lex.Next();
            if (t.kind == Tok::RBrace) break;
            // A technique body holds only passes; anything else, including the end of the file,
            // fails here.
            if (t.kind != Tok::Name || t.text != "pass") Fail(t, "expected 'pass' or '}', found " + t.Describe());
            Pass(t, &tech);
        }
        if (tech.passes.empty()) Fail(start, "technique '" + tech.name + "' has no pass");
        m_out->techniques.push_back(std::move(tech));
    }

    // Each entry is 'key = value ;' where the value must be a name token, so a number such as 1 is
    // rejected. The keys 'vertex' and 'fragment' pick code blocks; any other key must be a known
    // render state.
    void Pass(const Token& start, EffectTechnique* tech) {
        EffectPass pass;
        Token name = ExpectName("a pass name");
        pass.name = name.text;
        pass.line = start.line;
        for (const EffectPass& p : tech->passes)
            if (p.name == pass.name)
                Fail(name, "pass '" + pass.name + "' is defined twice in technique '" + tech->name + "'");
        Expect(Tok::LBrace, "'{' after the pass name");
        int vertexLine = 0, fragmentLine = 0;
        for (;;) {
            Token key = m_lex.Next();
            if (key.kind == Tok::RBrace) break;
            if (key.kind != Tok::Name) Fail(key, "expected a state name or '}', found " + key.Describe());
            Expect(Tok::Equals, "'=' after '" + key.text + "'");
            Token value = ExpectName("a value for '" + key.text + "'");
            Expect(Tok::Semicolon, "';' after the value of '" + key.text + "'");
            if (key.text == "vertex" || key.text == "fragment") {
                bool vertex = key.text == "vertex";
                // A line of 0 means the block is not named yet, which is also how a second naming
                // is caught.
                int& line = vertex ? vertexLine : fragmentLine;
                if (line) Fail(key, "pass '" + pass.name + "' names its " + key.text + " block twice");
                line = key.line;
                (vertex ? pass.vertexBlock : pass.fragmentBlock) = value.text;
                continue;
            }
            const StateName* state = nullptr;
            for (const StateName& s : kStates)
                if (EqualIgnoringAsciiCase(key.text, s.name)) state = &s;
            if (!state) Fail(key, "unknown render state '" + key.text + "'");
            DWORD v = 0;
            // Here 'CullMode = ccw;' has kind 2, is found in kCulls as D3DCULL_CCW, and is stored
            // with the key's line. A state named twice is kept twice, in file order.
            bool ok = state->kind == 0   ? LookUp(kBooleans, value.text, &v)
                      : state->kind == 1 ? LookUp(kBlends, value.text, &v)
                      : state->kind == 2 ? LookUp(kCulls, value.text, &v)
                                         : LookUp(kFills, value.text, &v);
            if (!ok) Fail(value, "unknown value '" + value.text + "' for " + state->name);
            pass.states.push_back(EffectRenderState{state->state, v, key.line});
        }
        if (!vertexLine) Fail(start, "pass '" + pass.name + "' names no vertex block");
        if (!fragmentLine) Fail(start, "pass '" + pass.name + "' names no fragment block");
        pass.vertexLine = vertexLine;
        pass.fragmentLine = fragmentLine;
        tech->passes.push_back(std::move(pass));
    }

    Lexer m_lex;
    Token m_last;
    EffectFile* m_out = nullptr;
};

}  // namespace

// Linear search; the first match wins, and duplicates are already refused while parsing.
const EffectCodeBlock* EffectFile::FindBlock(EffectStage stage, const std::string& name) const {
    for (const EffectCodeBlock& b : blocks)
        if (b.stage == stage && b.name == name) return &b;
    return nullptr;
}

const EffectTechnique* EffectFile::FindTechnique(const std::string& name) const {
    for (const EffectTechnique& t : techniques)
        if (t.name == name) return &t;
    return nullptr;
}

// out is cleared before parsing and again on any failure, so it never holds a partial parse. A
// null error pointer sends the message into a local string that is thrown away.
HRESULT EffectFileParse(const char* text, size_t size, EffectFile* out, std::string* error) {
    std::string ignored;
    std::string& message = error ? *error : ignored;
    *out = EffectFile{};
    if (!text && size > 0) {
        message = "no data";
        return E_INVALIDARG;
    }
    try {
        Parser parser(text, size);
        parser.Run(out);
    } catch (const ParseError& e) {
        *out = EffectFile{};
        message = "line " + std::to_string(e.line) + ": " + e.message;
        return D3DXERR_INVALIDDATA;
    } catch (const std::bad_alloc&) {
        *out = EffectFile{};
        message = "out of memory";
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Read errors come back with ReadFileBytes's own message; parse errors are prefixed with the path.
HRESULT EffectFileLoad(const std::string& path, EffectFile* out, std::string* error) {
    std::vector<uint8_t> bytes;
    *out = EffectFile{};
    if (HRESULT hr = ReadFileBytes(path, &bytes, error); FAILED(hr)) return hr;
    std::string message;
    HRESULT hr = EffectFileParse(reinterpret_cast<const char*>(bytes.data()), bytes.size(), out, &message);
    if (FAILED(hr) && error) *error = path + ": " + message;
    return hr;
}

// Each source is the version line, then the hook preamble, then the shared code, then the block,
// with the shared code and the block each under their own #line directive. The pass's blocks are
// looked up again here, so a pass from another file fails with E_INVALIDARG.
HRESULT EffectAssemblePass(const EffectFile& file, const EffectPass& pass, const EffectAssemblyHooks& hooks,
                           EffectPassSources* out) {
    const EffectCodeBlock* vs = file.FindBlock(EffectStage::Vertex, pass.vertexBlock);
    const EffectCodeBlock* fs = file.FindBlock(EffectStage::Fragment, pass.fragmentBlock);
    if (!vs || !fs || !out) return E_INVALIDARG;
    auto assemble = [&](const EffectCodeBlock& block, const std::string& preamble, const std::string& epilogue) {
        std::string s = "#version 330 core\n";
        if (!preamble.empty()) {
            s += preamble;
            if (s.back() != '\n') s += '\n';
        }
        if (file.hasShared) {
            s += "#line " + std::to_string(file.sharedFirstLine) + "\n";
            s += file.sharedCode;
        }
        // With an epilogue, the block's main is renamed by macro and a generated main calls it and
        // then runs the epilogue. Only the vertex stage can get one, since the fragment stage is
        // passed an empty epilogue.
        if (!epilogue.empty()) s += "#define main effect_vertex_main\n";
        s += "#line " + std::to_string(block.firstLine) + "\n";
        s += block.code;
        if (!epilogue.empty()) {
            s += "#undef main\n#line 1 1\nvoid main()\n{\n    effect_vertex_main();\n";
            s += epilogue;
            if (s.back() != '\n') s += '\n';
            s += "}\n";
        }
        return s;
    };
    try {
        EffectPassSources r;
        r.vertex = assemble(*vs, hooks.vertexPreamble, hooks.vertexEpilogue);
        r.fragment = assemble(*fs, hooks.fragmentPreamble, std::string());
        *out = std::move(r);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}
