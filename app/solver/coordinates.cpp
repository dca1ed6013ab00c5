/*
 * Maps cubie cubes to small integer coordinates and back: twist, flip, slice set and order, the
 * corner permutation and the permutation of the first eight edges. Each CubeWith* decoder builds a
 * cube that is solved except for that coordinate's part. To fill one move-table entry, that cube
 * is multiplied by a move cube and encoded again. MoveCubie supplies the move cubes, built from
 * the six face quarter turns. The sets and move cubes are built once, in function-local statics.
 */
#include "app/solver/coordinates.h"

#include <algorithm>

namespace cube_solver {

namespace {

// The 495 sets of four edge places (as 12-bit masks), largest mask first so
// that the slice places {8, 9, 10, 11} have number 0; and back.
struct SliceSets {
    // mask[n] is the n-th four-place set. index maps any 12-bit mask back to that number and stays
    // -1 for masks that do not have exactly four bits.
    std::array<uint16_t, kSlicePlacesCount> mask;
    std::array<int16_t, 1 << kEdgeCount> index;
};

const SliceSets& Sets() {
    static const SliceSets kSets = [] {
        SliceSets s{};
        s.index.fill(-1);
        int n = 0;
        for (int mask = (1 << kEdgeCount) - 1; mask >= 0; --mask) {
            if (__builtin_popcount(static_cast<unsigned>(mask)) != 4) continue;
            s.mask[static_cast<size_t>(n)] = static_cast<uint16_t>(mask);
            s.index[static_cast<size_t>(mask)] = static_cast<int16_t>(n);
            ++n;
        }
        return s;
    }();
    return kSets;
}

// Inverse of PermutationRank. Example for n = 3 and rank 3: the digits come out as 1, 1, 0, so p
// takes unused[1] = 1, then 2, then 0, giving [1, 2, 0]. Both arrays are sized 12, so n is at most
// 12.
void UnrankPermutation(int rank, uint8_t* p, int n) {
    // Digits of the factorial number system, most significant first.
    int digits[12] = {};
    for (int i = n - 1; i >= 0; --i) {
        const int base = n - i;
        digits[i] = rank % base;
        rank /= base;
    }
    uint8_t unused[12];
    for (int i = 0; i < n; ++i) unused[i] = static_cast<uint8_t>(i);
    int left = n;
    for (int i = 0; i < n; ++i) {
        p[i] = unused[digits[i]];
        // Removes the chosen value, so the next digit indexes the values still unused, in
        // ascending order.
        std::copy(unused + digits[i] + 1, unused + left, unused + digits[i]);
        --left;
    }
}

// Twist or flip as a base-b number of the first n - 1 pieces; the last one
// makes the sum a multiple of b.
template <size_t N>
int OrientationOf(const std::array<uint8_t, N>& o, int base) {
    int value = 0;
    // Only the first N - 1 entries form the number, as digits in the given base. Example: o = [2,
    // 1, 0] in base 3 gives 2*3 + 1 = 7.
    for (size_t i = 0; i + 1 < N; ++i) value = value * base + o[i];
    return value;
}
template <size_t N>
void SetOrientation(std::array<uint8_t, N>& o, int value, int base) {
    int sum = 0;
    // Fills from o[N-2] backward, so the least significant digit lands where OrientationOf reads
    // it last. Value 7 in base 3 gives o[1] = 1 and o[0] = 2.
    for (size_t i = N - 1; i-- > 0;) {
        o[i] = static_cast<uint8_t>(value % base);
        sum += o[i];
        value /= base;
    }
    // The outer % base turns a sum that is already a multiple of base into 0 rather than base, so
    // 7 restores o[2] = 0.
    o[N - 1] = static_cast<uint8_t>((base - sum % base) % base);
}

// A table of n coordinates x 18 moves: the clockwise quarter turns from the
// cubes, the half and counter-clockwise ones by applying them again.
template <typename Decode, typename Encode>
std::vector<uint16_t> FullMoveTable(int n, Decode decode, Encode encode) {
    // Row x holds kMoveCount entries. Column 3f + power means face f turned power + 1 quarter
    // turns, the same order MoveCubie uses.
    std::vector<uint16_t> table(static_cast<size_t>(n) * kMoveCount);
    for (int x = 0; x < n; ++x) {
        const CubieCube c = decode(x);
        // Only the quarter-turn columns come from cube multiplication, one per face and
        // coordinate.
        for (int f = 0; f < 6; ++f)
            table[static_cast<size_t>(x) * kMoveCount + 3 * static_cast<size_t>(f)] =
                static_cast<uint16_t>(encode(Multiply(c, MoveCubie(3 * f))));
    }
    // Runs only after every quarter-turn column is filled, because it looks up other rows. Each
    // further power is the quarter turn applied to the previous power's result: for face 0 the
    // half turn of x is table[table[x][0]][0]. This relies on a move's effect on the coordinate
    // depending only on the coordinate's value.
    for (int x = 0; x < n; ++x)
        for (int f = 0; f < 6; ++f)
            for (int power = 1; power < 3; ++power) {
                const size_t column = 3 * static_cast<size_t>(f);
                const uint16_t before =
                    table[static_cast<size_t>(x) * kMoveCount + column + static_cast<size_t>(power) - 1];
                table[static_cast<size_t>(x) * kMoveCount + column + static_cast<size_t>(power)] =
                    table[static_cast<size_t>(before) * kMoveCount + column];
            }
    return table;
}

}  // namespace

// c starts as the face's quarter turn and is multiplied by it again on each pass, so entries 3f,
// 3f+1 and 3f+2 hold one, two and three quarter turns.
const CubieCube& MoveCubie(int m) {
    static const std::array<CubieCube, kMoveCount> kMoves = [] {
        std::array<CubieCube, kMoveCount> moves{};
        for (int f = 0; f < 6; ++f) {
            const CubieCube& quarter = FaceTurnCubies()[static_cast<size_t>(f)];
            CubieCube c = quarter;
            for (int power = 0; power < 3; ++power) {
                moves[static_cast<size_t>(3 * f + power)] = c;
                c = Multiply(c, quarter);
            }
        }
        return moves;
    }();
    return kMoves[static_cast<size_t>(m)];
}

// For each position, counts the later entries that are smaller and adds that count as a
// mixed-radix digit with base n - i. The result lies in 0 ... n! - 1, and [1, 2, 0] gives 1*2 + 1
// = 3.
int PermutationRank(const uint8_t* p, int n) {
    int rank = 0;
    for (int i = 0; i < n; ++i) {
        int smaller = 0;
        for (int j = i + 1; j < n; ++j)
            if (p[j] < p[i]) ++smaller;
        rank = rank * (n - i) + smaller;
    }
    return rank;
}

int TwistOf(const CubieCube& c) { return OrientationOf(c.co, 3); }
int FlipOf(const CubieCube& c) { return OrientationOf(c.eo, 2); }
int CornersOf(const CubieCube& c) { return PermutationRank(c.cp.data(), kCornerCount); }
int Edges8Of(const CubieCube& c) { return PermutationRank(c.ep.data(), 8); }

// The mask records which places hold slice edges, and order holds those edges in place order. The
// result is the set's number times kSliceOrderCount plus the rank of that order. The rank only
// compares values, so the kFirstSliceEdge offset needs no removing.
int SliceOf(const CubieCube& c) {
    int mask = 0;
    uint8_t order[4];
    int n = 0;
    for (int i = 0; i < kEdgeCount; ++i) {
        if (c.ep[static_cast<size_t>(i)] < kFirstSliceEdge) continue;
        mask |= 1 << i;
        order[n++] = c.ep[static_cast<size_t>(i)];
    }
    return Sets().index[static_cast<size_t>(mask)] * kSliceOrderCount + PermutationRank(order, 4);
}

CubieCube CubeWithTwist(int twist) {
    CubieCube c = SolvedCubie();
    SetOrientation(c.co, twist, 3);
    return c;
}

CubieCube CubeWithFlip(int flip) {
    CubieCube c = SolvedCubie();
    SetOrientation(c.eo, flip, 2);
    return c;
}

CubieCube CubeWithSlice(int slice) {
    CubieCube c = SolvedCubie();
    // The quotient picks the four-place set and the remainder gives the slice edges' order within
    // it.
    const int mask = Sets().mask[static_cast<size_t>(slice / kSliceOrderCount)];
    uint8_t order[4];
    UnrankPermutation(slice % kSliceOrderCount, order, 4);
    uint8_t nextSlice = 0;
    uint8_t nextOther = 0;
    for (int i = 0; i < kEdgeCount; ++i)
        c.ep[static_cast<size_t>(i)] =
            (mask >> i & 1) != 0 ? static_cast<uint8_t>(kFirstSliceEdge + order[nextSlice++]) : nextOther++;
    return c;
}

CubieCube CubeWithCorners(int corners) {
    CubieCube c = SolvedCubie();
    UnrankPermutation(corners, c.cp.data(), kCornerCount);
    return c;
}

CubieCube CubeWithEdges8(int edges8) {
    CubieCube c = SolvedCubie();
    // Writes only ep[0..7]; the last edge places keep their solved edges.
    UnrankPermutation(edges8, c.ep.data(), 8);
    return c;
}

MoveTables BuildMoveTables() {
    MoveTables t;
    t.twist = FullMoveTable(kTwistCount, CubeWithTwist, TwistOf);
    t.flip = FullMoveTable(kFlipCount, CubeWithFlip, FlipOf);
    t.slice = FullMoveTable(kSliceCount, CubeWithSlice, SliceOf);
    t.corners = FullMoveTable(kPermCount, CubeWithCorners, CornersOf);
    // The edges8 table has columns only for the kPhase2Moves entries, indexed by position in that
    // list rather than by move number. Each entry is computed directly by multiplication, without
    // the power shortcut.
    t.edges8.resize(static_cast<size_t>(kPermCount) * kPhase2MoveCount);
    for (int x = 0; x < kPermCount; ++x) {
        const CubieCube c = CubeWithEdges8(x);
        for (int p = 0; p < kPhase2MoveCount; ++p)
            t.edges8[static_cast<size_t>(x) * kPhase2MoveCount + static_cast<size_t>(p)] =
                static_cast<uint16_t>(Edges8Of(Multiply(c, MoveCubie(kPhase2Moves[static_cast<size_t>(p)]))));
    }
    return t;
}

}  // namespace cube_solver
