// The scene on the device: the four device callbacks (effects, meshes,
// fonts, the default texture, the dialogs' device objects), the frame render
// with the head-up display, and screenshots of the back buffer.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <string>
#include <vector>

#include "app/model/cube_state.h"
#include "app/model/game_reset.h"
#include "app/model/hud_state.h"
#include "app/program/vexaloid.h"
#include "platform/base/file_write.h"
#include "platform/base/format.h"
#include "platform/formats/image.h"
#include "platform/window/system.h"

#undef FW_TRACE_FILE
// FW_TRACE_FILE names this file in the traces that the FW_CHECK macros and TraceCubeletCall write.
// It is undefined first, so this definition replaces any earlier one.
#define FW_TRACE_FILE "vexaloid"

// The mesh objects live for the whole program, but they hold a mesh only between OnCreateDevice,
// which loads each from its "\Data\c<code>.x" file, and OnDestroyDevice, which destroys it.
CFWMesh g_CubeletMesh[kCubeletCount];

// Hands out the mesh's material array only when it is non-null and has at least kFaceSlotCount
// entries. Before mesh k is loaded, or when it has too few materials, the result is null, so every
// caller must check it.
FaceMaterial* CubeletFacesOfMesh(int32_t k) {
    CFWMesh& mesh = g_CubeletMesh[k];
    if (mesh.m_pMaterials != nullptr && mesh.m_dwNumMaterials >= static_cast<DWORD>(kFaceSlotCount))
        return mesh.m_pMaterials;
    return nullptr;
}

// The effects and the texture are created in OnCreateDevice and the fonts in OnResetDevice.
// SafeRelease nulls each pointer it releases, so null means never created or already released.
ID3DXEffect* g_pEffect = nullptr;
ID3DXEffect* g_pEffect2 = nullptr;
ID3DXFont* m_pFont = nullptr;
ID3DXFont* m_pFont2 = nullptr;
IDirect3DTexture9* m_pDefaultTex = nullptr;

// OnResetDevice overwrites these from the back buffer's size. The font sizes, the camera's aspect
// and every HUD grid point are derived from them.
float BildBreite = 640.0f;
float BildHoehe = 480.0f;
// OnCreateDevice sets this flag; RestartOnFirstFrame clears it after it has reset the timer and
// the game.
bool g_bFirstFrame = false;

// The offsets follow from two FLOAT3 elements of 12 bytes each before one FLOAT2 of 8 bytes. The
// position at offset 0 is what TakeTriangles copies out of each vertex.
const D3DVERTEXELEMENT9 g_aVertDecl[4] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
    {0, 24, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
    D3DDECL_END(),
};

// SetPassLight overwrites x, y and z on every pass; only w keeps this zero.
D3DXVECTOR4 dLicht = {0.0f, 0.0f, 0.0f, 0.0f};
const D3DXVECTOR4 diffuse = {0.9f, 0.9f, 0.9f, 1.0f};
const D3DXVECTOR4 ambient = {0.9f, 0.9f, 0.9f, 1.0f};

// This frame's matrices.
D3DXMATRIX mWorld, mView, mProj, mWorldViewProjection, mWorldView;

// RenderHud draws these only while g_bShowCredits is set, at the grid points (400, 5), (400, 45)
// and (440, 85).
const wchar_t* const g_strCredits[3] = {
    L"Trevolia 0.1, SDL2 + OpenGL 3.3",
    L"Shift+drag: a layer; X Y Z: the cube",
    L"Solve a Mix for a personal best",
};

