/*
 * Converts between the 54-letter facelet string and the cubie form, a permutation and orientation
 * for the corners and for the edges. It also composes and inverts cubes. Each piece place's
 * sticker positions are derived once from its 3-D cell via FaceletAt and cached by Pieces().
 * Reading runs CheckLetters, ReadCorners, ReadEdges and then CheckSolvable, returning at the first
 * error with a message; ToFacelets writes the reverse. FaceTurnCubies gets each face's quarter
 * turn by permuting the solved string and reading it back, so it depends on the reader.
 */
#include "app/solver/cubie_cube.h"

#include "app/solver/facelet_cube.h"

namespace cube_solver {

namespace {

// The facelets of one corner or edge place, reference facelet first, then
// (for corners) clockwise as seen from outside.
struct CornerFacelets {
    std::array<int, 3> facelet;
};
struct EdgeFacelets {
    std::array<int, 2> facelet;
};

// The place number is the array index. Every corner cell has all three coordinates at ±1.
constexpr Vec3 kCornerCells[kCornerCount] = {
    {1, 1, 1}, {-1, 1, 1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, 1}, {-1, -1, 1}, {-1, -1, -1}, {1, -1, -1},
};
// Each edge cell has exactly one zero coordinate, the axis it does not touch.
constexpr Vec3 kEdgeCells[kEdgeCount] = {
    {1, 1, 0},   {0, 1, 1},   {-1, 1, 0}, {0, 1, -1}, {1, -1, 0},  {0, -1, 1},
    {-1, -1, 0}, {0, -1, -1}, {1, 0, 1},  {-1, 0, 1}, {-1, 0, -1}, {1, 0, -1},
};

// The reference axis of a place: y (U or D) where the cell has one, else z
// (F or B).
Vec3 ReferenceNormal(const Vec3& cell) { return cell.y != 0 ? Vec3{0, cell.y, 0} : Vec3{0, 0, cell.z}; }

// The triple product a·(b×c); for three signed unit axes it is ±1 and tells their handedness.
int Determinant(const Vec3& a, const Vec3& b, const Vec3& c) {
    return a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) + a.z * (b.x * c.y - b.y * c.x);
}

struct PieceFacelets {
    std::array<CornerFacelets, kCornerCount> corners;
    std::array<EdgeFacelets, kEdgeCount> edges;
};

// Read off the geometry: the reference sticker, then the other two so that
// the three turn clockwise seen from outside (triple product -1).
PieceFacelets BuildPieceFacelets() {
    PieceFacelets p{};
    for (int i = 0; i < kCornerCount; ++i) {
        const Vec3& c = kCornerCells[i];
        const Vec3 n0 = ReferenceNormal(c);
        Vec3 n1{c.x, 0, 0};
        Vec3 n2{0, 0, c.z};
        // Swapping n1 and n2 flips the determinant's sign, so the final order always gives -1.
        // Example: cell (1,1,1) with n0 = (0,1,0), n1 = (1,0,0), n2 = (0,0,1) already gives -1, so
        // there is no swap.
        if (Determinant(n0, n1, n2) != -1) std::swap(n1, n2);
        p.corners[static_cast<size_t>(i)].facelet = {FaceletAt(c, n0), FaceletAt(c, n1), FaceletAt(c, n2)};
    }
    for (int i = 0; i < kEdgeCount; ++i) {
        const Vec3& c = kEdgeCells[i];
        const Vec3 n0 = ReferenceNormal(c);
        // A U or D edge takes its x face as the second sticker, or its z face when x is 0. A
        // middle-layer edge has z as its reference, so its second sticker is x.
        const Vec3 n1 = c.y != 0 ? (c.x != 0 ? Vec3{c.x, 0, 0} : Vec3{0, 0, c.z}) : Vec3{c.x, 0, 0};
        p.edges[static_cast<size_t>(i)].facelet = {FaceletAt(c, n0), FaceletAt(c, n1)};
    }
    return p;
}

const PieceFacelets& Pieces() {
    static const PieceFacelets kPieces = BuildPieceFacelets();
    return kPieces;
}

// The face letters a corner or edge shows in the solved cube, in facelet order.
char SolvedLetter(int facelet) { return kFaceLetters[facelet / 9]; }

std::string Describe(const char* what, const char* letters, int n) {
    return std::string(what) + " " + std::string(letters, static_cast<size_t>(n));
}

// Counts inversions mod 2: 0 for an even permutation, 1 for an odd one.
int Parity(const uint8_t* p, int n) {
    int parity = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j)
            if (p[i] > p[j]) parity ^= 1;
    return parity;
}

// The empty default is not reached from here, because the only caller passes CheckSolvable's three
// failure values.
const char* ErrorText(FaceletError e) {
    switch (e) {
        case FaceletError::TwistedCorner:
            return "a corner is twisted (the corner twists do not add up)";
        case FaceletError::FlippedEdge:
            return "an edge is flipped (the edge flips do not add up)";
        case FaceletError::Parity:
            return "two pieces are swapped (the corner and edge permutations differ in parity)";
        default:
            return "";
    }
}

