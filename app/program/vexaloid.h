// The program on top of the framework: its entry, the callbacks it gives the
// framework, the control panel, the scene's device resources and the frame
// render with the head-up display.
//
// vexaloid.cpp holds the entry, the input callbacks and the control panel;
// vexaloid_scene.cpp the device callbacks, the frame render and the HUD.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/model/cube_state.h"
#include "app/model/layer_drag.h"
#include "app/program/whole_cube_turn.h"
#include "common/core/fw.h"
#include "common/gui/fwgui.h"
#include "common/mesh/fwmesh.h"
#include "common/settings_dialog/fwsettingsdlg.h"
#include "common/utilities/fwmisc.h"
#include "platform/d3dx/d3dx.h"

// --- the application's objects -------------------------------------------------------

extern CFWDialogResourceManager g_DialogResourceManager;  // shared by every dialog
extern CModelViewerCamera g_Camera;                       // turns the model and the view
extern CD3DSettingsDlg g_SettingsDlg;                     // the device settings dialog
extern CFWDialog g_HUD;                                   // the control panel
extern CFWDialog g_SampleUI;                              // second dialog, empty

// The cubelets' meshes, constructed at program start. Once mesh k is loaded
// (with at least six materials) its materials 0 ... 5 are cubelet k's face
// slots; the model reaches them through CubeletFacesOfMesh.
extern CFWMesh g_CubeletMesh[kCubeletCount];
// The model's hook to the face slots that cubelet k's mesh holds (null
// while the mesh is not loaded with six materials).
FaceMaterial* CubeletFacesOfMesh(int32_t k);
// Fills the model's hooks (model_hooks.h): the speed slider, the camera,
// the players' additions, the sequencer, the game clock, the meshes.
void WireCubeModel();

// Scene resources (null while absent).
extern ID3DXEffect* g_pEffect;            // "\Data\Vexaloid.fx": fed every frame, draws nothing
extern ID3DXEffect* g_pEffect2;           // "\Data\shadowmap.fx": draws the cube
extern ID3DXFont* m_pFont;                // credit lines
extern ID3DXFont* m_pFont2;               // time and moves
extern IDirect3DTexture9* m_pDefaultTex;  // 1 x 1 opaque white

// Back-buffer size in pixels: 640 x 480 until the first reset.
extern float BildBreite;
extern float BildHoehe;
// Set by every device creation: the next frame restarts the clock.
extern bool g_bFirstFrame;
// The vertex layout every cubelet mesh is converted to: position, normal,
// one texture coordinate; 32 bytes.
extern const D3DVERTEXELEMENT9 g_aVertDecl[4];

// The light values of the frame render.
extern D3DXVECTOR4 dLicht;  // light direction; w stays 0
extern const D3DXVECTOR4 diffuse;
extern const D3DXVECTOR4 ambient;

// --- control identifiers of the panel -------------------------------------------------

enum VexaloidControl : int {
    IDC_TOGGLEFULLSCREEN = 1,
    IDC_CHANGEDEVICE = 3,
    IDC_SPEED = 10,
    IDC_RESET = 701,
    IDC_MIX = 702,
    IDC_PICTURE_FIRST = 801,
    IDC_PICTURE_LAST = 810,
};

// --- entry and callbacks ------------------------------------------------------------

// The whole program: callbacks, panel, framework, window, device, main loop.
// Returns the framework's exit code; the caller shuts the framework down with
// it before the process ends.
int VexaloidMain();
// Its two halves: the set-up before the framework starts (the model's hooks,
// the callbacks, the cursor settings, InitApp), and the run (FWInit, the
// window, the device, the main loop); a test may replace a callback between
// them.
void VexaloidSetUp();
int VexaloidRun();
// Whether the run can go on here: false, with a line on standard error, when
// there is no display and no "-quitafterframe" would ever end the run.
bool CanRunHere();

// Builds the settings dialog, the two dialogs and the control panel; no
// window or device is needed.
void InitApp();
// The control panel's 33 controls (two device buttons, the speed slider, the
// twenty caption buttons and the ten picture buttons with their pictures),
// added to pHUD as the program lays them out.
void AddControlPanel(CFWDialog* pHUD);

