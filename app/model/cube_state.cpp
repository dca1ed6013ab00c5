/*
 * Defines the cube model's global state and builds its constant tables. The nine layers are
 * gathered at compile time by scanning the cubelet codes digit by digit. The home view's
 * orientation matrices seed g_mOrient, g_mOrientY and g_mOrientX before any frame is rendered.
 * CubeletFaces sends every face access to the loaded mesh's materials through a hook, or else to
 * the fallback store. SetViewOrientation overwrites the three matrices from the camera on each
 * call.
 */
#include "app/model/cube_state.h"

#include <array>

#include "app/model/model_hooks.h"

namespace {

// Single-precision pi/2, shared by both view rotations.
constexpr float kQuarterAngleF = 1.5707964f;

using LayerTable = std::array<std::array<CubeLayer, 3>, 3>;

// The nine layers, gathered from the cubelet codes in number order.
constexpr LayerTable BuildLayers() {
    LayerTable layers{};
    for (int32_t a = 0; a < 3; ++a) {
        for (int32_t digit = 1; digit <= 3; ++digit) {
            CubeLayer& layer = layers[a][digit - 1];
            layer.nCount = 0;
            // Scanning k in ascending order keeps each layer's list in number order: for example,
            // layer X1 gets codes 111 ... 133, which are cubelets 0 ... 8.
            for (int32_t k = 0; k < kCubeletCount; ++k)
                if (CubeletDigit(k, static_cast<CubeAxis>(a)) == digit) layer.anCubelet[layer.nCount++] = k;
        }
    }
    return layers;
}

constexpr LayerTable kLayers = BuildLayers();

// Y1 and Y3 each get nine cubelets and Y2 eight, because code 222 has no cubelet.
static_assert(kLayers[1][0].nCount == 9 && kLayers[1][1].nCount == 8 && kLayers[1][2].nCount == 9,
              "outer layers hold nine cubelets, middle layers eight");

struct ViewOrientation {
    D3DXMATRIX mOrient, mOrientY, mOrientX;
};

ViewOrientation DeriveViewOrientation(const D3DXMATRIX& w) {
    D3DXMATRIX rotY, rotX;
    // Both rotations are multiplied on the right of W, so with row vectors they act after the
    // camera's own transform.
    D3DXMatrixRotationY(&rotY, -kQuarterAngleF);
    D3DXMatrixRotationX(&rotX, +kQuarterAngleF);
    ViewOrientation v;
    v.mOrient = w;
    D3DXMatrixMultiply(&v.mOrientY, &w, &rotY);
    D3DXMatrixMultiply(&v.mOrientX, &w, &rotX);
    return v;
}

ViewOrientation HomeViewOrientation() {
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    return DeriveViewOrientation(identity);
}

// The home view is the one an identity camera matrix gives.
const ViewOrientation kHomeView = HomeViewOrientation();

}  // namespace

Cubelet m_Cube[kCubeletCount];
CubeletPose g_CubeletPose[kCubeletCount];
// Each slot starts on its own pose; ResetGameState restores this same pairing.
CubeletPose* g_pSlot[kCubeletCount] = {&g_CubeletPose[0],  &g_CubeletPose[1],  &g_CubeletPose[2],  &g_CubeletPose[3],
                                       &g_CubeletPose[4],  &g_CubeletPose[5],  &g_CubeletPose[6],  &g_CubeletPose[7],
                                       &g_CubeletPose[8],  &g_CubeletPose[9],  &g_CubeletPose[10], &g_CubeletPose[11],
                                       &g_CubeletPose[12], &g_CubeletPose[13], &g_CubeletPose[14], &g_CubeletPose[15],
                                       &g_CubeletPose[16], &g_CubeletPose[17], &g_CubeletPose[18], &g_CubeletPose[19],
                                       &g_CubeletPose[20], &g_CubeletPose[21], &g_CubeletPose[22], &g_CubeletPose[23],
                                       &g_CubeletPose[24], &g_CubeletPose[25]};
FaceMaterial g_InitialMaterials[kCubeletCount][kFaceSlotCount];
FaceMaterial g_CubeletFaceStore[kCubeletCount][kFaceSlotCount];

bool g_bTurnRunning[kModelTurnCount];
bool g_bTurning;
float g_fAngleY, g_fAngleX, g_fAngleZ;
float g_fTurnSpeed;

int32_t g_nMoves;
int32_t g_nSeqStep[kSequenceCount];

D3DXMATRIX matWorld;
D3DXMATRIX g_mOrient = kHomeView.mOrient;
D3DXMATRIX g_mOrientY = kHomeView.mOrientY;
D3DXMATRIX g_mOrientX = kHomeView.mOrientX;

FaceMaterial* CubeletFaces(int32_t k) {
    // A missing hook, or a hook that returns null for an unloaded mesh, both fall through to the
    // store row.
    if (g_CubeModelHooks.pfnMeshFaces != nullptr)
        if (FaceMaterial* faces = g_CubeModelHooks.pfnMeshFaces(k)) return faces;
    return g_CubeletFaceStore[k];
}

const CubeLayer& GetCubeLayer(CubeAxis axis, int32_t nDigit) {
    // A digit outside 1 ... 3 yields the middle layer rather than reading past the table.
    const int32_t digit = (nDigit >= 1 && nDigit <= 3) ? nDigit : 2;
    return kLayers[static_cast<size_t>(axis)][static_cast<size_t>(digit - 1)];
}

void SetViewOrientation(const D3DXMATRIX& mCameraWorld) {
    const ViewOrientation v = DeriveViewOrientation(mCameraWorld);
    g_mOrient = v.mOrient;
    g_mOrientY = v.mOrientY;
    g_mOrientX = v.mOrientX;
}
