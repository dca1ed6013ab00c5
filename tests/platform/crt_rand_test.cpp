/*
 * Checks CrtRand and CrtSrand. Each thread starts with its own state, as if seeded with 1. Each
 * draw advances a 32-bit linear congruential state and returns bits 16 to 30. DrawOnNewThread
 * takes every sample on a fresh thread, so draws on the test thread do not affect the expected
 * values.
 */
#include "platform/base/crt_rand.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// Draws n values on a newly started thread, seeding it first when reseed is set. The join finishes
// the thread before values is returned, so the by-reference capture never outlives the vector.
std::vector<int> DrawOnNewThread(int n, bool reseed, uint32_t seed) {
    std::vector<int> values;
    std::thread([&] {
        if (reseed) CrtSrand(seed);
        for (int i = 0; i < n; ++i) values.push_back(CrtRand());
    }).join();
    return values;
}

TEST(CrtRand, EveryThreadStartsFromStateOne) {
    // The first ten values of a thread that was never seeded.
    const std::vector<int> first = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    for (int i = 0; i < 100; ++i) CrtRand();  // draws here leave other threads alone
    EXPECT_EQ(DrawOnNewThread(10, false, 0), first);
    EXPECT_EQ(DrawOnNewThread(10, false, 0), first);
    // Seeding with 1 yields the same values as the unseeded start.
    EXPECT_EQ(DrawOnNewThread(10, true, 1), first) << "seeding with 1 restarts the sequence";
}

TEST(CrtRand, StepsTheStateAndReturnsBits16To30) {
    const uint32_t seeds[] = {0u, 12345u, 0xFFFFFFFFu, 0x80000000u};
    for (uint32_t seed : seeds) {
        uint32_t state = seed;
        std::vector<int> want;
        for (int i = 0; i < 5; ++i) {
            // Unsigned overflow wraps the state modulo 2^32. For seed 1: 1 * 214013 + 2531011 =
            // 2745024, and 2745024 >> 16 = 41, the first value above.
            state = state * 214013u + 2531011u;
            want.push_back(static_cast<int>((state >> 16) & 0x7FFF));
        }
        const std::vector<int> got = DrawOnNewThread(5, true, seed);
        EXPECT_EQ(got, want) << seed;
        // The 0x7FFF mask caps values at 32767, which must not exceed RAND_MAX_CRT.
        for (int v : got) EXPECT_LE(v, RAND_MAX_CRT);
    }
}

}  // namespace
