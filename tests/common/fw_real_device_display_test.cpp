// The framework on this machine's OpenGL layer instead of the scripted
// adapters: the enumeration's test device, the pointer over mode changes and
// the desktop resolution of the adapter.
#include <SDL2/SDL.h>

#include "common/enumeration/device_enumeration.h"
#include "fw_fixture.h"
#include "platform/window/sdl_window_internal.h"

namespace {

// Forwards to the system's adapter object and keeps every device made, with
// a reference of its own, so a test can tell whether the caller released its.
class RecordingD3D final : public IDirect3D9 {
public:
    // One entry is recorded per CreateDevice call, in call order. The device is null when the call
    // failed; otherwise it carries an extra reference, so the recorded pointer stays valid after
    // the caller releases its own.
    struct Creation {
        HWND focusWindow;
        HRESULT result;
        IDirect3DDevice9* device;
    };
    std::vector<Creation> creations;

    // Takes over the reference that Direct3DCreate9 returned, and the destructor releases it once;
    // every method except CreateDevice only forwards to that object.
    explicit RecordingD3D(IDirect3D9* system) : m_system(system) {}
    ~RecordingD3D() override { m_system->Release(); }

    UINT GetAdapterCount() override { return m_system->GetAdapterCount(); }
    HRESULT GetAdapterIdentifier(UINT a, DWORD f, D3DADAPTER_IDENTIFIER9* id) override {
        return m_system->GetAdapterIdentifier(a, f, id);
    }
    UINT GetAdapterModeCount(UINT a, D3DFORMAT f) override { return m_system->GetAdapterModeCount(a, f); }
    HRESULT EnumAdapterModes(UINT a, D3DFORMAT f, UINT m, D3DDISPLAYMODE* mode) override {
        return m_system->EnumAdapterModes(a, f, m, mode);
    }
    HRESULT GetAdapterDisplayMode(UINT a, D3DDISPLAYMODE* mode) override {
        return m_system->GetAdapterDisplayMode(a, mode);
    }
    HRESULT CheckDeviceType(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT bf, BOOL w) override {
        return m_system->CheckDeviceType(a, t, af, bf, w);
    }
    HRESULT CheckDeviceFormat(UINT a, D3DDEVTYPE t, D3DFORMAT af, DWORD u, D3DRESOURCETYPE r, D3DFORMAT f) override {
        return m_system->CheckDeviceFormat(a, t, af, u, r, f);
    }
    HRESULT CheckDeviceMultiSampleType(UINT a, D3DDEVTYPE t, D3DFORMAT f, BOOL w, D3DMULTISAMPLE_TYPE m,
                                       DWORD* q) override {
        return m_system->CheckDeviceMultiSampleType(a, t, f, w, m, q);
    }
    HRESULT CheckDepthStencilMatch(UINT a, D3DDEVTYPE t, D3DFORMAT af, D3DFORMAT rf, D3DFORMAT df) override {
        return m_system->CheckDepthStencilMatch(a, t, af, rf, df);
    }
    HRESULT GetDeviceCaps(UINT a, D3DDEVTYPE t, D3DCAPS9* caps) override { return m_system->GetDeviceCaps(a, t, caps); }
    HMONITOR GetAdapterMonitor(UINT a) override { return m_system->GetAdapterMonitor(a); }
    HRESULT CreateDevice(UINT a, D3DDEVTYPE t, HWND focus, DWORD flags, D3DPRESENT_PARAMETERS* pp,
                         IDirect3DDevice9** device) override {
        const HRESULT hr = m_system->CreateDevice(a, t, focus, flags, pp, device);
        // With the extra AddRef a made device has a count of 2. If the caller releases its
        // reference, only the recording's reference is left, so the test's Release returns 0.
        IDirect3DDevice9* made = SUCCEEDED(hr) ? *device : nullptr;
        if (made != nullptr) made->AddRef();
        creations.push_back({focus, hr, made});
        return hr;
    }

private:
    IDirect3D9* m_system;
};

// Set by the creation hook so a test can reach the adapter object the framework made. Init clears
// it first, so a pointer left by an earlier test cannot satisfy the check there.
RecordingD3D* g_recording = nullptr;
// Used as the framework's Direct3DCreate9 hook. When the system object cannot be made it returns
// null and leaves g_recording null.
IDirect3D9* CreateRecording(UINT sdkVersion) {
    IDirect3D9* system = Direct3DCreate9(sdkVersion);
    g_recording = system != nullptr ? new RecordingD3D(system) : nullptr;
    return g_recording;
}

class FWRealDeviceTest : public FWTest {
protected:
    void SetUp() override {
        FWTest::SetUp();
        if (!HasDisplay()) GTEST_SKIP() << "no display to open a window on";
        // Passing null leaves the scripted system out, so the FWInit calls below run on the
        // machine's own layer.
        PlatformUseScriptedSystem(nullptr);
        ASSERT_TRUE(PlatformInitVideo()) << SDL_GetError();
    }

