// The framework's mesh on a scripted device: loading through the media
// search with materials and textures in file order, textures beside the mesh
// or on the search path and untrusted texture names, normals, layout
// conversion, device resets, drawing subset by subset, destroying and
// reloading, and the program's 26 cubelets.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/mesh/fwmesh.h"
#include "common/utilities/fwmisc.h"
#include "platform/base/format.h"
#include "platform/d3dx/d3dx_mesh.h"
#include "platform/formats/image.h"
#include "platform/formats/xfile.h"
#include "platform/window/system.h"
#include "support/d3dx_fixture.h"
#include "support/scene_layout.h"

namespace fs = std::filesystem;

namespace {

using test_support::kSceneDecl;

// One material for MeshText: r, g, b and a become the material's face colour, and texture is
// written as a TextureFilename only when it is non-empty.
struct MaterialSpec {
    float r, g, b, a;
    std::string texture;  // empty: none
};

// One quad per material, side by side along x, quad k wearing material k;
// with normals that deliberately point along +y (the quads face -z), so kept
// normals and computed ones differ.
std::string MeshText(const std::vector<MaterialSpec>& materials, bool normals) {
    // There are n materials, so there are n quads and 4n vertices. For example, three materials
    // give 12 vertices in quads starting at x 0, 2 and 4.
    const size_t n = materials.size();
    std::string s = "xof 0302txt 0032\nMesh Quads {\n " + std::to_string(4 * n) + ";\n";
    for (size_t k = 0; k < n; ++k) {
        // Quad k spans x from 2k to 2k+1, so neighbouring quads leave a one-unit gap between them.
        const int x = static_cast<int>(2 * k);
        for (int c = 0; c < 4; ++c) {
            // Corners 0 to 3 come out as (x,1), (x+1,1), (x+1,0) and (x,0): top-left, top-right,
            // bottom-right, bottom-left. That order is clockwise seen from -z, which is the
            // winding the normal tests rely on.
            const int dx = (c == 1 || c == 2) ? 1 : 0;
            const int dy = c < 2 ? 1 : 0;
            // Each entry ends with a comma except the very last, which ends with an extra
            // semicolon to close the array, as the X text format needs.
            s += " " + std::to_string(x + dx) + ";" + std::to_string(dy) + ";0;" +
                 ((k + 1 == n && c == 3) ? ";\n" : ",\n");
        }
    }
    // The face count is n. Each face is one quad, which the tests expect to load as two triangles.
    s += " " + std::to_string(n) + ";\n";
    for (size_t k = 0; k < n; ++k) {
        // Face k uses vertices 4k to 4k+3 in corner order. For example, face 1 is 4,5,6,7.
        const size_t b = 4 * k;
        s += " 4;" + std::to_string(b) + "," + std::to_string(b + 1) + "," + std::to_string(b + 2) + "," +
             std::to_string(b + 3) + (k + 1 == n ? ";;\n" : ";,\n");
    }
    if (normals) {
        // A single shared normal (0,1,0), with every corner of every face pointing at normal 0.
        s += " MeshNormals {\n  1;\n  0.0;1.0;0.0;;\n  " + std::to_string(n) + ";\n";
        for (size_t k = 0; k < n; ++k) s += std::string("  4;0,0,0,0;") + (k + 1 == n ? ";\n" : ",\n");
        s += " }\n";
    }
    // The material list has n materials and n face entries. Face k gets material k, so subset k is
    // quad k.
    s += " MeshMaterialList {\n  " + std::to_string(n) + ";\n  " + std::to_string(n) + ";\n";
    for (size_t k = 0; k < n; ++k) s += "  " + std::to_string(k) + (k + 1 == n ? ";;\n" : ",\n");
    for (const MaterialSpec& m : materials) {
        // Every material has power 8, specular grey 0.5 and black emissive. std::to_string prints
        // six decimals, so 0.5 is written as 0.500000.
        s += "  Material {\n   " + std::to_string(m.r) + ";" + std::to_string(m.g) + ";" + std::to_string(m.b) + ";" +
             std::to_string(m.a) + ";;\n   8.0;\n   0.5;0.5;0.5;;\n   0.0;0.0;0.0;;\n";
        // The name is written between quotes exactly as given, with no escaping. The texture-name
        // cases therefore reach the loader as raw file text.
        if (!m.texture.empty()) s += "   TextureFilename { \"" + m.texture + "\"; }\n";
        s += "  }\n";
    }
    s += " }\n}\n";
    return s;
}

// A scripted device, a private folder tree (root/cwd is the current folder,
// the program is root/prog/trevolia) and a mesh that is destroyed before the
// device is checked for leaks.
class MeshTest : public ScriptedHelpersTest {
protected:
    // Each test's folder is named from the run's random seed and the test name, and it is removed
    // first so nothing left from an earlier run is seen.
    void SetUp() override {
        ScriptedHelpersTest::SetUp();
        root_ = fs::temp_directory_path() /
                ("trevolia-mesh-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_ / "cwd");
        fs::create_directories(root_ / "prog");
        // The current folder is saved here and restored in TearDown, because SetUp moves into
        // root/cwd.
        wchar_t cwd[MAX_PATH];
        ASSERT_GT(GetCurrentDirectoryW(MAX_PATH, cwd), 0u);
        oldCwd_ = cwd;
        ASSERT_TRUE(SetCurrentDirectoryW(Wide(root_ / "cwd").c_str()));
        // The program appears to live at root/prog/trevolia, so searches made relative to the
        // program look in root/prog.
        PlatformSetModuleFileName(Wide(root_ / "prog/trevolia").c_str());
        // Starts each test with an empty media search path, so only the folders a test sets up are
        // searched.
        ASSERT_EQ(FWSetMediaSearchPath(L""), S_OK);
    }
    void TearDown() override {
        // The mesh is destroyed before the base TearDown so that its textures and buffers are
        // released before the device is checked.
        mesh.Destroy();
        SetCurrentDirectoryW(oldCwd_.c_str());
        PlatformSetModuleFileName(nullptr);
        FWSetMediaSearchPath(L"");
        fs::remove_all(root_);
        ScriptedHelpersTest::TearDown();
    }

    static std::wstring Wide(const fs::path& p) { return Utf8ToWide(p.string()); }
    // Overwrites any earlier file at the same place, so loops can rewrite one mesh and reload it.
    // The file is written in binary so the text keeps bare newlines. Returns the absolute path.
    std::wstring PutMesh(const std::string& relative, const std::vector<MaterialSpec>& materials, bool normals = true) {
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << MeshText(materials, normals);
        return Wide(root_ / relative);
    }
    void PutTexture(const std::string& relative) {
        fs::create_directories((root_ / relative).parent_path());
        // A 2x2 image with four different colours. Only whether it loads as a texture is checked,
        // not its pixels.
        const uint32_t argb[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
        const std::vector<uint8_t> bytes = ImageEncodeDds(2, 2, argb);
        std::ofstream(root_ / relative, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // The mesh's normal of vertex 0 in the scene layout.
    D3DXVECTOR3 FirstNormal() {
        // Floats 3 to 5 of vertex 0, meaning bytes 12 to 23, which is where the normal sits after
        // the 12-byte position in this layout.
        float* v = nullptr;
        EXPECT_EQ(mesh.GetMesh()->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v)), S_OK);
        const D3DXVECTOR3 n(v[3], v[4], v[5]);
        mesh.GetMesh()->UnlockVertexBuffer();
        return n;
    }

    fs::path root_;
    std::wstring oldCwd_;
    CFWMesh mesh;
};

// Shared materials without textures. kHalfBlue's alpha of 0.5 makes its subset count as an alpha
// subset when drawing.
const MaterialSpec kRed{1, 0, 0, 1, ""};
const MaterialSpec kGreen{0, 1, 0, 1, ""};
const MaterialSpec kHalfBlue{0, 0, 1, 0.5f, ""};

// A default-constructed mesh gets the name CFWMeshFile_Mesh. Destroy is run twice to show that
// destroying an empty or already destroyed mesh still returns S_OK and leaves every member empty.
TEST_F(MeshTest, AFreshMeshIsEmptyAndDestroyingItChangesNothing) {
    CFWMesh named(L"Named");
    EXPECT_STREQ(named.m_strName, L"Named");
    EXPECT_STREQ(mesh.m_strName, L"CFWMeshFile_Mesh");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(mesh.Destroy(), S_OK);
        EXPECT_EQ(mesh.GetMesh(), nullptr);
        EXPECT_EQ(mesh.m_dwNumMaterials, 0u);
        EXPECT_EQ(mesh.m_pMaterials, nullptr);
        EXPECT_EQ(mesh.m_pTextures, nullptr);
        EXPECT_EQ(mesh.m_strMaterials, nullptr);
        EXPECT_TRUE(mesh.m_bUseMaterials);
    }
    // With no mesh loaded, Render fails with E_FAIL and issues no draw.
    EXPECT_EQ(mesh.Render(device), E_FAIL);
    EXPECT_EQ(Draws(), 0);
}

TEST_F(MeshTest, LoadsMaterialsInFileOrderWithTheTextureBesideTheMeshAndNoneForAMissingOne) {
    PutTexture("meshes/wood.dds");
    // Material 0 names a texture next to the mesh, material 1 names one that exists nowhere, and
    // material 2 names none.
    const std::wstring path =
        PutMesh("meshes/thing.x", {{1, 0, 0, 1, "wood.dds"}, {0, 1, 0, 1, "trevolia-nowhere-7731.dds"}, kHalfBlue});
    ASSERT_EQ(mesh.Create(device, path.c_str()), S_OK);
    ASSERT_NE(mesh.GetMesh(), nullptr);
    ASSERT_EQ(mesh.m_dwNumMaterials, 3u);
    EXPECT_EQ(mesh.m_pMaterials[0].Diffuse, (D3DCOLORVALUE{1, 0, 0, 1}));
    EXPECT_EQ(mesh.m_pMaterials[1].Diffuse, (D3DCOLORVALUE{0, 1, 0, 1}));
    EXPECT_EQ(mesh.m_pMaterials[2].Diffuse, (D3DCOLORVALUE{0, 0, 1, 0.5f}));
    EXPECT_EQ(mesh.m_pMaterials[0].Power, 8.0f);
    // The name from the file is kept even when no texture was found for it. A material with no
    // texture gets an empty string, not null.
    EXPECT_STREQ(mesh.m_strMaterials[0], "wood.dds");
    EXPECT_STREQ(mesh.m_strMaterials[1], "trevolia-nowhere-7731.dds");
    EXPECT_STREQ(mesh.m_strMaterials[2], "");
    ASSERT_NE(mesh.m_pTextures[0], nullptr);
    EXPECT_EQ(mesh.m_pTextures[0]->GetType(), D3DRTYPE_TEXTURE);
    EXPECT_EQ(mesh.m_pTextures[1], nullptr);
    EXPECT_EQ(mesh.m_pTextures[2], nullptr);
    // Four vertices and two triangles per quad, as loaded (the file has normals).
    EXPECT_EQ(mesh.m_dwNumVertices, 12u);
    EXPECT_EQ(mesh.m_dwNumFaces, 6u);
    // 24 bytes is position plus normal, 12 bytes each. The file has no texture coordinates, so the
    // loaded layout has none.
    EXPECT_EQ(mesh.m_dwBytesPerVertex, 24u);
    EXPECT_NE(mesh.m_pVB, nullptr);
    EXPECT_NE(mesh.m_pIB, nullptr);
    EXPECT_NE(mesh.m_pDecl, nullptr);
}

TEST_F(MeshTest, ATextureNotBesideTheMeshIsFoundThroughTheMediaSearch) {
    PutTexture("elsewhere/stone.dds");
    // The texture is in neither the mesh's folder nor the current folder. Only this search path
    // leads to root/elsewhere.
    ASSERT_EQ(FWSetMediaSearchPath(Wide(root_ / "elsewhere").c_str()), S_OK);
    const std::wstring path = PutMesh("meshes/thing.x", {{1, 1, 1, 1, "stone.dds"}});
    ASSERT_EQ(mesh.Create(device, path.c_str()), S_OK);
    ASSERT_EQ(mesh.m_dwNumMaterials, 1u);
    EXPECT_NE(mesh.m_pTextures[0], nullptr);
}

TEST_F(MeshTest, TheMeshItselfIsFoundThroughTheMediaSearchByTheProgramsKindOfName) {
    PutTexture("prog/Data/wood.dds");
    PutMesh("prog/Data/c111.x", {{1, 0, 0, 1, "wood.dds"}, kGreen});
    // Not a real path: the media search resolves this name against the program's folder,
    // root/prog, and finds root/prog/Data/c111.x.
    ASSERT_EQ(mesh.Create(device, L"\\Data\\c111.x"), S_OK);
    ASSERT_EQ(mesh.m_dwNumMaterials, 2u);
    EXPECT_NE(mesh.m_pTextures[0], nullptr) << "the texture is looked for in the found mesh's folder";
}

// A relative name of exactly n characters (n > 200), in a subfolder so that
// no part is longer than a file name may be.
std::string LongName(int n) { return std::string(100, 'd') + "/" + std::string(size_t(n) - 101, 'f'); }

// A texture name is the file's text: it may only name a file below the
// folders it is looked for in. Each of these names an image that exists.
TEST_F(MeshTest, TextureNamesThatLeaveTheirFolderOrDoNotFitLeaveTheSubsetUntextured) {
    // secret.dds sits in root, above the meshes folder, so it can only be reached by a name that
    // climbs out, such as ../secret.dds.
    PutTexture("secret.dds");
    PutTexture("meshes/sub/inner.dds");
    // The longest name kept names this file; one more character and the name
    // is refused rather than cut to it.
    const std::string longest = LongName(FW_MESH_TEXTURE_NAME_CCH - 1);
    PutTexture("meshes/" + longest);
    // This path names a file that exists, so a refusal here comes from the form of the name, not
    // from a missing file.
    const std::string absolute = (root_ / "secret.dds").string();
    struct Case {
        const char* what;
        std::string name;
        bool textured;
    };
    const Case cases[] = {
        {"a subfolder", "sub/inner.dds", true},
        {"a subfolder with backslashes", "sub\\inner.dds", true},
        {"the parent", "../secret.dds", false},
        {"the parent with backslashes", "..\\secret.dds", false},
        {"down and up again", "sub/../../secret.dds", false},
        {"an absolute path", absolute, false},
        {"a drive", "C:secret.dds", false},
        {"the longest name kept", longest, true},
        {"too long to keep (not cut)", longest + "x", false},
    };
    // Every case rewrites the same file and reloads into the same mesh object, so Create on a
    // loaded mesh has to replace what it held.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = PutMesh("meshes/thing.x", {{1, 1, 1, 1, c.name}, kGreen});
        ASSERT_EQ(mesh.Create(device, path.c_str()), S_OK);
        ASSERT_EQ(mesh.m_dwNumMaterials, 2u);
        EXPECT_EQ(mesh.m_pTextures[0] != nullptr, c.textured);
        // The second material still loads green after a refused name, so a refused texture name
        // affects only its own subset.
        EXPECT_EQ(mesh.m_pMaterials[1].Diffuse, (D3DCOLORVALUE{0, 1, 0, 1}));
    }
}

TEST_F(MeshTest, BadFilesFailClearlyAndLeaveAnEmptyMesh) {
    const std::wstring good = PutMesh("meshes/good.x", {kRed});
    fs::create_directories(root_ / "meshes");
    // Three vertices, but the single face uses vertex 7.
    std::ofstream(root_ / "meshes/bad.x") << "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }\n";
    std::ofstream(root_ / "meshes/empty.x") << "";
    struct Case {
        const char* what;
        std::wstring name;
        HRESULT result;
    };
    const Case cases[] = {
        {"missing", Wide(root_ / "meshes/trevolia-missing.x"), D3DXERR_INVALIDDATA},
        {"an index beyond the vertices", Wide(root_ / "meshes/bad.x"), D3DXERR_INVALIDDATA},
        {"empty", Wide(root_ / "meshes/empty.x"), D3DXERR_INVALIDDATA},
        {"no name", L"", E_INVALIDARG},
        {"a name longer than a path", std::wstring(MAX_PATH + 5, L'a'), E_INVALIDARG},
    };
    ::testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A good mesh is loaded before each failure, so each case shows that a failing Create also
        // empties a mesh that was full.
        ASSERT_EQ(mesh.Create(device, good.c_str()), S_OK);
        EXPECT_EQ(mesh.Create(device, c.name.c_str()), c.result);
        EXPECT_EQ(mesh.GetMesh(), nullptr);
        EXPECT_EQ(mesh.m_dwNumMaterials, 0u);
        EXPECT_EQ(mesh.m_pMaterials, nullptr);
        EXPECT_EQ(mesh.Render(device), E_FAIL);
    }
    // A null name, null file data and a null device are each refused with E_INVALIDARG.
    EXPECT_EQ(mesh.Create(device, static_cast<const wchar_t*>(nullptr)), E_INVALIDARG);
    EXPECT_EQ(mesh.Create(device, static_cast<ID3DXFileData*>(nullptr)), E_INVALIDARG);
    EXPECT_EQ(mesh.Create(nullptr, good.c_str()), E_INVALIDARG);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(MeshTest, NormalsAreComputedOnlyWhenTheFileHasNone) {
    for (bool fileHasNormals : {false, true}) {
        SCOPED_TRACE(fileHasNormals);
        const std::wstring path = PutMesh("meshes/thing.x", {kRed, kGreen}, fileHasNormals);
        ASSERT_EQ(mesh.Create(device, path.c_str()), S_OK);
        // The conversion runs with the first two flags set. Per this test, normals are computed
        // only when the file had none.
        ASSERT_EQ(mesh.SetVertexDecl(device, kSceneDecl, true, true, false), S_OK);
        // The scene layout is 32 bytes a vertex, against 24 for the layout as loaded.
        EXPECT_EQ(mesh.GetMesh()->GetNumBytesPerVertex(), 32u);
        const D3DXVECTOR3 n = FirstNormal();
        // The quads face -z (clockwise seen from -z); the file says +y.
        const D3DXVECTOR3 want = fileHasNormals ? D3DXVECTOR3(0, 1, 0) : D3DXVECTOR3(0, 0, -1);
        EXPECT_NEAR(n.x, want.x, 1e-5f);
        EXPECT_NEAR(n.y, want.y, 1e-5f);
        EXPECT_NEAR(n.z, want.z, 1e-5f);
    }
    // Not asked: the new normals stay zero.
    const std::wstring path = PutMesh("meshes/thing.x", {kRed}, false);
    ASSERT_EQ(mesh.Create(device, path.c_str()), S_OK);
    // With every flag false, the normal slot added by the conversion is left at zero.
    ASSERT_EQ(mesh.SetVertexDecl(device, kSceneDecl, false, false, false), S_OK);
    EXPECT_EQ(FirstNormal(), D3DXVECTOR3(0, 0, 0));
}

TEST_F(MeshTest, AFlexibleFormatWithANormalGetsComputedNormals) {
    const std::wstring path = PutMesh("meshes/thing.x", {kRed}, false);
    ASSERT_EQ(mesh.Create(device, path.c_str()), S_OK);
    // The file has no normals, but converting to a flexible format that has one computes them from
    // the winding as -z.
    ASSERT_EQ(mesh.SetFVF(device, D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1), S_OK);
    EXPECT_EQ(mesh.GetMesh()->GetFVF(), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1);
    const D3DXVECTOR3 n = FirstNormal();
    EXPECT_NEAR(n.z, -1.0f, 1e-5f);
}

TEST_F(MeshTest, AConversionKeepsTheCachesInStepWithTheMesh) {
    const std::wstring path = PutMesh("meshes/thing.x", {kRed, kGreen}, false);
    ASSERT_EQ(mesh.Create(device, path.c_str()), S_OK);
    // 12 bytes is position only, because this file carries neither normals nor texture
    // coordinates.
    EXPECT_EQ(mesh.m_dwBytesPerVertex, 12u);
    ASSERT_EQ(mesh.SetVertexDecl(device, kSceneDecl), S_OK);
    EXPECT_EQ(mesh.m_dwBytesPerVertex, 32u);
    EXPECT_EQ(mesh.m_dwNumVertices, mesh.GetMesh()->GetNumVertices());
    ASSERT_NE(mesh.m_pVB, nullptr);
    // The cached vertex buffer is rebuilt at the new size, 32 bytes times the vertex count.
    EXPECT_EQ(mesh.m_pVB->GetSize(), 32u * mesh.m_dwNumVertices);
    D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
    UINT count = 0;
    ASSERT_NE(mesh.m_pDecl, nullptr);
    ASSERT_EQ(mesh.m_pDecl->GetDeclaration(decl, &count), S_OK);
    // GetDeclaration's count includes the closing D3DDECL_END entry, so 4 means three elements.
    EXPECT_EQ(count, 4u);
    // A layout that cannot be made leaves the mesh as it was.
    const D3DVERTEXELEMENT9 noPosition[] = {{0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
                                            D3DDECL_END()};
    // The mesh pointer is kept so that a failed conversion can be shown to leave the very same
    // mesh object in place.
    ID3DXMesh* before = mesh.GetMesh();
    EXPECT_EQ(mesh.SetVertexDecl(device, noPosition), E_FAIL);
    EXPECT_EQ(mesh.GetMesh(), before);
}

TEST_F(MeshTest, ATangentFrameIsAskedWithItsThresholdsAndItsFailureLeavesTheCachesInStep) {
    // Offsets 0, 12, 24 and 36 with a final FLOAT2 make 44 bytes a vertex, with four elements and
    // an end entry.
    const D3DVERTEXELEMENT9 withTangent[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0},
        {0, 24, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TANGENT, 0},
        {0, 36, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END()};
    // Partial-edge, singular-point and normal-edge thresholds.
    struct Case {
        bool split;
        float partial, singular, normal;
    };
    const std::wstring path = PutMesh("meshes/thing.x", {kRed, kGreen});
    // Without splitting, the partial-edge and normal-edge thresholds are -1.01, with singular
    // 0.01. With splitting, they are 0.01, 0.25 and 0.01.
    for (const Case& c : {Case{false, -1.01f, 0.01f, -1.01f}, Case{true, 0.01f, 0.25f, 0.01f}}) {
        SCOPED_TRACE(c.split ? "split" : "no split");
        ASSERT_EQ(mesh.Create(device, path.c_str()), S_OK);
        ASSERT_NE(mesh.m_pVB, nullptr);
        // The helper library records each tangent-frame request. The count taken before the
        // conversion shows that exactly one more request was made.
        const int before = D3DXLastTangentFrameRequest().calls;
        // This platform computes no tangent frames: the conversion fails
        // with its code, and the mesh has the new layout without tangents.
        EXPECT_TRUE(FAILED(mesh.SetVertexDecl(device, withTangent, true, true, c.split)));
        const D3DXTangentFrameRequest& request = D3DXLastTangentFrameRequest();
        ASSERT_EQ(request.calls, before + 1);
        EXPECT_EQ(request.partialEdgeThreshold, c.partial);
        EXPECT_EQ(request.singularPointThreshold, c.singular);
        EXPECT_EQ(request.normalEdgeThreshold, c.normal);

        ASSERT_NE(mesh.GetMesh(), nullptr);
        // Even though the conversion failed, the mesh has the 44-byte tangent layout, and the
        // size, vertex and face caches match it.
        EXPECT_EQ(mesh.GetMesh()->GetNumBytesPerVertex(), 44u);
        EXPECT_EQ(mesh.m_dwBytesPerVertex, 44u);
        EXPECT_EQ(mesh.m_dwNumVertices, mesh.GetMesh()->GetNumVertices());
        EXPECT_EQ(mesh.m_dwNumFaces, mesh.GetMesh()->GetNumFaces());
        ASSERT_NE(mesh.m_pVB, nullptr);
        EXPECT_EQ(mesh.m_pVB->GetSize(), 44u * mesh.m_dwNumVertices);
        ASSERT_NE(mesh.m_pDecl, nullptr);
        D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
        UINT count = 0;
        ASSERT_EQ(mesh.m_pDecl->GetDeclaration(decl, &count), S_OK);
        // Five is the four elements of withTangent plus the end entry.
        EXPECT_EQ(count, 5u);
    }
}

TEST_F(MeshTest, TheMeshSurvivesADeviceResetAndDrawsAfterIt) {
    const std::wstring path = PutMesh("meshes/thing.x", {kRed, kGreen});
    ASSERT_EQ(mesh.Create(device, path.c_str()), S_OK);
    ASSERT_EQ(mesh.SetVertexDecl(device, kSceneDecl), S_OK);
    const D3DMATERIAL9 material = mesh.m_pMaterials[1];

    // Invalidating releases the cached vertex buffer, index buffer and declaration, but keeps the
    // mesh and its materials.
    EXPECT_EQ(mesh.InvalidateDeviceObjects(), S_OK);
    EXPECT_EQ(mesh.m_pVB, nullptr);
    EXPECT_EQ(mesh.m_pIB, nullptr);
    EXPECT_EQ(mesh.m_pDecl, nullptr);
    // The scene open during the test is ended here, so that the device can be reset and a scene
    // begun again afterwards.
    device->EndScene();
    D3DPRESENT_PARAMETERS pp = test_support::WindowedPresentParameters(640, 480, nullptr);
    ASSERT_EQ(device->Reset(&pp), S_OK);
    ASSERT_EQ(device->BeginScene(), S_OK);
    // Restoring succeeds but does not recreate the caches. Render below still draws from the mesh
    // without them.
    EXPECT_EQ(mesh.RestoreDeviceObjects(device), S_OK);
    EXPECT_EQ(mesh.m_pVB, nullptr) << "the caches are not rebuilt";

    ASSERT_NE(mesh.GetMesh(), nullptr);
    ASSERT_EQ(mesh.m_dwNumMaterials, 2u);
    EXPECT_EQ(mesh.m_pMaterials[1], material);
    const int before = Draws();
    EXPECT_EQ(mesh.Render(device), S_OK);
    // Two materials give two subsets, and therefore two draws.
    EXPECT_EQ(Draws() - before, 2);
}

TEST_F(MeshTest, RenderDrawsOpaqueThenAlphaSubsetsInOrderEachWithItsTexture) {
    PutTexture("meshes/red.dds");
    PutTexture("meshes/blue.dds");
    const std::wstring path = PutMesh("meshes/thing.x", {{1, 0, 0, 1, "red.dds"}, {0, 0, 1, 0.5f, "blue.dds"}, kGreen});
    ASSERT_EQ(mesh.Create(device, path.c_str()), S_OK);
    ASSERT_NE(mesh.m_pTextures[0], nullptr);
    ASSERT_NE(mesh.m_pTextures[1], nullptr);
    // Two separate textures, so each draw can be checked against its own subset's texture.
    ASSERT_NE(mesh.m_pTextures[0], mesh.m_pTextures[1]);
    // Which subset a draw drew: by its first index (three indices a face).
    D3DXATTRIBUTERANGE ranges[3];
    DWORD nRanges = 3;
    ASSERT_EQ(mesh.GetMesh()->GetAttributeTable(ranges, &nRanges), S_OK);
    ASSERT_EQ(nRanges, 3u);
    // Maps a draw's first index to the subset whose faces start there. For example, FaceStart 2
    // gives first index 6.
    const auto subsetAt = [&](UINT firstIndex) {
        for (const D3DXATTRIBUTERANGE& r : ranges)
            if (r.FaceStart * 3 == firstIndex) return static_cast<int>(r.AttribId);
        return -1;
    };
    // The subsets drawn, in order; with materials each with its own texture
    // (subset 2 has none); without, the texture is left as it was (none).
    struct Case {
        bool useMaterials, opaque, alpha;
        std::vector<int> subsets;
    };
    // With materials, the opaque subsets 0 and 2 come before the half-alpha subset 1. Without
    // materials, every subset counts as opaque, so drawing alpha only draws nothing.
    const Case cases[] = {
        {true, true, true, {0, 2, 1}},  {true, true, false, {0, 2}}, {true, false, true, {1}},
        {false, true, true, {0, 1, 2}}, {false, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.useMaterials << c.opaque << c.alpha);
        // Stage 0 is cleared before each case, so a draw without materials has to show the null
        // texture left untouched.
        device->SetTexture(0, nullptr);
        mesh.m_bUseMaterials = c.useMaterials;
        const int before = Draws();
        EXPECT_EQ(mesh.Render(device, c.opaque, c.alpha), S_OK);
        ASSERT_EQ(Draws() - before, static_cast<int>(c.subsets.size()));
        for (size_t k = 0; k < c.subsets.size(); ++k) {
            // The log keeps the last kDrawRecords draws in a ring, so each draw's slot is its
            // running number modulo that size.
            const ScriptedDeviceLog::Draw& draw =
                PlatformScriptedLog().draws[(before + static_cast<int>(k)) % ScriptedDeviceLog::kDrawRecords];
            const int subset = c.subsets[k];
            EXPECT_EQ(subsetAt(draw.first), subset) << "draw " << k;
            EXPECT_EQ(draw.texture0, c.useMaterials ? mesh.m_pTextures[subset] : nullptr) << "draw " << k;
        }
    }
}

// An effect in this platform's effect text with the material uniforms the mesh sets. Its technique
// has two passes, so each subset is drawn twice.
const char kMaterialEffect[] = R"FX(
shared <<
uniform vec4 g_vDiffuse;
uniform vec4 g_vAmbient;
uniform vec4 g_vSpecular;
uniform vec4 g_vEmissive;
uniform float g_fPower;
uniform sampler2D g_MeshTexture;
>>
vertex VS <<
in vec3 in_Position;
void main() { gl_Position = vec4(in_Position, 1.0); }
>>
fragment PS <<
out vec4 out_Color;
void main() { out_Color = g_vDiffuse * texture(g_MeshTexture, vec2(0.5)) + g_vAmbient + g_vEmissive; }
>>
technique RenderScene { pass P0 { vertex = VS; fragment = PS; } pass P1 { vertex = VS; fragment = PS; } }
)FX";

TEST_F(MeshTest, RenderThroughAnEffectSetsEachSubsetsMaterialInEveryPass) {
    PutTexture("meshes/wood.dds");
    const std::wstring path =
        PutMesh("meshes/thing.x", {{1, 0, 0, 1, ""}, {0, 0, 1, 0.5f, ""}, {0, 1, 0, 1, "wood.dds"}});
    ASSERT_EQ(mesh.Create(device, path.c_str()), S_OK);
    ID3DXEffect* effect = nullptr;
    ASSERT_EQ(D3DXCreateEffect(device, kMaterialEffect, UINT(std::strlen(kMaterialEffect)), nullptr, nullptr, 0,
                               nullptr, &effect, nullptr),
              S_OK);
    // Opaque subsets 0 and 2 in both passes; the last one set is subset 2.
    int before = Draws();
    EXPECT_EQ(mesh.Render(effect, "g_MeshTexture", "g_vDiffuse", "g_vAmbient", "g_vSpecular", "g_vEmissive", "g_fPower",
                          true, false),
              S_OK);
    // Two opaque subsets over two passes make four draws.
    EXPECT_EQ(Draws() - before, 4);
    D3DXVECTOR4 diffuse(0, 0, 0, 0);
    effect->GetVector("g_vDiffuse", &diffuse);
    // Subset 2 is drawn last, so its green diffuse is what the effect holds afterwards.
    EXPECT_EQ(diffuse, D3DXVECTOR4(0, 1, 0, 1));
    float power = 0;
    effect->GetFloat("g_fPower", &power);
    EXPECT_EQ(power, 8.0f);
    IDirect3DBaseTexture9* texture = nullptr;
    effect->GetTexture("g_MeshTexture", &texture);
    EXPECT_EQ(texture, mesh.m_pTextures[2]);
    // GetTexture adds a reference to the returned texture, which is released here.
    SAFE_RELEASE(texture);

    // The alpha pass: subset 1 in both passes, null handles left alone.
    before = Draws();
    // Only the diffuse name is given. The other null names are not set, and an empty texture name
    // leaves the sampler alone.
    EXPECT_EQ(mesh.Render(effect, nullptr, "g_vDiffuse", nullptr, nullptr, nullptr, nullptr, false, true), S_OK);
    EXPECT_EQ(Draws() - before, 2);
    effect->GetVector("g_vDiffuse", &diffuse);
    EXPECT_EQ(diffuse, D3DXVECTOR4(0, 0, 1, 0.5f));
    effect->GetFloat("g_fPower", &power);
    // All three materials have power 8, so this value is the same whether or not it was set again.
    EXPECT_EQ(power, 8.0f);
    effect->Release();
}

TEST_F(MeshTest, ReloadingAndMakingFromMemoryOrAMeshLeakNothing) {
    PutTexture("meshes/wood.dds");
    const std::wstring path = PutMesh("meshes/thing.x", {{1, 0, 0, 1, "wood.dds"}, kGreen});
    // Loading the same file three times: each Create releases what the previous one held.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(mesh.Create(device, path.c_str()), S_OK);

    const std::string text = MeshText({kRed, kGreen, kHalfBlue}, true);
    // The size passes the text without a terminating zero.
    ASSERT_EQ(mesh.CreateFromMemory(device, text.data(), DWORD(text.size())), S_OK);
    EXPECT_EQ(mesh.m_dwNumMaterials, 3u);

    // From a helper-library mesh: an optimised managed copy with 16-bit
    // indices; the input stays the caller's.
    ID3DXMesh* input = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD count = 0;
    // The input is asked for in system memory with 32-bit indices, so the options checked below
    // show that Create made its own copy.
    ASSERT_EQ(D3DXLoadMeshFromXInMemory(text.data(), DWORD(text.size()), D3DXMESH_SYSTEMMEM | D3DXMESH_32BIT, device,
                                        nullptr, &materials, nullptr, &count, &input),
              S_OK);
    ASSERT_EQ(mesh.Create(device, input, static_cast<const D3DXMATERIAL*>(materials->GetBufferPointer()), count), S_OK);
    EXPECT_NE(mesh.GetMesh(), input);
    EXPECT_EQ(mesh.GetMesh()->GetOptions() & (D3DXMESH_32BIT | D3DXMESH_SYSTEMMEM), 0u);
    EXPECT_EQ(mesh.GetMesh()->GetOptions() & D3DXMESH_MANAGED, D3DXMESH_MANAGED);
    EXPECT_EQ(mesh.m_dwNumMaterials, 3u);
    EXPECT_EQ(mesh.m_pMaterials[2].Diffuse, (D3DCOLORVALUE{0, 0, 1, 0.5f}));
    DWORD entries = 0;
    mesh.GetMesh()->GetAttributeTable(nullptr, &entries);
    // One attribute range per material after the mesh is sorted by attribute.
    EXPECT_EQ(entries, 3u) << "sorted by attribute";
    materials->Release();
    // A count of 0 after this release shows the mesh keeps no reference to the input.
    EXPECT_EQ(input->Release(), 0u);
}

TEST_F(MeshTest, TheMaterialCountComesOnlyWithTheArrays) {
    const D3DXMATERIAL one[1] = {{{{1, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, 4.0f}, nullptr}};
    // An empty folder name is passed, and no material here names a texture.
    ASSERT_EQ(mesh.CreateMaterials(L"", device, one, 1), S_OK);
    EXPECT_EQ(mesh.m_dwNumMaterials, 1u);
    // No material array: no materials, whatever the count says.
    ASSERT_EQ(mesh.CreateMaterials(L"", device, nullptr, 5), S_OK);
    EXPECT_EQ(mesh.m_dwNumMaterials, 0u);
    EXPECT_EQ(mesh.m_pMaterials, nullptr);
    EXPECT_EQ(mesh.m_pTextures, nullptr);
    EXPECT_EQ(mesh.m_strMaterials, nullptr);
    EXPECT_EQ(mesh.Destroy(), S_OK);
}

// The program's cubelets as it loads them: found by the program's names
// beside the program, converted to the scene layout, every material of the
// file in file order (six face slots and the body).
TEST_F(MeshTest, TheProgramsCubeletsLoadWithTheirMaterialsInFileOrder) {
    const fs::path data = fs::path(TREVOLIA_DATA_DIR);
    PlatformSetModuleFileName(Wide(data.parent_path() / "trevolia").c_str());
    for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 3; ++y)
            for (int z = 1; z <= 3; ++z) {
                // Of the 3x3x3 positions, the hidden centre 222 has no cubelet, which leaves 26
                // files from c111.x to c333.x.
                if (x == 2 && y == 2 && z == 2) continue;
                const std::string code = std::to_string(100 * x + 10 * y + z);
                SCOPED_TRACE(code);
                XFile file;
                // The same file is parsed on its own to give the expected materials in file order.
                ASSERT_EQ(XFileLoad((data / ("c" + code + ".x")).string(), &file, nullptr), S_OK);
                ASSERT_EQ(file.meshes.size(), 1u);
                const std::vector<XMaterial>& want = file.meshes[0].materials;

                const std::wstring name = L"\\Data\\c" + Utf8ToWide(code) + L".x";
                ASSERT_EQ(mesh.Create(device, name.c_str()), S_OK);
                ASSERT_EQ(mesh.SetVertexDecl(device, kSceneDecl, true, true, false), S_OK);
                // At least six face slots plus the body.
                ASSERT_GE(mesh.m_dwNumMaterials, 7u);
                ASSERT_EQ(mesh.m_dwNumMaterials, want.size());
                for (DWORD j = 0; j < mesh.m_dwNumMaterials; ++j) {
                    EXPECT_EQ(mesh.m_pMaterials[j], want[j].material) << "material " << j;
                    EXPECT_EQ(mesh.m_pTextures[j], nullptr);
                }
                DWORD entries = 0;
                mesh.GetMesh()->GetAttributeTable(nullptr, &entries);
                // One attribute range per material, so Render below makes one draw per material.
                EXPECT_EQ(entries, mesh.m_dwNumMaterials);
                const int before = Draws();
                EXPECT_EQ(mesh.Render(device), S_OK);
                EXPECT_EQ(Draws() - before, int(mesh.m_dwNumMaterials));
            }
}

}  // namespace
