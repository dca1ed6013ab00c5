// The message queue: SDL events become window messages; peek, translate,
// dispatch, post, send, default processing; mouse capture, cursor and key
// state.
//
// What SDL tells and what it does not:
// - Keys: SDL_KEYDOWN/UP give keycode, scancode, repeat and the modifier state.
//   Typed text comes separately (SDL_TEXTINPUT, after its key); it is attached
//   to the key-down message it belongs to and becomes WM_CHAR (WM_SYSCHAR with
//   Alt) only when the program translates that message, as the program's pump
//   expects. Return, Backspace, Tab, Escape and Ctrl+letter give no text in SDL;
//   their control characters are made here.
// - Mouse: SDL reports buttons 1-5 (left, middle, right, side 1, side 2) and
//   the click count; double clicks are decided here from the event time and
//   position (within GetDoubleClickTime() ms and 4 pixels), only for windows
//   whose class has CS_DBLCLKS. The wheel reports notches (fractions on
//   smooth-scrolling devices): one notch is 120.
// - Window: shown, exposed (WM_PAINT), moved (WM_MOVE), size changed,
//   minimised, maximised, restored (WM_SIZE), focus gained/lost
//   (WM_ACTIVATEAPP), close requested (WM_CLOSE). SDL cannot tell when the
//   user starts or ends dragging the frame: the window manager does that
//   without telling the program. The layer brackets a burst of such size
//   changes of a restored window with WM_ENTERSIZEMOVE before its first
//   WM_SIZE and WM_EXITSIZEMOVE once it is over: no further change for
//   kSizeBurstEndMs, or no mouse button held. When the window lands on another
//   display the layer sends the pair WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE, which
//   is the moment a program checks its monitor. WM_SETCURSOR and WM_NCHITTEST are never generated (there is no
//   non-client area; the cursor set with SetCursor stays).
// - SDL_QUIT (SIGINT/SIGTERM) asks every window to close (WM_CLOSE).
#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/clock.h"
#include "platform/base/format.h"
#include "platform/window/sdl_window_internal.h"
#include "platform/window/system.h"
#include "platform/window/window.h"
#include "platform/window/window_internal.h"

// A cursor handle wraps an SDL cursor; owned tells PlatformDestroyCursor whether to free the SDL
// cursor with SDL_FreeCursor. Handles from PlatformCursorFromSdl are heap-allocated and owned,
// while the static arrow is never deleted.
struct PlatformCursor {
    SDL_Cursor* sdl;
    bool owned;
};

using namespace platform_detail;

namespace {

// Greatest distance in client pixels, on each axis, between two presses of one double click. A
// first press at (10,10) pairs with a second at (14,6) but not with one at (15,10).
constexpr int kDoubleClickDistance = 4;
// A burst of size changes is over after this long without another.
constexpr int64_t kSizeBurstEndMs = 150;

// A queued message. Its serial comes from Push and only grows, so AttachText can find the exact
// key-down that later text belongs to.
struct Entry {
    MSG msg;
    uint64_t serial;
    std::u32string text;  // characters typed with this key-down
};

// The last key-down that PeekMessageW removed from the queue. It is kept so that text arriving
// after removal can still reach it. translated records that TranslateMessage already made its
// characters. Serial 0 means there is none.
struct RemovedKey {
    uint64_t serial = 0;
    MSG msg = {};
    std::u32string text;
    bool translated = false;
};

// The standard arrow, the cursor windows have unless they set another.
PlatformCursor g_arrow = {nullptr, false};

// The message queue and the input state it follows.
struct EventState {
    // A vector with room reserved: a few messages wait at a time, and
    // taking one from the front moves the rest instead of freeing and
    // allocating blocks as a deque would, so the frame loop allocates
    // nothing however many events arrive.
    std::vector<Entry> queue;
    // Starts at 1 so that a serial of 0 can mean "no key-down" in lastKeyDownSerial and
    // lastRemovedKey.
    uint64_t nextSerial = 1;
    // Set by PostQuitMessage. PeekMessageW hands out WM_QUIT only when no queued message matches,
    // so everything queued earlier is taken first.
    bool quitPending = false;
    int quitCode = 0;

    // The key-down that text input attaches to: its serial while queued, and
    // the last one taken from the queue.
    uint64_t lastKeyDownSerial = 0;
    // Filled by PeekMessageW with PM_REMOVE and cleared by DropMessagesFor when its window goes
    // away.
    RemovedKey lastRemovedKey;

    // May still name a destroyed window, so every read goes through Alive.
    HWND capture = nullptr;
    HWND focus = nullptr;
    // Flipped by the focus events, so WM_ACTIVATEAPP is pushed only when the value changes.
    bool appActive = false;
    // Updated before a button event's window is known, so the state stays right even when no
    // window takes the event.
    uint32_t buttonMask = 0;  // SDL_BUTTON() bits of the buttons down
    // Last screen position seen in mouse events or set by SetCursorPos. It is stamped as pt on
    // every message pushed here.
    POINT cursorPos = {0, 0};

