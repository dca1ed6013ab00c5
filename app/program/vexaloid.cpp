// The program's entry, its input callbacks and the control panel.
#include "app/program/vexaloid.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cwchar>

#include "app/model/counted_turns.h"
#include "app/model/game_reset.h"
#include "app/model/hud_state.h"
#include "app/model/model_hooks.h"
#include "app/model/sequencer.h"
#include "app/model/solution_player.h"
#include "app/model/solved_check.h"
#include "app/model/turn_animation.h"
#include "app/model/turn_history.h"
#include "app/model/view_axes.h"
#include "platform/base/crt_rand.h"
#include "platform/window/system.h"
#include "platform/window/window.h"

#undef FW_TRACE_FILE
#define FW_TRACE_FILE "vexaloid"

CFWDialogResourceManager g_DialogResourceManager;
CModelViewerCamera g_Camera;
CD3DSettingsDlg g_SettingsDlg;
CFWDialog g_HUD;
CFWDialog g_SampleUI;
VexaloidOptions g_Options;
wchar_t g_strSolvedText[kHudTextLength];

namespace {

// Whether ModifyDeviceSettings has not been called yet in this process.
bool s_bFirstModifyCall = true;

// A caption button of the panel: identifier, caption, place and size
// relative to the dialog's top-left corner.
struct PanelButton {
    int nID;
    const wchar_t* strCaption;
    int x, y, w, h;
};

// The eighteen turn buttons, then Reset and Mix, in the order they are added.
constexpr PanelButton kCubeButtons[] = {
    {101, L"r1", 120, 150, 30, 22},
    {102, L"r2", 120, 180, 30, 22},
    {103, L"r3", 120, 210, 30, 22},
    {201, L"l1", 0, 150, 30, 22},
    {202, L"l2", 0, 180, 30, 22},
    {203, L"l3", 0, 210, 30, 22},
    {301, L"u1", 34, 118, 22, 30},
    {302, L"u2", 64, 118, 22, 30},
    {303, L"u3", 94, 118, 22, 30},
    {401, L"d1", 34, 238, 22, 30},
    {402, L"d2", 64, 238, 22, 30},
    {403, L"d3", 94, 238, 22, 30},
    {501, L"b1", 50, 158, 20, 15},
    {502, L"b2", 42, 178, 30, 22},
    {503, L"b3", 35, 203, 40, 29},
    {601, L"f1", 80, 158, 20, 15},
    {602, L"f2", 78, 178, 30, 22},
    {603, L"f3", 75, 203, 40, 29},
    {IDC_RESET, L"Reset", -135, 10, 125, 22},
    {IDC_MIX, L"Mix", -135, 34, 125, 22},
};

// Top-left corners of the ten picture buttons (50 x 50), sequence 1 first.
constexpr POINT kPictureButtons[kSequenceCount] = {
    {-20, 290}, {40, 290}, {100, 290}, {-20, 350}, {40, 350}, {100, 350}, {-80, 410}, {-20, 410}, {40, 410}, {100, 410},
};

// The part of each picture that its button shows.
constexpr RECT kPictureSource = {0, 0, 65, 65};

constexpr UINT VK_F2_KEY = 0x71;
constexpr UINT VK_SPACE_KEY = 0x20;
constexpr UINT VK_F12_KEY = 0x7B;
constexpr UINT VK_F5_KEY = 0x74;
constexpr UINT VK_F6_KEY = 0x75;

void SetSpeedSlider(int32_t nValue) { g_HUD.GetSlider(IDC_SPEED)->SetValue(nValue); }

void CameraFrameMove(float fElapsedTime) {
    g_Camera.FrameMove(fElapsedTime);
    AdvanceViewTurn(fElapsedTime);
}

// A letter of cube notation: the panel button it stands for in a view whose
// axes are the nearest ones, and with Shift.
struct NotationKey {
    UINT nKey;
    PanelCaption turn;
    PanelCaption inverse;
};
constexpr NotationKey kNotationKeys[] = {
    {'U', PanelCaption::l1, PanelCaption::r1}, {'D', PanelCaption::r3, PanelCaption::l3},
    {'E', PanelCaption::r2, PanelCaption::l2}, {'R', PanelCaption::u3, PanelCaption::d3},
    {'L', PanelCaption::d1, PanelCaption::u1}, {'M', PanelCaption::d2, PanelCaption::u2},
    {'F', PanelCaption::f3, PanelCaption::b3}, {'B', PanelCaption::b1, PanelCaption::f1},
    {'S', PanelCaption::f2, PanelCaption::b2},
};

// The whole-cube turns of cube notation.
struct ViewTurnKey {
    UINT nKey;
    WholeCubeAxis axis;
};
constexpr ViewTurnKey kViewTurnKeys[] = {{'X', WholeCubeAxis::X}, {'Y', WholeCubeAxis::Y}, {'Z', WholeCubeAxis::Z}};

}  // namespace

