// The program on a desktop as a user has it: its own X server of 1280 x 1024
// with a window manager (test_support::WindowManagerDisplay). Full screen and
// back, the window manager's close, minimise and frame drags; judged by what
// the window manager reports of the window and by pictures of the screen.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/formats/image.h"
#include "support/picture_checks.h"
#include "support/program_process.h"
#include "support/window_manager.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using test_support::CommandOutput;
using test_support::Differences;
using test_support::HasColourNear;
using test_support::Near;
using test_support::Pixel;
using test_support::WaitUntil;
using test_support::WindowManagerDisplay;
using test_support::WindowView;

constexpr int kScreenW = WindowManagerDisplay::kWidth;
constexpr int kScreenH = WindowManagerDisplay::kHeight;
constexpr uint32_t kBackground = 0x424B79;

// The scene drawn over the rectangle of the screen at (left, top) of the
// given size: the free background at the lower left, the lit cube in the
// middle, the time and moves lines at the top left and the control panel at
// the top right (the dialog at width - 170: "Toggle full screen" at +35,
// Reset at -135, a free gap between them; picture button 1 at (-20, 290)).
// Empty when all is there, else what is missing.
std::string MissingFromScene(const DecodedImage& s, int left, int top, int width, int height) {
    std::string missing;
    auto expect = [&](bool ok, const char* what) {
        if (!ok) missing += std::string(what) + "; ";
    };
    const int cx = left + width / 2, cy = top + height / 2, panel = left + width - 170;
    expect(Pixel(s, left + 5, top + height - 5) == kBackground, "background");
    expect(Pixel(s, cx, cy) != kBackground, "cube in the middle");
    expect(HasColourNear(s, cx - width / 4, cy - height / 3, cx + width / 4, cy + height / 3, 230, 230, 230, 40),
           "white top");
    expect(HasColourNear(s, cx - width / 4, cy - height / 3, cx + width / 4, cy + height / 3, 20, 160, 60, 70),
           "green front");
    expect(HasColourNear(s, left + 10, top, left + width / 3, top + height / 8, 100, 100, 255, 40), "time line");
    expect(HasColourNear(s, left + 10, top + height / 16, left + width / 3, top + height / 4, 100, 255, 100, 40),
           "moves line");
    expect(Pixel(s, panel + 97, top + 14) != kBackground, "Toggle full screen");
    expect(Pixel(s, panel - 73, top + 14) != kBackground, "Reset");
    expect(Pixel(s, panel + 15, top + 21) == kBackground, "gap between Reset and the panel");
    expect(Pixel(s, panel + 5, top + 315) != kBackground, "picture button 1");
    return missing;
}

// Processor time a process has used (all threads), in clock ticks.
long CpuTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return -1;
    // After the name: state, then fields 4..13, then utime (14) and stime (15).
    long utime = 0, stime = 0;
    if (std::sscanf(stat.c_str() + close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) !=
        2)
        return -1;
    return utime + stime;
}

// The share of one processor the process uses, measured over half a second.
double CpuShare(pid_t pid) {
    const long before = CpuTicks(pid);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const long after = CpuTicks(pid);
    if (before < 0 || after < 0) return -1.0;
    return static_cast<double>(after - before) / (0.5 * static_cast<double>(sysconf(_SC_CLK_TCK)));
}

