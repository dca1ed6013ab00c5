// The arc ball, the cameras' shared input state and the model viewer camera.
#include <climits>
#include <cmath>

#include "common/utilities/fwmisc.h"
#include "platform/window/window.h"

namespace {

// The hooks FWSetCameraSeam installs. Value-initialised, both are null, so the fallbacks below
// apply until the framework sets them.
FWCameraSeam g_cameraSeam{};

// Seconds on the framework's clock when hooked, else the global timer's application time. It is
// used only to stamp game-pad activity.
double CameraTime() { return g_cameraSeam.getTime != nullptr ? g_cameraSeam.getTime() : FWGetGlobalTimer()->GetTime(); }
// An unset hook counts as active, so cursor recentring also works without a framework.
bool CameraWindowActive() { return g_cameraSeam.isActive == nullptr || g_cameraSeam.isActive(); }

// The button bits of the masks without MOUSE_WHEEL; used to test for and clear pressed buttons.
constexpr int kButtonBits = MOUSE_LEFT_BUTTON | MOUSE_MIDDLE_BUTTON | MOUSE_RIGHT_BUTTON;
// Each wheel notch scales the radius by this fraction. Example: radius 5 and a delta of +1 give 5
// - 1 * 5 * 0.1 = 4.5.
constexpr float kZoomPerNotch = 0.1f;
// Rotation velocity per unit of right-thumb deflection, added to the mouse part in UpdateVelocity.
constexpr float kRightThumbRotation = 0.02f;

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

D3DXMATRIX Inverse(const D3DXMATRIX& m) {
    D3DXMATRIX inv = Identity();
    D3DXMatrixInverse(&inv, nullptr, &m);
    return inv;
}

// The mouse button (as a mask bit) a button message is about, 0 for others.
int PressedButton(UINT uMsg) {
    // Double-clicks count as presses, so the second click of a fast pair still begins a drag.
    switch (uMsg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            return MOUSE_LEFT_BUTTON;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
            return MOUSE_MIDDLE_BUTTON;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK:
            return MOUSE_RIGHT_BUTTON;
        default:
            return 0;
    }
}

// The counterpart of PressedButton for release messages: the mask bit of the released button, 0
// for other messages.
int ReleasedButton(UINT uMsg) {
    switch (uMsg) {
        case WM_LBUTTONUP:
            return MOUSE_LEFT_BUTTON;
        case WM_MBUTTONUP:
            return MOUSE_MIDDLE_BUTTON;
        case WM_RBUTTONUP:
            return MOUSE_RIGHT_BUTTON;
        default:
            return 0;
    }
}

}  // namespace

// Copies both hooks; a null member brings back that member's fallback.
void FWSetCameraSeam(const FWCameraSeam& seam) { g_cameraSeam = seam; }

// --- game controllers ------------------------------------------------------------------

HRESULT FWGetGamepadState(DWORD dwPort, FW_GAMEPAD* pGamePad, bool /*bThumbstickDeadZone*/,
                          bool /*bSnapThumbstickToCardinals*/) {
    // The port is checked before the record is touched, so a port of 4 or more changes nothing.
    if (dwPort >= FW_MAX_CONTROLLERS || pGamePad == nullptr) return E_FAIL;
    // No controller library on this platform: nothing is ever connected, so
    // the raw values, dead zones and presses never change.
    const bool bWasConnected = pGamePad->bConnected;
    // Only the connection flags are written. A record that was connected reports bRemoved once;
    // the next call sees bConnected false and clears it again.
    pGamePad->bConnected = false;
    pGamePad->bInserted = false;
    pGamePad->bRemoved = bWasConnected;
    return S_OK;
}

// --- arc ball --------------------------------------------------------------------------

CD3DArcBall::CD3DArcBall() {
    // Reset gives an identity rotation and a radius fraction of 1, which SetWindow below replaces
    // with 0.9.
    Reset();
    m_vDownPt = D3DXVECTOR3(0, 0, 0);
    m_vCurrentPt = D3DXVECTOR3(0, 0, 0);
    m_Offset = {0, 0};
    m_ptLastMouse = {0, 0};
    RECT rc{0, 0, 0, 0};
    // The first window area is the foreground window's client size. When the call fails, rc stays
    // zero, and with a zero-size area OnBegin never starts a drag until SetWindow or SetOffset
    // change it.
    GetClientRect(GetForegroundWindow(), &rc);
    SetWindow(rc.right, rc.bottom, 0.9f);
}