    // Init on this machine's adapter object, through the recording one when
    // asked (which keeps every device it makes alive).
    void Init(bool recording = false) {
        g_recording = nullptr;
        // The hook must be in place before FWInit, because that is when the framework makes its
        // adapter object.
        if (recording) FWTestSetDirect3DCreateHook(CreateRecording);
        if (FWInit() == FWERR_NODIRECT3D) GTEST_SKIP() << "no OpenGL 3.3 on this display";
        // When recording was asked for, the hook must have run and produced the recording object.
        ASSERT_TRUE(!recording || g_recording != nullptr);
        ASSERT_EQ(FWCreateWindow(L"Real device"), S_OK);
    }
};

TEST_F(FWRealDeviceTest, EnumerationMakesAndReleasesATestDeviceOnTheFocusWindow) {
    Init(true);
    if (IsSkipped()) return;
    // Creations made during Init are dropped, so only the devices made by the enumeration are
    // counted.
    g_recording->creations.clear();
    FWPrepareEnumeration(true);

    ASSERT_EQ(g_recording->creations.size(), 1u) << "one test device, for the hardware type";
    const RecordingD3D::Creation& test = g_recording->creations[0];
    EXPECT_EQ(test.focusWindow, FWGetHWNDFocus());
    EXPECT_EQ(test.result, S_OK) << "the layer makes the test device";
    ASSERT_NE(test.device, nullptr);
    // A count of 0 after this Release means the enumeration released its own reference; a leaked
    // reference would leave 1.
    EXPECT_EQ(test.device->Release(), 0u) << "the enumeration released its test device";
    EXPECT_NE(FWGetEnumeration()->GetDeviceInfo(0, D3DDEVTYPE_HAL), nullptr);
}

struct PointerCase {
    const char* name;
    bool showWhenFullScreen;
    int fullScreenState;  // SDL_ShowCursor(SDL_QUERY) in full screen
};
// Prints only the case's name, so gtest's output names the case and not its raw bytes.
void PrintTo(const PointerCase& c, std::ostream* os) { *os << c.name; }

class FWPointerTest : public FWRealDeviceTest, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(FWPointerTest, PointerOverWindowedFullScreenWindowed) {
    // The settings are given before Init, so they are in place when the device is created.
    FWSetCursorSettings(GetParam().showWhenFullScreen, false);
    Init();
    if (IsSkipped()) return;
    ASSERT_EQ(FWCreateDevice(0, true, 640, 480), S_OK);
    // In a window the pointer is shown whichever setting the case uses.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "windowed";

    ASSERT_EQ(FWToggleFullScreen(), S_OK);
    ASSERT_FALSE(FWIsWindowed());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), GetParam().fullScreenState) << "full screen";

    ASSERT_EQ(FWToggleFullScreen(), S_OK);
    ASSERT_TRUE(FWIsWindowed());
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_ENABLE) << "windowed again";
}

INSTANTIATE_TEST_SUITE_P(Cursor, FWPointerTest,
                         ::testing::Values(PointerCase{"Shown", true, SDL_ENABLE},
                                           PointerCase{"Hidden", false, SDL_DISABLE}),
                         [](const ::testing::TestParamInfo<PointerCase>& info) {
                             // The case's name becomes the test-name suffix, for example
                             // Cursor/FWPointerTest.PointerOverWindowedFullScreenWindowed/Hidden.
                             return std::string(info.param.name);
                         });

TEST_F(FWRealDeviceTest, DesktopResolutionIsTheDesktopModeOfTheAdaptersDisplay) {
    Init();
    if (IsSkipped()) return;
    // The enumeration is prepared before FWGetDesktopResolution is asked.
    FWPrepareEnumeration(true);
    D3DDISPLAYMODE desktop{};
    // The reference value comes straight from the adapter object, not through the framework.
    ASSERT_EQ(FWGetD3DObject()->GetAdapterDisplayMode(0, &desktop), S_OK);
    UINT width = 0, height = 0;
    FWGetDesktopResolution(0, &width, &height);
    EXPECT_EQ(width, desktop.Width);
    EXPECT_EQ(height, desktop.Height);
    // This guards against both sides being 0, which would also pass the two equalities.
    EXPECT_GT(width, 0u);
}

}  // namespace
