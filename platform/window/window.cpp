// Windows: classes, the table of live windows, geometry, placement, styles and
// monitors, over SDL windows.
//
// Sizes: SDL positions and sizes a window by its client area; the window
// manager draws the frame outside it. The outer ("window") rectangle of this
// layer is the client rectangle grown by the frame the window manager reports
// for the window (SDL_GetWindowBordersSize). AdjustWindowRect, which has no
// window, uses the frame last reported for any decorated window (none before
// the first one is mapped, and none on drivers without frames), and every call
// that takes an outer size subtracts the same frame, so that
// AdjustWindowRect followed by SetWindowPos gives exactly the client size asked.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/format.h"
#include "platform/window/sdl_window_internal.h"
#include "platform/window/system.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

struct PlatformModule {
    int unused;
};
struct PlatformMonitor {
    int display;
};

namespace {

// HRESULTs that CreateWindowW leaves in g_system.lastError when the class is not registered or the
// window cannot be made.
constexpr HRESULT kErrorClassNotFound = MAKE_HRESULT(1, FACILITY_SYSTEM, 1407);
constexpr HRESULT kErrorCreateFailed = MAKE_HRESULT(1, FACILITY_SYSTEM, 1004);
// Bounds the monitor handle array. A display at index 16 or above gets no HMONITOR, and
// MonitorFromPoint never looks past this count.
constexpr int kMaxMonitors = 16;

// Keeps the caller's class name spelled as given. The map key is a lowercased copy, and the stored
// WNDCLASSW's name pointer is aimed at this string.
struct WindowClass {
    WNDCLASSW cls;
    std::wstring name;
};

// Registered classes keyed by lowercase name, so lookups ignore case. The function-local static is
// built on first use.
std::map<std::wstring, WindowClass>& Classes() {
    static std::map<std::wstring, WindowClass> classes;
    return classes;
}

// Owns every live window. An HWND is the address of its PlatformWindow. unique_ptr keeps that
// address fixed when the vector grows or other entries are erased.
std::vector<std::unique_ptr<PlatformWindow>>& Table() {
    static std::vector<std::unique_ptr<PlatformWindow>> table;
    return table;
}

// The window system's own state beside the window and class tables.
struct WindowSystem {
    PlatformModule module = {0};
    PlatformMonitor monitors[kMaxMonitors];
    HRESULT lastError = S_OK;
    // The last nonzero frame any decorated window reported, as left, top, right, bottom.
    // AdjustWindowRect and CreateWindowW, which have no window to ask, use this.
    RECT knownInsets = {0, 0, 0, 0};
    // Set only after SDL's video subsystem started. Cleared at exit, so a later PlatformInitVideo
    // does not take the stopped subsystem for a running one.
    bool videoReady = false;
} g_system;

// Lowercases each character with towlower. "MainWnd" and "MAINWND" give the same key, both for
// registration and for lookup.
std::wstring ClassKey(const wchar_t* name) {
    std::wstring key = name;
    for (auto& c : key) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    return key;
}

// Any style without WS_POPUP counts as framed. It gets an SDL border, and resizing if
// WS_THICKFRAME is also set.
bool Decorated(DWORD style) { return (style & WS_POPUP) == 0; }

// Pushes the style word into SDL. Resizing is allowed only for a framed window that has
// WS_THICKFRAME, matching the flags CreateWindowW chooses.
void ApplyStyle(PlatformWindow* w) {
    bool decorated = Decorated(w->style);
    SDL_SetWindowBordered(w->sdl, decorated ? SDL_TRUE : SDL_FALSE);
    SDL_SetWindowResizable(w->sdl, (decorated && (w->style & WS_THICKFRAME)) ? SDL_TRUE : SDL_FALSE);
}

void ApplyTopmost(PlatformWindow* w) {
    SDL_SetWindowAlwaysOnTop(w->sdl, (w->exStyle & WS_EX_TOPMOST) ? SDL_TRUE : SDL_FALSE);
}

// The handle for a display index is the address of its slot in g_system.monitors. The index is
// written into the slot on each call. An index out of range, or at or beyond the current display
// count, gives null.
HMONITOR MonitorOf(int display) {
    if (display < 0 || display >= kMaxMonitors || display >= PlatformDisplayCount()) return nullptr;
    g_system.monitors[display].display = display;
    return &g_system.monitors[display];
}

// The reverse of MonitorOf, by comparing addresses. Any pointer not into the array, null included,
// gives -1.
int DisplayOf(HMONITOR monitor) {
    for (int i = 0; i < kMaxMonitors; ++i) {
        if (monitor == &g_system.monitors[i]) return i;
    }
    return -1;
}

// Squared distance from a point to the nearest pixel of r. The rectangle covers x to x+w-1. For r
// = {0,0,1920,1080} and p = (2000,500): dx = 2000-1919 = 81, dy = 0, result 6561. A point inside
// gives 0. The 64-bit result keeps large offsets from overflowing.
int64_t DistanceSquared(const SDL_Rect& r, POINT p) {
    int64_t dx = 0, dy = 0;
    if (p.x < r.x)
        dx = r.x - p.x;
    else if (p.x >= r.x + r.w)
        dx = p.x - (r.x + r.w - 1);
    if (p.y < r.y)
        dy = r.y - p.y;
    else if (p.y >= r.y + r.h)
        dy = p.y - (r.y + r.h - 1);
    return dx * dx + dy * dy;
}

// Applies a new show state and reports the resulting WM_SIZE at once.
void SetShowState(HWND hwnd, PlatformWindow* w, bool minimized, bool maximized) {
    // The flags change before the size is read, because ClientSize reports 0 by 0 for a minimized
    // window. A minimize therefore reports SIZE_MINIMIZED with zero size.
    w->minimized = minimized;
    w->maximized = maximized;
    int cw = 0, ch = 0;
    platform_detail::ClientSize(w, &cw, &ch);
    platform_detail::NotifySize(hwnd, platform_detail::CurrentSizeKind(w), cw, ch);
}

}  // namespace

