#include "app/model/solved_check.h"

#include <cstring>

#include "app/model/cube_state.h"

namespace {

bool g_bSolvedWatch = false;

// The outer layer each face slot points out of: its axis and code digit.
struct OuterLayer {
    CubeAxis axis;
    int32_t nDigit;
};
constexpr OuterLayer kOuterLayer[kFaceSlotCount] = {
    {CubeAxis::X, 3},  // +X, right
    {CubeAxis::Z, 1},  // -Z, front
    {CubeAxis::Y, 3},  // -Y, bottom
    {CubeAxis::Z, 3},  // +Z, back
    {CubeAxis::X, 1},  // -X, left
    {CubeAxis::Y, 1},  // +Y, top
};

}  // namespace

bool IsCubeSolved() {
    for (int32_t j = 0; j < kFaceSlotCount; ++j) {
        const CubeLayer& layer = GetCubeLayer(kOuterLayer[j].axis, kOuterLayer[j].nDigit);
        const D3DCOLORVALUE& first = CubeletFaces(layer.anCubelet[0])[j].Diffuse;
        for (int32_t i = 1; i < layer.nCount; ++i)
            if (std::memcmp(&CubeletFaces(layer.anCubelet[i])[j].Diffuse, &first, sizeof first) != 0) return false;
    }
    return true;
}

void SolvedWatchStart() { g_bSolvedWatch = true; }
void SolvedWatchStop() { g_bSolvedWatch = false; }
bool SolvedWatchRunning() { return g_bSolvedWatch; }

bool SolvedWatchOnTurnCommitted() {
    if (!g_bSolvedWatch || !IsCubeSolved()) return false;
    g_bSolvedWatch = false;
    return true;
}
