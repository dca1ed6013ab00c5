// Playing a solution of the cube solver as animated quarter turns.
//
// Start solves the cube as it stands (relative to its centres) and plays the
// solution one model quarter turn after another, a half turn as two, each
// started like a button's turn: counted as a move, recorded for undo when it
// completes. A hint plays only the first quarter turn of a fresh solution.
// Stop ends the playback after the turn that is animating; a turn that the
// player did not start (a button, a key, the mouse, a sequence) stops it
// too. All storage is fixed: the frame move allocates nothing.
#pragma once

#include <cstdint>

// Quarter turns of the longest solution (22 face turns, all half turns).
constexpr int32_t kMaxSolutionQuarterTurns = 44;

enum class SolutionPlay : uint8_t { Whole, FirstTurn };

// Solves and starts the first quarter turn. False (and nothing changes)
// when no turn can start now (one animates), the cube is solved or no
// solution is found (the centres share a colour). The caller decides
// whether the user may start it (dialog, sequences).
bool SolutionPlayerStart(SolutionPlay play);
void SolutionPlayerStop();

// A whole solution is playing (its last turn may still be animating).
bool SolutionPlayerPlaying();
// The quarter turns of the playing solution started so far, and their total.
int32_t SolutionPlayerStarted();
int32_t SolutionPlayerLength();

// After the commit of every completed quarter turn k: true when it was a
// turn the player started (the solver's turn).
bool SolutionPlayerOnTurnCommitted(int32_t k);

// After every frame move: starts the next quarter turn once the last one
// has completed.
void SolutionPlayerFrameMove();
