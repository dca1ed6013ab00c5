// The arc ball and the model viewer camera, driven by synthetic messages
// (no window: the capture calls have nothing to capture). Expected numbers
// are worked out by hand from the ball mapping: in a 200 x 200 area with
// radius 1, the pixel (100 + 60, 100) is the ball point (-0.6, 0, 0.8), and a
// drag to it from the centre is the quaternion (0, -0.6, 0, 0.8): a turn
// about the view's y axis with cosine 0.28 and sine -0.96.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/utilities/fwmisc.h"
#include "platform/window/window.h"
#include "support/allocation_counter.h"

namespace {

constexpr float kTol = 1e-5f;

void ExpectMatrixNear(const D3DXMATRIX& got, const D3DXMATRIX& want, float tol = kTol) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(got.m[r][c], want.m[r][c], tol) << "_" << r + 1 << c + 1;
}

void ExpectVectorNear(const D3DXVECTOR3& got, const D3DXVECTOR3& want, float tol = kTol) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

void ExpectQuatNear(const D3DXQUATERNION& got, const D3DXQUATERNION& want) {
    EXPECT_NEAR(got.x, want.x, kTol);
    EXPECT_NEAR(got.y, want.y, kTol);
    EXPECT_NEAR(got.z, want.z, kTol);
    EXPECT_NEAR(got.w, want.w, kTol);
}

// A turn about y given by its cosine and sine (positive takes +z to +x).
D3DXMATRIX TurnY(float c, float s) { return D3DXMATRIX(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1); }

// A turn about x given by its cosine and sine (positive takes +y to +z).
D3DXMATRIX TurnX(float c, float s) { return D3DXMATRIX(1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1); }

// a then b, in row-vector form (p a b).
D3DXMATRIX Then(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &a, &b);
    return m;
}

// The drag right from the centre (about -y) and then the drag up from the
// centre (about +x), as one quaternion: the first rotation followed by the
// second, q2 q1 in Hamilton's product, worked out by hand:
// w = 0.8 * 0.8 - 0, v = 0.8 (0, -0.6, 0) + 0.8 (0.6, 0, 0) + (0.6, 0, 0) x (0, -0.6, 0).
const D3DXQUATERNION kRightThenUp(0.48f, -0.48f, -0.36f, 0.64f);

D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

// --- arc ball ----------------------------------------------------------------------------

