/*
 * Prints a failed FW_ASSERT's condition, file and line to stderr, then aborts.
 */
#include "common/base/fwshared.h"

#include <cstdio>
#include <cstdlib>

void FWAssertFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s(%d): Assertion failed: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}
