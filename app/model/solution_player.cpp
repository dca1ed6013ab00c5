/*
 * Plays solver output as model quarter turns. Start solves the current facelets, converts the
 * solution into anTurn and starts the first turn. Each commit is reported to
 * SolutionPlayerOnTurnCommitted, and SolutionPlayerFrameMove then starts the next turn. g_Player
 * holds all state; nAwaited links a started turn to its commit, and any other commit ends
 * playback.
 */
#include "app/model/solution_player.h"

#include "app/model/cube_facelets.h"
#include "app/model/cube_state.h"
#include "app/model/turn_animation.h"

namespace {

struct Player {
    uint8_t anTurn[kMaxSolutionQuarterTurns];
    int32_t nCount;
    // Index of the next turn in anTurn. It is read only while below nCount, because the commit
    // that reaches nCount clears bActive.
    int32_t nStarted;
    // The turn the player started and waits for; -1 when none.
    int32_t nAwaited;
    bool bActive;
    bool bWhole;
};

Player g_Player = {{}, 0, 0, -1, false, false};

void StartNextTurn() {
    const int32_t k = g_Player.anTurn[g_Player.nStarted];
    StartModelTurn(k);
    ++g_Player.nStarted;
    g_Player.nAwaited = k;
    g_nMoves = g_nMoves + 1;
}

}  // namespace

bool SolutionPlayerStart(SolutionPlay play) {
    // Checked first so that StartModelTurn, called from StartNextTurn, is not ignored.
    if (g_bTurning) return false;
    const cube_solver::SolveResult result = cube_solver::SolveFacelets(ReadCubeFacelets());
    if (!result.bSolved || result.turns.empty()) return false;
    int32_t nCount = 0;
    if (!ModelTurnsOfSolution(result.turns, g_Player.anTurn, kMaxSolutionQuarterTurns, &nCount)) return false;
    // A hint plays one turn: an nCount of 1 makes its first commit end playback.
    g_Player.nCount = play == SolutionPlay::Whole ? nCount : 1;
    g_Player.nStarted = 0;
    g_Player.bActive = true;
    g_Player.bWhole = play == SolutionPlay::Whole;
    StartNextTurn();
    return true;
}

void SolutionPlayerStop() {
    g_Player.bActive = false;
    g_Player.nAwaited = -1;
}

bool SolutionPlayerPlaying() { return g_Player.bActive && g_Player.bWhole; }
int32_t SolutionPlayerStarted() { return g_Player.nStarted; }
int32_t SolutionPlayerLength() { return g_Player.nCount; }

bool SolutionPlayerOnTurnCommitted(int32_t k) {
    const bool bOurs = g_Player.nAwaited >= 0 && k == g_Player.nAwaited;
    g_Player.nAwaited = -1;
    if (!bOurs) g_Player.bActive = false;
    if (g_Player.bActive && g_Player.nStarted == g_Player.nCount) g_Player.bActive = false;
    return bOurs;
}

void SolutionPlayerFrameMove() {
    if (!g_Player.bActive || g_Player.nAwaited >= 0) return;
    // A turn of someone else's between two of ours ends the playback.
    if (g_bTurning) {
        g_Player.bActive = false;
        return;
    }
    StartNextTurn();
}
