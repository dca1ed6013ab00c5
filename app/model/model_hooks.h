// The cube model's calls into parts of the application that the model does
// not own: the speed slider of the control panel, the camera, the game clock,
// the cubelets' meshes, and the reports of finished turns.
//
// The application fills g_CubeModelHooks once at start-up, before the first
// device is created:
//
//   g_CubeModelHooks.pfnSetSpeedSlider = [](int32_t nValue) {
//       g_HUD.GetSlider(10)->SetValue(nValue);  // raises no event
//   };
//   g_CubeModelHooks.pfnCameraFrameMove = [](float fElapsedTime) {
//       g_Camera.FrameMove(fElapsedTime);
//   };
//
//   g_CubeModelHooks.pfnTurnCommitted = OnQuarterTurnCommitted;
//   g_CubeModelHooks.pfnTurnFinished = OnTurnFinished;  // the sequencer
//   g_CubeModelHooks.pfnRestartClock = [] { FWGetGlobalTimer()->Reset(); };
//   g_CubeModelHooks.pfnMeshFaces = CubeletFacesOfMesh;
//
// A hook left null does nothing, which is how the model runs in tests and
// tools without a window, a panel or a camera.
#pragma once

#include <cstdint>

#include "app/model/cube_state.h"

struct CubeModelHooks {
    // Sets the speed slider (control 10 of the head-up display dialog) to
    // nValue without raising a GUI event. ResetGameState calls it with 50,
    // the slider value of the default turn speed.
    void (*pfnSetSpeedSlider)(int32_t nValue);
    // Advances the camera by the frame's elapsed time (seconds). OnFrameMove
    // calls it first, before anything of the cube moves.
    void (*pfnCameraFrameMove)(float fElapsedTime);
    // Told about every quarter turn k that completes, right after its commit
    // and before the sequencer decides on the next turn (undo history,
    // solved check).
    void (*pfnTurnCommitted)(int32_t k);
    // Told when the running quarter turn has completed, right after
    // pfnTurnCommitted: the sequencer's OnTurnFinished, which clears the
    // running flags and starts the next turn of a running sequence.
    void (*pfnTurnFinished)();
    // Restarts the game clock of the head-up display. ResetCube and MixCube
    // call it last.
    void (*pfnRestartClock)();
    // The face slots that cubelet k's mesh holds: its first six materials
    // when it is loaded with at least six, else null (the model then keeps
    // them in g_CubeletFaceStore).
    FaceMaterial* (*pfnMeshFaces)(int32_t k);
};

extern CubeModelHooks g_CubeModelHooks;
