/*
 * Tests the mesh container and its algorithms: vertex declarations, building meshes from parsed
 * text X files, cloning to other layouts, normal generation, adjacency and optimisation. Meshes
 * come either from Load, which parses and converts a text file, or are built by hand through
 * Create, raw VertexBytes writes and SetIndex. Triangles and Acmr reduce a mesh to a set of
 * triangles that does not depend on face order, and to a cache cost, so tests can check that
 * reordering keeps the geometry and improves the order. Several tests read vertex bytes at fixed
 * offsets, which only holds for the layouts those tests choose.
 */
#include "platform/formats/mesh_data.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <random>

#include "support/scene_layout.h"

namespace {

using test_support::kSceneDecl;

// Holds only a float3 position, so vertices are 12 bytes apart; ScatteredGrid and TwoTriangles
// write positions at index * 12 on that basis.
const D3DVERTEXELEMENT9 kPositionOnly[] = {
    {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
    D3DDECL_END(),
};

// A unit cube around (0.5, 0.5, 0.5): 8 shared corners, 12 triangles wound
// clockwise seen from outside, one material per side. No normals.
const char kCubeNoNormals[] = R"(xof 0302txt 0032
Mesh Cube {
 8;
 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0;0;1;, 1;0;1;, 1;1;1;, 0;1;1;;
 6;
 4; 0,3,2,1;,  // z = 0
 4; 4,5,6,7;,  // z = 1
 4; 0,1,5,4;,  // y = 0
 4; 3,7,6,2;,  // y = 1
 4; 0,4,7,3;,  // x = 0
 4; 1,2,6,5;;  // x = 1
 MeshTextureCoords { 8; 0;0;, 1;0;, 1;1;, 0;1;, 0;0;, 1;0;, 1;1;, 0;1;; }
 MeshMaterialList { 6; 6; 0,1,2,3,4,5;;
  Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }
  Material { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; }
  Material { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; }
  Material { 1;1;0;1;; 0; 0;0;0;; 0;0;0;; }
  Material { 1;0;1;1;; 0; 0;0;0;; 0;0;0;; }
  Material { 0;1;1;1;; 0; 0;0;0;; 0;0;0;; }
 }
}
)";

// The same cube with one normal per side: corners split per side.
const char kCubeWithNormals[] = R"(xof 0302txt 0032
Mesh Cube {
 8;
 0;0;0;, 1;0;0;, 1;1;0;, 0;1;0;, 0;0;1;, 1;0;1;, 1;1;1;, 0;1;1;;
 6;
 4; 0,3,2,1;, 4; 4,5,6,7;, 4; 0,1,5,4;, 4; 3,7,6,2;, 4; 0,4,7,3;, 4; 1,2,6,5;;
 MeshNormals { 6; 0;0;-1;, 0;0;1;, 0;-1;0;, 0;1;0;, -1;0;0;, 1;0;0;;
  6; 4;0,0,0,0;, 4;1,1,1,1;, 4;2,2,2,2;, 4;3,3,3,3;, 4;4,4,4,4;, 4;5,5,5,5;; }
}
)";

// Uses EXPECT rather than ASSERT because the helper returns a value; a failed parse or conversion
// is recorded with its error text, and whatever mesh was filled is still returned.
MeshData Load(const char* text, std::vector<XMaterial>* materials = nullptr, std::vector<DWORD>* adjacency = nullptr) {
    XFile file;
    std::string error;
    EXPECT_EQ(XFileParse(text, std::strlen(text), &file, &error), S_OK) << error;
    MeshData mesh;
    EXPECT_EQ(MeshFromXFile(file, D3DXMESH_MANAGED, &mesh, materials, adjacency, &error), S_OK) << error;
    return mesh;
}

// The layout must contain an element of this usage at usage index 0; the value is read at the
// vertex's stride offset plus that element's offset.
D3DXVECTOR3 ReadVec3(const MeshData& m, DWORD v, BYTE usage) {
    const D3DVERTEXELEMENT9* e = DeclFind(m.Declaration().data(), usage, 0);
    D3DXVECTOR3 r;
    std::memcpy(&r, m.VertexBytes() + static_cast<size_t>(v) * m.GetNumBytesPerVertex() + e->Offset, sizeof r);
    return r;
}

