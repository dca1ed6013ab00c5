/*
 * Exercises the text .x parser through XFileParse and XFileLoad. For a successful parse it checks
 * the flattened meshes, whose positions and normals have their frame transforms applied and whose
 * polygons are fanned into triangles. It also checks the object hierarchy, whose meshes stay as
 * written and are reached by index. Every rejected input must return D3DXERR_INVALIDDATA, leave
 * all three output vectors empty even if they held entries before, and give a message that starts
 * with "line N:" whenever the line is known. The truncation test cuts one valid file at every
 * length, so each end-of-input path in the parser is reached.
 */
#include "platform/formats/xfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Two materials (the first textured), a quad and a triangle, normals with
// their own face lists, texture coordinates, comments of both kinds and the
// separators as real exporters vary them.
const char kTwoMaterials[] = R"(xof 0302txt 0032
// exported by hand
template Mesh {
 <3D82AB44-62DA-11cf-AB39-0020AF71E433>
 DWORD nVertices;
 array Vector vertices[nVertices];
 [...]
}

Mesh Sample {
  5;
  0.0; 0.0; 0.0;,
  1.0; 0.0; 0.0;,
  1.0; 1.0; 0.0;,
  0.0; 1.0; 0.0;,
  2.0, 0.5, -1.5e0;;
  2;
  4; 0, 3, 2, 1;,
  3; 1, 2, 4;;
  # normals: one for the quad, one for the triangle
  MeshNormals {
    2;
    0.0; 0.0; -1.0;,
    0.0; 0.0; 1.0;;
    2;
    4; 0, 0, 0, 0;,
    3; 1, 1, 1;;
  }
  MeshTextureCoords {
    5;
    0.0; 1.0;,
    1.0; 1.0;,
    1.0; 0.0;,
    0.0; 0.0;,
    .5; +0.25;;
  }
  MeshMaterialList {
    2;
    2;
    1,
    0;;
    Material Blue {
      0.0; 0.0; 1.0; 0.5;;
      12.5;
      0.25; 0.5; 0.75;;
      0.1; 0.2; 0.3;;
      TextureFilename { "blue stripes.bmp"; }
    }
    Material {
      1.0; 0.0; 0.0; 1.0;;
      0.0;
      0.0; 0.0; 0.0;;
      0.0; 0.0; 0.0;;
    }
  }
}
)";

// The check is EXPECT rather than ASSERT because gtest's fatal assertions only work in functions
// returning void. A failed parse is recorded with the parser's message and the file is still
// returned, so callers ASSERT on sizes before they index.
XFile ParseOk(const std::string& text) {
    XFile file;
    std::string error;
    HRESULT hr = XFileParse(text.data(), text.size(), &file, &error);
    EXPECT_EQ(hr, S_OK) << error;
    return file;
}

