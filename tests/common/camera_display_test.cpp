// The model viewer camera behind a real window procedure on a hidden window:
// mouse capture on press and release, the capture taken by another window
// ending the drag, and a drag sent through the window turning the model.
#include <gtest/gtest.h>

#include "common/utilities/fwmisc.h"
#include "platform/window/window.h"
#include "support/hidden_device.h"
#include "support/window_test_util.h"

namespace {

// Set in SetUp and cleared first in TearDown, so messages the window gets while being destroyed
// reach no camera.
CModelViewerCamera* g_camera = nullptr;

// Lets the camera see every message, then always returns the default handling; the camera's own
// return value is dropped.
LRESULT CameraProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (g_camera != nullptr) g_camera->HandleMessages(window, msg, wParam, lParam);
    return DefWindowProcW(window, msg, wParam, lParam);
}

class CameraWindow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!StartTestVideo()) GTEST_SKIP() << "no video";
        window = test_support::MakeHiddenWindow(200, 200);
        ASSERT_NE(window, nullptr);
        other = test_support::MakeHiddenWindow(50, 50);
        ASSERT_NE(other, nullptr);
        // Swapped in after creation, so creation messages never reach the camera; a plain function
        // as procedure has no object to call, hence g_camera.
        SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&CameraProc));
        g_camera = &camera;
        camera.SetWindow(200, 200, 1.0f);
        const D3DXVECTOR3 eye(0, 0, -10), at(0, 0, 0);
        camera.SetViewParams(&eye, &at);
        // Same set-up as the camera unit tests: a 200 x 200 ball of radius 1 and the eye at z =
        // -10, with the matrices built once before any message.
        camera.FrameMove(0);
    }
    void TearDown() override {
        g_camera = nullptr;
        // Drops any capture a failing test left behind, so it cannot leak into the next test.
        ReleaseCapture();
        if (other) DestroyWindow(other);
        if (window) DestroyWindow(window);
    }
    // SendMessageW returns only after the procedure has run, so the camera has handled the message
    // by the time Send returns.
    void Send(UINT msg, int x, int y) { SendMessageW(window, msg, 0, MAKELPARAM(x, y)); }

    HWND window = nullptr;
    HWND other = nullptr;
    CModelViewerCamera camera;
};

TEST_F(CameraWindow, APressCapturesTheMouseUntilTheLastButtonIsReleased) {
    Send(WM_LBUTTONDOWN, 100, 100);
    EXPECT_EQ(GetCapture(), window);
    Send(WM_RBUTTONDOWN, 100, 100);
    Send(WM_LBUTTONUP, 100, 100);
    EXPECT_EQ(GetCapture(), window) << "the right button is still down";
    EXPECT_TRUE(camera.IsMouseRButtonDown());
    Send(WM_RBUTTONUP, 100, 100);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_FALSE(camera.IsMouseRButtonDown());
}

TEST_F(CameraWindow, ADragSentThroughTheWindowTurnsTheModel) {
    Send(WM_LBUTTONDOWN, 100, 100);
    Send(WM_MOUSEMOVE, 160, 100);
    camera.FrameMove(1.0f / 60);
    Send(WM_LBUTTONUP, 160, 100);
    // The 60-pixel drag right gives ball point (-0.6, 0, 0.8), a turn about y with cosine 0.28 and
    // sine 0.96 in size, so _22 stays 1.
    const D3DXMATRIX& w = *camera.GetWorldMatrix();
    EXPECT_NEAR(w._11, 0.28f, 1e-5f);
    EXPECT_NEAR(w._13, 0.96f, 1e-5f);
    EXPECT_NEAR(w._31, -0.96f, 1e-5f);
    EXPECT_NEAR(w._22, 1.0f, 1e-5f);
}

TEST_F(CameraWindow, AnotherWindowTakingTheCaptureEndsTheDrag) {
    Send(WM_LBUTTONDOWN, 100, 100);
    ASSERT_EQ(GetCapture(), window);
    SetCapture(other);  // the layer tells the window it lost the capture
    EXPECT_FALSE(camera.IsMouseLButtonDown());
    Send(WM_MOUSEMOVE, 160, 100);
    camera.FrameMove(1.0f / 60);
    const D3DXMATRIX& w = *camera.GetWorldMatrix();
    // An identity _11 and _13 show that the move to 160 after the capture loss was not applied.
    EXPECT_NEAR(w._11, 1.0f, 1e-6f) << "the drag ended with the capture";
    EXPECT_NEAR(w._13, 0.0f, 1e-6f);
}

}  // namespace
