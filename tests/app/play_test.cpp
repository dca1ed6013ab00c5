// Playing beside the panel, without a window: notation keys by the nearest
// axes, the counting rule, whole-cube turns, the sticker hit test and the
// drag's choice of turn on a cube of boxes, and the personal bests file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/model/counted_turns.h"
#include "app/model/hud_state.h"
#include "app/model/layer_drag.h"
#include "app/model/view_axes.h"
#include "app/program/personal_bests.h"
#include "app/program/vexaloid.h"
#include "app/program/whole_cube_turn.h"
#include "model_fixture.h"

namespace {

namespace fs = std::filesystem;
using model_test::Identity;
using model_test::RunningTurn;

D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b) { return a * b; }

// Orientations of the cube on screen (the camera's world matrix).
D3DXMATRIX Yaw45() {
    D3DXMATRIX m;
    D3DXMatrixRotationY(&m, D3DX_PI / 4);
    return m;
}
// Corner-on: a quarter of a right angle about the vertical, then tipped
// towards the viewer until the three visible sides look alike.
D3DXMATRIX CornerOn() {
    D3DXMATRIX tip;
    D3DXMatrixRotationX(&tip, -std::atan(1.0f / std::sqrt(2.0f)));
    return Product(Yaw45(), tip);
}
D3DXMATRIX UpsideDown() {
    D3DXMATRIX m;
    D3DXMatrixRotationX(&m, D3DX_PI);
    return m;
}

class PlayTest : public model_test::CubeModelTest {
protected:
    void SetUp() override {
        CubeModelTest::SetUp();
        ForgetTurns();
    }
    static void FinishTurns() {
        for (int i = 0; i < 100 && (g_bTurning || ViewTurnRunning()); ++i) {
            OnFrameMove(nullptr, 0.0, 1.0f, nullptr);
            AdvanceViewTurn(1.0f);
        }
    }
};

TEST_F(PlayTest, NotationKeysTurnTheLayersAsSeenByTheNearestAxesInEveryView) {
    // Lower case: with Shift. The model turns follow from the axes nearest to
    // the screen's (the depth axis first, ties to X, Y, Z in that order).
    struct Case {
        const char* view;
        D3DXMATRIX W;
        std::vector<std::pair<char, int32_t>> keys;
    };
    const Case cases[] = {
        {"home",
         Identity(),
         {{'U', 3}, {'u', 0}, {'R', 8}, {'F', 17}, {'D', 2}, {'L', 9}, {'B', 12}, {'E', 1}, {'M', 10}, {'S', 16}}},
        {"45 degrees about the vertical",
         Yaw45(),
         {{'U', 3}, {'u', 0}, {'R', 12}, {'F', 8}, {'D', 2}, {'L', 17}, {'B', 9}, {'E', 1}, {'M', 16}, {'S', 7}}},
        {"corner-on",
         CornerOn(),
         {{'U', 3}, {'u', 0}, {'R', 12}, {'F', 8}, {'D', 2}, {'L', 17}, {'B', 9}, {'E', 1}, {'M', 16}, {'S', 7}}},
        {"upside down",
         UpsideDown(),
         {{'U', 2}, {'u', 5}, {'R', 8}, {'F', 12}, {'D', 3}, {'L', 9}, {'B', 17}, {'E', 4}, {'M', 10}, {'S', 13}}},
    };
    for (const Case& c : cases) {
        for (const auto& [key, turn] : c.keys) {
            SCOPED_TRACE(testing::Message() << c.view << " " << key);
            ResetGameState();
            SetViewOrientation(c.W);
            const bool bShift = key >= 'a';
            EXPECT_TRUE(HandlePlayerKey(static_cast<UINT>(bShift ? key - 'a' + 'A' : key), bShift, false));
            EXPECT_EQ(RunningTurn(), turn);
            EXPECT_EQ(g_nMoves, 1);
        }
    }
}

