// System services: debugger output, the command line, paths and files,
// power and display state, and the switches this platform keeps
// only as records.
#include <SDL2/SDL.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/format.h"
#include "platform/window/system.h"

namespace {

// The command line and the program file path that tests put in place of the
// real ones.
struct ProgramOverrides {
    std::vector<std::wstring> args;
    bool argsSet = false;
    std::wstring moduleFileName;
    bool moduleFileNameSet = false;
} g_program;

bool IsSep(wchar_t c) { return c == L'\\' || c == L'/'; }

std::wstring ToLayerSeparators(const std::string& native) {
    std::wstring w = Utf8ToWide(native);
    for (auto& c : w) {
        if (c == L'/') c = L'\\';
    }
    return w;
}

// Copies text into a caller's buffer the way the path calls report sizes:
// the length on success, the size needed (terminator included) when the
// buffer is too small (the buffer is then left as it was).
uint32_t CopyOut(const std::wstring& text, wchar_t* out, uint32_t size) {
    if (out == nullptr || size <= text.size()) return static_cast<uint32_t>(text.size() + 1);
    std::memcpy(out, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    return static_cast<uint32_t>(text.size());
}

}  // namespace

// --- debugging ---------------------------------------------------------------------

// Debug output goes to standard error as it is: a trace line is written in
// pieces, and the last piece ends the line.
void OutputDebugStringA(const char* text) {
    if (text == nullptr) return;
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void OutputDebugStringW(const wchar_t* text) {
    if (text == nullptr) return;
    OutputDebugStringA(WideToUtf8(text).c_str());
}

bool IsDebuggerPresent() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("TracerPid:", 0) == 0) return std::atol(line.c_str() + 10) != 0;
    }
    return false;
}

void DebugBreak() {
    if (IsDebuggerPresent()) raise(SIGTRAP);
}

// --- command line ------------------------------------------------------------------

std::vector<std::wstring> GetCommandLineArguments() {
    if (g_program.argsSet) return g_program.args;
    // Not recorded by main: the arguments the kernel gave the process.
    std::vector<std::wstring> args;
    std::ifstream cmdline("/proc/self/cmdline", std::ios::binary);
    std::string arg;
    while (std::getline(cmdline, arg, '\0')) args.push_back(Utf8ToWide(arg));
    return args;
}

void PlatformSetCommandLine(int argc, const char* const* argv) {
    g_program.args.clear();
    for (int i = 0; i < argc && argv != nullptr; ++i) g_program.args.push_back(Utf8ToWide(argv[i] ? argv[i] : ""));
    g_program.argsSet = true;
}

void PlatformSetCommandLine(const std::vector<std::wstring>& args) {
    g_program.args = args;
    g_program.argsSet = true;
}

// --- paths and files ---------------------------------------------------------------

void PlatformSetModuleFileName(const wchar_t* path) {
    g_program.moduleFileNameSet = path != nullptr;
    g_program.moduleFileName = path != nullptr ? path : L"";
    for (auto& c : g_program.moduleFileName) {
        if (c == L'/') c = L'\\';
    }
}

uint32_t GetModuleFileNameW(HMODULE, wchar_t* path, uint32_t size) {
    if (path == nullptr || size == 0) return 0;
    path[0] = 0;
    if (g_program.moduleFileNameSet) {
        if (g_program.moduleFileName.size() >= size) return 0;
        return CopyOut(g_program.moduleFileName, path, size);
    }
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
    if (n <= 0) return 0;
    buf[n] = 0;
    std::wstring w = ToLayerSeparators(buf);
    if (w.size() >= size) return 0;  // a cut path names another file
    return CopyOut(w, path, size);
}

uint32_t GetCurrentDirectoryW(uint32_t size, wchar_t* path) {
    char buf[PATH_MAX];
    if (getcwd(buf, sizeof(buf)) == nullptr) return 0;
    return CopyOut(ToLayerSeparators(buf), path, size);
}

bool SetCurrentDirectoryW(const wchar_t* path) {
    if (path == nullptr || path[0] == 0) return false;
    return chdir(PlatformNativePath(path).c_str()) == 0;
}

bool FileExists(const wchar_t* path) {
    if (path == nullptr || path[0] == 0) return false;
    struct stat st;
    return stat(PlatformNativePath(path).c_str(), &st) == 0;
}