namespace platform_detail {

// Linear search by address. Any HWND, stale or foreign, can be passed safely and gives null unless
// it is still in the table. Every public call goes through this before touching the window.
PlatformWindow* Lookup(HWND window) {
    if (window == nullptr) return nullptr;
    for (auto& w : Table()) {
        if (w.get() == window) return w.get();
    }
    return nullptr;
}

// Maps an SDL window id back to its window. Id 0 gives null.
PlatformWindow* LookupSdlId(uint32_t id) {
    if (id == 0) return nullptr;
    for (auto& w : Table()) {
        if (w->sdlId == id) return w.get();
    }
    return nullptr;
}

size_t WindowCount() { return Table().size(); }

// No range check. i must be below WindowCount().
HWND WindowAt(size_t i) { return Table()[i].get(); }

std::vector<HWND> AllWindows() {
    std::vector<HWND> all;
    for (auto& w : Table()) all.push_back(w.get());
    return all;
}

// Gives the frame around the client area. Popup and full-screen windows have none. Otherwise the
// window manager's border sizes are read, and the cache is updated when they are nonzero. The
// cache is then returned. So a window whose borders are not yet known gets the last frame seen on
// any window, and with w null only the cache is used.
RECT FrameInsets(const PlatformWindow* w, DWORD style) {
    RECT none = {0, 0, 0, 0};
    if (!Decorated(style)) return none;
    if (w != nullptr && w->sdl != nullptr) {
        if (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN) return none;
        int top = 0, left = 0, bottom = 0, right = 0;
        if (SDL_GetWindowBordersSize(w->sdl, &top, &left, &bottom, &right) == 0 && (top | left | bottom | right) != 0) {
            g_system.knownInsets = {left, top, right, bottom};
        }
    }
    return g_system.knownInsets;
}

// SDL's window position is the top-left corner of the client area in screen coordinates.
POINT ClientOrigin(const PlatformWindow* w) {
    POINT p = {0, 0};
    if (w != nullptr && w->sdl != nullptr) SDL_GetWindowPosition(w->sdl, &p.x, &p.y);
    return p;
}

// Zero by zero while minimized, as WM_SIZE and GetClientRect report it. Otherwise the SDL client
// size.
void ClientSize(const PlatformWindow* w, int* width, int* height) {
    *width = 0;
    *height = 0;
    if (w == nullptr || w->sdl == nullptr || w->minimized) return;
    SDL_GetWindowSize(w->sdl, width, height);
}

WPARAM CurrentSizeKind(const PlatformWindow* w) {
    if (w->minimized) return SIZE_MINIMIZED;
    if (w->maximized) return SIZE_MAXIMIZED;
    return SIZE_RESTORED;
}

// Records the outer rectangle only while the window is in its normal state, not minimized,
// maximized or full screen. The rectangle GetWindowPlacement returns is therefore the one a
// restore goes back to.
void RememberNormalRect(PlatformWindow* w) {
    if (w->minimized || w->maximized || w->sdl == nullptr) return;
    if (SDL_GetWindowFlags(w->sdl) & SDL_WINDOW_FULLSCREEN) return;
    RECT r;
    if (GetWindowRect(w, &r)) w->normalRect = r;
}

}  // namespace platform_detail

