// A desktop of a test's own: a private X server (PrivateDisplay) of
// 1280 x 1024 with a window manager (openbox), as a user has it, and the X
// tools that look at it and drive it: xprop and xwininfo (x11-utils), xdotool,
// and import (ImageMagick) for pictures of the whole screen. Under it windows
// get frames (_NET_FRAME_EXTENTS), full screen covers the screen, and Alt+F4,
// minimising and dragging a frame go through the window manager, which a bare
// X server does not have.
#pragma once

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "support/private_display.h"

extern char** environ;

namespace test_support {

// Standard output of a shell command (standard error is dropped).
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (p == nullptr) return out;
    char buf[512];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

// Asks again every 100 ms until the condition holds or the deadline passes;
// whether it held. Deadlines are generous: CI machines are busy.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// A top-level window as the window manager shows it, by the id xdotool
// prints.
struct WindowView {
    bool known = false;
    int x = 0, y = 0;           // client area's top-left corner on the screen
    int width = 0, height = 0;  // client area
    bool viewable = false;
    // _NET_FRAME_EXTENTS: left, right, top, bottom (all -1 when not set).
    int frame[4] = {-1, -1, -1, -1};
    std::string state;    // _NET_WM_STATE
    std::string actions;  // _NET_WM_ALLOWED_ACTIONS

    bool Framed() const { return frame[0] > 0 && frame[2] > frame[0]; }  // border and title bar
    bool FullScreen() const { return state.find("_NET_WM_STATE_FULLSCREEN") != std::string::npos; }
    bool Minimised() const { return state.find("_NET_WM_STATE_HIDDEN") != std::string::npos; }
    bool Resizable() const { return actions.find("_NET_WM_ACTION_RESIZE") != std::string::npos; }
};

// The number after "key" in a line of xwininfo or xprop output, or -1.
inline int NumberAfter(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return -1;
    return std::atoi(text.c_str() + at + key.size());
}

inline WindowView ViewOf(const std::string& window) {
    WindowView v;
    const std::string info = CommandOutput("xwininfo -id " + window);
    if (info.find("Width:") == std::string::npos) return v;
    v.known = true;
    v.x = NumberAfter(info, "Absolute upper-left X:");
    v.y = NumberAfter(info, "Absolute upper-left Y:");
    v.width = NumberAfter(info, "Width:");
    v.height = NumberAfter(info, "Height:");
    v.viewable = info.find("IsViewable") != std::string::npos;
    const std::string extents = CommandOutput("xprop -id " + window + " _NET_FRAME_EXTENTS");
    const size_t eq = extents.find(" = ");
    if (eq != std::string::npos) {
        std::sscanf(extents.c_str() + eq + 3, "%d, %d, %d, %d", &v.frame[0], &v.frame[1], &v.frame[2], &v.frame[3]);
    }
    v.state = CommandOutput("xprop -id " + window + " _NET_WM_STATE");
    v.actions = CommandOutput("xprop -id " + window + " _NET_WM_ALLOWED_ACTIONS");
    return v;
}

// The id of the visible window with exactly this title, waiting for it to
// appear; empty when none came.
inline std::string FindWindow(const std::string& title) {
    std::string id;
    WaitUntil([&] {
        id = CommandOutput("xdotool search --onlyvisible --name '^" + title + "$'");
        return !id.empty();
    });
    return id.substr(0, id.find('\n'));
}

// A picture of the whole screen, as the user sees it, written to file (PNG).
inline bool CaptureScreen(const std::string& file) {
    return std::system(("import -window root '" + file + "' 2>/dev/null").c_str()) == 0;
}

class WindowManagerDisplay {
public:
    static constexpr int kWidth = 1280;
    static constexpr int kHeight = 1024;

    // Whether openbox and the tools above are installed.
    static bool ToolsPresent() {
        return std::system(
                   "for t in openbox xprop xwininfo xdotool import; do command -v $t >/dev/null || exit 1; "
                   "done") == 0;
    }

    WindowManagerDisplay() : display_("1280x1024x24") {
        if (!display_.Ok()) return;
        // The window manager's own defaults, whatever the user configured.
        char arg0[] = "openbox", arg1[] = "--sm-disable", arg2[] = "--config-file", arg3[] = "/etc/xdg/openbox/rc.xml";
        char* argv[] = {arg0, arg1, arg2, arg3, nullptr};
        if (std::system("test -r /etc/xdg/openbox/rc.xml") != 0) argv[2] = nullptr;
        // Managing once it names itself on the root window. A window manager
        // that ended before that (seen once on a busy machine) is started
        // again, once.
        for (int attempt = 0; attempt < 2 && !ok_; ++attempt) {
            if (attempt > 0 && !WindowManagerEnded()) break;  // running, yet not managing: no second one
            if (!StartWindowManager(argv)) return;
            ok_ = WaitUntil([this] {
                      return CommandOutput("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") !=
                                 std::string::npos ||
                             WindowManagerEnded();
                  }) &&
                  !WindowManagerEnded();
        }
    }
    ~WindowManagerDisplay() {
        if (wm_ > 0) {
            kill(wm_, SIGTERM);
            waitpid(wm_, nullptr, 0);
        }
    }
    WindowManagerDisplay(const WindowManagerDisplay&) = delete;
    WindowManagerDisplay& operator=(const WindowManagerDisplay&) = delete;

    // Whether the server runs, DISPLAY names it and the window manager
    // manages it.
    bool Ok() const { return ok_; }
    // What went wrong, for a test's failure message.
    std::string Problem() const {
        if (ok_) return "";
        if (!display_.Ok()) return "Xvfb did not start";
        if (wm_ == 0) return "openbox did not start";
        return "openbox does not manage the display";
    }

private:
    bool StartWindowManager(char** argv) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const bool started = posix_spawnp(&wm_, "openbox", &actions, nullptr, argv, environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        if (!started) wm_ = 0;
        return started;
    }
    // Whether the window manager has ended (and is reaped).
    bool WindowManagerEnded() {
        if (wm_ <= 0) return true;
        if (waitpid(wm_, nullptr, WNOHANG) != wm_) return false;
        wm_ = 0;
        return true;
    }

    PrivateDisplay display_;
    pid_t wm_ = 0;
    bool ok_ = false;
};

}  // namespace test_support
