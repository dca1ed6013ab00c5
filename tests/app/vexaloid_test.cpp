// The application's callbacks and HUD arithmetic, without a window: the
// command table, the keyboard, the time text, the HUD grid, the device
// acceptance and modification rules and the program's own options.
#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <iterator>
#include <string>
#include <vector>

#include "app/model/game_reset.h"
#include "app/model/hud_state.h"
#include "app/model/model_hooks.h"
#include "app/model/sequencer.h"
#include "app/model/turn_animation.h"
#include "app/program/vexaloid.h"
#include "common/core/fw_testsupport.h"
#include "model_fixture.h"
#include "platform/base/crt_rand.h"
#include "platform/window/system.h"

namespace {

// The panel built once, as at program start; no window or device.
class VexaloidTest : public ::testing::Test {
protected:
    // The flag outlives the suite, so InitApp runs at most once per process however often a suite
    // setup is entered, and every test of the fixture sees the one panel that
    // PanelHasEveryControlAtItsPlaceInItsOrder counts control by control.
    static void SetUpTestSuite() {
        static bool built = false;
        if (!built) {
            InitApp();
            built = true;
        }
    }
    void SetUp() override {
        // The hook lets the model move the speed slider. It is installed before ResetGameState so
        // that the reset can put the slider back to 50, as SliderSetsTheTurnSpeedFromItsValue
        // checks. TearDown clears it, so the tests outside the fixture run without it.
        g_CubeModelHooks.pfnSetSpeedSlider = [](int32_t v) { g_HUD.GetSlider(IDC_SPEED)->SetValue(v); };
        ResetGameState();
        // The identity orientation is the home view, in which the panel buttons map to model turns
        // in the order given by the table of the first test.
        SetViewOrientation(model_test::Identity());
    }
    void TearDown() override { g_CubeModelHooks.pfnSetSpeedSlider = nullptr; }
    // Each OnFrameMove call is given a whole second of elapsed time. The loop stops as soon as
    // g_bTurning is false, and after ten frames at the most, so a turn that never ends cannot hang
    // the test.
    static void FinishAnyTurn() {
        for (int i = 0; i < 10 && g_bTurning; ++i) OnFrameMove(nullptr, 0.0, 1.0f, nullptr);
    }
};

TEST_F(VexaloidTest, TurnCommandsStartTheirPanelTurnAndCountAMoveOnlyWhenItStarts) {
    // In the home view button r1 is model turn 0, ... f3 is model turn 17.
    const int ids[18] = {101, 102, 103, 201, 202, 203, 301, 302, 303, 401, 402, 403, 501, 502, 503, 601, 602, 603};
    // Index i of ids is also the model turn expected to run, so g_bTurnRunning[i] ties the order
    // of the buttons to the order of the turns.
    for (int i = 0; i < 18; ++i) {
        // Each round starts from a move count of 0 with no turn left running from the round
        // before.
        ResetGameState();
        OnGUIEvent(EVENT_BUTTON_CLICKED, ids[i], nullptr, nullptr);
        EXPECT_EQ(g_nMoves, 1) << ids[i];
        EXPECT_TRUE(g_bTurning) << ids[i];
        EXPECT_TRUE(g_bTurnRunning[i]) << ids[i];
        // A second press while the turn animates starts nothing and is no move.
        OnGUIEvent(EVENT_BUTTON_CLICKED, ids[(i + 1) % 18], nullptr, nullptr);
        EXPECT_EQ(g_nMoves, 1) << ids[i];
        // The index wraps: for i = 17 the second press is r1 (turn 0), which must stay idle while
        // f3 animates.
        EXPECT_FALSE(g_bTurnRunning[(i + 1) % 18]) << ids[i];
    }
}

TEST_F(VexaloidTest, PictureCommandsStartTheirSequenceAndCountOneMove) {
    // Picture buttons are 801..810. Button 800 + n starts sequence n - 1, whose step counter reads
    // 1 once its first step has started.
    for (int n = 1; n <= 10; ++n) {
        ResetGameState();
        OnGUIEvent(EVENT_BUTTON_CLICKED, 800 + n, nullptr, nullptr);
        EXPECT_EQ(g_nSeqStep[n - 1], 1) << n;
        EXPECT_EQ(g_nMoves, 1) << n;
        EXPECT_TRUE(g_bTurning) << n;
    }
}

TEST_F(VexaloidTest, UnknownIdentifiersDoNothing) {
    const model_test::Faces before = model_test::TakeFaces();
    // The identifiers lie around the real ranges: 100 and 104 bracket 101..103, 700 and 703
    // bracket 701..702, and 800 and 811 bracket the picture buttons. 0, 2, 4 and 11 sit between
    // the table's ids 1, 3 and 10.
    for (int id : {0, 2, 4, 11, 100, 104, 700, 703, 800, 811, -1}) {
        OnGUIEvent(EVENT_BUTTON_CLICKED, id, nullptr, nullptr);
        EXPECT_EQ(g_nMoves, 0) << id;
        EXPECT_FALSE(g_bTurning) << id;
    }
    // The faces are compared after the whole loop, so none of these identifiers may change a
    // sticker, even without counting a move.
    EXPECT_TRUE(model_test::TakeFaces() == before);
}

TEST_F(VexaloidTest, SliderSetsTheTurnSpeedFromItsValue) {
    struct Case {
        int v;
        float speed;
    } cases[] = {{0, 0.375f}, {50, 3.0f}, {100, 10.125f}, {25, static_cast<float>(3.0 * 0.75 * 0.75 * 0.75)}};
    for (const Case& c : cases) {
        g_HUD.GetSlider(IDC_SPEED)->SetValue(c.v);
        // The event is sent after SetValue, as the panel sends it after a drag. EXPECT_FLOAT_EQ
        // lets the global carry float rounding, while TurnSpeedForSlider itself must give the
        // exact value.
        OnGUIEvent(EVENT_SLIDER_VALUE_CHANGED, IDC_SPEED, g_HUD.GetSlider(IDC_SPEED), nullptr);
        EXPECT_FLOAT_EQ(g_fTurnSpeed, c.speed) << c.v;
        EXPECT_EQ(TurnSpeedForSlider(c.v), c.speed) << c.v;
    }
    // The game-state reset puts the slider and the speed back.
    ResetGameState();
    EXPECT_EQ(g_HUD.GetSlider(IDC_SPEED)->GetValue(), 50);
    EXPECT_EQ(g_fTurnSpeed, 3.0f);
}

TEST_F(VexaloidTest, ResetAndMixAreNotMoves) {
    // A turn counts one move, yet the count reads 0 after Mix, so Mix also drops the move that
    // turn counted.
    OnGUIEvent(EVENT_BUTTON_CLICKED, 101, nullptr, nullptr);
    OnGUIEvent(EVENT_BUTTON_CLICKED, IDC_MIX, nullptr, nullptr);
    EXPECT_EQ(g_nMoves, 0);
    g_bShowCredits = true;
    // Reset is pressed while l1 animates, with the credits shown. It must stop the turn, hide the
    // credits and leave no move counted.
    OnGUIEvent(EVENT_BUTTON_CLICKED, 201, nullptr, nullptr);
    OnGUIEvent(EVENT_BUTTON_CLICKED, IDC_RESET, nullptr, nullptr);
    EXPECT_EQ(g_nMoves, 0);
    EXPECT_FALSE(g_bShowCredits);
    EXPECT_FALSE(g_bTurning);
}

TEST_F(VexaloidTest, ChangeDeviceTogglesTheSettingsDialog) {
    // The result is compared with the state found before, not with a fixed value, so the test
    // holds whatever state earlier tests left the dialog in.
    const bool before = g_SettingsDlg.IsActive();
    OnGUIEvent(EVENT_BUTTON_CLICKED, IDC_CHANGEDEVICE, nullptr, nullptr);
    EXPECT_NE(g_SettingsDlg.IsActive(), before);
    OnGUIEvent(EVENT_BUTTON_CLICKED, IDC_CHANGEDEVICE, nullptr, nullptr);
    EXPECT_EQ(g_SettingsDlg.IsActive(), before);
}

TEST_F(VexaloidTest, SpaceKeyDownTogglesTheCreditsAndNothingElseDoes) {
    KeyboardProc(0x20, true, false, nullptr);
    EXPECT_TRUE(g_bShowCredits);
    KeyboardProc(0x20, false, false, nullptr);  // release
    KeyboardProc(0x41, true, false, nullptr);   // another key
    KeyboardProc(0x20, true, true, nullptr);    // Alt does not matter
    // The flag ends false only if the release and the key 0x41 left it true and the press with Alt
    // flipped it back. A toggle by either of the first two would leave it true.
    EXPECT_FALSE(g_bShowCredits);
}

TEST_F(VexaloidTest, PanelHasEveryControlAtItsPlaceInItsOrder) {
    constexpr UINT kButton = FW_CONTROL_BUTTON, kSlider = FW_CONTROL_SLIDER;
    struct Expect {
        int id;
        UINT kind;
        const wchar_t* caption;
        int x, y, w, h;
        UINT hotkey;
    };
    const Expect table[] = {
        {1, kButton, L"Toggle full screen", 35, 10, 125, 22, 0},
        {3, kButton, L"Change device (F2)", 35, 34, 125, 22, 0x71},
        {10, kSlider, L"", 50, 80, 100, 22, 0},
        {101, kButton, L"r1", 120, 150, 30, 22, 0},
        {102, kButton, L"r2", 120, 180, 30, 22, 0},
        {103, kButton, L"r3", 120, 210, 30, 22, 0},
        {201, kButton, L"l1", 0, 150, 30, 22, 0},
        {202, kButton, L"l2", 0, 180, 30, 22, 0},
        {203, kButton, L"l3", 0, 210, 30, 22, 0},
        {301, kButton, L"u1", 34, 118, 22, 30, 0},
        {302, kButton, L"u2", 64, 118, 22, 30, 0},
        {303, kButton, L"u3", 94, 118, 22, 30, 0},
        {401, kButton, L"d1", 34, 238, 22, 30, 0},
        {402, kButton, L"d2", 64, 238, 22, 30, 0},
        {403, kButton, L"d3", 94, 238, 22, 30, 0},
        {501, kButton, L"b1", 50, 158, 20, 15, 0},
        {502, kButton, L"b2", 42, 178, 30, 22, 0},
        {503, kButton, L"b3", 35, 203, 40, 29, 0},
        {601, kButton, L"f1", 80, 158, 20, 15, 0},
        {602, kButton, L"f2", 78, 178, 30, 22, 0},
        {603, kButton, L"f3", 75, 203, 40, 29, 0},
        {701, kButton, L"Reset", -135, 10, 125, 22, 0},
        {702, kButton, L"Mix", -135, 34, 125, 22, 0},
        {801, kButton, L"", -20, 290, 50, 50, 0},
        {802, kButton, L"", 40, 290, 50, 50, 0},
        {803, kButton, L"", 100, 290, 50, 50, 0},
        {804, kButton, L"", -20, 350, 50, 50, 0},
        {805, kButton, L"", 40, 350, 50, 50, 0},
        {806, kButton, L"", 100, 350, 50, 50, 0},
        {807, kButton, L"", -80, 410, 50, 50, 0},
        {808, kButton, L"", -20, 410, 50, 50, 0},
        {809, kButton, L"", 40, 410, 50, 50, 0},
        {810, kButton, L"", 100, 410, 50, 50, 0},
    };
    // The counts are equal, so the panel holds no control beyond the table.
    ASSERT_EQ(g_HUD.GetNumControls(), static_cast<int>(std::size(table)));
    for (size_t i = 0; i < std::size(table); ++i) {
        const Expect& e = table[i];
        SCOPED_TRACE(e.id);
        CFWControl* c = g_HUD.GetControl(e.id);
        ASSERT_NE(c, nullptr);
        // m_Index equals the row, so the controls must be added in exactly the table's order.
        EXPECT_EQ(c->m_Index, i) << "added in the order of the table";
        EXPECT_EQ(static_cast<UINT>(c->GetType()), e.kind);
        if (e.kind == kButton) {
            EXPECT_STREQ(static_cast<CFWButton*>(c)->GetText(), e.caption);
        }
        EXPECT_EQ(c->m_x, e.x);
        EXPECT_EQ(c->m_y, e.y);
        EXPECT_EQ(c->m_width, e.w);
        EXPECT_EQ(c->m_height, e.h);
        EXPECT_EQ(c->GetHotkey(), e.hotkey);
        EXPECT_FALSE(c->m_bIsDefault);
    }
    int nMin = -1, nMax = -1;
    // Id 10 is the table's only slider. Its start value of 50 matches the value ResetGameState
    // restores.
    g_HUD.GetSlider(10)->GetRange(nMin, nMax);
    EXPECT_EQ(nMin, 0);
    EXPECT_EQ(nMax, 100);
    EXPECT_EQ(g_HUD.GetSlider(10)->GetValue(), 50);
    // The second dialog gets no controls at all.
    EXPECT_EQ(g_SampleUI.GetNumControls(), 0);

    // Picture button k shows region (0, 0, 65, 65) of texture slot k, opaque
    // white, and slot k holds the file "../Data/Bild<k>.bmp".
    for (int k = 1; k <= 10; ++k) {
        SCOPED_TRACE(k);
        // Only slots 1..10 are checked, one for each picture button.
        const FWTextureNode* slot = g_HUD.GetTexture(static_cast<UINT>(k));
        ASSERT_NE(slot, nullptr);
        EXPECT_TRUE(slot->bFileSource);
        EXPECT_EQ(std::wstring(slot->strFilename), L"../Data/Bild" + std::to_wstring(k) + L".bmp");
        CFWElement* face = g_HUD.GetButton(800 + k)->GetElement(0);
        EXPECT_EQ(face->iTexture, static_cast<UINT>(k));
        EXPECT_EQ(face->rcTexture, (RECT{0, 0, 65, 65}));
        EXPECT_EQ(face->TextureColor.States[FW_STATE_NORMAL], 0xFFFFFFFFu);
    }
}

TEST_F(VexaloidTest, MessagesReachThePanelOnlyWhileTheSettingsDialogIsHidden) {
    // With the panel at x = 470, r1 (at 120, 150 and 30 × 22 in size) covers 590..620 by 150..172
    // on screen, and (595, 155) lies inside it.
    g_HUD.SetLocation(470, 0);
    // A click on r1 at (470 + 120 + 5, 150 + 5).
    auto click = [] {
        const LPARAM at = MAKELPARAM(595, 155);
        bool bDone = false;
        MsgProc(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, at, &bDone, nullptr);
        // The down and the up at the same point make one click on r1.
        MsgProc(nullptr, WM_LBUTTONUP, 0, at, &bDone, nullptr);
    };
    ASSERT_FALSE(g_SettingsDlg.IsActive());
    click();
    EXPECT_EQ(g_nMoves, 1);
    // The turn must end before the next click, since a press while a turn animates counts no move.
    FinishAnyTurn();

    g_SettingsDlg.SetActive(true);
    // While the dialog is shown, this click must neither start a turn nor count a move.
    click();
    g_SettingsDlg.SetActive(false);
    EXPECT_EQ(g_nMoves, 1) << "the settings dialog takes every message while shown";
    click();
    EXPECT_EQ(g_nMoves, 2);
}

TEST(VexaloidDevice, AcceptsExactlyTheBackBufferFormatsWhoseTexturesBlend) {
    FWTestResetState();
    ScriptedSystem script = MakeTypicalScriptedSystem();
    // Only A8R8G8B8 is listed as blendable. So the back buffer format A8R8G8B8 must be accepted
    // and X8R8G8B8 refused, both windowed and in full screen.
    script.adapters[0].deviceTypes[0].blendableTextureFormats = {D3DFMT_A8R8G8B8};
    PlatformUseScriptedSystem(&script);
    PlatformSetCommandLine(std::vector<std::wstring>{L"trevolia"});
    // FWInit runs over the scripted system before any check.
    ASSERT_EQ(FWInit(false, false, false, false), S_OK);
    D3DCAPS9 caps{};
    caps.AdapterOrdinal = 0;
    caps.DeviceType = script.adapters[0].deviceTypes[0].type;
    for (bool windowed : {true, false}) {
        EXPECT_TRUE(IsDeviceAcceptable(&caps, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, windowed, nullptr));
        EXPECT_FALSE(IsDeviceAcceptable(&caps, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, windowed, nullptr));
    }
    caps.AdapterOrdinal = 5;  // no such adapter: the check fails
    EXPECT_FALSE(IsDeviceAcceptable(&caps, D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, true, nullptr));
    // The framework state is reset and the script detached, so later tests meet neither.
    FWTestResetState();
    PlatformUseScriptedSystem(nullptr);
}

TEST(VexaloidTime, TimeTextFollowsTheClock) {
    struct Case {
        double t;
        const wchar_t* text;
    } cases[] = {
        {0.0, L"time: 0.0s"},          {7.3, L"time: 7.3s"},      {59.95, L"time: 60.0s"},
        {60.2, L"time: 1min 0s"},      {125.0, L"time: 2min 5s"}, {3600.0 + 12.0, L"time: 1h 0min 12s"},
        {3725.0, L"time: 1h 2min 5s"},
    };
    // One decimal is kept below a minute: 59.95 shows as 60.0s, while 60.2 already shows minutes,
    // as 1min 0s.
    for (const Case& c : cases) {
        wchar_t text[kHudTextLength];
        // The flag is preset to true, so a false result proves FormatTimeText wrote it.
        bool negative = true;
        FormatTimeText(c.t, text, &negative);
        EXPECT_STREQ(text, c.text) << c.t;
        EXPECT_FALSE(negative) << c.t;
    }
}

TEST(VexaloidTime, SecondsRoundedBelowZeroAreReported) {
    // Just below an hour the hours round up to 1 in float and the seconds
    // come out negative: the line then turns light red.
    wchar_t text[kHudTextLength];
    // The flag is preset to false, so a true result shows the function set it.
    bool negative = false;
    FormatTimeText(3599.9999, text, &negative);
    EXPECT_TRUE(negative);
}

TEST(VexaloidHud, GridPositionsScaleWithTheBackBuffer) {
    // The points are given on a 1024 × 768 grid and scaled by the back buffer, then truncated. For
    // x, 20 × 800 / 1024 = 15.6 gives 15. For y, 80 × 600 / 768 = 62.5 gives 62, and 5 × 600 / 768
    // = 3.9 gives 3.
    EXPECT_EQ(HudGridPoint(800, 600, 20, 80).x, 15);
    EXPECT_EQ(HudGridPoint(800, 600, 20, 80).y, 62);
    EXPECT_EQ(HudGridPoint(800, 600, 400, 5).x, 312);
    EXPECT_EQ(HudGridPoint(800, 600, 400, 5).y, 3);
    EXPECT_EQ(HudGridPoint(1024, 768, 440, 85).x, 440);
    EXPECT_EQ(HudGridPoint(1024, 768, 440, 85).y, 85);
}

TEST(VexaloidDevice, ModifySettingsFallsBackToSoftwareVertexProcessing) {
    struct Case {
        DWORD devCaps;
        DWORD vs;
        DWORD expected;
    } cases[] = {
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVS_VERSION(1, 1), 0x40 | 0x10},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVS_VERSION(3, 0), 0x40 | 0x10},
        {D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DVS_VERSION(1, 0), 0x20},
        {0, D3DVS_VERSION(3, 0), 0x20},
        {0, 0, 0x20},
    };
    for (const Case& c : cases) {
        D3DCAPS9 caps{};
        caps.DevCaps = c.devCaps;
        caps.VertexShaderVersion = c.vs;
        FWDeviceSettings settings{};
        settings.DeviceType = D3DDEVTYPE_HAL;
        settings.BehaviorFlags = 0x40 | 0x10;  // hardware, pure
        // Every case returns true: the settings are changed, never refused.
        EXPECT_TRUE(ModifyDeviceSettings(&settings, &caps, nullptr));
        EXPECT_EQ(settings.BehaviorFlags, c.expected) << std::hex << c.devCaps << " " << c.vs;
    }
}

