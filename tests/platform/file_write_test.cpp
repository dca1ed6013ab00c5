// Whole-file writes: the file is the new content or the old one, never a
// part, and no temporary file is left; a failure says why, naming the path.
#include "platform/base/file_write.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_process.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::ReadTextFile;
using test_support::ScratchFolder;

class FileWriteTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = test_support::FreshTestFolder("trevolia-write"); }
    void TearDown() override { fs::remove_all(dir_); }

    // Passes the path as a narrow string and the content as a pointer and byte count; any error
    // text comes back only through the last argument.
    static bool Write(const fs::path& path, const std::string& content, unsigned mode, std::string* error) {
        return WriteFileWhole(path.string(), content.data(), content.size(), mode, error);
    }

    fs::path dir_;
};

TEST_F(FileWriteTest, WritesANewFileAndReplacesAnOldOneWithTheModeLessTheUmask) {
    // umask returns the previous mask, restored after the two writes. With 022, mode 0666 would
    // become 0644 and 0600 stays 0600, so the check below shows that the replacing write applies
    // its own mode rather than keeping the old file's.
    const mode_t old = umask(022);
    std::string error;
    ASSERT_TRUE(Write(dir_ / "a.png", "first", 0666, &error)) << error;
    ASSERT_TRUE(Write(dir_ / "a.png", "second, longer", 0600, &error)) << error;
    umask(old);
    EXPECT_EQ(ReadTextFile(dir_ / "a.png"), "second, longer");
    struct stat st {};
    ASSERT_EQ(stat((dir_ / "a.png").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Only the target remains in the folder, so replacing the file left no temporary file beside
    // it.
    EXPECT_EQ(test_support::FilesIn(dir_), std::vector<std::string>{"a.png"});
}

TEST_F(FileWriteTest, AFailedWriteLeavesTheOldFileAndNoOtherAndSaysWhy) {
    std::string big(64 * 1024, 'x');  // more than the full disk holds
    // Running as root, permission bits do not stop a write, so the read-only case then expects the
    // read-only file system reason instead of permission denied.
    struct Case {
        const char* name;
        ScratchFolder::Kind kind;
        const char* reason;
    } const cases[] = {
        {"read-only", ScratchFolder::Kind::ReadOnly, geteuid() == 0 ? "Read-only file system" : "Permission denied"},
        {"full", ScratchFolder::Kind::Full, "No space left on device"},
    };
    for (const Case& c : cases) {
        const fs::path folder = dir_ / c.name;
        ScratchFolder scratch(folder, c.kind);
        // A machine that cannot build this kind of folder reports the case as skipped and goes on
        // to the next one instead of failing.
        if (!scratch.Ok()) {
            std::printf("[ SKIPPED  ] %s: %s\n", c.name, scratch.Why().c_str());
            continue;
        }
        std::string error;
        ASSERT_TRUE(Write(folder / "f", "old", 0644, &error)) << c.name << ": " << error;
        // The old file is written before sealing, so the write that must fail is a replacement of
        // existing content. Sealing can itself fail, hence the check after it.
        scratch.Seal();
        ASSERT_TRUE(scratch.Ok()) << scratch.Why();

        EXPECT_FALSE(Write(folder / "f", big, 0644, &error)) << c.name;
        // The error must contain both the folder path and the system's reason text.
        EXPECT_NE(error.find(folder.string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
        EXPECT_EQ(ReadTextFile(folder / "f"), "old") << c.name;
        EXPECT_EQ(scratch.Files(), std::vector<std::string>{"f"}) << c.name;
    }

    // A folder that does not exist.
    std::string error;
    EXPECT_FALSE(Write(dir_ / "none" / "f", "x", 0644, &error));
    // For a missing folder the message is exact: it names the folder, not the file, followed by
    // the system reason.
    EXPECT_EQ(error, "cannot write into the folder " + (dir_ / "none").string() + ": No such file or directory");
}

}  // namespace
