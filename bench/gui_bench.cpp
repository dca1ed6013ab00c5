// Cost of drawing the program's control panel with the GUI toolkit on this
// machine's OpenGL: 22 buttons, the turn-speed slider and 10 picture buttons
// (the pictures of the generated Data folder). CPU time is the calling
// thread's part of a frame of the dialog; the GPU work is finished in every
// iteration.
#include <benchmark/benchmark.h>

#include <string>

#include "app/program/vexaloid.h"
#include "common/core/fw.h"
#include "common/gui/fwgui.h"
#include "platform/base/format.h"
#include "support/hidden_device.h"

namespace {

void BM_ControlPanelFrame(benchmark::State& state) {
    test_support::HiddenDevice hidden(640, 480);
    if (!hidden.device) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    FWSetMediaSearchPath(Utf8ToWide(std::string(TREVOLIA_DATA_DIR) + "/").c_str());
    {
        CFWDialogResourceManager manager;
        CFWDialog hud;
        hud.Init(&manager);
        hud.SetLocation(640 - 170, 0);
        hud.SetSize(170, 170);
        AddControlPanel(&hud);
        if (FAILED(manager.OnCreateDevice(hidden.device)) || FAILED(manager.OnResetDevice())) {
            state.SkipWithError("the panel's resources did not load (is the Data folder built?)");
        } else {
            hidden.device->BeginScene();
            for (int i = 0; i < 30; ++i) hud.OnRender(1.0f / 30);  // glyphs cached, colours settled
            hidden.Finish();
            for (auto _ : state) {
                hud.OnRender(1.0f / 30);
                hidden.Finish();
            }
            hidden.device->EndScene();
            state.counters["controls"] = hud.GetNumControls();
            manager.OnLostDevice();
        }
        manager.OnDestroyDevice();
    }
    FWSetMediaSearchPath(L"");
}
BENCHMARK(BM_ControlPanelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
