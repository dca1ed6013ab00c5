// The adapter object of this machine: every SDL display is an adapter, HAL is
// the OpenGL device, REF and SW do not exist. Capabilities and format checks
// come from a probe of the OpenGL implementation made once per process through
// a hidden window and an OpenGL 3.3 core context.
#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/device/device.h"
#include "platform/device/device_internal.h"
#include "platform/gl/gl_formats_internal.h"
#include "platform/gl/gl_internal.h"
#include "platform/window/sdl_window_internal.h"
#include "platform/window/window.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace platform_detail {

// --- the probe -------------------------------------------------------------------

const GlCaps::BufferFormat* GlCaps::Color(D3DFORMAT format) const {
    // Searches the probed colour formats linearly. It returns an entry only when its format
    // matches and the probe found it usable, so a format that was never probed or that failed
    // gives nullptr, which every check below reads as "not supported".
    for (const BufferFormat& f : color)
        if (f.format == format && f.usable) return &f;
    return nullptr;
}

// Works like Color on the depth formats. CheckDeviceMultiSampleType falls back to it when a
// surface format is not a usable colour format.
const GlCaps::BufferFormat* GlCaps::Depth(D3DFORMAT format) const {
    for (const BufferFormat& f : depth)
        if (f.format == format && f.usable) return &f;
    return nullptr;
}

// These SDL attributes apply to the next context SDL creates, so they must be set before
// SDL_GL_CreateContext; RunProbe sets them before making its window and context.
void GlRequestCoreContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
}

namespace {

// When this returns false, RunProbe stops with a "no display" failure before touching any OpenGL
// state.
bool VideoUp() { return PlatformInitVideo(); }

void DrainErrors() {
    // Clears pending errors so that the next glGetError reports only the call made after it. The
    // limit of 16 reads stops a context that keeps reporting errors from holding this loop
    // forever.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
}

// Allocates a renderbuffer of the format with the sample count; true when
// the implementation gives exactly that count (0: single sample).
bool RenderbufferWorks(GLuint rb, GLenum format, int samples) {
    // The renderbuffer stays bound after return, and ProbeFormats relies on that when it queries
    // depth and stencil sizes right after calling this.
    glBindRenderbuffer(GL_RENDERBUFFER, rb);
    DrainErrors();
    // A 4x4 buffer is enough to test the format. A sample count of 0 selects plain single-sample
    // storage.
    if (samples == 0)
        glRenderbufferStorage(GL_RENDERBUFFER, format, 4, 4);
    else
        glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, format, 4, 4);
    // An error here means the implementation refused the format or the sample count outright.
    if (glGetError() != GL_NO_ERROR) return false;
    GLint got = -1;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &got);
    // The implementation may round the count up: asking for 3 and getting 4 returns false, so only
    // exact counts are accepted.
    return got == samples;
}

// Bit n of the result is set when exactly n samples work, for n from 2 to min(16, maxSamples), so
// bits 0 and 1 are never set. For example, maxSamples 8 with exact counts 2, 4 and 8 gives 0x114.
// The calls re-specify rb's storage each time.
uint32_t SampleMask(GLuint rb, GLenum format, int maxSamples) {
    uint32_t mask = 0;
    for (int n = 2; n <= std::min(16, maxSamples); ++n)
        if (RenderbufferWorks(rb, format, n)) mask |= 1u << n;
    return mask;
}

