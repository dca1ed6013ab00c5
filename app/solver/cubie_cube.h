// The cube as eight corners and twelve edges (cubies), each with its place
// and orientation, and its conversion from and to facelets.
//
// Corners, by the faces they touch: URF UFL ULB UBR DFR DLF DBL DRB. Edges: UR
// UF UL UB DR DF DL DB FR FL BL BR (the last four are the middle-layer, or
// slice, edges between U and D). cp[i] is the corner that sits at corner
// place i, co[i] its twist there: the index, clockwise from the place's U or D
// facelet, of the corner's U or D sticker. ep[i] and eo[i] likewise for
// edges: eo[i] is 1 when the edge's reference sticker (its U or D one, for a
// slice edge its F or B one) is not on the place's reference facelet.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cube_solver {

constexpr int kCornerCount = 8;
constexpr int kEdgeCount = 12;
// The first slice edge: FR; slice edges are 8 ... 11.
constexpr int kFirstSliceEdge = 8;

struct CubieCube {
    std::array<uint8_t, kCornerCount> cp;
    std::array<uint8_t, kCornerCount> co;
    std::array<uint8_t, kEdgeCount> ep;
    std::array<uint8_t, kEdgeCount> eo;

    friend bool operator==(const CubieCube&, const CubieCube&) = default;
};

CubieCube SolvedCubie();

// a then b: the cube that results from doing a's moves, then b's.
CubieCube Multiply(const CubieCube& a, const CubieCube& b);
// The cube that undoes c.
CubieCube Inverse(const CubieCube& c);

// Why a facelet string is no cube.
enum class FaceletError : uint8_t {
    None,
    Length,         // not 54 letters
    Letter,         // a letter other than U R F D L B
    Count,          // not nine of each letter
    Centre,         // a centre does not name its own face
    UnknownCorner,  // three stickers no corner carries
    UnknownEdge,    // two stickers no edge carries
    DuplicateCorner,
    DuplicateEdge,
    TwistedCorner,  // twists do not add up to a multiple of three
    FlippedEdge,    // flips do not add up to an even number
    Parity,         // corner and edge permutations of different parity
};

// The result of reading a facelet string: the cube, or the first error
// found with a text that says where ("the line has 53 letters, not 54").
struct FaceletReading {
    FaceletError error = FaceletError::None;
    std::string message;
    CubieCube cube{};
};
FaceletReading ReadFacelets(std::string_view facelets);

// The facelet string of a cube (any cube, valid or not, of distinct pieces).
std::string ToFacelets(const CubieCube& c);

// Whether the twists, flips and parities are those of a reachable cube (the
// pieces assumed distinct).
FaceletError CheckSolvable(const CubieCube& c);

// Permutation parity: 1 for odd.
int CornerParity(const CubieCube& c);
int EdgeParity(const CubieCube& c);

// The six clockwise face quarter turns as cubie cubes (U R F D L B order),
// read off the facelet geometry.
const std::array<CubieCube, 6>& FaceTurnCubies();

}  // namespace cube_solver