// The mesh's triangles as position triples (corner order kept, rotated to
// start at the smallest) with their attribute: what must survive reordering.
using Tri = std::array<float, 10>;
// Rotating each triple to start at its smallest corner keeps the winding but no longer depends on
// which corner the index buffer starts at, and sorting removes face order; two meshes then compare
// equal when they hold the same triangles with the same attributes. Example: corners B, A, C with
// A smallest become A, C, B.
std::vector<Tri> Triangles(const MeshData& m) {
    std::vector<Tri> out;
    for (DWORD f = 0; f < m.GetNumFaces(); ++f) {
        std::array<std::array<float, 3>, 3> c;
        for (int k = 0; k < 3; ++k) {
            D3DXVECTOR3 p = m.GetPosition(m.GetIndex(f * 3 + k));
            c[k] = {p.x, p.y, p.z};
        }
        // min_element compares the three-float arrays lexicographically, by x, then y, then z.
        int first = static_cast<int>(std::min_element(c.begin(), c.end()) - c.begin());
        Tri t;
        for (int k = 0; k < 3; ++k)
            for (int j = 0; j < 3; ++j) t[k * 3 + j] = c[(first + k) % 3][j];
        t[9] = static_cast<float>(m.Attributes()[f]);
        out.push_back(t);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST(MeshData, DeclarationTypeSizes) {
    const std::pair<BYTE, UINT> sizes[] = {
        {D3DDECLTYPE_FLOAT1, 4},   {D3DDECLTYPE_FLOAT2, 8}, {D3DDECLTYPE_FLOAT3, 12}, {D3DDECLTYPE_FLOAT4, 16},
        {D3DDECLTYPE_D3DCOLOR, 4}, {D3DDECLTYPE_UBYTE4, 4}, {D3DDECLTYPE_SHORT2, 4},  {D3DDECLTYPE_SHORT4, 8},
        {D3DDECLTYPE_UBYTE4N, 4},  {D3DDECLTYPE_UNUSED, 0},
    };
    for (auto [type, size] : sizes) EXPECT_EQ(DeclTypeSize(type), size) << int(type);
    // Three elements in 32 bytes; the tests below find a normal in this layout and read texture
    // coordinates at its offset 24.
    EXPECT_EQ(DeclLength(kSceneDecl), 3u);
    EXPECT_EQ(DeclVertexSize(kSceneDecl), 32u);
    EXPECT_EQ(DeclValidate(kSceneDecl), S_OK);
    // Repeating an element is rejected, and so is a layout whose only element is not a position.
    const D3DVERTEXELEMENT9 twice[] = {kSceneDecl[0], kSceneDecl[0], D3DDECL_END()};
    EXPECT_EQ(DeclValidate(twice), E_INVALIDARG);
    const D3DVERTEXELEMENT9 noPosition[] = {kSceneDecl[1], D3DDECL_END()};
    EXPECT_EQ(DeclValidate(noPosition), E_INVALIDARG);
}

TEST(MeshData, BuildsFromXFileSplittingCornersWithDifferentNormals) {
    std::vector<DWORD> adjacency;
    MeshData mesh = Load(kCubeWithNormals, nullptr, &adjacency);
    EXPECT_EQ(mesh.GetNumFaces(), 12u);
    // Each of the 8 corners lies on 3 sides with different normals, so it is split into 3
    // vertices, 24 in all, each made of 12 bytes of position and 12 of normal.
    EXPECT_EQ(mesh.GetNumVertices(), 24u);  // 8 corners x 3 sides each
    EXPECT_EQ(mesh.GetNumBytesPerVertex(), 24u);
    EXPECT_FALSE(mesh.Uses32BitIndices());
    // Every vertex carries the normal of its side, pointing outward.
    for (DWORD f = 0; f < mesh.GetNumFaces(); ++f)
        for (int k = 0; k < 3; ++k) {
            DWORD v = mesh.GetIndex(f * 3 + k);
            D3DXVECTOR3 n = ReadVec3(mesh, v, D3DDECLUSAGE_NORMAL);
            D3DXVECTOR3 out = mesh.GetPosition(v) - D3DXVECTOR3(0.5f, 0.5f, 0.5f);
            // From the centre to any corner each coordinate is ±0.5, so the outward unit normal of
            // a side gives a dot product of 0.5; an inward normal would give -0.5.
            EXPECT_GT(D3DXVec3Dot(&n, &out), 0.4f);
        }
    // A closed cube: every edge has a neighbour, even across split corners.
    ASSERT_EQ(adjacency.size(), 36u);
    // 12 faces with 3 edges each give 36 entries; each one being a valid face number means no edge
    // was left without a neighbour.
    for (DWORD a : adjacency) EXPECT_LT(a, 12u);
}

TEST(MeshData, MaterialsAndAttributesFollowTheFile) {
    std::vector<XMaterial> materials;
    MeshData mesh = Load(kCubeNoNormals, &materials);
    ASSERT_EQ(materials.size(), 6u);
    EXPECT_EQ(materials[2].material.Diffuse, (D3DCOLORVALUE{0, 0, 1, 1}));
    // Each quad in the file becomes two triangles in order, so triangles 2f and 2f+1 both carry
    // quad f's material f.
    for (DWORD f = 0; f < 12; ++f) EXPECT_EQ(mesh.Attributes()[f], f / 2);
    // Layout: no normal in the file, so none in the mesh.
    EXPECT_EQ(DeclFind(mesh.Declaration().data(), D3DDECLUSAGE_NORMAL), nullptr);
    EXPECT_NE(DeclFind(mesh.Declaration().data(), D3DDECLUSAGE_TEXCOORD), nullptr);
}

TEST(MeshData, CloneToLayoutWithNormalThenComputedNormalsPointOutward) {
    MeshData loaded = Load(kCubeNoNormals);
    MeshData scene;
    // The clone keeps the loaded options and moves to the 32-byte scene layout, which has a normal
    // that the source lacks.
    ASSERT_EQ(MeshClone(loaded, loaded.GetOptions(), kSceneDecl, &scene), S_OK);
    EXPECT_EQ(scene.GetNumBytesPerVertex(), 32u);
    // Texture coordinates are copied, the new normal starts at zero.
    for (DWORD v = 0; v < scene.GetNumVertices(); ++v) {
        float uv[2], uvSource[2];
        // In the loaded layout texture coordinates follow the 12-byte position; in the scene
        // layout they sit at offset 24, after position and normal.
        std::memcpy(uv, scene.VertexBytes() + v * 32 + 24, 8);
        std::memcpy(uvSource, loaded.VertexBytes() + v * loaded.GetNumBytesPerVertex() + 12, 8);
        EXPECT_EQ(uv[0], uvSource[0]);
        EXPECT_EQ(uv[1], uvSource[1]);
        D3DXVECTOR3 n = ReadVec3(scene, v, D3DDECLUSAGE_NORMAL);
        EXPECT_EQ(n, D3DXVECTOR3(0, 0, 0));
    }
    ASSERT_EQ(MeshComputeNormals(&scene, nullptr), S_OK);
    // Shared corners: the angle-weighted average of three sides is the
    // corner's diagonal.
    for (DWORD v = 0; v < scene.GetNumVertices(); ++v) {
        // Each corner meets three sides at right angles. Whether a side gives one triangle with a
        // 90° angle there or two with 45° each, its weight is 90°, so the three side normals count
        // equally and their sum points along the diagonal.
        D3DXVECTOR3 n = ReadVec3(scene, v, D3DDECLUSAGE_NORMAL);
        D3DXVECTOR3 out = scene.GetPosition(v) - D3DXVECTOR3(0.5f, 0.5f, 0.5f);
        D3DXVECTOR3 diagonal;
        D3DXVec3Normalize(&diagonal, &out);
        EXPECT_NEAR(D3DXVec3Dot(&n, &diagonal), 1.0f, 1e-5f) << "vertex " << v;
    }
}

TEST(MeshData, ComputeNormalsNeedsANormalInTheLayout) {
    MeshData loaded = Load(kCubeNoNormals);
    // With no normal in the layout there is nowhere to write normals, so the call is refused;
    // tangent frames are reported as not implemented.
    EXPECT_EQ(MeshComputeNormals(&loaded, nullptr), D3DERR_INVALIDCALL);
    EXPECT_EQ(MeshComputeTangentFrame(&loaded, 0), E_NOTIMPL);
}

TEST(MeshData, CloneConvertsIndexSizeAndFloatWidths) {
    MeshData loaded = Load(kCubeNoNormals);
    const D3DVERTEXELEMENT9 wide[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
        {0, 16, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_TEXCOORD, 0},
        D3DDECL_END(),
    };
    MeshData clone;
    ASSERT_EQ(MeshClone(loaded, D3DXMESH_32BIT | D3DXMESH_MANAGED, wide, &clone), S_OK);
    EXPECT_TRUE(clone.Uses32BitIndices());
    // Twelve triangles with 32-bit indices take 12 × 3 × 4 = 144 bytes.
    EXPECT_EQ(clone.IndexBytesSize(), 12u * 3 * 4);
    for (size_t i = 0; i < 36; ++i) EXPECT_EQ(clone.GetIndex(i), loaded.GetIndex(i));
    for (DWORD v = 0; v < clone.GetNumVertices(); ++v) {
        float t[4], s[2];
        DWORD colour;
        // The wide layout is 12 + 4 + 16 = 32 bytes per vertex, with the colour at 12 and the
        // float4 at 16.
        std::memcpy(&colour, clone.VertexBytes() + v * 32 + 12, 4);
        std::memcpy(t, clone.VertexBytes() + v * 32 + 16, 16);
        std::memcpy(s, loaded.VertexBytes() + v * loaded.GetNumBytesPerVertex() + 12, 8);
        EXPECT_EQ(colour, 0u);
        EXPECT_EQ(t[0], s[0]);
        EXPECT_EQ(t[1], s[1]);
        // A float2 widened to float4 keeps x and y and gets 0 for z and 1 for w; the colour, which
        // the source lacks, starts at 0.
        EXPECT_EQ(t[2], 0.0f);
        EXPECT_EQ(t[3], 1.0f);
    }
}

TEST(MeshData, SixteenBitIndicesRefuseTooManyVertices) {
    MeshData mesh;
    // 16-bit indices cannot name 70000 vertices, so creation fails unless 32-bit indices are asked
    // for; zero faces is refused either way.
    EXPECT_EQ(mesh.Create(1, 70000, 0, kPositionOnly), E_INVALIDARG);
    EXPECT_EQ(mesh.Create(1, 70000, D3DXMESH_32BIT, kPositionOnly), S_OK);
    EXPECT_EQ(mesh.Create(0, 3, 0, kPositionOnly), E_INVALIDARG);
}

// A grid of quads with attributes in a scattered pattern, faces in shuffled
// order and some vertices that no face uses.
MeshData ScatteredGrid(int n, int unused) {
    // Grid corners come first and the unused vertices after them, at x = -100 - i, away from the
    // grid. For n = 20 and 5 unused that is 441 + 5 = 446 vertices and 800 faces.
    const DWORD vertices = static_cast<DWORD>((n + 1) * (n + 1) + unused);
    MeshData mesh;
    EXPECT_EQ(mesh.Create(static_cast<DWORD>(2 * n * n), vertices, 0, kPositionOnly), S_OK);
    std::vector<DWORD> order((n + 1) * (n + 1));
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<DWORD>(i);
    std::mt19937 rng(7);
    // The fixed seed makes both shuffles, of vertex numbers and of faces, the same on every run.
    std::shuffle(order.begin(), order.end(), rng);  // vertex numbering scrambled too
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) {
            float p[3] = {static_cast<float>(x), static_cast<float>(y), 0.0f};
            std::memcpy(mesh.VertexBytes() + order[y * (n + 1) + x] * 12, p, 12);
        }
    for (int i = 0; i < unused; ++i) {
        float p[3] = {-100.0f - i, 0, 0};
        std::memcpy(mesh.VertexBytes() + ((n + 1) * (n + 1) + i) * 12, p, 12);
    }
    std::vector<std::array<DWORD, 4>> faces;  // 3 indices + attribute
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            DWORD a = order[y * (n + 1) + x], b = order[y * (n + 1) + x + 1];
            DWORD c = order[(y + 1) * (n + 1) + x], d = order[(y + 1) * (n + 1) + x + 1];
            // Attributes change every 3 columns and every 4 rows and cycle through 0, 1 and 2, so
            // faces with the same attribute are spread over the grid instead of forming one block.
            DWORD attribute = static_cast<DWORD>((x / 3 + y / 4) % 3);
            // The two triangles of a quad share the diagonal a–d and run along it in opposite
            // directions, so they count as neighbours.
            faces.push_back({a, c, d, attribute});
            faces.push_back({a, d, b, attribute});
        }
    std::shuffle(faces.begin(), faces.end(), rng);
    for (size_t f = 0; f < faces.size(); ++f) {
        for (int k = 0; k < 3; ++k) mesh.SetIndex(f * 3 + k, faces[f][k]);
        mesh.Attributes()[f] = faces[f][3];
    }
    return mesh;
}

