// The framework's timer on a scripted tick source.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "common/utilities/fwmisc.h"
#include "platform/base/clock.h"

namespace {

// The counter source reads this value, and the tests move it forward or back by hand; at 1000
// ticks per second, Wait(1.0) adds 1000.
int64_t g_ticks = 0;
int64_t Ticks() { return g_ticks; }
constexpr int64_t kFrequency = 1000;  // ticks per second

class TimerTest : public ::testing::Test {
protected:
    // The source is set before any timer is constructed: a timer reads the
    // frequency once, at construction.
    void SetUp() override {
        g_ticks = 5000;  // 5 s
        PlatformSetCounterSource(&Ticks, kFrequency);
    }
    // A null source with frequency 0 undoes the scripted source for later tests.
    void TearDown() override { PlatformSetCounterSource(nullptr, 0); }
    static void Wait(double seconds) { g_ticks += static_cast<int64_t>(seconds * kFrequency); }
};

TEST_F(TimerTest, ANewTimerIsStoppedAndCountsFromTickZero) {
    CFWTimer timer;
    EXPECT_TRUE(timer.IsStopped());
    // Until Reset, the timer counts from tick zero: 5000 ticks read as 5.0 s, and the elapsed time
    // since tick zero is also 5.0, even though the timer reports itself stopped.
    EXPECT_DOUBLE_EQ(timer.GetTime(), 5.0);
    EXPECT_DOUBLE_EQ(timer.GetAbsoluteTime(), 5.0);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTime(), 5.0);
    Wait(1.0);
    EXPECT_DOUBLE_EQ(timer.GetTime(), 6.0);
}

TEST_F(TimerTest, ResetStartsApplicationTimeAtZeroAndRuns) {
    CFWTimer timer;
    timer.Reset();
    EXPECT_FALSE(timer.IsStopped());
    EXPECT_DOUBLE_EQ(timer.GetTime(), 0.0);
    Wait(2.5);
    double time = -1, absolute = -1;
    float elapsed = -1;
    timer.GetTimeValues(&time, &absolute, &elapsed);
    EXPECT_DOUBLE_EQ(time, 2.5);
    // Reset happened at 5 s, so after 2.5 s the application time is 2.5 and the absolute time is
    // 7.5.
    EXPECT_DOUBLE_EQ(absolute, 7.5);
    EXPECT_FLOAT_EQ(elapsed, 2.5f);
    // A second reading right after covers only the time in between.
    Wait(0.001);
    timer.GetTimeValues(&time, &absolute, &elapsed);
    EXPECT_FLOAT_EQ(elapsed, 0.001f);
    // GetTimeValues moved the same mark GetElapsedTime uses, and no tick has passed since.
    EXPECT_DOUBLE_EQ(timer.GetElapsedTime(), 0.0);
}

TEST_F(TimerTest, StoppedTimeStandsStillAndIsCutOutWhenStartedAgain) {
    CFWTimer timer;
    timer.Reset();
    Wait(1.0);
    timer.Stop();
    timer.Stop();  // a second stop changes nothing
    Wait(2.0);
    EXPECT_TRUE(timer.IsStopped());
    EXPECT_DOUBLE_EQ(timer.GetTime(), 1.0);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTime(), 0.0) << "the stop counts as a reading";
    EXPECT_DOUBLE_EQ(timer.GetAbsoluteTime(), 8.0) << "absolute time runs on";
    double time = -1, absolute = -1;
    float elapsed = -1;
    timer.GetTimeValues(&time, &absolute, &elapsed);
    // The stop came at 6 s: GetTimeValues reports that moment, while GetAbsoluteTime reads the
    // live 8 s.
    EXPECT_DOUBLE_EQ(absolute, 6.0) << "frozen with the timer";
    EXPECT_EQ(elapsed, 0.0f);

    timer.Start();
    Wait(0.5);
    EXPECT_FALSE(timer.IsStopped());
    // The 2 s spent stopped are left out: 1.0 before the stop plus 0.5 since the start.
    EXPECT_DOUBLE_EQ(timer.GetTime(), 1.5);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTime(), 0.5) << "only the time since the start";

    // Starting a running timer only moves the elapsed-time mark.
    Wait(0.25);
    timer.Start();
    EXPECT_DOUBLE_EQ(timer.GetTime(), 1.75);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTime(), 0.0);
}

TEST_F(TimerTest, ResetWhileStoppedRunsFromTheMomentOfTheStop) {
    CFWTimer timer;
    timer.Reset();
    Wait(1.0);
    timer.Stop();
    Wait(3.0);
    timer.Reset();
    EXPECT_FALSE(timer.IsStopped());
    // The stop was at 6 s and the reset at 9 s; the timer reads 3.0 right away, so it counts from
    // the stop.
    EXPECT_DOUBLE_EQ(timer.GetTime(), 3.0);
}

TEST_F(TimerTest, ATickSourceThatJumpsBackGivesNoNegativeElapsedTime) {
    CFWTimer timer;
    timer.Reset();
    Wait(-2.0);
    EXPECT_DOUBLE_EQ(timer.GetElapsedTime(), 0.0);
    Wait(-1.0);
    double time = 0, absolute = 0;
    float elapsed = -1;
    timer.GetTimeValues(&time, &absolute, &elapsed);
    EXPECT_EQ(elapsed, 0.0f);
    // Only the elapsed time is held at zero; application time falls to 2 s - 5 s = -3 s.
    EXPECT_DOUBLE_EQ(time, -3.0);
}

TEST_F(TimerTest, FrequencyIsReadOnceAtConstruction) {
    CFWTimer timer;
    timer.Reset();
    PlatformSetCounterSource(&Ticks, 2 * kFrequency);
    Wait(2.0);
    // Wait still adds 2000 ticks at kFrequency, so the tick count is 7000. The older timer still
    // divides by 1000 and gives 2.0, while a new timer divides by 2000 and gives 3.5.
    EXPECT_DOUBLE_EQ(timer.GetTime(), 2.0);
    EXPECT_DOUBLE_EQ(CFWTimer().GetAbsoluteTime(), 3.5);
}

TEST_F(TimerTest, GlobalTimerIsOneInstanceForAllThreads) {
    std::vector<CFWTimer*> seen(4, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own slot, and all are joined before the pointers are read.
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = FWGetGlobalTimer(); });
    for (std::thread& t : threads) t.join();
    for (CFWTimer* t : seen) EXPECT_EQ(t, FWGetGlobalTimer());
}

}  // namespace
