// Bounded wide-string formatting and copying, and UTF-8 <-> wide conversion.
//
// The program's formats use "%s" for a wide string and "%S" for a narrow
// (UTF-8) one, and read "%ld" as a 32-bit value: the C library reads all of
// these differently on this platform, so formats are interpreted here, one
// conversion at a time. Only floating-point numbers are handed to snprintf,
// with a conversion built here from parsed, bounded parts.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <cwctype>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/base/format.h"

namespace {

constexpr size_t kMaxCch = 2147483647;
constexpr HRESULT kInvalid = E_INVALIDARG;

// Writes into the destination, cutting at its size and remembering the cut.
class Sink {
public:
    Sink(wchar_t* dest, size_t size) : dest_(dest), size_(size) {}
    void Put(wchar_t c) {
        if (len_ + 1 < size_)
            dest_[len_++] = c;
        else
            truncated_ = true;
    }
    void Repeat(wchar_t c, size_t n) {
        for (size_t i = 0; i < n && !truncated_; ++i) Put(c);
    }
    void Finish() { dest_[len_] = 0; }
    bool Truncated() const { return truncated_; }

private:
    wchar_t* dest_;
    size_t size_;
    size_t len_ = 0;
    bool truncated_ = false;
};

struct Spec {
    bool left = false;
    bool plus = false;
    bool space = false;
    bool alt = false;
    bool zero = false;
    int width = 0;
    int precision = -1;
    enum Length { None, Char, Short, Long, LongLong, Size, Max, LongDouble, Wide } length = None;
};

// The length modifiers, longest first where one begins another ("hh" before
// "h", "I64" before "I").
struct LengthModifier {
    const wchar_t* text;
    Spec::Length length;
};
constexpr LengthModifier kLengthModifiers[] = {
    {L"hh", Spec::Char}, {L"ll", Spec::LongLong}, {L"I64", Spec::LongLong}, {L"I32", Spec::Long},
    {L"h", Spec::Short}, {L"l", Spec::Long},      {L"w", Spec::Wide},       {L"z", Spec::Size},
    {L"t", Spec::Size},  {L"I", Spec::Size},      {L"j", Spec::Max},        {L"L", Spec::LongDouble},
};

// A run of decimal digits (a width or precision), advancing *p past it. The
// value stops growing past 100000, so a long run cannot overflow.
int ReadDecimal(const wchar_t** p) {
    int value = 0;
    for (; **p >= L'0' && **p <= L'9'; ++*p)
        if (value < 100000) value = value * 10 + (**p - L'0');
    return value;
}

// Pads a finished field to the width. Nothing here allocates: a frame's
// texts are formatted every frame.
void Emit(Sink& out, const Spec& spec, std::wstring_view body) {
    size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > body.size() ? spec.width - body.size() : 0;
    if (!spec.left) out.Repeat(L' ', pad);
    for (wchar_t c : body) out.Put(c);
    if (spec.left) out.Repeat(L' ', pad);
}

void EmitInteger(Sink& out, const Spec& spec, bool negative, uint64_t magnitude, unsigned base, bool upper,
                 bool isSigned) {
    const char* digitsOf = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    wchar_t digits[64];  // least significant first
    size_t nDigits = 0;
    while (magnitude != 0) {
        digits[nDigits++] = static_cast<wchar_t>(digitsOf[magnitude % base]);
        magnitude /= base;
    }
    const bool zeroValue = nDigits == 0;
    if (spec.precision < 0 && zeroValue) digits[nDigits++] = L'0';
    size_t zeros = spec.precision > 0 && nDigits < static_cast<size_t>(spec.precision)
                       ? static_cast<size_t>(spec.precision) - nDigits
                       : 0;
    wchar_t prefix[3];
    size_t nPrefix = 0;
    if (isSigned) {
        if (negative)
            prefix[nPrefix++] = L'-';
        else if (spec.plus)
            prefix[nPrefix++] = L'+';
        else if (spec.space)
            prefix[nPrefix++] = L' ';
    }
    if (spec.alt && !zeroValue) {
        if (base == 16) {
            prefix[nPrefix++] = L'0';
            prefix[nPrefix++] = upper ? L'X' : L'x';
        }
        if (base == 8 && zeros == 0 && digits[nDigits - 1] != L'0') zeros = 1;
    }
    if (spec.zero && !spec.left && spec.precision < 0 && spec.width > 0) {
        const size_t total = nPrefix + zeros + nDigits;
        if (static_cast<size_t>(spec.width) > total) zeros += spec.width - total;
    }
    const size_t length = nPrefix + zeros + nDigits;
    const size_t pad = spec.width > 0 && static_cast<size_t>(spec.width) > length ? spec.width - length : 0;
    if (!spec.left) out.Repeat(L' ', pad);
    for (size_t i = 0; i < nPrefix; ++i) out.Put(prefix[i]);
    out.Repeat(L'0', zeros);
    for (size_t i = nDigits; i-- > 0;) out.Put(digits[i]);
    if (spec.left) out.Repeat(L' ', pad);
}

void EmitString(Sink& out, const Spec& spec, std::wstring_view text) {
    if (spec.precision >= 0 && text.size() > static_cast<size_t>(spec.precision))
        text = text.substr(0, static_cast<size_t>(spec.precision));
    Emit(out, spec, text);
}

void EmitFloat(Sink& out, const Spec& spec, double value, wchar_t conversion) {
    // Bounded so that the longest result (a 309-digit number, a 300-digit
    // fraction) fits the buffer.
    char format[32];
    char* f = format;
    *f++ = '%';
    if (spec.left) *f++ = '-';
    if (spec.plus) *f++ = '+';
    if (spec.space) *f++ = ' ';
    if (spec.alt) *f++ = '#';
    if (spec.zero) *f++ = '0';
    int width = spec.width > 300 ? 300 : spec.width;
    int precision = spec.precision > 300 ? 300 : spec.precision;
    f += std::snprintf(f, 12, "%d", width);
    if (precision >= 0) f += std::snprintf(f, 12, ".%d", precision);
    *f++ = static_cast<char>(conversion);
    *f = 0;
    char text[1024];
    int n = std::snprintf(text, sizeof(text), format, value);
    if (n < 0) return;
    Spec plain;
    plain.width = spec.width > 300 ? spec.width : 0;
    plain.left = spec.left;
    wchar_t body[sizeof(text)];
    const int length = n < static_cast<int>(sizeof(text)) - 1 ? n : static_cast<int>(sizeof(text)) - 1;
    for (int i = 0; i < length; ++i) body[i] = static_cast<wchar_t>(text[i]);
    Emit(out, plain, std::wstring_view(body, static_cast<size_t>(length)));
}

// The flags, width, precision and length modifier of a conversion, reading
// *p past them (the width and precision may come from the arguments).
Spec ParseSpec(const wchar_t** p, va_list* args) {
    Spec spec;
    for (;; ++*p) {
        if (**p == L'-')
            spec.left = true;
        else if (**p == L'+')
            spec.plus = true;
        else if (**p == L' ')
            spec.space = true;
        else if (**p == L'#')
            spec.alt = true;
        else if (**p == L'0')
            spec.zero = true;
        else
            break;
    }
    if (**p == L'*') {
        int w = va_arg(*args, int);
        if (w < 0) {
            spec.left = true;
            w = w == INT32_MIN ? INT32_MAX : -w;
        }
        spec.width = w;
        ++*p;
    } else {
        spec.width = ReadDecimal(p);
    }
    if (**p == L'.') {
        ++*p;
        spec.precision = 0;
        if (**p == L'*') {
            int pr = va_arg(*args, int);
            spec.precision = pr < 0 ? -1 : pr;
            ++*p;
        } else {
            spec.precision = ReadDecimal(p);
        }
    }
    for (const LengthModifier& m : kLengthModifiers) {
        const size_t n = std::wcslen(m.text);
        if (std::wcsncmp(*p, m.text, n) == 0) {
            spec.length = m.length;
            *p += n;
            break;
        }
    }
    return spec;
}

// The integer argument of the length modifier, read as the signed or the
// unsigned type of that size and widened to 64 bits; "%ld" is 32-bit.
template <bool Signed>
std::conditional_t<Signed, int64_t, uint64_t> ReadIntegerArg(const Spec& spec, va_list* args) {
    using Int = std::conditional_t<Signed, int64_t, uint64_t>;
    using Promoted = std::conditional_t<Signed, int, unsigned>;
    using Char = std::conditional_t<Signed, signed char, unsigned char>;
    using Short = std::conditional_t<Signed, short, unsigned short>;
    using LongLong = std::conditional_t<Signed, long long, unsigned long long>;
    using Size = std::conditional_t<Signed, ptrdiff_t, size_t>;
    using Max = std::conditional_t<Signed, intmax_t, uintmax_t>;
    using Int32 = std::conditional_t<Signed, int32_t, uint32_t>;
    switch (spec.length) {
        case Spec::Char:
            return static_cast<Char>(va_arg(*args, Promoted));
        case Spec::Short:
            return static_cast<Short>(va_arg(*args, Promoted));
        case Spec::LongLong:
            return static_cast<Int>(va_arg(*args, LongLong));
        case Spec::Size:
            return static_cast<Int>(va_arg(*args, Size));
        case Spec::Max:
            return static_cast<Int>(va_arg(*args, Max));
        default:
            return static_cast<Int>(va_arg(*args, Int32));
    }
}

// "%d", "%i".
void EmitSignedArg(Sink& out, const Spec& spec, wchar_t /*conv*/, va_list* args) {
    const int64_t v = ReadIntegerArg<true>(spec, args);
    uint64_t mag = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    EmitInteger(out, spec, v < 0, mag, 10, false, true);
}

// "%u", "%x", "%X", "%o".
void EmitUnsignedArg(Sink& out, const Spec& spec, wchar_t conv, va_list* args) {
    const uint64_t v = ReadIntegerArg<false>(spec, args);
    unsigned base = conv == L'u' ? 10 : conv == L'o' ? 8 : 16;
    EmitInteger(out, spec, false, v, base, conv == L'X', false);
}

// Whether "%c"/"%s" (lower case: wide unless "h") or "%C"/"%S" (upper case:
// narrow unless "l" or "w") reads a narrow argument.
bool NarrowArg(const Spec& spec, wchar_t conv) {
    return (conv == L'c' || conv == L's') ? spec.length == Spec::Short
                                          : !(spec.length == Spec::Long || spec.length == Spec::Wide);
}

void EmitCharArg(Sink& out, const Spec& spec, wchar_t conv, va_list* args) {
    wchar_t c = NarrowArg(spec, conv) ? static_cast<wchar_t>(static_cast<unsigned char>(va_arg(*args, int)))
                                      : static_cast<wchar_t>(va_arg(*args, wint_t));
    Emit(out, spec, std::wstring_view(&c, 1));
}

void EmitStringArg(Sink& out, const Spec& spec, wchar_t conv, va_list* args) {
    if (NarrowArg(spec, conv)) {
        const char* s = va_arg(*args, const char*);
        if (s)
            EmitString(out, spec, Utf8ToWide(s));
        else
            EmitString(out, spec, L"(null)");
        return;
    }
    const wchar_t* s = va_arg(*args, const wchar_t*);
    if (s == nullptr) s = L"(null)";
    // Only as much of the text as the precision allows is read.
    size_t n = 0;
    while (s[n] && (spec.precision < 0 || n < static_cast<size_t>(spec.precision))) ++n;
    EmitString(out, spec, std::wstring_view(s, n));
}

void EmitFloatArg(Sink& out, const Spec& spec, wchar_t conv, va_list* args) {
    double v =
        spec.length == Spec::LongDouble ? static_cast<double>(va_arg(*args, long double)) : va_arg(*args, double);
    EmitFloat(out, spec, v, conv);
}

void EmitPointerArg(Sink& out, const Spec& spec, wchar_t /*conv*/, va_list* args) {
    auto v = reinterpret_cast<uintptr_t>(va_arg(*args, void*));
    Spec ps = spec;
    ps.precision = static_cast<int>(sizeof(void*) * 2);
    EmitInteger(out, ps, false, v, 16, true, false);
}

// The conversions by their letters, each with its emitter. Any other letter
// is refused (unknown ones, and "%n", which writes through a pointer).
struct Conversion {
    const wchar_t* letters;
    void (*emit)(Sink& out, const Spec& spec, wchar_t conv, va_list* args);
};
constexpr Conversion kConversions[] = {
    {L"di", EmitSignedArg}, {L"uxXo", EmitUnsignedArg},  {L"cC", EmitCharArg},
    {L"sS", EmitStringArg}, {L"fFeEgGaA", EmitFloatArg}, {L"p", EmitPointerArg},
};

// One conversion with its argument; false for a refused one.
bool EmitConversion(Sink& out, const Spec& spec, wchar_t conv, va_list* args) {
    for (const Conversion& c : kConversions) {
        if (conv == 0 || std::wcschr(c.letters, conv) == nullptr) continue;
        c.emit(out, spec, conv, args);
        return true;
    }
    return false;
}

HRESULT Format(Sink& out, const wchar_t* format, va_list formatArgs) {
    va_list args;
    va_copy(args, formatArgs);
    bool invalid = false;
    const wchar_t* p = format;
    while (*p && !out.Truncated()) {
        if (*p != L'%') {
            out.Put(*p++);
            continue;
        }
        const wchar_t* start = p++;
        if (*p == L'%') {
            out.Put(L'%');
            ++p;
            continue;
        }
        const Spec spec = ParseSpec(&p, &args);
        const wchar_t conv = *p;
        if (conv == 0) {
            invalid = true;
            break;
        }
        ++p;
        if (!EmitConversion(out, spec, conv, &args)) {
            // A refused conversion is kept as written.
            invalid = true;
            for (const wchar_t* q = start; q < p; ++q) out.Put(*q);
        }
    }
    va_end(args);
    out.Finish();
    if (out.Truncated()) return STRSAFE_E_INSUFFICIENT_BUFFER;
    return invalid ? kInvalid : S_OK;
}

}  // namespace

