// The OpenGL device on a hidden window: what is drawn is read back and
// checked pixel by pixel (top-left origin), the adapter object answers
// truthfully for the OpenGL underneath, and a steady frame allocates nothing.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/device/device.h"
#include "platform/gl/gl_device_internal.h"
#include "platform/window/sdl_window_internal.h"
#include "platform/window/window.h"
#include "support/allocation_counter.h"
#include "support/hidden_device.h"

namespace {

using namespace platform_detail;  // the GL entry points and the device's GL helpers
using test_support::MakeHiddenWindow;
using test_support::ResizeHiddenWindow;

// Pre-transformed vertex laid out to match kTlFvf: screen position with reciprocal w, diffuse
// colour, then one texture coordinate pair. The device reads it by the stride passed to each draw,
// so the field order must follow the FVF order.
struct TlVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
constexpr DWORD kTlFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;

// One read-back pixel in the byte order the fixture reads from ReadBackBuffer: red, green, blue,
// alpha.
struct Rgba {
    uint8_t r, g, b, a;
};

// Each test gets a hidden 64 by 48 window and a Direct3D 9 object. The test creates the device
// itself through Create, and the pixel helpers work on the last Read.
class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlatformUseScriptedSystem(nullptr);
        window = MakeHiddenWindow(64, 48);
        ASSERT_NE(window, nullptr);
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        // The client area must really be 64 wide before any pixel position in the tests can be
        // relied on.
        ASSERT_EQ(client.right, 64);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        // A null result skips the test on a display without OpenGL 3.3 instead of failing it;
        // TearDown then sees d3d still null.
        if (!d3d) GTEST_SKIP() << "no OpenGL 3.3 on this display";
    }
    void TearDown() override {
        if (device) {
            // Release must return zero, so a test that keeps an extra reference to the device or
            // the Direct3D object fails here. The device goes before d3d, and the window last.
            EXPECT_EQ(device->Release(), 0u);
        }
        if (d3d) {
            EXPECT_EQ(d3d->Release(), 0u);
        }
        if (window) DestroyWindow(window);
    }

    // Windowed present parameters of the given size for the fixture window.
    D3DPRESENT_PARAMETERS Params(UINT w, UINT h) { return test_support::WindowedPresentParameters(w, h, window); }

    HRESULT Create(D3DPRESENT_PARAMETERS* pp) {
        return d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, pp, &device);
    }
    // Asserts creation succeeded. A fatal assertion in a helper only returns from the helper, so
    // the calling test carries on after a failure here.
    void Create(UINT w = 64, UINT h = 48) {
        D3DPRESENT_PARAMETERS pp = Params(w, h);
        ASSERT_EQ(Create(&pp), S_OK);
    }

    void Read() {
        // Fills pixels, width and height from the current back buffer: four bytes per pixel, rows
        // from the top, as At indexes them.
        ASSERT_EQ(device->ReadBackBuffer(&pixels, &width, &height), S_OK);
        ASSERT_EQ(pixels.size(), size_t(width) * height * 4);
    }
    Rgba At(UINT x, UINT y) const {
        // Byte offset is (y * width + x) * 4; for example, (1, 0) in a 64-wide buffer starts at
        // byte 4, and (0, 1) at byte 256.
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // Only the three colour channels are compared, each within the tolerance; tests that care
    // about alpha read it directly.
    void ExpectPixel(UINT x, UINT y, Rgba want, int tolerance = 2) const {
        const Rgba got = At(x, y);
        EXPECT_NEAR(got.r, want.r, tolerance) << "red at " << x << "," << y;
        EXPECT_NEAR(got.g, want.g, tolerance) << "green at " << x << "," << y;
        EXPECT_NEAR(got.b, want.b, tolerance) << "blue at " << x << "," << y;
    }
    // Counts exact matches of red, green and blue over the whole last read-back, ignoring alpha.
    int CountPixels(Rgba want) const {
        int n = 0;
        for (UINT y = 0; y < height; ++y)
            for (UINT x = 0; x < width; ++x) {
                const Rgba p = At(x, y);
                n += p.r == want.r && p.g == want.g && p.b == want.b;
            }
        return n;
    }

    // Clears colour and depth (the depth buffer starts undefined).
    void ClearAll(D3DCOLOR color) {
        // Depth is cleared to 1.0, the farthest value, so a quad at any depth below it passes the
        // depth test on a fresh frame.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, color, 1.0f, 0), S_OK);
    }

    // A pre-transformed quad from (x0, y0) to (x1, y1) as a fan TL, TR, BR, BL
    // (clockwise on screen).
    void Quad(float x0, float y0, float x1, float y1, D3DCOLOR color, float z = 0.5f) {
        // Texture coordinates run 0 to 1 across the quad, so the whole texture is stretched over
        // it.
        const TlVertex v[4] = {{x0, y0, z, 1, color, 0, 0},
                               {x1, y0, z, 1, color, 1, 0},
                               {x1, y1, z, 1, color, 1, 1},
                               {x0, y1, z, 1, color, 0, 1}};
        ASSERT_EQ(device->SetFVF(kTlFvf), S_OK);
        // A fan of four vertices makes two triangles, TL-TR-BR and TL-BR-BL.
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, v, sizeof(TlVertex)), S_OK);
    }

    // Stage 0 as the GUI sets it for sprites (texture x diffuse) or for
    // plain coloured quads (diffuse only).
    void StageModulate() {
        // Colour and alpha are both texture times vertex colour; a bound texture is needed for
        // this to show anything but the vertex colour.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    }
    void StageDiffuse() {
        // Colour comes through argument 2 and alpha through argument 1, both set to the vertex
        // colour, so no texture is read whatever is bound.
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
        device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    }

    IDirect3DTexture9* Texture(UINT w, UINT h, const std::vector<uint32_t>& texels,
                               D3DFORMAT format = D3DFMT_A8R8G8B8) {
        IDirect3DTexture9* tex = nullptr;
        // A single-level managed texture; its creation failure is recorded but not fatal, and null
        // is returned so the caller can assert.
        EXPECT_EQ(device->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &tex, nullptr), S_OK);
        if (!tex) return nullptr;
        D3DLOCKED_RECT lr;
        EXPECT_EQ(tex->LockRect(0, &lr, nullptr, 0), S_OK);
        // Rows are copied at the locked pitch, which may exceed w * 4. Four bytes are taken per
        // texel, so only 32-bit formats fit this helper.
        for (UINT y = 0; y < h; ++y) std::memcpy(static_cast<uint8_t*>(lr.pBits) + y * lr.Pitch, &texels[y * w], w * 4);
        EXPECT_EQ(tex->UnlockRect(0), S_OK);
        return tex;
    }

    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    // The last read-back and its size, filled by Read and used by At, ExpectPixel and CountPixels.
    std::vector<uint8_t> pixels;
    UINT width = 0, height = 0;
};