D3DXMATRIX SeenOrientation() {
    // Only the 3 x 3 part counts: the view's translation moves no axis.
    return g_mOrient * *g_Camera.GetViewMatrix();
}

void ForgetTurns() {
    TurnHistoryClear();
    SolvedWatchStop();
    g_strSolvedText[0] = L'\0';
}

void OnQuarterTurnCommitted(int32_t k) {
    g_strSolvedText[0] = L'\0';
    TurnHistoryOnCommitted(k);
    // A cube that the solver's turn solves earns no "solved in" line.
    const bool bSolverTurn = SolutionPlayerOnTurnCommitted(k);
    if (SolvedWatchOnTurnCommitted() && !bSolverTurn) FormatSolvedLine(FWGetTime(), g_nMoves, g_strSolvedText);
}

bool HandlePlayerKey(UINT nChar, bool bShift, bool bControl) {
    if (bControl) {
        if (nChar != 'Z' && nChar != 'Y') return false;
        SolutionPlayerStop();
        if (nChar == 'Z') return bShift ? RedoTurn() : UndoTurn();
        return RedoTurn();
    }
    for (const NotationKey& key : kNotationKeys) {
        if (key.nKey != nChar) continue;
        SolutionPlayerStop();
        // While the whole cube turns no layer is on top.
        if (!ViewTurnRunning())
            StartCountedModelTurn(
                ModelTurnForCaption(bShift ? key.inverse : key.turn, NearestViewAxes(SeenOrientation())));
        return true;
    }
    for (const ViewTurnKey& key : kViewTurnKeys) {
        if (key.nKey != nChar) continue;
        StartViewTurn(key.axis, bShift);
        return true;
    }
    return false;
}

bool HandleSolveKey(UINT nChar) {
    if (nChar != VK_F5_KEY && nChar != VK_F6_KEY) return false;
    if (nChar == VK_F5_KEY && SolutionPlayerPlaying()) {
        SolutionPlayerStop();
        return true;
    }
    if (g_SettingsDlg.IsActive() || g_bTurning || ViewTurnRunning() || IsCubeSolved()) return true;
    for (int32_t step : g_nSeqStep)
        if (step != 0) return true;
    SolutionPlayerStart(nChar == VK_F5_KEY ? SolutionPlay::Whole : SolutionPlay::FirstTurn);
    return true;
}

void FormatSolvingText(wchar_t* strText) {
    strText[0] = L'\0';
    if (SolutionPlayerPlaying())
        std::swprintf(strText, kHudTextLength, L"solving: %ld of %ld", static_cast<long>(SolutionPlayerStarted()),
                      static_cast<long>(SolutionPlayerLength()));
}

void OnProgramFrameMove(IDirect3DDevice9* pd3dDevice, double fTime, float fElapsedTime, void* pUserContext) {
    OnFrameMove(pd3dDevice, fTime, fElapsedTime, pUserContext);
    SolutionPlayerFrameMove();
}

