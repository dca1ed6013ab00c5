#include "app/solver/facelet_cube.h"

namespace cube_solver {

namespace {

// The face's outward normal, and the cell of its row r, column c (each
// 0 ... 2) as seen from outside with the face's "up" neighbour above.
struct FaceFrame {
    Vec3 normal;
    Vec3 origin;  // cell of row 0, column 0
    Vec3 right;   // one column to the right
    Vec3 down;    // one row down
};

constexpr FaceFrame kFaceFrames[kFaceCount] = {
    {{0, 1, 0}, {-1, 1, -1}, {1, 0, 0}, {0, 0, 1}},    // U: B above
    {{1, 0, 0}, {1, 1, 1}, {0, 0, -1}, {0, -1, 0}},    // R: U above, F left
    {{0, 0, 1}, {-1, 1, 1}, {1, 0, 0}, {0, -1, 0}},    // F: U above
    {{0, -1, 0}, {-1, -1, 1}, {1, 0, 0}, {0, 0, -1}},  // D: F above
    {{-1, 0, 0}, {-1, 1, -1}, {0, 0, 1}, {0, -1, 0}},  // L: U above, B left
    {{0, 0, -1}, {1, 1, -1}, {-1, 0, 0}, {0, -1, 0}},  // B: U above, R left
};

constexpr Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 Scale(const Vec3& a, int s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr int Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// Rotation by -90 degrees about the unit axis n (clockwise seen from the tip
// of n): v -> (n.v) n - n x v.
constexpr Vec3 RotateClockwise(const Vec3& v, const Vec3& n) {
    return Add(Scale(n, Dot(n, v)), Scale(Cross(n, v), -1));
}

// The permutation that turns every facelet whose cell lies in the layer
// cell . n == nLayer clockwise about n.
FaceletPermutation LayerTurn(const Vec3& n, int nLayer) {
    FaceletPermutation perm{};
    for (int i = 0; i < kFaceletCount; ++i) perm[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (int i = 0; i < kFaceletCount; ++i) {
        const FaceletPlace p = PlaceOfFacelet(i);
        if (Dot(p.cell, n) != nLayer) continue;
        const int target = FaceletAt(RotateClockwise(p.cell, n), RotateClockwise(p.normal, n));
        perm[static_cast<size_t>(target)] = static_cast<uint8_t>(i);
    }
    return perm;
}

// The diagonal turn: x -> y -> z -> x (R to U, U to F, F to R).
constexpr Vec3 TurnDiagonal(const Vec3& v) { return {v.z, v.x, v.y}; }

int FaceOfNormal(const Vec3& n) {
    for (int f = 0; f < kFaceCount; ++f)
        if (kFaceFrames[f].normal == n) return f;
    return -1;
}

}  // namespace

std::string TurnAboutDiagonal(std::string_view facelets) {
    std::string turned(kFaceletCount, ' ');
    for (int i = 0; i < kFaceletCount; ++i) {
        const FaceletPlace p = PlaceOfFacelet(i);
        const int target = FaceletAt(TurnDiagonal(p.cell), TurnDiagonal(p.normal));
        const int oldFace = static_cast<int>(std::string_view(kFaceLetters).find(facelets[static_cast<size_t>(i)]));
        turned[static_cast<size_t>(target)] = kFaceLetters[FaceOfNormal(TurnDiagonal(FaceNormal(oldFace)))];
    }
    return turned;
}

int FaceBeforeDiagonalTurn(int f) {
    // The face whose normal the turn carries to f's.
    for (int g = 0; g < kFaceCount; ++g)
        if (TurnDiagonal(FaceNormal(g)) == FaceNormal(f)) return g;
    return -1;
}

std::string NameByCentres(std::string_view colours) {
    if (colours.size() != kFaceletCount) return {};
    std::string named(colours);
    for (size_t i = 0; i < named.size(); ++i) {
        int face = -1;
        for (int f = 0; f < kFaceCount; ++f) {
            if (colours[static_cast<size_t>(9 * f + 4)] != colours[i]) continue;
            if (face >= 0) return {};  // two centres alike
            face = f;
        }
        // A colour of no centre keeps a character that is no face letter.
        named[i] = face >= 0 ? kFaceLetters[face] : '?';
    }
    return named;
}

std::string SolvedFacelets() {
    std::string s;
    for (int f = 0; f < kFaceCount; ++f) s.append(9, kFaceLetters[f]);
    return s;
}

Vec3 FaceNormal(int f) { return kFaceFrames[f].normal; }

FaceletPlace PlaceOfFacelet(int facelet) {
    const FaceFrame& frame = kFaceFrames[facelet / 9];
    const int row = facelet % 9 / 3;
    const int column = facelet % 3;
    return {Add(frame.origin, Add(Scale(frame.right, column), Scale(frame.down, row))), frame.normal};
}

int FaceletAt(const Vec3& cell, const Vec3& normal) {
    for (int i = 0; i < kFaceletCount; ++i) {
        const FaceletPlace p = PlaceOfFacelet(i);
        if (p.cell == cell && p.normal == normal) return i;
    }
    return -1;
}

const FaceletPermutation& FaceTurnPermutation(int f) {
    static const std::array<FaceletPermutation, kFaceCount> kTurns = [] {
        std::array<FaceletPermutation, kFaceCount> turns{};
        for (int face = 0; face < kFaceCount; ++face) turns[static_cast<size_t>(face)] = LayerTurn(FaceNormal(face), 1);
        return turns;
    }();
    return kTurns[static_cast<size_t>(f)];
}

FaceletPermutation SliceTurnPermutation(int f) { return LayerTurn(FaceNormal(f), 0); }

void ApplyPermutation(const FaceletPermutation& perm, std::string& facelets) {
    const std::string before = facelets;
    for (int i = 0; i < kFaceletCount; ++i) facelets[static_cast<size_t>(i)] = before[perm[static_cast<size_t>(i)]];
}

}  // namespace cube_solver