    // A null cursor hides the pointer in UpdateCursorVisibility.
    HCURSOR currentCursor = &g_arrow;
    // Counter for ShowCursor. The pointer is visible only while it is at least 0, so it starts
    // shown, and two hides need two shows.
    int cursorShowCount = 0;
} g_events;

// Every direct SDL video call below is guarded by this check.
bool VideoUp() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// Returns the handle only while Lookup still finds it, so a stale capture or focus reads as null.
HWND Alive(HWND w) { return Lookup(w) ? w : nullptr; }

// On the offscreen and dummy drivers, global mouse queries are skipped and the cached cursorPos is
// used instead.
bool LiveGlobalMouse() { return VideoUp() && !HeadlessVideoDriver(); }

// Key state recorded from key events comes first. Then SDL's keyboard array is read, with each
// scancode checked against the array length n before indexing.
bool ModifierDown(UINT left, UINT right, SDL_Scancode l, SDL_Scancode r) {
    if (RecordedKeyDown(left) || RecordedKeyDown(right)) return true;
    int n = 0;
    const Uint8* keys = SDL_GetKeyboardState(&n);
    return keys != nullptr && ((l < n && keys[l]) || (r < n && keys[r]));
}

bool ShiftDown() { return ModifierDown(VK_LSHIFT, VK_RSHIFT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT); }
bool ControlDown() { return ModifierDown(VK_LCONTROL, VK_RCONTROL, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RCTRL); }

// Turns an SDL button mask into MK_ flags and adds the live Shift and Control state.
WPARAM MouseFlags(uint32_t buttons) {
    WPARAM f = 0;
    if (buttons & SDL_BUTTON_LMASK) f |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK) f |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK) f |= MK_MBUTTON;
    if (buttons & SDL_BUTTON_X1MASK) f |= MK_XBUTTON1;
    if (buttons & SDL_BUTTON_X2MASK) f |= MK_XBUTTON2;
    if (ShiftDown()) f |= MK_SHIFT;
    if (ControlDown()) f |= MK_CONTROL;
    return f;
}

// Visibility depends on both the show counter and whether a cursor is set.
void UpdateCursorVisibility() {
    if (!VideoUp()) return;
    bool visible = g_events.cursorShowCount >= 0 && g_events.currentCursor != nullptr;
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

// Reserved on the first Push, so the queue grows only when more than this many messages wait at
// once.
constexpr size_t kQueueReserve = 512;

// front inserts at the head. TranslateMessage uses it so that a key's characters come right after
// the key, ahead of anything queued later.
void Push(HWND window, UINT message, WPARAM wParam, LPARAM lParam, uint32_t time, POINT pt, bool front = false) {
    Entry e;
    e.msg = {window, message, wParam, lParam, time, pt};
    e.serial = g_events.nextSerial++;
    // The newest key-down serial becomes the target of the next SDL_TEXTINPUT in AttachText.
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN) g_events.lastKeyDownSerial = e.serial;
    // The capacity is reserved lazily on the first message, not at static initialisation.
    if (g_events.queue.capacity() == 0) g_events.queue.reserve(kQueueReserve);
    if (front)
        g_events.queue.insert(g_events.queue.begin(), std::move(e));
    else
        g_events.queue.push_back(std::move(e));
}

// The window an input event belongs to: its own, else the focus window.
HWND EventWindow(uint32_t windowId) {
    // An event whose SDL window is unknown goes to the focus window, or to no window if focus is
    // gone.
    PlatformWindow* w = LookupSdlId(windowId);
    if (w != nullptr) return w;
    return Alive(g_events.focus);
}

// Characters of a UTF-8 text.
std::u32string DecodeUtf8(const char* text) {
    // Each wchar_t of the converted string becomes one char32_t.
    std::wstring wide = Utf8ToWide(text);
    return std::u32string(wide.begin(), wide.end());
}

// There are three cases. First, the queued key-down with lastKeyDownSerial for the same window
// takes the text, searching from the newest entry. Second, if that key was already removed but not
// translated, the text waits in lastRemovedKey. Third, if it was already translated, character
// messages with the key's lParam go to the end of the queue.
void AttachText(HWND window, const std::u32string& chars, uint32_t time) {
    for (auto it = g_events.queue.rbegin(); it != g_events.queue.rend(); ++it) {
        if (it->serial == g_events.lastKeyDownSerial && it->msg.hwnd == window) {
            it->text += chars;
            return;
        }
    }
    if (g_events.lastRemovedKey.serial != 0 && g_events.lastRemovedKey.serial == g_events.lastKeyDownSerial &&
        g_events.lastRemovedKey.msg.hwnd == window) {
        if (!g_events.lastRemovedKey.translated) {
            g_events.lastRemovedKey.text += chars;
            return;
        }
        // A key that came as WM_SYSKEYDOWN types WM_SYSCHAR, matching TranslateMessage.
        UINT m = g_events.lastRemovedKey.msg.message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
        for (char32_t c : chars) Push(window, m, c, g_events.lastRemovedKey.msg.lParam, time, g_events.cursorPos);
        return;
    }
    // Text without a key (input methods, pasted text): characters of their own.
    for (char32_t c : chars) Push(window, WM_CHAR, c, 1, time, g_events.cursorPos);
}