HRESULT StringCchVPrintfW(wchar_t* dest, size_t size, const wchar_t* format, va_list args) {
    if (dest == nullptr || size == 0 || size > kMaxCch) return kInvalid;
    if (format == nullptr) {
        dest[0] = 0;
        return kInvalid;
    }
    Sink out(dest, size);
    va_list copy;
    va_copy(copy, args);
    HRESULT hr = Format(out, format, copy);
    va_end(copy);
    return hr;
}

HRESULT StringCchPrintfW(wchar_t* dest, size_t size, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    HRESULT hr = StringCchVPrintfW(dest, size, format, args);
    va_end(args);
    return hr;
}

namespace {

// At most count characters of source into dest, always terminated; the
// narrow and wide copies are the same.
template <class Char>
HRESULT CopyBounded(Char* dest, size_t size, const Char* source, size_t count) {
    if (dest == nullptr || size == 0 || size > kMaxCch) return kInvalid;
    if (source == nullptr) {
        dest[0] = 0;
        return kInvalid;
    }
    size_t i = 0;
    for (; i < count && source[i] != 0; ++i) {
        if (i + 1 >= size) {
            dest[i] = 0;
            return STRSAFE_E_INSUFFICIENT_BUFFER;
        }
        dest[i] = source[i];
    }
    dest[i] = 0;
    return S_OK;
}

}  // namespace

