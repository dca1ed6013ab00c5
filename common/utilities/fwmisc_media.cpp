// The media search: where a data file the program names actually is.
#include <cstdarg>

#include "common/base/fwtrace.h"
#include "common/base/fwtypes.h"
#include "common/utilities/fwmisc.h"
#include "platform/base/format.h"
#include "platform/window/system.h"

namespace {

// The optional folder tried after the typical places; empty, or ending with
// a separator.
struct MediaSearchState {
    wchar_t strSearchPath[MAX_PATH];
};
MediaSearchState g_media{};

// Formats one candidate into out and tests it. A candidate that does not fit
// is not tested: cut, it could name another file.
bool TryCandidate(wchar_t* out, int cch, const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    const HRESULT hr = StringCchVPrintfW(out, static_cast<size_t>(cch), format, args);
    va_end(args);
    return SUCCEEDED(hr) && FileExists(out);
}

// The program's folder and its file name without the extension, both empty
// when the program's path has no separator or cannot be read.
struct ProgramPlace {
    wchar_t strDir[MAX_PATH];
    wchar_t strBaseName[MAX_PATH];
};

void ReadProgramPlace(ProgramPlace* place) {
    place->strDir[0] = 0;
    place->strBaseName[0] = 0;
    wchar_t strPath[MAX_PATH];
    if (GetModuleFileNameW(nullptr, strPath, MAX_PATH) == 0) return;
    wchar_t* pLastSep = wcsrchr(strPath, L'\\');
    if (pLastSep == nullptr) return;
    StringCchCopyW(place->strBaseName, MAX_PATH, pLastSep + 1);
    *pLastSep = 0;
    StringCchCopyW(place->strDir, MAX_PATH, strPath);
    if (wchar_t* pDot = wcsrchr(place->strBaseName, L'.')) *pDot = 0;
}

bool FindInTypicalDirs(wchar_t* out, int cch, const wchar_t* leaf, const ProgramPlace& place) {
    const wchar_t* dir = place.strDir;
    const wchar_t* base = place.strBaseName;
    return TryCandidate(out, cch, L"%s", leaf) || TryCandidate(out, cch, L"..\\%s", leaf) ||
           TryCandidate(out, cch, L"..\\..\\%s", leaf) || TryCandidate(out, cch, L"%s\\%s", dir, leaf) ||
           TryCandidate(out, cch, L"%s\\..\\%s", dir, leaf) || TryCandidate(out, cch, L"%s\\..\\..\\%s", dir, leaf) ||
           TryCandidate(out, cch, L"%s\\..\\%s\\%s", dir, base, leaf) ||
           TryCandidate(out, cch, L"%s\\..\\..\\%s\\%s", dir, base, leaf) ||
           (g_media.strSearchPath[0] != 0 && TryCandidate(out, cch, L"%s%s", g_media.strSearchPath, leaf));
}

// Tests start\leaf, then the same in each parent of start, stopping before
// the root.
bool FindInParentDirs(wchar_t* out, int cch, const wchar_t* start, const wchar_t* leaf) {
    wchar_t strFull[MAX_PATH];
    wchar_t* pLast = nullptr;
    uint32_t n = GetFullPathNameW(start, MAX_PATH, strFull, &pLast);
    if (n == 0 || n >= MAX_PATH || pLast == nullptr) return false;
    wchar_t strCandidate[MAX_PATH];
    wchar_t strParent[MAX_PATH];
    while (pLast != nullptr && *pLast != 0) {
        if (SUCCEEDED(StringCchPrintfW(strCandidate, MAX_PATH, L"%s\\%s", strFull, leaf)) && FileExists(strCandidate) &&
            SUCCEEDED(StringCchCopyW(out, static_cast<size_t>(cch), strCandidate)))
            return true;
        if (FAILED(StringCchPrintfW(strParent, MAX_PATH, L"%s\\..", strFull))) return false;
        n = GetFullPathNameW(strParent, MAX_PATH, strFull, &pLast);
        if (n == 0 || n >= MAX_PATH) return false;
    }
    return false;
}

}  // namespace

HRESULT FWFindMediaFileCch(wchar_t* strDestPath, int cchDest, const wchar_t* strFilename) {
    if (strFilename == nullptr || strFilename[0] == 0 || strDestPath == nullptr || cchDest < 10) return E_INVALIDARG;

    ProgramPlace place;
    ReadProgramPlace(&place);

    wchar_t strMediaName[MAX_PATH];
    const bool bMediaName = SUCCEEDED(StringCchPrintfW(strMediaName, MAX_PATH, L"media\\%s", strFilename));

    if (FindInTypicalDirs(strDestPath, cchDest, strFilename, place)) return S_OK;
    if (bMediaName && FindInTypicalDirs(strDestPath, cchDest, strMediaName, place)) return S_OK;
    if (FindInParentDirs(strDestPath, cchDest, L".", strFilename)) return S_OK;
    if (FindInParentDirs(strDestPath, cchDest, place.strDir, strFilename)) return S_OK;
    if (bMediaName && FindInParentDirs(strDestPath, cchDest, L".", strMediaName)) return S_OK;
    if (bMediaName && FindInParentDirs(strDestPath, cchDest, place.strDir, strMediaName)) return S_OK;

    StringCchCopyW(strDestPath, static_cast<size_t>(cchDest), strFilename);
    // The checked call that fails next names the call, not the file.
    FWOutputDebugString(L"Media file not found: %s\n", strFilename);
    return FWERR_MEDIANOTFOUND;
}

HRESULT FWSetMediaSearchPath(const wchar_t* strPath) {
    if (strPath == nullptr) return E_INVALIDARG;
    wchar_t strNew[MAX_PATH];
    HRESULT hr = StringCchCopyW(strNew, MAX_PATH, strPath);
    if (FAILED(hr)) return hr;
    const size_t len = wcslen(strNew);
    if (len > 0 && strNew[len - 1] != L'\\' && strNew[len - 1] != L'/') {
        hr = StringCchCatW(strNew, MAX_PATH, L"\\");
        if (FAILED(hr)) return hr;
    }
    StringCchCopyW(g_media.strSearchPath, MAX_PATH, strNew);
    return S_OK;
}

const wchar_t* FWGetMediaSearchPath() { return g_media.strSearchPath; }
