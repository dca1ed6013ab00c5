/*
 * Animates whole-cube quarter turns. StartWholeCubeTurn arms a WholeCubeTurn record, and each
 * later call to AdvanceWholeCubeTurn moves it on by one frame. That call returns only that frame's
 * rotation, which the caller multiplies into the model's orientation. WholeCubeRotation turns an
 * axis and a signed angle into the matrix.
 */
#include "app/program/whole_cube_turn.h"

#include <algorithm>

namespace {

constexpr float kQuarter = 1.5707964f;

}  // namespace

D3DXMATRIX WholeCubeRotation(WholeCubeAxis axis, float fAngle) {
    D3DXMATRIX m;
    switch (axis) {
        case WholeCubeAxis::X:
            D3DXMatrixRotationX(&m, fAngle);
            break;
        case WholeCubeAxis::Y:
            D3DXMatrixRotationY(&m, fAngle);
            break;
        case WholeCubeAxis::Z:
            // The angle is negated so that a positive angle turns clockwise as seen along the line
            // of sight, as the notation's z turn needs.
            D3DXMatrixRotationZ(&m, -fAngle);
            break;
    }
    return m;
}

bool StartWholeCubeTurn(WholeCubeTurn* pTurn, WholeCubeAxis axis, bool bInverse) {
    if (pTurn->bActive) return false;
    *pTurn = WholeCubeTurn{true, axis, bInverse, 0.0f};
    return true;
}

D3DXMATRIX AdvanceWholeCubeTurn(WholeCubeTurn* pTurn, float fElapsed, float fSpeed) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    if (!pTurn->bActive) return m;
    const float before = pTurn->fDone;
    // The clamp makes the last step land exactly on the quarter, and the max stops a negative
    // elapsed time from turning back. Example: done 1.5, speed 3, elapsed 0.1 clamps 1.8 to
    // 1.5707964, giving a step of about 0.0708.
    pTurn->fDone = std::min(kQuarter, before + std::max(0.0f, fElapsed * fSpeed));
    if (pTurn->fDone >= kQuarter) pTurn->bActive = false;
    const float step = pTurn->fDone - before;
    return WholeCubeRotation(pTurn->axis, pTurn->bInverse ? -step : step);
}