// Average cache miss ratio (misses per triangle) with a FIFO cache.
double Acmr(const MeshData& m, size_t cacheSize) {
    std::deque<DWORD> cache;
    size_t misses = 0;
    // Each index is one vertex fetch. A vertex not among the cached entries costs a miss and is
    // pushed, dropping the oldest; a hit does not move the vertex, which makes this FIFO rather
    // than LRU.
    for (size_t i = 0; i < m.GetNumFaces() * 3ull; ++i) {
        DWORD v = m.GetIndex(i);
        if (std::find(cache.begin(), cache.end(), v) != cache.end()) continue;
        ++misses;
        cache.push_back(v);
        if (cache.size() > cacheSize) cache.pop_front();
    }
    return static_cast<double>(misses) / m.GetNumFaces();
}

TEST(MeshData, OptimiseKeepsGeometryGroupsAttributesAndDropsUnusedVertices) {
    MeshData mesh = ScatteredGrid(20, 5);
    const std::vector<Tri> before = Triangles(mesh);
    const double acmrBefore = Acmr(mesh, 16);
    const DWORD faces = mesh.GetNumFaces();
    // Adjacency made before optimising is passed as both input and output, so the call has to
    // remap it in place.
    std::vector<DWORD> adjacency(faces * 3), faceRemap(faces), vertexRemap(mesh.GetNumVertices());
    ASSERT_EQ(MeshGenerateAdjacency(mesh, 0.0f, adjacency.data()), S_OK);
    // A copy taken before optimising lets the remaps be checked against the old faces and
    // vertices.
    const MeshData original = mesh;

    ASSERT_EQ(MeshOptimize(&mesh, D3DXMESHOPT_COMPACT | D3DXMESHOPT_ATTRSORT | D3DXMESHOPT_VERTEXCACHE,
                           adjacency.data(), adjacency.data(), faceRemap.data(), vertexRemap.data()),
              S_OK);
    EXPECT_EQ(Triangles(mesh), before);
    // Compacting drops the 5 vertices no face uses, which leaves the 21 × 21 grid corners.
    EXPECT_EQ(mesh.GetNumVertices(), 21u * 21u);
    EXPECT_TRUE(std::is_sorted(mesh.Attributes(), mesh.Attributes() + faces));

    // The attribute table covers the faces run by run, and each run's vertex
    // range holds every vertex its faces use.
    const auto& table = mesh.AttributeTable();
    // Sorting faces by attribute leaves one run for each attribute value: 0, 1 and 2.
    ASSERT_EQ(table.size(), 3u);
    DWORD next = 0;
    for (const D3DXATTRIBUTERANGE& r : table) {
        EXPECT_EQ(r.FaceStart, next);
        next += r.FaceCount;
        for (DWORD f = r.FaceStart; f < r.FaceStart + r.FaceCount; ++f) {
            EXPECT_EQ(mesh.Attributes()[f], r.AttribId);
            for (int k = 0; k < 3; ++k) {
                DWORD v = mesh.GetIndex(f * 3 + k);
                EXPECT_GE(v, r.VertexStart);
                EXPECT_LT(v, r.VertexStart + r.VertexCount);
            }
        }
    }
    EXPECT_EQ(next, faces);

    // The remaps say where each face and vertex came from.
    for (DWORD f = 0; f < faces; ++f)
        for (int k = 0; k < 3; ++k) {
            // faceRemap gives the old number of each new face, and vertexRemap the old number of
            // each new vertex, so a new corner looked up through vertexRemap must match the old
            // face's corner in the same place.
            DWORD oldVertex = original.GetIndex(faceRemap[f] * 3 + k);
            EXPECT_EQ(vertexRemap[mesh.GetIndex(f * 3 + k)], oldVertex);
        }
    // The remapped adjacency is the adjacency of the new mesh.
    std::vector<DWORD> fresh(faces * 3);
    ASSERT_EQ(MeshGenerateAdjacency(mesh, 0.0f, fresh.data()), S_OK);
    EXPECT_EQ(adjacency, fresh);

    // The cache order is much better than the shuffled one.
    const double acmrAfter = Acmr(mesh, 16);
    // The shuffled order misses more than 1.5 vertices per triangle; after optimising, the same
    // 16-entry cache must see fewer than 0.9.
    EXPECT_GT(acmrBefore, 1.5);
    EXPECT_LT(acmrAfter, 0.9) << "before " << acmrBefore;
}

