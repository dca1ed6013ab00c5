// .x text parser, then everything the mesh object does with its result:
// building the mesh, optimising, adjacency, cloning to the scene layout and
// computing normals; and the frame hierarchy the parser keeps, with each of
// its meshes built as written.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/formats/mesh_data.h"
#include "platform/formats/xfile.h"
#include "support/scene_layout.h"

using test_support::kSceneDecl;

namespace {

// Walks the hierarchy as the loader of frames does: every mesh object names
// a mesh as written, and each of those builds on its own.
void WalkObjects(const XFile& file, const std::vector<XObject>& objects, size_t* meshObjects) {
    for (const XObject& object : objects) {
        if (object.kind != XObjectKind::Frame && !object.children.empty()) __builtin_trap();
        if (object.kind != XObjectKind::Mesh) {
            WalkObjects(file, object.children, meshObjects);
            continue;
        }
        if (object.mesh >= file.meshesAsWritten.size()) __builtin_trap();
        ++*meshObjects;
        MeshData mesh;
        std::vector<XMaterial> materials;
        std::string error;
        const XMesh& written = file.meshesAsWritten[object.mesh];
        const HRESULT hr =
            MeshFromXMeshes(std::span<const XMesh>(&written, 1), D3DXMESH_MANAGED, &mesh, &materials, nullptr, &error);
        if (FAILED(hr) && error.empty()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XFile file;
    std::string error;
    if (FAILED(XFileParse(data, size, &file, &error))) {
        if (error.empty()) __builtin_trap();  // every failure explains itself
        return 0;
    }
    // Every mesh of the file is in the hierarchy once, as written.
    if (file.meshesAsWritten.size() != file.meshes.size()) __builtin_trap();
    size_t meshObjects = 0;
    WalkObjects(file, file.objects, &meshObjects);
    if (meshObjects != file.meshes.size()) __builtin_trap();

    MeshData mesh;
    std::vector<XMaterial> materials;
    std::vector<DWORD> adjacency;
    if (FAILED(MeshFromXFile(file, D3DXMESH_MANAGED, &mesh, &materials, &adjacency, &error))) return 0;
    const DWORD faces = mesh.GetNumFaces();
    std::vector<DWORD> faceRemap(faces), vertexRemap(mesh.GetNumVertices());
    if (FAILED(MeshOptimize(&mesh, D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                            adjacency.data(), adjacency.data(), faceRemap.data(), vertexRemap.data())))
        __builtin_trap();  // a mesh built from a parsed file always optimises
    if (mesh.GetNumFaces() != faces) __builtin_trap();
    uint64_t groupFaces = 0;
    for (const D3DXATTRIBUTERANGE& r : mesh.AttributeTable()) groupFaces += r.FaceCount;
    if (groupFaces != faces) __builtin_trap();
    std::vector<DWORD> fresh(static_cast<size_t>(faces) * 3);
    if (FAILED(MeshGenerateAdjacency(mesh, 1e-6f, fresh.data()))) __builtin_trap();
    MeshData scene;
    if (FAILED(MeshClone(mesh, mesh.GetOptions(), kSceneDecl, &scene))) __builtin_trap();
    if (FAILED(MeshComputeNormals(&scene, fresh.data()))) __builtin_trap();
    return 0;
}
