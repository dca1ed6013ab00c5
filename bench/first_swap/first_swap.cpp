// Loaded with LD_PRELOAD into a program (bench/startup.sh), it reports on
// standard error how long after the process's start the program first
// presented a frame ("first_swap_ms <n>"): the first call of
// SDL_GL_SwapWindow, which shows an OpenGL window's frame. The call then goes
// on to SDL's function. When the process ends it reports the highest
// resident memory the process had ("peak_rss_kb <n>").
#include <dlfcn.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/resident_memory.h"

namespace {

// The process's start, in milliseconds of the boot clock.
double ProcessStartMs() {
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (f == nullptr) return 0;
    char buf[1024];
    const size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    buf[n] = 0;
    // Field 22 (starttime, clock ticks since boot) comes after the command
    // name in parentheses, which may itself hold blanks.
    const char* p = std::strrchr(buf, ')');
    if (p == nullptr) return 0;
    unsigned long long start = 0;
    int field = 2;
    for (const char* q = p + 1; *q && field < 22; ++q)
        if (*q == ' ' && ++field == 22) start = std::strtoull(q + 1, nullptr, 10);
    return static_cast<double>(start) * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double BootClockMs() {
    timespec t{};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

bool g_reported = false;

__attribute__((destructor)) void ReportPeak() { std::fprintf(stderr, "peak_rss_kb %ld\n", PeakResidentKb()); }

}  // namespace

extern "C" void SDL_GL_SwapWindow(void* window) {
    if (!g_reported) {
        g_reported = true;
        std::fprintf(stderr, "first_swap_ms %.0f\n", BootClockMs() - ProcessStartMs());
    }
    using Swap = void (*)(void*);
    static Swap real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "SDL_GL_SwapWindow"));
    if (real != nullptr) real(window);
}