class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!WindowManagerDisplay::ToolsPresent()) GTEST_SKIP() << "needs openbox, x11-utils, xdotool, imagemagick";
        desktop_ = std::make_unique<WindowManagerDisplay>();
        ASSERT_TRUE(desktop_->Ok()) << desktop_->Problem();
        dir_ = fs::temp_directory_path() / ("trevolia-desktop-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        desktop_.reset();
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Starts the program in the test's folder and waits for its window
    // (window_), with the window manager's frame around it.
    void Launch(const std::vector<std::string>& options = {}) {
        std::vector<std::string> args = {TREVOLIA_PROGRAM, "-noerrormsgboxes"};
        args.insert(args.end(), options.begin(), options.end());
        pid_ = test_support::StartProcess({args, dir_, dir_ / "stdout.txt", dir_ / "stderr.txt", {}});
        ASSERT_GT(pid_, 0);
        window_ = test_support::FindWindow("Trevolia");
        ASSERT_FALSE(window_.empty()) << "no window";
    }

    // The program's exit code once it has ended (-1: killed after 60 s, or
    // died of a signal).
    int WaitForExit() {
        int status = 0;
        const bool ended = WaitUntil([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, std::chrono::seconds(60));
        if (!ended) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = 0;
        return ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    WindowView View() const { return test_support::ViewOf(window_); }

    // Waits until the window manager shows the window as asked.
    WindowView WaitForView(const std::function<bool(const WindowView&)>& wanted, const char* what) {
        WindowView v;
        EXPECT_TRUE(WaitUntil([&] {
            v = View();
            return wanted(v);
        })) << what;
        return v;
    }

    // Keys through the X server, as typed, to the program's window (the
    // window manager sees them first).
    void Keys(const std::string& keys) {
        CommandOutput("xdotool windowactivate --sync " + window_);
        CommandOutput("xdotool key " + keys);
    }
    // The pointer (screen coordinates). Without xdotool's --sync, which
    // waits for a move that never comes when the pointer is there already;
    // the server takes the move before the click all the same.
    static void Click(int x, int y) {
        CommandOutput("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    }
    static void MoveTo(int x, int y) {
        CommandOutput("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));
    }

    // A picture of the screen now.
    DecodedImage Screen() {
        const fs::path file = dir_ / "screen.png";
        DecodedImage image;
        std::string error;
        if (test_support::CaptureScreen(file.string())) ImageDecodeFile(file.string(), &image, &error);
        return image;
    }

    // Waits until the screen shows what the check accepts (an empty answer);
    // the last picture, with the last answer as a failure.
    DecodedImage WaitForScreen(const std::function<std::string(const DecodedImage&)>& check, const char* what) {
        DecodedImage shot;
        std::string answer = "no picture";
        WaitUntil([&] {
            shot = Screen();
            answer = shot.pixels.empty() ? "no picture" : check(shot);
            return answer.empty();
        });
        EXPECT_EQ(answer, "") << what;
        return shot;
    }

    // Waits until the program shows the whole scene in its window, of the
    // given client size, wherever the window manager has put it.
    void WaitForWindowScene(int width, int height, const char* what) {
        WaitForScreen(
            [&](const DecodedImage& s) {
                const WindowView v = View();
                return MissingFromScene(s, v.x, v.y, width, height);
            },
            what);
    }

    // Waits until the program shows the whole scene in full screen.
    void WaitForFullScreenScene(const char* how) {
        const WindowView v = WaitForView(
            [](const WindowView& w) {
                return w.viewable && w.FullScreen() && w.x == 0 && w.y == 0 && w.width == kScreenW &&
                       w.height == kScreenH;
            },
            how);
        EXPECT_FALSE(v.Framed()) << how;
        WaitForScreen([](const DecodedImage& s) { return MissingFromScene(s, 0, 0, kScreenW, kScreenH); }, how);
    }

    std::unique_ptr<WindowManagerDisplay> desktop_;
    fs::path dir_;
    pid_t pid_ = 0;
    std::string window_;
};

bool Windowed640(const WindowView& v) {
    return v.viewable && !v.FullScreen() && v.Framed() && v.width == 640 && v.height == 480;
}

// Every way into full screen and back: the screen-sized scene, then the
// window as it was, with its frame, title, resize border, place and size.
TEST_F(DesktopTest, FullScreenShowsTheWholeSceneAndTheWindowComesBackWhole) {
    Launch();
    const WindowView start = WaitForView(Windowed640, "decorated 640 x 480 window at start");
    ASSERT_TRUE(start.Resizable());
    WaitForWindowScene(640, 480, "scene in the window");

    // The panel's "Toggle full screen" at (W - 170 + 35, 10), 125 x 22.
    const int toggleX = 640 - 170 + 35 + 60, toggleY = 21;
    struct Way {
        const char* name;
        std::function<void()> toFullScreen;
        std::function<void()> toWindowed;
    } ways[] = {
        {"Alt+Enter", [&] { Keys("alt+Return"); }, [&] { Keys("alt+Return"); }},
        {"the panel's button", [&] { Click(start.x + toggleX, start.y + toggleY); },
         [&] { Click(kScreenW - 640 + toggleX, toggleY); }},
        // The settings dialog (F2): "Windowed" at (248, 113), OK at (266, 450).
        {"Alt+Enter, then the settings dialog", [&] { Keys("alt+Return"); },
         [&] {
             Keys("F2");
             WaitForScreen(
                 [](const DecodedImage& s) { return Pixel(s, 5, kScreenH - 5) != kBackground ? "" : "no dialog"; },
                 "settings dialog");
             Click(248, 113);
             Click(266, 450);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        way.toFullScreen();
        WaitForFullScreenScene(way.name);

        way.toWindowed();
        const WindowView back =
            WaitForView([&](const WindowView& v) { return Windowed640(v) && v.x == start.x && v.y == start.y; },
                        "back to a framed 640 x 480 window in its place");
        EXPECT_EQ(back.x, start.x);
        EXPECT_EQ(back.y, start.y);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(back.frame[i], start.frame[i]) << "frame extent " << i;
        EXPECT_TRUE(back.Resizable());
        EXPECT_EQ(CommandOutput("xdotool getwindowname " + window_), "Trevolia\n");
        WaitForWindowScene(640, 480, "scene in the window again");
    }

    Keys("Escape");
    EXPECT_EQ(WaitForExit(), 0);
}

// The control panel in full screen takes the pointer as in a window: a
// button lights up under it, r1 turns the top row, Mix mixes.
TEST_F(DesktopTest, PanelTakesThePointerInFullScreen) {
    Launch({"-fullscreen"});
    WaitForFullScreenScene("-fullscreen");
    const int panel = kScreenW - 170;
    const int r1x = panel + 120 + 15, r1y = 150 + 11;
    MoveTo(kScreenW / 2, kScreenH - 20);
    const DecodedImage before = WaitForScreen([](const DecodedImage&) { return std::string(); }, "picture");

    // The front's top row in the home view: green, then the left side's
    // orange after r1; its middle row stays green.
    const int rowX = 480, topRowY = 445, middleRowY = 560;
    ASSERT_TRUE(Near(Pixel(before, rowX, topRowY), 0, 160, 75, 70)) << std::hex << Pixel(before, rowX, topRowY);
    ASSERT_TRUE(Near(Pixel(before, rowX, middleRowY), 0, 160, 75, 70));

    MoveTo(r1x, r1y);
    WaitForScreen(
        [&](const DecodedImage& s) {
            return Differences(before, s, panel + 120, 150, panel + 150, 172) > 100 ? "" : "r1 not lit";
        },
        "r1 lights up under the pointer");

    Click(r1x, r1y);
    const DecodedImage turned = WaitForScreen(
        [&](const DecodedImage& s) {
            return Near(Pixel(s, rowX, topRowY), 255, 120, 0, 90) ? "" : "top row not turned";
        },
        "r1 turns the top row");
    EXPECT_TRUE(Near(Pixel(turned, rowX, middleRowY), 0, 160, 75, 70)) << std::hex << Pixel(turned, rowX, middleRowY);

    // Mix at (-135, 34), 125 x 22.
    Click(panel - 135 + 60, 34 + 11);
    WaitForScreen(
        [&](const DecodedImage& s) {
            return Differences(turned, s, 400, 300, 880, 760) > 20000 ? "" : "cube not mixed";
        },
        "Mix mixes");

    Keys("Escape");
    EXPECT_EQ(WaitForExit(), 0);
}

// The window manager's close (Alt+F4) is an ordinary end: exit code 0, and
// the last frame written as asked. F12's picture before it.
TEST_F(DesktopTest, WindowManagersCloseEndsWithExitCodeZero) {
    Launch({"-screenshot:" + (dir_ / "last.png").string()});
    WaitForView(Windowed640, "framed window");
    WaitForScreen([](const DecodedImage& s) { return Pixel(s, kScreenW / 2, kScreenH / 2) != 0 ? "" : "drawn"; },
                  "first frames");
    // F12 on the way: the picture goes to the current folder, and the path
    // reported is the one the file system knows.
    Keys("F12");
    std::string saved;
    EXPECT_TRUE(WaitUntil([&] {
        std::ifstream in(dir_ / "stderr.txt");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("Screenshot saved to ", 0) == 0) saved = line.substr(20);
        return !saved.empty();
    })) << "no report of F12's picture";
    EXPECT_EQ(fs::path(saved).parent_path(), dir_) << saved;
    EXPECT_EQ(saved.find('\\'), std::string::npos) << saved;
    EXPECT_TRUE(fs::exists(saved)) << saved;

    Keys("alt+F4");
    EXPECT_EQ(WaitForExit(), 0);
    EXPECT_TRUE(fs::exists(dir_ / "last.png"));
}

// Minimised, the program pauses (no drawing: it sleeps between passes of its
// loop); restored, it draws again.
TEST_F(DesktopTest, MinimisePausesAndRestoreResumes) {
    Launch();
    WaitForView(Windowed640, "framed window");
    constexpr double kBusy = 0.2, kIdle = 0.05;  // of one processor
    EXPECT_TRUE(WaitUntil([&] { return CpuShare(pid_) > kBusy; })) << "draws continuously";

    CommandOutput("xdotool windowminimize --sync " + window_);
    WaitForView([](const WindowView& v) { return v.Minimised(); }, "minimised");
    EXPECT_TRUE(WaitUntil([&] { return CpuShare(pid_) < kIdle; })) << "paused while minimised";

    CommandOutput("xdotool windowactivate --sync " + window_);
    const WindowView back = WaitForView(Windowed640, "restored");
    EXPECT_FALSE(back.Minimised());
    EXPECT_TRUE(WaitUntil([&] { return CpuShare(pid_) > kBusy; })) << "draws again";
    WaitForWindowScene(640, 480, "scene after restore");

    Keys("Escape");
    EXPECT_EQ(WaitForExit(), 0);
}

// Dragging the frame's corner resizes the window in many steps; the program
// follows once, at the end: the back buffer and the scene take the new size.
TEST_F(DesktopTest, FrameDragResizesTheSceneAtTheEnd) {
    Launch({"-screenshot:" + (dir_ / "last.png").string()});
    const WindowView start = WaitForView(Windowed640, "framed window");
    // The resize grip of openbox's frame: the bottom handle's right end.
    const int gripX = start.x + 640 - 3, gripY = start.y + 480 + start.frame[3] / 2;
    CommandOutput("xdotool mousemove --sync " + std::to_string(gripX) + " " + std::to_string(gripY) + " mousedown 1");
    for (int i = 1; i <= 8; ++i)
        CommandOutput("xdotool mousemove --sync " + std::to_string(gripX + 20 * i) + " " +
                      std::to_string(gripY + 15 * i));
    CommandOutput("xdotool mouseup 1");

    WaitForView([](const WindowView& w) { return w.width == 800 && w.height == 600; }, "800 x 600 after the drag");
    WaitForWindowScene(800, 600, "scene at the new size");
    Keys("Escape");
    EXPECT_EQ(WaitForExit(), 0);
    DecodedImage last;
    std::string error;
    ASSERT_EQ(ImageDecodeFile((dir_ / "last.png").string(), &last, &error), S_OK) << error;
    EXPECT_EQ(last.info.Width, 800u);
    EXPECT_EQ(last.info.Height, 600u);
}

// The README's picture (docs/trevolia.png), made on this desktop when
// TREVOLIA_README_SHOT names the file to write: the framed window, the cube
// mixed, the first quarter turn under way (turning slowly).
TEST_F(DesktopTest, ReadmeScreenshot) {
    const char* file = std::getenv("TREVOLIA_README_SHOT");
    if (file == nullptr) GTEST_SKIP() << "set TREVOLIA_README_SHOT=<file.png> to write the README's picture";
    Launch();
    const WindowView v = WaitForView(Windowed640, "framed window");
    WaitForWindowScene(640, 480, "scene");
    const int panel = v.x + 640 - 170;
    // The speed slider's thumb (at 50 of 0 ... 100 over x 50 ... 150) to the
    // left end: the slowest turns.
    CommandOutput("xdotool mousemove " + std::to_string(panel + 100) + " " + std::to_string(v.y + 91) +
                  " mousedown 1 mousemove " + std::to_string(panel + 40) + " " + std::to_string(v.y + 91) +
                  " mouseup 1");
    Click(panel - 135 + 60, v.y + 34 + 11);  // Mix
    const DecodedImage mixed = WaitForScreen([](const DecodedImage&) { return std::string(); }, "mixed");
    Click(panel + 120 + 15, v.y + 150 + 11);  // r1
    WaitUntil([&] { return Differences(mixed, Screen(), v.x + 150, v.y + 100, v.x + 470, v.y + 420) > 2000; });
    ASSERT_EQ(std::system(("import -frame -window " + window_ + " '" + file + "'").c_str()), 0);
    Keys("Escape");
    EXPECT_EQ(WaitForExit(), 0);
}

}  // namespace
