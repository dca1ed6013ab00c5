// The OpenGL device class, shared by the units that implement it:
// gl_device.cpp (life cycle, back buffer, present, clear, cursor, markers),
// gl_state.cpp (the state shadow), gl_stream.cpp (the stream buffer and the
// draws), gl_program.cpp (programs and the built-in program of pre-transformed
// vertices) and gl_resources.cpp (textures and buffers). The design is
// described at the top of gl_device.cpp.
#pragma once

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/device/device_core_internal.h"
#include "platform/gl/gl_device_internal.h"
#include "platform/gl/gl_formats_internal.h"
#include "platform/gl/gl_internal.h"

namespace platform_detail {

// The stream buffer's first size. Every byte of it becomes resident as the
// ring goes round; a frame of the program writes far less than half of it,
// and a draw larger than half of it makes it grow.
constexpr size_t kStreamBufferSize = 1u << 20;

// Pre-transformed vertices are converted to this layout on their way into
// the stream buffer; `stage` carries texture stage 0's setup, so consecutive
// draws with different setups change no GL state.
struct BuiltinVertex {
    float x, y, z, rhw;  // pixels from the top-left, depth, 1/w
    uint32_t color;      // 0xAARRGGBB
    float u, v;
    uint32_t stage;  // colour op, arg 1, arg 2, alpha op, arg 1, arg 2 (4, 6, 6, 4, 6, 6 bits)
};
static_assert(sizeof(BuiltinVertex) == 32, "the built-in vertex is 32 bytes");
constexpr GLuint kBuiltinStageLocation = 7;  // the attribute after the standard ones (see the shader)
static_assert(kBuiltinStageLocation == kGlAttribCount, "the stage input follows the standard inputs");

struct BuiltinProgram {
    GLuint program = 0;
    GLint viewport = -1, alphaTest = -1;
    // Values last given to the program.
    float lastViewport[4] = {-1, -1, -1, -1};
    GLint lastTest[2] = {-1, -1};
};

// Where the parts of a pre-transformed vertex are in the caller's layout.
struct TlLayout {
    bool valid = false;
    UINT position = 0;
    int color = -1;  // offset, -1 when absent
    int texCoord = -1;
    int texCoordFloats = 0;
};

// The layout of the pre-transformed vertices of a declaration.
TlLayout TlLayoutOf(const std::vector<D3DVERTEXELEMENT9>& elements);
// The OpenGL primitive of a primitive type.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type);

class GlDevice;
// The device performance markers go to (the last one made current).
extern GlDevice* g_markerDevice;

class GlDevice final : public CoreDevice {
public:
    GlDevice(const DeviceSetup& setup, SDL_Window* window, int display)
        : CoreDevice(setup),
          m_caps(GlProbeCaps()),
          m_window(window),
          m_windowId(SDL_GetWindowID(window)),
          m_display(display) {
        m_fvfElements.reserve(16);
    }

    HRESULT Init(const D3DPRESENT_PARAMETERS& pp);

    ~GlDevice() override {
        if (m_cursor) {
            if (SDL_GetCursor() == m_cursor) SDL_SetCursor(SDL_GetDefaultCursor());
            SDL_FreeCursor(m_cursor);
        }
        if (m_fullScreen && WindowAlive()) SDL_SetWindowFullscreen(m_window, 0);
        if (m_context) {
            if (MakeCurrent()) {
                DeleteBackBuffer();
                glBindVertexArray(0);
                glDeleteVertexArrays(1, &m_vao);
                glDeleteVertexArrays(1, &m_builtinVao);
                DeleteStreamBuffer();
                glDeleteTextures(1, &m_white);
                glDeleteSamplers(kSamplers, m_samplers);
                for (auto& b : m_builtin) glDeleteProgram(b.program);
            }
            SDL_GL_DeleteContext(m_context);
        }
        if (g_markerDevice == this) g_markerDevice = nullptr;
    }

