// Camera, timer and media search of the framework. The timer: the framework's clock,
// a stoppable timer on the platform's tick source. The media search: where the
// program's data files are.
#pragma once

#include <cstdint>

#include "platform/base/result.h"

class CFWTimer {
public:
    CFWTimer();

    // Time 0 is now; the timer runs afterwards, even if it was stopped.
    void Reset();
    // Cuts a stopped interval out of application time and runs.
    void Start();
    void Stop();
    // Wall-clock seconds of the tick source; runs on while stopped.
    double GetAbsoluteTime() const;
    // Application seconds since the last reset, standing still while stopped.
    double GetTime() const;
    // Seconds since the previous elapsed reading of either kind; never negative.
    double GetElapsedTime();
    // Time, absolute time (frozen while stopped) and elapsed time at once.
    void GetTimeValues(double* pfTime, double* pfAbsoluteTime, float* pfElapsedTime);
    bool IsStopped() const { return m_bTimerStopped; }

private:
    // The stop time while stopped, else the live tick count.
    int64_t GetAdjustedCurrentTime() const;

    bool m_bTimerStopped;
    int64_t m_llQPFTicksPerSec;
    int64_t m_llStopTime;
    int64_t m_llLastElapsedTime;
    int64_t m_llBaseTime;
};

// The one process-wide timer, created on first use.
CFWTimer* FWGetGlobalTimer();

// --- media search ----------------------------------------------------------------------
//
// Finds a data file the program names ("\\Data\\c111.x", "../Data/Bild1.bmp") by trying,
// in this order, the typical places relative to the current folder and to the
// program's folder, the same with "media\\" before the name, then every parent
// of the current folder and of the program's folder, with and without
// "media\\". Existence is the only test; nothing is opened.
//
// Typical places for a name L: L; ..\L; ..\..\L; <program folder>\L;
// <program folder>\..\L; <program folder>\..\..\L; <program folder>\..\<base>\L;
// <program folder>\..\..\<base>\L; <search path>L when a search path is set
// (<base> is the program file's name without its extension).
//
// Success: strDestPath holds the first candidate that exists. A candidate
// that does not fit into cchDest characters is skipped (cut, it could name
// another file). E_INVALIDARG for a null or empty name, a null buffer or a
// capacity below 10, with the buffer untouched. Not found: the buffer holds
// the name unchanged (cut to fit) and the result is FWERR_MEDIANOTFOUND.
HRESULT FWFindMediaFileCch(wchar_t* strDestPath, int cchDest, const wchar_t* strFilename);
// Sets the folder tried last among the typical places; a separator is
// appended when missing. E_INVALIDARG for null; STRSAFE_E_INSUFFICIENT_BUFFER
// (path unchanged) when it does not fit into MAX_PATH characters with its
// separator. The program never sets one.
HRESULT FWSetMediaSearchPath(const wchar_t* strPath);
// The search path, empty or ending with a separator.
const wchar_t* FWGetMediaSearchPath();
