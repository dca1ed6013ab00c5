// Camera, timer and media search of the framework. The camera: an arc ball
// and a model viewer camera driven by window messages. The timer: the framework's clock,
// a stoppable timer on the platform's tick source. The media search: where the
// program's data files are.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/base/maths.h"
#include "platform/base/result.h"
#include "platform/base/types.h"

class CFWTimer {
public:
    CFWTimer();

    // Time 0 is now; the timer runs afterwards, even if it was stopped.
    void Reset();
    // Cuts a stopped interval out of application time and runs.
    void Start();
    void Stop();
    // Wall-clock seconds of the tick source; runs on while stopped.
    double GetAbsoluteTime() const;
    // Application seconds since the last reset, standing still while stopped.
    double GetTime() const;
    // Seconds since the previous elapsed reading of either kind; never negative.
    double GetElapsedTime();
    // Time, absolute time (frozen while stopped) and elapsed time at once.
    void GetTimeValues(double* pfTime, double* pfAbsoluteTime, float* pfElapsedTime);
    bool IsStopped() const { return m_bTimerStopped; }

private:
    // The stop time while stopped, else the live tick count.
    int64_t GetAdjustedCurrentTime() const;

    bool m_bTimerStopped;
    int64_t m_llQPFTicksPerSec;
    int64_t m_llStopTime;
    int64_t m_llLastElapsedTime;
    int64_t m_llBaseTime;
};

// The one process-wide timer, created on first use.
CFWTimer* FWGetGlobalTimer();

// --- media search ----------------------------------------------------------------------
//
// Finds a data file the program names ("\\Data\\c111.x", "../Data/Bild1.bmp") by trying,
// in this order, the typical places relative to the current folder and to the
// program's folder, the same with "media\\" before the name, then every parent
// of the current folder and of the program's folder, with and without
// "media\\". Existence is the only test; nothing is opened.
//
// Typical places for a name L: L; ..\L; ..\..\L; <program folder>\L;
// <program folder>\..\L; <program folder>\..\..\L; <program folder>\..\<base>\L;
// <program folder>\..\..\<base>\L; <search path>L when a search path is set
// (<base> is the program file's name without its extension).
//
// Success: strDestPath holds the first candidate that exists. A candidate
// that does not fit into cchDest characters is skipped (cut, it could name
// another file). E_INVALIDARG for a null or empty name, a null buffer or a
// capacity below 10, with the buffer untouched. Not found: the buffer holds
// the name unchanged (cut to fit) and the result is FWERR_MEDIANOTFOUND.
HRESULT FWFindMediaFileCch(wchar_t* strDestPath, int cchDest, const wchar_t* strFilename);
// Sets the folder tried last among the typical places; a separator is
// appended when missing. E_INVALIDARG for null; STRSAFE_E_INSUFFICIENT_BUFFER
// (path unchanged) when it does not fit into MAX_PATH characters with its
// separator. The program never sets one.
HRESULT FWSetMediaSearchPath(const wchar_t* strPath);
// The search path, empty or ending with a separator.
const wchar_t* FWGetMediaSearchPath();

// --- game controllers ------------------------------------------------------------------

// The last state read from one game controller.
struct FW_GAMEPAD {
    WORD wButtons;
    BYTE bLeftTrigger;
    BYTE bRightTrigger;
    int16_t sThumbLX;
    int16_t sThumbLY;
    int16_t sThumbRX;
    int16_t sThumbRY;
    DWORD dwCapabilities;  // none on this platform
    bool bConnected;
    bool bInserted;  // connected at this read and not at the one before
    bool bRemoved;   // the reverse
    float fThumbRX;  // the axes as floats, value / 32767
    float fThumbRY;
    float fThumbLX;
    float fThumbLY;
    WORD wPressedButtons;  // down now and not at the last read
    bool bPressedLeftTrigger;
    bool bPressedRightTrigger;
    WORD wLastButtons;
    bool bLastLeftTrigger;
    bool bLastRightTrigger;
};

constexpr DWORD FW_MAX_CONTROLLERS = 4;