TEST(VexaloidOptionsTest, HelpOptionsIgnoreCase) {
    // Both the prefixes "--", "-" and "/" and "/?" are accepted, in any letter case.
    for (const wchar_t* help :
         {L"--help", L"-help", L"/help", L"-h", L"/?", L"-HELP", L"/Help", L"--HeLp", L"-H", L"/H"})
        EXPECT_TRUE(IsHelpOption(help)) << help;
    // Exact matches only: a missing prefix, an extra letter, a cut word, a bare "-" and the empty
    // string are all refused.
    for (const wchar_t* other : {L"help", L"-helps", L"--hel", L"-", L"", L"-?x", L"/screenshot:h"})
        EXPECT_FALSE(IsHelpOption(other)) << other;
}

TEST(VexaloidOptionsTest, ScreenshotOptionTakesAPath) {
    VexaloidOptions options{};
    std::vector<std::wstring> rest;
    wchar_t error[128] = L"";
    EXPECT_TRUE(
        VexaloidParseOptions({L"trevolia", L"-windowed", L"-screenshot:/tmp/a b.png"}, &options, &rest, error, 128));
    EXPECT_STREQ(options.strScreenshot, L"/tmp/a b.png");
    // The framework gets everything else, the program's name first.
    EXPECT_EQ(rest, (std::vector<std::wstring>{L"trevolia", L"-windowed"}));
    EXPECT_TRUE(
        VexaloidParseOptions({L"trevolia", L"/SCREENSHOT:x.png", L"-screenshots"}, &options, &rest, error, 128));
    EXPECT_STREQ(options.strScreenshot, L"x.png");
    EXPECT_EQ(rest, (std::vector<std::wstring>{L"trevolia", L"-screenshots"}));  // not ours
    // The same options object is reused, so a parse without the option must clear the earlier
    // path.
    EXPECT_TRUE(VexaloidParseOptions({L"trevolia"}, &options, &rest, error, 128));
    EXPECT_STREQ(options.strScreenshot, L"");

    // A missing colon or an empty path fails, and the error text names the option.
    for (const wchar_t* bad : {L"-screenshot", L"-screenshot:"}) {
        error[0] = L'\0';
        EXPECT_FALSE(VexaloidParseOptions({L"trevolia", bad}, &options, &rest, error, 128)) << bad;
        EXPECT_NE(std::wstring(error).find(L"-screenshot"), std::wstring::npos) << bad;
    }
    // A path of MAX_PATH characters is refused.
    const std::wstring tooLong = L"-screenshot:" + std::wstring(MAX_PATH, L'a');
    EXPECT_FALSE(VexaloidParseOptions({L"trevolia", tooLong}, &options, &rest, error, 128));
}