// Fills caps->color, caps->depth and caps->blendableTextures. It needs a current context with
// loaded functions, and caps->es2Compatibility and caps->maxSamples must already be set, as
// RunProbe does. One framebuffer and the same renderbuffers are reused for every candidate.
void ProbeFormats(GlCaps* caps) {
    GLuint fbo = 0, rb = 0, colorRb = 0, tex = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &rb);
    glGenRenderbuffers(1, &colorRb);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);

    // The six colour candidates come from kGlBackBufferFormats. Each entry's format is recorded
    // even when the candidate is skipped, but usable is then never set by this loop.
    for (int i = 0; i < 6; ++i) {
        GlCaps::BufferFormat& f = caps->color[i];
        f.format = kGlBackBufferFormats[i];
        const GLenum gl = GlColorBufferFormat(f.format);
        // GL_RGB565 as a renderbuffer format comes with OpenGL 4.1 or ARB_ES2_compatibility, so
        // without either it is not tried.
        if (gl == GL_RGB565 && !caps->es2Compatibility) continue;
        if (!RenderbufferWorks(rb, gl, 0)) continue;
        // The buffer is attached alone as colour attachment 0, and framebuffer completeness
        // decides whether the format is usable.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rb);
        f.usable = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Detaching leaves the attachment empty for the next candidate.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
        // Sample counts are probed only for usable formats. Re-specifying rb's storage is harmless
        // here because it is already detached.
        if (f.usable) f.sampleMask = SampleMask(rb, gl, caps->maxSamples);
    }

    // Depth formats, with an ordinary colour buffer beside them.
    RenderbufferWorks(colorRb, GL_RGBA8, 0);
    // The RGBA8 colour renderbuffer stays attached through the whole depth loop, so completeness
    // judges each depth format beside an ordinary colour buffer.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorRb);
    for (int i = 0; i < 4; ++i) {
        GlCaps::BufferFormat& f = caps->depth[i];
        f.format = kGlDepthFormats[i];
        int depthBits = 0, stencilBits = 0;
        // GlDepthBufferFormat reports the depth and stencil bits the device format promises. They
        // are compared below with what GL actually allocated.
        const GLenum gl = GlDepthBufferFormat(f.format, &depthBits, &stencilBits);
        if (!RenderbufferWorks(rb, gl, 0)) continue;
        GLint gotDepth = 0, gotStencil = 0;
        // rb is still bound from RenderbufferWorks, so these queries read the storage just made.
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_DEPTH_SIZE, &gotDepth);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_STENCIL_SIZE, &gotStencil);
        // A format is offered only when GL gives the bits it promises (D32
        // needs a true 32-bit depth buffer).
        const bool bitsOk = depthBits == 32 ? gotDepth == 32 : gotDepth >= depthBits;
        // A format promising 24 depth and 8 stencil bits accepts 24 or 32 depth bits but not 16. A
        // format promising 32 accepts only exactly 32.
        if (!bitsOk || gotStencil < stencilBits) continue;
        // A format with stencil goes on the combined depth-stencil attachment so both parts are
        // attached; a depth-only format goes on the depth attachment.
        const GLenum attach = stencilBits ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, rb);
        f.usable = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // The buffer is detached from the same attachment point so the next depth candidate starts
        // clean.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, attach, GL_RENDERBUFFER, 0);
        if (f.usable) f.sampleMask = SampleMask(rb, gl, caps->maxSamples);
    }
    // The colour renderbuffer is removed before the texture loop, which uses colour attachment 0
    // for its textures.
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);

    // Texture formats that can be drawn into (and so blended after the pixel
    // shader).
    glGenTextures(1, &tex);
    // One texture stays bound while its storage is re-specified for each candidate.
    glBindTexture(GL_TEXTURE_2D, tex);
    static const D3DFORMAT kCandidates[] = {
        D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8,     D3DFMT_A8B8G8R8,      D3DFMT_X8B8G8R8,    D3DFMT_R5G6B5,
        D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5,     D3DFMT_A4R4G4B4,      D3DFMT_A2R10G10B10, D3DFMT_A2B10G10R10,
        D3DFMT_G16R16,   D3DFMT_A16B16G16R16, D3DFMT_R16F,          D3DFMT_G16R16F,     D3DFMT_A16B16G16R16F,
        D3DFMT_R32F,     D3DFMT_G32R32F,      D3DFMT_A32B32G32R32F,
    };
    // Only candidates that GlTextureFormatOf knows and marks as render targets are tried.
    for (D3DFORMAT format : kCandidates) {
        const GlTextureFormat* f = GlTextureFormatOf(format);
        if (!f || !f->renderTarget) continue;
        // Clearing errors first lets the glGetError check below attribute a failure to this
        // allocation alone. Null data only allocates the storage.
        DrainErrors();
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(f->internalFormat), 4, 4, 0, f->clientFormat, f->clientType,
                     nullptr);
        if (glGetError() != GL_NO_ERROR) continue;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
        // CheckDeviceFormat uses this list for render-target textures and for post-pixel-shader
        // blending queries.
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
            caps->blendableTextures.push_back(format);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    }

    // Bindings are reset to the defaults before the objects are deleted. The final DrainErrors
    // discards any errors the probe left behind.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &tex);
    glDeleteRenderbuffers(1, &rb);
    glDeleteRenderbuffers(1, &colorRb);
    glDeleteFramebuffers(1, &fbo);
    DrainErrors();
}