    // --- IDirect3DDevice9 ---
    HRESULT TestCooperativeLevel() override {
        if (!WindowAlive()) return D3DERR_DEVICELOST;
        return m_lost ? D3DERR_DEVICENOTRESET : S_OK;
    }

    HRESULT ReadBackBuffer(std::vector<uint8_t>* rgba, UINT* width, UINT* height) override;

    // --- for gl_device_internal.h ---
    bool MakeCurrent() {
        if (SDL_GL_GetCurrentContext() != m_context) {
            if (!WindowAlive() || SDL_GL_MakeCurrent(m_window, m_context) != 0) return false;
        }
        g_markerDevice = this;
        return true;
    }
    GLuint TextureName(TextureImpl* texture) { return texture->backendName; }
    void SetUserProgram(GLuint program) { m_userProgram = program; }
    bool UseProgramNow(GLuint program) {
        if (!MakeCurrent()) return false;
        UseProgram(program);
        return true;
    }
    void Invalidate() {
        m_shadow = Shadow{};
        m_rsDirty = m_vpDirty = m_inputDirty = true;
        m_input = Input::Unknown;
        m_sampDirty = 0xFFFF;
        if (MakeCurrent()) {
            for (int i = 0; i < kSamplers; ++i) glBindSampler(static_cast<GLuint>(i), m_samplers[i]);
        }
    }

    // Performance markers.
    int PushMarker(const wchar_t* name);
    int PopMarker();

protected:
    HRESULT DoReset(const D3DPRESENT_PARAMETERS& pp) override;
    HRESULT DoPresent() override;
    HRESULT DoBeginScene() override { return S_OK; }
    HRESULT DoClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) override;
    HRESULT DoDraw(D3DPRIMITIVETYPE type, UINT vertexCount, UINT startVertex) override;
    HRESULT DoDrawIndexed(D3DPRIMITIVETYPE type, INT baseVertex, UINT indexCount, UINT startIndex) override;
    HRESULT DoDrawUP(D3DPRIMITIVETYPE type, UINT vertexCount, const void* vertices, UINT stride) override;
    HRESULT DoSetCursorImage(UINT hotX, UINT hotY, const SurfaceImpl& image) override;
    void DoShowCursor(bool show) override;
    void DoCursorPosition(int, int) override {
        // The device cursor is the system pointer, which already follows the
        // mouse; the position is only recorded.
    }

    void OnRenderState(D3DRENDERSTATETYPE, DWORD) override { m_rsDirty = true; }
    void OnSamplerState(DWORD sampler) override { m_sampDirty |= 1u << sampler; }
    void OnViewport() override { m_vpDirty = true; }
    void OnVertexInput() override {
        m_inputDirty = true;
        m_tlLayoutDirty = true;
        if (State().fvf != m_fvf) {
            m_fvf = State().fvf;
            UINT stride = 0;
            if (m_fvf == 0 || !FvfToElements(m_fvf, &m_fvfElements, &stride)) m_fvfElements.clear();
        }
    }
    void OnAllState() override {
        m_rsDirty = m_vpDirty = true;
        m_sampDirty = 0xFFFF;
        OnVertexInput();
    }
    bool CanCreateTexture(D3DFORMAT format) override { return GlTextureFormatOf(format) != nullptr; }
    void OnTextureCreated(TextureImpl* texture) override;
    void OnTextureUnlocked(TextureImpl* texture, UINT level) override;
    void OnTextureDestroyed(TextureImpl* texture) override;
    void OnBufferCreated(BufferData* buffer) override;
    void OnBufferUnlocked(BufferData* buffer, bool indexBuffer) override;
    void OnBufferDestroyed(BufferData* buffer) override;

private:
    // What GL holds (values that cannot occur mean "unknown").
    struct Shadow {
        GLuint program = ~0u;
        GLuint vao = ~0u;
        GLuint drawFbo = ~0u;
        GLuint arrayBuffer = ~0u;
        GLuint elementBuffer = ~0u;
        GLuint activeUnit = ~0u;
        GLuint texture[kSamplers];
        int blend = -1;
        GLenum blendSrc = 0, blendDst = 0, blendSrcA = 0, blendDstA = 0, blendEq = 0, blendEqA = 0;
        int depthTest = -1, depthWrite = -1;
        GLenum depthFunc = 0;
        int cull = -1;
        GLenum frontFace = 0;
        GLenum polygonMode = 0;
        int colorMask = -1;
        int scissor = -1;
        GLint viewport[4] = {-1, -1, -1, -1};
        float depthRange[2] = {-1, -1};
        uint32_t enabledAttribs = 0;
        bool attribsKnown = false;
        Shadow() { std::fill(std::begin(texture), std::end(texture), ~0u); }
    };