TEST(MeshData, OptimiseWithoutReorderingKeepsFaceOrder) {
    MeshData mesh = ScatteredGrid(4, 3);
    const MeshData original = mesh;
    // With compacting only, faces keep their order and no attribute table is built; for n = 4 the
    // 25 grid corners remain after the 3 unused vertices are dropped.
    ASSERT_EQ(MeshOptimize(&mesh, D3DXMESHOPT_COMPACT, nullptr, nullptr, nullptr, nullptr), S_OK);
    EXPECT_EQ(mesh.GetNumVertices(), 25u);
    EXPECT_TRUE(mesh.AttributeTable().empty());
    for (DWORD f = 0; f < mesh.GetNumFaces(); ++f)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(mesh.GetPosition(mesh.GetIndex(f * 3 + k)), original.GetPosition(original.GetIndex(f * 3 + k)));
}

// Both triangles are written directly: positions are copied raw at 12 bytes each, then the six
// indices.
MeshData TwoTriangles(const float (*positions)[3], DWORD vertexCount, const DWORD (&indices)[6]) {
    MeshData mesh;
    EXPECT_EQ(mesh.Create(2, vertexCount, 0, kPositionOnly), S_OK);
    std::memcpy(mesh.VertexBytes(), positions, vertexCount * 12);
    for (int i = 0; i < 6; ++i) mesh.SetIndex(i, indices[i]);
    return mesh;
}