// The key state is recorded before the window check, so GetKeyState stays right even when no
// window takes the key.
void ConvertKey(const SDL_KeyboardEvent& k) {
    HWND window = EventWindow(k.windowID);
    UINT vk = VirtualKeyFromSdl(k.keysym.sym, k.keysym.scancode);
    // Keys without a virtual-key mapping are dropped completely, including their recorded state.
    if (vk == 0) return;
    bool down = k.type == SDL_KEYDOWN;
    UINT sided = SidedVirtualKeyFromSdl(k.keysym.sym);
    // The left or right variant is recorded when one exists, so sided queries such as VK_LSHIFT
    // work.
    RecordKeyState(sided != 0 ? sided : vk, down);
    if (window == nullptr) return;
    // Pressing Alt itself counts as Alt down, whatever the modifier bits say.
    bool alt = (k.keysym.mod & KMOD_ALT) != 0 || (down && vk == VK_MENU);
    bool ctrl = (k.keysym.mod & KMOD_CTRL) != 0;
    // F10 and Alt combinations become system keys. Ctrl+Alt combinations stay ordinary key
    // messages.
    bool sys = vk == VK_F10 || ((alt || vk == VK_MENU) && !ctrl);
    // The repeat count is 1. A key-up sets the repeat and up bits, and a held repeat sets only the
    // repeat bit. For example, Alt+F4 down gives WM_SYSKEYDOWN with lParam 1 | KF_ALTDOWN_BIT.
    LPARAM lp = 1;
    if (alt) lp |= KF_ALTDOWN_BIT;
    if (!down)
        lp |= KF_REPEAT_BIT | KF_UP_BIT;
    else if (k.repeat)
        lp |= KF_REPEAT_BIT;
    UINT msg = down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
    Push(window, msg, vk, lp, k.timestamp, g_events.cursorPos);
}

// Screen position of a point given relative to an SDL window's client area.
POINT ToScreen(HWND window, int x, int y) {
    // The client origin of the window is added to the client-relative SDL coordinates.
    POINT o = ClientOrigin(Lookup(window));
    return {o.x + x, o.y + y};
}

// While capture is set, the event goes to the capturing window with coordinates relative to its
// client area. These can be negative when the pointer is outside that window.
void ConvertMotion(const SDL_MouseMotionEvent& m) {
    HWND window = EventWindow(m.windowID);
    if (window == nullptr) return;
    POINT screen = ToScreen(window, m.x, m.y);
    RecordCursorPos(screen);
    HWND target = Alive(g_events.capture) ? g_events.capture : window;
    POINT o = ClientOrigin(Lookup(target));
    Push(target, WM_MOUSEMOVE, MouseFlags(m.state), MAKELPARAM(screen.x - o.x, screen.y - o.y), m.timestamp, screen);
}

// Only SDL buttons 1 to 5 are mapped. The mask changes before the window is looked up.
void ConvertButton(const SDL_MouseButtonEvent& b) {
    bool down = b.type == SDL_MOUSEBUTTONDOWN;
    if (b.button < 1 || b.button > 5) return;
    if (down)
        g_events.buttonMask |= SDL_BUTTON(b.button);
    else
        g_events.buttonMask &= ~SDL_BUTTON(b.button);
    HWND window = EventWindow(b.windowID);
    if (window == nullptr) return;
    POINT screen = ToScreen(window, b.x, b.y);
    RecordCursorPos(screen);
    // The capturing window takes the click, and the double-click state is kept per target window.
    HWND target = Alive(g_events.capture) ? g_events.capture : window;
    PlatformWindow* w = Lookup(target);
    POINT o = ClientOrigin(w);
    int cx = screen.x - o.x;
    int cy = screen.y - o.y;

    // For example, with a 500 ms limit, a left press at t=1000 and another at t=1300 within 4
    // pixels gives WM_LBUTTONDBLCLK. clickButton then resets to 0, so a third press at t=1450 is a
    // plain down.
    bool dbl = false;
    if (down) {
        uint32_t limit = GetDoubleClickTime();
        if ((w->classStyle & CS_DBLCLKS) && w->clickButton == b.button &&
            static_cast<uint32_t>(b.timestamp - w->clickTime) <= limit &&
            std::abs(cx - w->clickX) <= kDoubleClickDistance && std::abs(cy - w->clickY) <= kDoubleClickDistance) {
            dbl = true;
            w->clickButton = 0;  // a third press starts again
        } else {
            w->clickButton = b.button;
            w->clickTime = b.timestamp;
            w->clickX = cx;
            w->clickY = cy;
        }
    }
    // Side buttons share WM_XBUTTON* messages and say which button they are in the high word of
    // wParam.
    UINT base = 0;
    WPARAM extra = 0;
    switch (b.button) {
        case SDL_BUTTON_LEFT:
            base = WM_LBUTTONDOWN;
            break;
        case SDL_BUTTON_RIGHT:
            base = WM_RBUTTONDOWN;
            break;
        case SDL_BUTTON_MIDDLE:
            base = WM_MBUTTONDOWN;
            break;
        case SDL_BUTTON_X1:
            base = WM_XBUTTONDOWN;
            extra = static_cast<WPARAM>(XBUTTON1) << 16;
            break;
        default:
            base = WM_XBUTTONDOWN;
            extra = static_cast<WPARAM>(XBUTTON2) << 16;
            break;
    }
    // Each button's down, up and double-click messages are consecutive: WM_LBUTTONDOWN 0x201,
    // WM_LBUTTONUP 0x202, WM_LBUTTONDBLCLK 0x203.
    UINT msg = down ? (dbl ? base + 2 : base) : base + 1;
    // The flags come from the mask after this event's update, so a down includes its own button
    // and an up does not.
    Push(target, msg, MouseFlags(g_events.buttonMask) | extra, MAKELPARAM(cx, cy), b.timestamp, screen);
}

