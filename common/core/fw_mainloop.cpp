// The main loop and its render step, pauses, framework timers, the statistics
// strings and the format names.
#include <cwchar>

#include "common/core/fw_internal.h"
#include "platform/base/clock.h"

using namespace fw_detail;

// --- main loop ---------------------------------------------------------------------------

HRESULT FWMainLoop(HACCEL hAccel) {
    FWState& s = GetFWState();

    // A call made from inside a device callback, or while a main loop already runs, is refused
    // with the failure exit code. InsideMainloop is left untouched, so the loop that is already
    // running keeps its mark.
    if (s.GetInsideDeviceCallback() || s.GetInsideMainloop()) {
        s.SetExitCode(FWFailureExitCode());
        return FWTrace(__FILE__, __LINE__, E_FAIL, L"FWMainLoop", true);
    }

    // Set before the default device creation below, so a nested FWMainLoop call from a callback
    // fired during that creation is refused by the check above.
    s.SetInsideMainloop(true);

    // Perform the missing steps with defaults.
    if (!s.GetDeviceCreated()) {
        // A device creation that was already attempted and did not succeed is not retried with
        // defaults; the loop gives up with the stored failure exit code.
        if (s.GetDeviceCreateCalled()) {
            s.SetExitCode(FWFailureExitCode());
            s.SetInsideMainloop(false);
            return E_FAIL;
        }
        // Only the steps the application skipped are filled in: a device on the default adapter
        // with zero sizes and no callbacks of its own.
        HRESULT hr = FWCreateDevice(D3DADAPTER_DEFAULT, true, 0, 0, nullptr, nullptr, nullptr);
        if (FAILED(hr)) {
            s.SetExitCode(FWFailureExitCode());
            s.SetInsideMainloop(false);
            return hr;
        }
    }

    // Every failure path here clears InsideMainloop, so that a later call is not refused by the
    // guard at the top.
    if (!s.GetInited() || !s.GetWindowCreated() || !s.GetDeviceCreated()) {
        s.SetExitCode(FWFailureExitCode());
        s.SetInsideMainloop(false);
        return FWTrace(__FILE__, __LINE__, E_FAIL, L"FWMainLoop", true);
    }

    // Make sure the message queue exists.
    MSG msg{};
    // Peeking without removing is done so the thread's message queue exists before the loop
    // starts.
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // The peek may have copied a queued WM_QUIT into msg; resetting it lets the loop start, and
    // the removing peek then takes that WM_QUIT and breaks.
    msg.message = WM_NULL;

    while (msg.message != WM_QUIT) {
        // Queued messages come first; a frame is rendered only when the queue is empty, so a busy
        // queue delays rendering.
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) break;
            HWND hWnd = FWGetHWND();
            // A message the accelerator table translated has already been handled and is not
            // translated or dispatched again.
            if (hAccel == nullptr || hWnd == nullptr || TranslateAcceleratorW(hWnd, hAccel, &msg) == 0) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        } else {
            FWRender3DEnvironment();
        }
    }

    // The table passed in is destroyed here once WM_QUIT arrives.
    if (hAccel != nullptr) DestroyAcceleratorTable(hAccel);
    s.SetInsideMainloop(false);
    return S_OK;
}

