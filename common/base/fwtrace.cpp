// Result codes: their names and descriptions, the error trace and the
// debugger output.
#include "common/base/fwtrace.h"

#include <cstdarg>
#include <cwchar>

#include "common/base/fwtypes.h"
#include "platform/base/format.h"
#include "platform/window/system.h"
#include "platform/window/window.h"

namespace {

// What the framework that runs the trace told it (FWSetTraceSeam).
FWTraceSeam g_traceSeam{};

// One row of the table: a code, its symbolic name and its description, both wide string literals,
// so the pointers the lookups return stay valid for the whole program.
struct ErrorEntry {
    HRESULT hr;
    const wchar_t* name;
    const wchar_t* description;
};

// Builds a row from the code's identifier: #code stringizes the argument unexpanded, then
// FW_WIDEN_ prefixes L, so S_OK gets the name L"S_OK" rather than its value. The errno rows are
// written out by hand because stringizing HRESULT_FROM_ERRNO(2) would give the call's text.
#define FW_ERROR_ENTRY(code, text) \
    { code, FW_WIDEN_(#code), text }

// Every code this system's calls return. The first entry of a value wins
// (system codes of the errno range may share a value with a named code).
const ErrorEntry kErrorTable[] = {
    // general
    FW_ERROR_ENTRY(S_OK, L"The operation succeeded."),
    FW_ERROR_ENTRY(S_FALSE, L"The operation succeeded with nothing to do."),
    FW_ERROR_ENTRY(E_NOTIMPL, L"Not implemented."),
    FW_ERROR_ENTRY(E_NOINTERFACE, L"No such interface supported."),
    FW_ERROR_ENTRY(E_POINTER, L"Invalid pointer."),
    FW_ERROR_ENTRY(E_ABORT, L"Operation aborted."),
    FW_ERROR_ENTRY(E_FAIL, L"Unspecified error."),
    FW_ERROR_ENTRY(E_UNEXPECTED, L"Catastrophic failure."),
    FW_ERROR_ENTRY(E_ACCESSDENIED, L"General access denied error."),
    FW_ERROR_ENTRY(E_OUTOFMEMORY, L"Ran out of memory."),
    FW_ERROR_ENTRY(E_INVALIDARG, L"One or more arguments are invalid."),
    FW_ERROR_ENTRY(ERROR_CLASS_ALREADY_EXISTS_HR, L"Class already exists."),
    FW_ERROR_ENTRY(STRSAFE_E_INSUFFICIENT_BUFFER, L"The data area passed to a system call is too small."),
    // system (errno) failures
    {HRESULT_FROM_ERRNO(1), L"EPERM", L"Operation not permitted."},
    {HRESULT_FROM_ERRNO(2), L"ENOENT", L"No such file or directory."},
    {HRESULT_FROM_ERRNO(4), L"EINTR", L"Interrupted system call."},
    {HRESULT_FROM_ERRNO(9), L"EBADF", L"Bad file descriptor."},
    {HRESULT_FROM_ERRNO(12), L"ENOMEM", L"Cannot allocate memory."},
    {HRESULT_FROM_ERRNO(13), L"EACCES", L"Permission denied."},
    {HRESULT_FROM_ERRNO(16), L"EBUSY", L"Device or resource busy."},
    {HRESULT_FROM_ERRNO(17), L"EEXIST", L"File exists."},
    {HRESULT_FROM_ERRNO(19), L"ENODEV", L"No such device."},
    {HRESULT_FROM_ERRNO(20), L"ENOTDIR", L"Not a directory."},
    {HRESULT_FROM_ERRNO(21), L"EISDIR", L"Is a directory."},
    {HRESULT_FROM_ERRNO(22), L"EINVAL", L"Invalid argument."},
    {HRESULT_FROM_ERRNO(24), L"EMFILE", L"Too many open files."},
    {HRESULT_FROM_ERRNO(27), L"EFBIG", L"File too large."},
    {HRESULT_FROM_ERRNO(28), L"ENOSPC", L"No space left on device."},
    {HRESULT_FROM_ERRNO(30), L"EROFS", L"Read-only file system."},
    {HRESULT_FROM_ERRNO(36), L"ENAMETOOLONG", L"File name too long."},
    // device
    FW_ERROR_ENTRY(D3DERR_WRONGTEXTUREFORMAT, L"Wrong texture format."),
    FW_ERROR_ENTRY(D3DERR_UNSUPPORTEDCOLOROPERATION, L"Unsupported color operation."),
    FW_ERROR_ENTRY(D3DERR_UNSUPPORTEDCOLORARG, L"Unsupported color argument."),
    FW_ERROR_ENTRY(D3DERR_UNSUPPORTEDALPHAOPERATION, L"Unsupported alpha operation."),
    FW_ERROR_ENTRY(D3DERR_UNSUPPORTEDALPHAARG, L"Unsupported alpha argument."),
    FW_ERROR_ENTRY(D3DERR_TOOMANYOPERATIONS, L"Too many operations."),
    FW_ERROR_ENTRY(D3DERR_CONFLICTINGTEXTUREFILTER, L"Conflicting texture filter."),
    FW_ERROR_ENTRY(D3DERR_UNSUPPORTEDFACTORVALUE, L"Unsupported factor value."),
    FW_ERROR_ENTRY(D3DERR_CONFLICTINGRENDERSTATE, L"Conflicting render state."),
    FW_ERROR_ENTRY(D3DERR_UNSUPPORTEDTEXTUREFILTER, L"Unsupported texture filter."),
    FW_ERROR_ENTRY(D3DERR_CONFLICTINGTEXTUREPALETTE, L"Conflicting texture palette."),
    FW_ERROR_ENTRY(D3DERR_DRIVERINTERNALERROR, L"Driver internal error."),
    FW_ERROR_ENTRY(D3DERR_NOTFOUND, L"Not found."),
    FW_ERROR_ENTRY(D3DERR_MOREDATA, L"More data."),
    FW_ERROR_ENTRY(D3DERR_DEVICELOST, L"Device lost."),
    FW_ERROR_ENTRY(D3DERR_DEVICENOTRESET, L"Device not reset."),
    FW_ERROR_ENTRY(D3DERR_NOTAVAILABLE, L"Not available."),
    FW_ERROR_ENTRY(D3DERR_OUTOFVIDEOMEMORY, L"Out of video memory."),
    FW_ERROR_ENTRY(D3DERR_INVALIDDEVICE, L"Invalid device."),
    FW_ERROR_ENTRY(D3DERR_INVALIDCALL, L"Invalid call."),
    FW_ERROR_ENTRY(D3DERR_WASSTILLDRAWING, L"Was still drawing."),
    FW_ERROR_ENTRY(D3DOK_NOAUTOGEN, L"The format does not support automatic mipmap generation."),
    // helper library
    FW_ERROR_ENTRY(D3DXERR_CANNOTMODIFYINDEXBUFFER, L"The index buffer cannot be modified."),
    FW_ERROR_ENTRY(D3DXERR_INVALIDMESH, L"The mesh is invalid."),
    FW_ERROR_ENTRY(D3DXERR_CANNOTATTRSORT, L"Attribute sort is not supported as an optimization technique."),
    FW_ERROR_ENTRY(D3DXERR_SKINNINGNOTSUPPORTED, L"Skinning is not supported."),
    FW_ERROR_ENTRY(D3DXERR_TOOMANYINFLUENCES, L"Too many influences specified."),
    FW_ERROR_ENTRY(D3DXERR_INVALIDDATA, L"The data is invalid."),
    FW_ERROR_ENTRY(D3DXERR_LOADEDMESHASNODATA, L"The mesh has no data."),
    FW_ERROR_ENTRY(D3DXERR_DUPLICATENAMEDFRAGMENT, L"A fragment with that name already exists."),
    FW_ERROR_ENTRY(D3DXERR_CANNOTREMOVELASTITEM, L"The last item cannot be deleted."),
    // framework
    FW_ERROR_ENTRY(FWERR_NODIRECT3D, L"Could not initialize Direct3D."),
    FW_ERROR_ENTRY(FWERR_NOCOMPATIBLEDEVICES, L"No compatible Direct3D devices found."),
    FW_ERROR_ENTRY(FWERR_MEDIANOTFOUND, L"Media file not found."),
    FW_ERROR_ENTRY(FWERR_NONZEROREFCOUNT, L"The device has a non-zero reference count."),
    FW_ERROR_ENTRY(FWERR_CREATINGDEVICE, L"Failed creating the Direct3D device."),
    FW_ERROR_ENTRY(FWERR_RESETTINGDEVICE, L"Failed resetting the Direct3D device."),
    FW_ERROR_ENTRY(FWERR_CREATINGDEVICEOBJECTS, L"Failed creating Direct3D device objects."),
    FW_ERROR_ENTRY(FWERR_RESETTINGDEVICEOBJECTS, L"Failed resetting Direct3D device objects."),
    FW_ERROR_ENTRY(FWERR_INCORRECTVERSION, L"Incorrect version of Direct3D and/or D3DX."),
    FW_ERROR_ENTRY(FWERR_DEVICEREMOVED, L"The device was removed."),
};

#undef FW_ERROR_ENTRY

// Linear scan in table order, so a value held by two rows resolves to the earlier one; null when
// no row holds the value.
const ErrorEntry* FindError(HRESULT hr) {
    for (const ErrorEntry& entry : kErrorTable)
        if (entry.hr == hr) return &entry;
    return nullptr;
}

}  // namespace

// Unknown codes get the fixed text "Unknown" rather than null, so callers can format the result
// directly.
const wchar_t* DXGetErrorString(HRESULT hr) {
    const ErrorEntry* entry = FindError(hr);
    return entry != nullptr ? entry->name : L"Unknown";
}

const wchar_t* DXGetErrorDescription(HRESULT hr) {
    const ErrorEntry* entry = FindError(hr);
    return entry != nullptr ? entry->description : L"Unknown error.";
}

// Copies both function pointers at once; a later call replaces them, so a seam with nulls turns
// off the listener and lets boxes through again.
void FWSetTraceSeam(const FWTraceSeam& seam) { g_traceSeam = seam; }

// Every text goes to the platform's debugger output first, then to the listener, which gets the
// same pointer; it may point at a caller's stack buffer, so the listener must copy whatever it
// keeps.
void FWDebugOutput(const wchar_t* text) {
    OutputDebugStringW(text);
    if (g_traceSeam.debugOutputListener != nullptr) g_traceSeam.debugOutputListener(text);
}

void FWOutputDebugString(const wchar_t* strFormat, ...) {
    wchar_t strBuffer[512];
    va_list args;
    va_start(args, strFormat);
    // Output longer than 511 characters is cut to fit the 512-character buffer.
    StringCchVPrintfW(strBuffer, 512, strFormat, args);
    va_end(args);
    // Terminates the last slot explicitly so the text ends within the buffer whatever the
    // formatter left there.
    strBuffer[511] = 0;
    FWDebugOutput(strBuffer);
}

// Sends the trace in up to five pieces (file prefix, message, a space, the hr text, the newline),
// so a listener hears several calls per trace, not one line. The buffers bound each part: the
// message to 1023 characters, the combined texts to 2999.
HRESULT DXTrace(const char* strFile, DWORD dwLine, HRESULT hr, const wchar_t* strMsg, bool bPopMsgBox) {
    wchar_t strBufferLine[128];
    wchar_t strBufferError[256];
    wchar_t strBufferMsg[1024];
    wchar_t strBuffer[3000];

    // The line number is formatted once and reused in both the debugger prefix and the box.
    StringCchPrintfW(strBufferLine, 128, L"%ld", static_cast<LONG>(dwLine));
    if (strFile != nullptr) {
        // %S takes the narrow file name into the wide buffer; with no file name the prefix is left
        // out.
        StringCchPrintfW(strBuffer, 3000, L"%S(%s): ", strFile, strBufferLine);
        FWDebugOutput(strBuffer);
    }

    // An empty message counts as none: no message text, no trailing space and no "Calling:" line
    // in the box.
    bool bHasMsg = strMsg != nullptr && strMsg[0] != 0;
    if (bHasMsg) {
        StringCchCopyW(strBufferMsg, 1024, strMsg);
        FWDebugOutput(strBufferMsg);
        FWDebugOutput(L" ");
    }

    // For example FWERR_NODIRECT3D becomes "FWERR_NODIRECT3D (0x80040901)".
    StringCchPrintfW(strBufferError, 256, L"%s (0x%0.8x)", DXGetErrorString(hr), static_cast<UINT>(hr));
    StringCchPrintfW(strBuffer, 3000, L"hr=%s", strBufferError);
    FWDebugOutput(strBuffer);
    FWDebugOutput(L"\n");

    if (bPopMsgBox) {
        wchar_t strCalling[1024 + 16];
        strCalling[0] = 0;
        // The 1040-character buffer holds the 9 characters of "Calling: ", a message of up to
        // 1023, the newline and the terminator; without a message this part stays an empty string.
        if (bHasMsg) StringCchPrintfW(strCalling, 1024 + 16, L"Calling: %s\n", strBufferMsg);
        StringCchPrintfW(strBuffer, 3000,
                         L"File: %S\nLine: %s\nError Code: %s\n%sDo you want to debug the application?",
                         strFile != nullptr ? strFile : "", strBufferLine, strBufferError, strCalling);
        int nResult =
            MessageBoxW(GetForegroundWindow(), strBuffer, L"Unexpected error encountered", MB_YESNO | MB_ICONERROR);
        // Yes breaks into the debugger at this point; No continues. Either way the call returns
        // hr.
        if (nResult == IDYES) DebugBreak();
    }
    // Returning the code unchanged lets FW_CHECK_RETURN return the traced result directly.
    return hr;
}

HRESULT FWTrace(const char* strFile, DWORD dwLine, HRESULT hr, const wchar_t* strMsg, bool bPopMsgBox) {
    // The seam can only veto a box, never force one: a caller's false stays false, and with no
    // seam function the caller's choice stands.
    if (g_traceSeam.msgBoxAllowed != nullptr && !g_traceSeam.msgBoxAllowed()) bPopMsgBox = false;
    return DXTrace(strFile, dwLine, hr, strMsg, bPopMsgBox);
}