TEST(XFile, LoadsMeshWithMaterialsNormalsAndTextureCoordinates) {
    XFile file = ParseOk(kTwoMaterials);
    ASSERT_EQ(file.meshes.size(), 1u);
    const XMesh& m = file.meshes[0];
    EXPECT_EQ(m.name, "Sample");
    EXPECT_EQ(m.positions.size(), 5u);
    // polygonCount counts faces as written (one quad, one triangle), while triangles holds the
    // fanned result: (4 - 2) + (3 - 2) = 3.
    EXPECT_EQ(m.polygonCount, 2u);
    ASSERT_EQ(m.triangles.size(), 3u);  // the quad becomes two triangles
    // The fifth vertex uses commas and an exponent (2.0, 0.5, -1.5e0), so both separators and
    // e-notation must be read.
    EXPECT_FLOAT_EQ(m.positions[4].z, -1.5f);
    ASSERT_EQ(m.texCoords.size(), 5u);
    // ".5" and "+0.25" cover a number with no leading digit and one with an explicit sign.
    EXPECT_FLOAT_EQ(m.texCoords[4].x, 0.5f);
    EXPECT_FLOAT_EQ(m.texCoords[4].y, 0.25f);
    ASSERT_EQ(m.normals.size(), 2u);

    // Materials in file order, with every value where it belongs.
    ASSERT_EQ(m.materials.size(), 2u);
    const D3DMATERIAL9& blue = m.materials[0].material;
    EXPECT_EQ(m.materials[0].textureFilename, "blue stripes.bmp");
    // A Material block is read as face colour RGBA, then power, then specular RGB, then emissive
    // RGB. The RGB-only colours get alpha 1, and Ambient, which the block never gives, stays all
    // zero.
    EXPECT_EQ(blue.Diffuse, (D3DCOLORVALUE{0, 0, 1, 0.5f}));
    EXPECT_EQ(blue.Ambient, (D3DCOLORVALUE{0, 0, 0, 0}));
    EXPECT_EQ(blue.Specular, (D3DCOLORVALUE{0.25f, 0.5f, 0.75f, 1}));
    EXPECT_EQ(blue.Emissive, (D3DCOLORVALUE{0.1f, 0.2f, 0.3f, 1}));
    EXPECT_FLOAT_EQ(blue.Power, 12.5f);
    // The second material has no TextureFilename child, so its name is empty.
    EXPECT_EQ(m.materials[1].textureFilename, "");
    EXPECT_EQ(m.materials[1].material.Diffuse, (D3DCOLORVALUE{1, 0, 0, 1}));

    // The quad (material 1) is fanned from its first corner; the triangle
    // keeps material 0 and its own normal.
    struct Expected {
        uint32_t p[3];
        // A single normal index serves all three corners, since each MeshNormals face repeats one
        // index (0,0,0,0 and 1,1,1).
        uint32_t n;
        uint32_t material;
    };
    // Quad 0,3,2,1 fans from corner 0 into (0,3,2) and (0,2,1). Both take normal 0 and material 1,
    // the first entry of the face list "1, 0". The triangle 1,2,4 gets normal 1 and the list's
    // second entry, 0.
    const Expected expected[] = {{{0, 3, 2}, 0, 1}, {{0, 2, 1}, 0, 1}, {{1, 2, 4}, 1, 0}};
    for (size_t t = 0; t < 3; ++t) {
        SCOPED_TRACE(t);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(m.triangles[t].position[k], expected[t].p[k]);
            EXPECT_EQ(m.triangles[t].normal[k], expected[t].n);
        }
        EXPECT_EQ(m.triangles[t].material, expected[t].material);
    }
}

TEST(XFile, AcceptsTheOtherHeaders) {
    // Besides 0302 with 32-bit floats, the 0303 format and the 64-bit float size are accepted.
    for (const char* header : {"xof 0303txt 0032", "xof 0302txt 0064"}) {
        // The minimal mesh is unnamed, with three vertices, one triangle face and no child
        // objects.
        std::string text = std::string(header) + "\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
        XFile file = ParseOk(text);
        ASSERT_EQ(file.meshes.size(), 1u) << header;
        EXPECT_EQ(file.meshes[0].triangles.size(), 1u);
    }
}

// Inner frame scales by 2, outer frame moves by +10 in x. The matrix may come
// after the mesh inside its frame. A mesh outside the frames.
const char kNestedFrames[] = R"(xof 0302txt 0032
Frame Outer {
  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 10,0,0,1;; }
  Frame Inner {
    Mesh { 3; 1;0;0;, 0;1;0;, 0;0;1;; 1; 3;0,1,2;;
      MeshNormals { 1; 1;0;0;; 1; 3;0,0,0;; }
    }
    FrameTransformMatrix { 2,0,0,0, 0,2,0,0, 0,0,2,0, 0,0,0,1;; }
  }
}
Mesh Loose { 3; 1;0;0;, 0;1;0;, 0;0;1;; 1; 3;0,1,2;; }
)";

TEST(XFile, NestedFrameTransformsApplyInnermostFirst) {
    // (1,0,0) ends at (12,0,0); the other order would give (22,0,0). The mesh
    // outside the frames stays put.
    XFile file = ParseOk(kNestedFrames);
    // Meshes are flattened in file order: the framed one first, Loose second.
    ASSERT_EQ(file.meshes.size(), 2u);
    const XMesh& m = file.meshes[0];
    // Vertex (1,0,0) becomes (2,0,0) under Inner's scale, then (12,0,0) under Outer's translation.
    EXPECT_FLOAT_EQ(m.positions[0].x, 12.0f);
    // Vertex (0,1,0) scales to (0,2,0) and then moves to (10,2,0), hence x 10 and y 2.
    EXPECT_FLOAT_EQ(m.positions[1].x, 10.0f);
    EXPECT_FLOAT_EQ(m.positions[1].y, 2.0f);
    // Vertex (0,0,1) scales to z 2; the translation changes only x.
    EXPECT_FLOAT_EQ(m.positions[2].z, 2.0f);
    // Normals are turned, not moved or scaled.
    EXPECT_FLOAT_EQ(m.normals[0].x, 1.0f);
    EXPECT_FLOAT_EQ(m.normals[0].y, 0.0f);
    EXPECT_FLOAT_EQ(file.meshes[1].positions[0].x, 1.0f);
}

