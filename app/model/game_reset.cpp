/*
 * Brings the model back to known points. ResetGameState clears animation, sequence, counter and
 * head-up-display state and leaves the colours alone. ResetCube first restores the colours, then
 * runs that reset and restarts the clock. MixCube scrambles by pushing place numbers through
 * random quarter turns and then moving each material once. Every call into the application goes
 * through a null-checked hook.
 */
#include "app/model/game_reset.h"

#include <cstring>

#include "app/model/cube_state.h"
#include "app/model/hud_state.h"
#include "app/model/model_hooks.h"
#include "app/model/quarter_turns.h"
#include "app/model/turn_animation.h"
#include "platform/base/crt_rand.h"

void ResetGameState() {
    std::memset(g_strTimeText, 0, sizeof(g_strTimeText));
    std::memset(g_strMovesText, 0, sizeof(g_strMovesText));

    g_fAngleY = 0.0f;
    g_fAngleX = 0.0f;
    g_fAngleZ = 0.0f;
    for (CubeletPose& pose : g_CubeletPose) {
        pose.fRestAngleY = pose.fRestAngleX = pose.fRestAngleZ = 0.0f;
        pose.fAngleY = pose.fAngleX = pose.fAngleZ = 0.0f;
    }

    for (int32_t& step : g_nSeqStep) step = 0;

    g_bTurning = false;
    g_fTurnSpeed = kDefaultTurnSpeed;
    g_bShowCredits = false;
    g_nMoves = 0;

    // Without the hook, as in tools and tests, only the model's own speed is reset.
    if (g_CubeModelHooks.pfnSetSpeedSlider != nullptr) g_CubeModelHooks.pfnSetSpeedSlider(kDefaultSpeedSliderValue);

    for (bool& running : g_bTurnRunning) running = false;

    // Re-pointed last, so every slot again refers to its own pose.
    for (int32_t i = 0; i < kCubeletCount; ++i) g_pSlot[i] = &g_CubeletPose[i];
}

void ResetCube() {
    for (int32_t k = 0; k < kCubeletCount; ++k) {
        FaceMaterial* faces = CubeletFaces(k);
        // The colours are restored before ResetGameState so the clock restart comes last, after
        // all state is settled.
        for (int32_t j = 0; j < kFaceSlotCount; ++j) faces[j] = g_InitialMaterials[k][j];
    }
    ResetGameState();
    if (g_CubeModelHooks.pfnRestartClock != nullptr) g_CubeModelHooks.pfnRestartClock();
}

int32_t MixTurnForDraw(int32_t r) {
    // The multiply by 1, the divide, then the multiply by 18 must stay in this order in float: for
    // example r = 16383 gives 0.49998 x 18 = 8.9997, truncated to 8.
    float x = static_cast<float>(r) * 1.0f;
    x = x / 32767.0f;
    x = x * 18.0f;
    return static_cast<int32_t>(x);
}

void MixCube() {
    // The thousand turns move 156 small place numbers; the materials are
    // then copied once each into where the turns have taken them.
    uint8_t origin[kFacePlaceCount];
    // origin[p] starts as p; after the turns it names the place whose material must end up at p.
    // All 156 values fit in a byte.
    for (int32_t p = 0; p < kFacePlaceCount; ++p) origin[p] = static_cast<uint8_t>(p);
    for (int32_t pass = 0; pass < kMixDraws; ++pass) {
        const int32_t t = MixTurnForDraw(CrtRand());
        // A draw of 32767 maps to 18 and is skipped, so it still uses up one of the kMixDraws
        // draws.
        if (t >= 0 && t < kModelTurnCount) CommitQuarterTurnToPlaces(t, origin);
    }
    FaceMaterial before[kFacePlaceCount];
    // All materials are copied out first, because writing in place would overwrite sources that
    // later places still read.
    for (int32_t p = 0; p < kFacePlaceCount; ++p) before[p] = CubeletFaces(p / kFaceSlotCount)[p % kFaceSlotCount];
    for (int32_t p = 0; p < kFacePlaceCount; ++p)
        CubeletFaces(p / kFaceSlotCount)[p % kFaceSlotCount] = before[origin[p]];

    // The counter and clock restart, but turn and sequence flags are left alone.
    g_nMoves = 0;
    if (g_CubeModelHooks.pfnRestartClock != nullptr) g_CubeModelHooks.pfnRestartClock();
}
