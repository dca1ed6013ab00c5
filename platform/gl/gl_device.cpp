// The 3-D device on OpenGL 3.3 core. This file holds its life cycle, back
// buffer, present, clear, cursor and performance markers, and the entry points
// of gl_device_internal.h; the class is declared in gl_device_impl_internal.h
// and its other parts are in gl_state.cpp, gl_stream.cpp, gl_program.cpp and
// gl_resources.cpp.
//
// Design
// - One OpenGL context per device, created on the device window (an SDL
//   window made with SDL_WINDOW_OPENGL). Every entry point that touches GL
//   makes the context current first (cheap when it already is). When the
//   window is destroyed before the device, GL calls stop; the context's
//   objects go with the context.
// - The back buffer is a framebuffer object: a colour renderbuffer of the
//   back-buffer format and the sample count of the multisample type, plus a
//   depth(-stencil) renderbuffer when automatic depth-stencil is on. Present
//   resolves a multisampled buffer into a single-sample one, copies it to the
//   window's default framebuffer (stretched when the sizes differ, as a
//   windowed present does) and swaps with the presentation interval
//   (IMMEDIATE: 0, anything else: 1; a refused interval is not fatal). Reset
//   rebuilds the framebuffer; the context, and so every texture and buffer,
//   survives. Full screen puts the window in SDL full-screen mode at the
//   closest display mode; windowed parameters restore it.
// - Screen-space conventions are handled here, once: the framebuffer keeps
//   OpenGL's orientation (row 0 at the bottom) and is copied to the window
//   unflipped, so clip-space y up is the top of the window and winding as seen
//   on screen is the same in both worlds. What the caller gives in top-left
//   pixel coordinates (viewport, clear rectangles, pre-transformed vertices)
//   is converted here; ReadBackBuffer returns rows top-down. Clip depth 0..1 is
//   converted to OpenGL's -w..w by the vertex epilogue of every program (the
//   built-in one included). Texture rows are uploaded top-down, so texture
//   coordinates need no change.
// - State is applied lazily: Set* calls only record (device_core) and mark
//   what changed; before a draw the changed render states are turned into GL
//   state, each compared with a shadow of what GL holds, so nothing is set
//   twice and nothing is queried. Sampler states live in one GL sampler
//   object per sampler slot.
// - Pre-transformed vertices (D3DFVF_XYZRHW / POSITIONT) are drawn by one
//   built-in program that evaluates texture stage 0 (SELECTARG1, SELECTARG2,
//   MODULATE, MODULATE2X/4X, ADD of TEXTURE, DIFFUSE and CURRENT, with
//   COMPLEMENT and ALPHAREPLICATE; DISABLE passes the diffuse colour) and the
//   alpha test; a flat-shading variant serves D3DSHADE_FLAT. On their way
//   into the stream buffer they are converted to one fixed 32-byte layout
//   that also carries stage 0's setup, so the GUI's alternation between
//   coloured quads and textured sprites changes no GL state (each such change
//   costs software renderers about 20 us a draw). Pre-transformed vertices in
//   vertex buffers are converted the same way from the buffer's memory copy.
//   Everything else is drawn with the user program set through gl_device_internal.h.
// - Drawing from memory copies into a streaming vertex buffer: persistently
//   mapped and fenced per half where ARB_buffer_storage exists, otherwise
//   mapped unsynchronised at a moving offset and orphaned when full. The frame
//   loop allocates nothing and waits for the GPU only if it laps the ring.
// - Textures keep their texels in memory (device_core); UnlockRect uploads the
//   locked rectangle at once. Vertex and index buffers upload the locked range
//   on Unlock.
#include "platform/gl/gl_device_impl_internal.h"

#include <cstdio>
#include <new>