#if defined(__SANITIZE_ADDRESS__)
// Sanitizer builds: the leak check runs while the GL driver is still loaded.
// The driver keeps memory for the life of the process, reachable from its
// own globals; once SDL unloads the driver at exit, that memory would be
// reported as leaked from frames no one can name.
void LeakCheckWhileDriverLoaded() { __lsan_do_leak_check(); }

// SDL unloads the GL library with its last GL window, and the driver goes
// with it where the program does not link the library itself (EGL, on the
// offscreen driver). Sanitizer builds keep every module loaded once a context
// exists, so that the leak check can still name the driver.
int PinModule(dl_phdr_info* info, size_t, void*) {
    // Only modules with a name are pinned. RTLD_NOLOAD opens no new library, and RTLD_NODELETE
    // keeps an already loaded one mapped after later dlclose calls.
    if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
        dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
    // Returning 0 makes dl_iterate_phdr continue through every loaded module.
    return 0;
}
#endif

// Runs these steps in order: video, hidden window, context, entry points, queries, then the format
// probe. Each failure sets caps.failure and returns what was gathered so far. The caller's current
// context, if any, is made current again at the end.
GlCaps RunProbe() {
    GlCaps caps;
    if (!VideoUp()) {
        // Returns before any window exists, so there is nothing to clean up.
        caps.failure = std::string("no display: ") + SDL_GetError();
        return caps;
    }
#if defined(__SANITIZE_ADDRESS__)
    // Registered after the video system's own exit handler, so it runs first.
    std::atexit(&LeakCheckWhileDriverLoaded);
#endif
    // The probe makes its own context current, so the caller's window and context are saved here
    // to be restored afterwards.
    SDL_Window* previousWindow = SDL_GL_GetCurrentWindow();
    SDL_GLContext previousContext = SDL_GL_GetCurrentContext();

    // Must come before the window and context are created, or the requested 3.3 core profile would
    // not apply.
    GlRequestCoreContext();
    // The tiny hidden window exists only as a drawable for the probe context.
    SDL_Window* window = SDL_CreateWindow("Trevolia probe", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        caps.failure = std::string("no OpenGL window: ") + SDL_GetError();
        return caps;
    }
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        caps.failure = std::string("no OpenGL 3.3 core context: ") + SDL_GetError();
        // The window is destroyed on this path because the common cleanup below is not reached.
        SDL_DestroyWindow(window);
        return caps;
    }
#if defined(__SANITIZE_ADDRESS__)
    // The modules are pinned only now, when creating the context has loaded the driver.
    dl_iterate_phdr(&PinModule, nullptr);