TEST(VexaloidOptionsTest, SeedOptionTakesANumberOrTheClock) {
    VexaloidOptions options{};
    std::vector<std::wstring> rest;
    wchar_t error[128] = L"";
    EXPECT_TRUE(VexaloidParseOptions({L"trevolia", L"-seed:42", L"-fullscreen"}, &options, &rest, error, 128));
    EXPECT_TRUE(options.bSeed);
    EXPECT_EQ(options.nSeed, 42u);
    EXPECT_EQ(rest, (std::vector<std::wstring>{L"trevolia", L"-fullscreen"}));
    // 4294967295, the largest 32-bit unsigned value, is accepted; one more is among the bad inputs
    // below.
    EXPECT_TRUE(VexaloidParseOptions({L"trevolia", L"/SEED:4294967295"}, &options, &rest, error, 128));
    EXPECT_EQ(options.nSeed, 4294967295u);
    // The clock is read before and after the parse, so "Time" must give a seed between the two
    // readings.
    const auto before = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_TRUE(VexaloidParseOptions({L"trevolia", L"-seed:Time"}, &options, &rest, error, 128));
    const auto after = static_cast<uint32_t>(std::time(nullptr));
    EXPECT_TRUE(options.bSeed);
    EXPECT_TRUE(options.nSeed >= before && options.nSeed <= after) << options.nSeed;
    EXPECT_TRUE(VexaloidParseOptions({L"trevolia", L"-seeds:1"}, &options, &rest, error, 128));
    // The options object still holds the seed from "Time". bSeed reads false, so the parse reset
    // it.
    EXPECT_FALSE(options.bSeed);  // not ours: the framework reports it

    for (const wchar_t* bad : {L"-seed", L"-seed:", L"-seed:x", L"-seed:-1", L"-seed:12ab", L"-seed:4294967296"}) {
        error[0] = L'\0';
        EXPECT_FALSE(VexaloidParseOptions({L"trevolia", bad}, &options, &rest, error, 128)) << bad;
        EXPECT_NE(std::wstring(error).find(L"-seed"), std::wstring::npos) << bad;
    }
}