namespace platform_detail {

GlDevice* g_markerDevice = nullptr;

HRESULT GlDevice::Init(const D3DPRESENT_PARAMETERS& pp) {
    GlRequestCoreContext();
    m_context = SDL_GL_CreateContext(m_window);
    if (!m_context) {
        std::fprintf(stderr, "3-D device: no OpenGL 3.3 core context: %s\n", SDL_GetError());
        return D3DERR_NOTAVAILABLE;
    }
    if (!MakeCurrent() || !GlLoadFunctions(nullptr)) return D3DERR_NOTAVAILABLE;
    if (!BuildBuiltinProgram(0)) return D3DERR_DRIVERINTERNALERROR;

    glGenVertexArrays(1, &m_vao);
    glGenVertexArrays(1, &m_builtinVao);
    m_staging.reserve(64 * 1024);
    CreateStreamBuffer();
    glGenSamplers(kSamplers, m_samplers);
    for (int i = 0; i < kSamplers; ++i) glBindSampler(static_cast<GLuint>(i), m_samplers[i]);

    const uint32_t white = 0xFFFFFFFFu;
    glGenTextures(1, &m_white);
    BindTexture(0, m_white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glCullFace(GL_BACK);
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);  // flat shading takes the first vertex

    if (!BuildBackBuffer(pp)) return D3DERR_INVALIDCALL;
    ApplyWindowMode(pp);
    ApplySwapInterval(pp);
    InitPresentParameters(pp);
    return S_OK;
}

bool GlDevice::BuildBackBuffer(const D3DPRESENT_PARAMETERS& pp) {
    const GlCaps::BufferFormat* color = m_caps.Color(pp.BackBufferFormat);
    if (!color) return false;
    const int samples = GlSampleCount(*color, pp.MultiSampleType, pp.MultiSampleQuality);
    if (samples == 0) return false;
    const GlCaps::BufferFormat* depth = nullptr;
    if (pp.EnableAutoDepthStencil) {
        depth = m_caps.Depth(pp.AutoDepthStencilFormat);
        if (!depth) return false;
        if (samples > 1 && !(depth->sampleMask & (1u << samples))) return false;
    }
    const GLsizei w = static_cast<GLsizei>(pp.BackBufferWidth), h = static_cast<GLsizei>(pp.BackBufferHeight);
    if (w > m_caps.maxTextureSize || h > m_caps.maxTextureSize) return false;

    DeleteBackBuffer();
    const GLenum colorFormat = GlColorBufferFormat(pp.BackBufferFormat);
    auto storage = [samples, w, h](GLenum format) {
        if (samples > 1)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, w, h);
        else
            glRenderbufferStorage(GL_RENDERBUFFER, format, w, h);
    };
    glGenFramebuffers(1, &m_fbo);
    BindDrawFbo(m_fbo);
    glGenRenderbuffers(1, &m_colorRb);
    glBindRenderbuffer(GL_RENDERBUFFER, m_colorRb);
    storage(colorFormat);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colorRb);
    m_hasDepth = depth != nullptr;
    if (depth) {
        int depthBits = 0, stencilBits = 0;
        const GLenum depthFormat = GlDepthBufferFormat(pp.AutoDepthStencilFormat, &depthBits, &stencilBits);
        glGenRenderbuffers(1, &m_depthRb);
        glBindRenderbuffer(GL_RENDERBUFFER, m_depthRb);
        storage(depthFormat);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, stencilBits ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, m_depthRb);
    }
    bool complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete && samples > 1) {
        glGenFramebuffers(1, &m_resolveFbo);
        BindDrawFbo(m_resolveFbo);
        glGenRenderbuffers(1, &m_resolveRb);
        glBindRenderbuffer(GL_RENDERBUFFER, m_resolveRb);
        glRenderbufferStorage(GL_RENDERBUFFER, colorFormat, w, h);
        glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_resolveRb);
        complete = glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        BindDrawFbo(m_fbo);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    m_samples = samples;
    if (!complete) {
        DeleteBackBuffer();
        return false;
    }
    return true;
}

