// The face slots of a cubelet live in its mesh once the mesh is loaded with at
// least six materials, and in the model's own store otherwise; a quarter turn
// moves faces between both kinds alike.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program/vexaloid.h"
#include "model_fixture.h"
#include "support/d3dx_fixture.h"

namespace model_test {
namespace {

// A mesh of n triangles, triangle k wearing material k, whose diffuse red is
// 0.1 * (k + 1).
std::string MeshWithMaterials(int n) {
    std::string s = "xof 0302txt 0032\nMesh {\n " + std::to_string(3 * n) + ";\n";
    for (int k = 0; k < n; ++k)
        s += " " + std::to_string(k) + ";0;0;, " + std::to_string(k) + ";1;0;, " + std::to_string(k + 1) + ";0;0;" +
             (k + 1 == n ? ";\n" : ",\n");
    s += " " + std::to_string(n) + ";\n";
    for (int k = 0; k < n; ++k)
        s += " 3;" + std::to_string(3 * k) + "," + std::to_string(3 * k + 1) + "," + std::to_string(3 * k + 2) +
             (k + 1 == n ? ";;\n" : ";,\n");
    s += " MeshMaterialList {\n  " + std::to_string(n) + ";\n  " + std::to_string(n) + ";\n";
    for (int k = 0; k < n; ++k) s += "  " + std::to_string(k) + (k + 1 == n ? ";;\n" : ",\n");
    for (int k = 0; k < n; ++k)
        s += "  Material { " + std::to_string(0.1 * (k + 1)) + ";0;0;1;; 5.0; 0;0;0;; 0;0;0;; }\n";
    s += " }\n}\n";
    return s;
}

class CubeletMeshFaces : public ScriptedHelpersTest {
protected:
    void SetUp() override {
        ScriptedHelpersTest::SetUp();
        // The meshes are the program's; it gives the model its hook to them.
        g_CubeModelHooks = CubeModelHooks{};
        g_CubeModelHooks.pfnMeshFaces = CubeletFacesOfMesh;
    }
    void TearDown() override {
        for (CFWMesh& mesh : g_CubeletMesh) mesh.Destroy();
        g_CubeModelHooks = CubeModelHooks{};
        ScriptedHelpersTest::TearDown();
    }
    void Load(int32_t k, int materials) {
        const std::string text = MeshWithMaterials(materials);
        ASSERT_EQ(g_CubeletMesh[k].CreateFromMemory(device, text.data(), DWORD(text.size())), S_OK);
    }
};

TEST_F(CubeletMeshFaces, ALoadedMeshWithSixOrMoreMaterialsHoldsTheFaces) {
    EXPECT_EQ(CubeletFaces(0), g_CubeletFaceStore[0]);
    Load(0, 7);
    ASSERT_EQ(CubeletFaces(0), g_CubeletMesh[0].m_pMaterials);
    for (int32_t j = 0; j < kFaceSlotCount; ++j) EXPECT_FLOAT_EQ(CubeletFaces(0)[j].Diffuse.r, 0.1f * float(j + 1));
    CubeletFaces(0)[kSlotTop] = Tag(0, kSlotTop);
    EXPECT_TRUE(g_CubeletMesh[0].m_pMaterials[kSlotTop] == Tag(0, kSlotTop));

    // Too few materials to hold six faces: the model's store.
    Load(1, 5);
    EXPECT_EQ(CubeletFaces(1), g_CubeletFaceStore[1]);
    Load(1, 6);
    EXPECT_EQ(CubeletFaces(1), g_CubeletMesh[1].m_pMaterials);

    g_CubeletMesh[0].Destroy();
    EXPECT_EQ(CubeletFaces(0), g_CubeletFaceStore[0]);
}

TEST_F(CubeletMeshFaces, AQuarterTurnMovesFacesBetweenMeshesAndTheStore) {
    // Half the cubelets wear meshes; every slot gets its own tag.
    for (int32_t k = 0; k < kCubeletCount; k += 2) Load(k, 7);
    for (int32_t k = 0; k < kCubeletCount; ++k)
        for (int32_t j = 0; j < kFaceSlotCount; ++j) CubeletFaces(k)[j] = Tag(k, j);
    const Faces start = TakeFaces();
    for (int32_t t = 0; t < kModelTurnCount; ++t) {
        SCOPED_TRACE(t);
        CommitQuarterTurn(t);
        EXPECT_FALSE(TakeFaces() == start);
        for (int i = 0; i < 3; ++i) CommitQuarterTurn(t);
        EXPECT_TRUE(TakeFaces() == start) << "four equal turns restore the cube";
    }
    // The body material (slot 6) is not a face and never moves.
    for (int32_t k = 0; k < kCubeletCount; k += 2) EXPECT_FLOAT_EQ(g_CubeletMesh[k].m_pMaterials[6].Diffuse.r, 0.7f);
}

}  // namespace
}  // namespace model_test
