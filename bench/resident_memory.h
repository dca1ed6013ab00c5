// The process's resident memory in KiB (/proc/self/status), -1 when it
// cannot be read. For the benchmarks, the bare yardstick program and the
// start-up probe (bench/first_swap).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// A field of /proc/self/status in KiB ("VmRSS:", "VmHWM:"), -1 when absent.
inline long StatusKb(const char* field) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kb = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, field, n) == 0) kb = std::atol(line + n);
    std::fclose(f);
    return kb;
}

inline long ResidentKb() { return StatusKb("VmRSS:"); }
// The highest resident memory the process has had so far.
inline long PeakResidentKb() { return StatusKb("VmHWM:"); }
