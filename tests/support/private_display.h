// An X server of a test's own (Xvfb), so that a test that clicks and types
// into a program's window meets no other test's windows: while it lives,
// DISPLAY names it for this process and every program it starts.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

extern char** environ;

namespace test_support {

class PrivateDisplay {
public:
    // screen: width x height x depth, as Xvfb's -screen takes it.
    explicit PrivateDisplay(const char* screen = "1024x768x24") {
        int fds[2];
        if (pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The read end goes first: it may be descriptor 3 itself.
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string geometry = screen;
        char arg0[] = "Xvfb", arg1[] = "-displayfd", arg2[] = "3", arg3[] = "-screen", arg4[] = "0",
             arg6[] = "-nolisten", arg7[] = "tcp";
        char* argv[] = {arg0, arg1, arg2, arg3, arg4, geometry.data(), arg6, arg7, nullptr};
        const bool started = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (!started) {
            close(fds[0]);
            pid_ = 0;
            return;
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        const char* old = std::getenv("DISPLAY");
        if (old != nullptr) oldDisplay_ = old;
        hadDisplay_ = old != nullptr;
        setenv("DISPLAY", (":" + number).c_str(), 1);
        ok_ = true;
    }
    ~PrivateDisplay() {
        if (ok_) {
            if (hadDisplay_)
                setenv("DISPLAY", oldDisplay_.c_str(), 1);
            else
                unsetenv("DISPLAY");
        }
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // Whether the server runs and DISPLAY names it.
    bool Ok() const { return ok_; }

private:
    pid_t pid_ = 0;
    bool ok_ = false;
    bool hadDisplay_ = false;
    std::string oldDisplay_;
};

}  // namespace test_support
