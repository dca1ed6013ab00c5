// The program as a user meets it: started as a process on the test's X
// server, driven with xdotool, judged by the frames it writes with
// "-screenshot:" and by its exit code.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/formats/image.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kProgram = TREVOLIA_PROGRAM;

// A private copy of the program and its data that a test may spoil.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server";
        dir_ = fs::temp_directory_path() /
               ("trevolia-e2e-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy_file(kProgram, dir_ / "trevolia");
        fs::copy(kProgram.parent_path() / "Data", dir_ / "Data", fs::copy_options::recursive);
    }
    void TearDown() override {
        if (!dir_.empty()) fs::remove_all(dir_);
    }

    // Starts the program with the options; returns its process id.
    pid_t Start(const std::vector<std::string>& options) {
        std::vector<std::string> args = {(dir_ / "trevolia").string(), "-noerrormsgboxes"};
        args.insert(args.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // From its own folder, so that the media search cannot find the
        // build's Data folder by walking up from the current one.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }

    // Waits for the process to end (at most 60 s, then kills it); its exit
    // code, or -1 when it had to be killed or died of a signal.
    static int Wait(pid_t pid) {
        for (int i = 0; i < 600; ++i) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }

    int Run(const std::vector<std::string>& options) { return Wait(Start(options)); }

    static DecodedImage Load(const fs::path& file) {
        DecodedImage image;
        std::string error;
        EXPECT_EQ(ImageDecodeFile(file.string(), &image, &error), S_OK) << error;
        return image;
    }

    fs::path dir_;
};

uint32_t Pixel(const DecodedImage& image, UINT x, UINT y) {
    return image.pixels[static_cast<size_t>(y) * image.info.Width + x] & 0xFFFFFFu;
}

// How many pixels of the rectangle differ between two frames.
int Differences(const DecodedImage& a, const DecodedImage& b, UINT x0, UINT y0, UINT x1, UINT y1) {
    int n = 0;
    for (UINT y = y0; y < y1; ++y)
        for (UINT x = x0; x < x1; ++x) n += Pixel(a, x, y) != Pixel(b, x, y);
    return n;
}

// Whether some pixel of the rectangle is close to the colour.
bool HasColourNear(const DecodedImage& image, UINT x0, UINT y0, UINT x1, UINT y1, int r, int g, int b, int tol) {
    for (UINT y = y0; y < y1; ++y)
        for (UINT x = x0; x < x1; ++x) {
            const uint32_t p = Pixel(image, x, y);
            const int pr = static_cast<int>(p >> 16 & 0xFF), pg = static_cast<int>(p >> 8 & 0xFF),
                      pb = static_cast<int>(p & 0xFF);
            if (std::abs(pr - r) <= tol && std::abs(pg - g) <= tol && std::abs(pb - b) <= tol) return true;
        }
    return false;
}

constexpr uint32_t kBackground = 0x424B79;

TEST_F(ProgramTest, FirstFramesShowTheLitCubeThePanelAndTheHud) {
    ASSERT_EQ(Run({"-quitafterframe:20", "-screenshot:" + (dir_ / "shot.png").string()}), 0);
    const DecodedImage shot = Load(dir_ / "shot.png");
    ASSERT_EQ(shot.info.Width, 640u);
    ASSERT_EQ(shot.info.Height, 480u);

    // Background in the free lower left; the cube in the middle.
    EXPECT_EQ(Pixel(shot, 5, 470), kBackground);
    EXPECT_NE(Pixel(shot, 320, 240), kBackground);
    // The three visible sides: white top, green front, red right, each lit.
    EXPECT_TRUE(HasColourNear(shot, 180, 100, 460, 400, 230, 230, 230, 40)) << "white";
    EXPECT_TRUE(HasColourNear(shot, 180, 100, 460, 400, 20, 160, 60, 70)) << "green";
    EXPECT_TRUE(HasColourNear(shot, 180, 100, 460, 400, 200, 30, 30, 60)) << "red";
    // The time line ("time: 0.xs") in light blue at the top left, the moves
    // line in light green below it.
    EXPECT_TRUE(HasColourNear(shot, 10, 0, 200, 60, 100, 100, 255, 40)) << "time line";
    EXPECT_TRUE(HasColourNear(shot, 10, 45, 200, 110, 100, 255, 100, 40)) << "moves line";
    // Panel buttons at the right: "Toggle full screen" at (505, 10).
    EXPECT_NE(Pixel(shot, 570, 20), kBackground);
    // Reset at x = 335 (640 - 170 - 135).
    EXPECT_NE(Pixel(shot, 340, 20), kBackground);
    EXPECT_EQ(Pixel(shot, 330, 20), kBackground);
}

TEST_F(ProgramTest, MissingOrBrokenDataEndsWithTheMediaExitCode) {
    // A cubelet mesh missing.
    fs::remove(dir_ / "Data" / "c213.x");
    EXPECT_EQ(Run({"-quitafterframe:5"}), 4);

    // A cubelet mesh that is not a mesh.
    fs::copy_file(dir_ / "Data" / "c111.x", dir_ / "Data" / "c213.x");
    std::ofstream(dir_ / "Data" / "c111.x") << "xof 0303txt 0032\nMesh { 3;\n";
    EXPECT_EQ(Run({"-quitafterframe:5"}), 4);

    // A picture of the panel missing.
    fs::copy_file(dir_ / "Data" / "c213.x", dir_ / "Data" / "c111.x", fs::copy_options::overwrite_existing);
    fs::remove(dir_ / "Data" / "Bild7.bmp");
    EXPECT_EQ(Run({"-quitafterframe:5"}), 4);
}

TEST_F(ProgramTest, EffectThatDoesNotCompileFailsTheDeviceObjects) {
    std::ofstream(dir_ / "Data" / "shadowmap.fx") << "technique RenderScene { pass P0 { this is not GLSL } }\n";
    EXPECT_EQ(Run({"-quitafterframe:5"}), 8);
}

TEST_F(ProgramTest, BadOptionOfOursIsRefused) { EXPECT_EQ(Run({"-screenshot"}), 1); }

// xdotool on the program's window: returns its output.
std::string Xdotool(const std::string& args) {
    std::string out;
    FILE* p = popen(("xdotool " + args + " 2>/dev/null").c_str(), "r");
    if (p == nullptr) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

// The program's window id, waiting up to 20 s for it to appear.
std::string WaitForWindow() {
    for (int i = 0; i < 200; ++i) {
        std::string id = Xdotool("search --onlyvisible --name '^Trevolia$'");
        if (!id.empty()) return id.substr(0, id.find('\n'));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return {};
}

void Pause(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

TEST_F(ProgramTest, UserMixesDragsShowsCreditsAndQuitsWithEscape) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
    // The untouched start as the reference.
    ASSERT_EQ(Run({"-quitafterframe:20", "-screenshot:" + (dir_ / "start.png").string()}), 0);

    const pid_t pid = Start({"-screenshot:" + (dir_ / "used.png").string()});
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty());
    Pause(500);
    // Mix (client (335..460, 34..56)), then a drag with the left button in
    // the empty lower left, then space for the credits, then Escape.
    Xdotool("mousemove --window " + window + " 400 45 click 1");
    Pause(300);
    Xdotool("mousemove --window " + window + " 100 300 mousedown 1");
    for (int i = 1; i <= 10; ++i) Xdotool("mousemove --window " + window + " " + std::to_string(100 + 8 * i) + " 300");
    Xdotool("mouseup 1");
    Pause(300);
    Xdotool("key --window " + window + " space");
    Pause(500);
    Xdotool("key --window " + window + " Escape");
    ASSERT_EQ(Wait(pid), 0);

    const DecodedImage start = Load(dir_ / "start.png");
    const DecodedImage used = Load(dir_ / "used.png");
    // The cube looks different (mixed and turned) ...
    EXPECT_GT(Differences(start, used, 150, 100, 470, 420), 5000);
    // ... the credit lines appeared where there were none (grid (400, 5) to
    // the right edge of the text area) ...
    EXPECT_GT(Differences(start, used, 250, 0, 330, 40), 50);
    // ... and the moves line still reads 0 (Mix is no move): same pixels.
    EXPECT_EQ(Differences(start, used, 10, 50, 120, 95), 0);
}

// Colour of the settings dialog's background near the window's corners.
constexpr uint32_t kDialogTopLeft = 0x628ACE;
constexpr uint32_t kDialogBottomRight = 0x0A49B3;

bool NearColour(uint32_t p, uint32_t c, int tol) {
    for (int shift : {0, 8, 16})
        if (std::abs(static_cast<int>(p >> shift & 0xFF) - static_cast<int>(c >> shift & 0xFF)) > tol) return false;
    return true;
}

TEST_F(ProgramTest, F2ShowsTheSettingsDialogOverTheWholeWindow) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
    const pid_t pid = Start({"-screenshot:" + (dir_ / "dialog.png").string()});
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty());
    Pause(500);
    Xdotool("key --window " + window + " F2");
    Pause(1500);
    Xdotool("key --window " + window + " Escape");
    ASSERT_EQ(Wait(pid), 0);

    const DecodedImage shot = Load(dir_ / "dialog.png");
    ASSERT_EQ(shot.info.Width, 640u);
    // The gradient from corner to corner, no scene and no panel anywhere.
    EXPECT_TRUE(NearColour(Pixel(shot, 2, 470), kDialogTopLeft, 60));
    EXPECT_TRUE(NearColour(Pixel(shot, 637, 477), kDialogBottomRight, 12));
    EXPECT_TRUE(NearColour(Pixel(shot, 1, 1), kDialogTopLeft, 12));
    EXPECT_FALSE(HasColourNear(shot, 0, 0, 640, 480, 0x42, 0x4B, 0x79, 0)) << "scene background";
    // The white title at the top left and the lists' texts.
    EXPECT_TRUE(HasColourNear(shot, 10, 5, 220, 35, 255, 255, 255, 30)) << "title";
    EXPECT_TRUE(HasColourNear(shot, 200, 50, 500, 73, 255, 255, 255, 30)) << "adapter";
}