using namespace platform_detail;

namespace {

// At exit: SDL is shut down, which destroys the windows still open and
// closes its connections to the display and the session bus. As at the end
// of any process, the windows go without WM_DESTROY: no window procedure
// runs while the program's objects are being destroyed. Calls into SDL after
// this (such as deleting a GL context) find it stopped and do nothing.
void ShutDownVideo() {
    // The flag is cleared before SDL_Quit, so nothing takes video as still running during or after
    // shutdown.
    g_system.videoReady = false;
    SDL_Quit();
}

}  // namespace

// --- SDL access ------------------------------------------------------------------

bool PlatformInitVideo() {
    // Both checks must hold. If SDL's video subsystem was stopped elsewhere, the flag alone would
    // not report it as ready.
    if (g_system.videoReady && SDL_WasInit(SDL_INIT_VIDEO)) return true;
    // Closing the last window is an ordinary WM_CLOSE for the program, not a
    // quit event of its own; SIGINT/SIGTERM still arrive as SDL_QUIT.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // A click that activates the window is also a click into it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SkipUnreachableWayland();
    // Runs after the hints, because SDL reads them while starting the subsystem.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        OutputDebugStringA("Platform: the video system cannot start: ");
        OutputDebugStringA(SDL_GetError());
        OutputDebugStringA("\n");
        return false;
    }
    g_system.videoReady = true;
    WatchDisplayConnection();
    // atexit is registered once for the process, even when video is started again later.
    static bool cleanupRegistered = false;
    if (!cleanupRegistered) {
        cleanupRegistered = true;
        std::atexit(&ShutDownVideo);
    }
    return true;
}

SDL_Window* PlatformSdlWindow(HWND window) {
    PlatformWindow* w = Lookup(window);
    return w ? w->sdl : nullptr;
}

HWND PlatformWindowFromSdl(SDL_Window* window) {
    if (window == nullptr) return nullptr;
    // Goes through the SDL window id, so an SDL window not created here gives null.
    return LookupSdlId(SDL_GetWindowID(window));
}

// The result of the last CreateWindowW call. S_OK after a success.
HRESULT GetLastErrorHR() { return g_system.lastError; }

// --- classes ---------------------------------------------------------------------

HRESULT RegisterClassW(const WNDCLASSW* windowClass) {
    // A class needs a nonempty name and a window procedure. Anything else is refused before the
    // table is touched.
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr || windowClass->lpszClassName[0] == 0 ||
        windowClass->lpfnWndProc == nullptr) {
        return E_INVALIDARG;
    }
    std::wstring key = ClassKey(windowClass->lpszClassName);
    // Names are compared without case, so registering "Main" after "MAIN" is a duplicate.
    if (Classes().count(key) != 0) return ERROR_CLASS_ALREADY_EXISTS_HR;
    WindowClass entry;
    entry.cls = *windowClass;
    entry.name = windowClass->lpszClassName;
    // Menus are never created on this platform, so the menu name is dropped.
    entry.cls.lpszMenuName = nullptr;
    auto it = Classes().emplace(key, std::move(entry)).first;
    // Points the stored class at its own copy of the name, not at the caller's buffer. Map nodes
    // do not move, so the pointer stays valid while the class is registered.
    it->second.cls.lpszClassName = it->second.name.c_str();
    return S_OK;
}

bool UnregisterClassW(const wchar_t* className, HINSTANCE) {
    if (className == nullptr) return false;
    std::wstring key = ClassKey(className);
    auto it = Classes().find(key);
    if (it == Classes().end()) return false;
    for (auto& w : Table()) {
        // A class stays registered while any live window was created from it.
        if (ClassKey(w->className.c_str()) == key) return false;  // still in use
    }
    Classes().erase(it);
    return true;
}

// --- creation and destruction -------------------------------------------------------

