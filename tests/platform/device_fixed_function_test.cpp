// The transforms, material and light every device keeps for draws without a
// program of their own (the scripted device here; the OpenGL device draws
// with them in gl_fixed_function_display_test.cpp).
#include <gtest/gtest.h>

#include "support/d3dx_fixture.h"

namespace {

using DeviceFixedFunctionTest = ScriptedHelpersTest;

// The world transform round-trips exactly, and the view, never set, reads as identity. Transform
// state 7, a null matrix, both zeroed lights and enabling light 1 are all refused. After Reset,
// the world matrix is identity again and the material is all zero.
TEST_F(DeviceFixedFunctionTest, TransformsMaterialAndLightAreKeptUntilAReset) {
    D3DXMATRIX world, got;
    D3DXMatrixTranslation(&world, 1, 2, 3);
    ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &world), S_OK);
    ASSERT_EQ(device->GetTransform(D3DTS_WORLD, &got), S_OK);
    EXPECT_TRUE(got == world);
    ASSERT_EQ(device->GetTransform(D3DTS_VIEW, &got), S_OK);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&got));
    // Casts a raw number to the enum so an unlisted transform state can be passed.
    EXPECT_EQ(device->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(7), &world), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetTransform(D3DTS_WORLD, nullptr), D3DERR_INVALIDCALL);
    const D3DMATERIAL9 material{{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, 8};
    ASSERT_EQ(device->SetMaterial(&material), S_OK);
    D3DMATERIAL9 gotMaterial{};
    ASSERT_EQ(device->GetMaterial(&gotMaterial), S_OK);
    EXPECT_EQ(gotMaterial, material);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_POINT;
    EXPECT_EQ(device->SetLight(0, &light), D3DERR_INVALIDCALL);
    light.Type = D3DLIGHT_DIRECTIONAL;
    EXPECT_EQ(device->SetLight(1, &light), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->LightEnable(1, TRUE), D3DERR_INVALIDCALL);

    // The result is not checked. Reset is called between EndScene and BeginScene.
    device->EndScene();
    D3DPRESENT_PARAMETERS pp = test_support::WindowedPresentParameters(640, 480, nullptr);
    ASSERT_EQ(device->Reset(&pp), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    ASSERT_EQ(device->GetTransform(D3DTS_WORLD, &got), S_OK);
    EXPECT_TRUE(D3DXMatrixIsIdentity(&got));
    ASSERT_EQ(device->GetMaterial(&gotMaterial), S_OK);
    EXPECT_EQ(gotMaterial, D3DMATERIAL9{});
}

}  // namespace