// The alpha of these constants is not compared by ExpectPixel or CountPixels.
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

TEST_F(GlDeviceTest, ClearFillsTheBackBuffer) {
    Create();
    // 0xFF336699 is alpha, red, green, blue from the high byte down, so every pixel reads back as
    // red 0x33, green 0x66, blue 0x99.
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF336699, 1.0f, 0),
              S_OK);
    Read();
    EXPECT_EQ(width, 64u);
    EXPECT_EQ(height, 48u);
    EXPECT_EQ(CountPixels({0x33, 0x66, 0x99, 255}), 64 * 48);
    EXPECT_EQ(At(0, 0).a, 255);  // X8R8G8B8 reads opaque
    // Present succeeds after a clear with no scene drawn.
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
}

TEST_F(GlDeviceTest, ClearIsLimitedToViewportAndRects) {
    Create();
    ClearAll(0xFF000000);
    // X 10, Y 4, width 20, height 12: columns 10 to 29 and rows 4 to 15, 240 pixels.
    D3DVIEWPORT9 vp = {10, 4, 20, 12, 0.0f, 1.0f};
    ASSERT_EQ(device->SetViewport(&vp), S_OK);
    // Without rectangles, Clear fills exactly the viewport, not the whole back buffer.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    // A rectangle reaching out of the viewport is cut to it.
    const D3DRECT rect = {0, 0, 15, 8};
    // The rectangle's right and bottom edges are exclusive. Cut to the viewport it covers columns
    // 10 to 14 and rows 4 to 7, which the green and red checks at its edges confirm.
    device->Clear(1, &rect, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    Read();
    ExpectPixel(10, 4, kGreen);
    ExpectPixel(14, 7, kGreen);
    ExpectPixel(15, 7, kRed);
    ExpectPixel(14, 8, kRed);
    ExpectPixel(29, 15, kRed);
    ExpectPixel(30, 15, kBlack);
    ExpectPixel(29, 16, kBlack);
    ExpectPixel(9, 4, kBlack);
    ExpectPixel(10, 3, kBlack);
    // Everything red or green lies inside the viewport, and together they fill all 20 by 12 pixels
    // of it.
    EXPECT_EQ(CountPixels(kRed) + CountPixels(kGreen), 20 * 12);
}

TEST_F(GlDeviceTest, PretransformedQuadLandsAtTopLeftPixels) {
    Create();
    ClearAll(0xFF000000);
    ASSERT_EQ(device->BeginScene(), S_OK);
    StageDiffuse();
    // Depth testing is off, so the quad's z plays no part here.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    // Spans x 4 to 12 and y 2 to 6 with the far edges excluded: columns 4 to 11 and rows 2 to 5.
    Quad(4, 2, 12, 6, 0xFF00FF00);
    ASSERT_EQ(device->EndScene(), S_OK);
    Read();
    // Exactly the 8 x 4 pixels from (4, 2), counted from the top-left.
    EXPECT_EQ(CountPixels(kGreen), 8 * 4);
    ExpectPixel(4, 2, kGreen);
    ExpectPixel(11, 5, kGreen);
    ExpectPixel(3, 2, kBlack);
    ExpectPixel(4, 1, kBlack);
    ExpectPixel(12, 5, kBlack);
    ExpectPixel(11, 6, kBlack);
}

TEST_F(GlDeviceTest, TexturedQuadModulatesTextureAndColour) {
    Create();
    // Texel rows are top-down: red, green on the first row; blue, white below.
    IDirect3DTexture9* tex = Texture(2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF});
    ASSERT_NE(tex, nullptr);
    ClearAll(0xFF000000);
    ASSERT_EQ(device->BeginScene(), S_OK);
    device->SetTexture(0, tex);
    StageModulate();
    // 0x80 times each full channel is about 128. The 2 by 2 quad covers the 2 by 2 texture, so
    // each pixel takes one texel.
    Quad(0, 0, 2, 2, 0xFF808080);  // one texel per pixel, half brightness
    // Only the colour operation changes; alpha still modulates texture and vertex alpha, both 0xFF
    // here.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    Quad(10, 0, 12, 2, 0xFF808080);  // texture only
    StageDiffuse();
    // With StageDiffuse the bound texture is ignored and only the half-grey vertex colour shows.
    Quad(20, 0, 22, 2, 0xFF808080);  // colour only
    device->EndScene();
    Read();
    ExpectPixel(0, 0, {128, 0, 0, 255});
    ExpectPixel(1, 0, {0, 128, 0, 255});
    ExpectPixel(0, 1, {0, 0, 128, 255});
    ExpectPixel(1, 1, {128, 128, 128, 255});
    ExpectPixel(10, 0, kRed);
    ExpectPixel(11, 1, {255, 255, 255, 255});
    ExpectPixel(21, 1, {128, 128, 128, 255});
    tex->Release();
}