void CD3DArcBall::Reset() {
    D3DXQuaternionIdentity(&m_qDown);
    D3DXQuaternionIdentity(&m_qNow);
    D3DXMatrixIdentity(&m_mRotation);
    D3DXMatrixIdentity(&m_mTranslation);
    D3DXMatrixIdentity(&m_mTranslationDelta);
    m_bDrag = false;
    m_fRadiusTranslation = 1.0f;
    m_fRadius = 1.0f;
}

void CD3DArcBall::SetWindow(int nWidth, int nHeight, float fRadius) {
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_fRadius = fRadius;
    m_vCenter = D3DXVECTOR2(static_cast<float>(nWidth) / 2.0f, static_cast<float>(nHeight) / 2.0f);
}

// Example with width 800, height 600, radius 0.9 and offset 0: pixel (400,300) maps to (0,0,1),
// the front of the ball. Pixel (760,300) gives x = -360/360 = -1 and lies on the rim with z 0.
// Pixel (800,300) gives x = -1.11, which is pulled back to (-1,0,0).
D3DXVECTOR3 CD3DArcBall::ScreenToVector(float fScreenPtX, float fScreenPtY) const {
    // x is mirrored: dragging right turns the model to the right.
    float x = -(fScreenPtX - static_cast<float>(m_Offset.x) - static_cast<float>(m_nWidth / 2)) /
              (static_cast<float>(m_nWidth) * m_fRadius / 2.0f);
    // y is not negated, so moving down the screen gives a positive y on the ball.
    float y = (fScreenPtY - static_cast<float>(m_Offset.y) - static_cast<float>(m_nHeight / 2)) /
              (static_cast<float>(m_nHeight) * m_fRadius / 2.0f);
    float z = 0.0f;
    const float fMag = x * x + y * y;
    // Points outside the disc are scaled onto the rim with z 0, so every returned vector has
    // length 1.
    if (fMag > 1.0f) {
        const float fScale = 1.0f / std::sqrt(fMag);
        x *= fScale;
        y *= fScale;
    } else {
        z = std::sqrt(1.0f - fMag);
    }
    return D3DXVECTOR3(x, y, z);
}

// For unit points a and b at angle θ, the result (sinθ·axis, cosθ) is a unit quaternion that turns
// by 2θ. A drag across 90° of the ball therefore turns the model by 180°.
D3DXQUATERNION CD3DArcBall::QuatFromBallPoints(const D3DXVECTOR3& vFrom, const D3DXVECTOR3& vTo) {
    const float fDot = D3DXVec3Dot(&vFrom, &vTo);
    D3DXVECTOR3 vPart;
    D3DXVec3Cross(&vPart, &vFrom, &vTo);
    return D3DXQUATERNION(vPart.x, vPart.y, vPart.z, fDot);
}

void CD3DArcBall::OnBegin(int nX, int nY) {
    // The test is half-open, covering offset to offset+width-1. A press outside leaves m_bDrag
    // false, so OnMove ignores the following moves.
    if (nX >= m_Offset.x && nX < m_Offset.x + m_nWidth && nY >= m_Offset.y && nY < m_Offset.y + m_nHeight) {
        m_bDrag = true;
        // Keeping the rotation at the start lets every move build from it afresh instead of adding
        // up the small steps of each move.
        m_qDown = m_qNow;
        m_vDownPt = ScreenToVector(static_cast<float>(nX), static_cast<float>(nY));
    }
}

void CD3DArcBall::OnMove(int nX, int nY) {
    if (!m_bDrag) return;
    m_vCurrentPt = ScreenToVector(static_cast<float>(nX), static_cast<float>(nY));
    const D3DXQUATERNION qDrag = QuatFromBallPoints(m_vDownPt, m_vCurrentPt);
    // The drag's rotation follows the rotation held at OnBegin; each move replaces m_qNow instead
    // of adding to it.
    D3DXQuaternionMultiply(&m_qNow, &m_qDown, &qDrag);
}

void CD3DArcBall::OnEnd() { m_bDrag = false; }

// Rebuilds m_mRotation from m_qNow on every call and returns the member's address, which stays
// valid as long as the ball does.
const D3DXMATRIX* CD3DArcBall::GetRotationMatrix() { return D3DXMatrixRotationQuaternion(&m_mRotation, &m_qNow); }

// --- base camera -----------------------------------------------------------------------