// Reads controller dwPort (0-3) into *pGamePad. This platform offers no game
// controllers: every controller reads as not connected (a record that was
// connected reads as removed once). E_FAIL for a port of 4 or more or a null
// record.
HRESULT FWGetGamepadState(DWORD dwPort, FW_GAMEPAD* pGamePad, bool bThumbstickDeadZone,
                          bool bSnapThumbstickToCardinals);

// --- arc ball --------------------------------------------------------------------------
//
// Turns mouse drags in a window area into a rotation. A point of the area maps
// to a point of a unit ball seen from the front (x mirrored, so that dragging
// right turns the model to the right); a point outside the ball goes onto its
// rim. A drag from ball point a to b rotates by the quaternion (a x b, a . b),
// after the rotation the drag began with.
class CD3DArcBall {
public:
    CD3DArcBall();

    void Reset();
    // The window area's size and the ball's radius as a fraction of half of it.
    void SetWindow(int nWidth, int nHeight, float fRadius = 0.9f);
    // Top-left corner of the window area in client pixels.
    void SetOffset(int nX, int nY) {
        m_Offset.x = nX;
        m_Offset.y = nY;
    }

    // A drag begins only inside the window area.
    void OnBegin(int nX, int nY);
    void OnMove(int nX, int nY);
    void OnEnd();

    // The rotation of the current quaternion.
    const D3DXMATRIX* GetRotationMatrix();
    bool IsBeingDragged() const { return m_bDrag; }
    D3DXQUATERNION GetQuatNow() const { return m_qNow; }
    void SetQuatNow(D3DXQUATERNION q) { m_qNow = q; }

    // The ball point of a point in client pixels.
    D3DXVECTOR3 ScreenToVector(float fScreenPtX, float fScreenPtY) const;
    // The rotation from ball point vFrom to vTo.
    static D3DXQUATERNION QuatFromBallPoints(const D3DXVECTOR3& vFrom, const D3DXVECTOR3& vTo);

protected:
    D3DXMATRIX m_mRotation;
    D3DXMATRIX m_mTranslation;
    D3DXMATRIX m_mTranslationDelta;
    POINT m_Offset;
    int m_nWidth;
    int m_nHeight;
    D3DXVECTOR2 m_vCenter;
    float m_fRadius;
    float m_fRadiusTranslation;
    D3DXQUATERNION m_qDown;
    D3DXQUATERNION m_qNow;
    bool m_bDrag;
    POINT m_ptLastMouse;
    D3DXVECTOR3 m_vDownPt;
    D3DXVECTOR3 m_vCurrentPt;
};

// --- cameras ---------------------------------------------------------------------------

// The camera keys: index into the key states of a camera.
enum FWCameraKey {
    CAM_STRAFE_LEFT = 0,
    CAM_STRAFE_RIGHT,
    CAM_MOVE_FORWARD,
    CAM_MOVE_BACKWARD,
    CAM_MOVE_UP,
    CAM_MOVE_DOWN,
    CAM_RESET,
    CAM_CONTROLDOWN,
    CAM_MAX_KEYS,
    CAM_UNKNOWN = 0xFF
};

// Mouse buttons of the button masks.
constexpr int MOUSE_LEFT_BUTTON = 0x01;
constexpr int MOUSE_MIDDLE_BUTTON = 0x02;
constexpr int MOUSE_RIGHT_BUTTON = 0x04;
constexpr int MOUSE_WHEEL = 0x08;

// Key state bits.
constexpr BYTE CAM_KEY_WAS_DOWN = 0x80;
constexpr BYTE CAM_KEY_IS_DOWN = 0x01;

// Input state shared by the cameras: keys, mouse buttons and wheel, game
// pads, the eye and look-at points, the view and the projection.
// Matrices are row-vector and left-handed (platform/base/maths.h).
// What the cameras read from the framework that runs them: its clock
// (seconds) and whether its window is active (an inactive window keeps the
// cursor where it is). The framework core fills it; unset, the clock is the
// global timer's and the window counts as active.
struct FWCameraSeam {
    double (*getTime)() = nullptr;
    bool (*isActive)() = nullptr;
};
void FWSetCameraSeam(const FWCameraSeam& seam);

class CBaseCamera {
public:
    CBaseCamera();
    virtual ~CBaseCamera() = default;

