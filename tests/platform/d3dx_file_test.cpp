// Reading a .x file object by object on a scripted device: the enumeration of
// the top-level objects, frames with their children, matrices, names, meshes
// loaded as written, and malformed input.
#include "platform/d3dx/d3dx_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/d3dx/d3dx_mesh.h"
#include "support/d3dx_fixture.h"

namespace {

// A frame with a matrix that moves by +10 in x and a mesh inside it; a mesh
// outside any frame; a top-level material, which is not offered.
const char kFile[] = R"(xof 0303txt 0032
Material Grey { 0.5;0.5;0.5;1;; 0; 0;0;0;; 0;0;0;; }
Frame Mover {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Mesh Inside { 3; 1;0;0;, 0;1;0;, 0;0;1;; 1; 3;0,1,2;;
    MeshMaterialList { 1; 1; 0;; { Grey } }
  }
}
Mesh { 3; 1;0;0;, 0;1;0;, 0;0;1;; 1; 3;0,1,2;; }
)";

class XFileObjectsTest : public ScriptedHelpersTest {
protected:
    void SetUp() override {
        ScriptedHelpersTest::SetUp();
        ASSERT_EQ(D3DXFileCreate(&file), S_OK);
        ASSERT_EQ(file->RegisterTemplates(D3DRM_XTEMPLATES, D3DRM_XTEMPLATE_BYTES), S_OK);
    }
    void TearDown() override {
        SAFE_RELEASE(file);
        ScriptedHelpersTest::TearDown();
    }
    HRESULT Open(const std::string& text, ID3DXFileEnumObject** enumeration) {
        const D3DXF_FILELOADMEMORY memory = {text.data(), text.size()};
        return file->CreateEnumObject(&memory, D3DXF_FILELOAD_FROMMEMORY, enumeration);
    }
    static GUID TypeOf(ID3DXFileData* data) {
        GUID type{};
        EXPECT_EQ(data->GetType(&type), S_OK);
        return type;
    }
    static std::string NameOf(ID3DXFileData* data) {
        size_t size = 0;
        EXPECT_EQ(data->GetName(nullptr, &size), S_OK);
        std::string name(size, '\0');
        EXPECT_EQ(data->GetName(name.data(), &size), S_OK);
        name.resize(size - 1);
        return name;
    }

    ID3DXFile* file = nullptr;
};