TEST_F(GlDeviceTest, AlphaBlendingAndOpaqueX8Textures) {
    Create();
    // A white background makes the blend visible in every channel.
    ClearAll(0xFFFFFFFF);
    ASSERT_EQ(device->BeginScene(), S_OK);
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    StageDiffuse();
    // Source alpha 0x80 is about one half: red stays 255 (255 * 0.5 + 255 * 0.5), while green and
    // blue become 0 * 0.5 + 255 * 0.5, about 127, hence a tolerance of 3.
    Quad(0, 0, 8, 8, 0x80FF0000);
    // The alpha of an X8R8G8B8 texture reads 1 whatever its memory holds.
    IDirect3DTexture9* tex = Texture(1, 1, {0x000000FF}, D3DFMT_X8R8G8B8);
    device->SetTexture(0, tex);
    StageModulate();
    // Blending is still on. An alpha taken from the texel's zero byte would leave the white
    // showing through, so pure blue proves the alpha is read as one.
    Quad(10, 0, 18, 8, 0xFFFFFFFF);
    device->EndScene();
    Read();
    ExpectPixel(4, 4, {255, 127, 127, 255}, 3);
    ExpectPixel(14, 4, kBlue);
    tex->Release();
}

TEST_F(GlDeviceTest, AlphaTestDiscards) {
    Create();
    ClearAll(0xFF000000);
    device->BeginScene();
    StageDiffuse();
    device->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    Quad(0, 0, 4, 4, 0x80FF0000);  // alpha equal to the reference: discarded
    // 0x81 is greater than the reference 0x80, so this quad passes the test.
    Quad(8, 0, 12, 4, 0x81FF0000);
    device->EndScene();
    Read();
    ExpectPixel(1, 1, kBlack);
    ExpectPixel(9, 1, kRed);
}

TEST_F(GlDeviceTest, WireframeAndSolidFillDiffer) {
    Create();
    // Each call clears first, so the red count after it belongs to that fill mode alone.
    auto drawTriangle = [&](DWORD fill) {
        ClearAll(0xFF000000);
        device->BeginScene();
        device->SetRenderState(D3DRS_FILLMODE, fill);
        StageDiffuse();
        const TlVertex v[3] = {
            {4, 4, 0.5f, 1, 0xFFFF0000, 0, 0}, {60, 4, 0.5f, 1, 0xFFFF0000, 0, 0}, {4, 44, 0.5f, 1, 0xFFFF0000, 0, 0}};
        device->SetFVF(kTlFvf);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TlVertex)), S_OK);
        device->EndScene();
        Read();
    };
    drawTriangle(D3DFILL_SOLID);
    const int solid = CountPixels(kRed);
    ExpectPixel(15, 15, kRed);
    drawTriangle(D3DFILL_WIREFRAME);
    const int wire = CountPixels(kRed);
    // (15, 15) lies well inside the triangle, away from all three edges.
    ExpectPixel(15, 15, kBlack);  // the inside stays empty
    EXPECT_GT(solid, 1000);
    EXPECT_GT(wire, 100);
    // The outline must cover under a third of the filled area.
    EXPECT_LT(wire, solid / 3);
}

TEST_F(GlDeviceTest, FlatShadingTakesTheFirstVertexColour) {
    Create();
    auto drawTriangle = [&](DWORD shade) {
        ClearAll(0xFF000000);
        device->BeginScene();
        device->SetRenderState(D3DRS_SHADEMODE, shade);
        StageDiffuse();
        const TlVertex v[3] = {
            {4, 4, 0.5f, 1, 0xFFFF0000, 0, 0}, {60, 4, 0.5f, 1, 0xFF00FF00, 0, 0}, {4, 44, 0.5f, 1, 0xFF0000FF, 0, 0}};
        device->SetFVF(kTlFvf);
        EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TlVertex)), S_OK);
        device->EndScene();
        Read();
    };
    drawTriangle(D3DSHADE_FLAT);
    // (30, 6) lies between the red and green corners and (6, 30) between red and blue, yet both
    // stay pure red under flat shading.
    ExpectPixel(30, 6, kRed);
    ExpectPixel(6, 30, kRed);
    const int flat = CountPixels(kRed);
    EXPECT_GT(flat, 1000);
    drawTriangle(D3DSHADE_GOURAUD);  // the colours blend again
    // With interpolation, pure red becomes rare and the point between red and green carries a good
    // share of both.
    EXPECT_LT(CountPixels(kRed), flat / 10);
    const Rgba mid = At(30, 6);
    EXPECT_GT(mid.g, 64);
    EXPECT_GT(mid.r, 64);
}

TEST_F(GlDeviceTest, CullModeIsWindingOnScreen) {
    Create();
    ClearAll(0xFF000000);
    device->BeginScene();
    StageDiffuse();
    device->SetFVF(kTlFvf);
    // Clockwise on screen (kept by the default D3DCULL_CCW) and counter-clockwise.
    const TlVertex cw[3] = {
        {0, 0, 0.5f, 1, 0xFFFF0000, 0, 0}, {20, 0, 0.5f, 1, 0xFFFF0000, 0, 0}, {0, 20, 0.5f, 1, 0xFFFF0000, 0, 0}};
    const TlVertex ccw[3] = {
        {30, 0, 0.5f, 1, 0xFF00FF00, 0, 0}, {30, 20, 0.5f, 1, 0xFF00FF00, 0, 0}, {50, 0, 0.5f, 1, 0xFF00FF00, 0, 0}};
    // The first triangle runs clockwise on screen and is kept by the default culling; the second
    // runs counter-clockwise and is culled.
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(TlVertex));
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(TlVertex));
    // With clockwise culling the blue triangle, also clockwise on screen, is removed.
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    const TlVertex cw2[3] = {
        {0, 25, 0.5f, 1, 0xFF0000FF, 0, 0}, {20, 25, 0.5f, 1, 0xFF0000FF, 0, 0}, {0, 45, 0.5f, 1, 0xFF0000FF, 0, 0}};
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw2, sizeof(TlVertex));
    device->EndScene();
    Read();
    ExpectPixel(3, 3, kRed);
    ExpectPixel(33, 3, kBlack);
    ExpectPixel(3, 28, kBlack);
}

