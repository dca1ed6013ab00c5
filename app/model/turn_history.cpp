/*
 * Keeps two bounded stacks of committed model turns, one to undo and one to redo, in the single
 * shared g_History. UndoTurn and RedoTurn only start an animated turn and mark it as pending. The
 * stacks change later, when TurnHistoryOnCommitted reports that the turn has completed. So each
 * started undo or redo must be followed by exactly one commit call before any other turn commits.
 * A turn committed with nothing pending is treated as the player's own new turn.
 */
#include "app/model/turn_history.h"

#include <cstring>

#include "app/model/cube_state.h"
#include "app/model/turn_animation.h"

namespace {

// A stack of model turns in fixed storage; when full, the oldest half goes.
struct TurnStack {
    uint8_t anTurn[kTurnHistoryCapacity];
    int32_t nCount;

    // When full, the newest half is moved to the front and the older half is dropped. With
    // capacity 1048576, entries 524288 to 1048575 become 0 to 524287. Values are stored as bytes,
    // so k must fit in 0 to 255.
    void Push(int32_t k) {
        if (nCount == kTurnHistoryCapacity) {
            const int32_t nKeep = kTurnHistoryCapacity / 2;
            std::memmove(anTurn, anTurn + (nCount - nKeep), static_cast<size_t>(nKeep));
            nCount = nKeep;
        }
        anTurn[nCount++] = static_cast<uint8_t>(k);
    }
    int32_t Top() const { return anTurn[nCount - 1]; }
};

enum class Pending : uint8_t { None, Undo, Redo };

struct History {
    TurnStack undo;
    TurnStack redo;
    // What the running turn is, when undo or redo started it.
    Pending pending;
};

History g_History;

// Undo and redo are refused while a turn animates or any sequence has a nonzero step.
bool Busy() {
    if (g_bTurning) return true;
    for (int32_t step : g_nSeqStep)
        if (step != 0) return true;
    return false;
}

}  // namespace

void TurnHistoryClear() {
    g_History.undo.nCount = 0;
    g_History.redo.nCount = 0;
    g_History.pending = Pending::None;
}

void TurnHistoryOnCommitted(int32_t k) {
    switch (g_History.pending) {
        // The committed k is the inverse turn, so the original turn on the undo top moves to redo
        // instead of k.
        case Pending::Undo:
            g_History.redo.Push(g_History.undo.Top());
            --g_History.undo.nCount;
            break;
        case Pending::Redo:
            g_History.undo.Push(g_History.redo.Top());
            --g_History.redo.nCount;
            break;
        case Pending::None:
            g_History.undo.Push(k);
            // A fresh turn invalidates everything that could be redone.
            g_History.redo.nCount = 0;
            break;
    }
    g_History.pending = Pending::None;
}

bool UndoTurn() {
    if (Busy() || g_History.undo.nCount == 0) return false;
    StartModelTurn(InverseModelTurn(g_History.undo.Top()));
    g_History.pending = Pending::Undo;
    --g_nMoves;
    return true;
}

bool RedoTurn() {
    if (Busy() || g_History.redo.nCount == 0) return false;
    StartModelTurn(g_History.redo.Top());
    g_History.pending = Pending::Redo;
    ++g_nMoves;
    return true;
}

int32_t TurnHistoryUndoCount() { return g_History.undo.nCount; }
int32_t TurnHistoryRedoCount() { return g_History.redo.nCount; }
