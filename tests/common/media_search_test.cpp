// The media search: the order of its candidates, in a folder tree of its own
// with a program path of the test's choosing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "common/core/fw.h"
#include "common/utilities/fwmisc.h"
#include "platform/base/format.h"
#include "platform/window/system.h"

namespace fs = std::filesystem;

namespace {

// root/a/b/c is the current folder; the program is root/p/q/r/s/trevolia.x86.
class MediaSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // The random seed and the test name keep each run's tree apart, and remove_all clears what
        // an earlier run with the same name left.
        root_ = fs::temp_directory_path() /
                ("trevolia-media-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "a/b/c");
        fs::create_directories(root_ / "p/q/r/s");
        wchar_t cwd[MAX_PATH];
        ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, cwd), 0u);
        oldCwd_ = cwd;
        // With this folder and program path, the search's "current folder" is a/b/c and its
        // "program folder" is p/q/r/s.
        ASSERT_TRUE(SetCurrentDirectoryW(Utf8ToWide((root_ / "a/b/c").string()).c_str()));
        PlatformSetModuleFileName(Utf8ToWide((root_ / "p/q/r/s/trevolia.x86").string()).c_str());
        // An empty search path clears any path a previous test set.
        ASSERT_EQ(FWSetMediaSearchPath(L""), S_OK);
    }
    void TearDown() override {
        // The working folder is restored before the tree that held it is deleted, so the tree is
        // no longer in use.
        SetCurrentDirectoryW(oldCwd_.c_str());
        PlatformSetModuleFileName(nullptr);
        FWSetMediaSearchPath(L"");
        fs::remove_all(root_);
    }

    void Put(const std::string& relative) {
        fs::create_directories((root_ / relative).parent_path());
        // One byte is enough; only the file's existence matters to the search.
        std::ofstream(root_ / relative) << "x";
    }
    // The full path of what the search returned (candidates may be relative
    // and hold "..").
    static std::string Resolved(const wchar_t* found) {
        wchar_t full[MAX_PATH];
        // The full path is taken against the current folder a/b/c, so a candidate such as
        // "..\m.dat" resolves to a/b/m.dat.
        EXPECT_GT(GetFullPathNameW(found, MAX_PATH, full, nullptr), 0u);
        return PlatformNativePath(full);
    }
    std::string Native(const std::string& relative) const {
        // The expected path goes through the same PlatformNativePath as Resolved, so the two
        // compare as strings.
        return PlatformNativePath(Utf8ToWide((root_ / relative).string()).c_str());
    }

    fs::path root_;
    std::wstring oldCwd_;
};