TEST_F(GlDeviceTest, DepthTestAndWrite) {
    Create();
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    StageDiffuse();
    // Drawn first at depth 0.2, so the green quad at 0.8 fails the depth test behind it.
    Quad(0, 0, 16, 16, 0xFFFF0000, 0.2f);
    Quad(0, 0, 16, 16, 0xFF00FF00, 0.8f);  // behind: hidden
    // With depth writes off, the blue quad leaves the cleared depth of 1.0, so the green quad at
    // 0.6 still passes and covers it.
    device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    Quad(20, 0, 36, 16, 0xFF0000FF, 0.3f);  // drawn but leaves no depth
    Quad(20, 0, 36, 16, 0xFF00FF00, 0.6f);
    device->EndScene();
    Read();
    ExpectPixel(8, 8, kRed);
    ExpectPixel(28, 8, kGreen);
}

TEST_F(GlDeviceTest, ResetToAnotherSizeKeepsManagedTextures) {
    Create();
    // Created before Reset and used after it: a managed texture must survive the Reset.
    IDirect3DTexture9* tex = Texture(2, 1, {0xFF0000FF, 0xFFFF0000});
    ASSERT_NE(tex, nullptr);
    // Set before Reset, so the solid quad drawn afterwards shows that Reset returns the fill mode
    // to its default.
    device->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME);
    D3DPRESENT_PARAMETERS pp = Params(80, 60);
    ASSERT_EQ(device->Reset(&pp), S_OK);
    D3DSURFACE_DESC desc;
    device->GetBackBufferDesc(&desc);
    EXPECT_EQ(desc.Width, 80u);
    EXPECT_EQ(desc.Height, 60u);
    ClearAll(0xFF000000);
    device->BeginScene();
    device->SetTexture(0, tex);
    StageModulate();
    // A 10 by 10 quad over the 2 by 1 texture. With the default point filtering the left five
    // columns take the blue texel and the right five the red, so 5 * 10 = 50 blue pixels.
    Quad(70, 50, 80, 60, 0xFFFFFFFF);  // the new bottom-right corner; fill is solid again
    device->EndScene();
    Read();
    EXPECT_EQ(width, 80u);
    EXPECT_EQ(height, 60u);
    ExpectPixel(72, 55, kBlue);
    ExpectPixel(77, 55, kRed);
    EXPECT_EQ(CountPixels(kBlue), 50);
    tex->Release();
}

TEST_F(GlDeviceTest, ZeroSizesTakeTheClientSize) {
    ResizeHiddenWindow(window, 100, 70);
    // Zero width and height take the window's client size, which is written back into the passed
    // parameters for both Create and Reset.
    D3DPRESENT_PARAMETERS pp = Params(0, 0);
    ASSERT_EQ(Create(&pp), S_OK);
    EXPECT_EQ(pp.BackBufferWidth, 100u);
    EXPECT_EQ(pp.BackBufferHeight, 70u);
    ResizeHiddenWindow(window, 120, 90);
    D3DPRESENT_PARAMETERS again = Params(0, 0);
    ASSERT_EQ(device->Reset(&again), S_OK);
    EXPECT_EQ(again.BackBufferWidth, 120u);
    EXPECT_EQ(again.BackBufferHeight, 90u);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    Read();
    EXPECT_EQ(width, 120u);
    // All 120 by 90 pixels must be green, so the back buffer really took the new client size.
    EXPECT_EQ(CountPixels(kGreen), 120 * 90);
}

TEST_F(GlDeviceTest, MultisampledBackBufferPresentsAndReadsBack) {
    DWORD levels = 0;
    D3DMULTISAMPLE_TYPE type = D3DMULTISAMPLE_NONE;
    // The first of 4, 2 or 8 samples that both the colour format and the D24S8 depth format
    // support is taken.
    for (auto t : {D3DMULTISAMPLE_4_SAMPLES, D3DMULTISAMPLE_2_SAMPLES, D3DMULTISAMPLE_8_SAMPLES})
        if (SUCCEEDED(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, TRUE, t, &levels)) &&
            SUCCEEDED(d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_D24S8, TRUE, t, nullptr))) {
            type = t;
            break;
        }
    if (type == D3DMULTISAMPLE_NONE) GTEST_SKIP() << "this OpenGL offers no multisampling";
    // The test expects exactly one quality level for the chosen sample count.
    EXPECT_EQ(levels, 1u);
    D3DPRESENT_PARAMETERS pp = Params(64, 48);
    pp.MultiSampleType = type;
    ASSERT_EQ(Create(&pp), S_OK);
    D3DSURFACE_DESC desc;
    device->GetBackBufferDesc(&desc);
    EXPECT_EQ(desc.MultiSampleType, type);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    StageDiffuse();
    const TlVertex v[3] = {
        {0, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {64, 0, 0.5f, 1, 0xFFFFFFFF, 0, 0}, {0, 48, 0.5f, 1, 0xFFFFFFFF, 0, 0}};
    device->SetFVF(kTlFvf);
    device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, v, sizeof(TlVertex));
    device->EndScene();
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    Read();
    ExpectPixel(5, 5, {255, 255, 255, 255});
    ExpectPixel(60, 44, kBlack);
    // The slanted edge has partly covered pixels: grey values appear.
    int partial = 0;
    for (UINT y = 0; y < height; ++y)
        for (UINT x = 0; x < width; ++x) partial += At(x, y).r > 20 && At(x, y).r < 235;
    EXPECT_GT(partial, 10);

    // A quality beyond the levels is refused.
    D3DPRESENT_PARAMETERS bad = Params(64, 48);
    bad.MultiSampleType = type;
    // Quality must be below the level count; with one level only quality 0 is valid, so quality
    // equal to levels is refused.
    bad.MultiSampleQuality = levels;
    EXPECT_EQ(device->Reset(&bad), D3DERR_INVALIDCALL);
}