    bool WindowAlive() const { return SDL_GetWindowFromID(m_windowId) == m_window; }
    bool Ready() { return !m_lost && MakeCurrent(); }

    bool BuildBackBuffer(const D3DPRESENT_PARAMETERS& pp);
    void DeleteBackBuffer();
    void ApplyWindowMode(const D3DPRESENT_PARAMETERS& pp);
    // The back buffer to read a finished frame from: the multisampled one
    // resolved into the resolve target (left bound for drawing), else itself.
    // Switches the scissor test off.
    GLuint ResolvedBackBuffer();
    void ApplySwapInterval(const D3DPRESENT_PARAMETERS& pp) {
        // Not every system lets the interval be chosen; drawing goes on.
        SDL_GL_SetSwapInterval(pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    }
    // Builds the built-in program, smooth (0) or flat (1). The smooth one is
    // built with the device; the flat one at its first draw (the driver
    // compiles every program, and few callers ever shade flat).
    bool BuildBuiltinProgram(int flat);

    void BindDrawFbo(GLuint fbo) {
        if (m_shadow.drawFbo != fbo) {
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
            m_shadow.drawFbo = fbo;
        }
    }
    void UseProgram(GLuint program) {
        if (m_shadow.program != program) {
            glUseProgram(program);
            m_shadow.program = program;
        }
    }
    void BindVao(GLuint vao) {
        if (m_shadow.vao != vao) {
            glBindVertexArray(vao);
            m_shadow.vao = vao;
            m_shadow.elementBuffer = ~0u;  // element buffers are part of a vertex array
        }
    }
    void BindArrayBuffer(GLuint buffer) {
        if (m_shadow.arrayBuffer != buffer) {
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            m_shadow.arrayBuffer = buffer;
        }
    }
    void BindTexture(GLuint unit, GLuint texture) {
        if (m_shadow.texture[unit] == texture) return;
        if (m_shadow.activeUnit != unit) {
            glActiveTexture(GL_TEXTURE0 + unit);
            m_shadow.activeUnit = unit;
        }
        glBindTexture(GL_TEXTURE_2D, texture);
        m_shadow.texture[unit] = texture;
    }
    void SetScissor(bool on) {
        if (m_shadow.scissor != static_cast<int>(on)) {
            on ? glEnable(GL_SCISSOR_TEST) : glDisable(GL_SCISSOR_TEST);
            m_shadow.scissor = on;
        }
    }
    void SetColorMask(int mask) {
        if (m_shadow.colorMask != mask) {
            glColorMask(mask & 1, (mask >> 1) & 1, (mask >> 2) & 1, (mask >> 3) & 1);
            m_shadow.colorMask = mask;
        }
    }
    void SetDepthWrite(bool on) {
        if (m_shadow.depthWrite != static_cast<int>(on)) {
            glDepthMask(on ? GL_TRUE : GL_FALSE);
            m_shadow.depthWrite = on;
        }
    }

    void ApplyRenderStates();
    void ApplyViewport();
    void ApplySamplers();
    // Points the vertex attributes at the current streams (or at the stream
    // buffer for drawing from memory).
    void ApplyVertexInput(const std::vector<D3DVERTEXELEMENT9>& elements, bool fromMemory, size_t memoryOffset,
                          UINT memoryStride);
    const std::vector<D3DVERTEXELEMENT9>* Elements() const {
        if (State().decl) return &State().decl->Elements();
        return m_fvf ? &m_fvfElements : nullptr;
    }
    static bool Pretransformed(const std::vector<D3DVERTEXELEMENT9>& elements) {
        for (const auto& e : elements)
            if (e.Usage == D3DDECLUSAGE_POSITIONT) return true;
        return false;
    }
    // Common preparation of every draw; false when nothing can be drawn.
    HRESULT PrepareDraw(bool pretransformed);
    // PrepareDraw of a draw from the bound vertex streams, with the
    // attributes pointed at them.
    HRESULT PrepareStreamsDraw(const std::vector<D3DVERTEXELEMENT9>& elements);
    // Space for `size` bytes in the stream buffer at a multiple of `stride`:
    // the pointer to write to, and in *offset where it lands. EndStream
    // makes the bytes visible to GL.
    uint8_t* BeginStream(size_t size, size_t stride, size_t* offset);
    void EndStream(size_t offset, size_t size);
    // Draws pre-transformed vertices read from `source` (stride apart; an index
    // list when `indices` is given) with the built-in program.
    HRESULT DrawPretransformed(D3DPRIMITIVETYPE type, UINT vertexCount, const uint8_t* source, UINT stride,
                               size_t sourceSize, const IndexBufferImpl* indices, UINT startIndex, INT baseVertex);
    const TlLayout& CurrentTlLayout() {
        if (m_tlLayoutDirty) {
            const auto* elements = Elements();
            m_tlLayout = elements ? TlLayoutOf(*elements) : TlLayout{};
            m_tlLayoutDirty = false;
        }
        return m_tlLayout;
    }
    void CreateStreamBuffer();
    void DeleteStreamBuffer();
    void EnterHalf(int half);
    void LeaveHalf(int half);

    const GlCaps& m_caps;
    SDL_Window* m_window;
    Uint32 m_windowId;
    int m_display;
    SDL_GLContext m_context = nullptr;
    bool m_lost = false;
    bool m_fullScreen = false;

    // Back buffer.
    GLuint m_fbo = 0, m_colorRb = 0, m_depthRb = 0;
    GLuint m_resolveFbo = 0, m_resolveRb = 0;
    int m_samples = 1;
    bool m_hasDepth = false;

    // Drawing.
    GLuint m_vao = 0;         // vertex arrays of user-program draws
    GLuint m_builtinVao = 0;  // the built-in layout in the stream buffer
    GLuint m_stream = 0;
    size_t m_streamSize = kStreamBufferSize;
    size_t m_streamPos = 0;
    uint8_t* m_streamMap = nullptr;  // persistent mapping of the stream buffer, if any
    GLsync m_halfFence[2] = {};
    std::vector<uint8_t> m_staging;  // vertices on their way into an unmapped stream buffer
    bool m_stagingOrphans = false;
    TlLayout m_tlLayout;
    bool m_tlLayoutDirty = true;
    GLuint m_white = 0;
    GLuint m_samplers[kSamplers] = {};
    DWORD m_appliedSampler[kSamplers][kSamplerStates] = {};
    BuiltinProgram m_builtin[2];  // smooth, flat
    GLuint m_userProgram = 0;

    Shadow m_shadow;
    bool m_rsDirty = true, m_vpDirty = true, m_inputDirty = true;
    enum class Input { Unknown, Streams, Memory };
    Input m_input = Input::Unknown;  // where the attribute pointers point
    UINT m_memoryStride = 0;
    uint32_t m_sampDirty = 0xFFFF;
    DWORD m_fvf = 0;
    std::vector<D3DVERTEXELEMENT9> m_fvfElements;

    SDL_Cursor* m_cursor = nullptr;
    int m_markerDepth = 0;
};

}  // namespace platform_detail
