// The cube model wired as the program wires it, for the tests of the
// program's players (keys, undo, the solution player).
#pragma once

#include "app/model/cube_state.h"
#include "app/model/game_reset.h"
#include "app/model/model_hooks.h"
#include "app/model/sequencer.h"
#include "app/model/turn_animation.h"
#include "app/program/vexaloid.h"
#include "model_fixture.h"

namespace program_test {

// A solved cube seen from the front, a fresh game and no undo history; every
// committed quarter turn and every finished turn goes where the program sends
// it.
inline void StartOnSolvedCube() {
    g_CubeModelHooks = CubeModelHooks{};
    g_CubeModelHooks.pfnTurnCommitted = OnQuarterTurnCommitted;
    g_CubeModelHooks.pfnTurnFinished = OnTurnFinished;
    model_test::PutSolvedCube();
    ResetGameState();
    ForgetTurns();
    SetViewOrientation(model_test::Identity());
}

}  // namespace program_test