TEST(XFile, KeepsTheFrameHierarchyWithItsMeshesAsWritten) {
    XFile file = ParseOk(kNestedFrames);
    // Only Outer and Loose are top level; Inner and both matrices appear only as children.
    ASSERT_EQ(file.objects.size(), 2u);
    const XObject& outer = file.objects[0];
    EXPECT_EQ(outer.kind, XObjectKind::Frame);
    EXPECT_EQ(outer.name, "Outer");
    EXPECT_EQ(outer.line, 2);
    ASSERT_EQ(outer.children.size(), 2u);
    EXPECT_EQ(outer.children[0].kind, XObjectKind::FrameTransformMatrix);
    // The file's thirteenth value, 10, lands in _41 (row 4, column 1), so the sixteen values are
    // read row by row in file order.
    EXPECT_FLOAT_EQ(outer.children[0].matrix._41, 10.0f);
    EXPECT_FLOAT_EQ(outer.children[0].matrix._11, 1.0f);
    const XObject& inner = outer.children[1];
    EXPECT_EQ(inner.kind, XObjectKind::Frame);
    EXPECT_EQ(inner.name, "Inner");
    // File order inside the frame: the mesh, then its matrix.
    ASSERT_EQ(inner.children.size(), 2u);
    EXPECT_EQ(inner.children[0].kind, XObjectKind::Mesh);
    // An unnamed mesh keeps an empty name.
    EXPECT_EQ(inner.children[0].name, "");
    EXPECT_EQ(inner.children[0].line, 5);
    EXPECT_EQ(inner.children[1].kind, XObjectKind::FrameTransformMatrix);
    EXPECT_FLOAT_EQ(inner.children[1].matrix._22, 2.0f);
    const XObject& loose = file.objects[1];
    EXPECT_EQ(loose.kind, XObjectKind::Mesh);
    EXPECT_EQ(loose.name, "Loose");
    EXPECT_TRUE(loose.children.empty());

    // The hierarchy's meshes are as written; the flattened ones moved.
    ASSERT_EQ(file.meshesAsWritten.size(), 2u);
    // One index reaches both vectors: the object's mesh field picks the untransformed mesh in
    // meshesAsWritten (x 1) and the transformed one in meshes (x 12).
    const XMesh& written = file.meshesAsWritten[inner.children[0].mesh];
    EXPECT_FLOAT_EQ(written.positions[0].x, 1.0f);
    EXPECT_FLOAT_EQ(written.positions[1].y, 1.0f);
    EXPECT_FLOAT_EQ(written.normals[0].x, 1.0f);
    EXPECT_FLOAT_EQ(file.meshes[inner.children[0].mesh].positions[0].x, 12.0f);
    EXPECT_EQ(file.meshesAsWritten[loose.mesh].name, "Loose");
}

TEST(XFile, ReferencedMaterialsResolveInListOrder) {
    // References before and after the named material's definition, mixed
    // with an inline one; list order is kept.
    const char text[] = R"(xof 0302txt 0032
Material Red { 1;0;0;1;; 5; 1;1;1;; 0;0;0;; }
Mesh {
  3; 0;0;0;, 1;0;0;, 0;1;0;;
  1; 3;0,1,2;;
  MeshMaterialList {
    3; 1; 2;;
    { Green }
    Material { 0;0;1;1;; 0; 0;0;0;; 0;0;0;; }
    { Red }
  }
}
Material Green { 0;1;0;1;; 0; 0;0;0;; 0;0;0;; TextureFilename { "g.png"; } }
)";
    XFile file = ParseOk(text);
    ASSERT_EQ(file.meshes.size(), 1u);
    const XMesh& m = file.meshes[0];
    ASSERT_EQ(m.materials.size(), 3u);
    // Green is referenced before its definition at the end of the file, yet it resolves with its
    // texture.
    EXPECT_EQ(m.materials[0].material.Diffuse, (D3DCOLORVALUE{0, 1, 0, 1}));
    EXPECT_EQ(m.materials[0].textureFilename, "g.png");
    EXPECT_EQ(m.materials[1].material.Diffuse, (D3DCOLORVALUE{0, 0, 1, 1}));
    EXPECT_EQ(m.materials[2].material.Diffuse, (D3DCOLORVALUE{1, 0, 0, 1}));
    // Red's power of 5 comes through the reference as well, not just its colour.
    EXPECT_FLOAT_EQ(m.materials[2].material.Power, 5.0f);
    // The list "3; 1; 2;;" declares three materials and one face index, 2, so the single triangle
    // uses Red.
    EXPECT_EQ(m.triangles[0].material, 2u);
    // The mesh as written has the same materials.
    ASSERT_EQ(file.meshesAsWritten.size(), 1u);
    ASSERT_EQ(file.meshesAsWritten[0].materials.size(), 3u);
    EXPECT_EQ(file.meshesAsWritten[0].materials[0].textureFilename, "g.png");
    EXPECT_EQ(file.meshesAsWritten[0].materials[2].material.Diffuse, (D3DCOLORVALUE{1, 0, 0, 1}));
}