int VexaloidMain() {
    const std::vector<std::wstring> args = GetCommandLineArguments();
    for (size_t i = 1; i < args.size(); ++i) {
        if (IsHelpOption(args[i])) {
            PrintUsage(stdout);
            return 0;
        }
    }
    wchar_t strError[256];
    std::vector<std::wstring> frameworkArgs;
    if (!VexaloidParseOptions(args, &g_Options, &frameworkArgs, strError, 256)) {
        std::fprintf(stderr, "trevolia: %ls (see trevolia --help)\n", strError);
        return 1;
    }
    VexaloidApplyOptions(g_Options);
    // The framework reads the rest and reports what it does not know.
    PlatformSetCommandLine(frameworkArgs);
    VexaloidSetUp();
    return VexaloidRun();
}

void WireCubeModel() {
    g_CubeModelHooks.pfnSetSpeedSlider = SetSpeedSlider;
    g_CubeModelHooks.pfnCameraFrameMove = CameraFrameMove;
    g_CubeModelHooks.pfnTurnCommitted = OnQuarterTurnCommitted;
    g_CubeModelHooks.pfnTurnFinished = OnTurnFinished;
    g_CubeModelHooks.pfnRestartClock = [] { FWGetGlobalTimer()->Reset(); };
    g_CubeModelHooks.pfnMeshFaces = CubeletFacesOfMesh;
}

void VexaloidSetUp() {
    // The model reaches the panel, the camera, the clock and the meshes
    // through its hooks.
    WireCubeModel();

    FWSetCallbackDeviceCreated(OnCreateDevice);
    FWSetCallbackDeviceReset(OnResetDevice);
    FWSetCallbackDeviceLost(OnLostDevice);
    FWSetCallbackDeviceDestroyed(OnDestroyDevice);
    FWSetCallbackMsgProc(MsgProc);
    FWSetCallbackKeyboard(KeyboardProc);
    FWSetCallbackFrameRender(OnFrameRender);
    FWSetCallbackFrameMove(OnProgramFrameMove);

    FWSetCursorSettings(true, true);
    InitApp();
}

int VexaloidRun() {
    // A failed step makes the later ones fail at once; the exit code tells.
    FWInit(true, true, true, true);
    if (!CanRunHere()) return 1;
    FWCreateWindow(L"Trevolia", nullptr, nullptr, nullptr, CW_USEDEFAULT, CW_USEDEFAULT);
    FWCreateDevice(D3DADAPTER_DEFAULT, true, 640, 480, IsDeviceAcceptable, ModifyDeviceSettings, nullptr);
    FWMainLoop(nullptr);

    // A picture asked for with "-screenshot" that could not be written fails
    // an otherwise good run.
    const int nExitCode = FWGetExitCode();
    return nExitCode == 0 && ExitScreenshotFailed() ? 1 : nExitCode;
}

bool CanRunHere() {
    // Without a display nobody sees the window or can close it, and only
    // "-quitafterframe" ends such a run (with "-screenshot" it leaves a picture).
    if (FWGetQuitAfterFrame() != 0 || PlatformHasDisplay()) return true;
    std::fprintf(stderr,
                 "trevolia: needs a display to show its window (%s); for a picture without one: "
                 "trevolia -quitafterframe:60 -screenshot:shot.png\n",
                 PlatformNoDisplayReason().c_str());
    return false;
}

void AddControlPanel(CFWDialog* pHUD) {
    pHUD->AddButton(IDC_TOGGLEFULLSCREEN, L"Toggle full screen", 35, 10, 125, 22, 0, false);
    pHUD->AddButton(IDC_CHANGEDEVICE, L"Change device (F2)", 35, 34, 125, 22, VK_F2_KEY, false);
    pHUD->AddSlider(IDC_SPEED, 50, 80, 100, 22, 0, 100, kDefaultSpeedSliderValue, false);
    CFWSlider* pSlider = pHUD->GetSlider(IDC_SPEED);
    pSlider->SetRange(0, 100);
    pSlider->SetValue(kDefaultSpeedSliderValue);

    for (const PanelButton& b : kCubeButtons) pHUD->AddButton(b.nID, b.strCaption, b.x, b.y, b.w, b.h, 0, false);

    for (int k = 1; k <= kSequenceCount; ++k) {
        const int nID = 800 + k;
        const POINT& pt = kPictureButtons[k - 1];
        pHUD->AddButton(nID, L"", pt.x, pt.y, 50, 50, 0, false);

        wchar_t strFile[32];
        std::swprintf(strFile, 32, L"../Data/Bild%d.bmp", k);
        pHUD->SetTexture(static_cast<UINT>(k), strFile);

        RECT rcSource = kPictureSource;
        pHUD->GetButton(nID)->GetElement(0)->SetTexture(static_cast<UINT>(k), &rcSource, 0xFFFFFFFF);
    }
}