TEST(ViewAxes, TheNearestAxesAreAlwaysTwoAxesAndTheThresholdRuleMayFindNone) {
    const ViewAxes home = NearestViewAxes(Identity());
    EXPECT_EQ(home.depth.nAxis, 2);
    EXPECT_EQ(home.vertical.nAxis, 1);
    EXPECT_EQ(HorizontalSign(home), 1);
    for (const D3DXMATRIX& W : {Yaw45(), CornerOn(), UpsideDown()}) {
        const ViewAxes axes = NearestViewAxes(W);
        EXPECT_GE(axes.depth.nAxis, 0);
        EXPECT_GE(axes.vertical.nAxis, 0);
        EXPECT_NE(axes.depth.nAxis, axes.vertical.nAxis);
    }
    // Corner-on every axis is 0.577 deep: the threshold finds no depth axis.
    const D3DXMATRIX W = CornerOn();
    const double depth[3] = {W._13, W._23, W._33};
    EXPECT_EQ(ThresholdViewAxis(depth, kAxisThreshold).nAxis, -1);
}

TEST_F(PlayTest, APressCountsAMoveOnlyWhenItStartsATurn) {
    // r1, and r1 again while it turns: one move.
    OnGUIEvent(EVENT_BUTTON_CLICKED, 101, nullptr, nullptr);
    OnGUIEvent(EVENT_BUTTON_CLICKED, 101, nullptr, nullptr);
    EXPECT_EQ(g_nMoves, 1);
    // A key and a picture while it turns: none.
    HandlePlayerKey('R', false, false);
    OnGUIEvent(EVENT_BUTTON_CLICKED, 802, nullptr, nullptr);
    EXPECT_EQ(g_nMoves, 1);
    EXPECT_EQ(RunningTurn(), 0);
    FinishTurns();  // r1, then the picture's second step d... counted as it starts
    EXPECT_FALSE(g_bTurning);

    // Corner-on: no panel button names a layer, so a press is no move; the
    // notation key still turns the top layer.
    ResetGameState();
    SetViewOrientation(CornerOn());
    for (int id : {101, 203, 302, 403, 501, 602}) OnGUIEvent(EVENT_BUTTON_CLICKED, id, nullptr, nullptr);
    EXPECT_EQ(g_nMoves, 0);
    EXPECT_FALSE(g_bTurning);
    HandlePlayerKey('U', false, false);
    EXPECT_EQ(g_nMoves, 1);
    EXPECT_EQ(RunningTurn(), 3);

    // The rule itself, for every other source of turns.
    ResetGameState();
    EXPECT_TRUE(StartCountedModelTurn(5));
    EXPECT_FALSE(StartCountedModelTurn(6));
    EXPECT_FALSE(StartCountedModelTurn(-1));
    EXPECT_FALSE(StartCountedPanelTurn(PanelCaption::f3));
    EXPECT_EQ(g_nMoves, 1);
}

TEST_F(PlayTest, WholeCubeTurnsTurnTheViewAQuarterAndCountNothing) {
    // x takes the front up, y the front to the left, z the top to the right
    // (view space: x right, y up, z away; the front faces the viewer).
    struct Case {
        WholeCubeAxis axis;
        D3DXVECTOR3 from, to;
    } cases[] = {
        {WholeCubeAxis::X, {0, 0, -1}, {0, 1, 0}},
        {WholeCubeAxis::Y, {0, 0, -1}, {-1, 0, 0}},
        {WholeCubeAxis::Z, {0, 1, 0}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        for (bool bInverse : {false, true}) {
            WholeCubeTurn turn = {};
            ASSERT_TRUE(StartWholeCubeTurn(&turn, c.axis, bInverse));
            EXPECT_FALSE(StartWholeCubeTurn(&turn, c.axis, bInverse)) << "one at a time";
            // In steps of the turn speed; the last step ends at the quarter.
            D3DXMATRIX total = Identity();
            int steps = 0;
            while (turn.bActive && steps < 100) {
                total = total * AdvanceWholeCubeTurn(&turn, 0.1f, 3.0f);
                ++steps;
            }
            EXPECT_EQ(steps, 6);  // 0.3 rad a step
            D3DXVECTOR3 p;
            D3DXVec3TransformNormal(&p, &c.from, &total);
            const D3DXVECTOR3 want = bInverse ? -c.to : c.to;
            EXPECT_NEAR(p.x, want.x, 1e-5f);
            EXPECT_NEAR(p.y, want.y, 1e-5f);
            EXPECT_NEAR(p.z, want.z, 1e-5f);
            const D3DXMATRIX after = AdvanceWholeCubeTurn(&turn, 0.1f, 3.0f);
            EXPECT_TRUE(D3DXMatrixIsIdentity(&after));
        }
    }

    // The keys: X starts one, no move; a layer key waits until it is over.
    EXPECT_TRUE(HandlePlayerKey('X', false, false));
    EXPECT_TRUE(ViewTurnRunning());
    EXPECT_TRUE(HandlePlayerKey('U', false, false));
    EXPECT_FALSE(g_bTurning);
    EXPECT_EQ(g_nMoves, 0);
    FinishTurns();
    EXPECT_FALSE(ViewTurnRunning());
    EXPECT_TRUE(HandlePlayerKey('Z', true, false));  // z'
    EXPECT_TRUE(ViewTurnRunning());
    FinishTurns();
    EXPECT_EQ(g_nMoves, 0);
}

// --- a cube of boxes, seen as the program sees it -----------------------------------------

constexpr float kHalf = 0.47f;  // half a cubelet; the gap is 0.06

// Twelve triangles per cubelet: each side of its box, in its face slot.
struct BoxCube {
    std::vector<PickTriangle> triangles[kCubeletCount];
    CubeletTriangles geometry[kCubeletCount];
    D3DXMATRIX world[kCubeletCount];

    explicit BoxCube(int32_t nBodyCubelet = -1) {
        // Slot j: its axis (0 X, 1 Y, 2 Z) and sign.
        const int axis[kFaceSlotCount] = {0, 2, 1, 2, 0, 1};
        const float sign[kFaceSlotCount] = {+1, -1, -1, +1, -1, +1};
        for (int32_t k = 0; k < kCubeletCount; ++k) {
            const int code = kCubeletCodes[k];
            const float cell[3] = {static_cast<float>(code / 100 - 2), static_cast<float>(2 - code / 10 % 10),
                                   static_cast<float>(code % 10 - 2)};
            for (int32_t j = 0; j < kFaceSlotCount; ++j) {
                const int a = axis[j], b = (a + 1) % 3, c = (a + 2) % 3;
                float corner[4][3];
                const float su[4] = {-1, 1, 1, -1}, sv[4] = {-1, -1, 1, 1};
                for (int i = 0; i < 4; ++i) {
                    corner[i][a] = cell[a] + sign[j] * kHalf;
                    corner[i][b] = cell[b] + su[i] * kHalf;
                    corner[i][c] = cell[c] + sv[i] * kHalf;
                }
                auto v = [&](int i) { return D3DXVECTOR3(corner[i][0], corner[i][1], corner[i][2]); };
                const int32_t slot = k == nBodyCubelet ? -1 : j;
                triangles[k].push_back({{v(0), v(1), v(2)}, slot});
                triangles[k].push_back({{v(0), v(2), v(3)}, slot});
            }
            geometry[k] = {triangles[k].data(), static_cast<int32_t>(triangles[k].size())};
            world[k] = Identity();
        }
    }
};

// The program's view of a cube turned by W, 640 x 480, from its eye
// (4, 4, -10) or another.
ScreenProjection ProgramScreen(const D3DXMATRIX& W, const D3DXVECTOR3& eye = D3DXVECTOR3(4, 4, -10)) {
    const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view, proj;
    D3DXMatrixLookAtLH(&view, &eye, &at, &up);
    D3DXMatrixPerspectiveFovLH(&proj, D3DX_PI / 4, 640.0f / 480.0f, 0.1f, 1000.0f);
    return {W * view * proj, 640.0f, 480.0f};
}

D3DXVECTOR2 PixelOf(const ScreenProjection& screen, const D3DXVECTOR3& p) {
    D3DXVECTOR2 pixel(-1, -1);
    EXPECT_TRUE(ProjectToScreen(screen, p, &pixel));
    return pixel;
}

TEST(LayerDrag, ThePixelsOfAStickerHitItAndThoseBesideTheCubeHitNothing) {
    const BoxCube cube;
    struct Case {
        D3DXVECTOR3 point;  // a point of a sticker, in model space
        int32_t nCubelet, nSlot;
    } cases[] = {
        {{0, 1, -1.47f}, 9, 1},         // front, top row, middle
        {{-1.2f, -1, -1.47f}, 6, 1},    // front, bottom left
        {{1, 1.47f, 1}, 19, 5},         // top, back right
        {{1.47f, 0, 0}, 21, 0},         // right side's centre
        {{1.47f, -1.2f, 1.2f}, 25, 0},  // right side, bottom back corner
    };
    for (const D3DXMATRIX& W : {Identity(), Yaw45(), CornerOn()}) {
        const ScreenProjection screen = ProgramScreen(W);
        for (const Case& c : cases) {
            // Only the stickers the viewer sees: a side facing away is hidden.
            D3DXVECTOR3 normal(c.nSlot == 0 ? 1.0f : 0.0f, c.nSlot == 5 ? 1.0f : 0.0f, c.nSlot == 1 ? -1.0f : 0.0f), n;
            D3DXVec3TransformNormal(&n, &normal, &W);
            const D3DXVECTOR3 toEye = D3DXVECTOR3(4, 4, -10) / std::sqrt(132.0f);
            if (D3DXVec3Dot(&n, &toEye) < 0.3f) continue;
            const D3DXVECTOR2 at = PixelOf(screen, c.point);
            StickerHit hit{};
            ASSERT_TRUE(PickSticker(screen, cube.geometry, cube.world, at.x, at.y, &hit)) << c.nCubelet;
            EXPECT_EQ(hit.nCubelet, c.nCubelet);
            EXPECT_EQ(hit.nSlot, c.nSlot);
            EXPECT_NEAR(hit.vPoint.x, c.point.x, 0.02f);
            EXPECT_NEAR(hit.vPoint.y, c.point.y, 0.02f);
            EXPECT_NEAR(hit.vPoint.z, c.point.z, 0.02f);
        }
        StickerHit hit{};
        EXPECT_FALSE(PickSticker(screen, cube.geometry, cube.world, 5, 470, &hit));
        EXPECT_FALSE(PickSticker(screen, cube.geometry, cube.world, 630, 10, &hit));
    }

    // Cubelets drawn elsewhere are hit where they were drawn.
    BoxCube moved;
    const ScreenProjection screen = ProgramScreen(Identity());
    const D3DXVECTOR2 at = PixelOf(screen, D3DXVECTOR3(0, 1, -1.47f));
    for (D3DXMATRIX& world : moved.world) D3DXMatrixTranslation(&world, 0, 10, 0);
    StickerHit hit{};
    EXPECT_FALSE(PickSticker(screen, moved.geometry, moved.world, at.x, at.y, &hit));

    // The body around the stickers: the side the point lies on.
    const BoxCube body(9);
    ASSERT_TRUE(PickSticker(screen, body.geometry, body.world, at.x, at.y, &hit));
    EXPECT_EQ(hit.nCubelet, 9);
    EXPECT_EQ(hit.nSlot, 1);
}

TEST(LayerDrag, TheDragsDirectionPicksTheLayerAndTheSense) {
    const BoxCube cube;
    // A drag along the screen from a sticker, and the model turn it asks
    // for (named by its panel button in the home view: r1 0, r2 1, l1 3,
    // l3 5, u3 8, d3 11, b1 12, f3 17).
    struct Case {
        const char* what;
        D3DXMATRIX W;
        D3DXVECTOR3 eye;
        D3DXVECTOR3 point;
        float dx, dy;
        int32_t turn;
    };
    const D3DXVECTOR3 program(4, 4, -10), straight(0, 0, -10);
    const Case cases[] = {
        {"front top row to the right", Identity(), program, {0, 1, -1.47f}, 30, 0, 0},
        {"front top row to the left", Identity(), program, {0, 1, -1.47f}, -30, 2, 3},
        {"front right column up", Identity(), program, {1, 0, -1.47f}, 2, -30, 8},
        {"front right column down", Identity(), program, {1, 0, -1.47f}, -2, 30, 11},
        {"front middle row, slanted", Identity(), program, {-1, 0, -1.47f}, 30, -12, 1},
        {"top, towards the viewer", Identity(), program, {1, 1.47f, 0}, -10, 30, 11},
        {"top front row to the right: the front slice clockwise", Identity(), program, {0, 1.47f, -1}, 30, 6, 17},
        {"right side's top row to the right", Identity(), program, {1.47f, 1, 0}, 10, -8, 0},
        {"corner-on, left side's top row to the right", CornerOn(), straight, {0, 1, -1.47f}, 30, 0, 0},
        {"corner-on, right side's top row to the right", CornerOn(), straight, {1.47f, 1, 0}, 30, 0, 0},
        {"corner-on, right side's back column up", CornerOn(), straight, {1.47f, 0, 1}, 0, -30, 12},
        {"upside down, the top row as seen to the right", UpsideDown(), straight, {0, -1, 1.47f}, 30, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenProjection screen = ProgramScreen(c.W, c.eye);
        const D3DXVECTOR2 at = PixelOf(screen, c.point);
        StickerHit hit{};
        ASSERT_TRUE(PickSticker(screen, cube.geometry, cube.world, at.x, at.y, &hit));
        EXPECT_EQ(DragTurn(screen, hit, c.dx, c.dy), c.turn);
    }
    EXPECT_FALSE(DragReachesThreshold(6, 7.9f));
    EXPECT_TRUE(DragReachesThreshold(6, 8));
    EXPECT_TRUE(DragReachesThreshold(0, -10));
}

// --- personal bests ---------------------------------------------------------------------------

class Bests : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("trevolia-bests-" + std::to_string(getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = (dir_ / "trevolia" / "bests").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Text(const std::string& file) const {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::path dir_;
    std::string path_;
};

TEST_F(Bests, FirstABetterAndAWorseSolve) {
    struct Solve {
        double time;
        int32_t moves;
        bool newBest;
        double bestTime;
        int32_t bestMoves;
    } solves[] = {
        {90.5, 60, true, 90.5, 60},    // the first: nothing to beat
        {80.25, 70, true, 80.25, 60},  // faster: the time is the new best, the moves stay
        {85.0, 55, true, 80.25, 55},   // fewer moves
        {99.0, 99, false, 80.25, 55},  // neither
        {80.25, 55, false, 80.25, 55}  // a tie beats nothing
    };
    for (const Solve& s : solves) {
        SCOPED_TRACE(s.time);
        const std::string before = Text(path_);
        std::string problem;
        const SolveVerdict v = RecordSolve(path_, s.time, s.moves, &problem);
        EXPECT_EQ(v.bNewBest, s.newBest);
        EXPECT_EQ(v.record.fTime, s.bestTime);
        EXPECT_EQ(v.record.nMoves, s.bestMoves);
        // Only the first, whose file is missing, has something to say.
        EXPECT_EQ(problem.empty(), &s != &solves[0]) << problem;
        PersonalBests read{};
        ASSERT_EQ(ReadPersonalBests(path_, &read, &problem), BestsFile::Found);
        EXPECT_EQ(read.fTime, s.bestTime);
        EXPECT_EQ(read.nMoves, s.bestMoves);
        if (!s.newBest) {
            EXPECT_EQ(Text(path_), before) << "a worse solve writes nothing";
        }
    }
    EXPECT_EQ(Text(path_), "trevolia personal bests 1\ntime 80.250000\nmoves 55\n");
    EXPECT_FALSE(fs::exists(path_ + ".tmp"));
}

TEST_F(Bests, ADamagedFileMeansNoBestsAndIsKeptBeside) {
    const char* damaged[] = {
        "",
        "garbage\n",
        "trevolia personal bests 1\ntime 12.5\n",
        "trevolia personal bests 1\ntime -3\nmoves 4\n",
        "trevolia personal bests 1\ntime 12.5\nmoves 4 5\n",
        "trevolia personal bests 1\ntime 12.5\nmoves 99999999999\n",
        "trevolia personal bests 2\ntime 12.5\nmoves 4\n",
        "trevolia personal bests 1\ntime 12.5\nmoves 4\nmore\n",
    };
    for (const char* text : damaged) {
        SCOPED_TRACE(text);
        fs::create_directories(fs::path(path_).parent_path());
        std::ofstream(path_, std::ios::trunc) << text;
        fs::remove(path_ + ".damaged");
        PersonalBests bests{};
        std::string problem;
        EXPECT_EQ(ReadPersonalBests(path_, &bests, &problem), BestsFile::Damaged);
        EXPECT_NE(problem.find("damaged"), std::string::npos) << problem;

        const SolveVerdict v = RecordSolve(path_, 100.0, 80, &problem);
        EXPECT_TRUE(v.bNewBest);
        EXPECT_EQ(problem.find('\n'), std::string::npos) << "one line";
        EXPECT_NE(problem.find(".damaged"), std::string::npos) << problem;
        EXPECT_EQ(Text(path_ + ".damaged"), text);
        ASSERT_EQ(ReadPersonalBests(path_, &bests, &problem), BestsFile::Found);
        EXPECT_EQ(bests.nMoves, 80);
    }
    // Anything at all in the file: no crash.
    std::string noise;
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>((i * 7919) % 256);
    std::ofstream(path_, std::ios::binary | std::ios::trunc) << noise;
    PersonalBests bests{};
    std::string problem;
    EXPECT_EQ(ReadPersonalBests(path_, &bests, &problem), BestsFile::Damaged);
}

TEST_F(Bests, AnUnwritableFolderKeepsTheOlderRecordAndSaysWhy) {
    // A record, then its temporary file made impossible (a folder in its
    // place): a better solve cannot be written, the older record stays.
    std::string problem;
    RecordSolve(path_, 50.0, 40, &problem);
    fs::create_directories(path_ + ".tmp");
    const SolveVerdict v = RecordSolve(path_, 10.0, 10, &problem);
    EXPECT_TRUE(v.bNewBest);
    EXPECT_NE(problem.find("cannot write"), std::string::npos) << problem;
    EXPECT_EQ(problem.find('\n'), std::string::npos);
    EXPECT_EQ(Text(path_), "trevolia personal bests 1\ntime 50.000000\nmoves 40\n");

    // No folder can be made where a file stands: no bests, no crash.
    const std::string blocked = (dir_ / "file" / "trevolia" / "bests").string();
    std::ofstream(dir_ / "file") << "x";
    const SolveVerdict first = RecordSolve(blocked, 10.0, 10, &problem);
    EXPECT_TRUE(first.bNewBest);
    EXPECT_NE(problem.find("cannot read"), std::string::npos) << problem;
    EXPECT_NE(problem.find("cannot make the folder"), std::string::npos) << problem;
}

TEST_F(Bests, TheFileLivesInTheXdgStateFolder) {
    const char* oldState = std::getenv("XDG_STATE_HOME");
    const std::string savedState = oldState ? oldState : "";
    const char* oldHome = std::getenv("HOME");
    const std::string savedHome = oldHome ? oldHome : "";

    setenv("XDG_STATE_HOME", "/var/state", 1);
    setenv("HOME", "/home/player", 1);
    EXPECT_EQ(PersonalBestsPath(), "/var/state/trevolia/bests");
    setenv("XDG_STATE_HOME", "relative/state", 1);  // not absolute: ignored
    EXPECT_EQ(PersonalBestsPath(), "/home/player/.local/state/trevolia/bests");
    unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(PersonalBestsPath(), "/home/player/.local/state/trevolia/bests");
    unsetenv("HOME");
    EXPECT_EQ(PersonalBestsPath(), "");

    if (oldState) setenv("XDG_STATE_HOME", savedState.c_str(), 1);
    if (oldHome) setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(Bests, TheSolvedLineSaysNewBestOrShowsTheBests) {
    setenv("XDG_STATE_HOME", dir_.c_str(), 1);
    wchar_t line[kHudTextLength];
    FormatSolvedLine(75.0, 42, line);
    EXPECT_EQ(std::wstring(line), L"solved in 1min 15s with 42 moves, new best");
    FormatSolvedLine(80.0, 50, line);
    EXPECT_EQ(std::wstring(line), L"solved in 1min 20s with 50 moves, best: 1min 15s, 42 moves");
    FormatSolvedLine(30.5, 50, line);
    EXPECT_EQ(std::wstring(line), L"solved in 30.5s with 50 moves, new best");
    unsetenv("XDG_STATE_HOME");
}

}  // namespace