TEST(XFile, ShortFaceIndexListRepeatsTheLastIndex) {
    const char text[] = R"(xof 0302txt 0032
Mesh { 4; 0;0;0;, 1;0;0;, 0;1;0;, 1;1;0;;
  3; 3;0,1,2;, 3;1,3,2;, 3;0,2,3;;
  MeshMaterialList { 2; 2; 0, 1;;
    Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; }
    Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } }
}
)";
    XFile file = ParseOk(text);
    const XMesh& m = file.meshes[0];
    EXPECT_EQ(m.triangles[0].material, 0u);
    EXPECT_EQ(m.triangles[1].material, 1u);
    // The list holds two indices for three faces, so the third face reuses the last index, 1.
    EXPECT_EQ(m.triangles[2].material, 1u);
}

// Describes one malformed input. The excerpt may appear anywhere in the error; the line is checked
// only at the start, as "line N:".
struct BadCase {
    const char* what;
    std::string text;
    int line;             // expected line in the message (0: do not check)
    const char* excerpt;  // expected part of the message
};

const std::string kHead = "xof 0302txt 0032\n";

// Builds the 200 unclosed "Frame {" lines for the nesting-depth case.
std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(XFile, MalformedFilesFailWithALineNumber) {
    const BadCase cases[] = {
        {"empty", "", 1, "not a .x file"},
        {"wrong magic", "xog 0302txt 0032\n", 1, "not a .x file"},
        {"wrong version", "xof 0201txt 0032\n", 1, "version"},
        {"binary", "xof 0302bin 0032\n", 1, "only text"},
        {"float size", "xof 0302txt 0016\n", 1, "float size"},
        {"vertex count beyond the data", kHead + "Mesh {\n 4;\n 0;0;0;, 1;0;0;, 0;1;0;;\n 1; 3;0,1,2;;\n}\n", 5,
         "at least 3"},
        {"huge vertex count", kHead + "Mesh {\n4000000000;\n0;0;0;;\n}\n", 3, "exceeds the data"},
        {"count beyond 32 bits", kHead + "Mesh {\n99999999999;\n}\n", 3, "whole number"},
        {"huge face count", kHead + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1000000000;\n 3;0,1,2;; }\n", 3,
         "exceeds the data"},
        {"vertex index out of range", kHead + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 3;0,1,3;; }\n", 4,
         "uses vertex 3"},
        {"face with two corners", kHead + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;;\n 1;\n 2;0,1;; }\n", 4, "at least 3"},
        {"negative count", kHead + "Mesh {\n -3; }\n", 3, "whole number"},
        {"fractional index", kHead + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1;\n 3;0,1.5,2;; }\n", 3, "whole number"},
        {"bad number", kHead + "Mesh { 3;\n 0;0;0;, 1;0-;0;, 0;1;0;; }\n", 3, "bad number"},
        {"number out of float range", kHead + "Mesh { 3;\n 0;0;1e39;, 1;0;0;, 0;1;0;; }\n", 3, "out of range"},
        {"truncated in a mesh", kHead + "Mesh { 3; 0;0;0;, 1;0;0;", 0, "end of file"},
        {"truncated in a skipped object", kHead + "\nHeader { 1; 0;\n", 4, "started at line 3"},
        {"unterminated string",
         kHead + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;;\n"
                 " Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n TextureFilename { \"abc; } } } }\n",
         5, "unterminated string"},
        {"material index out of range",
         kHead + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshMaterialList { 1; 1;\n 1;;\n"
                 " Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }\n",
         4, "uses material 1"},
        {"fewer materials than declared",
         kHead + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshMaterialList {\n 2; 1; 0;;\n"
                 " Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;; } } }\n",
         4, "declares 2 materials but holds 1"},
        {"unknown material reference",
         kHead + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshMaterialList { 1; 1; 0;;\n { Nowhere } } }\n", 4,
         "unknown material 'Nowhere'"},
        {"normal faces do not match",
         kHead +
             "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshNormals { 1; 0;0;1;;\n 2; 3;0,0,0;, 3;0,0,0;; } }\n",
         4, "normals list 2"},
        {"normal index out of range",
         kHead + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshNormals { 1; 0;0;1;; 1;\n 3;0,1,0;; } }\n", 4,
         "uses normal 1"},
        {"texture coordinate count",
         kHead + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n MeshTextureCoords {\n 2; 0;0;, 1;1;; } }\n", 4,
         "2 texture coordinates"},
        {"stray token", kHead + "\n\n}\n", 4, "expected a template"},
        {"number among a frame's objects", kHead + "Frame {\n { Ref }\n 5; }\n", 4,
         "expected a data object or '}' in a frame, found '5'"},
        {"number among a mesh's objects", kHead + "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;;\n 7; }\n", 3,
         "expected a data object or '}' in a mesh, found '7'"},
        {"string among a material's objects", kHead + "Material { 1;1;1;1;; 0; 0;0;0;; 0;0;0;;\n \"x\" }\n", 3,
         "expected a data object or '}' in a material, found '\"x\"'"},
        {"frames nested too deeply", kHead + Repeat("Frame {\n", 200), 0, "too deeply"},
    };
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.what);
        XFile file;
        file.meshes.resize(1);  // must be cleared on failure
        // objects also starts with a stale entry, so all three vectors are seen emptied by the
        // failure itself.
        file.objects.resize(1);
        std::string error;
        HRESULT hr = XFileParse(c.text.data(), c.text.size(), &file, &error);
        EXPECT_EQ(hr, D3DXERR_INVALIDDATA);
        EXPECT_TRUE(file.meshes.empty());
        EXPECT_TRUE(file.objects.empty());
        EXPECT_TRUE(file.meshesAsWritten.empty());
        EXPECT_NE(error.find(c.excerpt), std::string::npos) << error;
        if (c.line) {
            // rfind with start position 0 only matches at index 0, so this checks that the message
            // begins with "line N:".
            EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ":", 0), 0u) << error;
        }
    }
}