namespace {

// A creation that reported a lost device: try again.
void RetryLostCreation() {
    FWState& s = GetFWState();
    // Runs only when no device exists; without the lost mark there is nothing to retry, and the
    // step does nothing else.
    if (!s.GetDeviceLost()) return;
    if (FWDeviceSettings* pCurrent = s.GetCurrentDeviceSettings()) {
        // A local copy of the settings is passed, rather than the pointer held by the state
        // record. bForceRecreate is false and bClipWindowToSingleAdapter is true.
        FWDeviceSettings deviceSettings = *pCurrent;
        FWChangeDevice(&deviceSettings, nullptr, false, true);
    }
}

// When the user changed the desktop's colour depth while the windowed device
// was lost, the windowed settings follow it through a new device (or, failing
// that, full screen). True when that happened: the next step finds the new
// device and clears the lost mark.
bool FollowDesktopFormat() {
    FWState& s = GetFWState();
    FWDeviceSettings* pCurrent = s.GetCurrentDeviceSettings();
    // Only windowed devices follow the desktop; a full-screen device owns its display mode.
    if (pCurrent == nullptr || !FWIsWindowed()) return false;
    D3DDISPLAYMODE adapterDesktopDisplayMode{};
    s.GetD3D()->GetAdapterDisplayMode(pCurrent->AdapterOrdinal, &adapterDesktopDisplayMode);
    // If the desktop format is unchanged, the caller goes on to a normal reset.
    if (pCurrent->AdapterFormat == adapterDesktopDisplayMode.Format) return false;

    // Every field may move to its closest valid value except adapter, device type, windowed and
    // adapter format, which stay fixed. For example, after the desktop changes from X8R8G8B8 to
    // R5G6B5, only the other settings adapt to R5G6B5.
    FWMatchOptions matchOptions = AllMatchOptions(FWMT_CLOSEST_TO_INPUT);
    matchOptions.eAdapterOrdinal = FWMT_PRESERVE_INPUT;
    matchOptions.eDeviceType = FWMT_PRESERVE_INPUT;
    matchOptions.eWindowed = FWMT_PRESERVE_INPUT;
    matchOptions.eAdapterFormat = FWMT_PRESERVE_INPUT;

    FWDeviceSettings deviceSettings = *pCurrent;
    deviceSettings.AdapterFormat = adapterDesktopDisplayMode.Format;

    // The search reads and writes the same record, refining the copy in place.
    HRESULT hr = FWFindValidDeviceSettings(&deviceSettings, &deviceSettings, &matchOptions);
    if (FAILED(hr)) {
        FWDisplayErrorMessage(FWERR_NOCOMPATIBLEDEVICES);
        FWShutdownAfterFailure();
    }

    hr = FWChangeDevice(&deviceSettings, nullptr, false, false);
    if (FAILED(hr)) {
        // Perhaps it works in full screen.
        hr = FWToggleFullScreen();
        if (FAILED(hr)) FWShutdownAfterFailure();
    }
    // The result is true even after a shutdown; the caller then ends the step, and the next step
    // sees either the new device or none.
    return true;
}

// Resets the lost device; a reset that fails for another reason than a lost
// device recreates it from the current settings. True when the device works
// again.
bool ResetLostDevice() {
    HRESULT hr = FWReset3DEnvironment();
    if (SUCCEEDED(hr)) return true;
    // D3DERR_DEVICELOST during the reset means the device was lost again; the next step retries.
    if (hr == D3DERR_DEVICELOST) return false;  // lost again: wait
    // These two results cannot be solved by recreating the device, so the error is shown and the
    // program shuts down.
    if (hr == FWERR_RESETTINGDEVICEOBJECTS || hr == FWERR_MEDIANOTFOUND) {
        FWDisplayErrorMessage(hr);
        FWShutdownAfterFailure();
        return false;
    }
    // Any other failure rebuilds the device from the current settings with bForceRecreate set.
    FWDeviceSettings deviceSettings = FWGetDeviceSettings();
    hr = FWChangeDevice(&deviceSettings, nullptr, true, false);
    if (FAILED(hr)) {
        FWShutdownAfterFailure();
        return false;
    }
    return true;
}

// Brings a lost device back once it can be reset. True when the step goes on
// with the device of the state record.
bool RestoreLostDevice(IDirect3DDevice9* pd3dDevice) {
    // D3DERR_DEVICELOST means the device cannot be reset yet. Any other failure, such as
    // D3DERR_DEVICENOTRESET, means it can be brought back now.
    HRESULT hr = pd3dDevice->TestCooperativeLevel();
    if (FAILED(hr)) {
        if (hr == D3DERR_DEVICELOST) return false;  // cannot be reset yet: try on the next step
        // A device that followed the desktop format is new; this step stops, and the next step's
        // test passes and clears the mark.
        if (FollowDesktopFormat()) return false;
        if (!ResetLostDevice()) return false;
    }
    // Reached when the test succeeded, or after a successful reset or rebuild.
    GetFWState().SetDeviceLost(false);
    return true;
}

// The time of this step. Reproducible runs: every step advances time by
// exactly the constant.
void AdvanceTime(double* pfTime, float* pfElapsedTime) {
    FWState& s = GetFWState();
    double fAbsTime;
    // The global timer gives the application time, the absolute time and the elapsed time since
    // the last step.
    FWGetGlobalTimer()->GetTimeValues(pfTime, &fAbsTime, pfElapsedTime);
    // With constant frame time, only application time is replaced. Absolute time stays real, so
    // the FPS figure still measures the wall clock. For example, with a time per frame of 0.0333
    // and a stored Time of 1.0, this step's time is 1.0333.
    if (s.GetConstantFrameTime()) {
        *pfElapsedTime = s.GetTimePerFrame();
        *pfTime = s.GetTime() + *pfElapsedTime;
    }
    // Stored before FWUpdateFrameStats and FWHandleTimers run, because both read these fields and
    // not the arguments.
    s.SetTime(*pfTime);
    s.SetAbsoluteTime(fAbsTime);
    s.SetElapsedTime(*pfElapsedTime);
}

// The back buffer follows the window's client area (a debug check; reported,
// not fatal).
void CheckBackBufferFollowsWindow() {
#ifndef NDEBUG
    // A minimized window has an empty client area, which would fail both checks for no reason.
    if (GetFWState().GetMinimized()) return;
    RECT rcClient{};
    // The client rectangle starts at 0,0, so its right and bottom edges equal its width and
    // height.
    GetClientRect(FWGetHWND(), &rcClient);
    if (FWGetBackBufferSurfaceDesc()->Width != static_cast<UINT>(rcClient.right))
        FWOutputDebugString(L"%S(%d): Debug check failed: %s\n", __FILE__, __LINE__,
                            L"FWGetBackBufferSurfaceDesc()->Width == (UINT)rcClient.right");
    if (FWGetBackBufferSurfaceDesc()->Height != static_cast<UINT>(rcClient.bottom))
        FWOutputDebugString(L"%S(%d): Debug check failed: %s\n", __FILE__, __LINE__,
                            L"FWGetBackBufferSurfaceDesc()->Height == (UINT)rcClient.bottom");
#endif
}

// The application draws the frame, which is then presented. False when the
// callback shut the framework down.
bool RenderAndPresent(double fTime, float fElapsedTime) {
    FWState& s = GetFWState();
    if (LPFWCALLBACKFRAMERENDER pCallbackFrameRender = s.GetFrameRenderFunc()) {
        pCallbackFrameRender(s.GetD3DDevice(), fTime, fElapsedTime, s.GetFrameRenderFuncUserContext());
        // A null device after the callback means the framework was shut down inside it; presenting
        // is skipped.
        if (s.GetD3DDevice() == nullptr) return false;
    }
    CheckBackBufferFollowsWindow();
    HRESULT hr = s.GetD3DDevice()->Present(nullptr, nullptr, nullptr, nullptr);
    // Only these two results mark the device lost, and the next step tries to restore it. Any
    // other Present failure is ignored.
    if (hr == D3DERR_DEVICELOST || hr == D3DERR_DRIVERINTERNALERROR) s.SetDeviceLost(true);
    return true;
}

// Counts the step (also while rendering is paused) and ends the program
// after the frame the command line asked for.
void CountFrame() {
    FWState& s = GetFWState();
    int nFrame = s.GetCurrentFrameNumber() + 1;
    s.SetCurrentFrameNumber(nFrame);
    // The check is for a strictly greater frame number. With a quit-after value of 100,
    // FWShutdown(0) runs in the step that counts frame 101, after that frame was drawn.
    if (s.GetOverrideQuitAfterFrame() != 0 && nFrame > s.GetOverrideQuitAfterFrame()) FWShutdown(0);
}

}  // namespace