bool IsDeviceAcceptable(D3DCAPS9* pCaps, D3DFORMAT AdapterFormat, D3DFORMAT BackBufferFormat, bool bWindowed,
                        void* pUserContext);
bool ModifyDeviceSettings(FWDeviceSettings* pDeviceSettings, const D3DCAPS9* pCaps, void* pUserContext);

void OnGUIEvent(UINT nEvent, int nControlID, CFWControl* pControl, void* pUserContext);
void KeyboardProc(UINT nChar, bool bKeyDown, bool bAltDown, void* pUserContext);
// KeyboardProc with the state of Shift and Ctrl given.
void HandleKey(UINT nChar, bool bKeyDown, bool bAltDown, bool bShift, bool bControl);
LRESULT MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, bool* pbNoFurtherProcessing, void* pUserContext);

HRESULT OnCreateDevice(IDirect3DDevice9* pd3dDevice, const D3DSURFACE_DESC* pBackBufferSurfaceDesc, void* pUserContext);
HRESULT OnResetDevice(IDirect3DDevice9* pd3dDevice, const D3DSURFACE_DESC* pBackBufferSurfaceDesc, void* pUserContext);
void OnLostDevice(void* pUserContext);
void OnDestroyDevice(void* pUserContext);
void OnFrameRender(IDirect3DDevice9* pd3dDevice, double fTime, float fElapsedTime, void* pUserContext);

// --- pieces of the frame render, for the tests ------------------------------------------

// --- for players: keys, undo, solved --------------------------------------------------

// The fourth HUD line, "solved in <time> with <n> moves"; empty while hidden.
extern wchar_t g_strSolvedText[];

// A key for players: a letter of cube notation (U D E R L M F B S, with Shift
// the other way) turns the layer it names as the cube is seen, by the
// nearest axes (view_axes.h), so U always turns the layer seen on top, and
// counts a move when the turn starts; X, Y, Z turn the whole cube; Ctrl+Z
// undoes, Ctrl+Y and Ctrl+Shift+Z redo. True when the key was one of these.
bool HandlePlayerKey(UINT nChar, bool bShift, bool bControl);

// F5 solves the cube and plays the solution (F5 again stops it after the
// animating turn); F6 plays the first quarter turn of a fresh solution as a
// hint. Neither does anything on a solved cube, while a turn or sequence
// runs, or while the settings dialog is shown. True when the key was one of
// these.
bool HandleSolveKey(UINT nChar);

// The frame move: the cube model's, then the next turn of a playing
// solution.
void OnProgramFrameMove(IDirect3DDevice9* pd3dDevice, double fTime, float fElapsedTime, void* pUserContext);

// The HUD line of a playing solution, "solving: <k> of <n>"; empty while
// none plays.
void FormatSolvingText(wchar_t* strText);

// The cube's orientation as the player sees it in the last rendered frame:
// the model's world rotation (g_mOrient) followed by the camera's view, so
// its rows are the model axes in screen terms (x right, y up, z away).
D3DXMATRIX SeenOrientation();

// Every completed quarter turn: the undo history and the solved watch; the
// solved line goes at the next turn.
void OnQuarterTurnCommitted(int32_t k);

// Reset, Mix and a new device: no undo, no redo, no solved line or watch.
void ForgetTurns();

// The turn speed (radians per second) of slider value v: 3 (v / 100 + 1/2)^3.
float TurnSpeedForSlider(int v);

// The time line for t seconds of application time into a buffer of
// kHudTextLength characters; *pbNegative tells that the seconds came out
// below zero through rounding (the line is then drawn light red).
void FormatTimeText(double t, wchar_t* strText, bool* pbNegative);
// The same without "time: " ("7.3s", "2min 5s", "1h 0min 12s").
void FormatDuration(double t, wchar_t* strText, bool* pbNegative);

// A point of the 1024 x 768 design grid on a W x H back buffer.
POINT HudGridPoint(float W, float H, int X, int Y);
// The box a HUD line of the font takes with its top left at pt.
RECT HudTextBox(ID3DXFont* pFont, const wchar_t* strText, POINT pt);
// The top left of the solved line: clear below the moves line's box; of the
// line of the solution playing: clear below the solved line (when shown) or
// the moves line.
POINT SolvedLinePoint();
POINT SolvingLinePoint();