// Every prefix of a valid file is handled: the ones that cut into the
// header or the mesh fail cleanly (the sanitizer build checks that nothing is
// read out of bounds); cuts between objects leave a valid shorter file.
TEST(XFile, EveryTruncationFailsCleanly) {
    const std::string full = kTwoMaterials;
    const size_t meshStart = full.find("Mesh Sample");
    const size_t meshEnd = full.rfind('}');
    for (size_t n = 0; n < full.size(); ++n) {
        std::string cut = full.substr(0, n);
        XFile file;
        std::string error;
        HRESULT hr = XFileParse(cut.data(), cut.size(), &file, &error);
        // The header "xof 0302txt 0032" is 16 characters, so n < 16 cuts into it. n > meshStart +
        // 4 means "Mesh" is complete, and n <= meshEnd excludes the mesh's final brace. Cuts
        // between the header and the mesh are not checked either way.
        if (n < 16 || (n > meshStart + 4 && n <= meshEnd)) {
            ASSERT_EQ(hr, D3DXERR_INVALIDDATA) << "prefix of " << n << " bytes";
            ASSERT_FALSE(error.empty());
            ASSERT_TRUE(file.meshes.empty());
        } else if (n > meshEnd) {
            // With the closing brace included, only the trailing newline can be missing, which
            // still parses.
            ASSERT_EQ(hr, S_OK) << error;
            ASSERT_EQ(file.meshes.size(), 1u);
        }
    }
}

TEST(XFile, LoadReportsAMissingFileWithItsPath) {
    XFile file;
    std::string error;
    // A missing file gives the same D3DXERR_INVALIDDATA as malformed text, and the message quotes
    // the path given.
    EXPECT_EQ(XFileLoad("/nonexistent/folder/c111.x", &file, &error), D3DXERR_INVALIDDATA);
    EXPECT_NE(error.find("/nonexistent/folder/c111.x"), std::string::npos) << error;
}

}  // namespace