// preciseY is preferred when it is non-zero, a flipped wheel is negated, and each notch is worth
// WHEEL_DELTA. A quarter notch gives 30, and 0.004 notches round to 0 and are dropped. The result
// is clamped to the signed 16 bits of the high word. Unlike the button messages, lParam here holds
// screen coordinates.
void ConvertWheel(const SDL_MouseWheelEvent& e) {
    HWND window = EventWindow(e.windowID);
    if (window == nullptr) return;
    float notches = e.preciseY != 0.0f ? e.preciseY : static_cast<float>(e.y);
    if (e.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
    long delta = std::lround(notches * WHEEL_DELTA);
    if (delta == 0) return;
    if (delta > 32767) delta = 32767;
    if (delta < -32768) delta = -32768;
    POINT screen = ToScreen(window, e.mouseX, e.mouseY);
    RecordCursorPos(screen);
    HWND target = Alive(g_events.capture) ? g_events.capture : window;
    WPARAM wp = MAKEWPARAM(static_cast<int>(MouseFlags(g_events.buttonMask)), static_cast<int>(delta));
    Push(target, WM_MOUSEWHEEL, wp, MAKELPARAM(screen.x, screen.y), e.timestamp, screen);
}

// Converts the platform counter to milliseconds, used to time size bursts.
int64_t NowMs() { return PlatformCounter() * 1000 / PlatformCounterFrequency(); }

// A size change of a restored window from outside: the first of a burst
// opens it with WM_ENTERSIZEMOVE.
void NoteSizeChange(PlatformWindow* w, HWND hwnd, uint32_t time) {
    // Only the first change of a burst pushes WM_ENTERSIZEMOVE. Every change moves the time that
    // EndSizeBursts measures from.
    if (!w->sizeBurst) {
        w->sizeBurst = true;
        Push(hwnd, WM_ENTERSIZEMOVE, 0, 0, time, g_events.cursorPos);
    }
    w->lastSizeChangeMs = NowMs();
}

// The tracked mask is checked first. The global state catches buttons held outside the program's
// windows, such as on a frame the window manager drags.
bool MouseButtonHeld() {
    if (g_events.buttonMask != 0) return true;
    return LiveGlobalMouse() && SDL_GetGlobalMouseState(nullptr, nullptr) != 0;
}

// Closes the bursts that are over with WM_EXITSIZEMOVE.
// Runs on every pass of the message loop: the pointer's buttons (a round
// trip to the display) are asked only while some window is in a burst.
void EndSizeBursts() {
    // held stays -1 until a window in a burst is found, so the display is queried at most once per
    // pass. A burst closes when no button is held, or when 150 ms have passed since its last
    // change. With a button held and a change at 1000 ms, it stays open at 1100 and closes at
    // 1150.
    int held = -1;  // not asked yet
    int64_t now = 0;
    for (size_t i = 0; i < WindowCount(); ++i) {
        PlatformWindow* w = WindowAt(i);
        if (!w->sizeBurst) continue;
        if (held < 0) {
            held = MouseButtonHeld() ? 1 : 0;
            now = NowMs();
        }
        if (held && now - w->lastSizeChangeMs < kSizeBurstEndMs) continue;
        w->sizeBurst = false;
        // The window pointer serves directly as the handle.
        Push(w, WM_EXITSIZEMOVE, 0, 0, SDL_GetTicks(), g_events.cursorPos);
    }
}

// Events for windows not known to the layer are ignored.
void ConvertWindowEvent(const SDL_WindowEvent& e) {
    PlatformWindow* w = LookupSdlId(e.windowID);
    if (w == nullptr) return;
    HWND hwnd = w;
    uint32_t t = e.timestamp;
    switch (e.event) {
        case SDL_WINDOWEVENT_SHOWN:
            w->visible = true;
            break;
        case SDL_WINDOWEVENT_HIDDEN:
            w->visible = false;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            // QueueMessage keeps at most one pending WM_PAINT per window.
            QueueMessage(hwnd, WM_PAINT, 0, 0, t, g_events.cursorPos);
            break;
        case SDL_WINDOWEVENT_MOVED:
            // The normal rectangle is only remembered while the window is not minimised.
            if (!w->minimized) RememberNormalRect(w);
            NotifyMove(hwnd, e.data1, e.data2, false);
            break;
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: {
            // Size events while minimised are ignored. The minimised state was already reported as
            // 0 by 0.
            if (w->minimized) break;
            RememberNormalRect(w);
            const WPARAM kind = CurrentSizeKind(w);
            // The comparison runs before NotifySize updates the stored size. Repeated SIZE_CHANGED
            // and RESIZED events for one size therefore open no burst, and only restored windows
            // open one.
            const bool changed = w->lastSizeKind != kind || w->lastSizeW != e.data1 || w->lastSizeH != e.data2;
            if (changed && kind == SIZE_RESTORED) NoteSizeChange(w, hwnd, t);
            NotifySize(hwnd, kind, e.data1, e.data2, false);
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
            // Whether the window was maximised is saved only on the first minimise, so a second
            // MINIMIZED event does not overwrite it.
            if (!w->minimized) w->restoreToMaximized = w->maximized;
            w->minimized = true;
            NotifySize(hwnd, SIZE_MINIMIZED, 0, 0, false);
            break;
        case SDL_WINDOWEVENT_MAXIMIZED: {
            w->minimized = false;
            w->maximized = true;
            int cw = 0, ch = 0;
            ClientSize(w, &cw, &ch);
            NotifySize(hwnd, SIZE_MAXIMIZED, cw, ch, false);
            break;
        }
        case SDL_WINDOWEVENT_RESTORED: {
            w->minimized = false;
            w->maximized = false;
            int cw = 0, ch = 0;
            ClientSize(w, &cw, &ch);
            NotifySize(hwnd, SIZE_RESTORED, cw, ch, false);
            break;
        }
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            g_events.focus = hwnd;
            if (!g_events.appActive) {
                g_events.appActive = true;
                Push(hwnd, WM_ACTIVATEAPP, TRUE, 0, t, g_events.cursorPos);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (g_events.focus == hwnd) g_events.focus = nullptr;
            // Capture does not outlive focus: losing focus releases it and sends
            // WM_CAPTURECHANGED.
            if (g_events.capture == hwnd) ReleaseCapture();
            if (g_events.appActive) {
                g_events.appActive = false;
                Push(hwnd, WM_ACTIVATEAPP, FALSE, 0, t, g_events.cursorPos);
            }
            break;
        case SDL_WINDOWEVENT_CLOSE:
            Push(hwnd, WM_CLOSE, 0, 0, t, g_events.cursorPos);
            break;
#if SDL_VERSION_ATLEAST(2, 0, 18)
        // The pair is pushed back to back, with no WM_SIZE between them.
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            Push(hwnd, WM_ENTERSIZEMOVE, 0, 0, t, g_events.cursorPos);
            Push(hwnd, WM_EXITSIZEMOVE, 0, 0, t, g_events.cursorPos);
            break;
#endif
        default:
            break;
    }
}

// Drains SDL's queue in batches of 32 through PlatformQueueSdlEvent, the same entry used for
// events handed in from outside.
void PumpSdl() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_PumpEvents();
    SDL_Event events[32];
    for (;;) {
        int n = SDL_PeepEvents(events, 32, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        if (n <= 0) break;
        for (int i = 0; i < n; ++i) PlatformQueueSdlEvent(&events[i]);
    }
}

// A null window matches every window. A 0,0 filter matches every message.
bool Matches(const MSG& m, HWND window, UINT filterMin, UINT filterMax) {
    if (window != nullptr && m.hwnd != window) return false;
    if (filterMin == 0 && filterMax == 0) return true;
    return m.message >= filterMin && m.message <= filterMax;
}

}  // namespace

// --- internal helpers ------------------------------------------------------------------

namespace platform_detail {

// Posting a second paint for a window that already has one pending does nothing.
void QueueMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, uint32_t time, POINT pt) {
    if (message == WM_PAINT) {
        for (const Entry& e : g_events.queue) {
            if (e.msg.hwnd == window && e.msg.message == WM_PAINT) return;  // one pending paint
        }
    }
    Push(window, message, wParam, lParam, time, pt);
}

// Pending messages for the window are erased, and so is the removed key, so later text cannot be
// attached to a destroyed window.
void DropMessagesFor(HWND window) {
    for (auto it = g_events.queue.begin(); it != g_events.queue.end();) {
        if (it->msg.hwnd == window)
            it = g_events.queue.erase(it);
        else
            ++it;
    }
    if (g_events.lastRemovedKey.msg.hwnd == window) g_events.lastRemovedKey = RemovedKey();
}

// Losing the focus window also clears appActive, without a WM_ACTIVATEAPP.
void ForgetWindowInput(HWND window) {
    if (g_events.capture == window) ReleaseCapture();
    if (g_events.focus == window) {
        g_events.focus = nullptr;
        g_events.appActive = false;
    }
}

// A report equal to the last one for the window is suppressed. send calls the window procedure at
// once, while otherwise the message is queued with the current tick.
void NotifySize(HWND window, WPARAM kind, int width, int height, bool send) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr) return;
    if (w->lastSizeKind == kind && w->lastSizeW == width && w->lastSizeH == height) return;
    w->lastSizeKind = kind;
    w->lastSizeW = width;
    w->lastSizeH = height;
    LPARAM lp = MAKELPARAM(width, height);
    if (send)
        SendMessageW(window, WM_SIZE, kind, lp);
    else
        Push(window, WM_SIZE, kind, lp, SDL_GetTicks(), g_events.cursorPos);
}