void GlDevice::DeleteBackBuffer() {
    if (m_shadow.drawFbo == m_fbo || m_shadow.drawFbo == m_resolveFbo) BindDrawFbo(0);
    glDeleteFramebuffers(1, &m_fbo);
    glDeleteFramebuffers(1, &m_resolveFbo);
    glDeleteRenderbuffers(1, &m_colorRb);
    glDeleteRenderbuffers(1, &m_depthRb);
    glDeleteRenderbuffers(1, &m_resolveRb);
    m_fbo = m_resolveFbo = m_colorRb = m_depthRb = m_resolveRb = 0;
}

void GlDevice::ApplyWindowMode(const D3DPRESENT_PARAMETERS& pp) {
    if (!pp.Windowed) {
        SDL_DisplayMode want{};
        want.w = static_cast<int>(pp.BackBufferWidth);
        want.h = static_cast<int>(pp.BackBufferHeight);
        want.refresh_rate = static_cast<int>(pp.FullScreen_RefreshRateInHz);
        SDL_DisplayMode closest;
        if (SDL_GetWindowDisplayIndex(m_window) != m_display)
            SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED_DISPLAY(m_display),
                                  SDL_WINDOWPOS_CENTERED_DISPLAY(m_display));
        if (SDL_GetClosestDisplayMode(m_display, &want, &closest)) SDL_SetWindowDisplayMode(m_window, &closest);
        if (SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN) == 0) m_fullScreen = true;
    } else if (m_fullScreen) {
        SDL_SetWindowFullscreen(m_window, 0);
        m_fullScreen = false;
    }
}

HRESULT GlDevice::DoReset(const D3DPRESENT_PARAMETERS& pp) {
    if (!MakeCurrent()) return D3DERR_DEVICELOST;
    // Parameters this device cannot honour are refused before anything changes.
    const GlCaps::BufferFormat* color = m_caps.Color(pp.BackBufferFormat);
    if (!color || GlSampleCount(*color, pp.MultiSampleType, pp.MultiSampleQuality) == 0 ||
        (pp.EnableAutoDepthStencil && !m_caps.Depth(pp.AutoDepthStencilFormat)))
        return D3DERR_INVALIDCALL;
    if (m_markerDepth > 0) {
        while (m_markerDepth > 0) PopMarker();
    }
    if (!BuildBackBuffer(pp)) {
        // The old buffer is gone: the device stays lost until a reset works.
        m_lost = true;
        return D3DERR_INVALIDCALL;
    }
    m_lost = false;
    ApplyWindowMode(pp);
    ApplySwapInterval(pp);
    m_shadow.viewport[0] = -1;
    return S_OK;
}

GLuint GlDevice::ResolvedBackBuffer() {
    SetScissor(false);  // blits are clipped by the scissor test
    if (m_samples <= 1) return m_fbo;
    const GLint w = static_cast<GLint>(m_pp.BackBufferWidth), h = static_cast<GLint>(m_pp.BackBufferHeight);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    BindDrawFbo(m_resolveFbo);
    glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return m_resolveFbo;
}

HRESULT GlDevice::DoPresent() {
    if (m_lost || !MakeCurrent()) return D3DERR_DEVICELOST;
    const GLint w = static_cast<GLint>(m_pp.BackBufferWidth), h = static_cast<GLint>(m_pp.BackBufferHeight);
    const GLuint source = ResolvedBackBuffer();
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(m_window, &dw, &dh);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    BindDrawFbo(0);
    SetColorMask(0xF);
    const GLenum filter = (dw == w && dh == h) ? GL_NEAREST : GL_LINEAR;
    glBlitFramebuffer(0, 0, w, h, 0, 0, dw, dh, GL_COLOR_BUFFER_BIT, filter);
    SDL_GL_SwapWindow(m_window);
    BindDrawFbo(m_fbo);
    return S_OK;
}