#endif
    const char* missing = nullptr;
    // Entry points are loaded while the probe context is current. When loading fails, missing
    // names an absent entry point, or is null and the message shows "?".
    if (!GlLoadFunctions(&missing)) {
        caps.failure = std::string("OpenGL entry point missing: ") + (missing ? missing : "?");
    } else {
        auto text = [](GLenum name) {
            const char* s = reinterpret_cast<const char*>(glGetString(name));
            // glGetString may return null, which becomes an empty string.
            return std::string(s ? s : "");
        };
        caps.renderer = text(GL_RENDERER);
        caps.vendor = text(GL_VENDOR);
        caps.version = text(GL_VERSION);
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &caps.maxTextureSize);
        glGetIntegerv(GL_MAX_SAMPLES, &caps.maxSamples);
        glGetIntegerv(GL_MAX_TEXTURE_IMAGE_UNITS, &caps.maxTextureUnits);
        GLint major = 0, minor = 0;
        glGetIntegerv(GL_MAJOR_VERSION, &major);
        glGetIntegerv(GL_MINOR_VERSION, &minor);
        // A version of 4.3 becomes 43, so the checks below such as version >= 43 read as "4.3 or
        // later".
        const int version = major * 10 + minor;
        // Debug groups need the core version or the extension, and the push and pop entry points
        // must also have been loaded as non-null.
        caps.debugGroups = (version >= 43 || GlHasExtension("GL_KHR_debug")) && glPushDebugGroup && glPopDebugGroup;
        // Must be set before ProbeFormats, which reads it to decide whether to try GL_RGB565.
        caps.es2Compatibility = version >= 41 || GlHasExtension("GL_ARB_ES2_compatibility");
        caps.bufferStorage = (version >= 44 || GlHasExtension("GL_ARB_buffer_storage")) && glBufferStorage;
        // The anisotropy limit is queried only when one of the extensions is present. Otherwise it
        // keeps its initial value.
        if (GlHasExtension("GL_EXT_texture_filter_anisotropic") || GlHasExtension("GL_ARB_texture_filter_anisotropic"))
            glGetFloatv(0x84FF /* GL_MAX_TEXTURE_MAX_ANISOTROPY */, &caps.maxAnisotropy);
        ProbeFormats(&caps);
        // The device is offered only when a 32-bit colour back buffer, A8R8G8B8 or X8R8G8B8,
        // works.
        caps.ok = caps.Color(D3DFMT_A8R8G8B8) != nullptr || caps.Color(D3DFMT_X8R8G8B8) != nullptr;
        if (!caps.ok) caps.failure = "no 32-bit colour buffer";
    }
    // Every path that reaches here destroys the probe context and window. The caps hold only
    // copied values and stay valid.
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    // Restores the caller's context only when one was current; otherwise no context stays current
    // after the probe.
    if (previousContext) SDL_GL_MakeCurrent(previousWindow, previousContext);
    return caps;
}

}  // namespace

// The function-local static runs the probe once, on first use, and C++11 makes that initialisation
// thread-safe. Later calls return the same result, including a failed one.
const GlCaps& GlProbeCaps() {
    static GlCaps caps = RunProbe();
    return caps;
}

// Maps a multisample type and quality to a GL sample count: 0 means unsupported and 1 means single
// sample. With sample counts 2, 4 and 8 supported, NONMASKABLE quality 0 gives 2, quality 2 gives
// 8, and quality 3 gives 0.
int GlSampleCount(const GlCaps::BufferFormat& format, D3DMULTISAMPLE_TYPE type, DWORD quality) {
    if (type == D3DMULTISAMPLE_NONE) return quality == 0 ? 1 : 0;
    if (type == D3DMULTISAMPLE_NONMASKABLE) {
        // Quality q is the q-th sample count the format supports.
        DWORD index = 0;
        for (int n = 2; n <= 16; ++n)
            if (format.sampleMask & (1u << n)) {
                if (index == quality) return n;
                ++index;
            }
        return 0;
    }
    // A maskable type's value is its sample count, so D3DMULTISAMPLE_4_SAMPLES gives 4 when bit 4
    // is set. Only quality 0 exists for these, and types above 16 are refused before the shift.
    if (quality != 0 || type > D3DMULTISAMPLE_16_SAMPLES) return 0;
    return (format.sampleMask & (1u << type)) ? static_cast<int>(type) : 0;
}

// Agrees with GlSampleCount, so every quality below the returned count maps to a nonzero sample
// count there. NONE has one level, NONMASKABLE has one per supported count (3 for counts 2, 4 and
// 8), and a maskable type has 1 or 0.
DWORD GlQualityLevels(const GlCaps::BufferFormat& format, D3DMULTISAMPLE_TYPE type) {
    if (type == D3DMULTISAMPLE_NONE) return 1;
    if (type == D3DMULTISAMPLE_NONMASKABLE) {
        DWORD n = 0;
        for (int s = 2; s <= 16; ++s)
            if (format.sampleMask & (1u << s)) ++n;
        return n;
    }
    if (type > D3DMULTISAMPLE_16_SAMPLES) return 0;
    return (format.sampleMask & (1u << type)) ? 1 : 0;
}

