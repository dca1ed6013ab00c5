/*
 * Creates a unique temporary file beside the target with mkostemp, sets its permissions, writes
 * and fsyncs the bytes, closes it, renames it over the target and finally fsyncs the folder. Fail
 * removes the temporary file on each error after it exists.
 */
#include "platform/base/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// Loops because write may take fewer bytes than asked and EINTR is retried. A zero-byte write is
// reported as ENOSPC, so the caller's strerror text reads as a full disk.
bool WriteFully(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Examples: "a/b.txt" gives "a", "/x" gives "/", and "x" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The umask can only be read by setting it, so it is set to 0 and restored at once.
mode_t CurrentUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Returns false so that callers can return its result directly.
bool Fail(std::string* error, const char* what, const std::string& path, int err, const char* temp = nullptr) {
    if (temp != nullptr) unlink(temp);
    if (error != nullptr) *error = std::string("cannot ") + what + " " + path + ": " + std::strerror(err);
    return false;
}

}  // namespace

bool WriteFileWhole(const std::string& path, const void* data, size_t size, unsigned mode, std::string* error) {
    const std::string folder = FolderOf(path);
    std::string pattern = path + ".XXXXXX";
    std::vector<char> temp(pattern.begin(), pattern.end());
    temp.push_back('\0');

    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Fail(error, "write into the folder", folder, errno);
    // Example: mode 0644 with umask 022 gives 0644, and with umask 077 gives 0600.
    if (fchmod(fd, static_cast<mode_t>(mode) & ~CurrentUmask()) != 0 ||
        !WriteFully(fd, static_cast<const char*>(data), size) || fsync(fd) != 0) {
        // errno is saved before close, which can overwrite it.
        const int err = errno;
        close(fd);
        return Fail(error, "write", path, err, temp.data());
    }
    if (close(fd) != 0) return Fail(error, "write", path, errno, temp.data());
    if (rename(temp.data(), path.c_str()) != 0) return Fail(error, "replace", path, errno, temp.data());

    // Make the rename itself durable.
    const int dfd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced still returns true, because the rename has already
    // taken effect.
    if (dfd >= 0) {
        fsync(dfd);
        close(dfd);
    }
    return true;
}