TEST_F(XFileObjectsTest, OffersFramesWithTheirMatricesAndMeshesAsWritten) {
    ID3DXFileEnumObject* enumeration = nullptr;
    ASSERT_EQ(Open(kFile, &enumeration), S_OK);
    size_t count = 0;
    ASSERT_EQ(enumeration->GetChildren(&count), S_OK);
    ASSERT_EQ(count, 2u);  // the frame and the loose mesh; not the material
    ID3DXFileData* frame = nullptr;
    ID3DXFileData* loose = nullptr;
    ASSERT_EQ(enumeration->GetChild(0, &frame), S_OK);
    ASSERT_EQ(enumeration->GetChild(1, &loose), S_OK);
    ID3DXFileData* beyond = nullptr;
    EXPECT_EQ(enumeration->GetChild(2, &beyond), D3DERR_INVALIDCALL);
    EXPECT_EQ(beyond, nullptr);
    // The objects keep the parsed file alive without the enumeration.
    enumeration->Release();

    EXPECT_TRUE(TypeOf(frame) == TID_D3DRMFrame);
    EXPECT_EQ(NameOf(frame), "Mover");
    EXPECT_TRUE(TypeOf(loose) == TID_D3DRMMesh);
    EXPECT_EQ(NameOf(loose), "");
    char small[3];
    size_t smallSize = sizeof(small);
    EXPECT_EQ(frame->GetName(small, &smallSize), D3DERR_INVALIDCALL);

    ASSERT_EQ(frame->GetChildren(&count), S_OK);
    ASSERT_EQ(count, 2u);
    ID3DXFileData* matrix = nullptr;
    ID3DXFileData* inside = nullptr;
    ASSERT_EQ(frame->GetChild(0, &matrix), S_OK);
    ASSERT_EQ(frame->GetChild(1, &inside), S_OK);
    EXPECT_TRUE(TypeOf(matrix) == TID_D3DRMFrameTransformMatrix);
    EXPECT_FALSE(TypeOf(matrix) == TID_D3DRMFrame);
    size_t size = 0;
    const void* data = nullptr;
    ASSERT_EQ(matrix->Lock(&size, &data), S_OK);
    ASSERT_EQ(size, 16 * sizeof(float));
    float numbers[16];
    std::memcpy(numbers, data, sizeof(numbers));
    EXPECT_EQ(matrix->Unlock(), S_OK);
    EXPECT_FLOAT_EQ(numbers[12], 10.0f);
    EXPECT_FLOAT_EQ(numbers[0], 1.0f);
    ASSERT_EQ(frame->Lock(&size, &data), S_OK);
    EXPECT_EQ(size, 0u);

    // The mesh inside the frame loads without the frame's matrix, with its
    // referenced material.
    EXPECT_TRUE(TypeOf(inside) == TID_D3DRMMesh);
    EXPECT_EQ(NameOf(inside), "Inside");
    ID3DXMesh* mesh = nullptr;
    ID3DXBuffer* materials = nullptr;
    DWORD materialCount = 0;
    ASSERT_EQ(
        D3DXLoadMeshFromXof(inside, D3DXMESH_MANAGED, device, nullptr, &materials, nullptr, &materialCount, &mesh),
        S_OK);
    ASSERT_EQ(materialCount, 1u);
    EXPECT_FLOAT_EQ(static_cast<D3DXMATERIAL*>(materials->GetBufferPointer())->MatD3D.Diffuse.r, 0.5f);
    ASSERT_EQ(mesh->GetNumVertices(), 3u);
    float* v = nullptr;
    ASSERT_EQ(mesh->LockVertexBuffer(D3DLOCK_READONLY, reinterpret_cast<void**>(&v)), S_OK);
    const DWORD stride = mesh->GetNumBytesPerVertex() / sizeof(float);
    float largestX = 0;
    for (DWORD i = 0; i < 3; ++i) largestX = std::max(largestX, v[i * stride]);
    mesh->UnlockVertexBuffer();
    EXPECT_FLOAT_EQ(largestX, 1.0f);

    // Objects that are not meshes do not load as meshes.
    ID3DXMesh* none = nullptr;
    EXPECT_EQ(D3DXLoadMeshFromXof(frame, D3DXMESH_MANAGED, device, nullptr, nullptr, nullptr, nullptr, &none),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(none, nullptr);

    mesh->Release();
    materials->Release();
    for (ID3DXFileData* d : {frame, loose, matrix, inside}) d->Release();
}

TEST_F(XFileObjectsTest, MalformedInputFailsClearly) {
    ID3DXFileEnumObject* enumeration = nullptr;
    EXPECT_EQ(Open("xof 0303txt 0032\nFrame { Mesh { 3; 1;0;0;", &enumeration), D3DXERR_INVALIDDATA);
    EXPECT_EQ(enumeration, nullptr);
    EXPECT_EQ(Open("not a .x file at all", &enumeration), D3DXERR_INVALIDDATA);
    EXPECT_NE(file->CreateEnumObject(L"/nonexistent/folder/frames.x", D3DXF_FILELOAD_FROMFILE, &enumeration), S_OK);
    EXPECT_EQ(enumeration, nullptr);
    EXPECT_EQ(file->CreateEnumObject(kFile, 7, &enumeration), D3DERR_INVALIDCALL);
    // Templates only: a data object among them is refused.
    const std::string withObject = std::string(D3DRM_XTEMPLATES) + "Frame F { }\n";
    EXPECT_EQ(file->RegisterTemplates(withObject.data(), withObject.size()), D3DXERR_INVALIDDATA);
}

}  // namespace
