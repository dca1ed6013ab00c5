// What players get beside the panel, on the program's side: whole-cube turns
// (X, Y, Z), turning a layer by dragging a sticker with Shift and the left
// button, and the personal bests on the solved line.
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "app/model/counted_turns.h"
#include "app/model/cube_state.h"
#include "app/model/hud_state.h"
#include "app/model/layer_drag.h"
#include "app/program/personal_bests.h"
#include "app/program/vexaloid.h"
#include "app/program/whole_cube_turn.h"
#include "platform/base/format.h"

namespace {

WholeCubeTurn s_WholeCubeTurn = {};

// The cube as last drawn: the projection and each cubelet's world matrix.
struct DrawnCube {
    ScreenProjection screen;
    D3DXMATRIX mCubeletWorld[kCubeletCount];
    bool bDrawn;
};
DrawnCube s_Drawn = {};

// The triangles of every cubelet's mesh, taken at device creation.
std::vector<PickTriangle> s_PickTriangles[kCubeletCount];
CubeletTriangles s_PickGeometry[kCubeletCount] = {};
bool s_bPickGeometryTaken = false;

// A sticker held with Shift and the left button, until the button goes up.
// The first move of kDragThreshold pixels turns its layer; later moves of
// the same drag do nothing.
struct StickerGrab {
    bool bHeld;
    bool bTurned;
    StickerHit hit;
    float x0, y0;  // where the pointer grabbed it
};
StickerGrab s_Grab = {};

// No layer may be turned by the player right now.
bool PlayerTurnsBlocked() {
    if (g_bTurning || s_WholeCubeTurn.bActive || g_SettingsDlg.IsActive()) return true;
    for (int32_t step : g_nSeqStep)
        if (step != 0) return true;
    return false;
}

// The triangles of one mesh, in its own space, with the face slot of each
// (its attribute when that is a face slot, else -1 for the body).
void TakeTriangles(ID3DXMesh* pMesh, std::vector<PickTriangle>* pOut) {
    pOut->clear();
    if (pMesh == nullptr) return;
    const DWORD nFaces = pMesh->GetNumFaces();
    const DWORD nStride = pMesh->GetNumBytesPerVertex();
    const bool b32 = (pMesh->GetOptions() & D3DXMESH_32BIT) != 0;
    void* pVertices = nullptr;
    void* pIndices = nullptr;
    DWORD* pAttributes = nullptr;
    if (SUCCEEDED(pMesh->LockVertexBuffer(D3DLOCK_READONLY, &pVertices)) &&
        SUCCEEDED(pMesh->LockIndexBuffer(D3DLOCK_READONLY, &pIndices)) &&
        SUCCEEDED(pMesh->LockAttributeBuffer(D3DLOCK_READONLY, &pAttributes))) {
        pOut->reserve(nFaces);
        const DWORD nVertices = pMesh->GetNumVertices();
        for (DWORD f = 0; f < nFaces; ++f) {
            PickTriangle tri;
            bool bValid = true;
            for (int c = 0; c < 3; ++c) {
                const DWORD i = b32 ? static_cast<const uint32_t*>(pIndices)[3 * f + c]
                                    : static_cast<const uint16_t*>(pIndices)[3 * f + c];
                if (i >= nVertices) {
                    bValid = false;
                    break;
                }
                // The position is the layout's first element.
                std::memcpy(&tri.v[c], static_cast<const uint8_t*>(pVertices) + static_cast<size_t>(i) * nStride,
                            sizeof(D3DXVECTOR3));
            }
            const DWORD attribute = pAttributes[f];
            tri.nSlot = attribute < static_cast<DWORD>(kFaceSlotCount) ? static_cast<int32_t>(attribute) : -1;
            if (bValid) pOut->push_back(tri);
        }
    }
    if (pAttributes != nullptr) pMesh->UnlockAttributeBuffer();
    if (pIndices != nullptr) pMesh->UnlockIndexBuffer();
    if (pVertices != nullptr) pMesh->UnlockVertexBuffer();
}

// The meshes' triangles, taken at the first pick after a device creation
// rather than at start-up: most runs never pick.
void TakePickGeometryOnce() {
    if (s_bPickGeometryTaken) return;
    for (int32_t k = 0; k < kCubeletCount; ++k) {
        TakeTriangles(g_CubeletMesh[k].GetMesh(), &s_PickTriangles[k]);
        s_PickGeometry[k] = {s_PickTriangles[k].data(), static_cast<int32_t>(s_PickTriangles[k].size())};
    }
    s_bPickGeometryTaken = true;
}

float PointerX(LPARAM lParam) { return static_cast<float>(GET_X_LPARAM(lParam)); }
float PointerY(LPARAM lParam) { return static_cast<float>(GET_Y_LPARAM(lParam)); }

void ReleaseGrab() {
    if (!s_Grab.bHeld) return;
    s_Grab.bHeld = false;
    ReleaseCapture();
}

}  // namespace