TEST_F(ProgramTest, SettingsDialogCancelF2AndDragsChangeNothing) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
    ASSERT_EQ(Run({"-quitafterframe:20", "-screenshot:" + (dir_ / "start.png").string()}), 0);

    const pid_t pid = Start({"-screenshot:" + (dir_ / "after.png").string()});
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty());
    Pause(500);
    // Open with F2, drag over the dialog, choose another vertical sync and
    // Cancel; open again, drag, close with F2.
    for (int round = 0; round < 2; ++round) {
        Xdotool("key --window " + window + " F2");
        Pause(1000);
        Xdotool("mousemove --window " + window + " 100 440 mousedown 1");
        for (int i = 1; i <= 10; ++i)
            Xdotool("mousemove --window " + window + " " + std::to_string(100 + 8 * i) + " 440");
        Xdotool("mouseup 1");
        Pause(600);
        if (round == 0) {
            // Vertical sync from "Off" to "On": the box opened and closed
            // again keeps the focus, and the arrow key picks.
            Xdotool("mousemove --window " + window + " 350 401 click 1");
            Pause(600);
            Xdotool("click 1");
            Pause(600);
            Xdotool("key --window " + window + " Up");
            Pause(600);
            Xdotool("mousemove --window " + window + " 350 450 click 1");
        } else {
            Xdotool("key --window " + window + " F2");
        }
        Pause(1000);
    }
    Xdotool("key --window " + window + " Escape");
    ASSERT_EQ(Wait(pid), 0);

    const DecodedImage start = Load(dir_ / "start.png");
    const DecodedImage after = Load(dir_ / "after.png");
    // The scene is back, and the cube is where it was, drawn as it was
    // (the box holds the cube and none of the panel's fading controls).
    EXPECT_EQ(Pixel(after, 5, 470), kBackground);
    EXPECT_EQ(Differences(start, after, 180, 120, 440, 380), 0);
}