// --- displays -----------------------------------------------------------------------

namespace {

// The device format of an SDL display format (unknown for formats a display
// mode of this device cannot have).
D3DFORMAT DisplayFormatOf(Uint32 sdlFormat) {
    // Indexed and FOURCC formats are refused first, because the bits-per-pixel fallback below
    // would misjudge them.
    if (SDL_ISPIXELFORMAT_INDEXED(sdlFormat) || SDL_ISPIXELFORMAT_FOURCC(sdlFormat)) return D3DFMT_UNKNOWN;
    switch (sdlFormat) {
        case SDL_PIXELFORMAT_RGB565:
        case SDL_PIXELFORMAT_BGR565:
            return D3DFMT_R5G6B5;
        case SDL_PIXELFORMAT_RGB555:
        case SDL_PIXELFORMAT_BGR555:
        case SDL_PIXELFORMAT_ARGB1555:
        case SDL_PIXELFORMAT_ABGR1555:
        case SDL_PIXELFORMAT_RGBA5551:
        case SDL_PIXELFORMAT_BGRA5551:
            return D3DFMT_X1R5G5B5;
        case SDL_PIXELFORMAT_ARGB2101010:
            return D3DFMT_A2R10G10B10;
        default:
            break;
    }
    // Every other 24- and 32-bit layout is 8 bits per channel.
    const int bits = SDL_BITSPERPIXEL(sdlFormat);
    // For example, 32-bit ARGB8888 or ABGR8888 maps to X8R8G8B8. A 16-bit layout missing from the
    // switch, such as ARGB4444, gives unknown.
    if (bits == 24 || bits == 32) return D3DFMT_X8R8G8B8;
    return D3DFMT_UNKNOWN;
}

// index is the SDL display index. modes holds the distinct device modes in enumeration order,
// followed by the desktop mode.
struct DisplayInfo {
    int index = 0;
    std::string name;
    std::vector<D3DDISPLAYMODE> modes;
};

D3DDISPLAYMODE ModeOf(const SDL_DisplayMode& m) {
    D3DFORMAT format = DisplayFormatOf(m.format);
    // An unmappable format becomes X8R8G8B8, so every mode has a display format. A negative
    // refresh rate becomes 0.
    if (format == D3DFMT_UNKNOWN) format = D3DFMT_X8R8G8B8;
    return {static_cast<UINT>(m.w), static_cast<UINT>(m.h), static_cast<UINT>(std::max(0, m.refresh_rate)), format};
}

bool SameMode(const D3DDISPLAYMODE& a, const D3DDISPLAYMODE& b) {
    return a.Width == b.Width && a.Height == b.Height && a.RefreshRate == b.RefreshRate && a.Format == b.Format;
}

std::vector<DisplayInfo> ReadDisplays() {
    std::vector<DisplayInfo> displays;
    // SDL returns a negative count on error, so the loop then never runs and the list stays empty.
    const int count = SDL_GetNumVideoDisplays();
    for (int d = 0; d < count; ++d) {
        DisplayInfo info;
        info.index = d;
        const char* name = SDL_GetDisplayName(d);
        info.name = name ? name : "";
        // Different SDL modes can map to the same device mode, such as RGB565 and BGR565 both
        // becoming R5G6B5, so add drops exact duplicates.
        auto add = [&info](const D3DDISPLAYMODE& mode) {
            for (const auto& m : info.modes)
                if (SameMode(m, mode)) return;
            info.modes.push_back(mode);
        };
        const int modes = SDL_GetNumDisplayModes(d);
        for (int i = 0; i < modes; ++i) {
            SDL_DisplayMode m;
            // Modes with an unmappable format are skipped here. The desktop mode below is kept
            // anyway, with ModeOf forcing its format to X8R8G8B8.
            if (SDL_GetDisplayMode(d, i, &m) == 0 && DisplayFormatOf(m.format) != D3DFMT_UNKNOWN) add(ModeOf(m));
        }
        SDL_DisplayMode desktop;
        // The desktop mode is added last so it is listed even when SDL's mode list lacks it; a
        // duplicate is ignored.
        if (SDL_GetDesktopDisplayMode(d, &desktop) == 0) add(ModeOf(desktop));
        displays.push_back(std::move(info));
    }
    return displays;
}

template <size_t N>
void CopyText(char (&dest)[N], const std::string& source) {
    // Copies at most N-1 characters and always terminates the result, so N 4 and "abcdef" give
    // "abc".
    const size_t n = std::min(N - 1, source.size());
    std::memcpy(dest, source.data(), n);
    dest[n] = '\0';
}

// These are exactly the four formats DisplayFormatOf can return.
bool IsDisplayFormat(D3DFORMAT format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 ||
           format == D3DFMT_A2R10G10B10;
}

// Its adapters are the displays in ReadDisplays order. It holds a reference to the process-wide
// probe result, whose static storage outlives the object.
class SystemD3D final : public IDirect3D9 {
public:
    SystemD3D(const GlCaps& caps, std::vector<DisplayInfo> displays) : m_caps(caps), m_displays(std::move(displays)) {}