HWND CreateWindowW(const wchar_t* className, const wchar_t* title, DWORD style, int x, int y, int width, int height,
                   HWND, HMENU, HINSTANCE, void* param) {
    if (className == nullptr) {
        g_system.lastError = E_INVALIDARG;
        return nullptr;
    }
    auto cls = Classes().find(ClassKey(className));
    if (cls == Classes().end()) {
        g_system.lastError = kErrorClassNotFound;
        return nullptr;
    }
    if (!PlatformInitVideo()) {
        g_system.lastError = kErrorCreateFailed;
        return nullptr;
    }
    // No window exists yet, so the frame comes from the cache. The requested outer size becomes a
    // client size: width 800 with a 1-pixel frame on each side gives 798. CW_USEDEFAULT gives a
    // 640 by 480 client area directly.
    RECT insets = FrameInsets(nullptr, style);
    int cw = (width == CW_USEDEFAULT) ? 640 : width - insets.left - insets.right;
    int ch = (height == CW_USEDEFAULT) ? 480 : height - insets.top - insets.bottom;
    // A frame larger than the requested size would give zero or negative sizes. The client area is
    // at least 1 by 1.
    cw = std::max(cw, 1);
    ch = std::max(ch, 1);
    bool defaultPos = (x == CW_USEDEFAULT || y == CW_USEDEFAULT);
    // Moves the client origin right and down by the frame, so the outer top-left corner lands on
    // the x and y asked for.
    int sx = defaultPos ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x + insets.left;
    int sy = defaultPos ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y + insets.top;

    // Created hidden whatever the style. WS_VISIBLE is honoured by the ShowWindow call after
    // WM_CREATE.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
    if (!Decorated(style))
        flags |= SDL_WINDOW_BORDERLESS;
    else if (style & WS_THICKFRAME)
        flags |= SDL_WINDOW_RESIZABLE;

    std::string utf8Title = WideToUtf8(title ? title : L"");
    SDL_Window* sdl = SDL_CreateWindow(utf8Title.c_str(), sx, sy, cw, ch, flags);
    if (sdl == nullptr) {
        OutputDebugStringA("Platform: SDL_CreateWindow failed: ");
        OutputDebugStringA(SDL_GetError());
        OutputDebugStringA("\n");
        g_system.lastError = kErrorCreateFailed;
        return nullptr;
    }
    auto owned = std::make_unique<PlatformWindow>();
    PlatformWindow* w = owned.get();
    w->sdl = sdl;
    w->sdlId = SDL_GetWindowID(sdl);
    w->proc = cls->second.cls.lpfnWndProc;
    w->className = cls->second.name;
    w->classStyle = cls->second.cls.style;
    w->classCursor = cls->second.cls.hCursor;
    // The show-state bits are kept in the visible, minimized and maximized flags, not in the style
    // word. GWL_STYLE adds them back on reading.
    w->style = style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
    w->title = title ? title : L"";
    // The window goes into the table before any message is sent, so SendMessageW and Lookup find
    // it from inside the window procedure.
    Table().push_back(std::move(owned));

    // The window procedure gives the tracking limits before anything else.
    MINMAXINFO mmi = {};
    SDL_Rect desk = {0, 0, 0, 0};
    // The maximized size offered to the procedure is display 0's bounds. It stays zero if SDL
    // cannot report them.
    SDL_GetDisplayBounds(0, &desk);
    mmi.ptMaxSize = {desk.w, desk.h};
    mmi.ptMaxPosition = {desk.x, desk.y};
    mmi.ptMinTrackSize = {1, 1};
    mmi.ptMaxTrackSize = {32767, 32767};
    SendMessageW(w, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    // The procedure may have destroyed the window while handling WM_GETMINMAXINFO. Creation then
    // fails.
    if (Lookup(w) == nullptr) {
        g_system.lastError = kErrorCreateFailed;
        return nullptr;
    }
    // The tracking limits are outer sizes and are converted to client sizes. A limit is set in SDL
    // only when it narrows the defaults of 1 and 32767, and the maximum is never below the
    // minimum.
    int minW = std::max(1, static_cast<int>(mmi.ptMinTrackSize.x - insets.left - insets.right));
    int minH = std::max(1, static_cast<int>(mmi.ptMinTrackSize.y - insets.top - insets.bottom));
    if (minW > 1 || minH > 1) SDL_SetWindowMinimumSize(sdl, minW, minH);
    if (mmi.ptMaxTrackSize.x < 32767 || mmi.ptMaxTrackSize.y < 32767) {
        SDL_SetWindowMaximumSize(sdl,
                                 std::max(minW, static_cast<int>(mmi.ptMaxTrackSize.x - insets.left - insets.right)),
                                 std::max(minH, static_cast<int>(mmi.ptMaxTrackSize.y - insets.top - insets.bottom)));
    }
    RememberNormalRect(w);
    {
        // Seeds the last reported size and position with the window's actual state.
        int cw2 = 0, ch2 = 0;
        SDL_GetWindowSize(sdl, &cw2, &ch2);
        w->lastSizeKind = SIZE_RESTORED;
        w->lastSizeW = cw2;
        w->lastSizeH = ch2;
        POINT o = ClientOrigin(w);
        w->lastMoveX = o.x;
        w->lastMoveY = o.y;
    }

    CREATESTRUCTW cs = {};
    cs.lpCreateParams = param;
    cs.x = x;
    cs.y = y;
    cs.cx = width;
    cs.cy = height;
    cs.style = style;
    cs.lpszName = w->title.c_str();
    cs.lpszClass = w->className.c_str();
    // A window procedure that returns -1 from WM_CREATE, or that destroys the window, makes
    // creation fail. DestroyWindow on an already destroyed window finds nothing and does nothing.
    if (SendMessageW(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || Lookup(w) == nullptr) {
        DestroyWindow(w);
        g_system.lastError = kErrorCreateFailed;
        return nullptr;
    }
    if (style & WS_VISIBLE) {
        // Maximized is preferred over minimized when the style has both.
        ShowWindow(w, (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : SW_SHOW);
    }
    g_system.lastError = S_OK;
    return w;
}

bool DestroyWindow(HWND window) {
    PlatformWindow* w = Lookup(window);
    // The flag blocks re-entry. A DestroyWindow called from the WM_DESTROY handler returns false
    // and does not free the window twice.
    if (w == nullptr || w->destroying) return false;
    w->destroying = true;
    // Input state is forgotten and the window hidden before WM_DESTROY, so the procedure sees no
    // further input or visibility for it.
    ForgetWindowInput(window);
    if (w->visible) {
        SDL_HideWindow(w->sdl);
        w->visible = false;
    }
    SendMessageW(window, WM_DESTROY, 0, 0);
    // Runs after WM_DESTROY, so messages the handler itself queued for the window are dropped too.
    DropMessagesFor(window);
    auto& table = Table();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (it->get() == w) {
            // The SDL pointer is read before erase, because erasing frees the PlatformWindow.
            SDL_Window* sdl = w->sdl;
            table.erase(it);
            SDL_DestroyWindow(sdl);
            break;
        }
    }
    return true;
}

bool IsWindow(HWND window) { return Lookup(window) != nullptr; }

// --- show state -------------------------------------------------------------------

bool ShowWindow(HWND window, int showCommand) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr) return false;
    // The result is the visibility before the call, not whether the command changed anything.
    bool wasVisible = w->visible;
    auto show = [&] {
        if (!w->visible) {
            SDL_ShowWindow(w->sdl);
            w->visible = true;
        }
    };
    switch (showCommand) {
        case SW_HIDE:
            if (w->visible) {
                SDL_HideWindow(w->sdl);
                w->visible = false;
            }
            break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            show();
            // Records whether the window was maximized, so SW_RESTORE from minimized can return to
            // maximized.
            if (!w->minimized) {
                w->restoreToMaximized = w->maximized;
                SDL_MinimizeWindow(w->sdl);
                SetShowState(window, w, true, false);
            }
            break;
        case SW_SHOWMAXIMIZED:
            show();
            // Also runs when the window is minimized while marked maximized, so maximizing from
            // the taskbar state is not skipped.
            if (!w->maximized || w->minimized) {
                SDL_MaximizeWindow(w->sdl);
                SetShowState(window, w, false, true);
            }
            break;
        case SW_RESTORE:
            show();
            // A window minimized from maximized restores back to maximized, as SW_RESTORE is
            // defined. SW_SHOWNORMAL always goes to the normal state.
            if (w->minimized && w->restoreToMaximized) {
                SDL_RestoreWindow(w->sdl);
                SDL_MaximizeWindow(w->sdl);
                SetShowState(window, w, false, true);
            } else if (w->minimized || w->maximized) {
                SDL_RestoreWindow(w->sdl);
                SetShowState(window, w, false, false);
            }
            break;
        case SW_SHOWNORMAL:
            show();
            if (w->minimized || w->maximized) {
                SDL_RestoreWindow(w->sdl);
                SetShowState(window, w, false, false);
            }
            break;
        default:  // SW_SHOW, SW_SHOWNOACTIVATE
            show();
            break;
    }
    return wasVisible;
}