namespace {

// Colours of the HUD lines.
constexpr D3DCOLOR kTimeColour = 0xFF6464FF;          // (100/255, 100/255, 1, 1)
// RenderHud uses this in place of kTimeColour when FormatDuration reports negative seconds.
constexpr D3DCOLOR kTimeNegativeColour = 0xFFFF6464;  // (1, 100/255, 100/255, 1)
constexpr D3DCOLOR kMovesColour = 0xFF64FF64;         // (100/255, 1, 100/255, 1)
constexpr D3DCOLOR kCreditColour = 0xFF6464FF;
// The solved line and the solving line share this colour and the small font.
constexpr D3DCOLOR kSolvedColour = 0xFFFFFF64;

// F12 asks for a screenshot of the next frame drawn.
bool s_bScreenshotRequested = false;

// Whether a frame has been drawn on the current device (for the screenshot
// taken when the device goes away).
bool s_bFrameRendered = false;

// Whether the picture of "-screenshot:" could not be written.
bool s_bExitScreenshotFailed = false;

// The message goes to standard error rather than the debug output, so a failed F12 or
// "-screenshot:" save is visible when run from a console.
void ReportScreenshotFailure(const std::string& strWhy) {
    std::fprintf(stderr, "trevolia: the screenshot was not saved: %s\n", strWhy.c_str());
}

// Traces a failed call on cubelet k; the call's text has two "%d": the
// cubelet's index, then its code.
HRESULT TraceCubeletCall(int nLine, HRESULT hr, const wchar_t* strFormat, int k) {
    wchar_t strText[256];
    // strFormat must consume k first and the cubelet's code second, matching the two "%d" in the
    // texts that OnCreateDevice passes.
    std::swprintf(strText, 256, strFormat, k, kCubeletCodes[k]);
    // OnCreateDevice returns the result of FWTrace as its own failure code.
    return FWTrace(FW_TRACE_FILE, static_cast<DWORD>(nLine), hr, strText, true);
}

// Releasing also nulls the pointer, so the fonts, which OnResetDevice and OnDestroyDevice both
// release, are released once however often either runs.
template <typename T>
void SafeRelease(T*& p) {
    if (p != nullptr) {
        p->Release();
        p = nullptr;
    }
}

// Draws one HUD line at a window point.
void DrawHudLineAt(ID3DXFont* pFont, const wchar_t* strText, POINT pt, D3DCOLOR colour) {
    // Before the first reset has made the fonts, lines are silently skipped.
    if (pFont == nullptr) return;
    // With DT_NOCLIP the text runs past the rectangle's right and bottom, so only its top left
    // places the line.
    RECT rc = {pt.x, pt.y, 1, 1};
    pFont->DrawTextW(nullptr, strText, -1, &rc, DT_NOCLIP, colour);
}

// Draws one HUD line at a design-grid position.
void DrawHudLine(ID3DXFont* pFont, const wchar_t* strText, int X, int Y, D3DCOLOR colour) {
    // For example, on a 1280 x 720 back buffer the grid point (20, 80) becomes the pixel (25, 75).
    DrawHudLineAt(pFont, strText, HudGridPoint(BildBreite, BildHoehe, X, Y), colour);
}

// Both global lines are rewritten before anything is drawn, so MovesLineBox, which SolvedLinePoint
// and SolvingLinePoint measure, sees this frame's move count.
void RenderHud(double fTime) {
    bool bNegative = false;
    FormatTimeText(fTime, g_strTimeText, &bNegative);
    std::swprintf(g_strMovesText, kHudTextLength, L"moves: %ld", static_cast<long>(g_nMoves));
    // Forces a terminator at the end of the buffer, whatever swprintf wrote.
    g_strMovesText[kHudTextLength - 1] = L'\0';

    // The time line and the moves line use the big font at fixed grid rows. The solved and solving
    // lines below them are pushed down past the box of the line above.
    DrawHudLine(m_pFont2, g_strTimeText, 20, 5, bNegative ? kTimeNegativeColour : kTimeColour);
    DrawHudLine(m_pFont2, g_strMovesText, 20, 80, kMovesColour);
    if (g_strSolvedText[0] != L'\0') DrawHudLineAt(m_pFont, g_strSolvedText, SolvedLinePoint(), kSolvedColour);
    wchar_t strSolving[kHudTextLength];
    FormatSolvingText(strSolving);
    // FormatSolvingText gives an empty string while no solution plays, so this line appears only
    // during playback.
    if (strSolving[0] != L'\0') DrawHudLineAt(m_pFont, strSolving, SolvingLinePoint(), kSolvedColour);
    if (g_bShowCredits) {
        DrawHudLine(m_pFont, g_strCredits[0], 400, 5, kCreditColour);
        DrawHudLine(m_pFont, g_strCredits[1], 400, 45, kCreditColour);
        DrawHudLine(m_pFont, g_strCredits[2], 440, 85, kCreditColour);
    }
}

}  // namespace