TEST(MeshData, AdjacencyOfTwoTrianglesSharingAnEdge) {
    const float shared[4][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
    MeshData mesh = TwoTriangles(shared, 4, {0, 1, 2, 2, 1, 3});
    DWORD adjacency[6];
    ASSERT_EQ(MeshGenerateAdjacency(mesh, 0.0f, adjacency), S_OK);
    // Edge 1 of face 0 (corners 1-2) meets edge 0 of face 1 (corners 2-1).
    const DWORD expected[6] = {kNoAdjacentFace, 1, kNoAdjacentFace, 0, kNoAdjacentFace, kNoAdjacentFace};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(adjacency[i], expected[i]) << i;

    // Split corners nearly at the same place: joined within epsilon only.
    const float split[6][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1.0000001f, 0, 0}, {0, 1.0000001f, 0}, {1, 1, 0}};
    MeshData separate = TwoTriangles(split, 6, {0, 1, 2, 3, 4, 5});
    ASSERT_EQ(MeshGenerateAdjacency(separate, 0.0f, adjacency), S_OK);
    for (DWORD a : adjacency) EXPECT_EQ(a, kNoAdjacentFace);
    ASSERT_EQ(MeshGenerateAdjacency(separate, 1e-5f, adjacency), S_OK);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(adjacency[i], expected[i]) << i;

    // Faces wound the same way along the edge are not neighbours.
    MeshData flipped = TwoTriangles(shared, 4, {0, 1, 2, 1, 2, 3});
    ASSERT_EQ(MeshGenerateAdjacency(flipped, 0.0f, adjacency), S_OK);
    for (DWORD a : adjacency) EXPECT_EQ(a, kNoAdjacentFace);
    EXPECT_EQ(MeshGenerateAdjacency(flipped, -1.0f, adjacency), E_INVALIDARG);
}