CBaseCamera::CBaseCamera()
    : m_GamePad{},
      m_vGamePadLeftThumb(0, 0, 0),
      m_vGamePadRightThumb(0, 0, 0),
      m_GamePadLastActive{},
      m_cKeysDown(0),
      m_aKeys{},
      m_vKeyboardDirection(0, 0, 0),
      m_ptLastMousePosition{0, 0},
      m_bMouseLButtonDown(false),
      m_bMouseMButtonDown(false),
      m_bMouseRButtonDown(false),
      m_nCurrentButtonMask(0),
      m_nMouseWheelDelta(0),
      m_vMouseDelta(0, 0),
      m_fFramesToSmoothMouseData(2.0f),
      m_fCameraYawAngle(0.0f),
      m_fCameraPitchAngle(0.0f),
      m_rcDrag{INT_MIN, INT_MIN, INT_MAX, INT_MAX},
      m_vVelocity(0, 0, 0),
      m_bMovementDrag(false),
      m_vVelocityDrag(0, 0, 0),
      m_fDragTimer(0.0f),
      m_fTotalDragTimeToZero(0.25f),
      m_vRotVelocity(0, 0),
      m_fRotationScaler(0.01f),
      m_fMoveScaler(5.0f),
      m_bInvertPitch(false),
      m_bEnablePositionMovement(true),
      m_bEnableYAxisMovement(true),
      m_bClipToBoundary(false),
      m_vMinBoundary(-1, -1, -1),
      m_vMaxBoundary(1, 1, 1) {
    // Seeds the last cursor position, so that the first mouse delta is measured from construction
    // and not from (0,0).
    GetCursorPos(&m_ptLastMousePosition);
    const D3DXVECTOR3 vEye(0, 0, 0);
    const D3DXVECTOR3 vLookAt(0, 0, 1);
    // Qualified calls, because a derived override cannot be reached during construction. Defaults:
    // eye at the origin looking along +z, a 45° field of view, aspect 1, near 1, far 1000.
    CBaseCamera::SetViewParams(&vEye, &vLookAt);
    CBaseCamera::SetProjParams(D3DX_PI / 4, 1.0f, 1.0f, 1000.0f);
}

void CBaseCamera::SetViewParams(const D3DXVECTOR3* pvEyePt, const D3DXVECTOR3* pvLookatPt) {
    if (pvEyePt == nullptr || pvLookatPt == nullptr) return;
    // Current and default points are both overwritten, so Reset returns to the points last passed
    // here.
    m_vDefaultEye = m_vEye = *pvEyePt;
    m_vDefaultLookAt = m_vLookAt = *pvLookatPt;
    const D3DXVECTOR3 vUp(0, 1, 0);
    D3DXMatrixLookAtLH(&m_mView, pvEyePt, pvLookatPt, &vUp);
    // The viewing direction is the third row of the camera's world matrix.
    const D3DXMATRIX mInvView = Inverse(m_mView);
    const D3DXVECTOR3 vZBasis(mInvView._31, mInvView._32, mInvView._33);
    // Example: eye (0,0,0) and look-at (1,0,1) give a z basis of (0.707,0,0.707), so the yaw is
    // 45° and the pitch 0. A look-at of (0,1,1) gives a pitch of -45°, because looking up makes
    // the pitch negative.
    m_fCameraYawAngle = std::atan2(vZBasis.x, vZBasis.z);
    const float fLen = std::sqrt(vZBasis.z * vZBasis.z + vZBasis.x * vZBasis.x);
    m_fCameraPitchAngle = -std::atan2(vZBasis.y, fLen);
}

void CBaseCamera::SetProjParams(float fFOV, float fAspect, float fNearPlane, float fFarPlane) {
    m_fFOV = fFOV;
    m_fAspect = fAspect;
    m_fNearPlane = fNearPlane;
    m_fFarPlane = fFarPlane;
    D3DXMatrixPerspectiveFovLH(&m_mProj, fFOV, fAspect, fNearPlane, fFarPlane);
}

void CBaseCamera::Reset() { SetViewParams(&m_vDefaultEye, &m_vDefaultLookAt); }

// Several virtual keys share one camera key and so share one state slot; W and Up together count
// as one held key.
FWCameraKey CBaseCamera::MapKey(UINT nKey) {
    switch (nKey) {
        case VK_CONTROL:
            return CAM_CONTROLDOWN;
        case VK_PRIOR:
        case 'E':
        case VK_NUMPAD9:
            return CAM_MOVE_UP;
        case VK_NEXT:
        case 'Q':
        case VK_NUMPAD3:
            return CAM_MOVE_DOWN;
        case VK_HOME:
            return CAM_RESET;
        case VK_LEFT:
        case 'A':
        case VK_NUMPAD4:
            return CAM_STRAFE_LEFT;
        case VK_UP:
        case 'W':
        case VK_NUMPAD8:
            return CAM_MOVE_FORWARD;
        case VK_RIGHT:
        case 'D':
        case VK_NUMPAD6:
            return CAM_STRAFE_RIGHT;
        case VK_DOWN:
        case 'S':
        case VK_NUMPAD2:
            return CAM_MOVE_BACKWARD;
        default:
            return CAM_UNKNOWN;
    }
}

