// The cube model as the solver's facelets, and solutions played as quarter
// turns: F5 and F6 through the program's key handling and frame move, no
// window.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "app/model/cube_facelets.h"
#include "app/model/game_reset.h"
#include "app/model/hud_state.h"
#include "app/model/sequencer.h"
#include "app/model/solution_player.h"
#include "app/model/solved_check.h"
#include "app/model/turn_history.h"
#include "app/program/vexaloid.h"
#include "app/solver/facelet_cube.h"
#include "model_fixture.h"
#include "program_fixture.h"

namespace {

using model_test::PutSolvedCube;
using model_test::Tag;

constexpr UINT kF5 = 0x74;
constexpr UINT kF6 = 0x75;

// The facelet permutation that model turn k makes: facelet i afterwards
// shows what facelet source[i] showed (every face slot tagged apart).
cube_solver::FaceletPermutation PermutationOfModelTurn(int32_t k) {
    for (int32_t c = 0; c < kCubeletCount; ++c)
        for (int32_t j = 0; j < kFaceSlotCount; ++j) CubeletFaces(c)[j] = Tag(c, j);
    CommitQuarterTurn(k);
    cube_solver::FaceletPermutation perm{};
    for (int32_t i = 0; i < cube_solver::kFaceletCount; ++i) {
        const FaceletHome home = GetFaceletHome(i);
        const FaceMaterial& m = CubeletFaces(home.nCubelet)[home.nSlot];
        perm[static_cast<size_t>(i)] = 0xFF;
        for (int32_t s = 0; s < cube_solver::kFaceletCount; ++s) {
            const FaceletHome h = GetFaceletHome(s);
            const FaceMaterial tag = Tag(h.nCubelet, h.nSlot);
            if (std::memcmp(&m, &tag, sizeof m) == 0) perm[static_cast<size_t>(i)] = static_cast<uint8_t>(s);
        }
    }
    return perm;
}

cube_solver::FaceletPermutation Power(const cube_solver::FaceletPermutation& p, int n) {
    cube_solver::FaceletPermutation r{};
    for (size_t i = 0; i < r.size(); ++i) r[i] = static_cast<uint8_t>(i);
    for (int q = 0; q < n; ++q) {
        cube_solver::FaceletPermutation next{};
        for (size_t i = 0; i < r.size(); ++i) next[i] = r[p[i]];
        r = next;
    }
    return r;
}

TEST(CubeFacelets, EveryOutwardFaceIsOneFacelet) {
    std::set<std::pair<int32_t, int32_t>> seen;
    for (int32_t i = 0; i < cube_solver::kFaceletCount; ++i) {
        const FaceletHome home = GetFaceletHome(i);
        ASSERT_GE(home.nCubelet, 0) << i;
        seen.insert({home.nCubelet, home.nSlot});
        // The face slot points out of the cube: the cubelet's cell lies on
        // that side (the centre of face f is facelet 9 f + 4).
        const int32_t code = kCubeletCodes[home.nCubelet];
        const int32_t cell[3] = {code / 100 - 2, 2 - code / 10 % 10, code % 10 - 2};
        constexpr int32_t kAxis[6] = {0, 2, 1, 2, 0, 1};
        constexpr int32_t kSign[6] = {+1, -1, -1, +1, -1, +1};
        EXPECT_EQ(cell[kAxis[home.nSlot]], kSign[home.nSlot]) << "facelet " << i;
    }
    EXPECT_EQ(seen.size(), 54u);
    // The U centre is the top face centre (cubelet 10), F's the front one (12).
    EXPECT_EQ(GetFaceletHome(4).nCubelet, 10);
    EXPECT_EQ(GetFaceletHome(22).nCubelet, 12);
}

TEST(CubeFacelets, EveryModelQuarterTurnIsAFaceOrSliceTurn) {
    for (int32_t k = 0; k < kModelTurnCount; ++k) {
        const cube_solver::FaceletPermutation perm = PermutationOfModelTurn(k);
        int nMatches = 0;
        for (int f = 0; f < cube_solver::kFaceCount; ++f)
            for (int q = 1; q <= 3; q += 2) {
                if (perm == Power(cube_solver::FaceTurnPermutation(f), q)) ++nMatches;
                if (f < 3 && perm == Power(cube_solver::SliceTurnPermutation(f), q)) ++nMatches;
            }
        EXPECT_EQ(nMatches, 1) << "model turn " << k;
    }
    for (int f = 0; f < cube_solver::kFaceCount; ++f)
        EXPECT_EQ(PermutationOfModelTurn(ModelTurnOfFace(f)), cube_solver::FaceTurnPermutation(f))
            << cube_solver::kFaceLetters[f];
}

class SolutionPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        program_test::StartOnSolvedCube();
        SolutionPlayerStop();
    }
    void TearDown() override { g_CubeModelHooks = CubeModelHooks{}; }

    // Frame moves of one second (each completes the running turn) until
    // nothing turns; the number of frames.
    static int RunFrames(int nMax = 200) {
        int n = 0;
        while (g_bTurning && n < nMax) {
            OnProgramFrameMove(nullptr, 0.0, 1.0f, nullptr);
            ++n;
        }
        return n;
    }
    static void MixLikeTheCommand() {
        MixCube();
        ForgetTurns();
        SolvedWatchStart();
    }
};

