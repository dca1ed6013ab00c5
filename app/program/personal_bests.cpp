/*
 * Keeps the best solve time and fewest moves in a three-line text file of header, time and moves.
 * RecordSolve reads the old record, takes the smaller time and the smaller move count, and writes
 * the result back. Writing goes to a ".tmp" file, which is flushed, renamed over the target, and
 * then its folder is flushed. Every failure becomes a one-line message in *pProblem and never a
 * thrown error.
 */
#include "app/program/personal_bests.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

constexpr char kHeader[] = "trevolia personal bests 1";
// Larger files are not ours.
constexpr size_t kMaxFileSize = 4096;

// Reads errno when called, so it must come straight after the call that failed.
std::string Reason(const char* what, const std::string& path) {
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// For example, "/a/b" gives "/a", "/b" gives "/", and "b" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash == 0 ? 1 : slash);
}

// mkdir -p, private to the user as the XDG folders are.
bool MakeFolders(const std::string& folder, std::string* pProblem) {
    // Makes each prefix ending before a '/' and then the whole path. "/x/y" makes "/x" then
    // "/x/y", and i starting at 1 skips the bare root.
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i < folder.size() && folder[i] != '/') continue;
        const std::string part = folder.substr(0, i);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            *pProblem = Reason("cannot make the folder", part);
            return false;
        }
    }
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // A write interrupted by a signal is retried, and a partial write continues from where it
        // stopped. A zero-byte write counts as failure so the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// One "name value" line; false unless it is exactly that.
template <typename T>
bool ReadField(std::istream& in, const char* name, T* pValue) {
    std::string line;
    if (!std::getline(in, line)) return false;
    std::istringstream fields(line);
    std::string key;
    T value{};
    std::string rest;
    // The key must match, the value must parse as T, and nothing may follow. "time 83.4 s" fails.
    if (!(fields >> key >> value) || key != name || (fields >> rest)) return false;
    *pValue = value;
    return true;
}

}  // namespace

std::string PersonalBestsPath() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state != nullptr && state[0] == '/') return std::string(state) + "/trevolia/bests";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/state/trevolia/bests";
    return {};
}

BestsFile ReadPersonalBests(const std::string& path, PersonalBests* pBests, std::string* pProblem) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            *pProblem = "none yet in " + path;
            return BestsFile::Missing;
        }
        *pProblem = Reason("cannot read", path);
        return BestsFile::Damaged;
    }
    // Reads one byte past kMaxFileSize, so an oversized file shows as size greater than
    // kMaxFileSize and is rejected below.
    std::string text(kMaxFileSize + 1, '\0');
    size_t size = 0;
    while (size < text.size()) {
        const ssize_t n = read(fd, text.data() + size, text.size() - size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        size += static_cast<size_t>(n);
    }
    close(fd);
    text.resize(size);
    std::istringstream lines(text);

    std::string header;
    PersonalBests bests{};
    // Parsed as 64-bit with -1 as the default, so negative or too-large counts are caught before
    // narrowing to int32_t.
    int64_t nMoves = -1;
    std::string extra;
    const bool bOk = size <= kMaxFileSize && std::getline(lines, header) && header == kHeader &&
                     ReadField(lines, "time", &bests.fTime) && ReadField(lines, "moves", &nMoves) &&
                     !std::getline(lines, extra);
    // Rejects NaN, infinite and negative times, as well as any fourth line.
    if (!bOk || !std::isfinite(bests.fTime) || bests.fTime < 0.0 || nMoves < 0 || nMoves > INT32_MAX) {
        *pProblem = path + " is damaged";
        return BestsFile::Damaged;
    }
    bests.nMoves = static_cast<int32_t>(nMoves);
    *pBests = bests;
    return BestsFile::Found;
}

bool WritePersonalBests(const std::string& path, const PersonalBests& bests, std::string* pProblem) {
    const std::string folder = FolderOf(path);
    if (!MakeFolders(folder, pProblem)) return false;

    char text[128];
    std::snprintf(text, sizeof text, "%s\ntime %.6f\nmoves %ld\n", kHeader, bests.fTime,
                  static_cast<long>(bests.nMoves));
    const std::string temp = path + ".tmp";
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        *pProblem = Reason("cannot write", temp);
        return false;
    }
    const bool bWritten = WriteAll(fd, text) && fsync(fd) == 0;
    // The message is built before close runs, since close may change errno.
    const std::string writeProblem = bWritten ? std::string() : Reason("cannot write", temp);
    // A close failure is reported only when the write itself succeeded, so the first error is the
    // one kept.
    if (close(fd) != 0 && bWritten) {
        *pProblem = Reason("cannot write", temp);
        unlink(temp.c_str());
        return false;
    }
    if (!bWritten) {
        *pProblem = writeProblem;
        unlink(temp.c_str());
        return false;
    }
    if (rename(temp.c_str(), path.c_str()) != 0) {
        *pProblem = Reason("cannot replace", path);
        unlink(temp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the folder.
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened or synced does not fail the write, because the rename has
    // already happened.
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    return true;
}

SolveVerdict RecordSolve(const std::string& path, double fTime, int32_t nMoves, std::string* pProblem) {
    pProblem->clear();
    // With no readable record, this solve itself becomes the record and counts as a new best.
    SolveVerdict verdict{true, {fTime, nMoves}};
    if (path.empty()) {
        *pProblem = "no place for them: neither XDG_STATE_HOME nor HOME is set";
        return verdict;
    }

    PersonalBests old{};
    std::string readProblem;
    const BestsFile file = ReadPersonalBests(path, &old, &readProblem);
    if (file == BestsFile::Found) {
        // For example, an old record of 80 s and 60 moves against a new solve of 90 s and 55 moves
        // gives a new best with record {80 s, 55 moves}.
        verdict.bNewBest = fTime < old.fTime || nMoves < old.nMoves;
        verdict.record = {std::fmin(fTime, old.fTime), nMoves < old.nMoves ? nMoves : old.nMoves};
        // The file is rewritten only when something improved.
        if (!verdict.bNewBest) return verdict;
    } else {
        *pProblem = readProblem;
        // A Missing file just keeps the "none yet" message. A Damaged file is moved aside so that
        // the new record does not overwrite it.
        if (file == BestsFile::Damaged && std::rename(path.c_str(), (path + ".damaged").c_str()) == 0)
            *pProblem += "; kept as " + path + ".damaged";
    }

    std::string writeProblem;
    if (!WritePersonalBests(path, verdict.record, &writeProblem))
        *pProblem += (pProblem->empty() ? "" : "; ") + writeProblem;
    return verdict;
}