// The order of each step: idle wait, device recovery, time, stats, timers, FrameMove, then render
// and present, then the frame count.
void fw_detail::FWRender3DEnvironment() {
    FWState& s = GetFWState();

    // Give the processor to other programs while nothing visible happens.
    if (s.GetDeviceLost() || FWIsRenderingPaused() || !FWIsActive()) Sleep(50);

    IDirect3DDevice9* pd3dDevice = s.GetD3DDevice();
    // Without a device, the only work in this step is the creation retry.
    if (pd3dDevice == nullptr) {
        RetryLostCreation();
        return;
    }
    // While rendering is paused, no restore is tried; time, timers and FrameMove still run with
    // the lost device.
    if (s.GetDeviceLost() && !FWIsRenderingPaused()) {
        // Recovery can rebuild the device or shut the framework down, so the state's device is
        // checked again and not the local pointer.
        if (!RestoreLostDevice(pd3dDevice) || s.GetD3DDevice() == nullptr) return;
    }

    double fTime;
    float fElapsedTime;
    // Must come before the stats and timer updates, which read the values it stores.
    AdvanceTime(&fTime, &fElapsedTime);
    FWUpdateFrameStats();
    FWHandleTimers();

    if (LPFWCALLBACKFRAMEMOVE pCallbackFrameMove = s.GetFrameMoveFunc()) {
        pCallbackFrameMove(s.GetD3DDevice(), fTime, fElapsedTime, s.GetFrameMoveFuncUserContext());
        if (s.GetD3DDevice() == nullptr) return;  // the callback shut the framework down
    }

    // A paused renderer skips drawing, but the step is still counted below.
    if (!FWIsRenderingPaused() && !RenderAndPresent(fTime, fElapsedTime)) return;

    CountFrame();
}

// --- pauses ----------------------------------------------------------------------------------

void FWPause(bool bPauseTime, bool bPauseRendering) {
    FWState& s = GetFWState();

    // Pauses nest by count. Each call moves both counters: true adds one, false removes one,
    // clamped at zero. For example, pausing time twice and unpausing once leaves the count at 1,
    // so time stays stopped. Unpausing at zero stays at zero.
    int nPauseTimeCount = s.GetPauseTimeCount() + (bPauseTime ? +1 : -1);
    if (nPauseTimeCount < 0) nPauseTimeCount = 0;
    s.SetPauseTimeCount(nPauseTimeCount);

    int nPauseRenderingCount = s.GetPauseRenderingCount() + (bPauseRendering ? +1 : -1);
    if (nPauseRenderingCount < 0) nPauseRenderingCount = 0;
    s.SetPauseRenderingCount(nPauseRenderingCount);

    // Start or Stop is issued on every call, whatever the counter was before.
    if (nPauseTimeCount > 0)
        FWGetGlobalTimer()->Stop();
    else
        FWGetGlobalTimer()->Start();

    // The flags are derived from the counts, so they stay consistent with nesting.
    s.SetRenderingPaused(nPauseRenderingCount > 0);
    s.SetTimePaused(nPauseTimeCount > 0);
}

// --- timers ----------------------------------------------------------------------------------