// The seed goes to the generator Mix draws from, once; without it the
// generator is left as it is.
TEST(VexaloidOptionsTest, SeedIsAppliedToTheMixGenerator) {
    // Four draws are enough to tell two sequences apart.
    auto draws = [] {
        std::vector<int> values;
        for (int i = 0; i < 4; ++i) values.push_back(CrtRand());
        return values;
    };
    CrtSrand(42);
    const std::vector<int> seeded = draws();
    // The generator is moved to 7 first, so a match with the sequence seeded by 42 proves
    // VexaloidApplyOptions reseeded it.
    CrtSrand(7);
    VexaloidOptions options{};
    options.bSeed = true;
    options.nSeed = 42;
    VexaloidApplyOptions(options);
    EXPECT_EQ(draws(), seeded);

    CrtSrand(7);
    const std::vector<int> unseeded = draws();
    CrtSrand(7);
    // Without bSeed the generator must go on from 7 untouched.
    VexaloidApplyOptions(VexaloidOptions{});
    EXPECT_EQ(draws(), unseeded);
    // Seeds 42 and 7 must give different sequences; otherwise both checks above would pass without
    // showing anything.
    EXPECT_NE(seeded, unseeded);
    CrtSrand(1);  // as at the start of a process, for the tests after this one
}

}  // namespace
