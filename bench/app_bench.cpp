// Cost of one frame of the program on the real OpenGL device of a hidden
// window: the frame move (camera, a running quarter turn), the frame render
// (26 cubelets, the HUD lines, both dialogs) and the present. Needs an X
// server (make bench runs under one when there is no display).
#include <benchmark/benchmark.h>

#include "app/turn_animation.h"
#include "app/vexaloid.h"
#include "common/fw_testsupport.h"
#include "platform/window/system.h"

namespace {

void BM_ProgramFrame(benchmark::State& state) {
    FWTestResetState();
    PlatformSetCommandLine(std::vector<std::wstring>{L"trevolia_bench", L"-noerrormsgboxes"});
    VexaloidSetUp();
    if (FAILED(FWInit()) || FAILED(FWCreateWindow(L"Trevolia")) ||
        FAILED(FWCreateDevice(0, true, 640, 480, IsDeviceAcceptable, ModifyDeviceSettings))) {
        state.SkipWithError("no window or device (is there an X server?)");
        FWShutdown(1);
        return;
    }
    IDirect3DDevice9* pd3dDevice = FWGetD3DDevice();
    KeyboardProc(0x20, true, false, nullptr);  // the credit lines too
    double fTime = 0.0;
    const float fElapsed = 1.0f / 60.0f;
    for (auto _ : state) {
        if (!g_bTurning) OnGUIEvent(EVENT_BUTTON_CLICKED, 101, nullptr, nullptr);
        fTime += fElapsed;
        OnFrameMove(pd3dDevice, fTime, fElapsed, nullptr);
        OnFrameRender(pd3dDevice, fTime, fElapsed, nullptr);
        pd3dDevice->Present(nullptr, nullptr, nullptr, nullptr);
    }
    FWShutdown(0);
}
BENCHMARK(BM_ProgramFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