HRESULT FWSetTimer(LPFWCALLBACKTIMER pCallbackTimer, float fTimeoutInSecs, UINT* pnIDEvent,
                   void* pCallbackUserContext) {
    // A timer without a callback could not fire, so it is rejected before an ID is used.
    if (pCallbackTimer == nullptr) return FWTrace(__FILE__, __LINE__, E_INVALIDARG, L"FWSetTimer", true);

    FWState& s = GetFWState();
    FW_TIMER timer;
    timer.pCallbackTimer = pCallbackTimer;
    timer.pCallbackUserContext = pCallbackUserContext;
    timer.fTimeoutInSecs = fTimeoutInSecs;
    // The first firing comes one full timeout after creation.
    timer.fCountdown = fTimeoutInSecs;
    timer.bEnabled = true;
    // IDs count up from 1 and are not reused. An ID is used up even if the allocation or Add below
    // fails.
    timer.nID = s.GetTimerLastID() + 1;
    s.SetTimerLastID(timer.nID);

    CGrowableArray<FW_TIMER>* pTimerList = s.GetTimerList();
    // The list is created on the first timer and kept in the state record.
    if (pTimerList == nullptr) {
        pTimerList = new (std::nothrow) CGrowableArray<FW_TIMER>;
        if (pTimerList == nullptr) return E_OUTOFMEMORY;
        s.SetTimerList(pTimerList);
    }

    HRESULT hr = pTimerList->Add(timer);
    if (FAILED(hr)) return hr;

    // The ID is reported only on success, and only when the caller asked for it.
    if (pnIDEvent != nullptr) *pnIDEvent = timer.nID;
    return S_OK;
}

HRESULT FWKillTimer(UINT nIDEvent) {
    CGrowableArray<FW_TIMER>* pTimerList = GetFWState().GetTimerList();
    // S_FALSE means no timer was ever set.
    if (pTimerList == nullptr) return S_FALSE;

    for (int i = 0; i < pTimerList->GetSize(); ++i) {
        FW_TIMER& timer = pTimerList->GetAt(i);
        if (timer.nID == nIDEvent) {
            // The entry is disabled, not removed, so list positions stay stable during
            // FWHandleTimers. Killing an already killed ID finds it again and returns S_OK.
            timer.bEnabled = false;
            return S_OK;
        }
    }
    return FWTrace(__FILE__, __LINE__, E_INVALIDARG, L"FWKillTimer", true);
}

void fw_detail::FWHandleTimers() {
    FWState& s = GetFWState();
    // This is the elapsed time AdvanceTime stored earlier in this step, which is the constant step
    // under constant frame time.
    float fElapsedTime = s.GetElapsedTime();
    CGrowableArray<FW_TIMER>* pTimerList = s.GetTimerList();
    if (pTimerList == nullptr) return;

    // A callback may add timers (the list may move): read by position.
    for (int i = 0; i < pTimerList->GetSize(); ++i) {
        FW_TIMER& timer = pTimerList->GetAt(i);
        if (!timer.bEnabled) continue;
        timer.fCountdown -= fElapsedTime;
        // A timer fires only when its countdown drops below zero. For example, with a timeout of
        // 1.0 and steps of 0.4, the countdown goes 0.6, 0.2, -0.2; it fires on the third step and
        // restarts at 1.0.
        if (timer.fCountdown < 0) {
            // The overshoot is dropped.
            timer.fCountdown = timer.fTimeoutInSecs;
            // Copied before the call, because a callback that adds timers may move the list and
            // leave the reference pointing to freed memory.
            LPFWCALLBACKTIMER pCallback = timer.pCallbackTimer;
            void* pUserContext = timer.pCallbackUserContext;
            pCallback(static_cast<UINT>(i), pUserContext);
        }
    }
}

// --- statistics ------------------------------------------------------------------------------

void fw_detail::FWUpdateFrameStats() {
    FWState& s = GetFWState();
    // With statistics off, the FPS value and its text keep their last values.
    if (s.GetNoStats()) return;

    DWORD dwFrames = s.GetLastStatsUpdateFrames() + 1;
    s.SetLastStatsUpdateFrames(dwFrames);

    double fAbsTime = s.GetAbsoluteTime();
    double fLastTime = s.GetLastStatsUpdateTime();
    // Updated at most about once per second of absolute time. For example, 61 frames over 1.02 s
    // gives 59.80, stored as "59.80 fps ". The first update comes once absolute time exceeds 1.0,
    // since the last time starts at 0.
    if (fAbsTime - fLastTime > 1.0) {
        float fFPS = static_cast<float>(dwFrames / (fAbsTime - fLastTime));
        s.SetFPS(fFPS);
        s.SetLastStatsUpdateTime(fAbsTime);
        s.SetLastStatsUpdateFrames(0);
        StringCchPrintfW(s.GetFPSStats(), FWState::kFPSStatsSize, L"%0.2f fps ", static_cast<double>(fFPS));
    }
}

