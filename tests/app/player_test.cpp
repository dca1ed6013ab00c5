// What players get beside the panel: turns from the keyboard in cube
// notation, undo and redo of committed turns, and the solved line after a
// Mix. No window: the model, the callbacks and frame moves only.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <vector>

#include "app/model/game_reset.h"
#include "app/model/solved_check.h"
#include "app/model/turn_history.h"
#include "app/program/vexaloid.h"
#include "model_fixture.h"
#include "platform/base/crt_rand.h"
#include "program_fixture.h"

namespace {

using model_test::Faces;
using model_test::PutSolvedCube;
using model_test::TakeFaces;

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A solve writes the personal bests: into a folder of the test's own.
        stateDir_ = std::filesystem::temp_directory_path() / ("trevolia-player-" + std::to_string(getpid()));
        setenv("XDG_STATE_HOME", stateDir_.c_str(), 1);
        program_test::StartOnSolvedCube();
    }
    void TearDown() override {
        g_CubeModelHooks = CubeModelHooks{};
        unsetenv("XDG_STATE_HOME");
        std::filesystem::remove_all(stateDir_);
    }

    std::filesystem::path stateDir_;

    // Runs frame moves until no turn animates (each frame completes a turn
    // at the default speed).
    static void FinishTurns() {
        for (int i = 0; i < 100 && g_bTurning; ++i) OnFrameMove(nullptr, 0.0, 1.0f, nullptr);
    }
    // The model turn that is running, or -1.
    static int32_t RunningTurn() {
        for (int32_t k = 0; k < kModelTurnCount; ++k)
            if (g_bTurnRunning[k]) return k;
        return -1;
    }
};

TEST_F(PlayerTest, EachLetterTurnsLikeItsPanelButtonInAnyView) {
    struct Case {
        char letter;
        int button;         // without Shift
        int shiftedButton;  // with Shift
    } cases[] = {
        {'U', 201, 101}, {'D', 103, 203}, {'E', 102, 202}, {'R', 303, 403}, {'L', 401, 301},
        {'M', 402, 302}, {'F', 603, 503}, {'B', 501, 601}, {'S', 602, 502},
    };
    D3DXMATRIX turned;  // the cube seen after a quarter turn of the model to the left
    D3DXMatrixRotationY(&turned, 1.5707964f);
    for (const D3DXMATRIX& view : {model_test::Identity(), turned}) {
        for (const Case& c : cases) {
            for (bool shift : {false, true}) {
                ResetGameState();
                SetViewOrientation(view);
                OnGUIEvent(EVENT_BUTTON_CLICKED, shift ? c.shiftedButton : c.button, nullptr, nullptr);
                const int32_t byButton = RunningTurn();

                ResetGameState();
                SetViewOrientation(view);
                EXPECT_TRUE(HandlePlayerKey(static_cast<UINT>(c.letter), shift, false));
                EXPECT_EQ(RunningTurn(), byButton) << c.letter << (shift ? "'" : "");
                EXPECT_NE(byButton, -1);
                EXPECT_EQ(g_nMoves, 1);
                // A letter while the turn runs starts nothing and is no move.
                HandlePlayerKey(static_cast<UINT>(c.letter), !shift, false);
                EXPECT_EQ(RunningTurn(), byButton);
                EXPECT_EQ(g_nMoves, 1);
            }
        }
    }
    EXPECT_FALSE(HandlePlayerKey('K', false, false));
    EXPECT_FALSE(HandlePlayerKey('U', false, true));  // Ctrl+U is no turn
}

TEST_F(PlayerTest, UndoTakesBackEveryTurnAndRedoReplaysThem) {
    const Faces start = TakeFaces();
    const char keys[] = {'R', 'U', 'F', 'M', 'B', 'S'};
    for (char key : keys) {
        HandlePlayerKey(static_cast<UINT>(key), key == 'U', false);
        FinishTurns();
    }
    // A solving sequence's turns count too.
    OnGUIEvent(EVENT_BUTTON_CLICKED, 803, nullptr, nullptr);
    while (g_bTurning) FinishTurns();
    const Faces turned = TakeFaces();
    const int32_t nMoves = g_nMoves;
    const int32_t nTurns = TurnHistoryUndoCount();
    EXPECT_GT(nTurns, 6);
    EXPECT_EQ(nMoves, nTurns);

    // Nothing while a turn animates.
    HandlePlayerKey('R', false, false);
    EXPECT_FALSE(HandlePlayerKey('Z', false, true));
    FinishTurns();
    EXPECT_TRUE(HandlePlayerKey('Z', false, true));  // undoes that R
    FinishTurns();
    EXPECT_TRUE(TakeFaces() == turned);
    EXPECT_EQ(g_nMoves, nMoves + 1 - 1);

    while (HandlePlayerKey('Z', false, true)) FinishTurns();
    EXPECT_TRUE(TakeFaces() == start);
    EXPECT_EQ(g_nMoves, 0);
    EXPECT_EQ(TurnHistoryRedoCount(), nTurns + 1);

    // Ctrl+Y and Ctrl+Shift+Z redo.
    for (int i = 0; i < nTurns; ++i) {
        EXPECT_TRUE(HandlePlayerKey(i % 2 ? 'Y' : 'Z', i % 2 == 0, true));
        FinishTurns();
    }
    EXPECT_TRUE(TakeFaces() == turned);
    EXPECT_EQ(g_nMoves, nMoves);

    // A new turn drops what could still be redone.
    EXPECT_EQ(TurnHistoryRedoCount(), 1);
    HandlePlayerKey('D', false, false);
    FinishTurns();
    EXPECT_EQ(TurnHistoryRedoCount(), 0);
    EXPECT_FALSE(HandlePlayerKey('Y', false, true));
}