bool IsWindowVisible(HWND window) {
    PlatformWindow* w = Lookup(window);
    return w != nullptr && w->visible;
}

bool IsIconic(HWND window) {
    PlatformWindow* w = Lookup(window);
    return w != nullptr && w->minimized;
}

bool IsZoomed(HWND window) {
    PlatformWindow* w = Lookup(window);
    // A minimized window keeps its maximized flag for the later restore but does not count as
    // zoomed.
    return w != nullptr && w->maximized && !w->minimized;
}

// --- geometry ----------------------------------------------------------------------

bool GetClientRect(HWND window, RECT* rect) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr || rect == nullptr) return false;
    int cw = 0, ch = 0;
    ClientSize(w, &cw, &ch);
    SetRect(rect, 0, 0, cw, ch);
    return true;
}

bool GetWindowRect(HWND window, RECT* rect) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr || rect == nullptr) return false;
    RECT in = FrameInsets(w, w->style);
    POINT o = ClientOrigin(w);
    int cw = 0, ch = 0;
    // Reads the SDL size directly rather than ClientSize, so a minimized window still reports its
    // normal extent. With origin (100,50), client 800 by 600 and a frame of {1,30,1,1}, the result
    // is (99,20)-(901,651).
    SDL_GetWindowSize(w->sdl, &cw, &ch);
    SetRect(rect, o.x - in.left, o.y - in.top, o.x + cw + in.right, o.y + ch + in.bottom);
    return true;
}

