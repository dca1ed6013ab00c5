// The device life cycle on the scripted adapter table: settings of the first
// device, the callback order, reset against recreate, toggles, the size
// check, failures with their exit codes, the reference-device warning.
#include <string>

#include "fw_fixture.h"
#include "support/hidden_device.h"

namespace {

// --- callback journal --------------------------------------------------------------------------

struct Journal {
    // Each callback appends one entry, so a test can compare the whole sequence of device events
    // against one expected list. Reset entries carry the back buffer size, which lets the lists
    // tell a reset from a recreation.
    std::vector<std::string> calls;
    // Returned by OnCreated and OnReset. A failing value drives the framework's error path for
    // that callback, while the callback still records its call and makes its objects first.
    HRESULT createdResult = S_OK;
    HRESULT resetResult = S_OK;
    // Overwritten on each reset. It is true only if time and rendering were both paused at the
    // moment OnReset ran.
    bool pausedDuringReset = false;
    // Set only when keepReference is true. The test that sets it releases this reference itself
    // after the framework has shut down.
    IDirect3DDevice9* extraReference = nullptr;  // a reference the "application" forgets
    bool keepReference = false;
    // The callbacks make device objects as an application does: one in
    // created (released in destroyed), one in reset (released in lost).
    bool makeObjects = false;
    // Made by OnCreated in the managed pool and released by OnDestroyed. This pairs the objects of
    // the created/destroyed callbacks as an application would.
    IDirect3DVertexBuffer9* createdObject = nullptr;
    // Made by OnReset in the default pool and released by OnLost. Each reset therefore needs a
    // lost before it, or the previous buffer would be overwritten without release.
    IDirect3DVertexBuffer9* resetObject = nullptr;
};
// Global because the callbacks get no test object. SetUp replaces it with a fresh Journal before
// every test, so no record or pointer carries over.
Journal g_journal;

// Records the call, optionally keeps an extra device reference and optionally makes a managed
// buffer, then returns the scripted result. The buffer exists even when the result is a failure,
// so failure tests can check that it is released.
HRESULT OnCreated(IDirect3DDevice9* pd3dDevice, const D3DSURFACE_DESC*, void*) {
    g_journal.calls.push_back("created");
    if (g_journal.keepReference) {
        pd3dDevice->AddRef();
        g_journal.extraReference = pd3dDevice;
    }
    if (g_journal.makeObjects)
        pd3dDevice->CreateVertexBuffer(64, 0, 0, D3DPOOL_MANAGED, &g_journal.createdObject, nullptr);
    return g_journal.createdResult;
}
// For the first device the surface description gives "reset 640x480". The pause flags are sampled
// here, inside the change, not after it.
HRESULT OnReset(IDirect3DDevice9* pd3dDevice, const D3DSURFACE_DESC* pDesc, void*) {
    g_journal.calls.push_back("reset " + std::to_string(pDesc->Width) + "x" + std::to_string(pDesc->Height));
    // Both conditions must hold. The resize test checks that the framework pauses time and
    // rendering around the reset and then lifts both pauses again.
    g_journal.pausedDuringReset = FWIsTimePaused() && FWIsRenderingPaused();
    if (g_journal.makeObjects)
        pd3dDevice->CreateVertexBuffer(64, D3DUSAGE_DYNAMIC, 0, D3DPOOL_DEFAULT, &g_journal.resetObject, nullptr);
    return g_journal.resetResult;
}
// The release steps are safe on what was never made.
void OnLost(void*) {
    // Runs before every reset but the first, and before destroyed. It frees the default-pool
    // buffer so the next reset can make a new one.
    g_journal.calls.push_back("lost");
    SAFE_RELEASE(g_journal.resetObject);
}
// The last callback of a device's life. It frees the managed buffer made in OnCreated, so the
// scripted log can show no device left alive after a failure.
void OnDestroyed(void*) {
    g_journal.calls.push_back("destroyed");
    SAFE_RELEASE(g_journal.createdObject);
}

// Fixture for the device tests. It builds on FWTest's helpers: StartDevice, UseScript, SetArgs,
// the scripted platform log and the captured message boxes.
class FWDeviceTest : public FWTest {
protected:
    void SetUp() override {
        FWTest::SetUp();
        // Every test here opens a window, so without a display the whole fixture is skipped.
        if (!HasDisplay()) GTEST_SKIP() << "no display to open a window on";
        // The journal is cleared before the callbacks are registered, so no record or flag from an
        // earlier test is seen by this one.
        g_journal = Journal();
        FWSetCallbackDeviceCreated(OnCreated);
        FWSetCallbackDeviceReset(OnReset);
        FWSetCallbackDeviceLost(OnLost);
        FWSetCallbackDeviceDestroyed(OnDestroyed);
    }

    // The typical machine with a reference device beside the hardware one.
    static ScriptedSystem WithReferenceDevice() {
        // The reference type is a copy of the hardware type of adapter 0 with only the type
        // changed. It therefore offers the same formats and results, and only the device type
        // differs.
        ScriptedSystem script = MakeTypicalScriptedSystem();
        ScriptedDeviceType ref = script.adapters[0].deviceTypes[0];
        ref.type = D3DDEVTYPE_REF;
        script.adapters[0].deviceTypes.push_back(ref);
        return script;
    }

    // Changes the back buffer's size (the rest of the settings stay) as the
    // settings dialog does.
    static HRESULT ChangeSize(UINT width, UINT height) {
        // Starts from the current settings so that only the size differs. With adapter, type and
        // behaviour flags unchanged, the framework resets the device instead of recreating it.
        FWDeviceSettings ds = FWGetDeviceSettings();
        ds.pp.BackBufferWidth = width;
        ds.pp.BackBufferHeight = height;
        return FWCreateDeviceFromSettings(&ds, true, false);
    }

