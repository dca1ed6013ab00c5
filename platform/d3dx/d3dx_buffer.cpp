/*
 * Implements the reference-counted byte buffer behind ID3DXBuffer, plus two internal helpers built
 * on it. One helper writes a tagged message with its HRESULT to the debugger output. The other
 * copies a string, terminator included, into a new buffer. The buffer owns its bytes from
 * construction and frees them with delete[] when destroyed.
 */
#include "platform/d3dx/d3dx_buffer.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/base/format.h"
#include "platform/d3dx/d3dx_internal.h"
#include "platform/window/system.h"

namespace {

class Buffer final : public ID3DXBuffer {
public:
    // Takes ownership of bytes, which must come from new[]; size may be 0 while bytes still points
    // at one allocated byte.
    Buffer(unsigned char* bytes, DWORD size) : m_bytes(bytes), m_size(size) {}
    ~Buffer() override { delete[] m_bytes; }
    void* GetBufferPointer() override { return m_bytes; }
    DWORD GetBufferSize() override { return m_size; }

private:
    unsigned char* m_bytes;
    DWORD m_size;
};

}  // namespace

HRESULT D3DXCreateBuffer(DWORD numBytes, ID3DXBuffer** buffer) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // One byte at least, so an empty buffer still has a valid pointer.
    auto* bytes = new (std::nothrow) unsigned char[numBytes ? numBytes : 1]();
    if (!bytes) return E_OUTOFMEMORY;
    // If the wrapper cannot be allocated, the bytes are freed here, because no Buffer owns them
    // yet.
    auto* b = new (std::nothrow) Buffer(bytes, numBytes);
    if (!b) {
        delete[] bytes;
        return E_OUTOFMEMORY;
    }
    *buffer = b;
    return S_OK;
}

namespace platform_detail {

void Trace(const char* what, const std::string& message, HRESULT hr) {
    char code[32];
    // Prints the code as eight hex digits, e.g. -1 becomes hr=0xffffffff, and ends with a newline
    // so successive traces stay on separate lines.
    std::snprintf(code, sizeof code, " (hr=0x%08x)\n", static_cast<unsigned>(hr));
    std::string line = std::string(what) + ": " + message + code;
    OutputDebugStringW(Utf8ToWide(line).c_str());
}

ID3DXBuffer* TextBuffer(const std::string& text) {
    ID3DXBuffer* b = nullptr;
    // Sizes the buffer one byte past the text so the terminating NUL is copied too; returns null
    // rather than an error code when allocation fails.
    if (FAILED(D3DXCreateBuffer(static_cast<DWORD>(text.size() + 1), &b))) return nullptr;
    std::memcpy(b->GetBufferPointer(), text.c_str(), text.size() + 1);
    return b;
}

}  // namespace platform_detail