bool AdjustWindowRect(RECT* rect, DWORD style, bool) {
    if (rect == nullptr) return false;
    // Uses the cached frame, the same one SetWindowPos subtracts, so the two cancel exactly. The
    // menu argument is ignored because windows have no menu bar.
    RECT in = FrameInsets(nullptr, style);
    rect->left -= in.left;
    rect->top -= in.top;
    rect->right += in.right;
    rect->bottom += in.bottom;
    return true;
}

bool SetWindowPos(HWND window, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr) return false;
    // Only HWND_TOPMOST and HWND_NOTOPMOST change anything. Other insertAfter values leave the
    // stacking as it is.
    if (!(flags & SWP_NOZORDER)) {
        if (insertAfter == HWND_TOPMOST) {
            w->exStyle |= WS_EX_TOPMOST;
            ApplyTopmost(w);
        } else if (insertAfter == HWND_NOTOPMOST) {
            w->exStyle &= ~WS_EX_TOPMOST;
            ApplyTopmost(w);
        }
    }
    // The new style is applied before the frame is read, so the sizes below are computed with the
    // new style's frame.
    if (flags & SWP_FRAMECHANGED) ApplyStyle(w);
    RECT in = FrameInsets(w, w->style);
    if (!(flags & SWP_NOSIZE)) {
        // The outer size becomes a client size, at least 1 by 1, the reverse of AdjustWindowRect.
        int cw = std::max(1, static_cast<int>(width - in.left - in.right));
        int ch = std::max(1, static_cast<int>(height - in.top - in.bottom));
        SDL_SetWindowSize(w->sdl, cw, ch);
    }
    if (!(flags & SWP_NOMOVE)) SDL_SetWindowPosition(w->sdl, x + in.left, y + in.top);
    if (flags & SWP_SHOWWINDOW) ShowWindow(window, SW_SHOW);
    if (flags & SWP_HIDEWINDOW) ShowWindow(window, SW_HIDE);
    // Showing or hiding can run the window procedure, which may destroy the window. A destroyed
    // window still counts as success, but w must not be touched after that.
    if (Lookup(window) == nullptr) return true;
    RememberNormalRect(w);
    if (!(flags & SWP_NOMOVE)) {
        POINT o = ClientOrigin(w);
        NotifyMove(window, o.x, o.y);
    }
    // NotifyMove may run the procedure, so the window is looked up again before the size notice.
    if (!(flags & SWP_NOSIZE) && Lookup(window) != nullptr) {
        int cw = 0, ch = 0;
        ClientSize(w, &cw, &ch);
        NotifySize(window, CurrentSizeKind(w), cw, ch);
    }
    return true;
}

bool MoveWindow(HWND window, int x, int y, int width, int height, bool) {
    return SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

bool GetWindowPlacement(HWND window, WINDOWPLACEMENT* placement) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr || placement == nullptr) return false;
    // Refreshed first, so a window in its normal state reports its current rectangle.
    RememberNormalRect(w);
    placement->length = sizeof(WINDOWPLACEMENT);
    // WPF_RESTORETOMAXIMIZED is reported only while minimized. Minimized and maximized positions
    // are not tracked and read as -1.
    placement->flags = (w->minimized && w->restoreToMaximized) ? WPF_RESTORETOMAXIMIZED : 0;
    placement->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    placement->ptMinPosition = {-1, -1};
    placement->ptMaxPosition = {-1, -1};
    placement->rcNormalPosition = w->normalRect;
    return true;
}

