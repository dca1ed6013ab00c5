// The framework's state record: creation, the lock, the callback setters,
// the switches, the getters and predicates, and the test hooks.
#include <cstring>

#include "common/core/fw_internal.h"
#include "common/core/fw_testsupport.h"
#include "platform/window/window.h"

using namespace fw_detail;

std::mutex fw_detail::g_FWStateLock;
// True from the record's creation; the owner's destructor sets it false once the record is gone,
// and a test reset sets it true again.
std::atomic<bool> fw_detail::g_bFWThreadSafe{true};

// The record owns the timer list and the current device settings, so both are deleted with it.
fw_detail::FWState::~FWState() {
    delete m_TimerList;
    m_TimerList = nullptr;
    delete m_CurrentDeviceSettings;
    m_CurrentDeviceSettings = nullptr;
}

namespace {

// Owns the state record. The record is made on first access (function-local
// static: once, safely against concurrent first calls) and, at process exit,
// shut down and destroyed.
struct FWStateOwner {
    FWState* pState = nullptr;

    FWStateOwner() {
        // The global timer and the enumeration object must outlive the state,
        // whose destruction still uses them: make them first.
        FWGetGlobalTimer();
        FWGetEnumeration();
        pState = new FWState();
        g_bFWThreadSafe = true;
        // Installed only after pState is set, because the seam functions reach the record through
        // GetFWState, which dereferences pState.
        FWInstallSeams();
    }
    ~FWStateOwner() {
        if (pState != nullptr) {
            // The shutdown runs while the record still exists, since it reads and clears the state
            // that it tears down.
            FWShutdown(0);
            delete pState;
            pState = nullptr;
        }
        g_bFWThreadSafe = false;
    }
};

FWStateOwner& StateOwner() {
    // The owner is constructed on the first call, so whichever framework call comes first also
    // builds the global timer and the enumeration object.
    static FWStateOwner owner;
    return owner;
}

}  // namespace

// The record is reached only through the owner's pointer, which a test reset replaces in place;
// keep no FWState reference across FWTestResetState.
FWState& fw_detail::GetFWState() { return *StateOwner().pState; }

// --- the seams of the units below ------------------------------------------------------

namespace {

// The trace unit asks this on each error, so a later change to the switch takes effect at once.
bool TraceMsgBoxAllowed() { return GetFWState().GetShowMsgBoxOnError(); }

// The hook is read on every call, so clearing it makes the listener do nothing without
// reinstalling the seams.
void TraceDebugOutputListener(const wchar_t* text) {
    if (FWGetTestHooks().debugOutput != nullptr) FWGetTestHooks().debugOutput(text);
}

}  // namespace

// Gives the trace and camera units function pointers into this record. It is called at creation
// and again when the debug-output hook changes.
void fw_detail::FWInstallSeams() {
    FWTraceSeam trace;
    trace.msgBoxAllowed = TraceMsgBoxAllowed;
    trace.debugOutputListener = TraceDebugOutputListener;
    FWSetTraceSeam(trace);

    FWCameraSeam camera;
    camera.getTime = FWGetTime;
    camera.isActive = FWIsActive;
    FWSetCameraSeam(camera);
}

FWTestHooks& fw_detail::FWGetTestHooks() {
    // The hooks live outside the record, so replacing the record does not clear them;
    // FWTestResetState clears them separately.
    static FWTestHooks hooks;
    return hooks;
}

// --- callback setters ------------------------------------------------------------------

void FWSetCallbackDeviceCreated(LPFWCALLBACKDEVICECREATED pCallback, void* pUserContext) {
    // Each setter stores the function and its context together. Passing null clears the callback,
    // since callers check for null before calling (the keyboard, mouse and message callbacks do).
    GetFWState().SetDeviceCreatedFunc(pCallback);
    GetFWState().SetDeviceCreatedFuncUserContext(pUserContext);
}

void FWSetCallbackDeviceReset(LPFWCALLBACKDEVICERESET pCallback, void* pUserContext) {
    GetFWState().SetDeviceResetFunc(pCallback);
    GetFWState().SetDeviceResetFuncUserContext(pUserContext);
}

void FWSetCallbackDeviceLost(LPFWCALLBACKDEVICELOST pCallback, void* pUserContext) {
    GetFWState().SetDeviceLostFunc(pCallback);
    GetFWState().SetDeviceLostFuncUserContext(pUserContext);
}

void FWSetCallbackDeviceDestroyed(LPFWCALLBACKDEVICEDESTROYED pCallback, void* pUserContext) {
    GetFWState().SetDeviceDestroyedFunc(pCallback);
    GetFWState().SetDeviceDestroyedFuncUserContext(pUserContext);
}

void FWSetCallbackModifyDeviceSettings(LPFWCALLBACKMODIFYDEVICESETTINGS pCallback, void* pUserContext) {
    GetFWState().SetModifyDeviceSettingsFunc(pCallback);
    GetFWState().SetModifyDeviceSettingsFuncUserContext(pUserContext);
}