// Works like NotifySize: an unchanged position sends nothing.
void NotifyMove(HWND window, int x, int y, bool send) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr) return;
    if (w->lastMoveX == x && w->lastMoveY == y) return;
    w->lastMoveX = x;
    w->lastMoveY = y;
    LPARAM lp = MAKELPARAM(x, y);
    if (send)
        SendMessageW(window, WM_MOVE, 0, lp);
    else
        Push(window, WM_MOVE, 0, lp, SDL_GetTicks(), g_events.cursorPos);
}

void RecordCursorPos(POINT screen) { g_events.cursorPos = screen; }

HWND FocusWindow() { return Alive(g_events.focus); }

}  // namespace platform_detail

// A null event is ignored. Event types not handled here are dropped.
void PlatformQueueSdlEvent(const SDL_Event* event) {
    if (event == nullptr) return;
    switch (event->type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            ConvertKey(event->key);
            break;
        case SDL_TEXTINPUT: {
            HWND window = EventWindow(event->text.windowID);
            if (window != nullptr) AttachText(window, DecodeUtf8(event->text.text), event->text.timestamp);
            break;
        }
        case SDL_MOUSEMOTION:
            ConvertMotion(event->motion);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            ConvertButton(event->button);
            break;
        case SDL_MOUSEWHEEL:
            ConvertWheel(event->wheel);
            break;
        case SDL_WINDOWEVENT:
            ConvertWindowEvent(event->window);
            break;
        case SDL_QUIT:
            // A quit request asks each window to close rather than posting WM_QUIT. Whether the
            // program ends is left to the window procedures.
            for (HWND w : AllWindows()) Push(w, WM_CLOSE, 0, 0, event->quit.timestamp, g_events.cursorPos);
            break;
        default:
            break;
    }
}