// The reading carries only the error and the message; its cube stays default-constructed.
FaceletReading Fail(FaceletError e, std::string message) {
    FaceletReading r;
    r.error = e;
    r.message = std::move(message);
    return r;
}

// Checks of the letters alone: length, alphabet, counts, centres.
FaceletReading CheckLetters(std::string_view s) {
    if (s.size() != kFaceletCount)
        return Fail(FaceletError::Length, "the line has " + std::to_string(s.size()) + " letters, not 54");
    int count[kFaceCount] = {};
    for (size_t i = 0; i < s.size(); ++i) {
        // A match points into kFaceLetters, so at - kFaceLetters is that letter's face index.
        const char* at = std::char_traits<char>::find(kFaceLetters, kFaceCount, s[i]);
        if (at == nullptr) {
            const unsigned char ch = static_cast<unsigned char>(s[i]);
            const std::string shown =
                ch >= 0x21 && ch < 0x7F ? "'" + std::string(1, s[i]) + "'" : "byte " + std::to_string(ch);
            return Fail(FaceletError::Letter,
                        shown + " at position " + std::to_string(i + 1) + " is not one of U R F D L B");
        }
        ++count[at - kFaceLetters];
    }
    for (int f = 0; f < kFaceCount; ++f)
        if (count[f] != 9)
            return Fail(FaceletError::Count, "there are " + std::to_string(count[f]) + " " +
                                                 std::string(1, kFaceLetters[f]) + " stickers, not nine");
    // Index 9f + 4 is the middle of face f's nine stickers, so the string's faces follow
    // kFaceLetters order.
    for (int f = 0; f < kFaceCount; ++f)
        if (s[static_cast<size_t>(9 * f + 4)] != kFaceLetters[f])
            return Fail(FaceletError::Centre, std::string("the centre of face ") + kFaceLetters[f] + " is " +
                                                  s[static_cast<size_t>(9 * f + 4)] + ", not " + kFaceLetters[f]);
    return {};
}

// Finds each place's corner and twist; *pError on stickers of no corner or a
// corner seen twice.
FaceletReading ReadCorners(std::string_view s, CubieCube& c) {
    const PieceFacelets& pieces = Pieces();
    bool seen[kCornerCount] = {};
    for (int i = 0; i < kCornerCount; ++i) {
        const auto& at = pieces.corners[static_cast<size_t>(i)].facelet;
        const char letters[3] = {s[static_cast<size_t>(at[0])], s[static_cast<size_t>(at[1])],
                                 s[static_cast<size_t>(at[2])]};
        // twist is the index of the U or D sticker among the three. If neither letter appears it
        // stays 3, the search below is skipped and UnknownCorner results.
        int twist = 0;
        while (twist < 3 && letters[twist] != 'U' && letters[twist] != 'D') ++twist;
        int found = -1;
        for (int j = 0; j < kCornerCount && twist < 3; ++j) {
            const auto& home = pieces.corners[static_cast<size_t>(j)].facelet;
            bool match = true;
            for (int k = 0; k < 3; ++k)
                if (letters[(twist + k) % 3] != SolvedLetter(home[static_cast<size_t>(k)])) match = false;
            if (match) found = j;
        }
        if (found < 0)
            return Fail(FaceletError::UnknownCorner,
                        "no corner has the stickers " + Describe("", letters, 3).substr(1));
        if (seen[found])
            return Fail(FaceletError::DuplicateCorner,
                        "the corner " + Describe("", letters, 3).substr(1) + " is there twice");
        seen[found] = true;
        // cp[i] is the corner now at place i and co[i] is how far it is twisted there.
        c.cp[static_cast<size_t>(i)] = static_cast<uint8_t>(found);
        c.co[static_cast<size_t>(i)] = static_cast<uint8_t>(twist);
    }
    return {};
}

FaceletReading ReadEdges(std::string_view s, CubieCube& c) {
    const PieceFacelets& pieces = Pieces();
    bool seen[kEdgeCount] = {};
    for (int i = 0; i < kEdgeCount; ++i) {
        const auto& at = pieces.edges[static_cast<size_t>(i)].facelet;
        const char letters[2] = {s[static_cast<size_t>(at[0])], s[static_cast<size_t>(at[1])]};
        int found = -1;
        int flip = 0;
        for (int j = 0; j < kEdgeCount; ++j) {
            const auto& home = pieces.edges[static_cast<size_t>(j)].facelet;
            const char a = SolvedLetter(home[0]);
            const char b = SolvedLetter(home[1]);
            if (letters[0] == a && letters[1] == b) found = j, flip = 0;
            // Both sticker orders are tried; flip is 1 when the letters appear reversed compared
            // with the home edge.
            if (letters[0] == b && letters[1] == a) found = j, flip = 1;
        }
        if (found < 0) return Fail(FaceletError::UnknownEdge, "no edge has the stickers " + std::string(letters, 2));
        if (seen[found])
            return Fail(FaceletError::DuplicateEdge, "the edge " + std::string(letters, 2) + " is there twice");
        seen[found] = true;
        c.ep[static_cast<size_t>(i)] = static_cast<uint8_t>(found);
        c.eo[static_cast<size_t>(i)] = static_cast<uint8_t>(flip);
    }
    return {};
}

}  // namespace

