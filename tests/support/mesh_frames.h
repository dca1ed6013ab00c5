// For the tests of the mesh hierarchy: a .x file with a frame hierarchy, and
// the check of what drawing it must leave on the device.
//
// The file:
// frame Outer (moves by (20, 30, 0)) holds frame Inner (scales x and y by 40)
// with the opaque red unit square Solid at z = 5, and frame Pane (no matrix)
// with the half-transparent blue square Glass, x 20..60 and y 0..40 at z = 2.
// Both squares face -z (their normals too) and run clockwise as seen from
// -z. In world units, Solid covers x 20..60, y 30..70; Glass x 40..80,
// y 30..70, in front of Solid.
#pragma once

#include <gtest/gtest.h>

#include "platform/device/device.h"

namespace test_support {

inline constexpr char kMeshFramesX[] = R"(xof 0303txt 0032
Frame Outer {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 20,30,0,1;; }
  Frame Inner {
    FrameTransformMatrix { 40,0,0,0, 0,40,0,0, 0,0,1,0, 0,0,0,1;; }
    Mesh Solid {
      4; 0;0;5;, 0;1;5;, 1;1;5;, 1;0;5;;
      1; 4;0,1,2,3;;
      MeshNormals { 1; 0;0;-1;; 1; 4;0,0,0,0;; }
      MeshMaterialList { 1; 1; 0;; Material Red { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; } }
    }
  }
  Frame Pane {
    Mesh Glass {
      4; 20;0;2;, 20;40;2;, 60;40;2;, 60;0;2;;
      1; 4;0,1,2,3;;
      MeshNormals { 1; 0;0;-1;; 1; 4;0,0,0,0;; }
      MeshMaterialList { 1; 1; 0;; Material HalfBlue { 0;0;1;0.5;; 0; 0;0;0;; 0;0;0;; } }
    }
  }
}
)";

// After drawing a file: the world transform as it was before, blending off.
inline void ExpectDeviceAsFound(IDirect3DDevice9* device, const D3DXMATRIX& world) {
    D3DXMATRIX after;
    ASSERT_EQ(device->GetTransform(D3DTS_WORLD, &after), S_OK);
    EXPECT_TRUE(after == world);
    DWORD blend = TRUE;
    device->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
    EXPECT_EQ(blend, static_cast<DWORD>(FALSE));
}

}  // namespace test_support
