#include "app/solver/pruning_tables.h"

namespace cube_solver {

namespace {

constexpr uint8_t kUnknown = 0xFF;

// Breadth-first search over n states from state 0. neighbours(x, visit)
// calls visit(y) for each state one move from x until visit returns true. While few states are known
// it expands the states of the last depth; once most are known it is faster
// to ask, for each unknown state, whether a neighbour has the last depth
// (the moves of both phases are closed under inverses).
template <typename Neighbours>
std::vector<uint8_t> BreadthFirst(int n, Neighbours neighbours) {
    std::vector<uint8_t> depth(static_cast<size_t>(n), kUnknown);
    depth[0] = 0;
    int known = 1;
    for (uint8_t d = 0; known < n; ++d) {
        const uint8_t next = static_cast<uint8_t>(d + 1);
        const bool backward = known > n / 2;
        for (int x = 0; x < n; ++x) {
            if (backward) {
                if (depth[static_cast<size_t>(x)] != kUnknown) continue;
                bool found = false;
                neighbours(x, [&](int y) { return found = depth[static_cast<size_t>(y)] == d; });
                if (found) {
                    depth[static_cast<size_t>(x)] = next;
                    ++known;
                }
            } else {
                if (depth[static_cast<size_t>(x)] != d) continue;
                neighbours(x, [&](int y) {
                    if (depth[static_cast<size_t>(y)] == kUnknown) {
                        depth[static_cast<size_t>(y)] = next;
                        ++known;
                    }
                    return false;
                });
            }
        }
    }
    return depth;
}

// The neighbours of a phase 1 pair (a, slice places) coded as a * 495 +
// places.
template <typename Visit>
void Phase1Neighbours(const std::vector<uint16_t>& table, const std::vector<uint16_t>& places, int x, Visit visit) {
    const int a = x / kSlicePlacesCount;
    const int b = x % kSlicePlacesCount;
    for (int m = 0; m < kMoveCount; ++m)
        if (visit(table[static_cast<size_t>(a) * kMoveCount + static_cast<size_t>(m)] * kSlicePlacesCount +
                  places[static_cast<size_t>(b) * kMoveCount + static_cast<size_t>(m)]))
            return;
}

}  // namespace

PruningTables BuildPruningTables(const MoveTables& moves) {
    // The slice places alone, and the slice order within the slice, as
    // small move tables of their own.
    std::vector<uint16_t> places(static_cast<size_t>(kSlicePlacesCount) * kMoveCount);
    for (int p = 0; p < kSlicePlacesCount; ++p)
        for (int m = 0; m < kMoveCount; ++m)
            places[static_cast<size_t>(p) * kMoveCount + static_cast<size_t>(m)] = static_cast<uint16_t>(
                moves.slice[static_cast<size_t>(p) * kSliceOrderCount * kMoveCount + static_cast<size_t>(m)] /
                kSliceOrderCount);
    std::vector<uint8_t> order(static_cast<size_t>(kSliceOrderCount) * kPhase2MoveCount);
    for (int s = 0; s < kSliceOrderCount; ++s)
        for (int p = 0; p < kPhase2MoveCount; ++p)
            order[static_cast<size_t>(s) * kPhase2MoveCount + static_cast<size_t>(p)] = static_cast<uint8_t>(
                moves.slice[static_cast<size_t>(s) * kMoveCount + kPhase2Moves[static_cast<size_t>(p)]]);

    PruningTables t;
    t.twistSlice = BreadthFirst(kTwistCount * kSlicePlacesCount,
                                [&](int x, auto visit) { Phase1Neighbours(moves.twist, places, x, visit); });
    t.flipSlice = BreadthFirst(kFlipCount * kSlicePlacesCount,
                               [&](int x, auto visit) { Phase1Neighbours(moves.flip, places, x, visit); });
    t.twistFlip = BreadthFirst(kTwistCount * kFlipCount, [&](int x, auto visit) {
        const size_t twist = static_cast<size_t>(x / kFlipCount);
        const size_t flip = static_cast<size_t>(x % kFlipCount);
        for (size_t m = 0; m < kMoveCount; ++m)
            if (visit(moves.twist[twist * kMoveCount + m] * kFlipCount + moves.flip[flip * kMoveCount + m])) return;
    });
    const auto phase2 = [&](const std::vector<uint16_t>& table, int tableColumns, bool byPhase2Index) {
        return BreadthFirst(kPermCount * kSliceOrderCount, [&](int x, auto visit) {
            const int a = x / kSliceOrderCount;
            const int s = x % kSliceOrderCount;
            for (int p = 0; p < kPhase2MoveCount; ++p) {
                const size_t column = byPhase2Index ? static_cast<size_t>(p) : kPhase2Moves[static_cast<size_t>(p)];
                if (visit(table[static_cast<size_t>(a) * static_cast<size_t>(tableColumns) + column] *
                              kSliceOrderCount +
                          order[static_cast<size_t>(s) * kPhase2MoveCount + static_cast<size_t>(p)]))
                    return;
            }
        });
    };
    t.cornersSlice = phase2(moves.corners, kMoveCount, false);
    t.edges8Slice = phase2(moves.edges8, kPhase2MoveCount, true);
    return t;
}

}  // namespace cube_solver
