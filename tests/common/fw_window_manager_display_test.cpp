// The framework's window under a window manager (openbox on a private X
// server): a drag of the frame, which the window manager turns into many size
// changes, is one sizing burst for the framework, with the device reset once,
// at its end.
#include <SDL2/SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

#include <chrono>
#include <memory>
#include <string>

#include "fw_fixture.h"
#include "support/window_manager.h"

namespace {

using test_support::CommandOutput;
using test_support::WaitUntil;
using test_support::WindowManagerDisplay;

int g_nResets = 0;
HRESULT CountReset(IDirect3DDevice9*, const D3DSURFACE_DESC*, void*) {
    ++g_nResets;
    return S_OK;
}

// Messages the window procedure sees, in order.
std::vector<UINT> g_messages;
LRESULT RecordSizing(HWND, UINT uMsg, WPARAM, LPARAM, bool*, void*) {
    if (uMsg == WM_ENTERSIZEMOVE || uMsg == WM_EXITSIZEMOVE || uMsg == WM_SIZE) g_messages.push_back(uMsg);
    return 0;
}

class FWWindowManagerTest : public FWTest {
protected:
    void SetUp() override {
        FWTest::SetUp();
        if (!WindowManagerDisplay::ToolsPresent()) GTEST_SKIP() << "needs openbox, x11-utils, xdotool, imagemagick";
        // The window must open on the test's own display.
        if (SDL_WasInit(SDL_INIT_VIDEO)) GTEST_SKIP() << "runs in a process of its own (as ctest runs it)";
        m_desktop = std::make_unique<WindowManagerDisplay>();
        ASSERT_TRUE(m_desktop->Ok()) << m_desktop->Problem();
        g_nResets = 0;
        g_messages.clear();
        FWSetCallbackDeviceReset(CountReset);
        FWSetCallbackMsgProc(RecordSizing);
        ASSERT_EQ(StartDevice(), S_OK);
    }
    void TearDown() override {
        FWTestResetState();
        // SDL lets go of the display before it goes away.
        if (m_desktop) SDL_QuitSubSystem(SDL_INIT_VIDEO);
        m_desktop.reset();
        FWTest::TearDown();
    }

    // Takes and handles every waiting message, and runs one render step.
    static void Pump() {
        MSG msg{};
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        FWRender3DEnvironment();
    }

    std::unique_ptr<WindowManagerDisplay> m_desktop;
};

TEST_F(FWWindowManagerTest, FrameDragIsOneBurstWithOneResetAtTheEnd) {
    std::string window;
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        window = CommandOutput("xdotool search --onlyvisible --name '^Framework Test$'");
        return !window.empty() && test_support::ViewOf(window.substr(0, window.find('\n'))).Framed();
    }));
    window = window.substr(0, window.find('\n'));
    const test_support::WindowView start = test_support::ViewOf(window);
    ASSERT_EQ(start.width, 640);
    ASSERT_EQ(start.height, 480);
    // Whatever showing the window brought is over.
    for (int i = 0; i < 20; ++i) Pump();
    const int resetsBefore = g_nResets;
    g_messages.clear();

    // One drag of the resize grip (the bottom handle's right end), in
    // sixteen steps at a hand's pace, by a process of its own while this one
    // pumps: the window manager sizes the window at each step.
    const int gripX = start.x + 640 - 3, gripY = start.y + 480 + start.frame[3] / 2;
    std::string drag =
        "xdotool mousemove --sync " + std::to_string(gripX) + " " + std::to_string(gripY) + " mousedown 1";
    for (int i = 1; i <= 16; ++i)
        drag += " sleep 0.03 mousemove --sync " + std::to_string(gripX + 10 * i) + " " + std::to_string(gripY + 10 * i);
    drag += " mouseup 1";
    FILE* dragger = popen(("(" + drag + ") 2>/dev/null").c_str(), "r");
    ASSERT_NE(dragger, nullptr);
    const int dragFd = fileno(dragger);
    fcntl(dragFd, F_SETFL, O_NONBLOCK);
    bool dragDone = false;
    ASSERT_TRUE(WaitUntil([&] {
        Pump();
        char c;
        if (!dragDone && read(dragFd, &c, 1) == 0) dragDone = true;  // the dragger ended
        return dragDone && !GetFWState().GetInSizeMove() && FWGetBackBufferSurfaceDesc()->Width == 800;
    })) << "back buffer "
        << FWGetBackBufferSurfaceDesc()->Width;
    pclose(dragger);
    for (int i = 0; i < 20; ++i) Pump();

    EXPECT_EQ(FWGetBackBufferSurfaceDesc()->Height, 640u);
    EXPECT_EQ(g_nResets - resetsBefore, 1);
    // Several size changes, inside one burst.
    ASSERT_GE(g_messages.size(), 4u);
    EXPECT_EQ(g_messages.front(), static_cast<UINT>(WM_ENTERSIZEMOVE));
    EXPECT_EQ(g_messages.back(), static_cast<UINT>(WM_EXITSIZEMOVE));
    EXPECT_EQ(std::count(g_messages.begin(), g_messages.end(), static_cast<UINT>(WM_ENTERSIZEMOVE)), 1);
    EXPECT_GE(std::count(g_messages.begin(), g_messages.end(), static_cast<UINT>(WM_SIZE)), 2);
}

}  // namespace