// Each piece sits in its own place, and the value-initialised orientations are all zero.
CubieCube SolvedCubie() {
    CubieCube c{};
    for (int i = 0; i < kCornerCount; ++i) c.cp[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    for (int i = 0; i < kEdgeCount; ++i) c.ep[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
    return c;
}

// The result is a followed by b. Place i takes whatever a had at b's source place b.cp[i]. Twists
// add mod 3 and flips add by XOR. Example: b.cp[0] = 2 gives r.cp[0] = a.cp[2].
CubieCube Multiply(const CubieCube& a, const CubieCube& b) {
    CubieCube r{};
    for (size_t i = 0; i < kCornerCount; ++i) {
        r.cp[i] = a.cp[b.cp[i]];
        r.co[i] = static_cast<uint8_t>((a.co[b.cp[i]] + b.co[i]) % 3);
    }
    for (size_t i = 0; i < kEdgeCount; ++i) {
        r.ep[i] = a.ep[b.ep[i]];
        r.eo[i] = static_cast<uint8_t>(a.eo[b.ep[i]] ^ b.eo[i]);
    }
    return r;
}

// Multiplying c by Inverse(c) gives the solved cube. Twists are negated mod 3, and each flip is
// its own inverse.
CubieCube Inverse(const CubieCube& c) {
    CubieCube r{};
    for (size_t i = 0; i < kCornerCount; ++i) {
        r.cp[c.cp[i]] = static_cast<uint8_t>(i);
        r.co[c.cp[i]] = static_cast<uint8_t>((3 - c.co[i]) % 3);
    }
    for (size_t i = 0; i < kEdgeCount; ++i) {
        r.ep[c.ep[i]] = static_cast<uint8_t>(i);
        r.eo[c.ep[i]] = c.eo[i];
    }
    return r;
}

int CornerParity(const CubieCube& c) { return Parity(c.cp.data(), kCornerCount); }
int EdgeParity(const CubieCube& c) { return Parity(c.ep.data(), kEdgeCount); }

// Checks run in this order and the first failure is returned: twists summing to a multiple of 3,
// flips summing to an even number, and equal corner and edge parity.
FaceletError CheckSolvable(const CubieCube& c) {
    int twist = 0;
    for (uint8_t o : c.co) twist += o;
    if (twist % 3 != 0) return FaceletError::TwistedCorner;
    int flip = 0;
    for (uint8_t o : c.eo) flip += o;
    if (flip % 2 != 0) return FaceletError::FlippedEdge;
    if (CornerParity(c) != EdgeParity(c)) return FaceletError::Parity;
    return FaceletError::None;
}

FaceletReading ReadFacelets(std::string_view s) {
    CubieCube cube{};
    // The readers fill cube in place, and a stage runs only when every earlier stage reported no
    // error.
    if (FaceletReading letters = CheckLetters(s); letters.error != FaceletError::None) return letters;
    if (FaceletReading corners = ReadCorners(s, cube); corners.error != FaceletError::None) return corners;
    if (FaceletReading edges = ReadEdges(s, cube); edges.error != FaceletError::None) return edges;
    const FaceletError e = CheckSolvable(cube);
    if (e != FaceletError::None) return Fail(e, ErrorText(e));
    FaceletReading r;
    r.cube = cube;
    return r;
}

std::string ToFacelets(const CubieCube& c) {
    const PieceFacelets& pieces = Pieces();
    // Starts from the solved string so the centres are already in place; every corner and edge
    // sticker is then overwritten.
    std::string s = SolvedFacelets();
    for (size_t i = 0; i < kCornerCount; ++i) {
        const auto& at = pieces.corners[i].facelet;
        const auto& home = pieces.corners[c.cp[i]].facelet;
        // Mirrors ReadCorners: home sticker k goes to place sticker (k + twist) % 3, so reading
        // the string back gives the same cp and co.
        for (size_t k = 0; k < 3; ++k) s[static_cast<size_t>(at[(k + c.co[i]) % 3])] = SolvedLetter(home[k]);
    }
    for (size_t i = 0; i < kEdgeCount; ++i) {
        const auto& at = pieces.edges[i].facelet;
        const auto& home = pieces.edges[c.ep[i]].facelet;
        for (size_t k = 0; k < 2; ++k) s[static_cast<size_t>(at[(k + c.eo[i]) % 2])] = SolvedLetter(home[k]);
    }
    return s;
}

const std::array<CubieCube, 6>& FaceTurnCubies() {
    static const std::array<CubieCube, 6> kTurns = [] {
        std::array<CubieCube, 6> turns{};
        for (int f = 0; f < kFaceCount; ++f) {
            // Relies on ReadFacelets accepting each turned string, since .cube is taken without
            // checking the error.
            std::string s = SolvedFacelets();
            ApplyPermutation(FaceTurnPermutation(f), s);
            turns[static_cast<size_t>(f)] = ReadFacelets(s).cube;
        }
        return turns;
    }();
    return kTurns;
}

}  // namespace cube_solver
