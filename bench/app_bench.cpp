// Cost of one frame of the program on the real OpenGL device of a hidden
// window: the frame move (camera, a running quarter turn), the frame render
// (26 cubelets, the HUD lines, both dialogs) and the present. Needs an X
// server (make bench runs under one when there is no display).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/model/turn_animation.h"
#include "app/program/vexaloid.h"
#include "bench/resident_memory.h"
#include "common/core/fw_testsupport.h"
#include "platform/window/system.h"

namespace {

// The program's set-up on a 640 x 480 window: its device, or null (the
// benchmark skipped) when there is no display.
IDirect3DDevice9* StartProgram(benchmark::State& state) {
    FWTestResetState();
    PlatformSetCommandLine(std::vector<std::wstring>{L"trevolia_bench", L"-noerrormsgboxes"});
    VexaloidSetUp();
    if (FAILED(FWInit()) || FAILED(FWCreateWindow(L"Trevolia")) ||
        FAILED(FWCreateDevice(0, true, 640, 480, IsDeviceAcceptable, ModifyDeviceSettings))) {
        state.SkipWithError("no window or device (is there an X server?)");
        FWShutdown(1);
        return nullptr;
    }
    return FWGetD3DDevice();
}

double ThreadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// The counter submit_cpu_us is the main thread's CPU time of the program's
// own part of a frame (frame move, render submission, GUI) without the
// present, which is the driver's way to the screen.
void BM_ProgramFrame(benchmark::State& state) {
    IDirect3DDevice9* pd3dDevice = StartProgram(state);
    if (pd3dDevice == nullptr) return;
    KeyboardProc(0x20, true, false, nullptr);  // the credit lines too
    double fTime = 0.0;
    double fSubmit = 0.0;
    const float fElapsed = 1.0f / 60.0f;
    // The driver compiles its shader variants in the first frames; a run of
    // few iterations would count that once per run.
    for (int n = 0; n < 5; ++n) {
        fTime += fElapsed;
        OnFrameMove(pd3dDevice, fTime, fElapsed, nullptr);
        OnFrameRender(pd3dDevice, fTime, fElapsed, nullptr);
        pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
    for (auto _ : state) {
        if (!g_bTurning) OnGUIEvent(EVENT_BUTTON_CLICKED, 101, nullptr, nullptr);
        fTime += fElapsed;
        const double fStart = ThreadCpuMicroseconds();
        OnFrameMove(pd3dDevice, fTime, fElapsed, nullptr);
        OnFrameRender(pd3dDevice, fTime, fElapsed, nullptr);
        fSubmit += ThreadCpuMicroseconds() - fStart;
        pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
    state.counters["submit_cpu_us"] = benchmark::Counter(fSubmit, benchmark::Counter::kAvgIterations);
    FWShutdown(0);
}
// CPU time is the main thread's (frame move, render submission, GUI); the
// rasterising threads of a software driver are not counted, the wall time
// includes them.
BENCHMARK(BM_ProgramFrame)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Resident memory of the running program after 1000 and after 10000 frames
// (with turns running throughout): the counters rss_1000_mb and
// rss_10000_mb. Compare with the bare program of bench/startup.sh.
void BM_ProgramMemory(benchmark::State& state) {
    IDirect3DDevice9* pd3dDevice = StartProgram(state);
    if (pd3dDevice == nullptr) return;
    long rss1000 = 0, rss10000 = 0;
    for (auto _ : state) {
        double fTime = 0.0;
        for (int n = 1; n <= 10000; ++n) {
            if (!g_bTurning) OnGUIEvent(EVENT_BUTTON_CLICKED, 101 + 100 * (n % 6), nullptr, nullptr);
            fTime += 0.05;
            OnFrameMove(pd3dDevice, fTime, 0.05f, nullptr);
            OnFrameRender(pd3dDevice, fTime, 0.05f, nullptr);
            pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
            if (n == 1000) rss1000 = ResidentKb();
        }
        rss10000 = ResidentKb();
    }
    state.counters["rss_1000_mb"] = static_cast<double>(rss1000) / 1024.0;
    state.counters["rss_10000_mb"] = static_cast<double>(rss10000) / 1024.0;
    FWShutdown(0);
}
BENCHMARK(BM_ProgramMemory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace
