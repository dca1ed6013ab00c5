// The program run in this process on the test's X server, with a frame
// callback around the program's own that lets a test act and look between
// frames: allocations of the frame loop, fonts and light at given sizes,
// a window resize keeping the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/model/cube_state.h"
#include "app/model/hud_state.h"
#include "app/model/solution_player.h"
#include "app/model/solved_check.h"
#include "app/model/turn_animation.h"
#include "app/model/turn_history.h"
#include "app/program/vexaloid.h"
#include "platform/base/format.h"
#include "platform/window/system.h"
#include "platform/window/window.h"
#include "support/allocation_counter.h"

namespace {

// What a test does after each frame n (1, 2, ...) of the program.
std::function<void(int)> g_afterFrame;
int g_nFrame = 0;

void FrameRenderAndAct(IDirect3DDevice9* pd3dDevice, double fTime, float fElapsedTime, void* pUserContext) {
    OnFrameRender(pd3dDevice, fTime, fElapsedTime, pUserContext);
    ++g_nFrame;
    if (g_afterFrame) g_afterFrame(g_nFrame);
}

// Runs the program for the given number of frames with the extra options;
// returns its exit code.
int RunProgram(int nFrames, const std::vector<std::wstring>& extra, std::function<void(int)> afterFrame) {
    if (std::getenv("DISPLAY") == nullptr) return -1;
    std::vector<std::wstring> args = {L"trevolia", L"-noerrormsgboxes", L"-quitafterframe:" + std::to_wstring(nFrames)};
    args.insert(args.end(), extra.begin(), extra.end());
    PlatformSetCommandLine(args);
    // The program's place, so that the media search finds the build's data.
    PlatformSetModuleFileName(Utf8ToWide(TREVOLIA_PROGRAM).c_str());
    g_afterFrame = std::move(afterFrame);
    g_nFrame = 0;
    VexaloidSetUp();
    FWSetCallbackFrameRender(FrameRenderAndAct);
    const int nExitCode = VexaloidRun();
    FWShutdown(nExitCode);
    return nExitCode;
}

// The program's objects live once per process, as in the program: each
// test runs the program in a process of its own (as ctest runs them).
bool g_bProgramRan = false;

#define REQUIRE_DISPLAY()                                                                    \
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X server";              \
    if (g_bProgramRan) GTEST_SKIP() << "the program ran in this process already: run alone"; \
    g_bProgramRan = true

// Frames counted: 1100 (after 200 to warm up); a sanitizer build, which
// draws with the slow reference rasteriser, counts 100 after 100.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kWarmFrames = 100, kLastFrame = 200;
#else
constexpr int kWarmFrames = 200, kLastFrame = 1300;
#endif

TEST(VexaloidProgram, FrameLoopAllocatesNothingWhileTheCubeTurns) {
    REQUIRE_DISPLAY();
    std::optional<test_support::AllocationCounter> counter;
    long nAllocations = -1;
    int nTurnsStarted = 0;
    const int ids[] = {101, 302, 603, 402, 201, 503};
    const int rc = RunProgram(kLastFrame, {}, [&](int n) {
        if (n == 2) {
            // Everything drawn once before counting: credits, a turn, Mix.
            KeyboardProc(0x20, true, false, nullptr);
            OnGUIEvent(EVENT_BUTTON_CLICKED, 101, nullptr, nullptr);
            OnGUIEvent(EVENT_BUTTON_CLICKED, IDC_MIX, nullptr, nullptr);
        }
        if (n == kWarmFrames) counter.emplace();
        // A quarter turn at a time, as fast as the slider allows.
        if (n > kWarmFrames && n < kLastFrame && !g_bTurning) {
            g_fTurnSpeed = 10.125f;
            OnGUIEvent(EVENT_BUTTON_CLICKED, ids[nTurnsStarted % 6], nullptr, nullptr);
            ++nTurnsStarted;
        }
        if (n == kLastFrame) {
            nAllocations = counter->Count();
            counter.reset();
        }
    });
    ASSERT_EQ(rc, 0);
    EXPECT_GT(nTurnsStarted, 5);
    EXPECT_EQ(nAllocations, 0) << "over " << kLastFrame - kWarmFrames << " frames";
}

TEST(VexaloidProgram, FontsFollowTheBackBufferAndTheLightFollowsTheCamera) {
    REQUIRE_DISPLAY();
    D3DXFONT_DESCW credits{}, lines{};
    D3DXVECTOR4 light{}, lastMaterial{};
    D3DXMATRIX world{};
    D3DCOLORVALUE lastDiffuse{};
    bool bInitialAreTheMeshes = false;
    const int rc = RunProgram(3, {L"-width:1024", L"-height:768"}, [&](int n) {
        if (n == 1) {
            // A left drag up and to the right turns the model about two axes:
            // its world matrix is then far from its transpose.
            const HWND hWnd = FWGetHWND();
            g_Camera.HandleMessages(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(512, 384));
            g_Camera.HandleMessages(hWnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(700, 250));
            g_Camera.HandleMessages(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(700, 250));
        }
        if (n != 3) return;
        m_pFont->GetDescW(&credits);
        m_pFont2->GetDescW(&lines);
        light = dLicht;
        world = *g_Camera.GetWorldMatrix();
        // The last subset drawn: material 6 (the body) of cubelet 25.
        g_pEffect2->GetVector("g_vMaterial", &lastMaterial);
        const CFWMesh& mesh = g_CubeletMesh[25];
        lastDiffuse = mesh.m_pMaterials[mesh.m_dwNumMaterials - 1].Diffuse;
        // The initial colours are the meshes' first six materials.
        bInitialAreTheMeshes = true;
        for (int k = 0; k < kCubeletCount; ++k)
            for (int j = 0; j < kFaceSlotCount; ++j)
                bInitialAreTheMeshes &= std::memcmp(&g_InitialMaterials[k][j], &g_CubeletMesh[k].m_pMaterials[j],
                                                    sizeof(FaceMaterial)) == 0;
    });
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(credits.Height, 48);
    EXPECT_EQ(credits.Width, 12u);
    EXPECT_EQ(lines.Height, 96);
    EXPECT_EQ(lines.Width, 25u);
    // The model was turned: the light is -0.7 times the third column of its
    // world matrix (not of the transpose: the turn makes them differ).
    ASSERT_GT(std::fabs(world._13 - world._31), 0.1f);
    ASSERT_GT(std::fabs(world._23 - world._32), 0.1f);
    EXPECT_NEAR(light.x, -0.7f * world._13, 1e-5f);
    EXPECT_NEAR(light.y, -0.7f * world._23, 1e-5f);
    EXPECT_NEAR(light.z, -0.7f * world._33, 1e-5f);
    EXPECT_EQ(light.w, 0.0f);
    // Materials reach the effect at nine tenths of their diffuse colour.
    EXPECT_EQ(lastMaterial.x, 0.9f * lastDiffuse.r);
    EXPECT_EQ(lastMaterial.y, 0.9f * lastDiffuse.g);
    EXPECT_EQ(lastMaterial.z, 0.9f * lastDiffuse.b);
    EXPECT_EQ(lastMaterial.w, lastDiffuse.a);
    EXPECT_TRUE(bInitialAreTheMeshes);
}

// The boxes of the moves line and of the solved line as drawn now, and the
// top of the line of a solution playing below them.
void HudBoxes(RECT* pMoves, RECT* pSolved, LONG* pSolvingTop) {
    std::swprintf(g_strSolvedText, kHudTextLength, L"solved in 1min 23s with 45 moves");
    *pMoves = HudTextBox(m_pFont2, g_strMovesText, HudGridPoint(BildBreite, BildHoehe, 20, 80));
    *pSolved = HudTextBox(m_pFont, g_strSolvedText, SolvedLinePoint());
    *pSolvingTop = SolvingLinePoint().y;
    g_strSolvedText[0] = L'\0';
}

TEST(VexaloidProgram, AtTheSmallestSizeTheSolvedLineIsClearOfTheMovesLine) {
    REQUIRE_DISPLAY();
    RECT moves{}, solved{};
    LONG solvingTop = 0;
    const int rc = RunProgram(3, {}, [&](int n) {
        if (n == 3) HudBoxes(&moves, &solved, &solvingTop);
    });
    ASSERT_EQ(rc, 0);
    ASSERT_EQ(BildHoehe, 480.0f);
    EXPECT_GT(moves.bottom, moves.top);
    EXPECT_GT(solved.bottom, solved.top);
    EXPECT_GE(solved.top, moves.bottom) << "moves " << moves.top << ".." << moves.bottom;
    EXPECT_EQ(solved.left, moves.left);
    EXPECT_LT(solved.bottom, 480);
    EXPECT_GE(solvingTop, solved.bottom);
}

TEST(VexaloidProgram, ResizeKeepsTheGameAndScalesTheHud) {
    REQUIRE_DISPLAY();
    FaceMaterial turned[kFaceSlotCount]{};
    bool bSameFaces = false;
    int nMovesAfter = -1;
    double fTimeBefore = 0, fTimeAfter = 0;
    D3DXFONT_DESCW lines{};
    POINT hudAt{};
    // Time advances by 0.05 s a frame: the turn is over long before frame 60.
    const int rc = RunProgram(120, {L"-constantframetime:0.05"}, [&](int n) {
        if (n == 5) OnGUIEvent(EVENT_BUTTON_CLICKED, 101, nullptr, nullptr);
        if (n == 60) {
            ASSERT_FALSE(g_bTurning);
            std::copy(CubeletFaces(0), CubeletFaces(0) + kFaceSlotCount, turned);
            fTimeBefore = FWGetTime();
            RECT r = {0, 0, 800, 600};
            AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, false);
            SetWindowPos(FWGetHWND(), nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
        }
        if (n == 119) {
            bSameFaces = std::equal(turned, turned + kFaceSlotCount, CubeletFaces(0),
                                    [](auto& a, auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; });
            nMovesAfter = g_nMoves;
            fTimeAfter = FWGetTime();
            m_pFont2->GetDescW(&lines);
            g_HUD.GetLocation(hudAt);
        }
    });
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(BildBreite, 800.0f);
    EXPECT_EQ(BildHoehe, 600.0f);
    EXPECT_TRUE(bSameFaces);
    EXPECT_EQ(nMovesAfter, 1);
    EXPECT_GT(fTimeAfter, fTimeBefore);
    EXPECT_EQ(lines.Height, 75);  // 600 / 8
    EXPECT_EQ(hudAt.x, 630);      // 800 - 170
    EXPECT_EQ(hudAt.y, 0);
}

TEST(VexaloidProgram, MixThenF5SolvesTheCube) {
    REQUIRE_DISPLAY();
    bool bMixed = false;
    int nLength = -1, nSolvedAt = -1, nMovesWhenSolved = -1;
    std::wstring strSolving;
    // Clicks and the key go through the window's messages; time advances by
    // 0.05 s a frame. Once every side is one colour the window is closed;
    // frame 4000 is only the deadline.
    const int rc = RunProgram(4000, {L"-constantframetime:0.05"}, [&](int n) {
        const HWND hWnd = FWGetHWND();
        if (n == 3) {
            PostMessageW(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(400, 45));  // Mix at (335, 34)
            PostMessageW(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(400, 45));
        }
        if (n == 6) {
            bMixed = !IsCubeSolved() && g_nMoves == 0;
            g_fTurnSpeed = 10.125f;
            PostMessageW(hWnd, WM_KEYDOWN, 0x74, 0);  // F5
            PostMessageW(hWnd, WM_KEYUP, 0x74, 0);
        }
        if (n == 9) {
            nLength = SolutionPlayerLength();
            wchar_t strText[kHudTextLength];
            FormatSolvingText(strText);
            strSolving = strText;
        }
        if (n > 9 && nSolvedAt < 0 && !g_bTurning && IsCubeSolved()) {
            nSolvedAt = n;
            nMovesWhenSolved = g_nMoves;
            PostMessageW(hWnd, WM_CLOSE, 0, 0);
        }
    });
    ASSERT_EQ(rc, 0);
    EXPECT_TRUE(bMixed);
    EXPECT_GT(nLength, 0);
    EXPECT_LE(nLength, kMaxSolutionQuarterTurns);
    EXPECT_EQ(strSolving.rfind(L"solving: ", 0), 0u) << strSolving.c_str();
    EXPECT_GT(nSolvedAt, 0) << "every side one colour before the deadline";
    EXPECT_EQ(nMovesWhenSolved, nLength) << "one move per quarter turn of the solution";
    EXPECT_STREQ(g_strSolvedText, L"");
}

// Where model point p of the cube is drawn now.
POINT DrawnAt(const D3DXVECTOR3& p) {
    const ScreenProjection screen = {*g_Camera.GetWorldMatrix() * *g_Camera.GetViewMatrix() * *g_Camera.GetProjMatrix(),
                                     BildBreite, BildHoehe};
    D3DXVECTOR2 pixel(-1, -1);
    ProjectToScreen(screen, p, &pixel);
    return POINT{static_cast<LONG>(pixel.x), static_cast<LONG>(pixel.y)};
}

// Shift and the left button from a point, 15 pixels to the right, released.
void ShiftDrag(POINT from) {
    bool bDone = false;
    const WPARAM held = MK_LBUTTON | MK_SHIFT;
    MsgProc(FWGetHWND(), WM_LBUTTONDOWN, held, MAKELPARAM(from.x, from.y), &bDone, nullptr);
    for (int dx = 5; dx <= 15; dx += 5)
        MsgProc(FWGetHWND(), WM_MOUSEMOVE, held, MAKELPARAM(from.x + dx, from.y), &bDone, nullptr);
    MsgProc(FWGetHWND(), WM_LBUTTONUP, MK_SHIFT, MAKELPARAM(from.x + 15, from.y), &bDone, nullptr);
}

TEST(VexaloidProgram, StickersAreHitOnTheDrawnMeshesAndTheSettingsDialogStopsEveryPlayersInput) {
    REQUIRE_DISPLAY();
    StickerHit front{}, corner{};
    bool bFront = false, bCorner = false, bBackground = true;
    struct State {
        int32_t nMoves, nUndo;
        bool bTurning, bViewTurning, bScreenshot;
        D3DXMATRIX world;
        FaceMaterial face;
    };
    auto take = [] {
        return State{g_nMoves,
                     TurnHistoryUndoCount(),
                     g_bTurning,
                     ViewTurnRunning(),
                     ScreenshotRequested(),
                     *g_Camera.GetWorldMatrix(),
                     CubeletFaces(0)[kSlotFront]};
    };
    std::vector<std::pair<const char*, bool>> unchanged;
    int nDragTurn = -1, nMovesAfterDrag = -1;
    bool bBusyDragIgnored = false, bSequenceDragIgnored = false;
    // 0.05 s a frame: a quarter turn takes 11 frames.
    const int rc = RunProgram(60, {L"-constantframetime:0.05"}, [&](int n) {
        if (n == 3) {
            // The front's top-left sticker and the corner beside it on top.
            const POINT at = DrawnAt(D3DXVECTOR3(-1, 1, -1.5f));
            bFront = PickDrawnSticker(static_cast<float>(at.x), static_cast<float>(at.y), &front);
            const POINT top = DrawnAt(D3DXVECTOR3(1, 1.5f, -1));
            bCorner = PickDrawnSticker(static_cast<float>(top.x), static_cast<float>(top.y), &corner);
            StickerHit none{};
            bBackground = PickDrawnSticker(5.0f, BildHoehe - 5.0f, &none);
            HandleKey('R', true, false, false, false);  // something to undo
        }
        if (n == 30) {
            g_SettingsDlg.SetActive(true);
            const State before = take();
            auto same = [&](const char* what) {
                const State now = take();
                unchanged.emplace_back(what, now.nMoves == before.nMoves && now.nUndo == before.nUndo &&
                                                 !now.bTurning && !now.bViewTurning && !now.bScreenshot &&
                                                 now.world == before.world &&
                                                 std::memcmp(&now.face, &before.face, sizeof now.face) == 0);
            };
            HandleKey('R', true, false, false, false);
            same("R");
            HandleKey('Z', true, false, false, true);
            same("Ctrl+Z");
            HandleKey('X', true, false, false, false);
            same("X");
            HandleKey(0x7B, true, false, false, false);
            same("F12");
            ShiftDrag(DrawnAt(D3DXVECTOR3(0, 1, -1.5f)));
            same("Shift-drag");
            g_SettingsDlg.SetActive(false);

            // Without the dialog, the same drag over the front's top row.
            ShiftDrag(DrawnAt(D3DXVECTOR3(0, 1, -1.5f)));
            for (int32_t k = 0; k < kModelTurnCount; ++k)
                if (g_bTurnRunning[k]) nDragTurn = k;
            nMovesAfterDrag = g_nMoves;
            // Again while that turn animates: nothing.
            ShiftDrag(DrawnAt(D3DXVECTOR3(0, -1, -1.5f)));
            bBusyDragIgnored = g_nMoves == nMovesAfterDrag && g_bTurnRunning[nDragTurn < 0 ? 0 : nDragTurn];
        }
        if (n == 50) {
            // A sequence waiting after a step that could not start: nothing.
            g_nSeqStep[0] = 2;
            const int32_t nBefore = g_nMoves;
            ShiftDrag(DrawnAt(D3DXVECTOR3(0, -1, -1.5f)));
            bSequenceDragIgnored = !g_bTurning && g_nMoves == nBefore;
            g_nSeqStep[0] = 0;
        }
    });
    ASSERT_EQ(rc, 0);
    ASSERT_TRUE(bFront);
    EXPECT_EQ(front.nCubelet, 0);
    EXPECT_EQ(front.nSlot, kSlotFront);
    ASSERT_TRUE(bCorner);
    EXPECT_EQ(corner.nCubelet, 17);
    EXPECT_EQ(corner.nSlot, kSlotTop);
    EXPECT_FALSE(bBackground);
    ASSERT_EQ(unchanged.size(), 5u);
    for (const auto& [what, bUnchanged] : unchanged) EXPECT_TRUE(bUnchanged) << what;
    EXPECT_EQ(nDragTurn, 0) << "the top row, its front to the right";
    EXPECT_EQ(nMovesAfterDrag, 2);
    EXPECT_TRUE(bBusyDragIgnored);
    EXPECT_TRUE(bSequenceDragIgnored);
}

}  // namespace