TEST(MeshData, AlgorithmsRefuseIndicesPastTheVertices) {
    const float p[3][3] = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
    // Index 3 names a vertex that a 3-vertex mesh does not have.
    MeshData mesh = TwoTriangles(p, 3, {0, 1, 2, 2, 1, 3});
    DWORD adjacency[6];
    EXPECT_EQ(mesh.Validate(), D3DXERR_INVALIDMESH);
    EXPECT_EQ(MeshGenerateAdjacency(mesh, 0.0f, adjacency), D3DXERR_INVALIDMESH);
    EXPECT_EQ(MeshOptimize(&mesh, D3DXMESHOPT_ATTRSORT, nullptr, nullptr, nullptr, nullptr), D3DXERR_INVALIDMESH);
    MeshData clone;
    // Cloning does not reject the out-of-range index, but computing normals on the clone does.
    ASSERT_EQ(MeshClone(mesh, 0, kSceneDecl, &clone), S_OK);
    EXPECT_EQ(MeshComputeNormals(&clone, nullptr), D3DXERR_INVALIDMESH);
}

TEST(MeshData, FileWithoutFacesHasNoMesh) {
    const char text[] = "xof 0302txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 0;; }\n";
    XFile file;
    ASSERT_EQ(XFileParse(text, sizeof text - 1, &file, nullptr), S_OK);
    MeshData mesh;
    std::string error;
    // The file parses, but converting a mesh with no faces fails with the no-data result and fills
    // the error text.
    EXPECT_EQ(MeshFromXFile(file, 0, &mesh, nullptr, nullptr, &error), D3DXERR_LOADEDMESHASNODATA);
    EXPECT_FALSE(error.empty());
}

}  // namespace
