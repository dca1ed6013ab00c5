// The cube as 54 facelets, and the face turns as facelet permutations.
//
// A facelet string names each sticker by the face whose centre has its
// colour: the letters U R F D L B. The faces come in the order U, R, F, D, L,
// B, nine facelets each, each face read row by row as seen from outside: U
// with B above it, D with F above it, the four side faces with U above them.
// Facelet 9 * f + 3 * row + column.
//
// Space here: x points right (R), y up (U), z to the front (F), right-handed.
// A facelet is a sticker on the cubie in cell (x, y, z), each -1 ... +1,
// facing out along one axis. The face turns are derived from this geometry
// (a clockwise quarter turn of a face rotates its layer by -90 degrees about
// the face's outward normal), so nothing here is a hand-written cycle.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace cube_solver {

constexpr int kFaceletCount = 54;
constexpr int kFaceCount = 6;

// Faces in facelet-string order.
enum Face : uint8_t { U = 0, R = 1, F = 2, D = 3, L = 4, B = 5 };
constexpr char kFaceLetters[kFaceCount + 1] = "URFDLB";

// The solved cube: UUUUUUUUURRRRRRRRR...BBBBBBBBB.
std::string SolvedFacelets();

// Integer vector of the facelet geometry.
struct Vec3 {
    int x, y, z;
    friend constexpr bool operator==(const Vec3&, const Vec3&) = default;
};

// Where a facelet sits: its cubie's cell and its outward direction.
struct FaceletPlace {
    Vec3 cell;
    Vec3 normal;
};
FaceletPlace PlaceOfFacelet(int facelet);
// The facelet at a cell and direction; -1 when there is none.
int FaceletAt(const Vec3& cell, const Vec3& normal);
// The outward normal of face f.
Vec3 FaceNormal(int f);

// A facelet permutation: after the move, facelet i shows what facelet
// source[i] showed before.
using FaceletPermutation = std::array<uint8_t, kFaceletCount>;

// The clockwise quarter turn of face f's outer layer, as seen from outside.
const FaceletPermutation& FaceTurnPermutation(int f);
// The quarter turn of the middle layer between face f and its opposite, in
// the same sense as face f's clockwise turn (f = U gives the middle layer
// turned like U).
FaceletPermutation SliceTurnPermutation(int f);

// The whole cube turned by 120 degrees about the diagonal through the URF
// and DBL corners, so that R comes to U, U to F and F to R: the facelet
// string of the turned cube, its letters renamed so that each centre names
// its own face again. A face turn f of the turned cube is the face turn
// FaceBeforeDiagonalTurn(f) of the cube before.
std::string TurnAboutDiagonal(std::string_view facelets);
int FaceBeforeDiagonalTurn(int f);

// Names each of 54 stickers, given as colour codes (any byte per colour) in
// facelet order, by the face whose centre has its colour: the facelet string
// of a cube whose centres may have moved (by slice turns), solved relative
// to its centres. Empty when two centres have the same colour.
std::string NameByCentres(std::string_view colours);

// Applies a permutation to a facelet string of 54 letters.
void ApplyPermutation(const FaceletPermutation& perm, std::string& facelets);

}  // namespace cube_solver