// --- the queue ----------------------------------------------------------------------

bool PeekMessageW(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    // Each peek first pumps SDL and closes finished size bursts, then returns the oldest matching
    // message.
    if (msg == nullptr) return false;
    PumpSdl();
    EndSizeBursts();
    for (auto it = g_events.queue.begin(); it != g_events.queue.end(); ++it) {
        if (!Matches(it->msg, window, filterMin, filterMax)) continue;
        *msg = it->msg;
        if (removeFlags & PM_REMOVE) {
            if (it->msg.message == WM_KEYDOWN || it->msg.message == WM_SYSKEYDOWN) {
                g_events.lastRemovedKey.serial = it->serial;
                g_events.lastRemovedKey.msg = it->msg;
                // The key's text moves with it, so TranslateMessage can still find it after the
                // entry is erased.
                g_events.lastRemovedKey.text = std::move(it->text);
                g_events.lastRemovedKey.translated = false;
            }
            // Erasing shifts the later entries forward. The iterator is not used again after this.
            g_events.queue.erase(it);
        }
        return true;
    }
    // The quit message comes once everything posted before has been taken.
    MSG quit = {nullptr, WM_QUIT, static_cast<WPARAM>(g_events.quitCode), 0, SDL_GetTicks(), g_events.cursorPos};
    // The quit message is only given to a peek with no window filter, and only after nothing
    // queued matches.
    if (g_events.quitPending && window == nullptr && Matches(quit, nullptr, filterMin, filterMax)) {
        *msg = quit;
        if (removeFlags & PM_REMOVE) g_events.quitPending = false;
        return true;
    }
    return false;
}

// Key-ups return true but make nothing. Only a key-down that equals the last removed one in
// window, message, wParam, lParam and time takes that key's text. A second call for the same key
// makes nothing. Any other key-down can only produce the control characters below.
bool TranslateMessage(const MSG* msg) {
    if (msg == nullptr) return false;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) {
        return msg->message == WM_KEYUP || msg->message == WM_SYSKEYUP;
    }
    const MSG& last = g_events.lastRemovedKey.msg;
    std::u32string chars;
    bool known = g_events.lastRemovedKey.serial != 0 && last.hwnd == msg->hwnd && last.message == msg->message &&
                 last.wParam == msg->wParam && last.lParam == msg->lParam && last.time == msg->time;
    if (known) {
        if (g_events.lastRemovedKey.translated) return true;
        g_events.lastRemovedKey.translated = true;
        chars = std::move(g_events.lastRemovedKey.text);
        g_events.lastRemovedKey.text.clear();
    }
    // Control characters are made only when the key brought no text. Ctrl+C gives 3, and with Alt
    // held no character is made.
    if (chars.empty()) {
        // Keys that type control characters, which SDL does not report as text.
        switch (msg->wParam) {
            case VK_RETURN:
                chars = U"\r";
                break;
            case VK_BACK:
                chars = U"\b";
                break;
            case VK_TAB:
                chars = U"\t";
                break;
            case VK_ESCAPE:
                chars = U"\x1b";
                break;
            default:
                if (msg->wParam >= 'A' && msg->wParam <= 'Z' && ControlDown() && !(msg->lParam & KF_ALTDOWN_BIT)) {
                    chars = std::u32string(1, static_cast<char32_t>(msg->wParam - 'A' + 1));
                }
                break;
        }
    }
    UINT charMsg = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    // The characters come next, before anything queued after the key.
    for (auto c = chars.rbegin(); c != chars.rend(); ++c) {
        Push(msg->hwnd, charMsg, *c, msg->lParam, msg->time, msg->pt, true);
    }
    return true;
}

// Calls the window procedure directly. It returns 0 for an unknown window or a window without a
// procedure.
LRESULT DispatchMessageW(const MSG* msg) {
    if (msg == nullptr) return 0;
    PlatformWindow* w = Lookup(msg->hwnd);
    if (w == nullptr || w->proc == nullptr) return 0;
    return w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

void PostQuitMessage(int exitCode) {
    g_events.quitPending = true;
    g_events.quitCode = exitCode;
}

// A non-null window that is not known fails. An explicitly posted WM_QUIT takes its place in the
// queue with a null window, unlike PostQuitMessage, whose WM_QUIT waits until the queue is empty
// of matches.
bool PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (window != nullptr && Lookup(window) == nullptr) return false;
    if (message == WM_QUIT) {
        // Posted like any other message, in order.
        Push(nullptr, WM_QUIT, wParam, lParam, SDL_GetTicks(), g_events.cursorPos);
        return true;
    }
    Push(window, message, wParam, lParam, SDL_GetTicks(), g_events.cursorPos);
    return true;
}

// Runs synchronously, without the queue.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr || w->proc == nullptr) return 0;
    return w->proc(window, message, wParam, lParam);
}

