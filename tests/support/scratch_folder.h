// A fresh folder for a test, and folders that refuse writes (a read-only one,
// a full disk) for the tests of what the program does then. A full disk is a
// small tmpfs, which needs the right to mount (root, as on CI): Ok() says
// whether the folder is what it should be, Why() why not, so that a test can
// skip with that message.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// A new, empty folder for the running test: <tmp>/<prefix>-<pid>-<test>.
inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// The names of the files in a folder, sorted.
inline std::vector<std::string> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ScratchFolder {
public:
    enum class Kind {
        ReadOnly,  // a read-only tmpfs as root; a folder without write permission otherwise
        Full,      // a 16 KiB tmpfs: no picture of a frame fits
    };

    // Makes the folder; files put in before Seal() stay there.
    ScratchFolder(std::filesystem::path folder, Kind kind) : folder_(std::move(folder)), kind_(kind) {
        std::filesystem::create_directories(folder_);
        if (geteuid() != 0 && kind_ == Kind::ReadOnly) return;  // Seal() takes the permission away
        if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, "size=16k,mode=0777") != 0) {
            why_ = std::string("cannot mount a tmpfs (") + std::strerror(errno) + "): needs root";
            return;
        }
        mounted_ = true;
    }
    ~ScratchFolder() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
        std::error_code ignored;
        std::filesystem::permissions(folder_, std::filesystem::perms::owner_all, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // From now on the folder refuses what its kind refuses.
    void Seal() {
        if (kind_ != Kind::ReadOnly || !why_.empty()) return;
        if (!mounted_) {
            std::filesystem::permissions(folder_,
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            return;
        }
        if (mount("tmpfs", folder_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=16k") != 0)
            why_ = std::string("cannot make the tmpfs read-only (") + std::strerror(errno) + ")";
    }

    bool Ok() const { return why_.empty(); }
    const std::string& Why() const { return why_; }
    const std::filesystem::path& Path() const { return folder_; }

    std::vector<std::string> Files() const { return FilesIn(folder_); }

private:
    std::filesystem::path folder_;
    Kind kind_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace test_support
