/*
 * Wraps the model and panel turn starters so that g_nMoves rises by one only when a quarter turn
 * actually starts.
 */
#include "app/model/counted_turns.h"

#include "app/model/cube_state.h"

namespace {

bool CountIfStarted(bool bStarted) {
    if (bStarted) g_nMoves = g_nMoves + 1;
    return bStarted;
}

}  // namespace

bool StartCountedModelTurn(int32_t k) { return CountIfStarted(StartModelTurn(k)); }

bool StartCountedPanelTurn(PanelCaption caption) { return CountIfStarted(StartPanelTurn(caption)); }
