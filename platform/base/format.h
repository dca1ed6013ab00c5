// Bounded wide-string formatting, case-insensitive comparison and UTF-8 <->
// wide text conversion. Pure C++: no system calls.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>

#include "platform/base/result.h"
#include "platform/base/types.h"

// Text conversions (UTF-8 <-> wide).
std::wstring Utf8ToWide(const std::string& text);
std::string WideToUtf8(const std::wstring& text);
std::string WideToUtf8(const wchar_t* text);

// --- bounded wide-string formatting --------------------------------------------------
//
// The program's formats follow one convention: "%s" is a wide string, "%S" a
// narrow (UTF-8) string, "%c" a wide character, "%ld"/"%lu"/"%lx" take 32-bit
// values, "%d", "%u", "%x", "%f", "%g", "%e", "%p", "%%" as usual, with flags,
// width and precision. The result is cut at the buffer size and always
// terminated. Returns S_OK, or a failure code when it had to cut (the buffer
// still holds the cut text) or the arguments are invalid.

constexpr HRESULT STRSAFE_E_INSUFFICIENT_BUFFER = static_cast<HRESULT>(0x8007007Au);

HRESULT StringCchPrintfW(wchar_t* dest, size_t size, const wchar_t* format, ...);
HRESULT StringCchVPrintfW(wchar_t* dest, size_t size, const wchar_t* format, va_list args);
HRESULT StringCchCopyW(wchar_t* dest, size_t size, const wchar_t* source);
HRESULT StringCchCopyNW(wchar_t* dest, size_t size, const wchar_t* source, size_t count);
HRESULT StringCchCatW(wchar_t* dest, size_t size, const wchar_t* source);
HRESULT StringCchLengthW(const wchar_t* text, size_t max, size_t* length);
HRESULT StringCchCopyA(char* dest, size_t size, const char* source);
// Case-insensitive comparison of at most count characters.
int wcsnicmp_portable(const wchar_t* a, const wchar_t* b, size_t count);
int wcsicmp_portable(const wchar_t* a, const wchar_t* b);
