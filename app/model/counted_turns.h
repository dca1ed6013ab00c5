// The one rule for the move counter: a press counts one move exactly when it
// starts a quarter turn.
//
// Every source of layer turns goes through here: the panel buttons, the
// notation keys, a drag on a sticker, the first turn of a solving sequence
// and each of its later steps, and any player of a series of turns. A press
// that starts nothing (a turn is animating, or the view names no layer)
// leaves the counter alone. Undo and redo keep their own rule
// (turn_history.h).
#pragma once

#include <cstdint>

#include "app/model/turn_animation.h"

// StartModelTurn(k), and one move when it started. True when it started.
bool StartCountedModelTurn(int32_t k);

// StartPanelTurn(caption), and one move when it started. True when it
// started.
bool StartCountedPanelTurn(PanelCaption caption);