TEST_F(MediaSearch, EachKindOfCandidateIsFound) {
    struct Case {
        const char* where;  // the only place the file exists
        const char* kind;
    };
    const Case cases[] = {
        {"a/b/c/m.dat", "the name itself"},
        {"a/b/m.dat", "parent of the current folder"},
        {"a/m.dat", "grandparent of the current folder"},
        {"p/q/r/s/m.dat", "program folder"},
        {"p/q/r/m.dat", "parent of the program folder"},
        {"p/q/m.dat", "grandparent of the program folder"},
        {"p/q/r/trevolia/m.dat", "base-name folder beside the program folder"},
        {"p/q/trevolia/m.dat", "base-name folder beside the program's parent"},
        {"a/b/c/media/m.dat", "media folder of the current folder"},
        {"p/q/r/s/media/m.dat", "media folder of the program folder"},
        {"p/q/trevolia/media/m.dat", "media folder in the base-name folder"},
        {"m.dat", "walk up from the current folder"},
        {"p/m.dat", "walk up from the program folder"},
        {"media/m.dat", "media folder on the walk up from the current folder"},
        {"p/media/m.dat", "media folder on the walk up from the program folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Each file is created alone and removed after its case, so only the place under test can
        // satisfy the search.
        Put(c.where);
        wchar_t found[MAX_PATH];
        EXPECT_EQ(FWFindMediaFileCch(found, MAX_PATH, L"m.dat"), S_OK);
        EXPECT_EQ(Resolved(found), Native(c.where));
        fs::remove(root_ / c.where);
    }
}

TEST_F(MediaSearch, EarlierCandidatesWin) {
    // Present everywhere: the order of the list decides.
    const char* order[] = {"a/b/c/m.dat",
                           "a/b/m.dat",
                           "a/m.dat",
                           "p/q/r/s/m.dat",
                           "p/q/r/m.dat",
                           "p/q/m.dat",
                           "p/q/r/trevolia/m.dat",
                           "p/q/trevolia/m.dat",
                           "a/b/c/media/m.dat",
                           "m.dat",
                           "p/m.dat",
                           "media/m.dat"};
    for (const char* where : order) Put(where);
    // Every place holds the file at first, and each round removes the winner. The next entry must
    // therefore beat every entry after it.
    for (const char* where : order) {
        SCOPED_TRACE(where);
        wchar_t found[MAX_PATH];
        ASSERT_EQ(FWFindMediaFileCch(found, MAX_PATH, L"m.dat"), S_OK);
        EXPECT_EQ(Resolved(found), Native(where));
        fs::remove(root_ / where);
    }
}

TEST_F(MediaSearch, ProgramNamesWithALeadingSeparatorFindTheDataBesideTheProgram) {
    Put("p/q/r/s/Data/c111.x");
    Put("p/q/r/s/Data/Bild1.bmp");
    wchar_t found[MAX_PATH];
    ASSERT_EQ(FWFindMediaFileCch(found, MAX_PATH, L"\\Data\\c111.x"), S_OK);
    EXPECT_EQ(Resolved(found), Native("p/q/r/s/Data/c111.x"));
    // "../Data/..." names are found through the "media\..\" candidates.
    ASSERT_EQ(FWFindMediaFileCch(found, MAX_PATH, L"../Data/Bild1.bmp"), S_OK);
    EXPECT_EQ(Resolved(found), Native("p/q/r/s/Data/Bild1.bmp"));
}

TEST_F(MediaSearch, TheSearchPathIsTriedAfterTheTypicalPlaces) {
    Put("elsewhere/m.dat");
    wchar_t found[MAX_PATH];
    // Before a search path is set, a file outside the searched places is not found.
    EXPECT_EQ(FWFindMediaFileCch(found, MAX_PATH, L"m.dat"), FWERR_MEDIANOTFOUND);
    const std::wstring elsewhere = Utf8ToWide((root_ / "elsewhere").string());
    ASSERT_EQ(FWSetMediaSearchPath(elsewhere.c_str()), S_OK);
    // The stored search path gains a trailing backslash.
    EXPECT_EQ(std::wstring(FWGetMediaSearchPath()), elsewhere + L"\\");
    ASSERT_EQ(FWFindMediaFileCch(found, MAX_PATH, L"m.dat"), S_OK);
    EXPECT_EQ(Resolved(found), Native("elsewhere/m.dat"));
    // The program folder still comes first.
    Put("p/q/r/s/m.dat");
    ASSERT_EQ(FWFindMediaFileCch(found, MAX_PATH, L"m.dat"), S_OK);
    EXPECT_EQ(Resolved(found), Native("p/q/r/s/m.dat"));
}

TEST_F(MediaSearch, InvalidArgumentsLeaveTheBufferUntouched) {
    struct Case {
        bool nullBuffer;
        int cch;
        const wchar_t* name;
    };
    // The cases are a null name, an empty name, a null buffer, and capacities of 9, 0 and -1. A
    // capacity of 9 is refused, yet 10 succeeds below for the same name. Each case starts with a
    // fresh "untouched" buffer to show that nothing was written.
    const Case cases[] = {{false, MAX_PATH, nullptr}, {false, MAX_PATH, L""}, {true, MAX_PATH, L"m.dat"},
                          {false, 9, L"m.dat"},       {false, 0, L"m.dat"},   {false, -1, L"m.dat"}};
    for (const Case& c : cases) {
        wchar_t buffer[MAX_PATH] = L"untouched";
        EXPECT_EQ(FWFindMediaFileCch(c.nullBuffer ? nullptr : buffer, c.cch, c.name), E_INVALIDARG);
        EXPECT_STREQ(buffer, L"untouched");
    }
    Put("a/b/c/m.dat");
    wchar_t buffer[10];
    EXPECT_EQ(FWFindMediaFileCch(buffer, 10, L"m.dat"), S_OK);
    // The first candidate is the name itself, found relative to the current folder, so the buffer
    // holds just "m.dat".
    EXPECT_STREQ(buffer, L"m.dat");
}

TEST_F(MediaSearch, NotFoundGivesTheNameBack) {
    wchar_t found[MAX_PATH] = L"junk";
    EXPECT_EQ(FWFindMediaFileCch(found, MAX_PATH, L"\\Data\\nowhere.x"), FWERR_MEDIANOTFOUND);
    // On failure the buffer is overwritten with the requested name, replacing "junk".
    EXPECT_STREQ(found, L"\\Data\\nowhere.x");
}

TEST_F(MediaSearch, ACandidateThatDoesNotFitIsSkippedNotCut) {
    // Cut to the buffer, the program-folder candidate "<dir>\abcdef" would
    // read "<dir>\abc", which exists; it must not be taken for the file.
    Put("p/q/r/s/abc");
    wchar_t dir[MAX_PATH];
    ASSERT_GT(GetFullPathNameW(Utf8ToWide((root_ / "p/q/r/s").string()).c_str(), MAX_PATH, dir, nullptr), 0u);
    // The capacity is the folder's length, plus one for the backslash, three for "abc" and one for
    // the terminator. For a 40-character folder that is 45, which holds "<dir>\abc" but not
    // "<dir>\abcdef".
    const int cch = static_cast<int>(wcslen(dir)) + 1 + 3 + 1;
    // Filling with '?' means no terminator lies in the buffer by chance.
    std::wstring buffer(static_cast<size_t>(cch), L'?');
    EXPECT_EQ(FWFindMediaFileCch(buffer.data(), cch, L"abcdef"), FWERR_MEDIANOTFOUND);
    EXPECT_STREQ(buffer.c_str(), L"abcdef");
}

TEST_F(MediaSearch, SearchPathThatCannotTakeItsSeparatorIsRefused) {
    EXPECT_EQ(FWSetMediaSearchPath(nullptr), E_INVALIDARG);
    ASSERT_EQ(FWSetMediaSearchPath(L"keep"), S_OK);
    const std::wstring tooLong(MAX_PATH - 1, L'x');
    // A string of MAX_PATH - 1 characters has no room left for the added separator, so the call
    // fails and the previous path "keep\" remains.
    EXPECT_EQ(FWSetMediaSearchPath(tooLong.c_str()), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_STREQ(FWGetMediaSearchPath(), L"keep\\");
}

}  // namespace