HRESULT StringCchCopyNW(wchar_t* dest, size_t size, const wchar_t* source, size_t count) {
    return CopyBounded(dest, size, source, count);
}

HRESULT StringCchCopyW(wchar_t* dest, size_t size, const wchar_t* source) {
    return StringCchCopyNW(dest, size, source, kMaxCch);
}

HRESULT StringCchCatW(wchar_t* dest, size_t size, const wchar_t* source) {
    if (dest == nullptr || size == 0 || size > kMaxCch) return kInvalid;
    size_t len = 0;
    while (len < size && dest[len] != 0) ++len;
    if (len == size) return kInvalid;  // not terminated within its size
    return StringCchCopyW(dest + len, size - len, source);
}

HRESULT StringCchLengthW(const wchar_t* text, size_t max, size_t* length) {
    if (length != nullptr) *length = 0;
    if (text == nullptr || max == 0 || max > kMaxCch) return kInvalid;
    size_t n = 0;
    while (n < max && text[n] != 0) ++n;
    if (n == max) return kInvalid;
    if (length != nullptr) *length = n;
    return S_OK;
}

HRESULT StringCchCopyA(char* dest, size_t size, const char* source) {
    return CopyBounded(dest, size, source, static_cast<size_t>(-1));
}

int wcsnicmp_portable(const wchar_t* a, const wchar_t* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        wint_t ca = std::towlower(static_cast<wint_t>(a[i]));
        wint_t cb = std::towlower(static_cast<wint_t>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
    return 0;
}

int wcsicmp_portable(const wchar_t* a, const wchar_t* b) { return wcsnicmp_portable(a, b, static_cast<size_t>(-1)); }

namespace {

void AppendUtf8(std::string& out, char32_t c) {
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// --- text conversion ---------------------------------------------------------------
//
// Invalid UTF-8 (stray or missing continuation bytes, overlong forms,
// surrogates, values past U+10FFFF) becomes U+FFFD, one per bad sequence.

std::wstring Utf8ToWide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        unsigned char b = s[i];
        char32_t c;
        size_t len;
        char32_t min;
        if (b < 0x80) {
            out += static_cast<wchar_t>(b);
            ++i;
            continue;
        } else if ((b & 0xE0) == 0xC0) {
            c = b & 0x1F;
            len = 2;
            min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            c = b & 0x0F;
            len = 3;
            min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            c = b & 0x07;
            len = 4;
            min = 0x10000;
        } else {
            out += static_cast<wchar_t>(0xFFFD);
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j < len && i + j < n && (s[i + j] & 0xC0) == 0x80; ++j) c = (c << 6) | (s[i + j] & 0x3F);
        if (j < len || c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out += static_cast<wchar_t>(0xFFFD);
            i += j;
            continue;
        }
        out += static_cast<wchar_t>(c);
        i += len;
    }
    return out;
}

std::string WideToUtf8(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) AppendUtf8(out, static_cast<char32_t>(c));
    return out;
}

std::string WideToUtf8(const wchar_t* text) { return text == nullptr ? std::string() : WideToUtf8(std::wstring(text)); }