// WM_CLOSE destroys the window. Alt+F4 (VK_F1 + 3) becomes SC_CLOSE and then WM_CLOSE through the
// window's own procedure. The low four bits of a system command are masked off before it is
// compared.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr) return 0;
    switch (message) {
        case WM_CLOSE:
            DestroyWindow(window);
            return 0;
        case WM_SYSKEYDOWN:
            if (wParam == VK_F1 + 3 && (lParam & KF_ALTDOWN_BIT)) SendMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
            return 0;
        case WM_SYSCOMMAND:
            switch (wParam & 0xFFF0) {
                case SC_CLOSE:
                    SendMessageW(window, WM_CLOSE, 0, 0);
                    break;
                case SC_MINIMIZE:
                    ShowWindow(window, SW_MINIMIZE);
                    break;
                case SC_MAXIMIZE:
                    ShowWindow(window, SW_SHOWMAXIMIZED);
                    break;
                case SC_RESTORE:
                    ShowWindow(window, SW_RESTORE);
                    break;
                default:
                    break;
            }
            return 0;
        case WM_SETCURSOR:
            // Only in the client area, and only when the class has a cursor, is it set and TRUE
            // returned.
            if (LOWORD(static_cast<uintptr_t>(lParam)) == HTCLIENT && w->classCursor != nullptr) {
                SetCursor(w->classCursor);
                return TRUE;
            }
            return FALSE;
        case WM_NCHITTEST:
            // Every point counts as client area, since windows here have no non-client parts.
            return HTCLIENT;
        case WM_ERASEBKGND:
            return 1;
        default:
            return 0;
    }
}

// This platform has no accelerator tables: nothing is ever translated.
int TranslateAcceleratorW(HWND, HACCEL, MSG*) { return 0; }
// Returns true for any non-null handle.
bool DestroyAcceleratorTable(HACCEL table) { return table != nullptr; }

// The SDL hint is used when it parses to a positive number of milliseconds. An unparsable value
// gives 0 and falls back to 500.
UINT GetDoubleClickTime() {
    const char* hint = SDL_GetHint(SDL_HINT_MOUSE_DOUBLE_CLICK_TIME);
    if (hint != nullptr && *hint != 0) {
        int ms = std::atoi(hint);
        if (ms > 0) return static_cast<UINT>(ms);
    }
    return 500;
}

// The tracked focus wins. Otherwise SDL's keyboard-focus window is asked.
HWND GetForegroundWindow() {
    HWND focus = FocusWindow();
    if (focus != nullptr) return focus;
    if (!VideoUp()) return nullptr;
    return PlatformWindowFromSdl(SDL_GetKeyboardFocus());
}

// --- mouse -------------------------------------------------------------------------------

HWND SetCapture(HWND window) {
    // An unknown window leaves capture unchanged. Capturing the same window again sends nothing. A
    // previous holder receives WM_CAPTURECHANGED with the new window in lParam.
    HWND previous = Alive(g_events.capture);
    if (Lookup(window) == nullptr) return previous;
    if (previous == window) return previous;
    g_events.capture = window;
    if (VideoUp()) SDL_CaptureMouse(SDL_TRUE);  // unsupported by some drivers: capture stays logical
    if (previous != nullptr) SendMessageW(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

// Always succeeds. WM_CAPTURECHANGED goes only to a previous holder that still exists.
bool ReleaseCapture() {
    HWND previous = Alive(g_events.capture);
    g_events.capture = nullptr;
    if (VideoUp()) SDL_CaptureMouse(SDL_FALSE);
    if (previous != nullptr) SendMessageW(previous, WM_CAPTURECHANGED, 0, 0);
    return true;
}

HWND GetCapture() { return Alive(g_events.capture); }

// Refreshes the cached position from the global mouse when it can be read. Otherwise it returns
// the last known position.
bool GetCursorPos(POINT* point) {
    if (point == nullptr) return false;
    if (LiveGlobalMouse()) {
        int x = 0, y = 0;
        SDL_GetGlobalMouseState(&x, &y);
        g_events.cursorPos = {x, y};
    }
    *point = g_events.cursorPos;
    return true;
}

// The position is recorded even without a live display, so GetCursorPos reads it back.
bool SetCursorPos(int x, int y) {
    g_events.cursorPos = {x, y};
    if (LiveGlobalMouse()) SDL_WarpMouseGlobal(x, y);
    return true;
}

bool ClientToScreen(HWND window, POINT* point) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr || point == nullptr) return false;
    POINT o = ClientOrigin(w);
    point->x += o.x;
    point->y += o.y;
    return true;
}

bool ScreenToClient(HWND window, POINT* point) {
    PlatformWindow* w = Lookup(window);
    if (w == nullptr || point == nullptr) return false;
    POINT o = ClientOrigin(w);
    point->x -= o.x;
    point->y -= o.y;
    return true;
}

// The screen rectangle is clipped to each window's area and converted to window-local coordinates.
// For a window at (100,100) sized 640x480 and a rectangle (0,0,300,300), the local rectangle is
// {0,0,200,200}. An empty intersection removes the confinement for that window.
bool ClipCursor(const RECT* rect) {
    for (HWND h : AllWindows()) {
        PlatformWindow* w = Lookup(h);
        if (rect == nullptr) {
            SDL_SetWindowMouseRect(w->sdl, nullptr);
            continue;
        }
        POINT o = ClientOrigin(w);
        int cw = 0, ch = 0;
        SDL_GetWindowSize(w->sdl, &cw, &ch);
        int l = std::max(rect->left, o.x), t = std::max(rect->top, o.y);
        int r = std::min(rect->right, o.x + cw), b = std::min(rect->bottom, o.y + ch);
        if (r > l && b > t) {
            SDL_Rect local = {l - o.x, t - o.y, r - l, b - t};
            SDL_SetWindowMouseRect(w->sdl, &local);
        } else {
            SDL_SetWindowMouseRect(w->sdl, nullptr);
        }
    }
    return true;
}