    // Records keys, buttons (capturing the mouse for hWnd on a press and
    // releasing it when no button is left down) and the wheel. Returns 1 for
    // a button press, else 0.
    virtual LRESULT HandleMessages(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual void FrameMove(float fElapsedTime) = 0;
    // Back to the default eye and look-at point.
    virtual void Reset();
    // Eye and look-at point (either null: nothing); they become the defaults.
    virtual void SetViewParams(const D3DXVECTOR3* pvEyePt, const D3DXVECTOR3* pvLookatPt);
    virtual void SetProjParams(float fFOV, float fAspect, float fNearPlane, float fFarPlane);
    // Button presses outside the rectangle (client pixels) are not tracked.
    virtual void SetDragRect(const RECT& rc) { m_rcDrag = rc; }
    // The camera key of a virtual key, CAM_UNKNOWN when it has none.
    virtual FWCameraKey MapKey(UINT nKey);

    void SetDrag(bool bMovementDrag, float fTotalDragTimeToZero = 0.25f) {
        m_bMovementDrag = bMovementDrag;
        m_fTotalDragTimeToZero = fTotalDragTimeToZero;
    }
    void SetEnableYAxisMovement(bool bEnableYAxisMovement) { m_bEnableYAxisMovement = bEnableYAxisMovement; }
    void SetEnablePositionMovement(bool bEnablePositionMovement) {
        m_bEnablePositionMovement = bEnablePositionMovement;
    }
    void SetClipToBoundary(bool bClipToBoundary, const D3DXVECTOR3* pvMinBoundary, const D3DXVECTOR3* pvMaxBoundary) {
        m_bClipToBoundary = bClipToBoundary;
        if (pvMinBoundary) m_vMinBoundary = *pvMinBoundary;
        if (pvMaxBoundary) m_vMaxBoundary = *pvMaxBoundary;
    }

    const D3DXMATRIX* GetViewMatrix() const { return &m_mView; }
    const D3DXMATRIX* GetProjMatrix() const { return &m_mProj; }
    const D3DXVECTOR3* GetEyePt() const { return &m_vEye; }
    const D3DXVECTOR3* GetLookAtPt() const { return &m_vLookAt; }
    float GetNearClip() const { return m_fNearPlane; }
    float GetFarClip() const { return m_fFarPlane; }
    int GetNumberOfKeysDown() const { return m_cKeysDown; }
    bool IsKeyDown(FWCameraKey key) const { return key < CAM_MAX_KEYS && (m_aKeys[key] & CAM_KEY_IS_DOWN) != 0; }
    bool IsMouseLButtonDown() const { return m_bMouseLButtonDown; }
    bool IsMouseMButtonDown() const { return m_bMouseMButtonDown; }
    bool IsMouseRButtonDown() const { return m_bMouseRButtonDown; }

protected:
    // Keyboard direction, smoothed mouse delta and game-pad thumbs.
    void GetInput(bool bGetKeyboardInput, bool bGetMouseInput, bool bGetGamepadInput, bool bResetCursorAfterMove);
    void UpdateVelocity(float fElapsedTime);
    void ConstrainToBoundary(D3DXVECTOR3* pV) const;
    // Clears the button flags and bits and releases the capture, when a
    // button was down.
    void DropButtons();

    D3DXMATRIX m_mView;
    D3DXMATRIX m_mProj;
    FW_GAMEPAD m_GamePad[FW_MAX_CONTROLLERS];
    D3DXVECTOR3 m_vGamePadLeftThumb;
    D3DXVECTOR3 m_vGamePadRightThumb;
    double m_GamePadLastActive[FW_MAX_CONTROLLERS];
    int m_cKeysDown;
    BYTE m_aKeys[CAM_MAX_KEYS];
    D3DXVECTOR3 m_vKeyboardDirection;
    POINT m_ptLastMousePosition;
    bool m_bMouseLButtonDown;
    bool m_bMouseMButtonDown;
    bool m_bMouseRButtonDown;
    int m_nCurrentButtonMask;
    int m_nMouseWheelDelta;
    D3DXVECTOR2 m_vMouseDelta;
    float m_fFramesToSmoothMouseData;
    D3DXVECTOR3 m_vDefaultEye;
    D3DXVECTOR3 m_vDefaultLookAt;
    D3DXVECTOR3 m_vEye;
    D3DXVECTOR3 m_vLookAt;
    float m_fCameraYawAngle;
    float m_fCameraPitchAngle;
    RECT m_rcDrag;
    D3DXVECTOR3 m_vVelocity;
    bool m_bMovementDrag;
    D3DXVECTOR3 m_vVelocityDrag;
    float m_fDragTimer;
    float m_fTotalDragTimeToZero;
    D3DXVECTOR2 m_vRotVelocity;
    float m_fFOV;
    float m_fAspect;
    float m_fNearPlane;
    float m_fFarPlane;
    float m_fRotationScaler;
    float m_fMoveScaler;
    bool m_bInvertPitch;
    bool m_bEnablePositionMovement;
    bool m_bEnableYAxisMovement;
    bool m_bClipToBoundary;
    D3DXVECTOR3 m_vMinBoundary;
    D3DXVECTOR3 m_vMaxBoundary;
};

// The model viewer camera: the left button turns the model (world arc ball),
// the right button turns the camera around the look-at point (view arc
// ball), the wheel moves the eye nearer or farther; Home resets. Keyboard
// movement of the look-at point is off.
class CModelViewerCamera : public CBaseCamera {
public:
    CModelViewerCamera();