void InitApp() {
    // The GUI toolkit reads the framework's window, clock and automation switch.
    FWGuiHost host;
    host.getHWND = FWGetHWND;
    host.getTime = FWGetTime;
    host.getAutomation = FWGetAutomation;
    host.getD3DDevice = FWGetD3DDevice;
    g_DialogResourceManager.SetHost(host);

    g_SettingsDlg.Init(&g_DialogResourceManager);
    g_HUD.Init(&g_DialogResourceManager, true);
    g_SampleUI.Init(&g_DialogResourceManager, true);

    g_HUD.SetCallback(OnGUIEvent, nullptr);
    AddControlPanel(&g_HUD);

    g_SampleUI.SetCallback(OnGUIEvent, nullptr);
}

bool IsDeviceAcceptable(D3DCAPS9* pCaps, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat, bool /*bWindowed*/,
                        void* /*pUserContext*/) {
    IDirect3D9* pD3D = FWGetD3DObject();
    if (pD3D == nullptr) return false;
    return SUCCEEDED(pD3D->CheckDeviceFormat(pCaps->AdapterOrdinal, pCaps->DeviceType, AdapterFormat,
                                             D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE,
                                             BackBufferFormat));
}

bool ModifyDeviceSettings(FWDeviceSettings* pDeviceSettings, const D3DCAPS9* pCaps, void* /*pUserContext*/) {
    if ((pCaps->DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) == 0 || pCaps->VertexShaderVersion < D3DVS_VERSION(1, 1)) {
        pDeviceSettings->BehaviorFlags = D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    }

    // Only the very first device of the process warns about the slow
    // reference device; a later switch to it does not.
    if (s_bFirstModifyCall) {
        s_bFirstModifyCall = false;
        if (pDeviceSettings->DeviceType == D3DDEVTYPE_REF) FWDisplaySwitchingToREFWarning();
    }
    return true;
}

float TurnSpeedForSlider(int v) {
    const double base = static_cast<double>(v) / 100.0 + 0.5;
    return static_cast<float>(3.0 * base * base * base);
}

void OnGUIEvent(UINT /*nEvent*/, int nControlID, CFWControl* /*pControl*/, void* /*pUserContext*/) {
    PanelCaption caption;
    const bool bCubeCommand = PanelCaptionForCommand(nControlID, &caption) || nControlID == IDC_RESET ||
                              nControlID == IDC_MIX ||
                              (nControlID >= IDC_PICTURE_FIRST && nControlID <= IDC_PICTURE_LAST);
    // A solution that plays stops after its animating turn.
    if (bCubeCommand) SolutionPlayerStop();
    if (PanelCaptionForCommand(nControlID, &caption)) {
        StartCountedPanelTurn(caption);
        return;
    }
    if (nControlID >= IDC_PICTURE_FIRST && nControlID <= IDC_PICTURE_LAST) {
        // The sequence counts its first move itself.
        StartSequence(nControlID - 800);
        return;
    }
    switch (nControlID) {
        case IDC_TOGGLEFULLSCREEN:
            FWToggleFullScreen();
            break;
        case IDC_CHANGEDEVICE:
            g_SettingsDlg.SetActive(!g_SettingsDlg.IsActive());
            break;
        case IDC_SPEED:
            g_fTurnSpeed = TurnSpeedForSlider(g_HUD.GetSlider(IDC_SPEED)->GetValue());
            break;
        case IDC_RESET:
            ResetCube();
            ForgetTurns();
            break;
        case IDC_MIX:
            MixCube();
            ForgetTurns();
            SolvedWatchStart();
            break;
        default:
            break;
    }
}