TEST_F(SolutionPlayerTest, F5PlaysTheWholeSolutionCountedAndUndoable) {
    MixLikeTheCommand();
    ASSERT_FALSE(IsCubeSolved());
    ASSERT_TRUE(HandleSolveKey(kF5));
    ASSERT_TRUE(SolutionPlayerPlaying());
    const int32_t n = SolutionPlayerLength();
    EXPECT_GT(n, 0);
    EXPECT_LE(n, kMaxSolutionQuarterTurns);
    EXPECT_EQ(g_nMoves, 1) << "the first turn counts when it starts";

    wchar_t strText[kHudTextLength];
    OnProgramFrameMove(nullptr, 0.0, 1.0f, nullptr);
    FormatSolvingText(strText);
    EXPECT_STREQ(strText, (L"solving: 2 of " + std::to_wstring(n)).c_str());

    RunFrames();
    EXPECT_TRUE(IsCubeSolved());
    EXPECT_FALSE(SolutionPlayerPlaying());
    EXPECT_EQ(g_nMoves, n);
    EXPECT_EQ(TurnHistoryUndoCount(), n);
    EXPECT_STREQ(g_strSolvedText, L"") << "the solver's last turn earns no solved line";
    FormatSolvingText(strText);
    EXPECT_STREQ(strText, L"");

    // Each turn undoes: n undos bring back the mixed cube.
    EXPECT_TRUE(UndoTurn());
    RunFrames();
    EXPECT_FALSE(IsCubeSolved());
    EXPECT_EQ(g_nMoves, n - 1);
}

TEST_F(SolutionPlayerTest, SliceTurnsAreSolvedByOuterLayers) {
    CommitQuarterTurn(1);  // the middle row (r2)
    CommitQuarterTurn(7);  // the middle column (u2)
    ASSERT_FALSE(IsCubeSolved());
    ASSERT_TRUE(HandleSolveKey(kF5));
    RunFrames();
    EXPECT_TRUE(IsCubeSolved());
    // Relative to the centres: opposite outer layers, at most four quarter turns.
    EXPECT_LE(g_nMoves, 4);
}

TEST_F(SolutionPlayerTest, F5AgainOrAButtonStopsAfterTheAnimatingTurn) {
    for (int variant = 0; variant < 3; ++variant) {
        SetUp();
        MixLikeTheCommand();
        ASSERT_TRUE(HandleSolveKey(kF5));
        const int32_t running = model_test::RunningTurn();
        if (variant == 0) HandleSolveKey(kF5);
        if (variant == 1) OnGUIEvent(0, 101, nullptr, nullptr);  // r1: starts nothing, counts a move
        if (variant == 2) HandlePlayerKey('U', false, false);
        EXPECT_FALSE(SolutionPlayerPlaying()) << variant;
        EXPECT_EQ(model_test::RunningTurn(), running) << "the animating turn goes on";
        EXPECT_EQ(RunFrames(), 1) << "and nothing after it";
        EXPECT_FALSE(IsCubeSolved());
    }
}

TEST_F(SolutionPlayerTest, F6PlaysOneQuarterTurnOfASolution) {
    // One turn from solved: the hint is the turn back.
    CommitQuarterTurn(8);
    ASSERT_TRUE(HandleSolveKey(kF6));
    EXPECT_FALSE(SolutionPlayerPlaying()) << "a hint is no playing solution";
    EXPECT_EQ(model_test::RunningTurn(), InverseModelTurn(8));
    RunFrames();
    EXPECT_TRUE(IsCubeSolved());
    EXPECT_EQ(g_nMoves, 1);
}

TEST_F(SolutionPlayerTest, NothingOnASolvedCubeOrWhileSomethingTurns) {
    EXPECT_TRUE(HandleSolveKey(kF5));
    EXPECT_FALSE(g_bTurning) << "solved cube";
    EXPECT_TRUE(HandleSolveKey(kF6));
    EXPECT_FALSE(g_bTurning);

    MixLikeTheCommand();
    StartModelTurn(0);
    HandleSolveKey(kF5);
    EXPECT_FALSE(SolutionPlayerPlaying()) << "a turn runs";
    RunFrames();
    StartSequence(2);
    HandleSolveKey(kF5);
    RunFrames();
    EXPECT_EQ(g_nMoves, 3) << "the sequence's three turns only";

    EXPECT_FALSE(HandleSolveKey('A'));
}

}  // namespace
