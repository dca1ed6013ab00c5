// Costs of the framework's mesh and camera: loading the program's 26 cubelets
// through CFWMesh as the program does (Create through the media search, then
// SetVertexDecl to the scene layout) on this machine's OpenGL, and one model
// viewer camera FrameMove during a drag.
#include <benchmark/benchmark.h>

#include <string>

#include "common/mesh/fwmesh.h"
#include "common/utilities/fwmisc.h"
#include "platform/base/format.h"
#include "platform/window/system.h"
#include "platform/window/window.h"
#include "support/hidden_device.h"
#include "support/scene_data.h"
#include "tools/datagen/cubelet.h"

namespace {

void BM_CreateCubeletsThroughTheMeshClass(benchmark::State& state) {
    test_support::HiddenDevice hidden(640, 480);
    if (!hidden.device) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    // The program sits beside its Data folder.
    const std::wstring program = test_support::DataPath("../trevolia");
    PlatformSetModuleFileName(program.c_str());
    static CFWMesh meshes[26];
    for (auto _ : state) {
        for (int k = 0; k < 26; ++k) {
            const std::wstring name =
                L"\\Data\\" + Utf8ToWide(datagen::CubeletFileName(datagen::CubeletCodes()[size_t(k)]));
            if (FAILED(meshes[k].Create(hidden.device, name.c_str())) ||
                FAILED(meshes[k].SetVertexDecl(hidden.device, test_support::kSceneDecl, true, true, false))) {
                state.SkipWithError("a cubelet did not load (is the Data folder built?)");
                break;
            }
        }
    }
    for (CFWMesh& mesh : meshes) mesh.Destroy();
    PlatformSetModuleFileName(nullptr);
}
BENCHMARK(BM_CreateCubeletsThroughTheMeshClass)->Unit(benchmark::kMillisecond);

void BM_CameraFrameMoveDuringADrag(benchmark::State& state) {
    CModelViewerCamera camera;
    camera.SetWindow(640, 480);
    const D3DXVECTOR3 eye(4, 4, -10), at(0, 0, 0);
    camera.SetViewParams(&eye, &at);
    camera.HandleMessages(nullptr, WM_LBUTTONDOWN, 0, MAKELPARAM(320, 240));
    int x = 0;
    for (auto _ : state) {
        camera.HandleMessages(nullptr, WM_MOUSEMOVE, 0, MAKELPARAM(320 + (x++ & 63), 240));
        camera.FrameMove(1.0f / 60);
        benchmark::DoNotOptimize(camera.GetWorldMatrix());
    }
    camera.HandleMessages(nullptr, WM_LBUTTONUP, 0, MAKELPARAM(320, 240));
}
BENCHMARK(BM_CameraFrameMoveDuringADrag);

}  // namespace
