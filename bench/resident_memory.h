// The process's resident memory in KiB (VmRSS of /proc/self/status), -1
// when it cannot be read. For the benchmarks and the bare yardstick program.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

inline long ResidentKb() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}