TEST_F(GlDeviceTest, UserProgramDrawsMeshesInDeviceClipSpace) {
    Create();
    // The device's context must be current before the program is built and its uniform set, since
    // these GL calls go to the current context.
    ASSERT_TRUE(GlMakeCurrent(device));
    // The device's prologue and epilogue wrap the shader body.
    const std::string vs = std::string(kGlVertexPrologue) +
                           "in vec3 in_Position;\nin vec4 in_Color;\nout vec4 v_color;\n"
                           "uniform mat4 g_m;\n"
                           "void main() { gl_Position = vec4(in_Position, 1.0) * g_m; v_color = in_Color; }\n" +
                           kGlVertexEpilogue;
    const std::string fs = std::string(kGlFragmentPrologue) +
                           "in vec4 v_color;\nout vec4 out_Color;\nvoid main() { out_Color = v_color; }\n";
    std::string log;
    GLuint program = GlBuildProgram(vs.c_str(), fs.c_str(), &log);
    ASSERT_NE(program, 0u) << log;
    // A row-vector translation by (0.5, 0, 0): the fourth row holds it.
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.5f, 0, 0, 1};
    ASSERT_TRUE(GlUseProgram(device, program));
    glUniformMatrix4fv(glGetUniformLocation(program, "g_m"), 1, GL_TRUE, m);

    struct V {
        float x, y, z;
        D3DCOLOR c;
    };
    // Quad 1 in the upper half (y up), depth 0.5. Quad 2 behind the near
    // plane (depth < 0): clipped away.
    const V verts[8] = {{-1, 0.2f, 0.5f, 0xFFFF0000},  {0, 0.2f, 0.5f, 0xFFFF0000},   {0, 1, 0.5f, 0xFFFF0000},
                        {-1, 1, 0.5f, 0xFFFF0000},     {-1, -1, -0.2f, 0xFF00FF00},   {0, -1, -0.2f, 0xFF00FF00},
                        {0, -0.2f, -0.2f, 0xFF00FF00}, {-1, -0.2f, -0.2f, 0xFF00FF00}};
    // Two triangles per quad; culling is turned off before drawing, so their winding does not
    // matter.
    const WORD indices[12] = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DIndexBuffer9* ib = nullptr;
    // Each vertex is 16 bytes: three floats, then the colour at offset 12, as the declaration
    // below describes.
    ASSERT_EQ(device->CreateVertexBuffer(sizeof(verts), D3DUSAGE_WRITEONLY, 0, D3DPOOL_MANAGED, &vb, nullptr), S_OK);
    ASSERT_EQ(
        device->CreateIndexBuffer(sizeof(indices), D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib, nullptr),
        S_OK);
    void* p = nullptr;
    vb->Lock(0, 0, &p, 0);
    std::memcpy(p, verts, sizeof(verts));
    vb->Unlock();
    ib->Lock(0, 0, &p, 0);
    std::memcpy(p, indices, sizeof(indices));
    ib->Unlock();
    const D3DVERTEXELEMENT9 elements[] = {
        {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
        {0, 12, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0},
        D3DDECL_END(),
    };
    IDirect3DVertexDeclaration9* decl = nullptr;
    ASSERT_EQ(device->CreateVertexDeclaration(elements, &decl), S_OK);

    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    device->BeginScene();
    device->SetVertexDeclaration(decl);
    device->SetStreamSource(0, vb, 0, sizeof(V));
    device->SetIndices(ib);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    // The same call succeeds once GlSetUserProgram installs the program; setting 0 afterwards
    // removes it again.
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 4), D3DERR_INVALIDCALL);  // no program
    GlSetUserProgram(device, program);
    EXPECT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 0, 8, 0, 4), S_OK);
    device->EndScene();
    GlSetUserProgram(device, 0);
    Read();
    // x from -0.5 to 0.5 (16..48), y from 1 down to 0.2 (rows 0..19).
    ExpectPixel(20, 2, kRed);
    ExpectPixel(47, 18, kRed);
    ExpectPixel(12, 2, kBlack);
    ExpectPixel(20, 21, kBlack);
    EXPECT_EQ(CountPixels(kGreen), 0);
    // x from -0.5 to 0.5 maps to pixels 16 to 48, 32 columns. y of 0.2 maps to (1 - 0.2) / 2 * 48
    // = 19.2 from the top, so the centres of rows 0 to 18 are covered: 19 rows.
    EXPECT_EQ(CountPixels(kRed), 32 * 19);

    decl->Release();
    vb->Release();
    ib->Release();
    // The program is deleted with the device's context current, the context it was built in.
    GlMakeCurrent(device);
    glDeleteProgram(program);
}

