// Draws without a program of their own on the OpenGL device: the world, view
// and projection transforms, the material's colours under one directional
// light, lighting off, and texture stage 0.
#include <gtest/gtest.h>

#include <cmath>

#include "support/d3dx_fixture.h"

namespace {

// Field order and types follow the kFvf layout (position, normal, diffuse colour, one 2D texture
// coordinate), since DrawPrimitiveUP reads each vertex by sizeof(Vertex) stride in that order.
struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1;

class FixedFunctionTest : public GlHelpersTest {
protected:
    // The square -1..1 at z 0.5 facing -z, clockwise on screen.
    void DrawSquare(D3DCOLOR color) {
        // Texture v is 1 at the bottom edge and 0 at the top, u runs 0 to 1 left to right, so the
        // whole 2x2 texture covers the square.
        const Vertex corners[4] = {{-1, -1, 0.5f, 0, 0, -1, color, 0, 1},
                                   {-1, 1, 0.5f, 0, 0, -1, color, 0, 0},
                                   {1, 1, 0.5f, 0, 0, -1, color, 1, 0},
                                   {1, -1, 0.5f, 0, 0, -1, color, 1, 1}};
        // Two triangles 0-1-2 and 0-2-3 share the bottom-left to top-right diagonal and keep the
        // corners' clockwise winding.
        const Vertex list[6] = {corners[0], corners[1], corners[2], corners[0], corners[2], corners[3]};
        ASSERT_EQ(device->SetFVF(kFvf), S_OK);
        // A count of 2 triangles makes DrawPrimitiveUP read all six entries of list.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, list, sizeof(Vertex)), S_OK);
    }
};

TEST_F(FixedFunctionTest, LightsWithTheMaterialAndTheOneDirectionalLight) {
    // The 60-degree case travels along (0, sin60, cos60); against the normal (0, 0, -1) the cosine
    // term is 0.5, so white light on a white material gives 0.5 x 255 = 127.5, expected as 128.
    const float kCos60 = 0.5f, kSin60 = std::sqrt(3.0f) / 2;
    struct Case {
        const char* what;
        bool lighting, lightOn;
        D3DXVECTOR3 direction;  // where the light travels
        D3DCOLORVALUE lightAmbient;
        D3DMATERIAL9 material;  // diffuse, ambient, specular, emissive, power
        D3DCOLOR vertexColor, texel;
        Rgb expected;
    };
    const D3DCOLORVALUE none{0, 0, 0, 0}, white{1, 1, 1, 1};
    // Worked values: head-on diffuse (1, 0.5, 0) gives (255, 128, 0); light ambient 0.5 times
    // material ambient (0, 1, 0) plus emissive (0.25, 0, 0) gives (64, 128, 0), with zero material
    // diffuse adding nothing; white light times texel 0x00FF80 gives (0, 255, 128).
    const Case cases[] = {
        {"lighting off: the vertex colour",
         false,
         true,
         {0, 0, 1},
         none,
         {white, none, none, none, 0},
         0xFF00FF00,
         0xFFFFFFFF,
         {0, 255, 0}},
        {"head-on: the material's diffuse",
         true,
         true,
         {0, 0, 1},
         none,
         {{1, 0.5f, 0, 1}, none, none, none, 0},
         0xFF00FF00,
         0xFFFFFFFF,
         {255, 128, 0}},
        {"at 60 degrees: half of it",
         true,
         true,
         {0, kSin60, kCos60},
         none,
         {white, none, none, none, 0},
         0xFFFFFFFF,
         0xFFFFFFFF,
         {128, 128, 128}},
        {"from behind: nothing",
         true,
         true,
         {0, 0, -1},
         none,
         {white, none, none, none, 0},
         0xFFFFFFFF,
         0xFFFFFFFF,
         {0, 0, 0}},
        {"light off: the emissive colour alone",
         true,
         false,
         {0, 0, 1},
         none,
         {white, none, none, {0, 0, 0.5f, 1}, 0},
         0xFFFFFFFF,
         0xFFFFFFFF,
         {0, 0, 128}},
        {"ambient times ambient plus emissive",
         true,
         true,
         {0, 0, 1},
         {0.5f, 0.5f, 0.5f, 1},
         {none, {0, 1, 0, 1}, none, {0.25f, 0, 0, 1}, 0},
         0xFFFFFFFF,
         0xFFFFFFFF,
         {64, 128, 0}},
        {"the texture modulates",
         true,
         true,
         {0, 0, 1},
         none,
         {white, none, none, none, 0},
         0xFFFFFFFF,
         0xFF00FF80,
         {0, 255, 128}},
    };
    // One 2x2 managed texture is reused by every case and refilled with that case's texel before
    // drawing.
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        D3DLOCKED_RECT locked{};
        ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), S_OK);
        // Pitch is in bytes, so dividing by 4 turns it into a stride in D3DCOLOR units before
        // adding the column.
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 2; ++col)
                static_cast<D3DCOLOR*>(locked.pBits)[row * locked.Pitch / 4 + col] = c.texel;
        texture->UnlockRect(0);
        device->SetTexture(0, texture);
        // With lighting off the first case shows the vertex colour modulated by the white texel,
        // that is plain green.
        device->SetRenderState(D3DRS_LIGHTING, c.lighting);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = white;
        light.Ambient = c.lightAmbient;
        light.Direction = c.direction;
        ASSERT_EQ(device->SetLight(0, &light), S_OK);
        ASSERT_EQ(device->LightEnable(0, c.lightOn), S_OK);
        ASSERT_EQ(device->SetMaterial(&c.material), S_OK);
        Clear(0xFF000000);
        DrawSquare(c.vertexColor);
        Read();
        ExpectPixel(kWidth / 2, kHeight / 2, c.expected, 4);
    }
    // The texture is unbound before its last reference is released.
    device->SetTexture(0, nullptr);
    texture->Release();
}

TEST_F(FixedFunctionTest, PlacesVerticesThroughWorldThenViewThenProjection) {
    // Lighting off leaves the vertex colour red as drawn, so only placement is under test.
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    // World halves the square, view moves it right by half the screen: x
    // 0..1 in clip space (pixels 80..160), y -0.5..0.5 (rows 30..90). The
    // other order would put it at pixels 60..140.
    D3DXMATRIX world, view, projection;
    D3DXMatrixScaling(&world, 0.5f, 0.5f, 1);
    D3DXMatrixTranslation(&view, 0.5f, 0, 0);
    D3DXMatrixIdentity(&projection);
    ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &world), S_OK);
    ASSERT_EQ(device->SetTransform(D3DTS_VIEW, &view), S_OK);
    ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), S_OK);
    Clear(0xFF000000);
    DrawSquare(0xFFFF0000);
    Read();
    const RECT ink = InkBounds({0, 0, 0});
    EXPECT_EQ(ink.left, 80);
    EXPECT_EQ(ink.right, 160);
    EXPECT_EQ(ink.top, 30);
    EXPECT_EQ(ink.bottom, 90);
    // Pixel (120, 60) is the middle of the expected 80..160 by 30..90 rectangle.
    ExpectPixel(120, 60, {255, 0, 0});

    // A projection that scales the depth beyond the far plane clips the
    // square away.
    D3DXMatrixScaling(&projection, 1, 1, 4);
    ASSERT_EQ(device->SetTransform(D3DTS_PROJECTION, &projection), S_OK);
    Clear(0xFF000000);
    DrawSquare(0xFFFF0000);
    Read();
    // The pixel that was red now keeps the black clear colour.
    ExpectPixel(120, 60, {0, 0, 0});
}

}  // namespace
