// The mesh hierarchy on a scripted device: a .x file's frames, matrices and
// meshes in the hierarchy, names found whatever their case, device objects
// over every mesh, the world transform and blending as found after drawing,
// bad files, and files with very many frames.
#include "common/mesh/fwmeshframe.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/format.h"
#include "support/d3dx_fixture.h"
#include "support/mesh_frames.h"

namespace {

using test_support::kMeshFramesX;

class MeshFrameTest : public ScriptedHelpersTest {
protected:
    void TearDown() override {
        meshFile.Destroy();
        ScriptedHelpersTest::TearDown();
    }
    HRESULT Load(const std::string& text) { return meshFile.CreateFromMemory(device, text.data(), text.size()); }
    int Frames() {
        int n = 0;
        for (CFWMeshFrame* f = meshFile.m_pChild; f != nullptr; f = f->m_pNext) ++n;
        return n;
    }

    CFWMeshFile meshFile;
};

TEST_F(MeshFrameTest, LoadsFramesMatricesAndMeshesIntoTheHierarchy) {
    ASSERT_EQ(Load(kMeshFramesX), S_OK);
    CFWMeshFrame* outer = meshFile.m_pChild;
    ASSERT_NE(outer, nullptr);
    EXPECT_STREQ(outer->m_strName, L"Outer");
    EXPECT_EQ(outer->m_pNext, nullptr);
    EXPECT_EQ(outer->m_pMesh, nullptr);
    EXPECT_FLOAT_EQ(outer->m_mat._41, 20.0f);
    EXPECT_FLOAT_EQ(outer->m_mat._42, 30.0f);
    EXPECT_FLOAT_EQ(outer->m_mat._11, 1.0f);
    // Children in reverse file order: Pane was inserted before Inner.
    CFWMeshFrame* pane = outer->m_pChild;
    ASSERT_NE(pane, nullptr);
    EXPECT_STREQ(pane->m_strName, L"Pane");
    EXPECT_TRUE(D3DXMatrixIsIdentity(&pane->m_mat));
    CFWMeshFrame* inner = pane->m_pNext;
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(inner->m_strName, L"Inner");
    EXPECT_EQ(inner->m_pNext, nullptr);
    EXPECT_EQ(inner->m_pChild, nullptr);
    EXPECT_FLOAT_EQ(inner->m_mat._11, 40.0f);
    EXPECT_FLOAT_EQ(inner->m_mat._41, 0.0f);
    ASSERT_NE(inner->m_pMesh, nullptr);
    EXPECT_STREQ(inner->m_pMesh->m_strName, L"Solid");
    ASSERT_NE(pane->m_pMesh, nullptr);
    EXPECT_STREQ(pane->m_pMesh->m_strName, L"Glass");
    // The meshes are as written: Glass reaches x = 60 in its own units.
    ASSERT_EQ(pane->m_pMesh->m_dwNumMaterials, 1u);
    EXPECT_FLOAT_EQ(pane->m_pMesh->m_pMaterials[0].Diffuse.a, 0.5f);
    float* v = nullptr;
    ID3DXMesh* glass = pane->m_pMesh->GetMesh();
    ASSERT_EQ(glass->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v)), S_OK);
    float largestX = 0;
    for (DWORD i = 0; i < glass->GetNumVertices(); ++i)
        largestX = std::max(largestX, v[i * glass->GetNumBytesPerVertex() / sizeof(float)]);
    glass->UnlockVertexBuffer();
    EXPECT_FLOAT_EQ(largestX, 60.0f);

    // Found by name whatever the case; the first match depth first.
    struct FrameCase {
        const wchar_t* name;
        CFWMeshFrame* expected;
    };
    const FrameCase frames[] = {{L"OUTER", outer},   {L"inner", inner},
                                {L"pAnE", pane},     {L"CFWMeshFile_Root", &meshFile},
                                {L"Solid", nullptr}, {L"", nullptr}};
    for (const FrameCase& c : frames) EXPECT_EQ(meshFile.FindFrame(c.name), c.expected) << c.name;
    EXPECT_EQ(meshFile.FindMesh(L"solid"), inner->m_pMesh);
    EXPECT_EQ(meshFile.FindMesh(L"GLASS"), pane->m_pMesh);
    EXPECT_EQ(meshFile.FindMesh(L"Pane"), nullptr);
    EXPECT_EQ(meshFile.FindMesh(nullptr), nullptr);
    // From a frame down: its siblings count, its parent's other frames not.
    EXPECT_EQ(pane->FindMesh(L"Solid"), inner->m_pMesh);
    EXPECT_EQ(inner->FindMesh(L"Glass"), nullptr);
}