TEST_F(GlDeviceTest, StateBlocksTakeEffectOnDrawing) {
    Create();
    IDirect3DStateBlock9* block = nullptr;
    StageDiffuse();
    // The block captures every state while colour writes are still enabled and stage 0 takes the
    // vertex colour.
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), S_OK);
    device->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    ClearAll(0xFF000000);  // clearing ignores the mask
    device->BeginScene();
    // With the colour mask at zero this quad changes no pixel.
    Quad(0, 0, 8, 8, 0xFFFF0000);
    // Apply restores the captured mask, so the second quad is drawn red.
    block->Apply();
    Quad(10, 0, 18, 8, 0xFFFF0000);
    device->EndScene();
    Read();
    ExpectPixel(4, 4, kBlack);
    ExpectPixel(14, 4, kRed);
    block->Release();
}

TEST_F(GlDeviceTest, ReferencesCursorAndMarkers) {
    Create();
    IDirect3DSurface9* image = nullptr;
    ASSERT_EQ(device->CreateOffscreenPlainSurface(16, 16, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, &image, nullptr), S_OK);
    D3DLOCKED_RECT lr;
    image->LockRect(&lr, nullptr, 0);
    // Every byte of all 16 rows is set, giving opaque white.
    std::memset(lr.pBits, 0xFF, 16 * lr.Pitch);
    image->UnlockRect();
    // SDL's offscreen driver (no display) has no cursors; a real one does.
    const HRESULT cursor = device->SetCursorProperties(1, 1, image);
    if (std::strcmp(SDL_GetCurrentVideoDriver(), "offscreen") != 0) {
        EXPECT_EQ(cursor, S_OK);
    }
    // ShowCursor returns the previous visibility: hidden at first, so showing returns FALSE, and
    // hiding then returns TRUE.
    EXPECT_EQ(device->ShowCursor(TRUE), FALSE);
    EXPECT_EQ(device->ShowCursor(FALSE), TRUE);
    device->AddRef();
    // One reference is the fixture's and one the added one; releasing the surface afterwards must
    // leave the fixture's single reference for TearDown.
    EXPECT_EQ(device->Release(), 2u);  // the surface holds the device
    image->Release();

    const int first = D3DPERF_BeginEvent(0xFFC86464, L"HUD / Stats");
    // Each End returns the value its Begin returned: the inner one first+1, then the outer one
    // first. A negative first means markers are unavailable, and End then returns -1.
    if (first >= 0) {
        EXPECT_EQ(D3DPERF_BeginEvent(0, L"inner"), first + 1);
        EXPECT_EQ(D3DPERF_EndEvent(), first + 1);
        EXPECT_EQ(D3DPERF_EndEvent(), first);
    } else {
        EXPECT_EQ(D3DPERF_EndEvent(), -1);
    }
}

TEST_F(GlDeviceTest, DeviceOutlivingItsWindowFailsSafely) {
    Create();
    DestroyWindow(window);
    window = nullptr;
    // Once the window is gone, the device reports itself lost for cooperative-level checks and
    // Present, yet can still create managed textures.
    EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
    IDirect3DTexture9* tex = nullptr;
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &tex, nullptr), S_OK);
    tex->Release();
}