    using Calls = std::vector<std::string>;
};

// --- the first device ---------------------------------------------------------------------------

TEST_F(FWDeviceTest, FirstDeviceIsWindowedHal640x480WithD32AndNoVsync) {
    // The defaults checked below come from the typical scripted machine, with no command line and
    // no modify callback.
    ASSERT_EQ(StartDevice(), S_OK);
    const FWDeviceSettings ds = FWGetDeviceSettings();
    EXPECT_EQ(ds.AdapterOrdinal, 0u);
    EXPECT_EQ(ds.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(ds.AdapterFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(ds.BehaviorFlags, D3DCREATE_HARDWARE_VERTEXPROCESSING);
    EXPECT_TRUE(ds.pp.Windowed);
    EXPECT_EQ(ds.pp.BackBufferWidth, 640u);
    EXPECT_EQ(ds.pp.BackBufferHeight, 480u);
    EXPECT_EQ(ds.pp.BackBufferFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(ds.pp.BackBufferCount, 2u);
    EXPECT_EQ(ds.pp.MultiSampleType, D3DMULTISAMPLE_NONE);
    EXPECT_EQ(ds.pp.SwapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_TRUE(ds.pp.EnableAutoDepthStencil);
    EXPECT_EQ(ds.pp.AutoDepthStencilFormat, D3DFMT_D32);
    EXPECT_EQ(ds.pp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(ds.pp.hDeviceWindow, FWGetHWNDDeviceWindowed());

    // The back buffer description comes from the device after its reset, not only from the stored
    // settings, so both must agree on 640x480.
    EXPECT_EQ(FWGetBackBufferSurfaceDesc()->Width, 640u);
    EXPECT_EQ(FWGetBackBufferSurfaceDesc()->Height, 480u);
    EXPECT_EQ(FWGetDeviceCaps()->DeviceType, D3DDEVTYPE_HAL);
    // The client rect matches the back buffer because the window is sized to the device on the
    // first change.
    RECT rc = FWGetWindowClientRect();
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
    EXPECT_TRUE(IsWindowVisible(FWGetHWND())) << "the first device change shows the window";
    EXPECT_EQ(FWGetExitCode(), 0);
    EXPECT_FALSE(FWIsTimePaused());
    EXPECT_FALSE(FWIsRenderingPaused());
    EXPECT_FALSE(g_bFWThreadSafe.load()) << "no lock for a device that is not multithreaded";
    // Creation is followed by exactly one reset at the initial size, with no lost before it.
    EXPECT_EQ(g_journal.calls, (Calls{"created", "reset 640x480"}));
}

TEST_F(FWDeviceTest, DepthFormatNearest32WhenD32IsMissing) {
    ScriptedSystem script = MakeTypicalScriptedSystem();
    // Every device type of adapter 0 loses D32, so the depth format must be chosen among the
    // 16-bit and 24-bit formats.
    for (ScriptedDeviceType& type : script.adapters[0].deviceTypes)
        type.depthStencilFormats = {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D24X8};
    UseScript(script);
    ASSERT_EQ(StartDevice(), S_OK);
    // 24 depth bits are nearest; of those, no stencil is preferred.
    EXPECT_EQ(FWGetDeviceSettings().pp.AutoDepthStencilFormat, D3DFMT_D24X8);
}

// One row of the vsync table: the command-line arguments and the presentation interval they must
// produce.
struct VsyncCase {
    std::vector<std::wstring> args;
    UINT interval;
};
// Names the case in gtest output by its first argument, or by "no option" when there is none.
void PrintTo(const VsyncCase& c, std::ostream* os) {
    *os << (c.args.empty() ? std::string("no option") : WideToUtf8(c.args[0]));
}

class FWVsyncTest : public FWDeviceTest, public ::testing::WithParamInterface<VsyncCase> {};

// The frame stats text must begin with the vsync state that matches the chosen interval.
TEST_P(FWVsyncTest, PresentationIntervalOfTheFirstDevice) {
    SetArgs(GetParam().args);
    ASSERT_EQ(StartDevice(), S_OK);
    EXPECT_EQ(FWGetDeviceSettings().pp.PresentationInterval, GetParam().interval);
    // A result of 0 from find means the label is at the start of the stats string.
    EXPECT_EQ(std::wstring(FWGetFrameStats())
                  .find(GetParam().interval == D3DPRESENT_INTERVAL_IMMEDIATE ? L"Vsync off" : L"Vsync on"),
              0u);
}

// No option and "-forcevsync:0" give immediate presentation; "-forcevsync:1" and "-forcevsync:2"
// both give the default interval.
INSTANTIATE_TEST_SUITE_P(Vsync, FWVsyncTest,
                         ::testing::Values(VsyncCase{{}, D3DPRESENT_INTERVAL_IMMEDIATE},
                                           VsyncCase{{L"-forcevsync:0"}, D3DPRESENT_INTERVAL_IMMEDIATE},
                                           VsyncCase{{L"-forcevsync:1"}, D3DPRESENT_INTERVAL_DEFAULT},
                                           VsyncCase{{L"-forcevsync:2"}, D3DPRESENT_INTERVAL_DEFAULT}),
                         [](const ::testing::TestParamInfo<VsyncCase>& info) {
                             // Test names come from the first argument, passed through ParamName
                             // to form a test name.
                             return info.param.args.empty() ? std::string("NoOption")
                                                            : ParamName(WideToUtf8(info.param.args[0]));
                         });

TEST_F(FWDeviceTest, CommandLineShapesTheFirstDevice) {
    // All three vertex processing options are given together to check their precedence. Width and
    // height set the windowed back buffer size.
    SetArgs({L"-forceswvp", L"-forcehwvp", L"-forcepurehwvp", L"-width:800", L"-height:600"});
    ASSERT_EQ(StartDevice(), S_OK);
    const FWDeviceSettings ds = FWGetDeviceSettings();
    EXPECT_EQ(ds.BehaviorFlags, D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE)
        << "pure hardware wins over hardware, which wins over software";
    EXPECT_EQ(ds.pp.BackBufferWidth, 800u);
    EXPECT_EQ(ds.pp.BackBufferHeight, 600u);
    RECT rc = FWGetWindowClientRect();
    EXPECT_EQ(rc.right, 800);
    EXPECT_EQ(rc.bottom, 600);
    // rfind with position 0 only matches at the start, so this checks the device stats string
    // starts with the type and processing label.
    EXPECT_EQ(std::wstring(FWGetDeviceStats()).rfind(L"HAL (pure hw vp)", 0), 0u);
}

TEST_F(FWDeviceTest, FullScreenFromTheCommandLineTakesTheDesktopMode) {
    SetArgs({L"-fullscreen"});
    ASSERT_EQ(StartDevice(), S_OK);
    const FWDeviceSettings ds = FWGetDeviceSettings();
    // The desktop mode of the first adapter in the script the fixture runs. Full screen without a
    // size takes this mode's width, height and refresh rate.
    const D3DDISPLAYMODE& desktop = m_script.adapters[0].desktop;
    EXPECT_FALSE(ds.pp.Windowed);
    EXPECT_EQ(ds.pp.BackBufferWidth, desktop.Width);
    EXPECT_EQ(ds.pp.BackBufferHeight, desktop.Height);
    EXPECT_EQ(ds.pp.FullScreen_RefreshRateInHz, desktop.RefreshRate);
    // In full screen the framework's current window is its full-screen device window.
    EXPECT_EQ(FWGetHWND(), FWGetHWNDDeviceFullScreen());
}

// --- callback order, reset and recreate ------------------------------------------------------------

TEST_F(FWDeviceTest, CallbackOrderOverTheDevicesLife) {
    // The device keeps one life across the two size changes below, so only lost/reset pairs appear
    // until shutdown.
    ASSERT_EQ(StartDevice(), S_OK);
    FWDeviceSettings ds = FWGetDeviceSettings();
    ds.pp.BackBufferWidth = 800;
    ds.pp.BackBufferHeight = 600;
    ASSERT_EQ(FWCreateDeviceFromSettings(&ds, true, false), S_OK);
    // Height stays 600, carried in ds from the previous change, so the journal shows "reset
    // 700x600".
    ds.pp.BackBufferWidth = 700;
    ASSERT_EQ(FWCreateDeviceFromSettings(&ds, true, false), S_OK);
    // Shutdown ends with lost then destroyed, and releases the D3D object and the window as
    // checked below.
    FWShutdown();
    EXPECT_EQ(g_journal.calls, (Calls{"created", "reset 640x480", "lost", "reset 800x600", "lost", "reset 700x600",
                                      "lost", "destroyed"}));
    EXPECT_EQ(FWGetExitCode(), 0);
    EXPECT_EQ(FWGetD3DObject(), nullptr);
    EXPECT_EQ(FWGetHWND(), nullptr);
}

TEST_F(FWDeviceTest, SameAdapterTypeAndBehaviourResetsOtherwiseRecreates) {
    ASSERT_EQ(StartDevice(), S_OK);
    IDirect3DDevice9* pFirst = FWGetD3DDevice();
    // Counters of the scripted platform log taken now, so the changes below can be told apart as
    // reset or recreation.
    const int created = PlatformScriptedLog().devicesCreated;
    const int resets = PlatformScriptedLog().resets;

    FWDeviceSettings ds = FWGetDeviceSettings();
    ds.pp.BackBufferWidth = 800;
    ds.pp.BackBufferHeight = 600;
    // Only the size differs, so the device is reset: same pointer, no new creation, one more
    // reset, and the new width reaches the platform.
    ASSERT_EQ(FWCreateDeviceFromSettings(&ds, true, false), S_OK);
    EXPECT_EQ(PlatformScriptedLog().devicesCreated, created);
    EXPECT_EQ(PlatformScriptedLog().resets, resets + 1);
    EXPECT_EQ(FWGetD3DDevice(), pFirst);
    EXPECT_EQ(PlatformScriptedLog().lastPresentParameters.BackBufferWidth, 800u);

    g_journal.calls.clear();
    // Different behaviour flags force a new device. The journal shows the full teardown (lost,
    // destroyed) before the new device's created and reset.
    ds.BehaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    ASSERT_EQ(FWCreateDeviceFromSettings(&ds, true, false), S_OK);
    EXPECT_EQ(PlatformScriptedLog().devicesCreated, created + 1);
    EXPECT_EQ(g_journal.calls, (Calls{"lost", "destroyed", "created", "reset 800x600"}));
    EXPECT_EQ(PlatformScriptedLog().lastCreation.BehaviorFlags, D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    EXPECT_EQ(std::wstring(FWGetDeviceStats()).rfind(L"HAL (sw vp)", 0), 0u);

    // A forced recreation with unchanged settings.
    g_journal.calls.clear();
    ds = FWGetDeviceSettings();
    // Even with settings equal to the current ones, this call makes one more device, as the count
    // below shows.
    ASSERT_EQ(FWChangeDevice(&ds, nullptr, true, false), S_OK);
    EXPECT_EQ(PlatformScriptedLog().devicesCreated, created + 2);
    EXPECT_EQ(g_journal.calls, (Calls{"lost", "destroyed", "created", "reset 800x600"}));
}

TEST_F(FWDeviceTest, WindowSizeChangeResetsWithTheClientSize) {
    ASSERT_EQ(StartDevice(), S_OK);
    HWND hWnd = FWGetHWND();
    g_journal.calls.clear();
    // Counted so the test can show that the resize reset the device rather than recreating it.
    const int created = PlatformScriptedLog().devicesCreated;

    // Resizing the window reports WM_SIZE, whose size check resets the device.
    RECT rc;
    SetRect(&rc, 0, 0, 800, 600);
    // AdjustWindowRect turns the wanted 800x600 client area into a window size for the window's
    // current style.
    AdjustWindowRect(&rc, static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE)), false);
    ASSERT_TRUE(SetWindowPos(hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER));
    ASSERT_EQ(FWGetWindowClientRect().right, 800);
    // (A restore message of the same size, as a system may also send.)
    SendMessageW(hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));

    // One lost/reset pair only. The extra restore message finds the size already matching and
    // changes nothing.
    EXPECT_EQ(g_journal.calls, (Calls{"lost", "reset 800x600"}));
    EXPECT_TRUE(g_journal.pausedDuringReset) << "time and rendering are paused during the change";
    EXPECT_EQ(PlatformScriptedLog().devicesCreated, created);
    EXPECT_EQ(FWGetBackBufferSurfaceDesc()->Width, 800u);
    EXPECT_EQ(FWGetBackBufferSurfaceDesc()->Height, 600u);
    // The size taken from the client area is also stored in the current device settings.
    EXPECT_EQ(FWGetDeviceSettings().pp.BackBufferWidth, 800u) << "the chosen size is written back";
    EXPECT_FALSE(FWIsTimePaused());
    EXPECT_FALSE(FWIsRenderingPaused());
}

// A drag between WM_ENTERSIZEMOVE and WM_EXITSIZEMOVE defers the size check to the end of the
// drag.
TEST_F(FWDeviceTest, DraggingTheFrameChecksOnceAtTheEnd) {
    ASSERT_EQ(StartDevice(), S_OK);
    HWND hWnd = FWGetHWND();
    g_journal.calls.clear();

    SendMessageW(hWnd, WM_ENTERSIZEMOVE, 0, 0);
    // Three sizes during the drag, of which only the last, 800x600, is applied once the drag ends.
    for (int width : {700, 760, 800}) {
        RECT rc;
        SetRect(&rc, 0, 0, width, 600);
        AdjustWindowRect(&rc, static_cast<DWORD>(GetWindowLongPtrW(hWnd, GWL_STYLE)), false);
        SetWindowPos(hWnd, nullptr, 0, 0, rc.right - rc.left, rc.bottom - rc.top, SWP_NOMOVE | SWP_NOZORDER);
    }
    EXPECT_TRUE(g_journal.calls.empty()) << "no reset during the drag";
    // Rendering stays paused for the length of the drag, and the pause is lifted by
    // WM_EXITSIZEMOVE.
    EXPECT_TRUE(FWIsRenderingPaused());
    SendMessageW(hWnd, WM_EXITSIZEMOVE, 0, 0);

    EXPECT_EQ(g_journal.calls, (Calls{"lost", "reset 800x600"}));
    EXPECT_FALSE(FWIsRenderingPaused());
}

TEST_F(FWDeviceTest, FullScreenRoundTripRemembersBothSizes) {
    ASSERT_EQ(StartDevice(), S_OK);
    const D3DDISPLAYMODE& desktop = m_script.adapters[0].desktop;

    ASSERT_EQ(FWToggleFullScreen(), S_OK);
    EXPECT_FALSE(FWIsWindowed());
    // The windowed client rect, 640x480, is saved at the switch to full screen and used when going
    // back.
    EXPECT_EQ(FWGetWindowClientRectAtModeChange().right, 640);
    EXPECT_EQ(FWGetWindowClientRectAtModeChange().bottom, 480);
    // In full screen the back buffer takes the desktop mode of the scripted adapter.
    EXPECT_EQ(FWGetBackBufferSurfaceDesc()->Width, desktop.Width);

    ASSERT_EQ(FWToggleFullScreen(), S_OK);
    EXPECT_TRUE(FWIsWindowed());
    // On the way back the full-screen client rect is saved likewise, while the back buffer returns
    // to the saved windowed size.
    EXPECT_EQ(FWGetFullsceenClientRectAtModeChange().right, static_cast<LONG>(desktop.Width));
    EXPECT_EQ(FWGetFullsceenClientRectAtModeChange().bottom, static_cast<LONG>(desktop.Height));
    EXPECT_EQ(FWGetBackBufferSurfaceDesc()->Width, 640u);
    EXPECT_EQ(FWGetBackBufferSurfaceDesc()->Height, 480u);
    EXPECT_EQ(FWGetWindowClientRect().right, 640);
    EXPECT_EQ(GetWindowLongPtrW(FWGetHWND(), GWL_STYLE) & static_cast<intptr_t>(WS_POPUP), 0)
        << "the windowed style is back";
}

// --- refusals and failures ----------------------------------------------------------------------------

bool RefuseAll(FWDeviceSettings*, const D3DCAPS9*, void*) { return false; }

// A modify callback that rejects every candidate leaves no settings. Start fails with E_ABORT, one
// box, exit code 3 and no device, and no callback ever runs.
TEST_F(FWDeviceTest, ModifyCallbackRefusingTheFirstDevice) {
    EXPECT_EQ(StartDevice(RefuseAll), E_ABORT);
    // The message depends on whether the process runs in a remote session.
    const wchar_t* expected = IsRemoteSession() ? L"Direct3D does not work over a remote session."
                                                : L"Could not find any compatible Direct3D devices.";
    EXPECT_EQ(CountBoxes(expected), 1);
    EXPECT_EQ(FWGetExitCode(), 3);
    EXPECT_EQ(FWGetD3DDevice(), nullptr);
    EXPECT_FALSE(GetFWState().GetDeviceCreated());
    EXPECT_TRUE(g_journal.calls.empty());
    EXPECT_FALSE(FWIsTimePaused()) << "a refusal pauses nothing";
    // Without a device the main loop refuses to run and leaves exit code 3 as it was.
    EXPECT_EQ(FWMainLoop(), E_FAIL);
    EXPECT_EQ(FWGetExitCode(), 3);
}

// Read by RefuseWhenAsked: false accepts every device, true rejects the next change.
bool g_refuseNext = false;
bool RefuseWhenAsked(FWDeviceSettings*, const D3DCAPS9*, void*) { return !g_refuseNext; }

TEST_F(FWDeviceTest, RefusedToggleIsNotAnError) {
    g_refuseNext = false;
    ASSERT_EQ(StartDevice(RefuseWhenAsked), S_OK);
    g_refuseNext = true;
    // A refused change returns E_ABORT but is not treated as an error. No box is shown, exit code
    // stays 0, and the windowed device stays.
    EXPECT_EQ(FWToggleFullScreen(), E_ABORT);
    EXPECT_TRUE(FWIsWindowed());
    EXPECT_TRUE(Boxes().boxes.empty());
    EXPECT_EQ(FWGetExitCode(), 0);
    EXPECT_NE(FWGetD3DDevice(), nullptr);
}

// One row of the callback failure table: the two callback results, what StartDevice returns, the
// exit code, the one box text and the expected journal.
struct CallbackFailureCase {
    const char* name;
    HRESULT createdResult;
    HRESULT resetResult;
    HRESULT expected;
    int exitCode;
    const wchar_t* message;
    std::vector<std::string> calls;
};
void PrintTo(const CallbackFailureCase& c, std::ostream* os) { *os << c.name; }

class FWCallbackFailureTest : public FWDeviceTest, public ::testing::WithParamInterface<CallbackFailureCase> {};

// Every case must end with no device, nothing left alive on the platform, no pause and no current
// settings.
TEST_P(FWCallbackFailureTest, FailureIsReportedAndNoDeviceRemains) {
    const CallbackFailureCase& c = GetParam();
    g_journal.createdResult = c.createdResult;
    g_journal.resetResult = c.resetResult;
    // Objects are made even in the failing callback, so devicesAlive reaching 0 shows the
    // framework released the device they depend on.
    g_journal.makeObjects = true;
    EXPECT_EQ(StartDevice(), c.expected);
    EXPECT_EQ(FWGetExitCode(), c.exitCode);
    EXPECT_EQ(CountBoxes(c.message), 1);
    // Exactly one box, so only the callback's own error is reported.
    EXPECT_EQ(Boxes().boxes.size(), 1u) << "no spurious non-zero reference count before the real error";
    EXPECT_EQ(FWGetD3DDevice(), nullptr);
    EXPECT_EQ(PlatformScriptedLog().devicesAlive, 0) << "what the failed callback made is released with the device";
    EXPECT_EQ(g_journal.calls, c.calls) << "a failed created is followed by destroyed, a failed reset by lost";
    EXPECT_FALSE(FWIsTimePaused());
    EXPECT_FALSE(FWIsRenderingPaused());
    EXPECT_EQ(GetFWState().GetCurrentDeviceSettings(), nullptr);
}

// E_FAIL from created becomes FWERR_CREATINGDEVICEOBJECTS with exit 8. FWERR_MEDIANOTFOUND from
// created passes through unchanged with exit 4. E_OUTOFMEMORY from reset becomes
// FWERR_RESETTINGDEVICEOBJECTS with exit 9, and lost runs before destroyed.
INSTANTIATE_TEST_SUITE_P(
    Callbacks, FWCallbackFailureTest,
    ::testing::Values(CallbackFailureCase{"CreatedFails",
                                          E_FAIL,
                                          S_OK,
                                          FWERR_CREATINGDEVICEOBJECTS,
                                          8,
                                          L"Failed creating Direct3D device objects.",
                                          {"created", "destroyed"}},
                      CallbackFailureCase{
                          "CreatedMissesMedia",
                          FWERR_MEDIANOTFOUND,
                          S_OK,
                          FWERR_MEDIANOTFOUND,
                          4,
                          L"Could not find required media. Ensure that the program's data folder is correctly "
                          L"installed.",
                          {"created", "destroyed"}},
                      CallbackFailureCase{"ResetFails",
                                          S_OK,
                                          E_OUTOFMEMORY,
                                          FWERR_RESETTINGDEVICEOBJECTS,
                                          9,
                                          L"Failed resetting Direct3D device objects.",
                                          {"created", "reset 640x480", "lost", "destroyed"}}),
    [](const ::testing::TestParamInfo<CallbackFailureCase>& info) { return std::string(info.param.name); });

TEST_F(FWDeviceTest, DeviceCreationFailureShowsItsMessage) {
    ScriptedSystem script = MakeTypicalScriptedSystem();
    // Only the real device creation of the first hardware type fails, and with a result other than
    // "not available".
    script.adapters[0].deviceTypes[0].createResult = E_OUTOFMEMORY;
    UseScript(script);
    // The enumeration keeps a type whose test device fails for any reason
    // but "not available"; the real creation then fails.
    EXPECT_EQ(StartDevice(), FWERR_CREATINGDEVICE);
    EXPECT_EQ(FWGetExitCode(), 6);
    EXPECT_EQ(CountBoxes(L"Failed creating the Direct3D device."), 1);
    // The debug output names the failing call together with its result code.
    EXPECT_NE(DebugText().find(L"CreateDevice hr=E_OUTOFMEMORY"), std::wstring::npos);
    EXPECT_EQ(FWGetD3DDevice(), nullptr);
    // Nothing is released without a device: the settings of the windowed
    // creation that failed stay current.
    EXPECT_NE(GetFWState().GetCurrentDeviceSettings(), nullptr);
    // The failed creation was windowed, and its settings stay the current ones.
    EXPECT_TRUE(FWIsWindowed());
}

// --- failed changes and their way back -----------------------------------------------------------

// A reference device whose creation fails (the enumeration keeps it: its test
// device fails with something else than "not available").
ScriptedSystem WithFailingReferenceDevice() {
    // Same as the fixture's WithReferenceDevice, except that creating the reference device fails
    // with E_FAIL.
    ScriptedSystem script = MakeTypicalScriptedSystem();
    ScriptedDeviceType ref = script.adapters[0].deviceTypes[0];
    ref.type = D3DDEVTYPE_REF;
    ref.createResult = E_FAIL;
    script.adapters[0].deviceTypes.push_back(ref);
    return script;
}

// Full screen goes to the reference device (so a toggle recreates), or every
// change does while g_referenceAlways is set.
bool g_referenceAlways = false;
// Requests for full screen get the reference device; while g_referenceAlways is set, every request
// does. No request is rejected.
bool ReferenceInFullScreen(FWDeviceSettings* pSettings, const D3DCAPS9*, void*) {
    if (!pSettings->pp.Windowed || g_referenceAlways) pSettings->DeviceType = D3DDEVTYPE_REF;
    return true;
}

// True only for a window without WS_POPUP and with every bit of WS_CAPTION set, as an overlapped
// window has.
bool HasOverlappedStyle(HWND hWnd) {
    const intptr_t style = GetWindowLongPtrW(hWnd, GWL_STYLE);
    return (style & static_cast<intptr_t>(WS_POPUP)) == 0 &&
           (style & static_cast<intptr_t>(WS_CAPTION)) == static_cast<intptr_t>(WS_CAPTION);
}

// The toggle asks for the failing reference device. The framework shows the box, returns the
// error, and makes a windowed HAL device again with the style saved before the toggle.
TEST_F(FWDeviceTest, FailedToggleSwitchesBackToTheSavedWindowedStyle) {
    UseScript(WithFailingReferenceDevice());
    g_referenceAlways = false;
    ASSERT_EQ(StartDevice(ReferenceInFullScreen), S_OK);
    HWND hWnd = FWGetHWND();
    const intptr_t windowedStyle = GetWindowLongPtrW(hWnd, GWL_STYLE);

    // The toggle returns the error of the failed change even though the switch back succeeded.
    EXPECT_EQ(FWToggleFullScreen(), FWERR_CREATINGDEVICE) << "the result of the failed change";
    EXPECT_EQ(CountBoxes(L"Failed creating the Direct3D device."), 1);
    ASSERT_NE(FWGetD3DDevice(), nullptr) << "the switch back made a device";
    EXPECT_TRUE(FWIsWindowed());
    EXPECT_EQ(FWGetDeviceSettings().DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(GetWindowLongPtrW(hWnd, GWL_STYLE), windowedStyle) << "the saved windowed style is back";
    EXPECT_EQ(FWGetWindowClientRect().right, 640);
    EXPECT_EQ(FWGetWindowClientRect().bottom, 480);
    EXPECT_FALSE(FWIsTimePaused());
}

// With g_referenceAlways set, the way back also asks for the failing reference device. Nothing is
// left to fall back to, so the framework shuts down with exit code 6.
TEST_F(FWDeviceTest, FailedSwitchBackShutsDown) {
    UseScript(WithFailingReferenceDevice());
    g_referenceAlways = false;
    ASSERT_EQ(StartDevice(ReferenceInFullScreen), S_OK);
    g_referenceAlways = true;  // the way back fails too
    EXPECT_EQ(FWToggleFullScreen(), FWERR_CREATINGDEVICE);
    EXPECT_EQ(FWGetExitCode(), 6);
    EXPECT_EQ(FWGetD3DDevice(), nullptr);
    EXPECT_EQ(FWGetD3DObject(), nullptr);
    EXPECT_EQ(FWGetHWND(), nullptr);
    // Cleared by hand because the global outlives the test, and the next test reads it through
    // ReferenceInFullScreen.
    g_referenceAlways = false;
}

TEST_F(FWDeviceTest, FailedReferenceDeviceInFullScreenThenAltEnterGivesANormalWindow) {
    UseScript(WithFailingReferenceDevice());
    // No modify callback, so full screen stays on the hardware device until F3 asks for the
    // reference device.
    ASSERT_EQ(StartDevice(), S_OK);
    HWND hWnd = FWGetHWND();
    const LPARAM altDown = KF_ALTDOWN_BIT;
    // Sent with VK_RETURN and this lParam, the message switches to full screen, as FWIsWindowed
    // shows next.
    SendMessageW(hWnd, WM_SYSKEYDOWN, VK_RETURN, altDown);
    ASSERT_FALSE(FWIsWindowed());

    SendMessageW(hWnd, WM_KEYDOWN, VK_F3, 0);  // the reference device fails; back to the hardware one
    EXPECT_EQ(CountBoxes(L"Failed creating the Direct3D device."), 1);
    ASSERT_NE(FWGetD3DDevice(), nullptr);
    EXPECT_EQ(FWGetDeviceSettings().DeviceType, D3DDEVTYPE_HAL);
    EXPECT_FALSE(FWIsWindowed());

    SendMessageW(hWnd, WM_SYSKEYDOWN, VK_RETURN, altDown);
    ASSERT_TRUE(FWIsWindowed());
    // After the fall back to HAL in full screen, the next switch must still give an overlapped
    // window with its 640x480 client area.
    EXPECT_TRUE(HasOverlappedStyle(FWGetHWND())) << "a normal window, not the full-screen pop-up";
    EXPECT_EQ(FWGetWindowClientRect().right, 640);
    EXPECT_EQ(FWGetWindowClientRect().bottom, 480);
}

TEST_F(FWDeviceTest, FailedResetRecreatesAndAFailedRecreationShutsDown) {
    ASSERT_EQ(StartDevice(), S_OK);
    const int created = PlatformScriptedLog().devicesCreated;
    g_journal.calls.clear();
    // The scripted device reset now fails with an error other than device lost, which the
    // framework answers by recreating the device.
    PlatformScriptedBehaviour().resetResult = E_OUTOFMEMORY;  // not "device lost"

    ASSERT_EQ(ChangeSize(800, 600), S_OK);
    // A recreation, not a reset, brings the new size, so the journal shows the full teardown and a
    // new created.
    EXPECT_EQ(PlatformScriptedLog().devicesCreated, created + 1) << "the failed reset recreated the device";
    EXPECT_EQ(g_journal.calls, (Calls{"lost", "destroyed", "created", "reset 800x600"}));
    EXPECT_EQ(FWGetBackBufferSurfaceDesc()->Width, 800u);
    EXPECT_FALSE(FWIsTimePaused());

    // Creation now fails as well, so the next change has neither a reset nor a new device to fall
    // back on and shuts everything down.
    PlatformScriptedBehaviour().createResult = E_OUTOFMEMORY;
    EXPECT_EQ(ChangeSize(700, 600), FWERR_CREATINGDEVICE);
    EXPECT_EQ(CountBoxes(L"Failed creating the Direct3D device."), 1);
    EXPECT_EQ(FWGetExitCode(), 6);
    EXPECT_EQ(FWGetD3DDevice(), nullptr);
    EXPECT_EQ(FWGetD3DObject(), nullptr);
    EXPECT_EQ(FWGetHWND(), nullptr);
}

TEST_F(FWDeviceTest, FullScreenWithSizeFromTheCommandLineTakesThatMode) {
    // Full screen with an explicit size takes that mode, keeping the desktop refresh rate.
    SetArgs({L"-fullscreen", L"-width:800", L"-height:600"});
    ASSERT_EQ(StartDevice(), S_OK);
    const FWDeviceSettings ds = FWGetDeviceSettings();
    EXPECT_FALSE(ds.pp.Windowed);
    EXPECT_EQ(ds.pp.BackBufferWidth, 800u);
    EXPECT_EQ(ds.pp.BackBufferHeight, 600u);
    EXPECT_EQ(ds.pp.FullScreen_RefreshRateInHz, m_script.adapters[0].desktop.RefreshRate);
    EXPECT_EQ(FWGetHWND(), FWGetHWNDDeviceFullScreen());
    // The present parameters that reached the scripted platform carry the requested width.
    EXPECT_EQ(PlatformScriptedLog().lastPresentParameters.BackBufferWidth, 800u);
    EXPECT_EQ(FWGetBackBufferSurfaceDesc()->Height, 600u);
}

TEST_F(FWDeviceTest, WireframeFlagSurvivesAResetThatDrawsSolidAgain) {
    ASSERT_EQ(StartDevice(), S_OK);
    // F8 switches the device to wireframe fill, which the render state shows straight away.
    SendMessageW(FWGetHWND(), WM_KEYDOWN, VK_F8, 0);
    DWORD fill = 0;
    ASSERT_EQ(FWGetD3DDevice()->GetRenderState(D3DRS_FILLMODE, &fill), S_OK);
    EXPECT_EQ(fill, static_cast<DWORD>(D3DFILL_WIREFRAME));

    ASSERT_EQ(ChangeSize(800, 600), S_OK);
    ASSERT_EQ(FWGetD3DDevice()->GetRenderState(D3DRS_FILLMODE, &fill), S_OK);
    // The reset device starts from the default solid fill, while the framework's wireframe flag
    // itself is kept.
    EXPECT_EQ(fill, static_cast<DWORD>(D3DFILL_SOLID)) << "the reset device draws solid";
    EXPECT_TRUE(GetFWState().GetWireframeMode()) << "the flag stays set";
}

TEST_F(FWDeviceTest, FailedResetOfDeviceObjectsEndsWithItsExitCode) {
    // Mended: the change used to shut down with exit code 0 after the error
    // display stored 9.
    ASSERT_EQ(StartDevice(), S_OK);
    // Only the reset callback fails, so the first device starts normally and the change to 800x600
    // ends with exit code 9 and a full shutdown.
    g_journal.resetResult = E_FAIL;
    EXPECT_EQ(ChangeSize(800, 600), FWERR_RESETTINGDEVICEOBJECTS);
    EXPECT_EQ(CountBoxes(L"Failed resetting Direct3D device objects."), 1);
    EXPECT_EQ(FWGetExitCode(), 9);
    EXPECT_EQ(FWGetD3DDevice(), nullptr);
    EXPECT_EQ(FWGetHWND(), nullptr);
    // The reset callback failed: lost runs again, destroyed ends the device.
    EXPECT_EQ(g_journal.calls, (Calls{"created", "reset 640x480", "lost", "reset 800x600", "lost", "destroyed"}));
}

TEST_F(FWDeviceTest, NonZeroReferenceCountIsReported) {
    // OnCreated adds a device reference that nothing releases, so the count stays above zero at
    // cleanup.
    g_journal.keepReference = true;
    ASSERT_EQ(StartDevice(), S_OK);
    // Exit code 0 is asked for, but the reference count error sets 5 instead.
    FWShutdown(0);
    EXPECT_EQ(CountBoxes(L"The D3D device has a non-zero reference count, meaning some objects were not released."), 1);
    EXPECT_EQ(FWGetExitCode(), 5);
    EXPECT_NE(DebugText().find(L"FWCleanup3DEnvironment hr=FWERR_NONZEROREFCOUNT"), std::wstring::npos);
    EXPECT_EQ(FWGetD3DDevice(), nullptr);
    ASSERT_NE(g_journal.extraReference, nullptr);
    // The framework has dropped its own references, so the test's extra one is the last and
    // Release returns 0.
    EXPECT_EQ(g_journal.extraReference->Release(), 0u);
}

// Calls every public step from inside a device callback.
struct Refusals {
    // Each field holds the result of one public call made from inside the created callback.
    HRESULT window, setWindow, device, setDevice, loop;
};
Refusals g_refusals;
// Used as the created callback. Each public step should refuse while a device callback runs, and
// returning S_OK lets creation go on.
HRESULT TryEverythingInside(IDirect3DDevice9* pd3dDevice, const D3DSURFACE_DESC*, void*) {
    HWND hWnd = FWGetHWND();
    g_refusals.window = FWCreateWindow(L"Again");
    g_refusals.setWindow = FWSetWindow(hWnd, hWnd, hWnd);
    g_refusals.device = FWCreateDevice();
    g_refusals.setDevice = FWSetDevice(pd3dDevice);
    g_refusals.loop = FWMainLoop();
    return S_OK;
}

TEST_F(FWDeviceTest, PublicStepsRefuseToRunInsideADeviceCallback) {
    FWSetCallbackDeviceCreated(TryEverythingInside);
    ASSERT_EQ(StartDevice(), S_OK);
    EXPECT_EQ(g_refusals.window, E_FAIL);
    EXPECT_EQ(g_refusals.setWindow, E_FAIL);
    EXPECT_EQ(g_refusals.device, E_FAIL);
    EXPECT_EQ(g_refusals.setDevice, E_FAIL);
    EXPECT_EQ(g_refusals.loop, E_FAIL);
    // The refused main loop changes exit code 0 to 1.
    EXPECT_EQ(FWGetExitCode(), 1) << "a refused main loop turns exit code 0 into 1";
    // Five boxes, one for each refused call.
    EXPECT_EQ(Boxes().boxes.size(), 5u);
    size_t n = 0;
    // Counts matches by searching again from one past each one found.
    for (size_t pos = DebugText().find(L"FWCreateWindow hr=E_FAIL"); pos != std::wstring::npos;
         pos = DebugText().find(L"FWCreateWindow hr=E_FAIL", pos + 1))
        ++n;
    EXPECT_EQ(n, 4u);
    EXPECT_NE(DebugText().find(L"FWMainLoop hr=E_FAIL"), std::wstring::npos);
    EXPECT_NE(FWGetD3DDevice(), nullptr) << "the device itself was created";
}

// A frame-move callback that tries to run the main loop again from inside it, then shuts down so
// the outer loop ends.
void LoopInsideLoop(IDirect3DDevice9*, double, float, void*) {
    g_refusals.loop = FWMainLoop();
    FWShutdown(FWGetExitCode());
}

TEST_F(FWDeviceTest, MainLoopRefusesToNest) {
    FWSetCallbackFrameMove(LoopInsideLoop);
    ASSERT_EQ(StartDevice(), S_OK);
    // The outer loop returns S_OK after the shutdown, while the nested call was refused and exit
    // code 0 became 1.
    EXPECT_EQ(FWMainLoop(), S_OK);
    EXPECT_EQ(g_refusals.loop, E_FAIL);
    EXPECT_EQ(FWGetExitCode(), 1);
}

// --- adopted device, enumeration, matching ---------------------------------------------------------------

TEST_F(FWDeviceTest, AdoptedDeviceBecomesTheFrameworksDevice) {
    // Init and window are done by hand, without StartDevice, so the test can make its own device
    // and hand it over.
    ASSERT_EQ(FWInit(), S_OK);
    ASSERT_EQ(FWCreateWindow(L"Adopt"), S_OK);
    // A null device is rejected before anything else is done.
    EXPECT_EQ(FWSetDevice(nullptr), E_INVALIDARG);

    D3DPRESENT_PARAMETERS pp = test_support::WindowedPresentParameters(640, 480, FWGetHWNDFocus());
    IDirect3DDevice9* pDevice = nullptr;
    ASSERT_EQ(FWGetD3DObject()->CreateDevice(0, D3DDEVTYPE_HAL, FWGetHWNDFocus(), D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                             &pp, &pDevice),
              S_OK);

    // Adopting a device runs the created and reset callbacks, and the framework reads its settings
    // back from the device.
    ASSERT_EQ(FWSetDevice(pDevice), S_OK);
    EXPECT_EQ(FWGetD3DDevice(), pDevice);
    const FWDeviceSettings ds = FWGetDeviceSettings();
    EXPECT_EQ(ds.DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(ds.AdapterFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(ds.BehaviorFlags, D3DCREATE_HARDWARE_VERTEXPROCESSING);
    EXPECT_EQ(g_journal.calls, (Calls{"created", "reset 640x480"}));
    // The framework holds its own reference.
    EXPECT_GT(pDevice->Release(), 0u);
}

int g_acceptCalls = 0;
// Counts calls of the acceptable-device callback, as a measure of how many times enumeration ran.
bool CountAcceptable(D3DCAPS9*, D3DFORMAT, D3DFORMAT, bool, void*) {
    ++g_acceptCalls;
    return true;
}

TEST_F(FWDeviceTest, EnumerationRunsOnceUnlessForced) {
    ASSERT_EQ(FWInit(), S_OK);
    ASSERT_EQ(FWCreateWindow(L"Enum"), S_OK);
    g_acceptCalls = 0;
    // The callback passed here is the one enumeration calls, so the counter shows how many
    // candidates the first enumeration tested.
    ASSERT_EQ(FWCreateDevice(0, true, 640, 480, CountAcceptable, nullptr, nullptr), S_OK);
    const int afterCreate = g_acceptCalls;
    EXPECT_GT(afterCreate, 0);

    // Without force, the enumeration made during creation is reused.
    CD3DEnumeration* pEnum = FWPrepareEnumeration(false);
    EXPECT_EQ(pEnum, FWGetEnumeration());
    FWDeviceSettings out{};
    EXPECT_EQ(FWFindValidDeviceSettings(&out), S_OK);
    EXPECT_EQ(g_acceptCalls, afterCreate) << "matching does not enumerate again";
    EXPECT_EQ(out.DeviceType, D3DDEVTYPE_HAL);

    FWPrepareEnumeration(true);
    // A forced enumeration calls the callback as many times again, doubling the count.
    EXPECT_EQ(g_acceptCalls, 2 * afterCreate);

    // A null output is rejected, and the rejection is written to the debug output.
    EXPECT_EQ(FWFindValidDeviceSettings(nullptr), E_INVALIDARG);
    EXPECT_NE(DebugText().find(L"FWFindValidDeviceSettings hr=E_INVALIDARG"), std::wstring::npos);
}

TEST_F(FWDeviceTest, NoMatchingSettingsShowNoCompatibleDevices) {
    SetArgs({L"-forceref"});  // the typical machine has no reference device
    EXPECT_EQ(StartDevice(), FWERR_NOCOMPATIBLEDEVICES);
    EXPECT_EQ(FWGetExitCode(), 3);
    EXPECT_NE(DebugText().find(L"FWFindValidDeviceSettings hr=FWERR_NOCOMPATIBLEDEVICES"), std::wstring::npos);
}

// --- reference device ------------------------------------------------------------------------------------

TEST_F(FWDeviceTest, ExitCodeTellsTheReferenceDevice) {
    // The reference device exists here, unlike on the typical machine, so "-forceref" can be met.
    UseScript(WithReferenceDevice());
    SetArgs({L"-forceref"});
    ASSERT_EQ(StartDevice(), S_OK);
    EXPECT_EQ(FWGetDeviceSettings().DeviceType, D3DDEVTYPE_REF);
    // Exit code 11 marks the reference device as current. The toggle to HAL below sets it back to
    // 0.
    EXPECT_EQ(FWGetExitCode(), 11);
    EXPECT_EQ(std::wstring(FWGetDeviceStats()).rfind(L"REF (simulated hw vp)", 0), 0u);

    ASSERT_EQ(FWToggleREF(), S_OK);
    EXPECT_EQ(FWGetDeviceSettings().DeviceType, D3DDEVTYPE_HAL);
    EXPECT_EQ(FWGetExitCode(), 0);

    // F3 goes back to the reference device.
    SendMessageW(FWGetHWND(), WM_KEYDOWN, VK_F3, 0);
    EXPECT_EQ(FWGetDeviceSettings().DeviceType, D3DDEVTYPE_REF);
    EXPECT_EQ(FWGetExitCode(), 11);
}

// Modify callback that shows the warning whenever the chosen settings name the reference device,
// and accepts every device.
bool WarnOnReference(FWDeviceSettings* pSettings, const D3DCAPS9*, void*) {
    if (pSettings->DeviceType == D3DDEVTYPE_REF) FWDisplaySwitchingToREFWarning();
    return true;
}

TEST_F(FWDeviceTest, ReferenceWarningAnswers) {
    const std::wstring text =
        L"Switching to the Direct3D reference rasterizer, a software device\nthat implements the entire Direct3D "
        L"feature set, but runs very slowly.\nDo you wish to continue?";
    ASSERT_EQ(FWInit(), S_OK);
    ASSERT_EQ(FWCreateWindow(L"Warned"), S_OK);

    // Yes: go on, nothing remembered.
    Boxes().referenceWarningAnswer = IDYES;
    FWDisplaySwitchingToREFWarning();
    // One box with the fixed text, using the window title as its caption.
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text, text);
    EXPECT_EQ(Boxes().boxes[0].caption, L"Warned");
    DWORD value = 0;
    // Passes when the value is missing or zero, so a plain Yes stores nothing.
    EXPECT_FALSE(SettingsReadDword(L"Software\\Trevolia\\Framework", L"Skip Warning On REF", &value) && value != 0);
    EXPECT_NE(FWGetD3DObject(), nullptr);

    // Yes with "don't show again": remembered, never asked again.
    Boxes().referenceWarningAnswer = IDYES | 0x80;
    FWDisplaySwitchingToREFWarning();
    // The answer is stored in the settings store as 1, and later calls read it and show no box.
    ASSERT_TRUE(SettingsReadDword(L"Software\\Trevolia\\Framework", L"Skip Warning On REF", &value));
    EXPECT_EQ(value, 1u);
    FWDisplaySwitchingToREFWarning();
    // The third call shows no box, so the count stays at two.
    EXPECT_EQ(Boxes().boxes.size(), 2u);
}

// Answering No during the start returns S_FALSE with exit code 1 and releases everything before
// any device callback runs.
TEST_F(FWDeviceTest, ReferenceWarningNoShutsDownWithExitCode1) {
    UseScript(WithReferenceDevice());
    SetArgs({L"-forceref"});
    Boxes().referenceWarningAnswer = IDNO;
    EXPECT_EQ(StartDevice(WarnOnReference), S_FALSE);
    EXPECT_EQ(FWGetExitCode(), 1);
    EXPECT_EQ(FWGetD3DDevice(), nullptr);
    EXPECT_EQ(FWGetD3DObject(), nullptr);
    EXPECT_EQ(FWGetHWND(), nullptr);
    EXPECT_TRUE(g_journal.calls.empty());
    // With everything released, the main loop refuses to run and exit code 1 stays.
    EXPECT_EQ(FWMainLoop(), E_FAIL);
    EXPECT_EQ(FWGetExitCode(), 1);
}

// With "-noerrormsgboxes" no warning box is shown, and the reference device starts with exit code
// 11.
TEST_F(FWDeviceTest, ReferenceWarningSilentWithoutMessageBoxes) {
    UseScript(WithReferenceDevice());
    SetArgs({L"-forceref", L"-noerrormsgboxes"});
    Boxes().referenceWarningAnswer = IDNO;
    ASSERT_EQ(StartDevice(WarnOnReference), S_OK);
    EXPECT_TRUE(Boxes().boxes.empty());
    EXPECT_EQ(FWGetExitCode(), 11);
}

}  // namespace
