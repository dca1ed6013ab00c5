// The cube solver: reading facelet strings, the face turns, and solutions
// that solve (checked here by the facelet geometry, not by the solver).
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "app/solver/coordinates.h"
#include "app/solver/cube_solver.h"
#include "app/solver/facelet_cube.h"
#include "app/solver/pruning_tables.h"

namespace cube_solver {
namespace {

const std::string kSolved = "UUUUUUUUURRRRRRRRRFFFFFFFFFDDDDDDDDDLLLLLLLLLBBBBBBBBB";

std::string WithSwapped(std::string s, int a, int b) {
    std::swap(s[static_cast<size_t>(a)], s[static_cast<size_t>(b)]);
    return s;
}

// Solves, applies the solution to the state and expects the solved cube.
void ExpectSolves(const std::string& state, size_t nMaxTurns) {
    const SolveResult result = SolveFacelets(state);
    ASSERT_TRUE(result.bSolved) << state << ": " << result.message;
    EXPECT_LE(result.turns.size(), nMaxTurns) << state;
    std::string after = state;
    ApplyTurns(result.turns, after);
    EXPECT_EQ(after, kSolved) << state << " with " << FormatTurns(result.turns);
}

TEST(FaceletCube, FaceTurnsMoveTheStickersAsSeenFromOutside) {
    // R lifts the front's right column to U; U brings R's top row to F.
    std::string r = kSolved;
    ApplyPermutation(FaceTurnPermutation(R), r);
    EXPECT_EQ(r, "UUFUUFUUFRRRRRRRRRFFDFFDFFDDDBDDBDDBLLLLLLLLLUBBUBBUBB");
    std::string u = kSolved;
    ApplyPermutation(FaceTurnPermutation(U), u);
    EXPECT_EQ(u, "UUUUUUUUUBBBRRRRRRRRRFFFFFFDDDDDDDDDFFFLLLLLLLLLBBBBBB");
    // Every turn has order four.
    for (int f = 0; f < kFaceCount; ++f) {
        std::string s = kSolved;
        for (int i = 0; i < 4; ++i) ApplyPermutation(FaceTurnPermutation(f), s);
        EXPECT_EQ(s, kSolved) << kFaceLetters[f];
    }
}

TEST(CubieCube, FaceletsAndCubiesAgreeOnEveryMove) {
    std::mt19937_64 random(11);
    for (int n = 0; n < 50; ++n) {
        const CubieCube cube = RandomCube(random);
        const std::string facelets = ToFacelets(cube);
        const FaceletReading reading = ReadFacelets(facelets);
        ASSERT_EQ(reading.error, FaceletError::None) << reading.message;
        EXPECT_EQ(reading.cube, cube);
        for (int m = 0; m < kMoveCount; ++m) {
            std::string turned = facelets;
            ApplyTurns({{static_cast<uint8_t>(m / 3), static_cast<uint8_t>(m % 3 + 1)}}, turned);
            EXPECT_EQ(turned, ToFacelets(Multiply(cube, MoveCubie(m)))) << "move " << m;
        }
    }
}

TEST(CubeSolver, HandCasesAreSolved) {
    struct Case {
        const char* name;
        std::string state;
        size_t nMaxTurns;
    };
    std::string u = kSolved;
    ApplyPermutation(FaceTurnPermutation(U), u);
    // Every edge flipped in place: twenty turns at best, and the hardest
    // state for the two-phase method (its symmetry leaves the search no
    // easier view), so the time budget's bound of 22 holds here.
    const std::string superflip = "UBULURUFURURFRBRDRFUFLFRFDFDFDLDRDBDLULBLFLDLBUBRBLBDB";
    const Case cases[] = {
        {"one turn (R)", "UUFUUFUUFRRRRRRRRRFFDFFDFFDDDBDDBDDBLLLLLLLLLUBBUBBUBB", 1},
        {"one turn (U)", u, 1},
        {"superflip", superflip, 22},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSolves(c.state, c.nMaxTurns);
    }
    const SolveResult r = SolveFacelets("UUFUUFUUFRRRRRRRRRFFDFFDFFDDDBDDBDDBLLLLLLLLLUBBUBBUBB");
    EXPECT_EQ(FormatTurns(r.turns), "R'");
    const SolveResult solved = SolveFacelets(kSolved);
    EXPECT_TRUE(solved.bSolved);
    EXPECT_TRUE(solved.turns.empty());
}

TEST(CubeSolver, SliceTurnsAreSolvedRelativeToTheCentres) {
    // A middle-layer quarter turn moves four centres; relative to them the
    // cube is two opposite face turns away.
    for (int f : {U, R, F}) {
        std::string s = kSolved;
        ApplyPermutation(SliceTurnPermutation(f), s);
        const std::string named = NameByCentres(s);
        SCOPED_TRACE(named);
        ExpectSolves(named, 2);
        EXPECT_EQ(SolveFacelets(named).turns.size(), 2u);
    }
    EXPECT_EQ(NameByCentres(std::string(54, 'x')), "") << "centres alike";
}

TEST(CubeSolver, InvalidLinesSayWhy) {
    std::string twisted = kSolved;  // the URF corner turned in place
    twisted[8] = 'F', twisted[9] = 'U', twisted[20] = 'R';
    struct Case {
        std::string state;
        FaceletError error;
        const char* message;
    };
    const Case cases[] = {
        {"UUU", FaceletError::Length, "the line has 3 letters, not 54"},
        {kSolved + "U", FaceletError::Length, "the line has 55 letters, not 54"},
        {WithSwapped(kSolved, 0, 53).replace(53, 1, "x"), FaceletError::Letter,
         "'x' at position 54 is not one of U R F D L B"},
        {std::string(kSolved).replace(0, 1, "R"), FaceletError::Count, "there are 8 U stickers, not nine"},
        {WithSwapped(kSolved, 4, 13), FaceletError::Centre, "the centre of face U is R, not U"},
        {WithSwapped(kSolved, 9, 38), FaceletError::UnknownCorner, "no corner has the stickers ULF"},
        {WithSwapped(kSolved, 10, 28), FaceletError::UnknownEdge, "no edge has the stickers UD"},
        {twisted, FaceletError::TwistedCorner, nullptr},
        {WithSwapped(kSolved, 5, 10), FaceletError::FlippedEdge, nullptr},
        {WithSwapped(kSolved, 10, 19), FaceletError::Parity, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const SolveResult result = SolveFacelets(c.state);
        EXPECT_FALSE(result.bSolved);
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(result.message.empty());
        if (c.message != nullptr) {
            EXPECT_EQ(result.message, c.message);
        }
        EXPECT_TRUE(result.turns.empty());
    }
}

TEST(CubeSolver, RandomStatesAreSolvedInAtMost21Turns) {
    std::mt19937_64 random(2026);
    for (int n = 0; n < 200; ++n) ExpectSolves(ToFacelets(RandomCube(random)), 21);
}

TEST(CubeSolver, TablesAreBuiltByTheFirstSolveOnly) {
    // Reading and checking a line needs no tables; only a search does.
    if (!SolverTablesBuilt()) {
        SolveFacelets("UUU");
        SolveFacelets(kSolved);
        EXPECT_FALSE(SolverTablesBuilt());
    }
    SolveFacelets("UUFUUFUUFRRRRRRRRRFFDFFDFFDDDBDDBDDBLLLLLLLLLUBBUBBUBB");
    EXPECT_TRUE(SolverTablesBuilt());
    EXPECT_LE(PrepareSolverTables(), size_t{64} << 20);
}

TEST(CubeSolver, DamagedTablesNeverGiveAWrongSolution) {
    SolverTables tables{BuildMoveTables(), {}};
    tables.pruning = BuildPruningTables(tables.moves);
    // A wrong move in phase 2's corner table (in range): the search believes
    // in solutions that are none.
    std::mt19937_64 random(5);
    for (size_t i = 0; i < tables.moves.corners.size(); i += 7)
        tables.moves.corners[i] = static_cast<uint16_t>(random() % kPermCount);
    SolveOptions quick;
    quick.fSoftBudgetSeconds = quick.fHardBudgetSeconds = 0.01;
    quick.fGiveUpSeconds = 0.2;
    int nSolved = 0;
    for (int n = 0; n < 10; ++n) {
        const std::string state = ToFacelets(RandomCube(random));
        const SolveResult result = SolveFaceletsWith(tables, state, quick);
        if (!result.bSolved) {
            EXPECT_TRUE(result.turns.empty());
            EXPECT_EQ(result.message, "no solution found (the solver's tables are damaged)");
            continue;
        }
        ++nSolved;
        std::string after = state;
        ApplyTurns(result.turns, after);
        EXPECT_EQ(after, kSolved);
    }
    EXPECT_LT(nSolved, 10) << "the damage went unnoticed by the search";
}

}  // namespace
}  // namespace cube_solver