// --- device callbacks --------------------------------------------------------------------

// clang-format off
// The checked calls' source texts are their trace texts: keep their spacing.
HRESULT OnCreateDevice(IDirect3DDevice9* pd3dDevice, const D3DSURFACE_DESC* /*pBackBufferSurfaceDesc*/,
                       void* /*pUserContext*/) {
    HRESULT hr;

    // Each failing call returns at once, so any resource created later in this function stays
    // null.
    FW_CHECK_RETURN(g_DialogResourceManager.OnCreateDevice( pd3dDevice ));
    FW_CHECK_RETURN(g_SettingsDlg.OnCreateDevice( pd3dDevice ));

    // DrawCubelet binds this managed 1 x 1 texture to every subset without its own texture, so
    // such subsets show just their material colour.
    FW_CHECK_RETURN(pd3dDevice->CreateTexture( 1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &m_pDefaultTex, NULL ));
    D3DLOCKED_RECT lr;
    FW_CHECK_RETURN(m_pDefaultTex->LockRect( 0, &lr, NULL, 0 ));
    const DWORD dwWhite = 0xFFFFFFFF;
    // One 32-bit texel is written at pBits, and the pitch does not matter because the texture is a
    // single pixel.
    std::memcpy(lr.pBits, &dwWhite, sizeof(dwWhite));
    FW_CHECK_RETURN(m_pDefaultTex->UnlockRect( 0 ));

    // Debug builds add D3DXSHADER_DEBUG to the flags of both effects.
    DWORD dwShaderFlags = D3DXFX_NOT_CLONEABLE;
#ifndef NDEBUG
    dwShaderFlags |= D3DXSHADER_DEBUG;
#endif

    wchar_t str[MAX_PATH];
    // Each effect file is located through the framework's media search before it is compiled, and
    // a failed search returns before the effect is created.
    FW_CHECK_RETURN(FWFindMediaFileCch( str, MAX_PATH, L"\\Data\\Vexaloid.fx" ));
    FW_CHECK_RETURN(D3DXCreateEffectFromFile( pd3dDevice, str, NULL, NULL, dwShaderFlags, NULL, &g_pEffect, NULL ));
    wchar_t str2[MAX_PATH];
    FW_CHECK_RETURN(FWFindMediaFileCch( str2, MAX_PATH, L"\\Data\\shadowmap.fx" ));
    FW_CHECK_RETURN(D3DXCreateEffectFromFile( pd3dDevice, str2, NULL, NULL, dwShaderFlags, NULL, &g_pEffect2, NULL ));

    // The game is reset here, and RestartOnFirstFrame resets it once more together with the clock
    // on the first frame.
    ResetGameState();

    // An eye at (4, 4, -10) looking at the origin shows the cube from above, from the right and
    // from the front.
    const D3DXVECTOR3 vecEye(4.0f, 4.0f, -10.0f);
    const D3DXVECTOR3 vecAt(0.0f, 0.0f, 0.0f);
    g_Camera.SetViewParams(&vecEye, &vecAt);

    // The next frame restarts the clock. WriteExitScreenshot skips until a frame is drawn on this
    // device. Undo, redo and the solved line of earlier play are dropped.
    g_bFirstFrame = true;
    s_bFrameRendered = false;
    ForgetTurns();

    for (int k = 0; k < kCubeletCount; ++k) {
        Cubelet& cubelet = m_Cube[k];
        wchar_t strName[32];
        // A cubelet code of 12, for example, gives the name "\Data\c12.x".
        std::swprintf(strName, 32, L"\\Data\\c%d.x", kCubeletCodes[k]);
        hr = FWFindMediaFileCch(cubelet.m_strMeshFilename, MAX_PATH, strName);
        if (FAILED(hr))
            return TraceCubeletCall(__LINE__, hr, L"FWFindMediaFileCch( m_Cube[%d].m_strMeshFilename, MAX_PATH, L\"\\\\Data\\\\c%d.x\" )", k);

        // A failed mesh load is reported as FWERR_MEDIANOTFOUND rather than as the mesh's own
        // HRESULT.
        if (FAILED(g_CubeletMesh[k].Create(pd3dDevice, cubelet.m_strMeshFilename))) return FWERR_MEDIANOTFOUND;
        // The faces of the cubelet are the mesh's first six materials.
        if (g_CubeletMesh[k].m_dwNumMaterials < static_cast<DWORD>(kFaceSlotCount)) {
            // Names the file in native form with its actual material count before failing the
            // creation.
            std::fprintf(stderr, "trevolia: %s has %u materials; a cubelet needs six\n",
                         PlatformNativePath(cubelet.m_strMeshFilename).c_str(),
                         static_cast<unsigned>(g_CubeletMesh[k].m_dwNumMaterials));
            return FWERR_MEDIANOTFOUND;
        }

        hr = g_CubeletMesh[k].SetVertexDecl(pd3dDevice, g_aVertDecl, true, true, false);
        if (FAILED(hr)) return TraceCubeletCall(__LINE__, hr, L"m_Cube[%d].m_Mesh.SetVertexDecl( pd3dDevice, g_aVertDecl )", k);

        // Each cubelet starts as a pure translation to its pose offset, with no rotation.
        D3DXMatrixIdentity(&cubelet.m_mWorld);
        cubelet.m_mWorld._41 = g_CubeletPose[k].vOffset.x;
        cubelet.m_mWorld._42 = g_CubeletPose[k].vOffset.y;
        cubelet.m_mWorld._43 = g_CubeletPose[k].vOffset.z;
        g_CubeletPose[k].nCode = kCubeletCodes[k];
    }

    // This copy runs only after every mesh has passed the six-material check, so j stays within
    // each material array.
    for (int i = 0; i < kCubeletCount; ++i)
        for (int j = 0; j < kFaceSlotCount; ++j) g_InitialMaterials[i][j] = g_CubeletMesh[i].m_pMaterials[j];
    // The pick triangles came from the old meshes, so they are dropped here and taken again at the
    // next pick.
    ForgetPickGeometry();

    return S_OK;
}