void KeyboardProc(UINT nChar, bool bKeyDown, bool bAltDown, void* /*pUserContext*/) {
    HandleKey(nChar, bKeyDown, bAltDown, (GetKeyState(VK_SHIFT) & 0x8000) != 0,
              (GetKeyState(VK_CONTROL) & 0x8000) != 0);
}

void HandleKey(UINT nChar, bool bKeyDown, bool bAltDown, bool bShift, bool bControl) {
    if (bKeyDown && nChar == VK_SPACE_KEY) g_bShowCredits = !g_bShowCredits;
    // The keys for players rest while the settings dialog is shown.
    if (!bKeyDown || g_SettingsDlg.IsActive()) return;
    if (nChar == VK_F12_KEY) RequestScreenshot();
    HandleSolveKey(nChar);
    if (!bAltDown) HandlePlayerKey(nChar, bShift, bControl);
}

LRESULT MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, bool* pbNoFurtherProcessing,
                void* /*pUserContext*/) {
    if (uMsg == WM_CLOSE) WriteExitScreenshot();

    *pbNoFurtherProcessing = g_DialogResourceManager.MsgProc(hWnd, uMsg, wParam, lParam);
    if (*pbNoFurtherProcessing) return 0;

    // While the settings dialog is shown it alone sees the messages.
    if (g_SettingsDlg.IsActive()) {
        DropStickerGrab();
        g_SettingsDlg.MsgProc(hWnd, uMsg, wParam, lParam);
        return 0;
    }

    // A sticker held with Shift follows the pointer over the panel too.
    if (FollowStickerGrab(hWnd, uMsg, wParam, lParam)) return 0;

    *pbNoFurtherProcessing = g_HUD.MsgProc(hWnd, uMsg, wParam, lParam);
    if (*pbNoFurtherProcessing) return 0;
    *pbNoFurtherProcessing = g_SampleUI.MsgProc(hWnd, uMsg, wParam, lParam);
    if (*pbNoFurtherProcessing) return 0;

    // Shift and the left button grab a sticker instead of turning the cube.
    if (GrabSticker(hWnd, uMsg, wParam, lParam)) return 0;

    g_Camera.HandleMessages(hWnd, uMsg, wParam, lParam);
    return 0;
}

bool IsHelpOption(const std::wstring& arg) {
    // Option names ignore case, as the framework's do.
    for (const wchar_t* strHelp : {L"--help", L"-help", L"/help", L"-h", L"/h", L"/?"})
        if (wcscasecmp(arg.c_str(), strHelp) == 0) return true;
    return false;
}