bool SetWindowPlacement(HWND window, const WINDOWPLACEMENT* placement) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr || placement == nullptr) return false;
    const RECT& r = placement->rcNormalPosition;
    switch (placement->showCmd) {
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            // The normal rectangle is applied before minimizing, so a later restore lands there.
            // The restore-to-maximized flag is taken from the placement afterwards and overrides
            // what ShowWindow recorded.
            SetWindowPos(window, nullptr, r.left, r.top, RectWidth(r), RectHeight(r), SWP_NOZORDER | SWP_NOACTIVATE);
            if (Lookup(window)) ShowWindow(window, SW_SHOWMINIMIZED);
            // Each step may run the window procedure and destroy the window, so it is looked up
            // again before every use.
            if ((w = Lookup(window)) != nullptr)
                w->restoreToMaximized = (placement->flags & WPF_RESTORETOMAXIMIZED) != 0;
            break;
        case SW_SHOWMAXIMIZED:
            // A minimized or maximized window returns to normal first, so the rectangle sets its
            // normal geometry rather than its maximized one.
            if (w->minimized || w->maximized) ShowWindow(window, SW_SHOWNORMAL);
            if (Lookup(window))
                SetWindowPos(window, nullptr, r.left, r.top, RectWidth(r), RectHeight(r),
                             SWP_NOZORDER | SWP_NOACTIVATE);
            if (Lookup(window)) ShowWindow(window, SW_SHOWMAXIMIZED);
            break;
        case SW_HIDE:
            SetWindowPos(window, nullptr, r.left, r.top, RectWidth(r), RectHeight(r), SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        default:
            if (w->minimized || w->maximized) ShowWindow(window, SW_SHOWNORMAL);
            if (Lookup(window))
                SetWindowPos(window, nullptr, r.left, r.top, RectWidth(r), RectHeight(r),
                             SWP_NOZORDER | SWP_NOACTIVATE);
            // SW_SHOWNOACTIVATE leaves visibility as it was. Every other command in this branch
            // shows the window.
            if (Lookup(window) && placement->showCmd != SW_SHOWNOACTIVATE) ShowWindow(window, SW_SHOW);
            break;
    }
    // The stored normal rectangle ends up exactly as given, even when the window is minimized or
    // maximized and RememberNormalRect did not record it.
    if ((w = Lookup(window)) != nullptr) w->normalRect = r;
    return true;
}

intptr_t GetWindowLongPtrW(HWND window, int index) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr) return 0;
    switch (index) {
        // The show-state bits are built from the current flags. WS_MAXIMIZE is left out while
        // minimized.
        case GWL_STYLE: {
            DWORD s = w->style;
            if (w->visible) s |= WS_VISIBLE;
            if (w->minimized) s |= WS_MINIMIZE;
            if (w->maximized && !w->minimized) s |= WS_MAXIMIZE;
            return static_cast<intptr_t>(s);
        }
        case GWL_EXSTYLE:
            return static_cast<intptr_t>(w->exStyle);
        case GWLP_WNDPROC:
            return reinterpret_cast<intptr_t>(w->proc);
        default:
            return 0;
    }
}

intptr_t SetWindowLongPtrW(HWND window, int index, intptr_t value) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr) return 0;
    // The old value is read before the change, so the caller gets the style with its show bits as
    // they were.
    intptr_t old = GetWindowLongPtrW(window, index);
    switch (index) {
        case GWL_STYLE:
            // The show-state bits follow ShowWindow, not the style word.
            w->style = static_cast<DWORD>(value) & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
            ApplyStyle(w);
            break;
        case GWL_EXSTYLE:
            w->exStyle = static_cast<DWORD>(value);
            ApplyTopmost(w);
            break;
        case GWLP_WNDPROC:
            // A null window procedure is refused and leaves the old one in place.
            if (value == 0) return 0;
            w->proc = reinterpret_cast<WNDPROC>(value);
            break;
        default:
            return 0;
    }
    return old;
}

int GetWindowTextW(HWND window, wchar_t* text, int maxCount) {
    PlatformWindow* w = Lookup(window);
    // Nothing is written for a missing buffer or a count of zero or less. Otherwise the buffer is
    // always terminated, and an empty string is left for an unknown window.
    if (text == nullptr || maxCount <= 0) return 0;
    text[0] = 0;
    if (w == nullptr) return 0;
    // Truncates to maxCount-1 characters. A title "Hello" with maxCount 4 copies "Hel" and returns
    // 3.
    int n = std::min(static_cast<int>(w->title.size()), maxCount - 1);
    std::copy(w->title.begin(), w->title.begin() + n, text);
    text[n] = 0;
    return n;
}