void FWSetCallbackFrameMove(LPFWCALLBACKFRAMEMOVE pCallback, void* pUserContext) {
    GetFWState().SetFrameMoveFunc(pCallback);
    GetFWState().SetFrameMoveFuncUserContext(pUserContext);
}

void FWSetCallbackFrameRender(LPFWCALLBACKFRAMERENDER pCallback, void* pUserContext) {
    GetFWState().SetFrameRenderFunc(pCallback);
    GetFWState().SetFrameRenderFuncUserContext(pUserContext);
}

void FWSetCallbackKeyboard(LPFWCALLBACKKEYBOARD pCallback, void* pUserContext) {
    GetFWState().SetKeyboardFunc(pCallback);
    GetFWState().SetKeyboardFuncUserContext(pUserContext);
}

void FWSetCallbackMouse(LPFWCALLBACKMOUSE pCallback, bool bIncludeMouseMove, void* pUserContext) {
    GetFWState().SetMouseFunc(pCallback);
    // TrackMouse forwards WM_MOUSEMOVE only when this flag is set; button and wheel messages are
    // forwarded regardless.
    GetFWState().SetNotifyOnMouseMove(bIncludeMouseMove);
    GetFWState().SetMouseFuncUserContext(pUserContext);
}

void FWSetCallbackMsgProc(LPFWCALLBACKMSGPROC pCallback, void* pUserContext) {
    GetFWState().SetWindowMsgFunc(pCallback);
    GetFWState().SetWindowMsgFuncUserContext(pUserContext);
}

// --- switches --------------------------------------------------------------------------

void FWSetCursorSettings(bool bShowCursorWhenFullScreen, bool bClipCursorWhenFullScreen) {
    GetFWState().SetClipCursorWhenFullScreen(bClipCursorWhenFullScreen);
    GetFWState().SetShowCursorWhenFullScreen(bShowCursorWhenFullScreen);
    // Applies the new switches at once, to the current device and the full-screen window.
    FWSetupCursor();
}

void FWSetConstantFrameTime(bool bConstantFrameTime, float fTimePerFrame) {
    FWState& s = GetFWState();
    // An override replaces both arguments. For example, a call with (false, 0.05) while the
    // override holds 0.0333 stores true and 0.0333.
    if (s.GetOverrideConstantFrameTime()) {
        bConstantFrameTime = s.GetOverrideConstantFrameTime();
        fTimePerFrame = s.GetOverrideConstantTimePerFrame();
    }
    s.SetConstantFrameTime(bConstantFrameTime);
    s.SetTimePerFrame(fTimePerFrame);
}

void FWSetShortcutKeySettings(bool bAllowWhenFullscreen, bool bAllowWhenWindowed) {
    FWState& s = GetFWState();
    s.SetAllowShortcutKeysWhenWindowed(bAllowWhenWindowed);
    s.SetAllowShortcutKeysWhenFullscreen(bAllowWhenFullscreen);
    // Before init the switches are only stored. After init, the one for the current mode is
    // applied immediately.
    if (s.GetInited()) FWAllowShortcutKeys(FWIsWindowed() ? bAllowWhenWindowed : bAllowWhenFullscreen);
}

void FWSetMultimonSettings(bool bAutoChangeAdapter) { GetFWState().SetAutoChangeAdapter(bAutoChangeAdapter); }

void FWSetCallDefWindowProc(bool bCallDefWindowProc) { GetFWState().SetCallDefWindowProc(bCallDefWindowProc); }

// --- getters -----------------------------------------------------------------------------

IDirect3D9* FWGetD3DObject() { return GetFWState().GetD3D(); }
IDirect3DDevice9* FWGetD3DDevice() { return GetFWState().GetD3DDevice(); }

FWDeviceSettings FWGetDeviceSettings() {
    // Zero-filled settings are returned until a device's settings exist.
    FWDeviceSettings settings{};
    if (FWDeviceSettings* pCurrent = GetFWState().GetCurrentDeviceSettings()) settings = *pCurrent;
    return settings;
}

D3DPRESENT_PARAMETERS FWGetPresentParameters() {
    D3DPRESENT_PARAMETERS pp{};
    if (FWDeviceSettings* pCurrent = GetFWState().GetCurrentDeviceSettings()) pp = pCurrent->pp;
    return pp;
}

const D3DSURFACE_DESC* FWGetBackBufferSurfaceDesc() { return GetFWState().GetBackBufferSurfaceDescPtr(); }
const D3DCAPS9* FWGetDeviceCaps() { return GetFWState().GetCapsPtr(); }