namespace {

// Reads the value of an option of ours (the text after ':', null when there
// is none); false with a message for a bad one.
using ReadOption = bool (*)(const wchar_t* strValue, VexaloidOptions* pOptions, wchar_t* strError, int cchError);

bool ReadScreenshot(const wchar_t* strValue, VexaloidOptions* pOptions, wchar_t* strError, int cchError) {
    if (strValue == nullptr || *strValue == L'\0') {
        std::swprintf(strError, static_cast<size_t>(cchError), L"-screenshot needs a file: -screenshot:PATH");
        return false;
    }
    if (std::wcslen(strValue) >= MAX_PATH) {
        std::swprintf(strError, static_cast<size_t>(cchError), L"-screenshot: the path is too long");
        return false;
    }
    std::wcscpy(pOptions->strScreenshot, strValue);
    return true;
}

// A decimal seed 0 ... 4294967295, or "time" for the clock's seconds.
bool ReadSeed(const wchar_t* strValue, VexaloidOptions* pOptions, wchar_t* strError, int cchError) {
    if (strValue != nullptr && wcscasecmp(strValue, L"time") == 0) {
        pOptions->bSeed = true;
        pOptions->nSeed = static_cast<uint32_t>(std::time(nullptr));
        return true;
    }
    uint64_t nSeed = 0;
    bool bNumber = strValue != nullptr && *strValue != L'\0';
    for (const wchar_t* p = strValue; bNumber && *p != L'\0'; ++p) {
        bNumber = *p >= L'0' && *p <= L'9';
        nSeed = nSeed * 10 + static_cast<uint64_t>(*p - L'0');
        bNumber = bNumber && nSeed <= UINT32_MAX;
    }
    if (!bNumber) {
        std::swprintf(strError, static_cast<size_t>(cchError),
                      L"-seed needs a number 0 to 4294967295 or \"time\": -seed:N, -seed:time");
        return false;
    }
    pOptions->bSeed = true;
    pOptions->nSeed = static_cast<uint32_t>(nSeed);
    return true;
}

// The options of our own: the name as typed after "-" or "/" (any case), the
// forms and the text --help shows.
struct ProgramOption {
    const wchar_t* strName;
    const char* strSyntax;
    const char* strHelp;
    ReadOption pfnRead;
};
constexpr ProgramOption kProgramOptions[] = {
    {L"screenshot", "-screenshot:PATH", "write the last frame drawn to PATH (PNG) on closing", ReadScreenshot},
    {L"seed", "-seed:N, -seed:time", "seed the random turns of Mix once at start, with N or the clock", ReadSeed},
};

// The option of ours an argument names, or null; *pstrValue gets the text
// after its ':' (null without one).
const ProgramOption* ProgramOptionOf(const std::wstring& arg, const wchar_t** pstrValue) {
    if (arg.empty() || (arg[0] != L'-' && arg[0] != L'/')) return nullptr;
    for (const ProgramOption& option : kProgramOptions) {
        const size_t n = std::wcslen(option.strName);
        if (arg.size() < 1 + n || wcsncasecmp(arg.c_str() + 1, option.strName, n) != 0) continue;
        if (arg.size() == 1 + n) {
            *pstrValue = nullptr;
            return &option;
        }
        if (arg[1 + n] == L':') {
            *pstrValue = arg.c_str() + 2 + n;
            return &option;
        }
    }
    return nullptr;
}

}  // namespace

void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: trevolia [option ...]\n"
                 "A 3x3x3 twisty cube puzzle in 3-D. Options (\"/\" works as \"-\", names ignore case):\n");
    const wchar_t* strSyntax = nullptr;
    const wchar_t* strHelp = nullptr;
    for (int i = 0; FWGetCommandLineOption(i, &strSyntax, &strHelp); ++i)
        std::fprintf(out, "  %-24ls %ls\n", strSyntax, strHelp);
    for (const ProgramOption& option : kProgramOptions)
        std::fprintf(out, "  %-24s %s\n", option.strSyntax, option.strHelp);
    std::fprintf(out, "  %-24s %s\n", "-help, --help, -h, /?", "print this text and exit");
    std::fprintf(out,
                 "Playing: Shift + left drag on a sticker turns its layer; U D E R L M F B S turn layers as seen,\n"
                 "X Y Z the whole cube (Shift: the other way); Ctrl+Z undoes. A cube solved after Mix is timed\n"
                 "against your personal bests in $XDG_STATE_HOME/trevolia/bests (else ~/.local/state/trevolia/).\n"
                 "F5 solves the cube and plays the solution (F5 again stops it), F6 plays one turn of it.\n"
                 "The solver on the command line: trevolia_solve --help.\n"
                 "Keys, mouse and panel: see trevolia(6).\n");
}

bool VexaloidParseOptions(const std::vector<std::wstring>& args, VexaloidOptions* pOptions,
                          std::vector<std::wstring>* pFrameworkArgs, wchar_t* strError, int cchError) {
    *pOptions = VexaloidOptions{};
    pFrameworkArgs->clear();
    if (!args.empty()) pFrameworkArgs->push_back(args[0]);
    for (size_t i = 1; i < args.size(); ++i) {
        const wchar_t* strValue = nullptr;
        const ProgramOption* pOption = ProgramOptionOf(args[i], &strValue);
        if (pOption == nullptr) {
            pFrameworkArgs->push_back(args[i]);
        } else if (!pOption->pfnRead(strValue, pOptions, strError, cchError)) {
            return false;
        }
    }
    return true;
}

void VexaloidApplyOptions(const VexaloidOptions& options) {
    if (options.bSeed) CrtSrand(options.nSeed);
}
