// The program where its surroundings fail it: the X server goes away while
// it runs, there is no display at all, the folder of a picture cannot be
// written or the disk is full. Each time it says in one line what happened,
// ends with its exit code or goes on, and leaves no file behind half-written.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/private_display.h"
#include "support/program_process.h"
#include "support/scratch_folder.h"
#include "support/xdotool.h"

namespace {

namespace fs = std::filesystem;
using test_support::Lines;
using test_support::ReadTextFile;
using test_support::ScratchFolder;

const fs::path kProgram = TREVOLIA_PROGRAM;

// Leaves the program without any display; Wayland cannot be found by name
// either (SDL would otherwise have the Wayland library print a line of its
// own).
const std::vector<std::string> kNoDisplay = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"};

bool HasPng(const fs::path& file) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (f == nullptr) return false;
    unsigned char head[8] = {};
    const bool read = std::fread(head, 1, 8, f) == 8;
    std::fclose(f);
    return read && head[0] == 0x89 && head[1] == 'P' && head[2] == 'N' && head[3] == 'G';
}

class ProgramRobustnessTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test_support::FreshTestFolder("trevolia-robust"); }
    void TearDown() override { fs::remove_all(dir_); }

    // The program (the build's, beside its data) in the given folder, with
    // the options and the changes to the environment.
    pid_t Start(const std::vector<std::string>& options, const std::vector<std::string>& environment = {},
                const fs::path& folder = {}) {
        test_support::ProcessSpec spec;
        spec.args = {kProgram.string(), "-noerrormsgboxes"};
        spec.args.insert(spec.args.end(), options.begin(), options.end());
        spec.folder = folder.empty() ? dir_ : folder;
        spec.out = dir_ / "stdout.txt";
        spec.err = dir_ / "stderr.txt";
        spec.environment = environment;
        return test_support::StartProcess(spec);
    }
    int Run(const std::vector<std::string>& options, const std::vector<std::string>& environment = {},
            const fs::path& folder = {}) {
        return test_support::WaitForExit(Start(options, environment, folder));
    }
    std::vector<std::string> ErrorLines() const { return Lines(ReadTextFile(dir_ / "stderr.txt")); }

    fs::path dir_;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// --- without a display -------------------------------------------------------------------------

TEST_F(ProgramRobustnessTest, WithoutADisplayItSaysSoInOneLineUnlessQuitAfterFrameEndsTheRun) {
    // A display number no server has.
    int unused = 90;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(unused))) ++unused;
    const std::string dead = ":" + std::to_string(unused);
    struct Case {
        std::vector<std::string> environment;
        const char* reason;
    } const cases[] = {
        {kNoDisplay, "(DISPLAY is not set)"},
        {{"WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR", "DISPLAY=" + dead}, "(cannot open the display :"},
        {{"SDL_VIDEODRIVER=offscreen"}, "(SDL_VIDEODRIVER is offscreen)"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Run({"-screenshot:" + (dir_ / "never.png").string()}, c.environment), 1) << c.reason;
        const std::vector<std::string> lines = ErrorLines();
        ASSERT_EQ(lines.size(), 1u) << c.reason << ": " << ReadTextFile(dir_ / "stderr.txt");
        EXPECT_TRUE(Contains(lines[0], "trevolia: needs a display to show its window " + std::string(c.reason)))
            << lines[0];
        // How to get a picture without one.
        EXPECT_TRUE(Contains(lines[0], "-quitafterframe:60 -screenshot:shot.png")) << lines[0];
        EXPECT_FALSE(fs::exists(dir_ / "never.png"));
    }

    // With an end, the run goes on headless and leaves its picture.
    ASSERT_EQ(Run({"-quitafterframe:5", "-screenshot:" + (dir_ / "headless.png").string()}, kNoDisplay), 0)
        << ReadTextFile(dir_ / "stderr.txt");
    EXPECT_TRUE(HasPng(dir_ / "headless.png"));
    EXPECT_EQ(ErrorLines().size(), 0u) << ReadTextFile(dir_ / "stderr.txt");
}

// --- pictures that cannot be written --------------------------------------------------------------

// A small file standing where the picture goes: a failed write leaves it as it was.
constexpr char kOldPicture[] = "the picture taken before";

struct UnwritableCase {
    const char* name;
    ScratchFolder::Kind kind;  // ignored for a missing folder
    bool missing;
    const char* reason;
};
const UnwritableCase kUnwritable[] = {
    {"missing folder", ScratchFolder::Kind::ReadOnly, true, "No such file or directory"},
    {"read-only folder", ScratchFolder::Kind::ReadOnly, false,
     geteuid() == 0 ? "Read-only file system" : "Permission denied"},
    {"full disk", ScratchFolder::Kind::Full, false, "No space left on device"},
};

// Prepares the folder of a case; null for the missing one. Skips the case
// (false) when its folder cannot be made here.
bool Prepare(const UnwritableCase& c, const fs::path& folder, std::unique_ptr<ScratchFolder>* out,
             const std::string& oldPicture) {
    if (c.missing) return true;
    *out = std::make_unique<ScratchFolder>(folder, c.kind);
    if (!(*out)->Ok()) return false;
    if (!oldPicture.empty()) {
        std::FILE* f = std::fopen((folder / oldPicture).c_str(), "wb");
        if (f == nullptr) return false;
        std::fputs(kOldPicture, f);
        std::fclose(f);
    }
    (*out)->Seal();
    return (*out)->Ok();
}

