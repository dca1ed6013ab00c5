#include "app/model/cube_facelets.h"

#include <array>
#include <cstring>

#include "app/model/cube_state.h"
#include "app/model/turn_history.h"
#include "app/solver/facelet_cube.h"

namespace {

int32_t SlotOfNormal(const cube_solver::Vec3& n) {
    if (n.x != 0) return n.x > 0 ? kSlotRight : kSlotLeft;
    if (n.y != 0) return n.y > 0 ? kSlotTop : kSlotBottom;
    return n.z > 0 ? kSlotFront : kSlotBack;
}

int32_t CubeletOfCell(int32_t x, int32_t y, int32_t z) {
    const int32_t code = (x + 2) * 100 + (2 - y) * 10 + (z + 2);
    for (int32_t k = 0; k < kCubeletCount; ++k)
        if (kCubeletCodes[k] == code) return k;
    return -1;
}

using HomeTable = std::array<FaceletHome, cube_solver::kFaceletCount>;

HomeTable BuildHomes() {
    HomeTable homes{};
    for (int32_t i = 0; i < cube_solver::kFaceletCount; ++i) {
        const cube_solver::FaceletPlace p = cube_solver::PlaceOfFacelet(i);
        homes[static_cast<size_t>(i)] = {CubeletOfCell(p.cell.x, p.cell.y, -p.cell.z), SlotOfNormal(p.normal)};
    }
    return homes;
}

// Clockwise seen from outside: U and D turn the top and bottom rows (Y1 and
// Y3), R and L the right and left columns (X3, X1), F and B the front and
// back slices (Z1, Z3); the notation keys of the program press the same.
constexpr int32_t kFaceTurns[cube_solver::kFaceCount] = {
    3,   // U: l1, Y1 +
    8,   // R: u3, X3 +
    17,  // F: f3, Z1 -
    2,   // D: r3, Y3 -
    9,   // L: d1, X1 -
    12,  // B: b1, Z3 +
};

}  // namespace

FaceletHome GetFaceletHome(int32_t i) {
    static const HomeTable kHomes = BuildHomes();
    return kHomes[static_cast<size_t>(i)];
}

std::string ReadCubeFacelets() {
    // Each sticker's colour as the number of the first facelet with the
    // same colour; NameByCentres names them by the centres.
    std::string colours(cube_solver::kFaceletCount, '\0');
    for (int32_t i = 0; i < cube_solver::kFaceletCount; ++i) {
        const FaceletHome home = GetFaceletHome(i);
        const D3DCOLORVALUE& colour = CubeletFaces(home.nCubelet)[home.nSlot].Diffuse;
        int32_t first = 0;
        while (first < i) {
            const FaceletHome other = GetFaceletHome(first);
            if (std::memcmp(&CubeletFaces(other.nCubelet)[other.nSlot].Diffuse, &colour, sizeof colour) == 0) break;
            ++first;
        }
        colours[static_cast<size_t>(i)] = static_cast<char>(first + 1);
    }
    return cube_solver::NameByCentres(colours);
}

int32_t ModelTurnOfFace(int32_t f) { return kFaceTurns[f]; }

bool ModelTurnsOfSolution(const std::vector<cube_solver::FaceTurn>& turns, uint8_t* pTurns, int32_t nCapacity,
                          int32_t* pnCount) {
    int32_t n = 0;
    for (const cube_solver::FaceTurn& t : turns) n += t.quarters == 2 ? 2 : 1;
    if (n > nCapacity) return false;
    n = 0;
    for (const cube_solver::FaceTurn& t : turns) {
        const int32_t k = ModelTurnOfFace(t.face);
        if (t.quarters == 3) {
            pTurns[n++] = static_cast<uint8_t>(InverseModelTurn(k));
        } else {
            for (int32_t q = 0; q < t.quarters; ++q) pTurns[n++] = static_cast<uint8_t>(k);
        }
    }
    *pnCount = n;
    return true;
}
