// Cost of drawing the program's control panel with the GUI toolkit on this
// machine's OpenGL: 22 buttons, the turn-speed slider and 10 picture buttons
// (the pictures of the generated Data folder). CPU time is the calling
// thread's part of a frame of the dialog; the GPU work is finished in every
// iteration.
#include <benchmark/benchmark.h>

#include <string>

#include "common/core/fw.h"
#include "common/gui/fwgui.h"
#include "platform/base/format.h"
#include "support/hidden_device.h"

namespace {

struct PanelButton {
    int id;
    const wchar_t* text;
    int x, y, w, h;
};

constexpr PanelButton kButtons[] = {
    {1, L"Toggle full screen", 35, 10, 125, 22},
    {3, L"Change device (F2)", 35, 34, 125, 22},
    {101, L"r1", 120, 150, 30, 22},
    {102, L"r2", 120, 180, 30, 22},
    {103, L"r3", 120, 210, 30, 22},
    {201, L"l1", 0, 150, 30, 22},
    {202, L"l2", 0, 180, 30, 22},
    {203, L"l3", 0, 210, 30, 22},
    {301, L"u1", 34, 118, 22, 30},
    {302, L"u2", 64, 118, 22, 30},
    {303, L"u3", 94, 118, 22, 30},
    {401, L"d1", 34, 238, 22, 30},
    {402, L"d2", 64, 238, 22, 30},
    {403, L"d3", 94, 238, 22, 30},
    {501, L"b1", 50, 158, 20, 15},
    {502, L"b2", 42, 178, 30, 22},
    {503, L"b3", 35, 203, 40, 29},
    {601, L"f1", 80, 158, 20, 15},
    {602, L"f2", 78, 178, 30, 22},
    {603, L"f3", 75, 203, 40, 29},
    {701, L"Reset", -135, 10, 125, 22},
    {702, L"Mix", -135, 34, 125, 22},
};

constexpr POINT kPictures[] = {{-20, 290}, {40, 290},  {100, 290}, {-20, 350}, {40, 350},
                               {100, 350}, {-80, 410}, {-20, 410}, {40, 410},  {100, 410}};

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
        for (const PanelButton& b : kButtons) hud.AddButton(b.id, b.text, b.x, b.y, b.w, b.h);
        hud.AddSlider(10, 50, 80, 100, 22, 0, 100, 50);
        for (int k = 1; k <= 10; ++k) {
            const POINT p = kPictures[k - 1];
            hud.AddButton(800 + k, L"", p.x, p.y, 50, 50);
            const std::wstring file = L"../Data/Bild" + std::to_wstring(k) + L".bmp";
            hud.SetTexture(static_cast<UINT>(k), file.c_str());
            RECT rc = {0, 0, 65, 65};
            hud.GetButton(800 + k)->GetElement(0)->SetTexture(static_cast<UINT>(k), &rc, 0xFFFFFFFF);
        }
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
