// The cube model seen as the solver's 54 facelets, and the solver's face
// turns as model quarter turns.
//
// The solver's space has x to the right, y up and z to the front; the
// model's z points to the back (the front is -Z). So the facelet on the
// solver's cubie cell (x, y, z) facing along n is face slot dir(n) of the
// model cubelet in cell (x, y, -z), where the slot directions are those of
// cube_state.h with z mirrored: solver +x is slot 0 (+X), +z (front) slot 1
// (-Z), -y slot 2, -z (back) slot 3 (+Z), -x slot 4, +y slot 5.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/solver/cube_solver.h"

// The model cubelet and face slot that show facelet i (0 ... 53).
struct FaceletHome {
    int32_t nCubelet;
    int32_t nSlot;
};
FaceletHome GetFaceletHome(int32_t i);

// The cube as it stands, as a facelet string named by its centres (so that
// after slice turns it is solved by turning outer layers until every side
// is one colour). Two faces have the same colour when their diffuse colours
// are equal. Empty when two centres have the same colour.
std::string ReadCubeFacelets();

// The model quarter turn of face f's (U R F D L B, 0 ... 5) clockwise
// quarter turn as seen from outside the cube.
int32_t ModelTurnOfFace(int32_t f);

// Face turns as model quarter turns, a half turn as two; false (and
// nothing written) when they do not fit into nCapacity.
bool ModelTurnsOfSolution(const std::vector<cube_solver::FaceTurn>& turns, uint8_t* pTurns, int32_t nCapacity,
                          int32_t* pnCount);