TEST_F(ProgramRobustnessTest, ScreenshotThatCannotBeWrittenEndsTheRunWithCode1AndLeavesNoFile) {
    for (const UnwritableCase& c : kUnwritable) {
        const fs::path folder = dir_ / "pictures";
        std::unique_ptr<ScratchFolder> scratch;
        if (!Prepare(c, folder, &scratch, c.kind == ScratchFolder::Kind::Full ? "shot.png" : "")) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.name, scratch ? scratch->Why().c_str() : "");
            continue;
        }
        const fs::path target = folder / "shot.png";
        EXPECT_EQ(Run({"-quitafterframe:5", "-screenshot:" + target.string()}, kNoDisplay), 1) << c.name;
        const std::vector<std::string> lines = ErrorLines();
        ASSERT_EQ(lines.size(), 1u) << c.name << ": " << ReadTextFile(dir_ / "stderr.txt");
        EXPECT_TRUE(Contains(lines[0], "trevolia: the screenshot was not saved: cannot ")) << lines[0];
        EXPECT_TRUE(Contains(lines[0], folder.string())) << lines[0];
        EXPECT_TRUE(Contains(lines[0], c.reason)) << c.name << ": " << lines[0];
        if (c.missing) {
            EXPECT_FALSE(fs::exists(folder)) << c.name;
        } else if (c.kind == ScratchFolder::Kind::Full) {
            // No temporary file left over, and the picture there before untouched.
            EXPECT_EQ(scratch->Files(), std::vector<std::string>{"shot.png"}) << c.name;
            EXPECT_EQ(ReadTextFile(target), kOldPicture) << c.name;
        } else {
            EXPECT_TRUE(scratch->Files().empty()) << c.name;
        }
        scratch.reset();
        fs::remove_all(folder);
    }
}

// --- with a display of the test's own -----------------------------------------------------------

using test_support::Xdotool;

// The program on an X server of the test's own, driven with xdotool.
class ProgramOnPrivateDisplayTest : public ProgramRobustnessTest {
protected:
    void SetUp() override {
        ProgramRobustnessTest::SetUp();
        if (std::system("command -v xdotool >/dev/null && command -v Xvfb >/dev/null") != 0)
            GTEST_SKIP() << "needs Xvfb and xdotool";
        display_ = std::make_unique<test_support::PrivateDisplay>();
        ASSERT_TRUE(display_->Ok()) << "Xvfb did not start";
        displayName_ = std::getenv("DISPLAY");
    }
    void TearDown() override {
        display_.reset();
        ProgramRobustnessTest::TearDown();
    }
    // The program's window once it is shown (at most 3 minutes: a sanitizer
    // build on a busy machine is slow); empty when it never came.
    static std::string WaitForWindow() {
        std::string id;
        test_support::PollUntil(
            [&] {
                id = Xdotool("search --onlyvisible --name '^Trevolia$'");
                return !id.empty();
            },
            std::chrono::minutes(3));
        return id.substr(0, id.find('\n'));
    }

    std::unique_ptr<test_support::PrivateDisplay> display_;
    std::string displayName_;
};

TEST_F(ProgramOnPrivateDisplayTest, LosingTheDisplayEndsTheProgramWithOneLineAndExitCode1) {
    const pid_t pid = Start({"-screenshot:" + (dir_ / "last.png").string()});
    ASSERT_FALSE(WaitForWindow().empty());

    display_.reset();                              // the X server stops
    EXPECT_EQ(test_support::WaitForExit(pid), 1);  // not 139: no crash on the way out
    EXPECT_EQ(ErrorLines(), std::vector<std::string>{"trevolia: lost the connection to the display " + displayName_ +
                                                     " (the X server closed it or stopped)"});
    // The picture of the last frame is taken on closing, which never came:
    // nothing was started, so nothing is left half-written.
    EXPECT_EQ(test_support::FilesIn(dir_), (std::vector<std::string>{"stderr.txt", "stdout.txt"}));
}

TEST_F(ProgramOnPrivateDisplayTest, F12IntoAFolderThatCannotBeWrittenSaysWhyAndTheProgramGoesOn) {
    for (const UnwritableCase& c : kUnwritable) {
        if (c.missing) continue;  // F12 writes into the current folder, which exists
        const fs::path folder = dir_ / "current";
        std::unique_ptr<ScratchFolder> scratch;
        if (!Prepare(c, folder, &scratch, "")) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.name, scratch ? scratch->Why().c_str() : "");
            continue;
        }
        const pid_t pid = Start({"-screenshot:" + (dir_ / "last.png").string()}, {}, folder);
        const std::string window = WaitForWindow();
        ASSERT_FALSE(window.empty()) << c.name;

        Xdotool("key --window " + window + " F12");
        const bool said = test_support::PollUntil(
            [&] { return Contains(ReadTextFile(dir_ / "stderr.txt"), "the screenshot was not saved"); },
            std::chrono::minutes(3));
        EXPECT_TRUE(said) << c.name;
        const std::vector<std::string> lines = ErrorLines();
        ASSERT_EQ(lines.size(), 1u) << c.name << ": " << ReadTextFile(dir_ / "stderr.txt");
        EXPECT_TRUE(Contains(lines[0], "trevolia: the screenshot was not saved: cannot ")) << lines[0];
        EXPECT_TRUE(Contains(lines[0], folder.string())) << lines[0];  // where, not just "."
        EXPECT_TRUE(Contains(lines[0], c.reason)) << c.name << ": " << lines[0];
        EXPECT_TRUE(scratch->Files().empty()) << c.name;

        // The program went on: it still closes normally and leaves the
        // picture of its last frame where it can be written.
        Xdotool("key --window " + window + " Escape");
        EXPECT_EQ(test_support::WaitForExit(pid), 0) << c.name;
        EXPECT_TRUE(HasPng(dir_ / "last.png")) << c.name;
        fs::remove(dir_ / "last.png");
        scratch.reset();
        fs::remove_all(folder);
    }
}

}  // namespace