HRESULT GlDevice::ReadBackBuffer(std::vector<uint8_t>* rgba, UINT* width, UINT* height) {
    if (!rgba || !width || !height) return D3DERR_INVALIDCALL;
    if (!Ready()) return D3DERR_DEVICELOST;
    const GLint w = static_cast<GLint>(m_pp.BackBufferWidth), h = static_cast<GLint>(m_pp.BackBufferHeight);
    const GLuint source = ResolvedBackBuffer();
    BindDrawFbo(m_fbo);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, source);
    rgba->resize(static_cast<size_t>(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba->data());
    // OpenGL's rows run bottom-up; the caller gets them top-down.
    const size_t row = static_cast<size_t>(w) * 4;
    for (GLint y = 0; y < h / 2; ++y)
        std::swap_ranges(rgba->begin() + static_cast<std::ptrdiff_t>(y * row),
                         rgba->begin() + static_cast<std::ptrdiff_t>((y + 1) * row),
                         rgba->begin() + static_cast<std::ptrdiff_t>((h - 1 - y) * row));
    *width = static_cast<UINT>(w);
    *height = static_cast<UINT>(h);
    return S_OK;
}

HRESULT GlDevice::DoClear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    if (!Ready()) return S_OK;
    BindDrawFbo(m_fbo);
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        SetColorMask(0xF);
        glClearColor(static_cast<float>((color >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((color >> 8) & 0xFF) / 255.0f, static_cast<float>(color & 0xFF) / 255.0f,
                     static_cast<float>(color >> 24) / 255.0f);
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        mask |= GL_DEPTH_BUFFER_BIT;
        SetDepthWrite(true);
        glClearDepth(std::clamp(z, 0.0f, 1.0f));
    }
    if (flags & D3DCLEAR_STENCIL) {
        mask |= GL_STENCIL_BUFFER_BIT;
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
    }
    if (mask == 0) return S_OK;
    // Clearing is limited to the viewport (and to the rectangles, if given).
    const D3DVIEWPORT9& vp = State().viewport;
    const LONG vx1 = static_cast<LONG>(vp.X), vy1 = static_cast<LONG>(vp.Y);
    const LONG vx2 = vx1 + static_cast<LONG>(vp.Width), vy2 = vy1 + static_cast<LONG>(vp.Height);
    const LONG bh = static_cast<LONG>(m_pp.BackBufferHeight);
    const D3DRECT whole = {vx1, vy1, vx2, vy2};
    const DWORD n = count ? count : 1;
    const D3DRECT* list = count ? rects : &whole;
    SetScissor(true);
    for (DWORD i = 0; i < n; ++i) {
        const LONG x1 = std::max(list[i].x1, vx1), y1 = std::max(list[i].y1, vy1);
        const LONG x2 = std::min(list[i].x2, vx2), y2 = std::min(list[i].y2, vy2);
        if (x2 <= x1 || y2 <= y1) continue;
        glScissor(x1, bh - y2, x2 - x1, y2 - y1);
        glClear(mask);
    }
    SetScissor(false);
    return S_OK;
}

// --- cursor and markers ------------------------------------------------------------------

HRESULT GlDevice::DoSetCursorImage(UINT hotX, UINT hotY, const SurfaceImpl& image) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(image.Bits()), static_cast<int>(image.Width()), static_cast<int>(image.Height()), 32,
        static_cast<int>(image.Pitch()), SDL_PIXELFORMAT_ARGB8888);
    if (!surface) return E_FAIL;
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, static_cast<int>(hotX), static_cast<int>(hotY));
    SDL_FreeSurface(surface);
    if (!cursor) return E_FAIL;
    const bool active = m_cursor && SDL_GetCursor() == m_cursor;
    if (active || CursorShown()) SDL_SetCursor(cursor);
    if (m_cursor) SDL_FreeCursor(m_cursor);
    m_cursor = cursor;
    return S_OK;
}

void GlDevice::DoShowCursor(bool show) {
    if (show) {
        if (m_cursor) SDL_SetCursor(m_cursor);
        SDL_ShowCursor(SDL_ENABLE);
    } else {
        SDL_ShowCursor(SDL_DISABLE);
        if (m_cursor && SDL_GetCursor() == m_cursor) SDL_SetCursor(SDL_GetDefaultCursor());
    }
}

