// The error trace that every part of the framework uses: checked calls, the
// symbolic names and descriptions of result codes, and the debugger output.
//
// The trace sits below the framework core; what it needs from the framework's
// state comes through a seam that the core fills (FWSetTraceSeam). Without
// one, failed checked calls may ask in a box and nobody else hears the
// debugger output.
#pragma once

#include "platform/base/result.h"
#include "platform/base/types.h"

// Writes "file(line): message hr=NAME (0x........)" to the debugger output
// and, when bPopMsgBox is true and message boxes on error are allowed, asks
// in a Yes/No box titled "Unexpected error encountered" whether to break into
// the debugger. Returns hr unchanged.
HRESULT FWTrace(const char* strFile, DWORD dwLine, HRESULT hr, const wchar_t* strMsg, bool bPopMsgBox);
// The same without looking at the framework's message-box switch.
HRESULT DXTrace(const char* strFile, DWORD dwLine, HRESULT hr, const wchar_t* strMsg, bool bPopMsgBox);
// The symbolic name ("E_INVALIDARG", "D3DERR_DEVICELOST", "FWERR_NODIRECT3D",
// ...) and a one-line description of a result code; "Unknown" and
// "Unknown error." for codes the table does not hold.
const wchar_t* DXGetErrorString(HRESULT hr);
const wchar_t* DXGetErrorDescription(HRESULT hr);

#define FW_WIDEN2_(s) L##s
#define FW_WIDEN_(s) FW_WIDEN2_(s)

// The source file that traces name: the file's own path, unless a unit names
// itself by redefining FW_TRACE_FILE after its includes.
#define FW_TRACE_FILE __FILE__

// Checked calls. Both store the call's result in a variable `hr` of the
// enclosing scope; on failure they trace the file, the line and the call's
// source text (with a box allowed). FW_CHECK carries on, FW_CHECK_RETURN
// returns the traced code from the enclosing function.
#define FW_CHECK(x)                                                                                    \
    do {                                                                                               \
        hr = (x);                                                                                      \
        if (FAILED(hr)) FWTrace(FW_TRACE_FILE, static_cast<DWORD>(__LINE__), hr, FW_WIDEN_(#x), true); \
    } while (0)
#define FW_CHECK_RETURN(x)                                                                                    \
    do {                                                                                                      \
        hr = (x);                                                                                             \
        if (FAILED(hr)) return FWTrace(FW_TRACE_FILE, static_cast<DWORD>(__LINE__), hr, FW_WIDEN_(#x), true); \
    } while (0)
// The same, with the trace naming the call by the given wide text instead of
// its own source text.
#define FW_CHECK_AS(x, text)                                                                  \
    do {                                                                                      \
        hr = (x);                                                                             \
        if (FAILED(hr)) FWTrace(FW_TRACE_FILE, static_cast<DWORD>(__LINE__), hr, text, true); \
    } while (0)
#define FW_CHECK_RETURN_AS(x, text)                                                                  \
    do {                                                                                             \
        hr = (x);                                                                                    \
        if (FAILED(hr)) return FWTrace(FW_TRACE_FILE, static_cast<DWORD>(__LINE__), hr, text, true); \
    } while (0)

// Formats into a 512-character buffer (cut and terminated) and sends the text
// to the debugger output. "%s" is a wide string, "%S" a narrow one.
void FWOutputDebugString(const wchar_t* strFormat, ...);
// Sends the text to the debugger output (and to the seam's listener).
void FWDebugOutput(const wchar_t* text);

// What the trace reads from the framework that runs it.
struct FWTraceSeam {
    // Whether a failed checked call may ask in a box (the framework's
    // message-box switch); null: it may.
    bool (*msgBoxAllowed)() = nullptr;
    // Also hears every text sent to the debugger output; null: nobody.
    void (*debugOutputListener)(const wchar_t* text) = nullptr;
};
void FWSetTraceSeam(const FWTraceSeam& seam);
