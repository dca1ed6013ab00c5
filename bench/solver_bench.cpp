// The cube solver: building its tables, and solving 1000 seeded random
// states (median, 95th percentile and worst time, and the solutions'
// lengths, as counters). Times per solve are both the wall clock's and the
// solving thread's processor time (the solver's budgets count the latter,
// so a busy machine changes the wall times but not the solutions).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include "app/solver/coordinates.h"
#include "app/solver/cube_solver.h"
#include "app/solver/pruning_tables.h"

namespace {

// Processor time used by the calling thread alone, in seconds, with the nanoseconds folded into
// the fraction; time spent waiting for the processor does not count.
double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Each iteration rebuilds everything from nothing: the move tables first, since the pruning tables
// are built from them.
void BM_SolverTablesBuild(benchmark::State& state) {
    size_t bytes = 0;
    for (auto _ : state) {
        const cube_solver::MoveTables moves = cube_solver::BuildMoveTables();
        const cube_solver::PruningTables pruning = cube_solver::BuildPruningTables(moves);
        benchmark::DoNotOptimize(pruning.twistSlice.data());
        // Counts two bytes per move-table entry and one per pruning-table entry; the value is
        // recomputed each iteration and only the last one is reported.
        bytes = moves.twist.size() * 2 + moves.flip.size() * 2 + moves.slice.size() * 2 + moves.corners.size() * 2 +
                moves.edges8.size() * 2 + pruning.twistSlice.size() + pruning.flipSlice.size() +
                pruning.twistFlip.size() + pruning.cornersSlice.size() + pruning.edges8Slice.size();
    }
    state.counters["table_MB"] = static_cast<double>(bytes) / (1 << 20);
}
BENCHMARK(BM_SolverTablesBuild)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// Nearest-rank percentile of a sorted copy, taken by value so the caller's order stays: index p·n,
// clamped to n − 1. With 1000 samples, p = 0.5 picks index 500, p = 0.95 picks index 950, and p =
// 1.0 clamps 1000 to 999, the maximum.
double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

void BM_Solve1000RandomStates(benchmark::State& state) {
    cube_solver::PrepareSolverTables();
    // A fixed seed yields the same 1000 states on every run, so lengths and times compare between
    // runs.
    std::mt19937_64 random(20261213);
    std::vector<std::string> states;
    // States are converted to facelet strings before timing, so the conversion is not part of any
    // measured solve.
    for (int i = 0; i < 1000; ++i) states.push_back(cube_solver::ToFacelets(cube_solver::RandomCube(random)));
    std::vector<double> wall, cpu;
    std::vector<int> lengths;
    bool bAllSolved = true;
    for (auto _ : state) {
        for (const std::string& s : states) {
            const auto start = std::chrono::steady_clock::now();
            const double cpuStart = ThreadSeconds();
            const cube_solver::SolveResult r = cube_solver::SolveFacelets(s);
            cpu.push_back((ThreadSeconds() - cpuStart) * 1e3);
            wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            lengths.push_back(static_cast<int>(r.turns.size()));
            // One unsolved state fails the whole run, but the loop still solves the rest, so every
            // counter covers all states.
            bAllSolved = bAllSolved && r.bSolved;
        }
    }
    if (!bAllSolved) state.SkipWithError("a state was not solved");
    state.counters["cpu_median_ms"] = Percentile(cpu, 0.5);
    state.counters["cpu_p95_ms"] = Percentile(cpu, 0.95);
    state.counters["cpu_worst_ms"] = Percentile(cpu, 1.0);
    state.counters["wall_median_ms"] = Percentile(wall, 0.5);
    state.counters["wall_p95_ms"] = Percentile(wall, 0.95);
    state.counters["wall_worst_ms"] = Percentile(wall, 1.0);
    std::vector<double> asDouble(lengths.begin(), lengths.end());
    state.counters["len_median"] = Percentile(asDouble, 0.5);
    state.counters["len_max"] = Percentile(asDouble, 1.0);
    // Per-length counts appear only for lengths 15 to 22 that occur; other lengths show only
    // through len_median and len_max.
    for (int n = 15; n <= 22; ++n) {
        const auto count = std::count(lengths.begin(), lengths.end(), n);
        if (count > 0) state.counters["len_" + std::to_string(n)] = static_cast<double>(count);
    }
}
// A single iteration solves each state once, giving exactly 1000 samples per counter; more
// iterations would append further samples to the same vectors.
BENCHMARK(BM_Solve1000RandomStates)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
