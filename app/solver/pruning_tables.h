// Pruning tables: for a pair of coordinates, the least number of moves that
// solves both, found by breadth-first search from the solved cube. The
// larger of two such bounds never overestimates the moves still needed, so
// the search cuts every branch whose bound exceeds the moves it has left.
#pragma once

#include <cstdint>
#include <vector>

#include "app/solver/coordinates.h"

namespace cube_solver {

struct PruningTables {
    std::vector<uint8_t> twistSlice;    // twist * 495 + slice / 24, phase 1 moves
    std::vector<uint8_t> flipSlice;     // flip * 495 + slice / 24, phase 1 moves
    std::vector<uint8_t> twistFlip;     // twist * 2048 + flip, phase 1 moves
    std::vector<uint8_t> cornersSlice;  // corners * 24 + slice % 24, phase 2 moves
    std::vector<uint8_t> edges8Slice;   // edges8 * 24 + slice % 24, phase 2 moves
};
PruningTables BuildPruningTables(const MoveTables& moves);

// Every table of the search.
struct SolverTables {
    MoveTables moves;
    PruningTables pruning;
};

}  // namespace cube_solver