TEST_F(PlayerTest, ResetAndMixForgetTheTurns) {
    for (int command : {IDC_RESET, IDC_MIX}) {
        HandlePlayerKey('R', false, false);
        FinishTurns();
        HandlePlayerKey('Z', false, true);
        FinishTurns();
        HandlePlayerKey('L', false, false);
        FinishTurns();
        ASSERT_EQ(TurnHistoryUndoCount(), 1);
        OnGUIEvent(EVENT_BUTTON_CLICKED, command, nullptr, nullptr);
        EXPECT_EQ(TurnHistoryUndoCount(), 0) << command;
        EXPECT_EQ(TurnHistoryRedoCount(), 0) << command;
        EXPECT_FALSE(HandlePlayerKey('Z', false, true)) << command;
    }
}

TEST_F(PlayerTest, HistoryHoldsMoreTurnsThanAnyGame) {
    for (int32_t i = 0; i < 150000; ++i) TurnHistoryOnCommitted(i % kModelTurnCount);
    EXPECT_EQ(TurnHistoryUndoCount(), 150000);
}

TEST_F(PlayerTest, SolvingAfterAMixShowsTheSolvedLineUntilReset) {
    // The Mix's turns, drawn from the same seed.
    CrtSrand(7);
    std::vector<int32_t> turns;
    for (int i = 0; i < kMixDraws; ++i) turns.push_back(MixTurnForDraw(CrtRand()));
    CrtSrand(7);
    OnGUIEvent(EVENT_BUTTON_CLICKED, IDC_MIX, nullptr, nullptr);
    ASSERT_FALSE(IsCubeSolved());
    ASSERT_TRUE(SolvedWatchRunning());

    // All but the last inverse at once; the last one as a played turn.
    while (!turns.empty() && turns.back() == kModelTurnCount) turns.pop_back();
    const int32_t last = turns.front();
    for (size_t i = turns.size(); i-- > 1;)
        if (turns[i] < kModelTurnCount) CommitQuarterTurn(InverseModelTurn(turns[i]));
    EXPECT_FALSE(IsCubeSolved());
    g_nMoves = 41;
    StartModelTurn(InverseModelTurn(last));
    FinishTurns();
    EXPECT_TRUE(IsCubeSolved());
    const std::wstring line = g_strSolvedText;
    EXPECT_EQ(line.rfind(L"solved in ", 0), 0u) << line;
    EXPECT_NE(line.find(L"s with 41 moves"), std::wstring::npos) << line;

    // Only once: the next turn hides it and does not show it again.
    HandlePlayerKey('R', false, false);
    FinishTurns();
    HandlePlayerKey('R', true, false);
    FinishTurns();
    EXPECT_TRUE(IsCubeSolved());
    EXPECT_EQ(g_strSolvedText[0], L'\0');

    // Reset hides a shown line too.
    g_strSolvedText[0] = L's';
    OnGUIEvent(EVENT_BUTTON_CLICKED, IDC_RESET, nullptr, nullptr);
    EXPECT_EQ(g_strSolvedText[0], L'\0');
    EXPECT_FALSE(SolvedWatchRunning());
}

TEST(PlayerSolved, OneFaceOutOfPlaceIsNotSolved) {
    PutSolvedCube();
    EXPECT_TRUE(IsCubeSolved());
    CommitQuarterTurn(0);
    EXPECT_FALSE(IsCubeSolved());
    CommitQuarterTurn(InverseModelTurn(0));
    EXPECT_TRUE(IsCubeSolved());
    for (int32_t k = 0; k < kModelTurnCount; ++k) EXPECT_EQ(InverseModelTurn(InverseModelTurn(k)), k);
}

}  // namespace