    UINT GetAdapterCount() override { return static_cast<UINT>(m_displays.size()); }

    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) override {
        if (adapter >= m_displays.size() || !id) return D3DERR_INVALIDCALL;
        std::memset(id, 0, sizeof(*id));
        // CopyText cuts this text and the renderer name to the size of their fields.
        CopyText(id->Driver, m_caps.vendor + " OpenGL " + m_caps.version);
        CopyText(id->Description, m_caps.renderer);
        // Unique per display: the number first (the name may be cut).
        char name[32];
        // Adapter 0 on a display named "Built-in" gives "DISPLAY1 Built-in". The number comes
        // first, so truncating to 32 bytes cuts only the name, and SystemDisplayDesktopSize parses
        // that number back.
        std::snprintf(name, sizeof(name), "DISPLAY%u %s", adapter + 1, m_displays[adapter].name.c_str());
        CopyText(id->DeviceName, name);
        return S_OK;
    }

    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        if (adapter >= m_displays.size()) return 0;
        const auto& modes = m_displays[adapter].modes;
        // Counts only modes of exactly this format, so EnumAdapterModes indexes within the same
        // subset.
        return static_cast<UINT>(std::count_if(modes.begin(), modes.end(),
                                               [format](const D3DDISPLAYMODE& m) { return m.Format == format; }));
    }

    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override {
        if (adapter >= m_displays.size() || !out) return D3DERR_INVALIDCALL;
        for (const D3DDISPLAYMODE& m : m_displays[adapter].modes) {
            if (m.Format != format) continue;
            // mode counts down over matching modes only. An index at or past GetAdapterModeCount
            // falls through to D3DERR_INVALIDCALL.
            if (mode-- == 0) {
                *out = m;
                return S_OK;
            }
        }
        return D3DERR_INVALIDCALL;
    }

    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
        if (adapter >= m_displays.size() || !out) return D3DERR_INVALIDCALL;
        SDL_DisplayMode m;
        // Reads the current desktop mode from SDL each time rather than from the cached list.
        if (SDL_GetDesktopDisplayMode(m_displays[adapter].index, &m) != 0) return D3DERR_NOTAVAILABLE;
        *out = ModeOf(m);
        return S_OK;
    }

    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override {
        HRESULT hr = CheckAdapterAndType(adapter, type);
        if (FAILED(hr)) return hr;
        if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
        // Full screen needs display modes of the format; any back buffer
        // this device can draw into is shown in any mode (it is copied to
        // the window on present).
        if (!windowed && GetAdapterModeCount(adapter, adapterFormat) == 0) return D3DERR_NOTAVAILABLE;
        // The back buffer must be a colour format the probe found usable.
        return m_caps.Color(backBufferFormat) ? S_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                              D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) override {
        HRESULT hr = CheckAdapterAndType(adapter, type);
        if (FAILED(hr)) return hr;
        if (!IsDisplayFormat(adapterFormat)) return D3DERR_NOTAVAILABLE;
        bool ok = false;
        const bool blendable = std::find(m_caps.blendableTextures.begin(), m_caps.blendableTextures.end(),
                                         checkFormat) != m_caps.blendableTextures.end();
        // Depth-stencil usage is accepted only for surfaces and only in probed depth formats.
        if (usage & D3DUSAGE_DEPTHSTENCIL) {
            ok = resourceType == D3DRTYPE_SURFACE && m_caps.Depth(checkFormat) != nullptr;
        } else if (resourceType == D3DRTYPE_TEXTURE) {
            ok = GlTextureFormatOf(checkFormat) != nullptr;
            // Both render-target textures and the blending query require the format to be on the
            // blendable list.
            if (usage & (D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING | D3DUSAGE_RENDERTARGET)) ok = ok && blendable;
        } else if (resourceType == D3DRTYPE_SURFACE) {
            // A plain surface needs only a known pixel size, that is, nonzero bytes per pixel.
            ok = (usage & D3DUSAGE_RENDERTARGET) ? m_caps.Color(checkFormat) != nullptr
                                                 : FormatBytesPerPixel(checkFormat) != 0;
            if (usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) ok = ok && blendable;
        }
        return ok ? S_OK : D3DERR_NOTAVAILABLE;
    }

    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override {
        // Zero is written first, so callers see 0 on every failure path.
        if (qualityLevels) *qualityLevels = 0;
        HRESULT hr = CheckAdapterAndType(adapter, type);
        if (FAILED(hr)) return hr;
        const GlCaps::BufferFormat* f = m_caps.Color(surfaceFormat);
        // Falling back to the depth entry lets multisample queries for depth formats use that
        // format's own sample mask.
        if (!f) f = m_caps.Depth(surfaceFormat);
        if (!f) return D3DERR_NOTAVAILABLE;
        const DWORD levels = GlQualityLevels(*f, multiSample);
        if (levels == 0) return D3DERR_NOTAVAILABLE;
        if (qualityLevels) *qualityLevels = levels;
        return S_OK;
    }

    // The adapter format is ignored. The render target may be a usable colour buffer or any known
    // texture format.
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT renderTargetFormat,
                                   D3DFORMAT depthStencilFormat) override {
        HRESULT hr = CheckAdapterAndType(adapter, type);
        if (FAILED(hr)) return hr;
        // Framebuffer objects combine any colour buffer with any depth buffer.
        return (m_caps.Color(renderTargetFormat) || GlTextureFormatOf(renderTargetFormat)) &&
                       m_caps.Depth(depthStencilFormat)
                   ? S_OK
                   : D3DERR_NOTAVAILABLE;
    }

    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        // The null check comes first, so a null caps gives INVALIDCALL even when the adapter is
        // also invalid.
        if (!caps) return D3DERR_INVALIDCALL;
        HRESULT hr = CheckAdapterAndType(adapter, type);
        if (FAILED(hr)) return hr;
        *caps = Caps(adapter);
        return S_OK;
    }

    HMONITOR GetAdapterMonitor(UINT adapter) override {
        if (adapter >= m_displays.size()) return nullptr;
        return PlatformMonitorOfDisplay(m_displays[adapter].index);
    }

    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
        // Arguments are checked first, then the adapter and type, then the vertex processing
        // flags, each returning its own error.
        HRESULT hr = CheckCreateDeviceArguments(params, device);
        if (FAILED(hr)) return hr;
        if (hr = CheckAdapterAndType(adapter, type); FAILED(hr)) return hr;
        if (hr = CheckVertexProcessing(behaviorFlags); FAILED(hr)) return hr;

        D3DDISPLAYMODE desktop{};
        // The result is ignored: if the query fails, desktop stays zero-initialised and its Format
        // is zero.
        GetAdapterDisplayMode(adapter, &desktop);
        DeviceSetup setup{this, adapter, type, focusWindow, behaviorFlags, Caps(adapter), desktop.Format};

        D3DPRESENT_PARAMETERS pp;
        // Fills pp from a copy of the caller's parameters, so a failure leaves *params untouched.
        hr = ResolvePresentParameters(*params, focusWindow, setup.desktopFormat, &pp);
        if (FAILED(hr)) return hr;
        // The device window falls back to the focus window, and it must map to an SDL window of
        // this platform.
        HWND windowHandle = pp.hDeviceWindow ? pp.hDeviceWindow : focusWindow;
        SDL_Window* window = windowHandle ? PlatformSdlWindow(windowHandle) : nullptr;
        if (!window) return D3DERR_INVALIDCALL;
        hr = CreateGlDevice(setup, window, m_displays[adapter].index, pp, device);
        // The resolved parameters are written back only when the device was created.
        if (SUCCEEDED(hr)) *params = pp;
        return hr;
    }

