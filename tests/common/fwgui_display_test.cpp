// The toolkit on the OpenGL device of a hidden window: what a dialog draws
// (read back), the wheel's screen point, and the mouse capture of pressed
// controls.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/core/fw_testsupport.h"
#include "fwgui_fixture.h"
#include "platform/base/format.h"
#include "platform/window/system.h"
#include "support/d3dx_fixture.h"
#include "support/window_test_util.h"

namespace gui_test {
namespace {

// An 8 x 8 picture of one colour as a 24-bit BMP file.
void WriteSolidBmp(const std::string& path, uint8_t r, uint8_t g, uint8_t b) {
    const int w = 8, h = 8, row = w * 3;
    std::vector<uint8_t> file(54 + row * h, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<uint32_t>(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    file[26] = 1;
    file[28] = 24;
    for (int i = 0; i < w * h; ++i) {
        file[54 + 3 * i] = b;
        file[54 + 3 * i + 1] = g;
        file[54 + 3 * i + 2] = r;
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(file.data(), 1, file.size(), f);
    std::fclose(f);
}

class GuiDisplayTest : public GlHelpersTest {
protected:
    void SetUp() override {
        GlHelpersTest::SetUp();
        if (device == nullptr) return;
        TestNow() = 0.0;
        FWGUITestSetClock(&TestClock);
        m_folder = std::filesystem::temp_directory_path() / ("trevolia-gui-" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        WriteSolidBmp((m_folder / "green.bmp").string(), 0, 255, 0);
        ASSERT_EQ(FWSetMediaSearchPath(Utf8ToWide(m_folder.string()).c_str()), S_OK);
        dialog.Init(&manager);
    }
    void TearDown() override {
        if (device != nullptr) {
            manager.OnLostDevice();
            manager.OnDestroyDevice();
        }
        FWSetMediaSearchPath(L"");
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
        FWGUITestSetClock(nullptr);
        GlHelpersTest::TearDown();
    }
    void Start() {
        ASSERT_EQ(manager.OnCreateDevice(device), S_OK);
        ASSERT_EQ(manager.OnResetDevice(), S_OK);
    }
    // Frames until the colours have settled, then the picture read back.
    void DrawSettled() {
        for (int i = 0; i < 40; ++i) {
            Clear(D3DCOLOR_XRGB(0, 0, 0));
            ASSERT_EQ(dialog.OnRender(1.0f / 30), S_OK);
        }
        Read();
    }
    bool Dark(int x, int y) const { return Near(At(x, y), Rgb{0, 0, 0}, 8); }
    // The ink inside a rectangle (not the whole picture).
    bool InkIn(RECT r) const {
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                if (!Dark(x, y)) return true;
        return false;
    }

    CFWDialogResourceManager manager;
    CFWDialog dialog;
    std::filesystem::path m_folder;
};

TEST_F(GuiDisplayTest, CaptionButtonPictureAndSliderThumbAppearWhereTheyBelong) {
    if (device == nullptr) GTEST_SKIP();
    dialog.EnableCaption(true);
    dialog.SetCaptionText(L"Panel");
    dialog.SetLocation(10, 5);
    dialog.SetSize(140, 100);
    // Below the 18-pixel caption: dialog y 0 is window y 23.
    ASSERT_EQ(dialog.AddButton(1, L"Reset", 0, 2, 70, 24), S_OK);
    ASSERT_EQ(dialog.AddButton(801, L"", 80, 2, 40, 40), S_OK);
    ASSERT_EQ(dialog.SetTexture(1, L"green.bmp"), S_OK);
    RECT picture = {0, 0, 8, 8};
    dialog.GetButton(801)->GetElement(0)->SetTexture(1, &picture, 0xFFFFFFFF);
    CFWSlider* slider = nullptr;
    ASSERT_EQ(dialog.AddSlider(10, 10, 60, 100, 20, 0, 100, 0, false, &slider), S_OK);
    Start();
    DrawSettled();

    // The caption bar spans the dialog's width above the controls, with its text.
    EXPECT_TRUE(InkIn(RECT{10, 5, 150, 23}));
    EXPECT_TRUE(Dark(5, 10));
    EXPECT_TRUE(Dark(155, 10));

    // The button face fills its rectangle; its caption differs from the face.
    EXPECT_FALSE(Dark(14, 28));
    EXPECT_FALSE(Dark(75, 45));
    EXPECT_TRUE(Dark(83, 35));  // between the buttons
    const RECT face = {10, 25, 80, 49};
    int faceColours = 0;
    Rgb first = At(12, 37);
    for (int x = face.left + 2; x < face.right - 2; ++x) faceColours += !Near(At(x, 37), first, 24);
    EXPECT_GT(faceColours, 0) << "no caption text on the button face";

    // The picture fills the picture button: the file's green, untinted.
    ExpectPixel(110, 45, Rgb{0, 255, 0}, 6);
    ExpectPixel(92, 28, Rgb{0, 255, 0}, 6);
    EXPECT_TRUE(Dark(94, 69));  // below it

    // The slider thumb sits at the track's left end for 0 and moves to the
    // right end for 100.
    const int yThumb = 23 + 60 + 10;
    const Rgb leftAt0 = At(20, yThumb), rightAt0 = At(119, yThumb);
    slider->SetValue(100);
    DrawSettled();
    EXPECT_FALSE(Near(At(119, yThumb), rightAt0, 10)) << "the thumb did not reach the right end";
    EXPECT_FALSE(Near(At(20, yThumb), leftAt0, 10)) << "the thumb did not leave the left end";
}

// The wheel's point arrives in screen coordinates; the dialog hit-tests the
// client point under it.
TEST_F(GuiDisplayTest, WheelHitTestsTheClientPointUnderTheScreenPoint) {
    if (device == nullptr) GTEST_SKIP();
    SetWindowPos(window, nullptr, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    POINT screen = {60, 20};
    ASSERT_TRUE(ClientToScreen(window, &screen));
    if (screen.x == 60 && screen.y == 20) GTEST_SKIP() << "the window manager kept the window at the origin";

    CFWSlider* slider = nullptr;
    ASSERT_EQ(dialog.AddSlider(10, 10, 10, 100, 20, 0, 100, 50, false, &slider), S_OK);
    EXPECT_TRUE(dialog.MsgProc(window, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(screen.x, screen.y)));
    EXPECT_EQ(slider->GetValue(), 51);
    // The slider's client point given as a screen point lies off the slider.
    EXPECT_FALSE(dialog.MsgProc(window, WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(60, 20)));
    EXPECT_EQ(slider->GetValue(), 51);
}

// Pressed controls hold the mouse for the host's window (the framework's,
// as the program wires it) until release.
TEST(GuiCaptureDisplayTest, PressCapturesTheMouseAndReleaseOutsideFreesIt) {
    ASSERT_TRUE(StartTestVideo());
    PlatformUseScriptedSystem(nullptr);
    PlatformSetCommandLine(std::vector<std::wstring>{L"trevolia"});
    HWND window = CreateTestWindow(L"GuiCaptureTest", 0, 0, 0, 320, 240);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(FWSetWindow(window, window, window, false), S_OK);
    {
        CFWDialogResourceManager manager;
        FWGuiHost host;
        host.getHWND = FWGetHWND;
        manager.SetHost(host);
        CFWDialog dialog;
        dialog.Init(&manager);
        ASSERT_EQ(dialog.AddButton(1, L"a", 10, 10, 40, 20), S_OK);
        ASSERT_EQ(dialog.AddSlider(2, 10, 50, 100, 20), S_OK);
        for (POINT p : {POINT{15, 20}, POINT{60, 60}}) {  // the button, the slider's thumb
            EXPECT_TRUE(dialog.MsgProc(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y)));
            EXPECT_EQ(GetCapture(), window);
            EXPECT_TRUE(dialog.MsgProc(window, WM_LBUTTONUP, 0, MAKELPARAM(300, 200)));
            EXPECT_EQ(GetCapture(), nullptr);
        }
        dialog.ClearFocus();
    }
    FWTestResetState();
    DestroyWindow(window);
}

}  // namespace
}  // namespace gui_test