void fw_detail::FWUpdateStaticFrameStats() {
    FWState& s = GetFWState();
    if (s.GetNoStats()) return;

    // If the settings, the enumeration or the matching combo is missing, the existing text is
    // kept.
    FWDeviceSettings* pDeviceSettings = s.GetCurrentDeviceSettings();
    if (pDeviceSettings == nullptr) return;
    CD3DEnumeration* pEnum = s.GetD3DEnumeration();
    if (pEnum == nullptr) return;
    CD3DEnumDeviceSettingsCombo* pDeviceSettingsCombo = pEnum->GetDeviceSettingsCombo(pDeviceSettings);
    if (pDeviceSettingsCombo == nullptr) return;

    wchar_t strFmt[100];
    D3DPRESENT_PARAMETERS* pPP = &pDeviceSettings->pp;
    // When the back buffer and adapter formats match, a single name is shown, such as X8R8G8B8.
    if (pDeviceSettingsCombo->AdapterFormat == pDeviceSettingsCombo->BackBufferFormat) {
        StringCchCopyW(strFmt, 100, FWD3DFormatToString(pDeviceSettingsCombo->AdapterFormat, false));
    } else {
        StringCchPrintfW(strFmt, 100, L"backbuf %s, adapter %s",
                         FWD3DFormatToString(pDeviceSettingsCombo->BackBufferFormat, false),
                         FWD3DFormatToString(pDeviceSettingsCombo->AdapterFormat, false));
    }

    wchar_t strDepthFmt[100];
    if (pPP->EnableAutoDepthStencil) {
        StringCchPrintfW(strDepthFmt, 100, L" (%s)", FWD3DFormatToString(pPP->AutoDepthStencilFormat, false));
    } else {
        strDepthFmt[0] = 0;
    }

    wchar_t strMultiSample[100];
    // Other sample types print their enum value; D3DMULTISAMPLE_4_SAMPLES gives " (4x
    // Multisample)".
    switch (pPP->MultiSampleType) {
        case D3DMULTISAMPLE_NONMASKABLE:
            StringCchCopyW(strMultiSample, 100, L" (Nonmaskable Multisample)");
            break;
        case D3DMULTISAMPLE_NONE:
            strMultiSample[0] = 0;
            break;
        default:
            StringCchPrintfW(strMultiSample, 100, L" (%dx Multisample)", static_cast<int>(pPP->MultiSampleType));
            break;
    }

    // The doubled percent sign stores a literal %s at the front, which FWGetFrameStats later fills
    // with the FPS text. Vsync is reported off only for the immediate interval. For example:
    // "%sVsync on (800x600), X8R8G8B8 (D24S8)".
    StringCchPrintfW(s.GetStaticFrameStats(), FWState::kStaticFrameStatsSize, L"%%sVsync %s (%dx%d), %s%s%s",
                     (pPP->PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE) ? L"off" : L"on",
                     static_cast<int>(pPP->BackBufferWidth), static_cast<int>(pPP->BackBufferHeight), strFmt,
                     strDepthFmt, strMultiSample);
}

const wchar_t* FWGetFrameStats(bool bIncludeFPS) {
    FWState& s = GetFWState();
    // The stored static text is used as the format string, so its leading %s takes the FPS text,
    // for example "59.80 fps Vsync on (800x600), …". The returned buffer is overwritten by the
    // next call.
    WCHAR* pstrFrameStats = s.GetFrameStats();
    const WCHAR* pstrFPS = bIncludeFPS ? s.GetFPSStats() : L"";
    StringCchPrintfW(pstrFrameStats, FWState::kFrameStatsSize, s.GetStaticFrameStats(), pstrFPS);
    return pstrFrameStats;
}