// Returns the new count, as callers of the Win32 call expect.
int ShowCursor(bool show) {
    g_events.cursorShowCount += show ? 1 : -1;
    UpdateCursorVisibility();
    return g_events.cursorShowCount;
}

// The SDL arrow is created lazily once video is up. If creation fails, the handle keeps a null
// cursor, and SetCursor then falls back to SDL's default.
HCURSOR LoadStandardArrowCursor() {
    if (g_arrow.sdl == nullptr && VideoUp()) {
        g_arrow.sdl = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
        g_arrow.owned = g_arrow.sdl != nullptr;
    }
    return &g_arrow;
}

// A null cursor hides the pointer but leaves SDL's active cursor unchanged.
HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = g_events.currentCursor;
    g_events.currentCursor = cursor;
    if (cursor != nullptr && VideoUp()) {
        SDL_Cursor* c = cursor->sdl != nullptr ? cursor->sdl : SDL_GetDefaultCursor();
        if (c != nullptr) SDL_SetCursor(c);
    }
    UpdateCursorVisibility();
    return previous;
}

// The returned handle is owned and must be released with PlatformDestroyCursor.
HCURSOR PlatformCursorFromSdl(SDL_Cursor* cursor) {
    if (cursor == nullptr) return nullptr;
    return new PlatformCursor{cursor, true};
}

void PlatformDestroyCursor(HCURSOR cursor) {
    if (cursor == nullptr || cursor == &g_arrow) return;
    // The active cursor switches back to the arrow before the SDL cursor behind it is freed.
    if (g_events.currentCursor == cursor) SetCursor(LoadStandardArrowCursor());
    if (cursor->owned && cursor->sdl != nullptr) SDL_FreeCursor(cursor->sdl);
    delete cursor;
}

// --- key state ---------------------------------------------------------------------------

namespace {

// The high bit means down, so the int16_t value is negative. The low bit means toggled, and only
// the three lock keys report it. Mouse buttons count as down when either the tracked mask or SDL's
// live state has them.
int16_t KeyState(int virtualKey) {
    bool down = false;
    bool toggled = false;
    uint32_t live = VideoUp() ? SDL_GetMouseState(nullptr, nullptr) : 0;
    uint32_t buttons = g_events.buttonMask | live;
    switch (virtualKey) {
        case VK_LBUTTON:
            down = buttons & SDL_BUTTON_LMASK;
            break;
        case VK_RBUTTON:
            down = buttons & SDL_BUTTON_RMASK;
            break;
        case VK_MBUTTON:
            down = buttons & SDL_BUTTON_MMASK;
            break;
        case VK_XBUTTON1:
            down = buttons & SDL_BUTTON_X1MASK;
            break;
        case VK_XBUTTON2:
            down = buttons & SDL_BUTTON_X2MASK;
            break;
        case VK_SHIFT:
            down = ShiftDown();
            break;
        case VK_CONTROL:
            down = ControlDown();
            break;
        case VK_MENU:
            down = ModifierDown(VK_LMENU, VK_RMENU, SDL_SCANCODE_LALT, SDL_SCANCODE_RALT);
            break;
        case VK_LSHIFT:
            down = ModifierDown(VK_LSHIFT, VK_LSHIFT, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LSHIFT);
            break;
        case VK_RSHIFT:
            down = ModifierDown(VK_RSHIFT, VK_RSHIFT, SDL_SCANCODE_RSHIFT, SDL_SCANCODE_RSHIFT);
            break;
        case VK_LCONTROL:
            down = ModifierDown(VK_LCONTROL, VK_LCONTROL, SDL_SCANCODE_LCTRL, SDL_SCANCODE_LCTRL);
            break;
        case VK_RCONTROL:
            down = ModifierDown(VK_RCONTROL, VK_RCONTROL, SDL_SCANCODE_RCTRL, SDL_SCANCODE_RCTRL);
            break;
        case VK_LMENU:
            down = ModifierDown(VK_LMENU, VK_LMENU, SDL_SCANCODE_LALT, SDL_SCANCODE_LALT);
            break;
        case VK_RMENU:
            down = ModifierDown(VK_RMENU, VK_RMENU, SDL_SCANCODE_RALT, SDL_SCANCODE_RALT);
            break;
        default:
            down = virtualKey >= 0 && RecordedKeyDown(static_cast<UINT>(virtualKey));
            break;
    }
    SDL_Keymod mods = SDL_GetModState();
    if (virtualKey == static_cast<int>(VK_CAPITAL)) toggled = mods & KMOD_CAPS;
    if (virtualKey == static_cast<int>(VK_NUMLOCK)) toggled = mods & KMOD_NUM;
    if (virtualKey == static_cast<int>(VK_SCROLL)) toggled = mods & KMOD_SCROLL;
    return static_cast<int16_t>((down ? 0x8000 : 0) | (toggled ? 1 : 0));
}

}  // namespace

// Both functions read the same current state.
int16_t GetKeyState(int virtualKey) { return KeyState(virtualKey); }
int16_t GetAsyncKeyState(int virtualKey) { return KeyState(virtualKey); }