TEST_F(GlDeviceTest, AdapterAnswersForThisOpenGL) {
    ASSERT_GE(d3d->GetAdapterCount(), 1u);
    D3DADAPTER_IDENTIFIER9 id;
    ASSERT_EQ(d3d->GetAdapterIdentifier(0, 0, &id), S_OK);
    EXPECT_GT(std::strlen(id.Description), 0u);
    // The adapter's device name must begin with "DISPLAY1".
    EXPECT_EQ(std::strncmp(id.DeviceName, "DISPLAY1", 8), 0);
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), S_OK);
    EXPECT_GT(desktop.Width, 0u);
    // The desktop mode is among the modes of its format.
    bool found = false;
    // The modes listed for the desktop's own format must include the desktop size.
    const UINT n = d3d->GetAdapterModeCount(0, desktop.Format);
    for (UINT i = 0; i < n; ++i) {
        D3DDISPLAYMODE m;
        ASSERT_EQ(d3d->EnumAdapterModes(0, desktop.Format, i, &m), S_OK);
        found |= m.Width == desktop.Width && m.Height == desktop.Height;
    }
    EXPECT_TRUE(found);

    D3DCAPS9 caps;
    ASSERT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    // Both bits must be present, not just one.
    EXPECT_EQ(caps.DevCaps & (D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE),
              D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE);
    EXPECT_EQ(caps.VertexShaderVersion, D3DVS_VERSION(3, 0));
    EXPECT_EQ(caps.PixelShaderVersion, D3DPS_VERSION(3, 0));
    EXPECT_TRUE(caps.PresentationIntervals & D3DPRESENT_INTERVAL_IMMEDIATE);
    EXPECT_TRUE(caps.PresentationIntervals & D3DPRESENT_INTERVAL_ONE);
    EXPECT_GE(caps.MaxTextureWidth, 2048u);
    // Only the HAL device type is offered: caps for REF and SW are unavailable, and creating a REF
    // device fails the same way.
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_REF, &caps), D3DERR_NOTAVAILABLE);
    EXPECT_EQ(d3d->GetDeviceCaps(0, D3DDEVTYPE_SW, &caps), D3DERR_NOTAVAILABLE);
    D3DPRESENT_PARAMETERS pp = Params(1, 1);
    IDirect3DDevice9* ref = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_REF, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &ref),
              D3DERR_NOTAVAILABLE);

    struct Check {
        const char* what;
        HRESULT got;
        HRESULT want;
    };
    const D3DFORMAT x8 = D3DFMT_X8R8G8B8;
    // Windowed back buffers of X8 or A8 on an X8 adapter pass, while a depth format as back buffer
    // or an A8 adapter format fails. Post-shader blending is offered for the two 32-bit formats
    // but not L8. DXT1 is unavailable, as are the D15S1 and D24X4S4 depth formats, and an adapter
    // index past the count is an invalid call.
    const Check checks[] = {
        {"windowed X8", d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, x8, x8, TRUE), S_OK},
        {"windowed A8", d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, x8, D3DFMT_A8R8G8B8, TRUE), S_OK},
        {"REF type", d3d->CheckDeviceType(0, D3DDEVTYPE_REF, x8, x8, TRUE), D3DERR_NOTAVAILABLE},
        {"depth back buffer", d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, x8, D3DFMT_D16, TRUE), D3DERR_NOTAVAILABLE},
        {"A8 adapter format", d3d->CheckDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_A8R8G8B8, x8, TRUE), D3DERR_NOTAVAILABLE},
        {"blend A8R8G8B8",
         d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, x8, D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE,
                                D3DFMT_A8R8G8B8),
         S_OK},
        {"blend X8R8G8B8",
         d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, x8, D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE, x8),
         S_OK},
        {"blend L8",
         d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, x8, D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING, D3DRTYPE_TEXTURE,
                                D3DFMT_L8),
         D3DERR_NOTAVAILABLE},
        {"texture DXT1", d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, x8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT1),
         D3DERR_NOTAVAILABLE},
        {"depth D16",
         d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, x8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D16), S_OK},
        {"depth D24S8",
         d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, x8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24S8), S_OK},
        {"depth D15S1",
         d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, x8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D15S1),
         D3DERR_NOTAVAILABLE},
        {"depth D24X4S4",
         d3d->CheckDeviceFormat(0, D3DDEVTYPE_HAL, x8, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, D3DFMT_D24X4S4),
         D3DERR_NOTAVAILABLE},
        {"match D24X8", d3d->CheckDepthStencilMatch(0, D3DDEVTYPE_HAL, x8, x8, D3DFMT_D24X8), S_OK},
        {"no multisampling", d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, x8, TRUE, D3DMULTISAMPLE_NONE, nullptr),
         S_OK},
        {"no adapter 99", d3d->CheckDeviceType(99, D3DDEVTYPE_HAL, x8, x8, TRUE), D3DERR_INVALIDCALL},
    };
    for (const Check& c : checks) EXPECT_EQ(c.got, c.want) << c.what;

    // Non-maskable multisampling has one quality level per sample count.
    DWORD nonMaskable = 0;
    // The non-maskable quality count must equal the number of sample counts from 2 to 16 that
    // pass, and the call succeeds exactly when at least one does.
    const HRESULT hr =
        d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, x8, TRUE, D3DMULTISAMPLE_NONMASKABLE, &nonMaskable);
    DWORD counted = 0;
    for (int t = 2; t <= 16; ++t)
        counted += SUCCEEDED(
            d3d->CheckDeviceMultiSampleType(0, D3DDEVTYPE_HAL, x8, TRUE, static_cast<D3DMULTISAMPLE_TYPE>(t), nullptr));
    EXPECT_EQ(nonMaskable, counted);
    EXPECT_EQ(SUCCEEDED(hr), counted > 0);
}

// Each texture format reaches the shader with the device's channel values.
TEST_F(GlDeviceTest, TextureFormatsSampleAsTheirNamesSay) {
    D3DPRESENT_PARAMETERS pp = Params(64, 48);
    pp.BackBufferFormat = D3DFMT_A8R8G8B8;  // to see the alpha written
    ASSERT_EQ(Create(&pp), S_OK);
    struct Case {
        D3DFORMAT format;
        uint32_t texel;
        Rgba want;
    };
    // For A8R8G8B8, 0x80FF4020 gives alpha 0x80 = 128, red 255, green 0x40 = 64 and blue 0x20 =
    // 32; A8B8G8R8 holds the same with red and blue swapped. In A4R4G4B4, 0x8F00 has alpha nibble
    // 8, read as 8 * 17 = 136, and red F, read as 255.
    const Case cases[] = {
        {D3DFMT_A8R8G8B8, 0x80FF4020, {255, 64, 32, 128}},
        {D3DFMT_X8R8G8B8, 0x00FF4020, {255, 64, 32, 255}},
        {D3DFMT_A8B8G8R8, 0x802040FF, {255, 64, 32, 128}},
        {D3DFMT_R5G6B5, 0x07E0, {0, 255, 0, 255}},
        {D3DFMT_A1R5G5B5, 0x801F, {0, 0, 255, 255}},
        {D3DFMT_A1R5G5B5, 0x7C00, {255, 0, 0, 0}},
        {D3DFMT_X1R5G5B5, 0x7C00, {255, 0, 0, 255}},
        {D3DFMT_A4R4G4B4, 0x8F00, {255, 0, 0, 136}},
        {D3DFMT_A2R10G10B10, 0xFFF00000, {255, 0, 0, 255}},
        {D3DFMT_A8, 0x80, {0, 0, 0, 128}},
        {D3DFMT_L8, 0x80, {128, 128, 128, 255}},
        {D3DFMT_A8L8, 0x4080, {128, 128, 128, 64}},
    };
    // Colour and alpha come from the texture alone with depth off. The clear to transparent black
    // lets the written alpha show in the A8R8G8B8 back buffer.
    device->SetRenderState(D3DRS_ZENABLE, FALSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
    device->BeginScene();
    std::vector<IDirect3DTexture9*> textures;
    float x = 0;
    for (const Case& c : cases) {
        IDirect3DTexture9* tex = nullptr;
        ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, c.format, D3DPOOL_MANAGED, &tex, nullptr), S_OK) << c.format;
        D3DLOCKED_RECT lr;
        ASSERT_EQ(tex->LockRect(0, &lr, nullptr, 0), S_OK);
        D3DSURFACE_DESC desc;
        tex->GetLevelDesc(0, &desc);
        // Only the texel's size in bytes is copied from c.texel; on a little-endian machine those
        // first bytes are the value's low bytes.
        const UINT bytes = c.format == D3DFMT_A8 || c.format == D3DFMT_L8 ? 1
                           : (c.format == D3DFMT_R5G6B5 || c.format == D3DFMT_A1R5G5B5 || c.format == D3DFMT_X1R5G5B5 ||
                              c.format == D3DFMT_A4R4G4B4 || c.format == D3DFMT_A8L8)
                               ? 2
                               : 4;
        std::memcpy(lr.pBits, &c.texel, bytes);
        tex->UnlockRect(0);
        device->SetTexture(0, tex);
        // One 4 by 4 quad per format, five pixels apart, read back at its centre (x + 2, 2) below.
        Quad(x, 0, x + 4, 4, 0xFFFFFFFF);
        x += 5;
        textures.push_back(tex);
    }
    device->EndScene();
    Read();
    x = 0;
    for (const Case& c : cases) {
        const Rgba got = At(static_cast<UINT>(x) + 2, 2);
        EXPECT_NEAR(got.r, c.want.r, 2) << "format " << c.format;
        EXPECT_NEAR(got.g, c.want.g, 2) << "format " << c.format;
        EXPECT_NEAR(got.b, c.want.b, 2) << "format " << c.format;
        EXPECT_NEAR(got.a, c.want.a, 2) << "format " << c.format;
        x += 5;
    }
    for (auto* t : textures) t->Release();
    IDirect3DTexture9* none = nullptr;
    // DXT1 creation is refused, matching the format check that reports it unavailable.
    EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_DXT1, D3DPOOL_MANAGED, &none, nullptr), D3DERR_INVALIDCALL);
}