private:
    HRESULT CheckAdapterAndType(UINT adapter, D3DDEVTYPE type) const {
        if (adapter >= m_displays.size()) return D3DERR_INVALIDCALL;
        // HAL is the only device type this adapter supports.
        return type == D3DDEVTYPE_HAL ? S_OK : D3DERR_NOTAVAILABLE;
    }

    // Most values are fixed. Texture size, anisotropy and texture units come from the probe, and
    // the unit count is capped at kSamplers.
    D3DCAPS9 Caps(UINT adapter) const {
        D3DCAPS9 caps{};
        caps.DeviceType = D3DDEVTYPE_HAL;
        caps.AdapterOrdinal = adapter;
        caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
        caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
        caps.CursorCaps = D3DCURSORCAPS_COLOR;
        caps.MaxTextureWidth = static_cast<DWORD>(m_caps.maxTextureSize);
        caps.MaxTextureHeight = static_cast<DWORD>(m_caps.maxTextureSize);
        caps.MaxAnisotropy = static_cast<DWORD>(m_caps.maxAnisotropy);
        caps.MaxTextureBlendStages = 1;  // the built-in shader honours stage 0
        caps.MaxSimultaneousTextures = static_cast<DWORD>(std::min(m_caps.maxTextureUnits, kSamplers));
        caps.MaxActiveLights = 0;
        caps.MaxPrimitiveCount = 0xFFFFFF;
        caps.MaxVertexIndex = 0xFFFFFF;
        caps.MaxStreams = kStreams;
        caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
        caps.MaxVertexShaderConst = 256;
        caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
        caps.NumSimultaneousRTs = 1;
        return caps;
    }

    const GlCaps& m_caps;
    std::vector<DisplayInfo> m_displays;
};

}  // namespace