TEST_F(ProgramTest, AnotherMultisampleTypeAppliedWithOkDrawsTheCubeAgain) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
    {
        // What the display offers: the multisample list opened, its second
        // row (dark text on the light list) looked at.
        const pid_t pid = Start({"-screenshot:" + (dir_ / "list.png").string()});
        const std::string window = WaitForWindow();
        ASSERT_FALSE(window.empty());
        Pause(500);
        Xdotool("key --window " + window + " F2");
        Pause(1000);
        Xdotool("mousemove --window " + window + " 350 326 click 1");
        Pause(1500);
        Xdotool("key --window " + window + " Escape");
        ASSERT_EQ(Wait(pid), 0);
        if (!HasColourNear(Load(dir_ / "list.png"), 210, 362, 450, 377, 0, 0, 0, 60))
            GTEST_SKIP() << "this display offers one multisample type only";
    }
    ASSERT_EQ(Run({"-quitafterframe:20", "-screenshot:" + (dir_ / "start.png").string()}), 0);

    const pid_t pid = Start({"-screenshot:" + (dir_ / "after.png").string()});
    const std::string window = WaitForWindow();
    ASSERT_FALSE(window.empty());
    Pause(500);
    Xdotool("key --window " + window + " F2");
    Pause(1000);
    // The multisample box opened and closed again keeps the focus; the
    // arrow key then walks to the last type the display offers.
    Xdotool("mousemove --window " + window + " 350 326 click 1");
    Pause(600);
    Xdotool("click 1");
    Pause(600);
    Xdotool("key --window " + window + " Down Down Down Down Down Down");
    Pause(600);
    Xdotool("mousemove --window " + window + " 266 450 click 1");
    Pause(2000);
    Xdotool("key --window " + window + " Escape");
    ASSERT_EQ(Wait(pid), 0);

    const DecodedImage start = Load(dir_ / "start.png");
    const DecodedImage after = Load(dir_ / "after.png");
    EXPECT_EQ(Pixel(after, 5, 470), kBackground);
    EXPECT_TRUE(HasColourNear(after, 180, 100, 460, 400, 230, 230, 230, 40)) << "white";
    EXPECT_TRUE(HasColourNear(after, 180, 100, 460, 400, 20, 160, 60, 70)) << "green";
    EXPECT_TRUE(HasColourNear(after, 180, 100, 460, 400, 200, 30, 30, 60)) << "red";
    // The same cube in the same place, drawn with more samples.
    EXPECT_GT(Differences(start, after, 180, 120, 440, 380), 0);
    // The outline stays: hardly a pixel turns from background to cube or back.
    int outline = 0;
    for (UINT y = 120; y < 380; ++y)
        for (UINT x = 180; x < 440; ++x)
            outline += (Pixel(start, x, y) == kBackground) != (Pixel(after, x, y) == kBackground);
    EXPECT_LT(outline, 260 * 260 / 50);
}

}  // namespace