TEST_F(GlDeviceTest, FullScreenAndBack) {
    Create();
    D3DDISPLAYMODE desktop;
    ASSERT_EQ(d3d->GetAdapterDisplayMode(0, &desktop), S_OK);
    // Full screen here takes the desktop's own size and format.
    D3DPRESENT_PARAMETERS full = Params(desktop.Width, desktop.Height);
    full.Windowed = FALSE;
    full.BackBufferFormat = desktop.Format;
    full.PresentationInterval = D3DPRESENT_INTERVAL_DEFAULT;
    ASSERT_EQ(device->Reset(&full), S_OK);
    // The SDL window behind the HWND, whose full-screen flag shows what each Reset did.
    SDL_Window* sdl = PlatformSdlWindow(window);
    EXPECT_TRUE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
    ClearAll(0xFF0000FF);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), S_OK);
    Read();
    EXPECT_EQ(width, desktop.Width);
    // The bottom-right pixel being blue shows the clear covered the whole full-screen back buffer.
    ExpectPixel(width - 1, height - 1, kBlue);
    D3DPRESENT_PARAMETERS windowed = Params(64, 48);
    ASSERT_EQ(device->Reset(&windowed), S_OK);
    EXPECT_FALSE(SDL_GetWindowFlags(sdl) & SDL_WINDOW_FULLSCREEN);
    // Full screen needs a size.
    D3DPRESENT_PARAMETERS noSize = Params(0, 0);
    noSize.Windowed = FALSE;
    // Unlike windowed mode, a zero size is refused for full screen instead of taking the client
    // size.
    EXPECT_EQ(device->Reset(&noSize), D3DERR_INVALIDCALL);
}

// After the first frames, a frame of the kind the program draws (clear,
// state changes, a state block round trip, drawing from memory and from
// buffers, markers, present) allocates nothing in the layer.
TEST_F(GlDeviceTest, FramesAllocateNothing) {
    Create();
    IDirect3DTexture9* tex = Texture(2, 2, {0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFFFFFFFF});
    IDirect3DStateBlock9* block = nullptr;
    ASSERT_EQ(device->CreateStateBlock(D3DSBT_ALL, &block), S_OK);
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(4 * sizeof(TlVertex), 0, 0, D3DPOOL_MANAGED, &vb, nullptr), S_OK);
    void* bits = nullptr;
    vb->Lock(0, 0, &bits, 0);
    // Zero-filled, so the buffer's contents are defined before each frame draws from it.
    std::memset(bits, 0, 4 * sizeof(TlVertex));
    vb->Unlock();
    auto frame = [&] {
        device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF424B79, 1.0f, 0);
        device->BeginScene();
        // Capture at the start and Apply at the end return the state to the same point, so every
        // frame begins alike.
        block->Capture();
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device->SetRenderState(D3DRS_ZENABLE, FALSE);
        D3DPERF_BeginEvent(0xFFC86464, L"HUD / Stats");
        // Odd quads are textured and even ones plain, so stage states and the bound texture change
        // throughout the frame.
        for (int i = 0; i < 10; ++i) {
            if (i & 1) {
                StageModulate();
                device->SetTexture(0, tex);
            } else {
                StageDiffuse();
            }
            Quad(static_cast<float>(i * 5), 0, static_cast<float>(i * 5 + 4), 4, 0xFF808080);
        }
        D3DPERF_EndEvent();
        device->SetFVF(kTlFvf);
        device->SetStreamSource(0, vb, 0, sizeof(TlVertex));
        device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, 2);
        block->Apply();
        device->EndScene();
        device->Present(nullptr, nullptr, nullptr, nullptr);
    };
    // Three frames outside the count let any allocation made on first use happen before counting
    // begins.
    for (int i = 0; i < 3; ++i) frame();
    long allocations = 0;
    {
        // Only the 20 frames inside this scope are counted; the count is taken before the counter
        // goes away.
        test_support::AllocationCounter counter;
        for (int i = 0; i < 20; ++i) frame();
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    vb->Release();
    block->Release();
    tex->Release();
}

}  // namespace