// The solved line for a solve in fTime seconds with nMoves moves, with the
// personal bests (personal_bests.h) it beat or did not beat; a problem with
// the bests file goes to the debug output.
void FormatSolvedLine(double fTime, int32_t nMoves, wchar_t* strLine);

// X, Y, Z (Shift: the inverse) turn the whole cube a quarter about the
// screen's horizontal, vertical and depth axes (whole_cube_turn.h), through
// the camera; one at a time. The frame move advances it after the camera's.
bool StartViewTurn(WholeCubeAxis axis, bool bInverse);
bool ViewTurnRunning();
void AdvanceViewTurn(float fElapsedTime);

// Shift + left button on a sticker grabs it; the drag turns its layer
// (layer_drag.h). The pick geometry is taken from the meshes at the first
// pick after a device creation, which forgets the old one; every frame render
// remembers how it drew the cube.
void ForgetPickGeometry();
void RememberDrawnCube(const D3DXMATRIX& mModelToClip, float fWidth, float fHeight);
// The sticker under a pixel of the cube as last drawn.
bool PickDrawnSticker(float x, float y, StickerHit* pHit);
// MsgProc's two steps: a Shift + left press (taken whether or not it grabs:
// it never turns the view), and, while a sticker is held, the moves and the
// release, wherever the pointer is. True when the message was taken.
bool GrabSticker(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
bool FollowStickerGrab(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
// Lets go of a held sticker (the settings dialog took over).
void DropStickerGrab();

// The three credit lines.
extern const wchar_t* const g_strCredits[3];

// --- options of our own -------------------------------------------------------------------

// Options the program reads beside the framework's (which reports unknown
// ones and goes on): "-screenshot:PATH" writes the last rendered frame to PATH
// (PNG) when the window closes; "-seed:N" and "-seed:time" seed the runtime's
// random generator, which Mix draws from, once at start (without it, the
// mixes come in the same sequence in every run).
struct VexaloidOptions {
    wchar_t strScreenshot[MAX_PATH] = {};
    bool bSeed = false;
    uint32_t nSeed = 0;
};
extern VexaloidOptions g_Options;
// Returns false with a message in *strError for a malformed option of ours.
// The arguments other than ours go to *pFrameworkArgs (the program's name
// first).
bool VexaloidParseOptions(const std::vector<std::wstring>& args, VexaloidOptions* pOptions,
                          std::vector<std::wstring>* pFrameworkArgs, wchar_t* strError, int cchError);
// Does at start what the options ask for (the seed).
void VexaloidApplyOptions(const VexaloidOptions& options);

// "-help", "--help" (also "/help", "-h", "/h", "/?"), in any case, print the
// usage text and end the program.
bool IsHelpOption(const std::wstring& arg);
// Every option, the framework's and ours, one line each.
void PrintUsage(std::FILE* out);

// Writes the last frame drawn to the file of "-screenshot:" (when given);
// called when the window is asked to close, while it and its device live. A
// picture that cannot be written is reported on standard error, and the run
// then ends with exit code 1 (see ExitScreenshotFailed).
void WriteExitScreenshot();
// Whether the picture of "-screenshot:" could not be written.
bool ExitScreenshotFailed();

// F12: the next frame drawn goes to "trevolia-YYYYMMDD-HHMMSS.png" in the
// current folder; the debug output says where, or standard error why not
// (and the program goes on).
void RequestScreenshot();
bool ScreenshotRequested();
void SaveDatedScreenshot(IDirect3DDevice9* pd3dDevice);

// Writes the back buffer of pd3dDevice to a PNG file, whole or not at all (a
// temporary file beside it, renamed into place). False, with the reason in
// *pstrError, when the buffer cannot be read or the file cannot be written;
// the file is then left as it was.
bool SaveBackBufferPng(IDirect3DDevice9* pd3dDevice, const wchar_t* strPath, std::string* pstrError);