HWND FWGetHWND() {
    // With no current settings, FWIsWindowed is false, so this returns the full-screen device
    // window.
    return FWIsWindowed() ? GetFWState().GetHWNDDeviceWindowed() : GetFWState().GetHWNDDeviceFullScreen();
}
HWND FWGetHWNDFocus() { return GetFWState().GetHWNDFocus(); }
HWND FWGetHWNDDeviceFullScreen() { return GetFWState().GetHWNDDeviceFullScreen(); }
HWND FWGetHWNDDeviceWindowed() { return GetFWState().GetHWNDDeviceWindowed(); }
HINSTANCE FWGetHINSTANCE() { return GetFWState().GetHInstance(); }
double FWGetTime() { return GetFWState().GetTime(); }
float FWGetElapsedTime() { return GetFWState().GetElapsedTime(); }
float FWGetFPS() { return GetFWState().GetFPS(); }
const wchar_t* FWGetWindowTitle() { return GetFWState().GetWindowTitle(); }

RECT FWGetWindowClientRect() {
    RECT rc{};
    // Gives the live client size, unlike the two functions below, which report the back-buffer
    // size stored at the last mode change.
    GetClientRect(FWGetHWND(), &rc);
    return rc;
}

RECT FWGetWindowClientRectAtModeChange() {
    RECT rc{0, 0, static_cast<LONG>(GetFWState().GetWindowBackBufferWidthAtModeChange()),
            static_cast<LONG>(GetFWState().GetWindowBackBufferHeightAtModeChange())};
    return rc;
}

RECT FWGetFullsceenClientRectAtModeChange() {
    RECT rc{0, 0, static_cast<LONG>(GetFWState().GetFullScreenBackBufferWidthAtModeChange()),
            static_cast<LONG>(GetFWState().GetFullScreenBackBufferHeightAtModeChange())};
    return rc;
}

bool FWGetShowMsgBoxOnError() { return GetFWState().GetShowMsgBoxOnError(); }
bool FWGetAutomation() { return GetFWState().GetAutomation(); }
bool FWGetHandleDefaultHotkeys() { return GetFWState().GetHandleDefaultHotkeys(); }
int FWGetExitCode() { return GetFWState().GetExitCode(); }
int FWGetQuitAfterFrame() { return GetFWState().GetOverrideQuitAfterFrame(); }

// --- predicates --------------------------------------------------------------------------

bool FWIsWindowed() {
    FWDeviceSettings* pCurrent = GetFWState().GetCurrentDeviceSettings();
    // Without current settings the framework counts as not windowed.
    return pCurrent != nullptr && pCurrent->pp.Windowed != FALSE;
}

bool FWIsActive() { return GetFWState().GetActive(); }
// The pause counts nest, so each pause must be matched by a resume before this turns false.
bool FWIsRenderingPaused() { return GetFWState().GetPauseRenderingCount() > 0; }
bool FWIsTimePaused() { return GetFWState().GetPauseTimeCount() > 0; }

// --- test support --------------------------------------------------------------------------

void FWTestResetState() {
    FWState& s = GetFWState();
    // Let the close go through whatever the test's callbacks did.
    s.SetWindowMsgFunc(nullptr);
    s.SetKeyboardFunc(nullptr);
    s.SetMouseFunc(nullptr);
    // A test that stopped inside a device callback would leave this set, and FWCreateWindow and
    // FWSetWindow refuse to run while it is.
    s.SetInsideDeviceCallback(false);
    FWShutdown(0);
    // An adopted window that the framework did not close.
    if (HWND hWnd = s.GetHWNDFocus(); hWnd != nullptr && IsWindow(hWnd)) DestroyWindow(hWnd);

    MSG msg;
    // Drains the queue, including the WM_QUIT that WM_DESTROY posts, so no message for the old
    // window reaches the next test.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }

    FWStateOwner& owner = StateOwner();
    // The record is swapped directly, without the owner's constructor. The installed seams keep
    // working because they look the record up on each call.
    delete owner.pState;
    owner.pState = new FWState();
    g_bFWThreadSafe = true;

    *FWGetGlobalTimer() = CFWTimer();
    // Clearing the hooks also silences the debug listener, which reads them on each call.
    FWGetTestHooks() = FWTestHooks();
}

void FWTestSetDebugOutputHook(void (*hook)(const wchar_t* text)) {
    FWGetTestHooks().debugOutput = hook;
    // Reinstalls the seams so the trace unit holds the listener again.
    FWInstallSeams();
}

// A null function here clears the replacement.
void FWTestSetDirect3DCreateHook(IDirect3D9* (*create)(UINT sdkVersion)) { FWGetTestHooks().createD3D = create; }

void FWTestSetBuiltForVersions(UINT d3dSdkVersion, UINT helperSdkVersion) {
    FWTestHooks& hooks = FWGetTestHooks();
    // This marks the two versions as set, and they are then used in place of the build's own.
    hooks.builtForVersionsSet = true;
    hooks.builtForD3DVersion = d3dSdkVersion;
    hooks.builtForHelperVersion = helperSdkVersion;
}