HRESULT OnResetDevice(IDirect3DDevice9* pd3dDevice, const D3DSURFACE_DESC* pBackBufferSurfaceDesc,
                      void* /*pUserContext*/) {
    HRESULT hr;

    // The size is read first because the fonts scale with it. At 640 x 480 the small font is 30
    // high and 8 wide, and the big font is 60 high and 16 wide.
    BildBreite = static_cast<float>(pBackBufferSurfaceDesc->Width);
    BildHoehe = static_cast<float>(pBackBufferSurfaceDesc->Height);

    // The fonts from a previous reset are released before being recreated; on the first reset both
    // are null and nothing happens.
    SafeRelease(m_pFont);
    SafeRelease(m_pFont2);
    FW_CHECK_RETURN(D3DXCreateFont( pd3dDevice, BildHoehe/16, BildBreite/80, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Comic Sans MS", &m_pFont ));
    FW_CHECK_RETURN(D3DXCreateFont( pd3dDevice, BildHoehe/8, BildBreite/40, FW_BOLD, 1, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Comic Sans MS", &m_pFont2 ));

    FW_CHECK_RETURN(g_DialogResourceManager.OnResetDevice());
    FW_CHECK_RETURN(g_SettingsDlg.OnResetDevice());

    // The effects are reset only when they exist, since a failed creation leaves them null.
    if (g_pEffect) FW_CHECK_RETURN(g_pEffect->OnResetDevice());
    if (g_pEffect2) FW_CHECK_RETURN(g_pEffect2->OnResetDevice());

    const float fAspectRatio = BildBreite / BildHoehe;
    // Sets a 45-degree field of view with near and far planes at 0.1 and 1000. The aspect changes
    // with each reset's back buffer.
    g_Camera.SetProjParams(D3DX_PI / 4, fAspectRatio, 0.1f, 1000.0f);
    g_Camera.SetWindow(static_cast<int>(pBackBufferSurfaceDesc->Width),
                       static_cast<int>(pBackBufferSurfaceDesc->Height), 0.9f);

    const int W = static_cast<int>(pBackBufferSurfaceDesc->Width);
    const int H = static_cast<int>(pBackBufferSurfaceDesc->Height);
    // The control panel is a 170 x 170 box at the top-right corner; on a back buffer 1024 wide it
    // starts at x = 854. The second dialog sits 350 pixels above the bottom.
    g_HUD.SetLocation(W - 170, 0);
    g_HUD.SetSize(170, 170);
    g_SampleUI.SetLocation(W - 170, H - 350);
    g_SampleUI.SetSize(170, 300);

    // Every mesh is restored, and the first failure returns with the fixed trace text.
    for (int i = 0; i < kCubeletCount; ++i)
        FW_CHECK_RETURN_AS(g_CubeletMesh[i].RestoreDeviceObjects(pd3dDevice),
                           L"m_Cube[i].m_Mesh.RestoreDeviceObjects( pd3dDevice )");

    return S_OK;
}
// clang-format on

void OnLostDevice(void* /*pUserContext*/) {
    // The null checks let this run whatever part of creation succeeded.
    g_DialogResourceManager.OnLostDevice();
    g_SettingsDlg.OnLostDevice();
    if (m_pFont) m_pFont->OnLostDevice();
    if (m_pFont2) m_pFont2->OnLostDevice();
    if (g_pEffect) g_pEffect->OnLostDevice();
    if (g_pEffect2) g_pEffect2->OnLostDevice();
    for (CFWMesh& mesh : g_CubeletMesh) mesh.InvalidateDeviceObjects();
}

// This only sets the flag. OnFrameRender serves it after a full scene, so frames drawn while the
// settings dialog is shown do not consume the request.
void RequestScreenshot() { s_bScreenshotRequested = true; }
bool ScreenshotRequested() { return s_bScreenshotRequested; }

void SaveDatedScreenshot(IDirect3DDevice9* pd3dDevice) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    wchar_t strName[64];
    std::wcsftime(strName, 64, L"trevolia-%Y%m%d-%H%M%S.png", &local);
    // Named in full, so that the messages say where.
    wchar_t strPath[MAX_PATH];
    // GetFullPathNameW returns 0 on failure and a length of MAX_PATH or more when the buffer is
    // too small. In either case the bare relative name is used.
    const uint32_t n = GetFullPathNameW(strName, MAX_PATH, strPath, nullptr);
    if (n == 0 || n >= MAX_PATH) std::wcscpy(strPath, strName);
    std::string strError;
    if (!SaveBackBufferPng(pd3dDevice, strPath, &strError)) {
        ReportScreenshotFailure(strError);
        return;
    }
    const std::wstring strShown = Utf8ToWide(PlatformNativePath(strPath));
    FWOutputDebugString(L"Screenshot saved to %s\n", strShown.c_str());
}

void WriteExitScreenshot() {
    // Nothing is written without the option, or before a frame has been drawn on the current
    // device.
    if (g_Options.strScreenshot[0] == L'\0' || !s_bFrameRendered) return;
    IDirect3DDevice9* pd3dDevice = FWGetD3DDevice();
    // The preset text covers the case of no device; SaveBackBufferPng replaces it with its own
    // reason when it fails.
    std::string strError = "no device to read the frame from";
    if (pd3dDevice != nullptr && SaveBackBufferPng(pd3dDevice, g_Options.strScreenshot, &strError)) return;
    // The flag only ever goes from false to true, for ExitScreenshotFailed to read when the run
    // ends.
    s_bExitScreenshotFailed = true;
    ReportScreenshotFailure(strError);
}

bool ExitScreenshotFailed() { return s_bExitScreenshotFailed; }

void OnDestroyDevice(void* /*pUserContext*/) {
    // The flag is cleared first, so a WriteExitScreenshot after teardown does nothing.
    s_bFrameRendered = false;

    g_DialogResourceManager.OnDestroyDevice();
    g_SettingsDlg.OnDestroyDevice();
    SafeRelease(g_pEffect);
    SafeRelease(g_pEffect2);
    SafeRelease(m_pFont);
    SafeRelease(m_pFont2);
    // Destroy empties each mesh object but keeps it, ready for the next OnCreateDevice.
    for (CFWMesh& mesh : g_CubeletMesh) mesh.Destroy();
    SafeRelease(m_pDefaultTex);
}

// --- frame render ------------------------------------------------------------------------

// clang-format off
namespace {

// The steps of the frame render, in drawing order.

// The first frame after a device creation restarts the clock and the game.
void RestartOnFirstFrame(double* pfTime) {
    if (!g_bFirstFrame) return;
    // Both the timer and this frame's time are zeroed, so the HUD shows zero from the very first
    // frame.
    FWGetGlobalTimer()->Reset();
    *pfTime = 0.0;
    ResetGameState();
    g_bFirstFrame = false;
}

// The camera's matrices and, from its world matrix, the view orientation
// that the panel turns read.
void SetFrameMatrices() {
    mWorld = *g_Camera.GetWorldMatrix();
    mProj = *g_Camera.GetProjMatrix();
    mView = *g_Camera.GetViewMatrix();
    // D3DX row vectors multiply left to right: world, then view, then projection.
    mWorldViewProjection = mWorld * mView * mProj;

    SetViewOrientation(mWorld);
    // This is recorded before drawing, so the next pick uses the same projection the cube is drawn
    // with.
    RememberDrawnCube(mWorldViewProjection, BildBreite, BildHoehe);
}

// The first effect is fed every frame and draws nothing; the second draws the
// cube. Returns the second one's pass count.
UINT BeginSceneEffects() {
    HRESULT hr;
    FW_CHECK(g_pEffect->SetTechnique( "RenderScene" ));
    FW_CHECK(g_pEffect->SetMatrix( "g_mWorldViewProjection", &mWorldViewProjection ));
    // g_mWorld receives matWorld, not the camera's mWorld read in SetFrameMatrices.
    FW_CHECK(g_pEffect->SetMatrix( "g_mWorld", &matWorld ));

    UINT cPass = 0;
    FW_CHECK(g_pEffect2->SetTechnique( "RenderScene" ));
    // Although the parameter is named g_mProj, it gets the full world-view-projection product.
    FW_CHECK(g_pEffect2->SetMatrix( "g_mProj", &mWorldViewProjection ));
    // Begin fills cPass. DrawCube ends the effect after the last pass, and it calls End even when
    // cPass is 0.
    FW_CHECK(g_pEffect2->Begin( &cPass, 0 ));
    return cPass;
}

// The light: set straight down first, then turned with the view.
void SetPassLight() {
    HRESULT hr;
    dLicht.x = 0.0f;
    dLicht.y = 1.0f;
    dLicht.z = 0.0f;
    FW_CHECK(g_pEffect2->SetVector( "g_vLightDir", &dLicht ));
    FW_CHECK(g_pEffect2->SetVector( "g_vLightDiffuse", &diffuse ));
    FW_CHECK(g_pEffect2->SetVector( "g_vLightAmbient", &ambient ));

    // Only this second direction reaches the draws, because DrawCubelet commits after both
    // SetVector calls. An identity orientation gives (0.7, 0.7, -0.7).
    dLicht.x = static_cast<float>(0.7 * static_cast<double>(g_mOrientY._11));
    dLicht.y = static_cast<float>(0.7 * static_cast<double>(g_mOrientX._22));
    dLicht.z = static_cast<float>(-0.7 * static_cast<double>(g_mOrient._33));
    FW_CHECK(g_pEffect2->SetVector( "g_vLightDir", &dLicht ));
}

// Cubelet k with its world matrix, one subset per material.
void DrawCubelet(int k) {
    HRESULT hr;
    // This is the same product RememberDrawnCube stores, so picks match what is drawn.
    mWorldView = m_Cube[k].m_mWorld * matWorld;
    FW_CHECK(g_pEffect2->SetMatrix( "g_mWorldView", &mWorldView ));

    ID3DXMesh* pMesh = g_CubeletMesh[k].GetMesh();
    const DWORD dwNumMaterials = g_CubeletMesh[k].m_dwNumMaterials;
    for (DWORD i = 0; i < dwNumMaterials; ++i) {
        const D3DCOLORVALUE& dif = g_CubeletMesh[k].m_pMaterials[i].Diffuse;
        // The diffuse colour is dimmed to 90 percent with alpha kept; red (1, 0, 0, 1) becomes
        // (0.9, 0, 0, 1).
        const D3DXVECTOR4 vDif(0.9f * dif.r, 0.9f * dif.g, 0.9f * dif.b, dif.a);
        FW_CHECK(g_pEffect2->SetVector( "g_vMaterial", &vDif ));
        if (g_CubeletMesh[k].m_pTextures[i] != nullptr)
            FW_CHECK_AS(g_pEffect2->SetTexture("g_txScene", g_CubeletMesh[k].m_pTextures[i]),
                        L"g_pEffect2->SetTexture( \"g_txScene\", m_Cube[k].m_Mesh.m_pTextures[i] )");
        else
            FW_CHECK(g_pEffect2->SetTexture( "g_txScene", m_pDefaultTex ));
        // CommitChanges is needed because parameters set inside an active pass reach the device
        // only through it.
        FW_CHECK(g_pEffect2->CommitChanges());
        FW_CHECK(pMesh->DrawSubset( i ));
    }
}

void DrawCube(UINT cPass) {
    HRESULT hr;
    for (UINT p = 0; p < cPass; ++p) {
        FW_CHECK(g_pEffect2->BeginPass( p ));
        SetPassLight();
        // Every pass draws all cubelets after setting the light.
        for (int k = 0; k < kCubeletCount; ++k) DrawCubelet(k);
        FW_CHECK(g_pEffect2->EndPass());
    }
    FW_CHECK(g_pEffect2->End());
}

void RenderDialogs(float fElapsedTime) {
    HRESULT hr;
    // The perf event brackets the dialog rendering for frame-analysis tools.
    FWPerfBeginEvent(0xFFC86464, L"HUD / Stats");
    FW_CHECK(g_HUD.OnRender( fElapsedTime ));
    FW_CHECK(g_SampleUI.OnRender( fElapsedTime ));
    FWPerfEndEvent();
}

}  // namespace

void OnFrameRender(IDirect3DDevice9* pd3dDevice, double fTime, float fElapsedTime, void* /*pUserContext*/) {
    HRESULT hr;

    // Only this local fTime is zeroed, which is enough for this frame's time line.
    RestartOnFirstFrame(&fTime);

    // While the settings dialog shows, only the dialog is drawn, with no cube and no HUD, and a
    // pending F12 request waits. The flag is still set so that the exit screenshot can read the
    // back buffer.
    if (g_SettingsDlg.IsActive()) {
        g_SettingsDlg.OnRender(fElapsedTime);
        s_bFrameRendered = true;
        return;
    }

    FW_CHECK(pd3dDevice->Clear(0L, NULL, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, D3DCOLOR_ARGB(0, 66, 75, 121), 1.0f, 0L));
    SetFrameMatrices();

    // If BeginScene fails, the frame returns without setting s_bFrameRendered, and a pending
    // screenshot waits for a later frame.
    if (FAILED(pd3dDevice->BeginScene())) return;
    // The HUD and the dialogs are drawn after the cube, so they lie on top of it.
    DrawCube(BeginSceneEffects());
    RenderHud(fTime);
    RenderDialogs(fElapsedTime);
    FW_CHECK(pd3dDevice->EndScene());

    s_bFrameRendered = true;
    // The request is cleared before saving, so a failed save is reported once and not retried.
    if (s_bScreenshotRequested) {
        s_bScreenshotRequested = false;
        SaveDatedScreenshot(pd3dDevice);
    }
}
// clang-format on

// --- pieces of the frame render ------------------------------------------------------------

void FormatTimeText(double t, wchar_t* strText, bool* pbNegative) {
    wchar_t strDuration[kHudTextLength];
    // FormatDuration's flag is passed straight on to the caller.
    FormatDuration(t, strDuration, pbNegative);
    std::swprintf(strText, kHudTextLength, L"time: %ls", strDuration);
    strText[kHudTextLength - 1] = L'\0';
}

// The time is split into whole hours and minutes by truncation. With t = 125.4 you get 0 h and 2
// min, leaving 5.4 s, which prints "2min 5s". With t = -0.04 both counts are 0, giving "-0.0s" and
// a negative flag.
void FormatDuration(double t, wchar_t* strText, bool* pbNegative) {
    const float h = static_cast<float>(t / 3600.0);
    const int32_t nH = static_cast<int32_t>(h);
    const float fHours = static_cast<float>(nH) * 3600.0f;
    const float m = static_cast<float>((t - static_cast<double>(fHours)) / 60.0);
    const int32_t nM = static_cast<int32_t>(m);
    const float fMinutes = static_cast<float>(nM) * 60.0f;
    const float s = static_cast<float>(t - static_cast<double>(fHours) - static_cast<double>(fMinutes));
    const int32_t nS = static_cast<int32_t>(s);

    if (nH != 0)
        std::swprintf(strText, kHudTextLength, L"%ldh %ldmin %lds", static_cast<long>(nH), static_cast<long>(nM),
                      static_cast<long>(nS));
    else if (nM != 0)
        std::swprintf(strText, kHudTextLength, L"%ldmin %lds", static_cast<long>(nM), static_cast<long>(nS));
    else
        std::swprintf(strText, kHudTextLength, L"%0.1fs", static_cast<double>(s));
    strText[kHudTextLength - 1] = L'\0';
    *pbNegative = s < 0.0f;
}

RECT HudTextBox(ID3DXFont* pFont, const wchar_t* strText, POINT pt) {
    // DT_CALCRECT measures without drawing, growing the zero-size box at pt. Without a font, that
    // empty box is returned.
    RECT rc = {pt.x, pt.y, pt.x, pt.y};
    if (pFont != nullptr) pFont->DrawTextW(nullptr, strText, -1, &rc, DT_NOCLIP | DT_CALCRECT, 0);
    return rc;
}

namespace {

// A HUD line's top left: its place on the grid, unless the box of the line
// above it reaches further down (the big font of the time and moves lines
// does not shrink in step with small back buffers).
POINT HudLineBelow(int X, int Y, const RECT& rcAbove) {
    POINT pt = HudGridPoint(BildBreite, BildHoehe, X, Y);
    // For example, at 640 x 480 the grid point (20, 160) has y = 100. If the moves box ends at
    // 110, the line starts at 110 instead.
    if (pt.y < rcAbove.bottom) pt.y = rcAbove.bottom;
    return pt;
}

RECT MovesLineBox() { return HudTextBox(m_pFont2, g_strMovesText, HudGridPoint(BildBreite, BildHoehe, 20, 80)); }

}  // namespace

POINT SolvedLinePoint() { return HudLineBelow(20, 160, MovesLineBox()); }

POINT SolvingLinePoint() {
    const RECT rcAbove =
        g_strSolvedText[0] != L'\0' ? HudTextBox(m_pFont, g_strSolvedText, SolvedLinePoint()) : MovesLineBox();
    return HudLineBelow(20, 210, rcAbove);
}

POINT HudGridPoint(float W, float H, int X, int Y) {
    // A plain linear scale: on a 1024 x 768 back buffer, grid points are pixels.
    const float x = W / 1024.0f * static_cast<float>(X);
    const float y = H / 768.0f * static_cast<float>(Y);
    return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

bool SaveBackBufferPng(IDirect3DDevice9* pd3dDevice, const wchar_t* strPath, std::string* pstrError) {
    std::vector<uint8_t> rgba;
    UINT width = 0, height = 0;
    // An empty read, zero wide or zero high, counts as a failure like a failed read.
    if (FAILED(pd3dDevice->ReadBackBuffer(&rgba, &width, &height)) || width == 0 || height == 0) {
        *pstrError = "the frame could not be read back";
        return false;
    }
    const std::vector<uint8_t> png = ImageEncodePng(width, height, rgba.data(), false);
    // An empty encoding is treated as an encoder failure.
    if (png.empty()) {
        *pstrError = "the frame could not be encoded";
        return false;
    }
    // The PNG is written with file mode 0666; WriteFileWhole supplies the reason when it fails.
    return WriteFileWhole(PlatformNativePath(strPath), png.data(), png.size(), 0666, pstrError);
}
