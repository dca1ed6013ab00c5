// The connection to the display: whether windows can be seen at all, and
// what happens when the connection is lost.
//
// No display: without an X server or a Wayland compositor to talk to, SDL
// falls back to its offscreen driver (or runs the dummy one when asked):
// windows exist and draw, but nobody sees them.
//
// Without XDG_RUNTIME_DIR no Wayland compositor can be found by name, and
// SDL does not try.
//
// A lost X connection: Xlib calls its I/O error handler, which must not
// return. Xlib's own handler calls exit(), which runs the exit handlers and
// the static destructors; they shut the windows, SDL and the GL context down
// through the connection that is gone, and the process crashes on the way
// out. This layer's handler says what happened in one line and ends the
// process at once with exit code 1, running nothing else. Files are written
// between display calls, never during one, so none is left half-written; and
// without the display there is nothing left to show or to read back.
#include <SDL2/SDL.h>
#include <X11/Xlib.h>
#include <errno.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/window/sdl_window_internal.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

namespace {

bool IsSet(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Writes the line with one write() and ends the process; no exit handler,
// no destructor and no stdio buffer runs after the display is gone.
[[noreturn]] int ReportLostDisplay(Display* display) {
    const char* name = display != nullptr ? DisplayString(display) : nullptr;
    char line[512];
    const int n = std::snprintf(line, sizeof line,
                                "%s: lost the connection to the display %s (the X server closed it or stopped)\n",
                                program_invocation_short_name, name != nullptr ? name : "");
    if (n > 0) {
        const ssize_t written = write(STDERR_FILENO, line, static_cast<size_t>(n) < sizeof line ? n : sizeof line - 1);
        (void)written;  // nothing else can be said
    }
    _exit(1);
}

}  // namespace

namespace platform_detail {

bool HeadlessVideoDriver() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

void SkipUnreachableWayland() {
    // Where no Wayland compositor can be named, SDL's attempt to reach one
    // only makes the Wayland library print an error of its own about
    // XDG_RUNTIME_DIR; every other driver is still tried, in SDL's order. A
    // driver the user chose in SDL_VIDEODRIVER wins over this hint.
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (IsSet("WAYLAND_SOCKET") || IsSet("XDG_RUNTIME_DIR") || (wayland != nullptr && wayland[0] == '/')) return;
    std::string drivers;
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const char* driver = SDL_GetVideoDriver(i);
        if (driver == nullptr || std::strcmp(driver, "wayland") == 0) continue;
        if (!drivers.empty()) drivers += ',';
        drivers += driver;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

void WatchDisplayConnection() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver != nullptr && std::strcmp(driver, "x11") == 0) XSetIOErrorHandler(&ReportLostDisplay);
}

}  // namespace platform_detail

bool PlatformHasDisplay() { return PlatformInitVideo() && !platform_detail::HeadlessVideoDriver(); }

std::string PlatformNoDisplayReason() {
    if (IsSet("SDL_VIDEODRIVER") && (!SDL_WasInit(SDL_INIT_VIDEO) || platform_detail::HeadlessVideoDriver()))
        return std::string("SDL_VIDEODRIVER is ") + std::getenv("SDL_VIDEODRIVER");
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) return "DISPLAY is not set";
    if (IsSet("DISPLAY")) return std::string("cannot open the display ") + std::getenv("DISPLAY");
    return std::string("cannot open the Wayland display ") + std::getenv("WAYLAND_DISPLAY");
}
