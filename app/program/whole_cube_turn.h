// Whole-cube quarter turns (cube notation x, y, z): the cube's orientation on
// screen turns by 90 degrees about the screen's horizontal, vertical or depth
// axis, animated at the turn speed. No sticker moves and no move is counted:
// what turns is the model's rotation in the camera (its world matrix).
//
// In view space (x right, y up, z away from the eye):
//   x  about the horizontal axis, the front going up      (+90 deg about x)
//   y  about the vertical axis, the front going left      (+90 deg about y)
//   z  about the line of sight, clockwise as seen         (-90 deg about z)
// and the inverse (Shift) the other way.
#pragma once

#include <cstdint>

#include "platform/base/maths.h"

enum class WholeCubeAxis : uint8_t { X, Y, Z };

struct WholeCubeTurn {
    bool bActive;
    WholeCubeAxis axis;
    bool bInverse;
    float fDone;  // radians turned so far, 0 ... pi/2
};

// The view-space rotation by fAngle radians in the sense of the notation's
// turn about the axis (a negative angle turns the inverse way).
D3DXMATRIX WholeCubeRotation(WholeCubeAxis axis, float fAngle);

// Starts a turn unless one is animating; true when it started.
bool StartWholeCubeTurn(WholeCubeTurn* pTurn, WholeCubeAxis axis, bool bInverse);

// Advances a running turn by fElapsed seconds at fSpeed radians per second
// and returns the view-space rotation of this step (the identity when no
// turn runs). The last step ends exactly at a quarter turn.
D3DXMATRIX AdvanceWholeCubeTurn(WholeCubeTurn* pTurn, float fElapsed, float fSpeed);