bool SetWindowTextW(HWND window, const wchar_t* text) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr) return false;
    w->title = text ? text : L"";
    SDL_SetWindowTitle(w->sdl, WideToUtf8(w->title).c_str());
    return true;
}

// Windows of this platform have no menu bar; menus are never created.
HMENU GetMenu(HWND) { return nullptr; }
// Only "no menu" can be set, and only on a live window.
bool SetMenu(HWND window, HMENU menu) { return IsWindow(window) && menu == nullptr; }
bool DestroyMenu(HMENU) { return false; }

// A null name stands for the program itself and gets the one module object. Any named module gives
// null.
HINSTANCE GetModuleHandleW(const wchar_t* moduleName) { return moduleName == nullptr ? &g_system.module : nullptr; }

// Program files carry no icons on this platform; windows get the desktop's
// default icon.
HICON ExtractIconW(HINSTANCE, const wchar_t*, UINT) { return nullptr; }

bool InvalidateRect(HWND window, const RECT*, bool) {
    if (Lookup(window) == nullptr) return false;
    // The rectangle and erase flag are ignored. Every call queues a WM_PAINT for the whole window
    // with the current tick count.
    QueueMessage(window, WM_PAINT, 0, 0, SDL_GetTicks(), {0, 0});
    return true;
}

// --- monitors ---------------------------------------------------------------------

int PlatformDisplayCount() {
    // Starts video if needed, so monitor queries work before any window exists. Gives 0 when video
    // cannot start.
    if (!PlatformInitVideo()) return 0;
    return std::max(0, SDL_GetNumVideoDisplays());
}

HMONITOR PlatformMonitorOfDisplay(int display) { return MonitorOf(display); }

HMONITOR MonitorFromPoint(POINT point, DWORD flags) {
    // Displays beyond kMaxMonitors are not searched, because they have no handle.
    int count = std::min(PlatformDisplayCount(), kMaxMonitors);
    int nearest = -1;
    int64_t best = INT64_MAX;
    for (int i = 0; i < count; ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) != 0) continue;
        int64_t d = DistanceSquared(r, point);
        // A point inside a display returns it at once. Otherwise the display with the smallest
        // squared distance is kept. Ties go to the lower index, because only a strictly smaller
        // distance replaces the best.
        if (d == 0) return MonitorOf(i);
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    // A point off every display gives the nearest or the primary display only when those flags ask
    // for it. Any other flag gives null.
    if (flags == MONITOR_DEFAULTTONEAREST && nearest >= 0) return MonitorOf(nearest);
    if (flags == MONITOR_DEFAULTTOPRIMARY) return MonitorOf(0);
    return nullptr;
}

HMONITOR MonitorFromWindow(HWND window, DWORD flags) {
    PlatformWindow* w = Lookup(window);
    if (w != nullptr) {
        // SDL's display index is preferred. The centre of the outer rectangle is the fallback when
        // SDL reports none or the index has no handle.
        int d = SDL_GetWindowDisplayIndex(w->sdl);
        if (d >= 0) {
            HMONITOR m = MonitorOf(d);
            if (m != nullptr) return m;
        }
        RECT r;
        GetWindowRect(window, &r);
        POINT centre = {r.left + RectWidth(r) / 2, r.top + RectHeight(r) / 2};
        return MonitorFromPoint(centre, flags);
    }
    // An unknown window gives null only for MONITOR_DEFAULTTONULL. Every other flag gives display
    // 0.
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    return MonitorOf(0);
}

bool GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
    int d = DisplayOf(monitor);
    if (d < 0 || info == nullptr || d >= PlatformDisplayCount()) return false;
    SDL_Rect r, u;
    if (SDL_GetDisplayBounds(d, &r) != 0) return false;
    // The work area falls back to the full display bounds when SDL cannot report usable bounds.
    if (SDL_GetDisplayUsableBounds(d, &u) != 0) u = r;
    // Right and bottom are exclusive: a display at (0,0) of 1920 by 1080 gives (0,0)-(1920,1080).
    // Display 0 is the one marked primary.
    SetRect(&info->rcMonitor, r.x, r.y, r.x + r.w, r.y + r.h);
    SetRect(&info->rcWork, u.x, u.y, u.x + u.w, u.y + u.h);
    info->dwFlags = (d == 0) ? MONITORINFOF_PRIMARY : 0;
    return true;
}