TEST_F(MeshFrameTest, DrawingPutsBackTheWorldTransformAndSwitchesBlendingOff) {
    ASSERT_EQ(Load(kMeshFramesX), S_OK);
    D3DXMATRIX world;
    D3DXMatrixTranslation(&world, 3, 4, 5);
    ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &world), S_OK);
    const int before = Draws();
    EXPECT_EQ(meshFile.Render(device), S_OK);
    // Solid in the opaque pass, Glass in the alpha pass.
    EXPECT_EQ(Draws() - before, 2);
    test_support::ExpectDeviceAsFound(device, world);

    // A frame's own Render also leaves the world transform as it was, with a
    // given parent matrix too.
    D3DXMATRIX parent;
    D3DXMatrixScaling(&parent, 2, 2, 2);
    EXPECT_EQ(meshFile.FindFrame(L"Inner")->Render(device, true, true, &parent), S_OK);
    test_support::ExpectDeviceAsFound(device, world);
}

TEST_F(MeshFrameTest, DeviceObjectsAreDroppedAndMeshesDestroyedOverTheWholeHierarchy) {
    ASSERT_EQ(Load(kMeshFramesX), S_OK);
    CFWMesh* solid = meshFile.FindMesh(L"Solid");
    CFWMesh* glass = meshFile.FindMesh(L"Glass");
    ASSERT_NE(solid->m_pVB, nullptr);
    ASSERT_NE(glass->m_pVB, nullptr);
    EXPECT_EQ(meshFile.InvalidateDeviceObjects(), S_OK);
    EXPECT_EQ(solid->m_pVB, nullptr);
    EXPECT_EQ(glass->m_pIB, nullptr);
    EXPECT_EQ(meshFile.RestoreDeviceObjects(device), S_OK);
    EXPECT_EQ(meshFile.Render(device), S_OK);
    EXPECT_EQ(meshFile.Destroy(), S_OK);
    EXPECT_EQ(solid->GetMesh(), nullptr);
    EXPECT_EQ(glass->GetMesh(), nullptr);
    // Loading again replaces the hierarchy.
    ASSERT_EQ(Load(kMeshFramesX), S_OK);
    EXPECT_EQ(Frames(), 1);
}

TEST_F(MeshFrameTest, BadFilesFailAndLeaveTheFileFrameEmpty) {
    const std::string mesh = "Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
    const std::string head = "xof 0303txt 0032\n";
    struct Case {
        const char* what;
        std::string text;
        HRESULT expected;
    };
    const Case cases[] = {
        {"two meshes in one frame", head + "Frame F {\n" + mesh + mesh + "}\n", E_FAIL},
        {"two meshes outside any frame", head + mesh + mesh, E_FAIL},
        {"truncated", head + "Frame F {\n" + mesh, D3DXERR_INVALIDDATA},
        {"a mesh without faces", head + "Frame F { Mesh { 0; 0; } }\n", D3DXERR_LOADEDMESHASNODATA},
        {"not a .x file", "Frame F { }", D3DXERR_INVALIDDATA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Load(kMeshFramesX), S_OK);  // replaced by the failing load
        EXPECT_EQ(Load(c.text), c.expected);
        EXPECT_EQ(meshFile.m_pChild, nullptr);
        EXPECT_EQ(meshFile.m_pMesh, nullptr);
    }
    EXPECT_EQ(meshFile.CreateFromMemory(nullptr, kMeshFramesX, sizeof(kMeshFramesX)), E_INVALIDARG);
    EXPECT_EQ(meshFile.Create(device, L""), E_INVALIDARG);
    EXPECT_NE(meshFile.Create(device, L"/nonexistent/folder/frames.x"), S_OK);
    EXPECT_EQ(meshFile.Render(nullptr), E_INVALIDARG);

    // One mesh outside any frame is the file frame's own.
    ASSERT_EQ(Load(head + mesh), S_OK);
    ASSERT_NE(meshFile.m_pMesh, nullptr);
    EXPECT_EQ(meshFile.FindMesh(L"m"), meshFile.m_pMesh);
}

TEST_F(MeshFrameTest, LoadsAFileFromDiskByName) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("trevolia-frames-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".x");
    std::ofstream(path, std::ios::binary) << kMeshFramesX;
    EXPECT_EQ(meshFile.Create(device, Utf8ToWide(path.string()).c_str()), S_OK);
    std::filesystem::remove(path);
    EXPECT_NE(meshFile.FindMesh(L"Glass"), nullptr);
}

// Frames side by side are walked in loops: drawing, finding and deleting a
// file with a hundred thousand of them neither recurses that deep nor fails.
TEST_F(MeshFrameTest, AFileWithVeryManyFramesSideBySideLoadsDrawsAndGoes) {
    constexpr int kFrames = 100000;
    std::string text = "xof 0303txt 0032\n";
    text.reserve(text.size() + kFrames * 16);
    for (int i = 0; i < kFrames; ++i) text += "Frame F" + std::to_string(i) + " {}\n";
    ASSERT_EQ(Load(text), S_OK);
    EXPECT_EQ(Frames(), kFrames);
    EXPECT_STREQ(meshFile.m_pChild->m_strName, L"F99999");
    EXPECT_NE(meshFile.FindFrame(L"f0"), nullptr);
    EXPECT_EQ(meshFile.Render(device), S_OK);
    EXPECT_EQ(meshFile.InvalidateDeviceObjects(), S_OK);
    ASSERT_EQ(Load(kMeshFramesX), S_OK);  // deletes them all
    EXPECT_EQ(Frames(), 1);
}

}  // namespace