    // The base, then the arc balls. Always returns 0.
    LRESULT HandleMessages(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    // Turns the input since the last call into the world and view matrices;
    // does nothing unless something was dragged or a camera key is held.
    void FrameMove(float fElapsedTime) override;
    // The defaults again; the camera then looks along +z at the default
    // look-at point from the default distance, and the model is unrotated.
    void Reset() override;
    // Also turns the view arc ball to the view and makes the distance the
    // radius (minimum 1, no maximum).
    void SetViewParams(const D3DXVECTOR3* pvEyePt, const D3DXVECTOR3* pvLookatPt) override;
    // Both arc balls take the rectangle as their window area.
    void SetDragRect(const RECT& rc) override;

    void SetButtonMasks(int nRotateModelButtonMask = MOUSE_LEFT_BUTTON, int nZoomButtonMask = MOUSE_WHEEL,
                        int nRotateCameraButtonMask = MOUSE_RIGHT_BUTTON) {
        m_nRotateModelButtonMask = nRotateModelButtonMask;
        m_nZoomButtonMask = nZoomButtonMask;
        m_nRotateCameraButtonMask = nRotateCameraButtonMask;
    }
    void SetAttachCameraToModel(bool bEnable = false) { m_bAttachCameraToModel = bEnable; }
    // Both arc balls' window sizes and ball radius.
    void SetWindow(int nWidth, int nHeight, float fArcballRadius = 0.9f) {
        m_WorldArcBall.SetWindow(nWidth, nHeight, fArcballRadius);
        m_ViewArcBall.SetWindow(nWidth, nHeight, fArcballRadius);
    }
    // The distance becomes fDefaultRadius and the limits the others.
    void SetRadius(float fDefaultRadius = 5.0f, float fMinRadius = 1.0f,
                   float fMaxRadius = std::numeric_limits<float>::max()) {
        m_fDefaultRadius = m_fRadius = fDefaultRadius;
        m_fMinRadius = fMinRadius;
        m_fMaxRadius = fMaxRadius;
        m_bDragSinceLastUpdate = true;
    }
    void SetModelCenter(D3DXVECTOR3 vModelCenter) { m_vModelCenter = vModelCenter; }

    const D3DXMATRIX* GetWorldMatrix() const { return &m_mWorld; }
    float GetRadius() const { return m_fRadius; }

protected:
    CD3DArcBall m_WorldArcBall;
    CD3DArcBall m_ViewArcBall;
    D3DXVECTOR3 m_vModelCenter;
    D3DXMATRIX m_mModelLastRot;
    D3DXMATRIX m_mModelRot;
    D3DXMATRIX m_mWorld;
    int m_nRotateModelButtonMask;
    int m_nZoomButtonMask;
    int m_nRotateCameraButtonMask;
    bool m_bAttachCameraToModel;
    bool m_bLimitPitch;
    float m_fRadius;
    float m_fDefaultRadius;
    float m_fMinRadius;
    float m_fMaxRadius;
    bool m_bDragSinceLastUpdate;
    D3DXMATRIX m_mCameraRotLast;
};
