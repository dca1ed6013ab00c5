// The cube model runs on its own: what it needs from the program comes
// through its hooks, and a hook left null leaves that part out.
#include <gtest/gtest.h>

#include "app/model/sequencer.h"
#include "model_fixture.h"

namespace model_test {
namespace {

using ModelHooksTest = CubeModelTest;

TEST_F(ModelHooksTest, WithoutTheTurnFinishedHookASequenceStopsAfterItsFirstTurn) {
    g_CubeModelHooks.pfnTurnFinished = nullptr;
    StartSequence(2);
    EXPECT_EQ(PlayUntilIdle().turns, std::vector<int32_t>({11}));
    EXPECT_EQ(g_nSeqStep[1], 1) << "nobody told the sequencer that the turn finished";
    EXPECT_EQ(RunningTurn(), -1) << "the frame move still clears the running flags";

    g_CubeModelHooks.pfnTurnFinished = OnTurnFinished;
    StartSequence(2);
    EXPECT_EQ(PlayUntilIdle().turns, std::vector<int32_t>({11, 2, 8}));
}

TEST_F(ModelHooksTest, TheMeshHookDecidesWhereAFaceSlotLives) {
    static FaceMaterial s_meshFaces[kFaceSlotCount];
    g_CubeModelHooks.pfnMeshFaces = [](int32_t k) -> FaceMaterial* { return k == 3 ? s_meshFaces : nullptr; };
    EXPECT_EQ(CubeletFaces(3), s_meshFaces);
    EXPECT_EQ(CubeletFaces(4), g_CubeletFaceStore[4]) << "no mesh: the model's own store";

    // A turn moves faces between the mesh and the store alike.
    for (int32_t j = 0; j < kFaceSlotCount; ++j) s_meshFaces[j] = Tag(3, j);
    const Faces before = TakeFaces();
    for (int32_t n = 0; n < 4; ++n) CommitQuarterTurn(0);
    EXPECT_TRUE(TakeFaces() == before);
    CommitQuarterTurn(0);
    EXPECT_EQ(CommittedTurn(before, TakeFaces()), 0);
}

TEST_F(ModelHooksTest, ResetAndMixRestartTheClockOnlyThroughTheHook) {
    static int s_restarts = 0;
    s_restarts = 0;
    ResetCube();
    MixCube();
    EXPECT_EQ(s_restarts, 0);
    g_CubeModelHooks.pfnRestartClock = [] { ++s_restarts; };
    ResetCube();
    MixCube();
    EXPECT_EQ(s_restarts, 2);
}

}  // namespace
}  // namespace model_test