// --- whole-cube turns ---------------------------------------------------------------------

bool StartViewTurn(WholeCubeAxis axis, bool bInverse) { return StartWholeCubeTurn(&s_WholeCubeTurn, axis, bInverse); }

bool ViewTurnRunning() { return s_WholeCubeTurn.bActive; }

void AdvanceViewTurn(float fElapsedTime) {
    if (!s_WholeCubeTurn.bActive) return;
    g_Camera.RotateModelInView(AdvanceWholeCubeTurn(&s_WholeCubeTurn, fElapsedTime, g_fTurnSpeed));
}

// --- turning a layer with the mouse ---------------------------------------------------------

void ForgetPickGeometry() {
    for (std::vector<PickTriangle>& triangles : s_PickTriangles) std::vector<PickTriangle>().swap(triangles);
    s_bPickGeometryTaken = false;
}

void RememberDrawnCube(const D3DXMATRIX& mModelToClip, float fWidth, float fHeight) {
    s_Drawn.screen = {mModelToClip, fWidth, fHeight};
    for (int32_t k = 0; k < kCubeletCount; ++k) s_Drawn.mCubeletWorld[k] = m_Cube[k].m_mWorld * matWorld;
    s_Drawn.bDrawn = true;
}

bool PickDrawnSticker(float x, float y, StickerHit* pHit) {
    if (!s_Drawn.bDrawn) return false;
    TakePickGeometryOnce();
    return PickSticker(s_Drawn.screen, s_PickGeometry, s_Drawn.mCubeletWorld, x, y, pHit);
}

bool GrabSticker(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if ((uMsg != WM_LBUTTONDOWN && uMsg != WM_LBUTTONDBLCLK) || (wParam & MK_SHIFT) == 0) return false;
    // Shift and the left button never turn the view; on the cube they grab.
    StickerHit hit;
    if (PlayerTurnsBlocked() || !PickDrawnSticker(PointerX(lParam), PointerY(lParam), &hit)) return true;
    s_Grab = StickerGrab{true, false, hit, PointerX(lParam), PointerY(lParam)};
    SetCapture(hWnd);
    return true;
}

bool FollowStickerGrab(HWND hWnd, UINT uMsg, WPARAM /*wParam*/, LPARAM lParam) {
    if (!s_Grab.bHeld) return false;
    switch (uMsg) {
        case WM_MOUSEMOVE: {
            const float dx = PointerX(lParam) - s_Grab.x0;
            const float dy = PointerY(lParam) - s_Grab.y0;
            if (s_Grab.bTurned || !DragReachesThreshold(dx, dy)) return true;
            s_Grab.bTurned = true;
            if (!PlayerTurnsBlocked()) StartCountedModelTurn(DragTurn(s_Drawn.screen, s_Grab.hit, dx, dy));
            return true;
        }
        case WM_LBUTTONUP:
            ReleaseGrab();
            return true;
        case WM_CAPTURECHANGED:
            if (reinterpret_cast<HWND>(lParam) != hWnd) s_Grab.bHeld = false;
            return false;
        default:
            return false;
    }
}

void DropStickerGrab() { ReleaseGrab(); }

// --- personal bests -------------------------------------------------------------------------

void FormatSolvedLine(double fTime, int32_t nMoves, wchar_t* strLine) {
    std::string problem;
    const SolveVerdict verdict = RecordSolve(PersonalBestsPath(), fTime, nMoves, &problem);
    if (!problem.empty()) FWOutputDebugString(L"Personal bests: %s\n", Utf8ToWide(problem).c_str());

    wchar_t strTime[kHudTextLength];
    bool bNegative = false;
    FormatDuration(fTime, strTime, &bNegative);
    if (verdict.bNewBest) {
        std::swprintf(strLine, kHudTextLength, L"solved in %ls with %ld moves, new best", strTime,
                      static_cast<long>(nMoves));
    } else {
        wchar_t strBest[kHudTextLength];
        FormatDuration(verdict.record.fTime, strBest, &bNegative);
        std::swprintf(strLine, kHudTextLength, L"solved in %ls with %ld moves, best: %ls, %ld moves", strTime,
                      static_cast<long>(nMoves), strBest, static_cast<long>(verdict.record.nMoves));
    }
    strLine[kHudTextLength - 1] = L'\0';
}