TEST(ArcBall, DragsTurnByTwiceTheAngleBetweenTheirBallPoints) {
    struct Case {
        const char* what;
        float radius;
        POINT from, to;
        D3DXQUATERNION want;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"right: about -y", 1.0f, {100, 100}, {160, 100}, {0, -0.6f, 0, 0.8f}},
        {"up: about +x", 1.0f, {100, 100}, {100, 40}, {0.6f, 0, 0, 0.8f}},
        {"from the centre past the rim ends on the rim", 0.5f, {100, 100}, {1000, 100}, {0, -1, 0, 0}},
        {"along the rim: about the viewing axis", 0.5f, {190, 100}, {190, 190}, {0, 0, -h, h}},
        {"begun outside the area: no drag", 1.0f, {250, 100}, {160, 100}, {0, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CD3DArcBall ball;
        ball.SetWindow(200, 200, c.radius);
        ball.OnBegin(c.from.x, c.from.y);
        ball.OnMove(c.to.x, c.to.y);
        ExpectQuatNear(ball.GetQuatNow(), c.want);
    }
}

TEST(ArcBall, PointsOutsideTheBallLieOnItsRimAndTheOffsetShiftsTheArea) {
    CD3DArcBall ball;
    ball.SetWindow(200, 100, 0.5f);
    ball.SetOffset(10, 20);
    // Centre (110, 70); half-extents 50 and 25 pixels.
    ExpectVectorNear(ball.ScreenToVector(110, 70), D3DXVECTOR3(0, 0, 1));
    ExpectVectorNear(ball.ScreenToVector(140, 70), D3DXVECTOR3(-0.6f, 0, 0.8f));
    ExpectVectorNear(ball.ScreenToVector(110, 90), D3DXVECTOR3(0, 0.8f, 0.6f));
    ExpectVectorNear(ball.ScreenToVector(10, 70), D3DXVECTOR3(1, 0, 0));
    const float h = std::sqrt(0.5f);
    ExpectVectorNear(ball.ScreenToVector(260, 145), D3DXVECTOR3(-h, h, 0));
}

TEST(ArcBall, ASecondDragContinuesFromTheFirstAndTheMatrixIsItsRotation) {
    CD3DArcBall ball;
    ball.SetWindow(200, 200, 1.0f);
    ball.OnBegin(100, 100);
    ball.OnMove(160, 100);
    ball.OnEnd();
    EXPECT_FALSE(ball.IsBeingDragged());
    ball.OnMove(100, 40);  // not dragging: ignored
    ExpectMatrixNear(*ball.GetRotationMatrix(), TurnY(0.28f, -0.96f));
    // The second drag goes along another axis (up: about +x), so the order
    // of the product shows: the first turn, then the second.
    ball.OnBegin(100, 100);
    EXPECT_TRUE(ball.IsBeingDragged());
    ball.OnMove(100, 40);
    ExpectQuatNear(ball.GetQuatNow(), kRightThenUp);
    ExpectMatrixNear(*ball.GetRotationMatrix(), Then(TurnY(0.28f, -0.96f), TurnX(0.28f, 0.96f)));
    ball.Reset();
    ExpectMatrixNear(*ball.GetRotationMatrix(), Identity());
}

// --- model viewer camera -----------------------------------------------------------------

// A camera on a 200 x 200 window with ball radius 1, looking from (0, 0, -10)
// at the origin (its view has no rotation, so view space is world space).
class ModelViewer : public ::testing::Test {
protected:
    void SetUp() override {
        camera.SetWindow(200, 200, 1.0f);
        View(D3DXVECTOR3(0, 0, -10));
    }
    void View(const D3DXVECTOR3& eye) {
        const D3DXVECTOR3 at(0, 0, 0);
        camera.SetViewParams(&eye, &at);
        camera.FrameMove(0);
    }
    LRESULT Send(UINT msg, int x = 0, int y = 0, WPARAM wParam = 0) {
        return camera.HandleMessages(nullptr, msg, wParam, MAKELPARAM(x, y));
    }
    void Key(UINT msg, UINT vk) { camera.HandleMessages(nullptr, msg, vk, 0); }
    void Wheel(int delta) { camera.HandleMessages(nullptr, WM_MOUSEWHEEL, MAKEWPARAM(0, delta), MAKELPARAM(900, 700)); }
    // Press, move and (when release) let go, with a frame move before the release.
    void Drag(UINT down, UINT up, POINT from, POINT to, bool release = true) {
        Send(down, from.x, from.y);
        Send(WM_MOUSEMOVE, to.x, to.y);
        camera.FrameMove(1.0f / 60);
        if (release) Send(up, to.x, to.y);
    }
    D3DXVECTOR3 Translation() const {
        const D3DXMATRIX& w = *camera.GetWorldMatrix();
        return D3DXVECTOR3(w._41, w._42, w._43);
    }

    CModelViewerCamera camera;
};

TEST_F(ModelViewer, TheProgramsSetUpLooksFromTheEyeAtDistanceRoot132) {
    View(D3DXVECTOR3(4, 4, -10));
    EXPECT_NEAR(camera.GetRadius(), std::sqrt(132.0f), kTol);
    ExpectVectorNear(*camera.GetEyePt(), D3DXVECTOR3(4, 4, -10), 1e-4f);
    ExpectVectorNear(*camera.GetLookAtPt(), D3DXVECTOR3(0, 0, 0));
    // The origin is straight ahead at the radius; the eye is the view's origin.
    D3DXVECTOR3 origin(0, 0, 0), eye(4, 4, -10), p;
    D3DXVec3TransformCoord(&p, &origin, camera.GetViewMatrix());
    ExpectVectorNear(p, D3DXVECTOR3(0, 0, std::sqrt(132.0f)), 1e-4f);
    D3DXVec3TransformCoord(&p, &eye, camera.GetViewMatrix());
    ExpectVectorNear(p, D3DXVECTOR3(0, 0, 0), 1e-4f);
    ExpectMatrixNear(*camera.GetWorldMatrix(), Identity());

    // Projection: cot(fov / 2) / aspect and cot(fov / 2) on the diagonal.
    camera.SetProjParams(D3DX_PI / 4, 1.5f, 0.1f, 100.0f);
    const float cot = 1.0f / std::tan(D3DX_PI / 8);
    EXPECT_NEAR(camera.GetProjMatrix()->_11, cot / 1.5f, kTol);
    EXPECT_NEAR(camera.GetProjMatrix()->_22, cot, kTol);
    EXPECT_EQ(camera.GetNearClip(), 0.1f);
    EXPECT_EQ(camera.GetFarClip(), 100.0f);
}

TEST_F(ModelViewer, EachWheelNotchTowardsTheScreenTakesATenthOffTheDistanceWithinItsLimits) {
    struct Case {
        const char* what;
        float maxRadius;
        std::vector<std::vector<int>> frames;  // the wheel messages before each frame move
        float radius;
    };
    const Case cases[] = {
        {"one notch in", 1e30f, {{120}}, 9.0f},
        {"one notch out", 1e30f, {{-120}}, 11.0f},
        {"two notches at once", 1e30f, {{240}}, 8.0f},
        {"two frames of one notch", 1e30f, {{120}, {120}}, 8.1f},
        {"less than a notch", 1e30f, {{60}}, 10.0f},
        {"never nearer than 1", 1e30f, {{2400}}, 1.0f},
        {"never farther than the maximum", 12.0f, {{-240}, {-240}}, 12.0f},
        // Every message of a frame counts, and what is left of a notch waits
        // for the next messages.
        {"ten messages of 36 in one frame", 1e30f, {{36, 36, 36, 36, 36, 36, 36, 36, 36, 36}}, 7.0f},
        {"two messages of one notch in one frame", 1e30f, {{120, 120}}, 8.0f},
        {"two halves in two frames", 1e30f, {{60}, {60}}, 9.0f},
        {"two halves out in two frames", 1e30f, {{-60}, {-60}}, 11.0f},
        {"a remainder keeps through frames without wheel", 1e30f, {{100}, {}, {}, {20}}, 9.0f},
        {"a half in and a half out", 1e30f, {{60}, {-60}, {60}}, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera = CModelViewerCamera();
        SetUp();
        camera.SetRadius(10.0f, 1.0f, c.maxRadius);
        for (const std::vector<int>& frame : c.frames) {
            for (int delta : frame) Wheel(delta);
            // A frame without wheel messages: something else moved.
            if (frame.empty()) Send(WM_MOUSEMOVE, 5, 5);
            camera.FrameMove(1.0f / 60);
        }
        EXPECT_NEAR(camera.GetRadius(), c.radius, 1e-5f);
        ExpectVectorNear(*camera.GetEyePt(), D3DXVECTOR3(0, 0, -c.radius), 1e-5f);
    }
}

TEST_F(ModelViewer, ATurnInViewSpaceTurnsTheModelAboutTheScreensAxes) {
    // From the program's eye the view is turned; a quarter about the view's
    // x axis takes the side facing the viewer to the top of the screen.
    View(D3DXVECTOR3(4, 4, -10));
    D3DXMATRIX quarter;
    D3DXMatrixRotationX(&quarter, D3DX_PI / 2);
    camera.RotateModelInView(quarter);
    // The model direction that pointed at the eye now points up on screen.
    D3DXVECTOR3 toEye(4, 4, -10), p;
    D3DXVec3Normalize(&toEye, &toEye);
    D3DXMATRIX mWorldView = *camera.GetWorldMatrix() * *camera.GetViewMatrix();
    mWorldView._41 = mWorldView._42 = mWorldView._43 = 0;
    D3DXVec3TransformNormal(&p, &toEye, &mWorldView);
    ExpectVectorNear(p, D3DXVECTOR3(0, 1, 0), 1e-5f);
    // A drag goes on from the turned model, and nothing moves the look-at point.
    const D3DXMATRIX turned = *camera.GetWorldMatrix();
    camera.FrameMove(1.0f / 60);
    ExpectMatrixNear(*camera.GetWorldMatrix(), turned);
    ExpectVectorNear(Translation(), D3DXVECTOR3(0, 0, 0));
}

TEST_F(ModelViewer, LeftDragTurnsTheModelAndASecondDragContinues) {
    Drag(WM_LBUTTONDOWN, WM_LBUTTONUP, {100, 100}, {160, 100});
    ExpectMatrixNear(*camera.GetWorldMatrix(), TurnY(0.28f, -0.96f));
    // The front of the model turns to the right, the eye stays.
    D3DXVECTOR3 front(0, 0, -1), p;
    D3DXVec3TransformNormal(&p, &front, camera.GetWorldMatrix());
    ExpectVectorNear(p, D3DXVECTOR3(0.96f, 0, -0.28f));
    ExpectVectorNear(*camera.GetEyePt(), D3DXVECTOR3(0, 0, -10));

    // A second drag along another axis (up: about the view's x axis)
    // continues from the first: the first turn, then the second.
    Drag(WM_LBUTTONDOWN, WM_LBUTTONUP, {100, 100}, {100, 40});
    ExpectMatrixNear(*camera.GetWorldMatrix(), Then(TurnY(0.28f, -0.96f), TurnX(0.28f, 0.96f)));
    D3DXVec3TransformNormal(&p, &front, camera.GetWorldMatrix());
    ExpectVectorNear(p, D3DXVECTOR3(0.96f, 0.96f * 0.28f, -0.28f * 0.28f));
}

TEST_F(ModelViewer, WithTheProgramsEyeALeftDragTurnsTheModelAboutTheViewsVerticalAxis) {
    View(D3DXVECTOR3(4, 4, -10));
    Drag(WM_LBUTTONDOWN, WM_LBUTTONUP, {100, 100}, {160, 100});
    // The view's up axis in the world is fixed; the view's right axis turns
    // by the drag's angle (cosine 0.28) towards the viewing direction.
    D3DXMATRIX cameraWorld;
    D3DXMatrixInverse(&cameraWorld, nullptr, camera.GetViewMatrix());
    const D3DXVECTOR3 right(cameraWorld._11, cameraWorld._12, cameraWorld._13);
    const D3DXVECTOR3 up(cameraWorld._21, cameraWorld._22, cameraWorld._23);
    const D3DXVECTOR3 ahead(cameraWorld._31, cameraWorld._32, cameraWorld._33);
    D3DXVECTOR3 p;
    D3DXVec3TransformNormal(&p, &up, camera.GetWorldMatrix());
    ExpectVectorNear(p, up);
    D3DXVec3TransformNormal(&p, &right, camera.GetWorldMatrix());
    EXPECT_NEAR(D3DXVec3Dot(&p, &right), 0.28f, kTol);
    EXPECT_NEAR(D3DXVec3Dot(&p, &ahead), 0.96f, kTol);
}

TEST_F(ModelViewer, RightDragTurnsTheCameraAndWithAttachToModelTheModelWithIt) {
    struct Case {
        const char* what;
        bool attach, control;
        D3DXMATRIX world;
    };
    // The camera turns by the inverse of the view ball: its ahead axis
    // becomes (0.96, 0, 0.28).
    const Case cases[] = {
        {"alone: the model keeps its place in the world", false, false, Identity()},
        {"attached: the model turns with the camera", true, false, TurnY(0.28f, 0.96f)},
        {"attached with Ctrl held: alone again", true, true, Identity()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        camera.Reset();
        camera.SetAttachCameraToModel(c.attach);
        if (c.control) Key(WM_KEYDOWN, VK_CONTROL);
        Drag(WM_RBUTTONDOWN, WM_RBUTTONUP, {100, 100}, {160, 100});
        if (c.control) Key(WM_KEYUP, VK_CONTROL);
        ExpectVectorNear(*camera.GetEyePt(), D3DXVECTOR3(-9.6f, 0, -2.8f));
        ExpectVectorNear(*camera.GetLookAtPt(), D3DXVECTOR3(0, 0, 0));
        ExpectMatrixNear(*camera.GetWorldMatrix(), c.world);
    }
}

TEST_F(ModelViewer, MouseButtonsFollowTheirMasks) {
    camera.SetButtonMasks(MOUSE_RIGHT_BUTTON, MOUSE_WHEEL, MOUSE_LEFT_BUTTON);
    Drag(WM_RBUTTONDOWN, WM_RBUTTONUP, {100, 100}, {160, 100});
    ExpectMatrixNear(*camera.GetWorldMatrix(), TurnY(0.28f, -0.96f));
    // A zoom mask other than the wheel alone: the wheel does nothing.
    camera.SetButtonMasks(MOUSE_LEFT_BUTTON, MOUSE_WHEEL | MOUSE_MIDDLE_BUTTON, MOUSE_RIGHT_BUTTON);
    Wheel(120);
    camera.FrameMove(1.0f / 60);
    EXPECT_EQ(camera.GetRadius(), 10.0f);
}

TEST(CameraKeys, TheKeyTableMapsEachKey) {
    struct Case {
        UINT vk;
        FWCameraKey key;
    };
    const Case cases[] = {
        {VK_CONTROL, CAM_CONTROLDOWN},
        {VK_PRIOR, CAM_MOVE_UP},
        {'E', CAM_MOVE_UP},
        {VK_NUMPAD9, CAM_MOVE_UP},
        {VK_NEXT, CAM_MOVE_DOWN},
        {'Q', CAM_MOVE_DOWN},
        {VK_NUMPAD3, CAM_MOVE_DOWN},
        {VK_HOME, CAM_RESET},
        {VK_LEFT, CAM_STRAFE_LEFT},
        {'A', CAM_STRAFE_LEFT},
        {VK_NUMPAD4, CAM_STRAFE_LEFT},
        {VK_UP, CAM_MOVE_FORWARD},
        {'W', CAM_MOVE_FORWARD},
        {VK_NUMPAD8, CAM_MOVE_FORWARD},
        {VK_RIGHT, CAM_STRAFE_RIGHT},
        {'D', CAM_STRAFE_RIGHT},
        {VK_NUMPAD6, CAM_STRAFE_RIGHT},
        {VK_DOWN, CAM_MOVE_BACKWARD},
        {'S', CAM_MOVE_BACKWARD},
        {VK_NUMPAD2, CAM_MOVE_BACKWARD},
        {VK_SHIFT, CAM_UNKNOWN},
        {VK_END, CAM_UNKNOWN},
        {'Z', CAM_UNKNOWN},
        {VK_NUMPAD5, CAM_UNKNOWN},
    };
    CModelViewerCamera camera;
    for (const Case& c : cases) EXPECT_EQ(camera.MapKey(c.vk), c.key) << "key " << c.vk;
}

TEST_F(ModelViewer, AHeldKeyRecomputesEveryFrameWithoutMovingTheLookAtPoint) {
    // Nothing dragged and no key down: the matrices stay as they are.
    camera.SetModelCenter(D3DXVECTOR3(1, 2, 3));
    camera.FrameMove(0.5f);
    ExpectVectorNear(Translation(), D3DXVECTOR3(0, 0, 0));

    for (UINT vk : {UINT('W'), UINT('A'), UINT('S'), UINT('D'), VK_LEFT, VK_UP, VK_PRIOR, VK_NEXT, VK_CONTROL}) {
        SCOPED_TRACE(vk);
        camera.SetModelCenter(D3DXVECTOR3(1, 2, 3));
        Key(WM_KEYDOWN, vk);
        Key(WM_KEYDOWN, vk);  // a repeat counts once
        EXPECT_EQ(camera.GetNumberOfKeysDown(), 1);
        for (int frame = 0; frame < 3; ++frame) camera.FrameMove(0.5f);
        ExpectVectorNear(Translation(), D3DXVECTOR3(-1, -2, -3));
        ExpectVectorNear(*camera.GetLookAtPt(), D3DXVECTOR3(0, 0, 0));
        ExpectVectorNear(*camera.GetEyePt(), D3DXVECTOR3(0, 0, -10));
        Key(WM_KEYUP, vk);
        EXPECT_EQ(camera.GetNumberOfKeysDown(), 0);
        camera.SetModelCenter(D3DXVECTOR3(0, 0, 0));
        camera.FrameMove(0.5f);
        SCOPED_TRACE("no key held: not recomputed");
        ExpectVectorNear(Translation(), D3DXVECTOR3(-1, -2, -3));
    }
}

TEST_F(ModelViewer, WithPositionMovementOnTheKeysMoveTheLookAtPointAtTheMoveSpeed) {
    camera.SetEnablePositionMovement(true);
    Key(WM_KEYDOWN, 'W');
    camera.FrameMove(0.5f);  // 5 units a second, along the view
    ExpectVectorNear(*camera.GetLookAtPt(), D3DXVECTOR3(0, 0, 2.5f));
    ExpectVectorNear(*camera.GetEyePt(), D3DXVECTOR3(0, 0, -7.5f));
    Key(WM_KEYDOWN, 'D');  // diagonal: still 5 units a second
    camera.FrameMove(0.5f);
    const float d = 2.5f * std::sqrt(0.5f);
    ExpectVectorNear(*camera.GetLookAtPt(), D3DXVECTOR3(d, 0, 2.5f + d));
    const D3DXVECTOR3 lo(-1, -1, -1), hi(1, 1, 1);
    camera.SetClipToBoundary(true, &lo, &hi);
    camera.FrameMove(0.5f);
    ExpectVectorNear(*camera.GetLookAtPt(), D3DXVECTOR3(1, 0, 1));
}

TEST_F(ModelViewer, AKeyReleasedThatWasNeverPressedKeepsTheCameraRecomputing) {
    Key(WM_KEYUP, 'W');
    EXPECT_EQ(camera.GetNumberOfKeysDown(), -1);
    camera.SetModelCenter(D3DXVECTOR3(1, 0, 0));
    camera.FrameMove(0.1f);
    ExpectVectorNear(Translation(), D3DXVECTOR3(-1, 0, 0));
}

TEST_F(ModelViewer, HomeResetsToLookAlongZFromTheDefaultDistanceWithTheModelUnrotated) {
    View(D3DXVECTOR3(4, 4, -10));
    Drag(WM_LBUTTONDOWN, WM_LBUTTONUP, {100, 100}, {160, 130});
    Drag(WM_RBUTTONDOWN, WM_RBUTTONUP, {100, 100}, {70, 120});
    Wheel(240);
    camera.FrameMove(0.1f);
    ASSERT_LT(camera.GetRadius(), 10.0f);

    const float r = std::sqrt(132.0f);
    Key(WM_KEYDOWN, VK_HOME);
    camera.FrameMove(0.1f);
    EXPECT_NEAR(camera.GetRadius(), r, 1e-4f);
    ExpectVectorNear(*camera.GetEyePt(), D3DXVECTOR3(0, 0, -r), 1e-4f);
    ExpectVectorNear(*camera.GetLookAtPt(), D3DXVECTOR3(0, 0, 0));
    ExpectMatrixNear(*camera.GetWorldMatrix(), Identity());
    Key(WM_KEYUP, VK_HOME);

    // A drag after the reset starts from the unrotated model.
    Drag(WM_LBUTTONDOWN, WM_LBUTTONUP, {100, 100}, {160, 100});
    ExpectMatrixNear(*camera.GetWorldMatrix(), TurnY(0.28f, -0.96f));

    // Reset() does the same at once.
    camera.Reset();
    camera.FrameMove(0);
    ExpectVectorNear(*camera.GetEyePt(), D3DXVECTOR3(0, 0, -r), 1e-4f);
    ExpectMatrixNear(*camera.GetWorldMatrix(), Identity());
}

TEST_F(ModelViewer, PressesOutsideTheDragRectangleAreNotTrackedAndItIsTheBallsArea) {
    RECT rc{50, 50, 250, 250};
    camera.SetDragRect(rc);
    Send(WM_LBUTTONDOWN, 20, 20);
    EXPECT_FALSE(camera.IsMouseLButtonDown());
    Send(WM_MOUSEMOVE, 210, 150);
    camera.FrameMove(0);
    Send(WM_LBUTTONUP, 210, 150);
    ExpectMatrixNear(*camera.GetWorldMatrix(), Identity());
    // The rectangle is a 200 x 200 area at (50, 50), with ball radius 0.9.
    Send(WM_LBUTTONDOWN, 150, 150);
    EXPECT_TRUE(camera.IsMouseLButtonDown());
    Send(WM_MOUSEMOVE, 150 + 54, 150);  // ball point (-0.6, 0, 0.8)
    camera.FrameMove(0);
    Send(WM_LBUTTONUP, 150 + 54, 150);
    EXPECT_FALSE(camera.IsMouseLButtonDown());
    ExpectMatrixNear(*camera.GetWorldMatrix(), TurnY(0.28f, -0.96f));
}

// Base camera behaviour on its own (FrameMove does nothing here).
class PlainCamera : public CBaseCamera {
public:
    void FrameMove(float) override {}
};

TEST(CameraMessages, ButtonPressesAnswerOneInTheBaseAndTheModelViewerAnswersZero) {
    const UINT presses[] = {WM_LBUTTONDOWN,   WM_LBUTTONDBLCLK, WM_MBUTTONDOWN,
                            WM_MBUTTONDBLCLK, WM_RBUTTONDOWN,   WM_RBUTTONDBLCLK};
    const UINT others[] = {WM_MOUSEMOVE, WM_LBUTTONUP, WM_RBUTTONUP, WM_MOUSEWHEEL, WM_KEYDOWN, WM_KEYUP};
    PlainCamera base;
    CModelViewerCamera viewer;
    for (UINT msg : presses) {
        EXPECT_EQ(base.HandleMessages(nullptr, msg, 0, 0), 1) << msg;
        EXPECT_EQ(viewer.HandleMessages(nullptr, msg, 0, 0), 0) << msg;
    }
    for (UINT msg : others) {
        EXPECT_EQ(base.HandleMessages(nullptr, msg, 0, 0), 0) << msg;
        EXPECT_EQ(viewer.HandleMessages(nullptr, msg, 0, 0), 0) << msg;
    }
}

TEST(CameraMessages, TheBaseViewGivesYawAndPitchAndNullPointsChangeNothing) {
    PlainCamera base;
    ExpectVectorNear(*base.GetLookAtPt(), D3DXVECTOR3(0, 0, 1));
    const D3DXVECTOR3 eye(1, 2, 3);
    base.SetViewParams(&eye, nullptr);
    ExpectVectorNear(*base.GetEyePt(), D3DXVECTOR3(0, 0, 0));
    CModelViewerCamera viewer;
    viewer.SetViewParams(nullptr, &eye);
    EXPECT_EQ(viewer.GetRadius(), 5.0f);
}

TEST(GamePads, EveryControllerReadsAsNotConnected) {
    FW_GAMEPAD pad{};
    for (DWORD port = 0; port < FW_MAX_CONTROLLERS; ++port) {
        EXPECT_EQ(FWGetGamepadState(port, &pad, true, true), S_OK);
        EXPECT_FALSE(pad.bConnected);
        EXPECT_FALSE(pad.bInserted);
    }
    pad.bConnected = true;
    EXPECT_EQ(FWGetGamepadState(0, &pad, true, true), S_OK);
    EXPECT_TRUE(pad.bRemoved);
    EXPECT_EQ(FWGetGamepadState(0, &pad, true, true), S_OK);
    EXPECT_FALSE(pad.bRemoved);
    EXPECT_EQ(FWGetGamepadState(FW_MAX_CONTROLLERS, &pad, true, true), E_FAIL);
    EXPECT_EQ(FWGetGamepadState(0, nullptr, true, true), E_FAIL);
}

TEST_F(ModelViewer, AFrameMoveDuringADragAllocatesNothing) {
    Send(WM_LBUTTONDOWN, 100, 100);
    test_support::AllocationCounter counter;
    for (int i = 0; i < 100; ++i) {
        Send(WM_MOUSEMOVE, 100 + i % 50, 100);
        camera.FrameMove(1.0f / 60);
    }
    EXPECT_EQ(counter.Count(), 0);
    Send(WM_LBUTTONUP, 100, 100);
}

}  // namespace
