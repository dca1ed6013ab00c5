// Undo and redo of committed quarter turns.
//
// Every quarter turn that completes (from a panel button, a key or a solving
// sequence) is recorded. Undo plays the inverse of the last one, animated like
// any turn, and takes its move off the counter; redo plays it again and counts
// it again. A new turn clears what could be redone. Both do nothing while a
// turn animates or a sequence runs. The lists live in fixed storage: nothing
// is allocated while playing, and only the oldest turns of a very long game
// (more than kTurnHistoryCapacity) are forgotten.
#pragma once

#include <cstdint>

constexpr int32_t kTurnHistoryCapacity = 1 << 20;

// The model turn that undoes model turn k (the same layer, the other way).
constexpr int32_t InverseModelTurn(int32_t k) { return ((k / 3) ^ 1) * 3 + k % 3; }

// Forgets both lists (Reset, Mix, a new device).
void TurnHistoryClear();

// Called after the commit of every completed quarter turn k.
void TurnHistoryOnCommitted(int32_t k);

// Start the inverse of the last turn / the last undone turn; false (and
// nothing changes) when there is none or a turn or sequence is running.
bool UndoTurn();
bool RedoTurn();

int32_t TurnHistoryUndoCount();
int32_t TurnHistoryRedoCount();
