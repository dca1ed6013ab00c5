// The mesh hierarchy drawn by the OpenGL device: every frame's matrix on its
// meshes, the opaque subsets before the alpha ones with blending, and the
// device left as it was found.
#include <gtest/gtest.h>

#include "common/mesh/fwmeshframe.h"
#include "support/d3dx_fixture.h"
#include "support/mesh_frames.h"

namespace {

using MeshFrameDisplayTest = GlHelpersTest;

TEST_F(MeshFrameDisplayTest, DrawsEachMeshUnderItsFramesOpaqueFirstThenAlphaBlended) {
    CFWMeshFile meshFile;
    ASSERT_EQ(meshFile.CreateFromMemory(device, test_support::kMeshFramesX, sizeof(test_support::kMeshFramesX) - 1),
              S_OK);
    // World units are pixels with y up (row = 120 - y); the light shines
    // straight into the screen, onto the squares' fronts.
    D3DXMATRIX projection, world;
    D3DXMatrixOrthoOffCenterLH(&projection, 0, kWidth, 0, kHeight, 0, 10);
    ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), S_OK);
    D3DLIGHT9 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {0, 0, 1};
    ASSERT_EQ(device->SetLight(0, &light), S_OK);
    ASSERT_EQ(device->LightEnable(0, TRUE), S_OK);
    // The whole file 10 to the right: Solid at x 30..70, Glass at x 50..90,
    // both at y 30..70 (rows 50..90).
    D3DXMatrixTranslation(&world, 10, 0, 0);
    ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &world), S_OK);

    Clear(0xFF000000);
    ASSERT_EQ(meshFile.Render(device), S_OK);
    Read();
    const Rgb black{0, 0, 0}, red{255, 0, 0}, purple{128, 0, 128}, darkBlue{0, 0, 128};
    ExpectPixel(40, 70, red);
    // Glass over Solid: blended with it. Had Glass come first, its depth
    // would have hidden Solid there (dark blue).
    ExpectPixel(60, 70, purple, 4);
    ExpectPixel(80, 70, darkBlue, 4);
    ExpectPixel(25, 70, black);
    ExpectPixel(95, 70, black);
    ExpectPixel(40, 45, black);
    ExpectPixel(40, 95, black);
    const RECT ink = InkBounds(black);
    EXPECT_EQ(ink.left, 30);
    EXPECT_EQ(ink.right, 90);
    EXPECT_EQ(ink.top, 50);
    EXPECT_EQ(ink.bottom, 90);

    test_support::ExpectDeviceAsFound(device, world);
    meshFile.Destroy();
}

}  // namespace
