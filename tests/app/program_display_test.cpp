// The program as a user meets it: started as a process on the test's X
// server, driven with xdotool, judged by the frames it writes with
// "-screenshot:" and by its exit code.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/formats/image.h"
#include "support/picture_checks.h"
#include "support/private_display.h"
#include "support/program_process.h"
#include "support/xdotool.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

const fs::path kProgram = TREVOLIA_PROGRAM;

// A private copy of the program and its data that a test may spoil.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server";
        dir_ = fs::temp_directory_path() / ("trevolia-e2e-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::copy_file(kProgram, dir_ / "trevolia");
        fs::copy(kProgram.parent_path() / "Data", dir_ / "Data", fs::copy_options::recursive);
        // The personal bests go into the test's folder, not the user's.
        setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    }
    void TearDown() override {
        if (!dir_.empty() && std::getenv("KEEP_E2E") == nullptr) fs::remove_all(dir_);
    }

    // Starts the program with the options; returns its process id.
    pid_t Start(const std::vector<std::string>& options) {
        std::vector<std::string> args = {(dir_ / "trevolia").string(), "-noerrormsgboxes"};
        args.insert(args.end(), options.begin(), options.end());
        // From its own folder, so that the media search cannot find the
        // build's Data folder by walking up from the current one; its output
        // for the tests that read it.
        return test_support::StartProcess({args, dir_, dir_ / "stdout.txt", dir_ / "stderr.txt", {}});
    }

    // Waits for the process to end (at most 5 minutes, generous for a
    // sanitizer build on a busy machine, then kills it); its exit code, or -1
    // when it had to be killed or died of a signal.
    static int Wait(pid_t pid) {
        for (int i = 0; i < 3000; ++i) {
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

using test_support::Differences;
using test_support::HasColourNear;
using test_support::Near;
using test_support::Pixel;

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

std::string ReadText(const fs::path& file);

// Every kind of damage to every kind of data file ends the program with its
// error and names the file on standard error; nothing is written. A missing
// file is the media error (4), and so is a cubelet mesh that does not load;
// an effect that does not compile and a picture that does not decode fail
// the device objects (8).
TEST_F(ProgramTest, MissingOrBrokenDataEndsWithItsExitCodeAndNamesTheFile) {
    enum Damage { Missing, Empty, Garbage, Truncated };
    struct Case {
        const char* file;
        Damage damage;
        int exitCode;
    } cases[] = {
        {"c213.x", Missing, 4},       {"c111.x", Empty, 4},         {"c111.x", Garbage, 4},
        {"c333.x", Truncated, 4},     {"Vexaloid.fx", Missing, 4},  {"shadowmap.fx", Missing, 4},
        {"shadowmap.fx", Empty, 8},   {"shadowmap.fx", Garbage, 8}, {"Vexaloid.fx", Truncated, 8},
        {"Bild7.bmp", Missing, 4},    {"Bild1.bmp", Empty, 8},      {"Bild3.bmp", Garbage, 8},
        {"Bild10.bmp", Truncated, 8},
    };
    for (const Case& c : cases) {
        const fs::path file = dir_ / "Data" / c.file;
        const fs::path saved = dir_ / "saved";
        fs::copy_file(file, saved, fs::copy_options::overwrite_existing);
        switch (c.damage) {
            case Missing:
                fs::remove(file);
                break;
            case Empty:
                std::ofstream(file, std::ios::trunc).flush();
                break;
            case Garbage:
                std::ofstream(file, std::ios::trunc) << "this is not what the program needs\n";
                break;
            case Truncated:
                fs::resize_file(file, fs::file_size(file) / 2);
                break;
        }
        EXPECT_EQ(Run({"-quitafterframe:5", "-screenshot:" + (dir_ / "none.png").string()}), c.exitCode)
            << c.file << " damage " << c.damage;
        EXPECT_NE(ReadText(dir_ / "stderr.txt").find(c.file), std::string::npos) << c.file << " damage " << c.damage;
        EXPECT_FALSE(fs::exists(dir_ / "none.png")) << c.file;
        fs::copy_file(saved, file, fs::copy_options::overwrite_existing);
    }
}

std::string ReadText(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(ProgramTest, BadOptionOfOursIsRefused) {
    EXPECT_EQ(Run({"-screenshot"}), 1);
    EXPECT_NE(ReadText(dir_ / "stderr.txt").find("-screenshot"), std::string::npos);
}

TEST_F(ProgramTest, HelpListsEveryOptionAndUnknownOnesAreReported) {
    for (const char* help : {"--help", "-help", "-HELP", "/Help"}) {
        ASSERT_EQ(Run({help}), 0) << help;
        const std::string text = ReadText(dir_ / "stdout.txt");
        for (const char* option :
             {"-adapter:n",       "-windowed",  "-fullscreen",  "-forcehal",          "-forceref",
              "-forcepurehwvp",   "-forcehwvp", "-forceswvp",   "-forcevsync:n",      "-width:n",
              "-height:n",        "-startx:n",  "-starty:n",    "-constantframetime", "-quitafterframe:n",
              "-noerrormsgboxes", "-nostats",   "-relaunchmce", "-automation",        "-screenshot:PATH",
              "-help, --help"})
            EXPECT_NE(text.find(std::string("\n  ") + option), std::string::npos) << help << " " << option;
    }
    // An unknown option: one line on standard error, and the program runs.
    ASSERT_EQ(Run({"-quitafterframe:3", "-frobnicate", "-screenshot:" + (dir_ / "s.png").string()}), 0);
    const std::string err = ReadText(dir_ / "stderr.txt");
    EXPECT_NE(err.find("Unrecognized flag: -frobnicate\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("screenshot"), std::string::npos) << err;
    EXPECT_TRUE(fs::exists(dir_ / "s.png"));
}

using test_support::Xdotool;

// How long one step of a user's session may take on a busy machine: a test
// waits for what it needs to see, never for a fixed time, and gives up only
// after this.
constexpr std::chrono::seconds kStepDeadline{180};

// Asks again until the answer is there or the step's deadline has passed.
template <typename Answer>
auto Poll(Answer answer) -> decltype(answer()) {
    const auto deadline = std::chrono::steady_clock::now() + kStepDeadline;
    for (;;) {
        auto got = answer();
        if (got || std::chrono::steady_clock::now() > deadline) return got;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// The program's window id, once it has appeared (empty when it never did).
std::string WaitForWindow() {
    const std::optional<std::string> id = Poll([]() -> std::optional<std::string> {
        const std::string found = Xdotool("search --onlyvisible --name '^Trevolia$'");
        if (found.empty()) return std::nullopt;
        return found.substr(0, found.find('\n'));
    });
    return id.value_or("");
}

// What the window shows now, as the X server has it (empty when it could
// not be read).
DecodedImage CaptureWindow(const std::string& window, const fs::path& file) {
    DecodedImage image;
    if (std::system(("import -window " + window + " png:" + file.string() + " 2>/dev/null").c_str()) != 0) return image;
    std::string error;
    if (FAILED(ImageDecodeFile(file.string(), &image, &error))) image = DecodedImage{};
    return image;
}

bool Empty(const DecodedImage& image) { return image.info.Width == 0 || image.pixels.empty(); }

// The program on a display of the test's own, driven with xdotool: clicks
// and keys go to whatever window is on top, so no other test's window may be
// there.
class InteractiveTest : public ProgramTest {
protected:
    void SetUp() override {
        ProgramTest::SetUp();
        if (IsSkipped()) return;
        if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "needs xdotool";
        display_ = std::make_unique<test_support::PrivateDisplay>();
        ASSERT_TRUE(display_->Ok()) << "Xvfb did not start";
    }
    void TearDown() override {
        display_.reset();
        ProgramTest::TearDown();
    }
    // Starts the program, which writes its last frame to <shot> in the test's
    // folder when it closes, and waits for its window (window_, empty when
    // none came) to show the scene.
    pid_t Launch(const std::string& shot) {
        const pid_t pid = Start({"-screenshot:" + (dir_ / shot).string()});
        window_ = WaitForWindow();
        if (!window_.empty()) WaitUntilShown("the scene", ShowsScene);
        return pid;
    }

    // Pictures of the window until they show what the test waits for, the
    // same inside the box, for two seconds in a row (nothing there moves any
    // more, even where a slow build draws a frame a second); the last
    // picture. A failure when the deadline passes first.
    using Sight = std::function<bool(const DecodedImage&)>;
    DecodedImage WaitUntilShown(const std::string& what, const Sight& sight, RECT box = {150, 100, 470, 420}) {
        const fs::path file = dir_ / "window.png";
        DecodedImage last;
        auto stillSince = std::chrono::steady_clock::now();
        const bool shown = Poll([&] {
            DecodedImage now = CaptureWindow(window_, file);
            const bool same = !Empty(now) && sight(now) && !Empty(last) && SameSize(last, now) &&
                              Differences(last, now, box.left, box.top, box.right, box.bottom) == 0;
            if (!same) stillSince = std::chrono::steady_clock::now();
            last = std::move(now);
            return same && std::chrono::steady_clock::now() - stillSince >= std::chrono::seconds(2);
        });
        if (!shown) ADD_FAILURE() << "the window never showed " << what;
        return last;
    }
    static bool SameSize(const DecodedImage& a, const DecodedImage& b) {
        return a.info.Width == b.info.Width && a.info.Height == b.info.Height;
    }
    // The scene: its background in the free lower left corner.
    static bool ShowsScene(const DecodedImage& s) {
        return s.info.Height >= 480 && Pixel(s, 5, s.info.Height - 10) == kBackground;
    }
    void OpenAndCloseCombo(int y);

    std::unique_ptr<test_support::PrivateDisplay> display_;
    std::string window_;
};

// The pictures F12 writes into the program's folder, oldest first.
std::vector<fs::path> DatedShots(const fs::path& dir) {
    std::vector<fs::path> shots;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("trevolia-", 0) == 0 && entry.path().extension() == ".png") shots.push_back(entry.path());
    }
    std::sort(shots.begin(), shots.end());
    return shots;
}

TEST_F(InteractiveTest, UserPlaysAsAPersonWould) {
    const pid_t pid = Launch("last.png");
    ASSERT_FALSE(window_.empty());
    const std::string w = " --window " + window_ + " ";
    const auto greenAt = [](const DecodedImage& s, UINT x, UINT y) { return Near(Pixel(s, x, y), 0, 160, 75, 70); };
    const auto orangeAt = [](const DecodedImage& s, UINT x, UINT y) { return Near(Pixel(s, x, y), 255, 120, 0, 90); };

    // The front (green) in the home view.
    const DecodedImage start = WaitUntilShown("the solved cube", [&](const DecodedImage& s) {
        return s.info.Width == 640 && greenAt(s, 240, 205) && greenAt(s, 240, 258);
    });
    ASSERT_EQ(start.info.Width, 640u);

    // r1 carries the left side's top row (orange) to the front: its top row
    // turns orange, its middle row stays green.
    Xdotool("mousemove" + w + "605 160 click 1");  // r1 at (470 + 120, 150)
    const DecodedImage turned = WaitUntilShown("r1's turn", [&](const DecodedImage& s) {
        return orangeAt(s, 240, 205) && orangeAt(s, 290, 205) && greenAt(s, 240, 258) && greenAt(s, 290, 258);
    });
    EXPECT_TRUE(orangeAt(turned, 240, 205)) << std::hex << Pixel(turned, 240, 205);

    // Reset: the solved cube of the start again.
    Xdotool("mousemove" + w + "400 21 click 1");  // Reset at (335, 10)
    WaitUntilShown("the reset cube",
                   [&](const DecodedImage& s) { return Differences(start, s, 150, 100, 470, 420) < 50; });

    // Mix: scrambled.
    Xdotool("mousemove" + w + "400 45 click 1");  // Mix at (335, 34)
    const DecodedImage mixed = WaitUntilShown(
        "the mixed cube", [&](const DecodedImage& s) { return Differences(start, s, 200, 150, 380, 350) > 5000; });

    // A drag with the left button in the empty lower left turns the cube;
    // space shows the credit lines; the moves line stays "moves: 0".
    Xdotool("mousemove" + w + "100 300 mousedown 1");
    for (int i = 1; i <= 10; ++i) Xdotool("mousemove" + w + std::to_string(100 + 8 * i) + " 300");
    Xdotool("mouseup 1");
    Xdotool("key" + w + "space");
    const DecodedImage dragged = WaitUntilShown("the turned view with the credit lines", [&](const DecodedImage& s) {
        return Differences(mixed, s, 150, 100, 470, 420) > 5000 && Differences(mixed, s, 250, 0, 330, 40) > 50;
    });
    EXPECT_EQ(Differences(mixed, dragged, 10, 64, 120, 100), 0);

    // A bigger window: the back buffer, the cube and the panel follow.
    Xdotool("windowsize " + window_ + " 800 600");
    // Waited for until the scene is drawn at the new size, not only the
    // window: the panel at its new place.
    const DecodedImage resized = WaitUntilShown(
        "the scene at 800 x 600",
        [](const DecodedImage& s) {
            return s.info.Width == 800 && s.info.Height == 600 && Pixel(s, 730, 20) != kBackground &&
                   Pixel(s, 500, 20) != kBackground;
        },
        RECT{200, 150, 600, 450});
    ASSERT_EQ(resized.info.Width, 800u);
    EXPECT_NE(Pixel(resized, 400, 300), kBackground);  // the cube in the middle
    EXPECT_NE(Pixel(resized, 730, 20), kBackground);   // "Toggle full screen" at (665, 10)
    EXPECT_EQ(Pixel(resized, 640, 20), kBackground);   // between Reset (495..620) and it
    EXPECT_NE(Pixel(resized, 500, 20), kBackground);   // Reset follows the panel

    // F12 writes the next frame to a dated picture beside the program.
    ASSERT_TRUE(DatedShots(dir_).empty());
    Xdotool("key" + w + "F12");
    const bool saved = Poll([&] { return !DatedShots(dir_).empty(); });
    ASSERT_TRUE(saved) << "F12 wrote no picture";
    const DecodedImage shot = Load(DatedShots(dir_).front());
    EXPECT_EQ(shot.info.Width, 800u);
    EXPECT_EQ(shot.info.Height, 600u);

    Xdotool("key" + w + "Escape");
    ASSERT_EQ(Wait(pid), 0);
    EXPECT_TRUE(fs::exists(dir_ / "last.png"));
}

// Colour of the settings dialog's background near the window's corners.
constexpr uint32_t kDialogTopLeft = 0x628ACE;
constexpr uint32_t kDialogBottomRight = 0x0A49B3;

bool NearColour(uint32_t p, uint32_t c, int tol) {
    return Near(p, static_cast<int>(c >> 16 & 0xFF), static_cast<int>(c >> 8 & 0xFF), static_cast<int>(c & 0xFF), tol);
}

// Whether the window shows the settings dialog: its gradient in the corners.
bool ShowsDialog(const DecodedImage& s) {
    return s.info.Width == 640 && NearColour(Pixel(s, 1, 1), kDialogTopLeft, 12) &&
           NearColour(Pixel(s, 637, 477), kDialogBottomRight, 12);
}

TEST_F(InteractiveTest, F2ShowsTheSettingsDialogOverTheWholeWindow) {
    const pid_t pid = Launch("dialog.png");
    ASSERT_FALSE(window_.empty());
    Xdotool("key --window " + window_ + " F2");
    WaitUntilShown("the settings dialog", ShowsDialog);
    Xdotool("key --window " + window_ + " Escape");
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

// The settings dialog's combo box whose box is at y (23 high), opened with a
// click and closed again with another, so that it keeps the focus; waits for
// the list to show and to go again.
void InteractiveTest::OpenAndCloseCombo(int y) {
    const std::string at = "mousemove --window " + window_ + " 350 " + std::to_string(y + 11);
    const DecodedImage closed = WaitUntilShown("the settings dialog", ShowsDialog);
    const RECT list = {200, y + 25, 480, y + 45};  // below the box
    const auto listShown = [&](const DecodedImage& s) {
        return Differences(closed, s, list.left, list.top, list.right, list.bottom) > 100;
    };
    Xdotool(at + " click 1");
    WaitUntilShown("the list open", listShown, list);
    Xdotool(at + " click 1");
    WaitUntilShown(
        "the list closed", [&](const DecodedImage& s) { return !listShown(s); }, list);
}

TEST_F(InteractiveTest, SettingsDialogCancelF2AndDragsChangeNothing) {
    ASSERT_EQ(Run({"-quitafterframe:20", "-screenshot:" + (dir_ / "start.png").string()}), 0);

    const pid_t pid = Launch("after.png");
    ASSERT_FALSE(window_.empty());
    // Open with F2, drag over the dialog, choose another vertical sync and
    // Cancel; open again, drag, close with F2. Each time the scene is back
    // before the next step.
    for (int round = 0; round < 2; ++round) {
        Xdotool("key --window " + window_ + " F2");
        WaitUntilShown("the settings dialog", ShowsDialog);
        Xdotool("mousemove --window " + window_ + " 100 440 mousedown 1");
        for (int i = 1; i <= 10; ++i)
            Xdotool("mousemove --window " + window_ + " " + std::to_string(100 + 8 * i) + " 440");
        Xdotool("mouseup 1");
        if (round == 0) {
            // Vertical sync from "Off" to "On": the box opened and closed
            // again keeps the focus, and the arrow key picks.
            OpenAndCloseCombo(390);
            Xdotool("key --window " + window_ + " Up");
            Xdotool("mousemove --window " + window_ + " 350 450 click 1");  // Cancel
        } else {
            Xdotool("key --window " + window_ + " F2");
        }
        WaitUntilShown("the scene again", ShowsScene);
    }
    Xdotool("key --window " + window_ + " Escape");
    ASSERT_EQ(Wait(pid), 0);

    const DecodedImage start = Load(dir_ / "start.png");
    const DecodedImage after = Load(dir_ / "after.png");
    // The scene is back, and the cube is where it was, drawn as it was
    // (the box holds the cube and none of the panel's fading controls).
    EXPECT_EQ(Pixel(after, 5, 470), kBackground);
    EXPECT_EQ(Differences(start, after, 180, 120, 440, 380), 0);
}

TEST_F(InteractiveTest, AnotherMultisampleTypeAppliedWithOkDrawsTheCubeAgain) {
    {
        // What the display offers: the multisample list opened, its second
        // row (dark text on the light list) looked at.
        const pid_t pid = Launch("list.png");
        ASSERT_FALSE(window_.empty());
        Xdotool("key --window " + window_ + " F2");
        const DecodedImage closed = WaitUntilShown("the settings dialog", ShowsDialog);
        Xdotool("mousemove --window " + window_ + " 350 326 click 1");
        const DecodedImage open = WaitUntilShown(
            "the multisample list open",
            [&](const DecodedImage& s) { return Differences(closed, s, 200, 340, 480, 360) > 100; },
            RECT{200, 340, 480, 380});
        Xdotool("key --window " + window_ + " Escape");
        ASSERT_EQ(Wait(pid), 0);
        if (!HasColourNear(open, 210, 362, 450, 377, 0, 0, 0, 60))
            GTEST_SKIP() << "this display offers one multisample type only";
    }
    ASSERT_EQ(Run({"-quitafterframe:20", "-screenshot:" + (dir_ / "start.png").string()}), 0);

    const pid_t pid = Launch("after.png");
    ASSERT_FALSE(window_.empty());
    Xdotool("key --window " + window_ + " F2");
    // The multisample box opened and closed again keeps the focus; the
    // arrow key then walks to the last type the display offers; OK applies.
    OpenAndCloseCombo(315);
    Xdotool("key --window " + window_ + " Down Down Down Down Down Down");
    Xdotool("mousemove --window " + window_ + " 266 450 click 1");
    WaitUntilShown("the scene again", ShowsScene);
    Xdotool("key --window " + window_ + " Escape");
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

// Playing with the mouse and keys, judged by pictures taken with F12, each
// waited for by polling (no fixed pauses).
class PlayingTest : public InteractiveTest {
protected:
    // Starts the program and waits for its window.
    pid_t Open() {
        const pid_t pid = Start({"-screenshot:" + (dir_ / "last.png").string()});
        window_ = WaitForWindow();
        w_ = " --window " + window_ + " ";
        return pid;
    }
    // F12 and the picture it writes (asked again every 2 s until one comes,
    // for 30 s), renamed to <name>.png.
    DecodedImage Shot(const std::string& name) {
        for (int i = 0; i < 300; ++i) {
            if (i % 20 == 0) Xdotool("key" + w_ + "F12");
            const std::vector<fs::path> shots = DatedShots(dir_);
            if (!shots.empty()) {
                fs::rename(shots.front(), dir_ / (name + ".png"));
                return Load(dir_ / (name + ".png"));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));  // between polls
        }
        ADD_FAILURE() << "no picture for " << name;
        return {};
    }
    // Pictures until the cube and the moves line stand still in two in a row.
    DecodedImage SettledShot(const std::string& name) {
        DecodedImage last = Shot(name);
        for (int i = 0; i < 40 && last.info.Width == 640; ++i) {
            DecodedImage next = Shot(name);
            if (CubeDifferences(last, next) == 0 && MovesDifferences(last, next) == 0) return next;
            last = std::move(next);
        }
        ADD_FAILURE() << name << " never settled";
        return last;
    }
    // A key with a modifier (shift, ctrl), and the settled picture taken
    // while the modifier is still down: the layer reads the modifier when
    // it handles the key, and a release queued behind the key could be seen
    // first.
    DecodedImage KeyShot(const std::string& modifier, const std::string& key, const std::string& name) {
        Xdotool("keydown" + w_ + modifier);
        Xdotool("key" + w_ + key);
        DecodedImage shot = SettledShot(name);
        Xdotool("keyup" + w_ + modifier);
        return shot;
    }
    // Shift and the left button from one point to another, in steps.
    void ShiftDrag(int x0, int y0, int x1, int y1) {
        Xdotool("keydown" + w_ + "shift");
        Xdotool("mousemove" + w_ + std::to_string(x0) + " " + std::to_string(y0) + " mousedown 1");
        for (int i = 1; i <= 8; ++i)
            Xdotool("mousemove" + w_ + std::to_string(x0 + (x1 - x0) * i / 8) + " " +
                    std::to_string(y0 + (y1 - y0) * i / 8));
        Xdotool("mouseup 1");
        Xdotool("keyup" + w_ + "shift");
    }
    // Pixels of the region that differ by more than the rasteriser's
    // rounding (a few levels in a channel).
    static int Changed(const DecodedImage& a, const DecodedImage& b, const RECT& r) {
        int n = 0;
        for (LONG y = r.top; y < r.bottom; ++y)
            for (LONG x = r.left; x < r.right; ++x) {
                const uint32_t p = Pixel(b, static_cast<UINT>(x), static_cast<UINT>(y));
                n += !Near(Pixel(a, static_cast<UINT>(x), static_cast<UINT>(y)), static_cast<int>(p >> 16 & 0xFF),
                           static_cast<int>(p >> 8 & 0xFF), static_cast<int>(p & 0xFF), 8);
            }
        return n;
    }
    static int CubeDifferences(const DecodedImage& a, const DecodedImage& b) { return Changed(a, b, kCube); }
    static int MovesDifferences(const DecodedImage& a, const DecodedImage& b) { return Changed(a, b, kMoves); }

    static constexpr RECT kCube = {150, 90, 385, 420};  // the cube, clear of the panel
    static constexpr RECT kMoves = {10, 60, 200, 105};  // "moves: n", below the time line
    std::string w_;
};

TEST_F(PlayingTest, AShiftDragTurnsTheRowUnderItAndOneOffTheCubeDoesNothing) {
    const pid_t pid = Open();
    ASSERT_FALSE(window_.empty());
    const DecodedImage start = SettledShot("start");
    ASSERT_EQ(start.info.Width, 640u);
    ASSERT_TRUE(Near(Pixel(start, 240, 205), 0, 160, 75, 70)) << "the front's top row is green";

    // To the right over the front's top row: that row turns, the left
    // side's colour (orange) comes to the front; the row below stays.
    ShiftDrag(240, 205, 300, 205);
    const DecodedImage dragged = SettledShot("dragged");
    EXPECT_TRUE(Near(Pixel(dragged, 240, 205), 255, 120, 0, 90)) << std::hex << Pixel(dragged, 240, 205);
    EXPECT_TRUE(Near(Pixel(dragged, 240, 258), 0, 160, 75, 70)) << std::hex << Pixel(dragged, 240, 258);
    EXPECT_GT(MovesDifferences(start, dragged), 0);

    // Undone: the start again, "moves: 0" again.
    const DecodedImage undone = KeyShot("ctrl", "z", "undone");
    EXPECT_LT(CubeDifferences(start, undone), 50);
    EXPECT_EQ(MovesDifferences(start, undone), 0);

    // The panel's r1 is the same turn and the same single move.
    Xdotool("mousemove" + w_ + "605 160 click 1");
    const DecodedImage r1 = SettledShot("r1");
    EXPECT_LT(CubeDifferences(dragged, r1), 50);
    EXPECT_EQ(MovesDifferences(dragged, r1), 0) << "a drag counts one move, as r1 does";

    // Off the cube (where a drag without Shift turns the view): nothing.
    ShiftDrag(60, 400, 140, 400);
    const DecodedImage off = SettledShot("off");
    EXPECT_EQ(CubeDifferences(r1, off), 0);
    EXPECT_EQ(MovesDifferences(r1, off), 0);

    Xdotool("key" + w_ + "Escape");
    ASSERT_EQ(Wait(pid), 0);
}

TEST_F(PlayingTest, KeysTurnTheWholeCubeAndTheLayerSeenOnTop) {
    const pid_t pid = Open();
    ASSERT_FALSE(window_.empty());
    const DecodedImage start = SettledShot("start");
    ASSERT_EQ(start.info.Width, 640u);

    // x: the front goes up; the bottom (yellow) faces the viewer, no move.
    Xdotool("key" + w_ + "x");
    const DecodedImage x = SettledShot("x");
    EXPECT_TRUE(HasColourNear(x, 280, 215, 360, 275, 230, 200, 0, 60)) << "yellow in front";
    EXPECT_FALSE(HasColourNear(x, 280, 215, 360, 275, 0, 160, 75, 40)) << "no green in front";
    EXPECT_EQ(MovesDifferences(start, x), 0);

    // U turns the layer now on top (the old front) and counts; U' undoes it.
    Xdotool("key" + w_ + "u");
    const DecodedImage u = SettledShot("u");
    EXPECT_GT(CubeDifferences(x, u), 500);
    EXPECT_GT(MovesDifferences(x, u), 0);
    const DecodedImage back = KeyShot("shift", "u", "back");
    EXPECT_LT(CubeDifferences(x, back), 50);

    // x' brings the start back.
    const DecodedImage home = KeyShot("shift", "x", "home");
    EXPECT_LT(CubeDifferences(start, home), 300);

    Xdotool("key" + w_ + "Escape");
    ASSERT_EQ(Wait(pid), 0);
}

}  // namespace