int GlDevice::PushMarker(const wchar_t* name) {
    if (!m_caps.debugGroups || m_markerDepth >= 64 || !MakeCurrent()) return -1;
    char text[256];
    size_t n = 0;
    for (; name && *name && n + 4 < sizeof(text); ++name) {
        const uint32_t c = static_cast<uint32_t>(*name);
        if (c < 0x80) {
            text[n++] = static_cast<char>(c);
        } else if (c < 0x800) {
            text[n++] = static_cast<char>(0xC0 | (c >> 6));
            text[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            text[n++] = static_cast<char>(0xE0 | (c >> 12));
            text[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text[n++] = static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text[n++] = static_cast<char>(0xF0 | ((c >> 18) & 0x07));
            text[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text[n++] = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    text[n] = '\0';
    glPushDebugGroup(GL_DEBUG_SOURCE_APPLICATION, 0, -1, text);
    return m_markerDepth++;
}

int GlDevice::PopMarker() {
    if (m_markerDepth == 0 || !MakeCurrent()) return -1;
    glPopDebugGroup();
    return --m_markerDepth;
}

GlDevice* AsGlDevice(IDirect3DDevice9* device) { return dynamic_cast<GlDevice*>(device); }

HRESULT CreateGlDevice(const DeviceSetup& setup, SDL_Window* window, int display, const D3DPRESENT_PARAMETERS& pp,
                       IDirect3DDevice9** device) {
    const GlCaps& caps = GlProbeCaps();
    const GlCaps::BufferFormat* color = caps.Color(pp.BackBufferFormat);
    if (!color || GlSampleCount(*color, pp.MultiSampleType, pp.MultiSampleQuality) == 0) return D3DERR_INVALIDCALL;
    if (pp.EnableAutoDepthStencil) {
        const GlCaps::BufferFormat* depth = caps.Depth(pp.AutoDepthStencilFormat);
        const int samples = GlSampleCount(*color, pp.MultiSampleType, pp.MultiSampleQuality);
        if (!depth || (samples > 1 && !(depth->sampleMask & (1u << samples)))) return D3DERR_INVALIDCALL;
    }
    if (!(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL)) return D3DERR_NOTAVAILABLE;
    auto* d = new (std::nothrow) GlDevice(setup, window, display);
    if (!d) return E_OUTOFMEMORY;
    HRESULT hr = d->Init(pp);
    if (FAILED(hr)) {
        d->Release();
        return hr;
    }
    *device = d;
    return S_OK;
}

bool GlIsDevice(IDirect3DDevice9* device) { return AsGlDevice(device) != nullptr; }

bool GlMakeCurrent(IDirect3DDevice9* device) {
    GlDevice* d = AsGlDevice(device);
    return d && d->MakeCurrent();
}

GLuint GlTextureName(IDirect3DBaseTexture9* texture) {
    auto* t = dynamic_cast<TextureImpl*>(texture);
    if (!t) return 0;
    GlDevice* d = AsGlDevice(t->Owner());
    return d ? d->TextureName(t) : 0;
}

void GlSetUserProgram(IDirect3DDevice9* device, GLuint program) {
    if (GlDevice* d = AsGlDevice(device)) d->SetUserProgram(program);
}

bool GlUseProgram(IDirect3DDevice9* device, GLuint program) {
    GlDevice* d = AsGlDevice(device);
    return d && d->UseProgramNow(program);
}

void GlInvalidateState(IDirect3DDevice9* device) {
    if (GlDevice* d = AsGlDevice(device)) d->Invalidate();
}

}  // namespace platform_detail

using platform_detail::g_markerDevice;

int D3DPERF_BeginEvent(D3DCOLOR, const wchar_t* name) { return g_markerDevice ? g_markerDevice->PushMarker(name) : -1; }

int D3DPERF_EndEvent() { return g_markerDevice ? g_markerDevice->PopMarker() : -1; }