void CBaseCamera::DropButtons() {
    // Without a pressed button nothing happens, so a capture loss with no button down does not
    // call ReleaseCapture.
    if ((m_nCurrentButtonMask & kButtonBits) == 0) return;
    m_bMouseLButtonDown = m_bMouseMButtonDown = m_bMouseRButtonDown = false;
    m_nCurrentButtonMask &= ~kButtonBits;
    ReleaseCapture();
}

LRESULT CBaseCamera::HandleMessages(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    switch (uMsg) {
        case WM_KEYDOWN: {
            const FWCameraKey key = MapKey(static_cast<UINT>(wParam));
            // Auto-repeated key-downs of a held camera key are ignored, so m_cKeysDown counts each
            // held camera key once.
            if (key != CAM_UNKNOWN && (m_aKeys[key] & CAM_KEY_IS_DOWN) == 0) {
                m_aKeys[key] = CAM_KEY_WAS_DOWN | CAM_KEY_IS_DOWN;
                ++m_cKeysDown;
            }
            break;
        }
        case WM_KEYUP: {
            const FWCameraKey key = MapKey(static_cast<UINT>(wParam));
            if (key != CAM_UNKNOWN) {
                // Only the is-down bit is cleared; the was-down bit stays set.
                m_aKeys[key] &= static_cast<BYTE>(~CAM_KEY_IS_DOWN);
                --m_cKeysDown;
            }
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONDBLCLK: {
            const POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // The default rectangle spans the whole int range, so every press counts until
            // SetDragRect narrows it. Presses outside it are not recorded, but they still capture
            // the mouse and return 1.
            if (PtInRect(&m_rcDrag, pt)) {
                const int nButton = PressedButton(uMsg);
                if (nButton == MOUSE_LEFT_BUTTON) m_bMouseLButtonDown = true;
                if (nButton == MOUSE_MIDDLE_BUTTON) m_bMouseMButtonDown = true;
                if (nButton == MOUSE_RIGHT_BUTTON) m_bMouseRButtonDown = true;
                m_nCurrentButtonMask |= nButton;
            }
            SetCapture(hWnd);
            GetCursorPos(&m_ptLastMousePosition);
            return 1;
        }
        case WM_LBUTTONUP:
        case WM_MBUTTONUP:
        case WM_RBUTTONUP: {
            const int nButton = ReleasedButton(uMsg);
            if (nButton == MOUSE_LEFT_BUTTON) m_bMouseLButtonDown = false;
            if (nButton == MOUSE_MIDDLE_BUTTON) m_bMouseMButtonDown = false;
            if (nButton == MOUSE_RIGHT_BUTTON) m_bMouseRButtonDown = false;
            m_nCurrentButtonMask &= ~nButton;
            // Capture is released only when all three buttons are up. Example: left and right
            // pressed, then left released, keeps the capture.
            if (!m_bMouseLButtonDown && !m_bMouseMButtonDown && !m_bMouseRButtonDown) ReleaseCapture();
            break;
        }
        case WM_CAPTURECHANGED:
            // lParam names the window that now holds the capture. When it is another window, the
            // releases may go elsewhere, so every button is dropped.
            if (reinterpret_cast<HWND>(lParam) != hWnd) DropButtons();
            break;
        case WM_MOUSEWHEEL:
            // Only the notches count: the wheel message's position is in
            // screen coordinates and is not used.
            m_nMouseWheelDelta = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            break;
        default:
            break;
    }
    return 0;
}

void CBaseCamera::GetInput(bool bGetKeyboardInput, bool bGetMouseInput, bool bGetGamepadInput,
                           bool bResetCursorAfterMove) {
    // Rebuilt from the held keys on every call; opposite keys cancel, so W and S together give z
    // 0.
    m_vKeyboardDirection = D3DXVECTOR3(0, 0, 0);
    if (bGetKeyboardInput) {
        if (IsKeyDown(CAM_MOVE_FORWARD)) m_vKeyboardDirection.z += 1.0f;
        if (IsKeyDown(CAM_MOVE_BACKWARD)) m_vKeyboardDirection.z -= 1.0f;
        if (m_bEnableYAxisMovement) {
            if (IsKeyDown(CAM_MOVE_UP)) m_vKeyboardDirection.y += 1.0f;
            if (IsKeyDown(CAM_MOVE_DOWN)) m_vKeyboardDirection.y -= 1.0f;
        }
        if (IsKeyDown(CAM_STRAFE_RIGHT)) m_vKeyboardDirection.x += 1.0f;
        if (IsKeyDown(CAM_STRAFE_LEFT)) m_vKeyboardDirection.x -= 1.0f;
    }

    if (bGetMouseInput) {
        POINT ptCurMouseDelta{0, 0};
        POINT ptCurMousePos;
        // If the cursor cannot be read, the delta stays 0 and the last position is kept.
        if (GetCursorPos(&ptCurMousePos)) {
            ptCurMouseDelta.x = ptCurMousePos.x - m_ptLastMousePosition.x;
            ptCurMouseDelta.y = ptCurMousePos.y - m_ptLastMousePosition.y;
            m_ptLastMousePosition = ptCurMousePos;
        }
        // Recentring happens after the delta is taken, so the next delta is measured from the
        // centre.
        if (bResetCursorAfterMove && CameraWindowActive()) {
            // Back to the centre of the monitor, so the cursor never stops at
            // an edge.
            MONITORINFO mi{};
            mi.cbSize = sizeof mi;
            if (GetMonitorInfoW(MonitorFromPoint(ptCurMousePos, MONITOR_DEFAULTTONEAREST), &mi)) {
                const POINT ptCenter{(mi.rcMonitor.left + mi.rcMonitor.right) / 2,
                                     (mi.rcMonitor.top + mi.rcMonitor.bottom) / 2};
                SetCursorPos(ptCenter.x, ptCenter.y);
                m_ptLastMousePosition = ptCenter;
            }
        }
        // Exponential smoothing. With the default of 2 frames, each new delta counts half: an old
        // value of 10 and a new delta of 20 give 15.
        const float fPercentOfNew = 1.0f / m_fFramesToSmoothMouseData;
        const float fPercentOfOld = 1.0f - fPercentOfNew;
        m_vMouseDelta.x = m_vMouseDelta.x * fPercentOfOld + static_cast<float>(ptCurMouseDelta.x) * fPercentOfNew;
        m_vMouseDelta.y = m_vMouseDelta.y * fPercentOfOld + static_cast<float>(ptCurMouseDelta.y) * fPercentOfNew;
    }

    if (bGetGamepadInput) {
        m_vGamePadLeftThumb = D3DXVECTOR3(0, 0, 0);
        m_vGamePadRightThumb = D3DXVECTOR3(0, 0, 0);
        for (DWORD i = 0; i < FW_MAX_CONTROLLERS; ++i) {
            FWGetGamepadState(i, &m_GamePad[i], true, true);
            const FW_GAMEPAD& pad = m_GamePad[i];
            // A pad counts as used when any raw value is non-zero; its time stamp picks the pad
            // below.
            if (pad.wButtons != 0 || pad.sThumbLX != 0 || pad.sThumbLY != 0 || pad.sThumbRX != 0 || pad.sThumbRY != 0 ||
                pad.bLeftTrigger != 0 || pad.bRightTrigger != 0)
                m_GamePadLastActive[i] = CameraTime();
        }
        int iMostRecent = -1;
        double fMostRecent = 0.0;
        for (DWORD i = 0; i < FW_MAX_CONTROLLERS; ++i) {
            // The strict comparison starting from 0 picks the lowest index among equal stamps, and
            // no pad while every stamp is 0.
            if (m_GamePadLastActive[i] > fMostRecent) {
                fMostRecent = m_GamePadLastActive[i];
                iMostRecent = static_cast<int>(i);
            }
        }
        // Only a connected pad contributes. A thumb's x becomes strafing and its y becomes forward
        // movement (z).
        if (iMostRecent >= 0 && m_GamePad[iMostRecent].bConnected) {
            const FW_GAMEPAD& pad = m_GamePad[iMostRecent];
            m_vGamePadLeftThumb = D3DXVECTOR3(pad.fThumbLX, 0, pad.fThumbLY);
            m_vGamePadRightThumb = D3DXVECTOR3(pad.fThumbRX, 0, pad.fThumbRY);
        }
    }
}

void CBaseCamera::UpdateVelocity(float fElapsedTime) {
    // Mouse x drives yaw and mouse y pitch. The right thumb's forward axis is subtracted, so
    // pushing it up acts like moving the mouse up, which gives a negative y delta.
    m_vRotVelocity.x = m_vMouseDelta.x * m_fRotationScaler + m_vGamePadRightThumb.x * kRightThumbRotation;
    m_vRotVelocity.y = m_vMouseDelta.y * m_fRotationScaler - m_vGamePadRightThumb.z * kRightThumbRotation;

    D3DXVECTOR3 vAccel = m_vKeyboardDirection + m_vGamePadLeftThumb;
    // Normalising makes diagonal moves as fast as straight ones: W and D give (1,0,1), which
    // becomes length 1 and then speed 5 with the default scaler.
    D3DXVec3Normalize(&vAccel, &vAccel);
    vAccel *= m_fMoveScaler;

    if (!m_bMovementDrag) {
        m_vVelocity = vAccel;
        return;
    }
    // With drag on, velocity falls off linearly to zero over m_fTotalDragTimeToZero once input
    // stops. Example: speed 5 over 0.25 s gives a drag of 20 per second, so 0.1 s later the speed
    // is 3.
    if (D3DXVec3LengthSq(&vAccel) > 0) {
        m_vVelocity = vAccel;
        m_fDragTimer = m_fTotalDragTimeToZero;
        m_vVelocityDrag = vAccel / m_fDragTimer;
    } else if (m_fDragTimer > 0) {
        m_vVelocity -= m_vVelocityDrag * fElapsedTime;
        m_fDragTimer -= fElapsedTime;
    } else {
        // Once the timer has run out, velocity is set to exactly zero; the linear step can
        // overshoot within the last frame.
        m_vVelocity = D3DXVECTOR3(0, 0, 0);
    }
}

// Each axis is clamped separately. Example: x of 3 with bounds -1 and 1 becomes 1.
void CBaseCamera::ConstrainToBoundary(D3DXVECTOR3* pV) const {
    pV->x = std::fmax(pV->x, m_vMinBoundary.x);
    pV->y = std::fmax(pV->y, m_vMinBoundary.y);
    pV->z = std::fmax(pV->z, m_vMinBoundary.z);
    pV->x = std::fmin(pV->x, m_vMaxBoundary.x);
    pV->y = std::fmin(pV->y, m_vMaxBoundary.y);
    pV->z = std::fmin(pV->z, m_vMaxBoundary.z);
}

// --- model viewer camera ---------------------------------------------------------------

CModelViewerCamera::CModelViewerCamera()
    : m_vModelCenter(0, 0, 0),
      m_mModelLastRot(Identity()),
      m_mModelRot(Identity()),
      m_mWorld(Identity()),
      m_nRotateModelButtonMask(MOUSE_LEFT_BUTTON),
      m_nZoomButtonMask(MOUSE_WHEEL),
      m_nRotateCameraButtonMask(MOUSE_RIGHT_BUTTON),
      m_bAttachCameraToModel(false),
      m_bLimitPitch(false),
      m_fRadius(5.0f),
      m_fDefaultRadius(5.0f),
      m_fMinRadius(1.0f),
      m_fMaxRadius(std::numeric_limits<float>::max()),
      m_bDragSinceLastUpdate(true),
      m_mCameraRotLast(Identity()) {
    // Keys do not move the look-at point by default, so FrameMove asks GetInput for no keyboard
    // direction.
    m_bEnablePositionMovement = false;
}

LRESULT CModelViewerCamera::HandleMessages(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    // The base records keys, buttons and the wheel first, so the masks and key states are current
    // for FrameMove. Its return value is dropped.
    CBaseCamera::HandleMessages(hWnd, uMsg, wParam, lParam);

    const int nX = GET_X_LPARAM(lParam);
    const int nY = GET_Y_LPARAM(lParam);
    // A press starts a drag on each ball whose mask holds that button; with the default masks left
    // goes to the world ball and right to the view ball. Each ball checks the point against its
    // own area.
    if (const int nPressed = PressedButton(uMsg)) {
        if (m_nRotateModelButtonMask & nPressed) m_WorldArcBall.OnBegin(nX, nY);
        if (m_nRotateCameraButtonMask & nPressed) m_ViewArcBall.OnBegin(nX, nY);
    }
    if (uMsg == WM_MOUSEMOVE) {
        // Every move goes to both balls; a ball that is not dragging ignores it.
        m_WorldArcBall.OnMove(nX, nY);
        m_ViewArcBall.OnMove(nX, nY);
    }
    if (const int nReleased = ReleasedButton(uMsg)) {
        if (m_nRotateModelButtonMask & nReleased) m_WorldArcBall.OnEnd();
        if (m_nRotateCameraButtonMask & nReleased) m_ViewArcBall.OnEnd();
    }
    // Losing the capture to another window ends the drags whose masks hold a mouse button,
    // matching the base's DropButtons.
    if (uMsg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != hWnd) {
        if (m_nRotateModelButtonMask & kButtonBits) m_WorldArcBall.OnEnd();
        if (m_nRotateCameraButtonMask & kButtonBits) m_ViewArcBall.OnEnd();
    }
    // This message range covers moves, every button message and the wheel, so any of them makes
    // the next FrameMove recompute.
    if (uMsg >= WM_MOUSEMOVE && uMsg <= WM_MOUSEWHEEL) m_bDragSinceLastUpdate = true;
    return 0;
}

void CModelViewerCamera::FrameMove(float fElapsedTime) {
    // Home resets before the early return. The held key keeps m_cKeysDown above 0, so the update
    // below runs as well.
    if (IsKeyDown(CAM_RESET)) Reset();
    if (!m_bDragSinceLastUpdate && m_cKeysDown == 0) return;
    m_bDragSinceLastUpdate = false;

    // Keyboard input only with position movement on, mouse input only while a button is down, and
    // no recentring of the cursor.
    GetInput(m_bEnablePositionMovement, m_nCurrentButtonMask != 0, true, false);
    UpdateVelocity(fElapsedTime);
    const D3DXVECTOR3 vPosDelta = m_vVelocity * fElapsedTime;

    // Each wheel notch towards the screen takes a tenth off the distance.
    if (m_nMouseWheelDelta != 0 && m_nZoomButtonMask == MOUSE_WHEEL)
        m_fRadius -= static_cast<float>(m_nMouseWheelDelta) * m_fRadius * kZoomPerNotch;
    // The limits apply after every zoom. Example: radius 1.05 and two notches give 1.05 - 2 * 1.05
    // * 0.1 = 0.84, which is raised to the minimum of 1.
    m_fRadius = std::fmin(m_fMaxRadius, m_fRadius);
    m_fRadius = std::fmax(m_fMinRadius, m_fRadius);
    // The delta is consumed here, so a notch counts only once even when FrameMove runs again.
    m_nMouseWheelDelta = 0;

    // The camera's orientation in the world: the inverse of the view ball's.
    const D3DXMATRIX mCameraRot = Inverse(*m_ViewArcBall.GetRotationMatrix());
    const D3DXVECTOR3 vLocalUp(0, 1, 0);
    const D3DXVECTOR3 vLocalAhead(0, 0, 1);
    D3DXVECTOR3 vWorldUp, vWorldAhead, vPosDeltaWorld;
    D3DXVec3TransformCoord(&vWorldUp, &vLocalUp, &mCameraRot);
    D3DXVec3TransformCoord(&vWorldAhead, &vLocalAhead, &mCameraRot);
    D3DXVec3TransformCoord(&vPosDeltaWorld, &vPosDelta, &mCameraRot);
    m_vLookAt += vPosDeltaWorld;
    if (m_bClipToBoundary) ConstrainToBoundary(&m_vLookAt);

    // The eye sits one radius behind the look-at point along the camera's ahead vector: radius 5,
    // ahead (0,0,1) and look-at at the origin give an eye at (0,0,-5).
    m_vEye = m_vLookAt - vWorldAhead * m_fRadius;
    D3DXMatrixLookAtLH(&m_mView, &m_vEye, &m_vLookAt, &vWorldUp);

    // The world ball's change since the last update, applied in view space.
    D3DXMATRIX mInvView = Inverse(m_mView);
    // Clearing the translation makes the inverse view a pure rotation, so the product below
    // changes only the orientation.
    mInvView._41 = mInvView._42 = mInvView._43 = 0;
    const D3DXMATRIX mModelLastRotInv = Inverse(m_mModelLastRot);
    const D3DXMATRIX mModelRot = *m_WorldArcBall.GetRotationMatrix();
    // The ball's change since the last update (the inverse of the last rotation times the current
    // one) is moved into view space, so a drag turns the model about the screen's axes wherever
    // the camera looks. The change is added onto m_mModelRot.
    m_mModelRot *= m_mView * mModelLastRotInv * mModelRot * mInvView;

    // With the camera attached to the model, a view-ball drag also turns the model by the camera's
    // change, unless Control is held.
    if (m_ViewArcBall.IsBeingDragged() && m_bAttachCameraToModel && !IsKeyDown(CAM_CONTROLDOWN)) {
        // The model turns with the camera.
        const D3DXMATRIX mCameraRotLastInv = Inverse(m_mCameraRotLast);
        m_mModelRot *= mCameraRotLastInv * mCameraRot;
    }
    // Both are stored on every update, so the next update applies only the change made after it.
    m_mCameraRotLast = mCameraRot;
    m_mModelLastRot = mModelRot;

    // Keep the rotation orthonormal as the products accumulate.
    D3DXVECTOR3 vX(m_mModelRot._11, m_mModelRot._12, m_mModelRot._13);
    D3DXVECTOR3 vY;
    D3DXVECTOR3 vZ(m_mModelRot._31, m_mModelRot._32, m_mModelRot._33);
    D3DXVec3Normalize(&vX, &vX);
    // The direction of x is kept, y is rebuilt from z and x, and z from x and y; the old z only
    // guides y.
    D3DXVec3Cross(&vY, &vZ, &vX);
    D3DXVec3Normalize(&vY, &vY);
    D3DXVec3Cross(&vZ, &vX, &vY);
    m_mModelRot._11 = vX.x, m_mModelRot._12 = vX.y, m_mModelRot._13 = vX.z;
    m_mModelRot._21 = vY.x, m_mModelRot._22 = vY.y, m_mModelRot._23 = vY.z;
    m_mModelRot._31 = vZ.x, m_mModelRot._32 = vZ.y, m_mModelRot._33 = vZ.z;

    // The fourth row places the model at the look-at point.
    m_mModelRot._41 = m_vLookAt.x;
    m_mModelRot._42 = m_vLookAt.y;
    m_mModelRot._43 = m_vLookAt.z;
    m_mModelRot._44 = 1.0f;
    D3DXMATRIX mTrans;
    D3DXMatrixTranslation(&mTrans, -m_vModelCenter.x, -m_vModelCenter.y, -m_vModelCenter.z);
    // Row vectors: mTrans acts first, moving the model centre to the origin, and the rotation and
    // the placement at the look-at point follow.
    m_mWorld = mTrans * m_mModelRot;
}

void CModelViewerCamera::SetViewParams(const D3DXVECTOR3* pvEyePt, const D3DXVECTOR3* pvLookatPt) {
    // With either point null nothing happens, and the radius is left as well.
    if (pvEyePt == nullptr || pvLookatPt == nullptr) return;
    CBaseCamera::SetViewParams(pvEyePt, pvLookatPt);

    // The view ball starts at the view's rotation.
    D3DXMATRIX mRotation;
    const D3DXVECTOR3 vUp(0, 1, 0);
    // Only the rotation part of this look-at matrix ends up in the quaternion.
    D3DXMatrixLookAtLH(&mRotation, pvEyePt, pvLookatPt, &vUp);
    D3DXQUATERNION quat;
    D3DXQuaternionRotationMatrix(&quat, &mRotation);
    m_ViewArcBall.SetQuatNow(quat);

    const D3DXVECTOR3 vEyeToPoint = *pvLookatPt - *pvEyePt;
    // SetRadius makes the distance both the current and the default radius, sets the limits back
    // to 1 and the float maximum, and marks the camera for update. Example: eye (0,0,-5) and
    // look-at at the origin give 5.
    SetRadius(D3DXVec3Length(&vEyeToPoint));
}

void CModelViewerCamera::SetDragRect(const RECT& rc) {
    CBaseCamera::SetDragRect(rc);
    m_WorldArcBall.SetOffset(rc.left, rc.top);
    m_ViewArcBall.SetOffset(rc.left, rc.top);
    // Both balls take the rectangle's size, with the default ball radius of 0.9.
    SetWindow(rc.right - rc.left, rc.bottom - rc.top);
}

void CModelViewerCamera::Reset() {
    // The base restores the default eye and look-at point.
    CBaseCamera::Reset();
    m_mWorld = Identity();
    m_mModelRot = Identity();
    m_mModelLastRot = Identity();
    m_mCameraRotLast = Identity();
    m_fRadius = m_fDefaultRadius;
    m_WorldArcBall.Reset();
    // Both quaternions go back to identity, so the next FrameMove looks along +z at the look-at
    // point from the default radius. Each ball's radius fraction also becomes 1 until SetWindow
    // sets it again.
    m_ViewArcBall.Reset();
}