// Returns nullptr when the probe failed, printing its reason, when SDL reports no displays, or
// when allocation fails under nothrow new.
IDirect3D9* CreateSystemDirect3D() {
    const GlCaps& caps = GlProbeCaps();
    if (!caps.ok) {
        std::fprintf(stderr, "3-D device: %s\n", caps.failure.c_str());
        return nullptr;
    }
    std::vector<DisplayInfo> displays = ReadDisplays();
    if (displays.empty()) return nullptr;
    return new (std::nothrow) SystemD3D(caps, std::move(displays));
}

// The adapters' device names start with "DISPLAY" and the display's number
// (the SDL display index + 1).
bool SystemDisplayDesktopSize(const char* deviceName, UINT* width, UINT* height) {
    constexpr size_t kPrefix = 7;  // "DISPLAY"
    if (std::strncmp(deviceName, "DISPLAY", kPrefix) != 0) return false;
    char* end = nullptr;
    const long number = std::strtol(deviceName + kPrefix, &end, 10);
    // "DISPLAY2 Built-in" gives 2 with end at the space and is accepted. "DISPLAY", "DISPLAYX",
    // "DISPLAY0" and "DISPLAY2x" are refused.
    if (end == deviceName + kPrefix || (*end != '\0' && *end != ' ') || number < 1) return false;
    // When video is not initialised this returns false rather than starting it. A number above the
    // current display count is refused.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || number > SDL_GetNumVideoDisplays()) return false;
    SDL_DisplayMode desktop;
    // Subtracting 1 turns the display number back into the SDL display index.
    if (SDL_GetDesktopDisplayMode(static_cast<int>(number - 1), &desktop) != 0) return false;
    *width = static_cast<UINT>(desktop.w);
    *height = static_cast<UINT>(desktop.h);
    return true;
}

}  // namespace platform_detail