bool DirectoryExists(const wchar_t* path) {
    if (path == nullptr || path[0] == 0) return false;
    struct stat st;
    return stat(PlatformNativePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

uint32_t GetFullPathNameW(const wchar_t* path, uint32_t size, wchar_t* out, wchar_t** lastComponent) {
    if (lastComponent != nullptr) *lastComponent = nullptr;
    if (path == nullptr || path[0] == 0) return 0;
    std::wstring full;
    if (!IsSep(path[0])) {
        char buf[PATH_MAX];
        if (getcwd(buf, sizeof(buf)) == nullptr) return 0;
        full = Utf8ToWide(buf) + L"/";
    }
    full += path;

    // Lexical resolution: ".." above the root stays at the root.
    std::vector<std::wstring> parts;
    size_t i = 0;
    while (i < full.size()) {
        while (i < full.size() && IsSep(full[i])) ++i;
        size_t start = i;
        while (i < full.size() && !IsSep(full[i])) ++i;
        std::wstring part = full.substr(start, i - start);
        if (part.empty() || part == L".") continue;
        if (part == L"..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::wstring result;
    for (const auto& p : parts) result += L"\\" + p;
    if (result.empty()) result = L"\\";
    uint32_t n = CopyOut(result, out, size);
    if (n == result.size() && lastComponent != nullptr && !parts.empty()) {
        *lastComponent = out + (result.size() - parts.back().size());
    }
    return n;
}

std::string PlatformNativePath(const wchar_t* path) {
    // Separators become '/', runs of them one, and "." and ".." are resolved
    // as text, the way the program's paths mean them: "Data\media\..\x"
    // names "Data/x" whether or not a folder "media" exists. A ".." that
    // would climb above the start of a relative path is kept; above the root
    // it stays at the root.
    if (path == nullptr || path[0] == 0) return std::string();
    const bool absolute = IsSep(path[0]);
    std::vector<std::wstring> parts;
    const wchar_t* p = path;
    while (*p) {
        while (*p && IsSep(*p)) ++p;
        const wchar_t* start = p;
        while (*p && !IsSep(*p)) ++p;
        std::wstring part(start, p);
        if (part.empty() || part == L".") continue;
        if (part == L"..") {
            if (!parts.empty() && parts.back() != L"..") {
                parts.pop_back();
                continue;
            }
            if (absolute) continue;
        }
        parts.push_back(part);
    }
    std::wstring w = absolute ? L"/" : L"";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) w += L'/';
        w += parts[i];
    }
    if (w.empty()) w = L".";
    // Keep a trailing separator (a folder named as such).
    size_t len = std::wcslen(path);
    if (len > 0 && IsSep(path[len - 1]) && w.back() != L'/') w += L'/';
    return WideToUtf8(w);
}

std::wstring PathJoin(const std::wstring& a, const std::wstring& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    size_t end = a.size();
    while (end > 0 && IsSep(a[end - 1])) --end;
    size_t start = 0;
    while (start < b.size() && IsSep(b[start])) ++start;
    return a.substr(0, end) + L"\\" + b.substr(start);
}

// --- power, display and system switches ----------------------------------------------

namespace {
// The system switches the program set.
struct SystemSwitches {
    DWORD executionState = ES_CONTINUOUS;
    std::array<ACCESSIBILITYKEYS, 3> accessibility = {{
        {sizeof(ACCESSIBILITYKEYS), SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY},
        {sizeof(ACCESSIBILITYKEYS), SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY},
        {sizeof(ACCESSIBILITYKEYS), SKF_HOTKEYACTIVE | SKF_CONFIRMHOTKEY},
    }};
} g_switches;
}  // namespace

struct PlatformHook {
    int unused;
};

namespace {
PlatformHook g_hook = {0};
}

DWORD SetThreadExecutionState(DWORD flags) {
    DWORD previous = g_switches.executionState;
    g_switches.executionState = flags;
    // Only the display matters here: the system does not sleep under a
    // running desktop program on its own.
    if (flags & ES_DISPLAY_REQUIRED)
        SDL_DisableScreenSaver();
    else
        SDL_EnableScreenSaver();
    return previous;
}

// The desktop offers no accessibility shortcuts to switch off; the records
// are only kept, so that what the program saves is what it later restores.
bool GetAccessibilityKeys(AccessibilityFeature feature, ACCESSIBILITYKEYS* keys) {
    auto index = static_cast<size_t>(feature);
    if (keys == nullptr || index >= g_switches.accessibility.size()) return false;
    *keys = g_switches.accessibility[index];
    return true;
}

bool SetAccessibilityKeys(AccessibilityFeature feature, const ACCESSIBILITYKEYS* keys) {
    auto index = static_cast<size_t>(feature);
    if (keys == nullptr || index >= g_switches.accessibility.size()) return false;
    g_switches.accessibility[index] = *keys;
    g_switches.accessibility[index].cbSize = sizeof(ACCESSIBILITYKEYS);
    return true;
}

// The scheduler already sleeps to the millisecond here: nothing to set.
bool TimeBeginPeriod(UINT) { return true; }

// No system-wide keyboard hook exists on this desktop; the handle only lets
// the program pair install and remove.
HHOOK InstallLowLevelKeyboardHook(bool (*swallow)(UINT virtualKey)) { return swallow != nullptr ? &g_hook : nullptr; }
bool RemoveKeyboardHook(HHOOK hook) { return hook == &g_hook; }

// The program reads no game controllers on this platform: nothing to switch.
void EnableGameControllers(bool) {}

UINT GetWheelScrollLines() { return 3; }

bool IsRemoteSession() { return false; }