void fw_detail::FWUpdateDeviceStats(D3DDEVTYPE DeviceType, DWORD BehaviorFlags,
                                    const D3DADAPTER_IDENTIFIER9* pAdapterIdentifier) {
    FWState& s = GetFWState();
    if (s.GetNoStats()) return;

    WCHAR* pstrDeviceStats = s.GetDeviceStats();
    const size_t nSize = FWState::kDeviceStatsSize;

    // Device types other than these three leave the text empty before the suffixes below.
    if (DeviceType == D3DDEVTYPE_REF)
        StringCchCopyW(pstrDeviceStats, nSize, L"REF");
    else if (DeviceType == D3DDEVTYPE_HAL)
        StringCchCopyW(pstrDeviceStats, nSize, L"HAL");
    else if (DeviceType == D3DDEVTYPE_SW)
        StringCchCopyW(pstrDeviceStats, nSize, L"SW");
    else
        pstrDeviceStats[0] = 0;

    // Hardware is tested before mixed and software. "Pure" is reported only together with
    // hardware, and device types other than HAL are labelled simulated.
    const bool bHardware = (BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0;
    const bool bPure = (BehaviorFlags & D3DCREATE_PUREDEVICE) != 0;
    if (bHardware && bPure) {
        StringCchCatW(pstrDeviceStats, nSize,
                      DeviceType == D3DDEVTYPE_HAL ? L" (pure hw vp)" : L" (simulated pure hw vp)");
    } else if (bHardware) {
        StringCchCatW(pstrDeviceStats, nSize, DeviceType == D3DDEVTYPE_HAL ? L" (hw vp)" : L" (simulated hw vp)");
    } else if (BehaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING) {
        StringCchCatW(pstrDeviceStats, nSize, DeviceType == D3DDEVTYPE_HAL ? L" (mixed vp)" : L" (simulated mixed vp)");
    } else if (BehaviorFlags & D3DCREATE_SOFTWARE_VERTEXPROCESSING) {
        StringCchCatW(pstrDeviceStats, nSize, L" (sw vp)");
    }

    if (DeviceType == D3DDEVTYPE_HAL) {
        // The adapter's unique description from the enumeration, else the
        // identifier's own description.
        StringCchCatW(pstrDeviceStats, nSize, L": ");
        CD3DEnumeration* pEnum = s.GetD3DEnumeration();
        FWDeviceSettings* pDeviceSettings = s.GetCurrentDeviceSettings();
        CD3DEnumDeviceSettingsCombo* pDeviceSettingsCombo =
            pEnum != nullptr ? pEnum->GetDeviceSettingsCombo(pDeviceSettings) : nullptr;
        // The enumeration's unique description is preferred; the identifier's description is used
        // only when no combo or adapter info is found.
        if (pDeviceSettingsCombo != nullptr && pDeviceSettingsCombo->pAdapterInfo != nullptr) {
            StringCchCatW(pstrDeviceStats, nSize, pDeviceSettingsCombo->pAdapterInfo->szUniqueDescription);
        } else if (pAdapterIdentifier != nullptr) {
            // The description is UTF-8 (the system code page here).
            char szDescription[512];
            // Copied into a local buffer the size of the identifier's description field before the
            // conversion.
            StringCchCopyA(szDescription, 512, pAdapterIdentifier->Description);
            std::wstring strDescription = Utf8ToWide(szDescription);
            StringCchCatW(pstrDeviceStats, nSize, strDescription.c_str());
        }
    }
}

// The text is empty until FWUpdateDeviceStats has run with statistics on.
const wchar_t* FWGetDeviceStats() { return GetFWState().GetDeviceStats(); }

// --- format names ------------------------------------------------------------------------------

const wchar_t* FWD3DFormatToString(D3DFORMAT format, bool bWithPrefix) {
    const wchar_t* pstr = nullptr;
    switch (format) {
// Each listed format becomes a case that returns its wide literal with the "D3DFMT_" prefix.
#define FW_FORMAT_NAME(name)               \
    case D3DFMT_##name:                    \
        pstr = FW_WIDEN_("D3DFMT_" #name); \
        break;
        FW_FORMAT_NAME(UNKNOWN)
        FW_FORMAT_NAME(R8G8B8)
        FW_FORMAT_NAME(A8R8G8B8)
        FW_FORMAT_NAME(X8R8G8B8)
        FW_FORMAT_NAME(R5G6B5)
        FW_FORMAT_NAME(X1R5G5B5)
        FW_FORMAT_NAME(A1R5G5B5)
        FW_FORMAT_NAME(A4R4G4B4)
        FW_FORMAT_NAME(R3G3B2)
        FW_FORMAT_NAME(A8)
        FW_FORMAT_NAME(A8R3G3B2)
        FW_FORMAT_NAME(X4R4G4B4)
        FW_FORMAT_NAME(A2B10G10R10)
        FW_FORMAT_NAME(A8B8G8R8)
        FW_FORMAT_NAME(X8B8G8R8)
        FW_FORMAT_NAME(G16R16)
        FW_FORMAT_NAME(A2R10G10B10)
        FW_FORMAT_NAME(A16B16G16R16)
        FW_FORMAT_NAME(A8P8)
        FW_FORMAT_NAME(P8)
        FW_FORMAT_NAME(L8)
        FW_FORMAT_NAME(A8L8)
        FW_FORMAT_NAME(A4L4)
        FW_FORMAT_NAME(V8U8)
        FW_FORMAT_NAME(L6V5U5)
        FW_FORMAT_NAME(X8L8V8U8)
        FW_FORMAT_NAME(Q8W8V8U8)
        FW_FORMAT_NAME(V16U16)
        FW_FORMAT_NAME(A2W10V10U10)
        FW_FORMAT_NAME(UYVY)
        FW_FORMAT_NAME(YUY2)
        FW_FORMAT_NAME(DXT1)
        FW_FORMAT_NAME(DXT2)
        FW_FORMAT_NAME(DXT3)
        FW_FORMAT_NAME(DXT4)
        FW_FORMAT_NAME(DXT5)
        FW_FORMAT_NAME(D16_LOCKABLE)
        FW_FORMAT_NAME(D32)
        FW_FORMAT_NAME(D15S1)
        FW_FORMAT_NAME(D24S8)
        FW_FORMAT_NAME(D24X8)
        FW_FORMAT_NAME(D24X4S4)
        FW_FORMAT_NAME(D16)
        FW_FORMAT_NAME(L16)
        FW_FORMAT_NAME(VERTEXDATA)
        FW_FORMAT_NAME(INDEX16)
        FW_FORMAT_NAME(INDEX32)
        FW_FORMAT_NAME(Q16W16V16U16)
        FW_FORMAT_NAME(MULTI2_ARGB8)
        FW_FORMAT_NAME(R16F)
        FW_FORMAT_NAME(G16R16F)
        FW_FORMAT_NAME(A16B16G16R16F)
        FW_FORMAT_NAME(R32F)
        FW_FORMAT_NAME(G32R32F)
        FW_FORMAT_NAME(A32B32G32R32F)
        FW_FORMAT_NAME(CxV8U8)
#undef FW_FORMAT_NAME
        default:
            // Unlisted values get this text whatever the prefix flag says.
            return L"Unknown format";
    }
    // The seven-character prefix is skipped by pointer, so no buffer is needed. D3DFMT_X8R8G8B8
    // becomes "X8R8G8B8".
    if (!bWithPrefix && std::wcsncmp(pstr, L"D3DFMT_", 7) == 0) pstr += 7;
    return pstr;
}
