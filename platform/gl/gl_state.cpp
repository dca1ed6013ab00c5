// The state shadow of the OpenGL device: before a draw, the render, viewport,
// sampler and vertex-input states recorded since the last draw are turned into
// GL state, each compared with what GL is known to hold, so nothing is set
// twice and nothing is queried.
#include "platform/gl/gl_device_impl_internal.h"

namespace platform_detail {

namespace {

// Values with no case give GL_ONE.
GLenum BlendFactor(DWORD v) {
    switch (v) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_ONE:
            return GL_ONE;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case 11:
            return GL_SRC_ALPHA_SATURATE;
        default:
            return GL_ONE;
    }
}

// Add is both the default and the fallback for unknown values.
GLenum BlendOp(DWORD v) {
    switch (v) {
        case D3DBLENDOP_SUBTRACT:
            return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT:
            return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN:
            return GL_MIN;
        case D3DBLENDOP_MAX:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

// Unknown values compare as always.
GLenum CompareFunc(DWORD v) {
    switch (v) {
        case D3DCMP_NEVER:
            return GL_NEVER;
        case D3DCMP_LESS:
            return GL_LESS;
        case D3DCMP_EQUAL:
            return GL_EQUAL;
        case D3DCMP_LESSEQUAL:
            return GL_LEQUAL;
        case D3DCMP_GREATER:
            return GL_GREATER;
        case D3DCMP_NOTEQUAL:
            return GL_NOTEQUAL;
        case D3DCMP_GREATEREQUAL:
            return GL_GEQUAL;
        default:
            return GL_ALWAYS;
    }
}

// Unknown modes repeat.
GLenum AddressMode(DWORD v) {
    switch (v) {
        case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
        case 5:
            return GL_CLAMP_TO_EDGE;  // mirror once
        default:
            return GL_REPEAT;
    }
}

// Returns the shader attribute for a usage and usage index, or -1 for pairs the shaders have no
// input for. Only texture coordinates take a second index, and POSITION and POSITIONT share one
// location.
int AttribLocation(BYTE usage, BYTE index) {
    switch (usage) {
        case D3DDECLUSAGE_POSITION:
        case D3DDECLUSAGE_POSITIONT:
            return index == 0 ? static_cast<int>(kGlAttribPosition) : -1;
        case D3DDECLUSAGE_NORMAL:
            return index == 0 ? static_cast<int>(kGlAttribNormal) : -1;
        case D3DDECLUSAGE_TEXCOORD:
            return index == 0   ? static_cast<int>(kGlAttribTexCoord0)
                   : index == 1 ? static_cast<int>(kGlAttribTexCoord1)
                                : -1;
        case D3DDECLUSAGE_COLOR:
            return index == 0 ? static_cast<int>(kGlAttribColor) : -1;
        case D3DDECLUSAGE_TANGENT:
            return index == 0 ? static_cast<int>(kGlAttribTangent) : -1;
        case D3DDECLUSAGE_BINORMAL:
            return index == 0 ? static_cast<int>(kGlAttribBinormal) : -1;
        default:
            return -1;
    }
}

}  // namespace

// Each GL call is made only when the value differs from m_shadow, so the shadow must always match
// GL. The blend function and equation are only checked while blending is on.
void GlDevice::ApplyRenderStates() {
    m_rsDirty = false;
    const DWORD* rs = State().rs;
    const bool blend = rs[D3DRS_ALPHABLENDENABLE] != FALSE;
    if (m_shadow.blend != static_cast<int>(blend)) {
        blend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        m_shadow.blend = blend;
    }
    if (blend) {
        auto factors = [](DWORD src, DWORD dst, GLenum* s, GLenum* d) {
            if (src == 12) {  // both source alpha
                *s = GL_SRC_ALPHA;
                *d = GL_ONE_MINUS_SRC_ALPHA;
            } else if (src == 13) {  // both inverse source alpha
                *s = GL_ONE_MINUS_SRC_ALPHA;
                *d = GL_SRC_ALPHA;
            } else {
                *s = BlendFactor(src);
                *d = BlendFactor(dst);
            }
        };
        GLenum src, dst, srcA, dstA;
        // Colour factors always come from SRCBLEND and DESTBLEND. The alpha factors and equation
        // copy them unless separate alpha blending is on.
        factors(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], &src, &dst);
        GLenum eq = BlendOp(rs[D3DRS_BLENDOP]), eqA = eq;
        if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
            factors(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], &srcA, &dstA);
            eqA = BlendOp(rs[D3DRS_BLENDOPALPHA]);
        } else {
            srcA = src;
            dstA = dst;
        }
        if (m_shadow.blendSrc != src || m_shadow.blendDst != dst || m_shadow.blendSrcA != srcA ||
            m_shadow.blendDstA != dstA) {
            glBlendFuncSeparate(src, dst, srcA, dstA);
            m_shadow.blendSrc = src;
            m_shadow.blendDst = dst;
            m_shadow.blendSrcA = srcA;
            m_shadow.blendDstA = dstA;
        }
        if (m_shadow.blendEq != eq || m_shadow.blendEqA != eqA) {
            glBlendEquationSeparate(eq, eqA);
            m_shadow.blendEq = eq;
            m_shadow.blendEqA = eqA;
        }
    }
    // Depth testing also needs a depth buffer; without one it stays off whatever ZENABLE says.
    const bool depthTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE && m_hasDepth;
    if (m_shadow.depthTest != static_cast<int>(depthTest)) {
        depthTest ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        m_shadow.depthTest = depthTest;
    }
    if (depthTest) {
        const GLenum func = CompareFunc(rs[D3DRS_ZFUNC]);
        if (m_shadow.depthFunc != func) {
            glDepthFunc(func);
            m_shadow.depthFunc = func;
        }
    }
    // Depth writes and the colour mask go through helpers and are set even when the depth test is
    // off.
    SetDepthWrite(rs[D3DRS_ZWRITEENABLE] != FALSE);
    const DWORD cullMode = rs[D3DRS_CULLMODE];
    // Any cull mode other than CW or CCW turns culling off.
    const bool cull = cullMode == D3DCULL_CW || cullMode == D3DCULL_CCW;
    if (m_shadow.cull != static_cast<int>(cull)) {
        cull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        m_shadow.cull = cull;
    }
    if (cull) {
        // The back face is the one culled: for D3DCULL_CCW the front winding
        // is clockwise (as seen on screen, which is also GL's view).
        const GLenum front = cullMode == D3DCULL_CCW ? GL_CW : GL_CCW;
        if (m_shadow.frontFace != front) {
            glFrontFace(front);
            m_shadow.frontFace = front;
        }
    }
    const DWORD fill = rs[D3DRS_FILLMODE];
    // Unknown fill modes draw solid.
    const GLenum polygon = fill == D3DFILL_WIREFRAME ? GL_LINE : fill == D3DFILL_POINT ? GL_POINT : GL_FILL;
    if (m_shadow.polygonMode != polygon) {
        glPolygonMode(GL_FRONT_AND_BACK, polygon);
        m_shadow.polygonMode = polygon;
    }
    // Only the low four bits carry the colour channels to write.
    SetColorMask(static_cast<int>(rs[D3DRS_COLORWRITEENABLE] & 0xF));
    // Fog, lighting, stencil and scissor states are kept but draw nothing
    // different: there is no fixed-function pipeline and no scissor rectangle.
}

void GlDevice::ApplyViewport() {
    m_vpDirty = false;
    const D3DVIEWPORT9& vp = State().viewport;
    // GL's viewport origin is the bottom-left, so Y is flipped against the back-buffer height.
    // With height 600, Y 100 and viewport height 200, GL gets y = 600 - 300 = 300.
    const GLint v[4] = {static_cast<GLint>(vp.X),
                        static_cast<GLint>(m_pp.BackBufferHeight) - static_cast<GLint>(vp.Y + vp.Height),
                        static_cast<GLint>(vp.Width), static_cast<GLint>(vp.Height)};
    if (!std::equal(v, v + 4, m_shadow.viewport)) {
        glViewport(v[0], v[1], v[2], v[3]);
        std::copy(v, v + 4, m_shadow.viewport);
    }
    // The depth range is compared on its own, so a change to depth alone leaves the rectangle
    // untouched.
    if (m_shadow.depthRange[0] != vp.MinZ || m_shadow.depthRange[1] != vp.MaxZ) {
        glDepthRange(vp.MinZ, vp.MaxZ);
        m_shadow.depthRange[0] = vp.MinZ;
        m_shadow.depthRange[1] = vp.MaxZ;
    }
}

void GlDevice::ApplySamplers() {
    // The dirty mask is taken and cleared first; bit i marks sampler i.
    const uint32_t dirty = m_sampDirty;
    m_sampDirty = 0;
    for (int i = 0; i < kSamplers; ++i) {
        if (!(dirty & (1u << i))) continue;
        const DWORD* s = State().samp[i];
        DWORD* applied = m_appliedSampler[i];
        const GLuint sampler = m_samplers[i];
        const bool first = applied[0] == 0;  // slot 0 is unused by the device: marks "never applied"
        // The filter states and the entry at index 10, which the anisotropy amount below is read
        // from, are compared as a group. Any change among them rewrites all the filter parameters.
        if (first || applied[D3DSAMP_MINFILTER] != s[D3DSAMP_MINFILTER] ||
            applied[D3DSAMP_MIPFILTER] != s[D3DSAMP_MIPFILTER] || applied[D3DSAMP_MAGFILTER] != s[D3DSAMP_MAGFILTER] ||
            applied[10] != s[10]) {
            // A MINFILTER at or above LINEAR, anisotropic included, counts as linear. The mip
            // filter then picks the mode: NONE uses no mipmaps, POINT the nearest level, and
            // anything else blends between levels.
            const bool linearMin = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
            GLenum min;
            switch (s[D3DSAMP_MIPFILTER]) {
                case D3DTEXF_POINT:
                    min = linearMin ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
                    break;
                case D3DTEXF_NONE:
                    min = linearMin ? GL_LINEAR : GL_NEAREST;
                    break;
                default:
                    min = linearMin ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
                    break;
            }
            glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(min));
            glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                                s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
            // Anisotropy is set only when the driver offers more than 1. The amount is clamped to
            // 1..maxAnisotropy, and filters that are not anisotropic set it back to 1.
            if (m_caps.maxAnisotropy > 1.0f) {
                const bool aniso =
                    s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || s[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
                const float amount = aniso ? std::clamp(static_cast<float>(s[10]), 1.0f, m_caps.maxAnisotropy) : 1.0f;
                glSamplerParameterf(sampler, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY */, amount);
            }
        }
        if (first || applied[D3DSAMP_ADDRESSU] != s[D3DSAMP_ADDRESSU] ||
            applied[D3DSAMP_ADDRESSV] != s[D3DSAMP_ADDRESSV] || applied[D3DSAMP_ADDRESSW] != s[D3DSAMP_ADDRESSW]) {
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSU])));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSV])));
            glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, static_cast<GLint>(AddressMode(s[D3DSAMP_ADDRESSW])));
        }
        if (first || applied[D3DSAMP_BORDERCOLOR] != s[D3DSAMP_BORDERCOLOR]) {
            // The border colour is packed with alpha in the top byte, so 0x80FF0000 gives red 1,
            // green 0, blue 0 and alpha 128/255.
            const DWORD c = s[D3DSAMP_BORDERCOLOR];
            const float border[4] = {static_cast<float>((c >> 16) & 0xFF) / 255.0f,
                                     static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                                     static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f};
            glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
        }
        // All states are copied after the checks, so the next call compares against what was just
        // applied. Slot 0 is then marked as applied.
        std::copy(s, s + kSamplerStates, applied);
        applied[0] = 1;
    }
}

void GlDevice::ApplyVertexInput(const std::vector<D3DVERTEXELEMENT9>& elements, bool fromMemory, size_t memoryOffset,
                                UINT memoryStride) {
    // Bit n of enabled marks attribute location n. An element whose location is already taken is
    // skipped, so the first element for a location wins.
    uint32_t enabled = 0;
    for (const D3DVERTEXELEMENT9& e : elements) {
        const int location = AttribLocation(e.Usage, e.UsageIndex);
        if (location < 0 || (enabled & (1u << location))) continue;
        GLuint buffer;
        size_t offset;
        GLsizei stride;
        // Vertices from memory are read only from stream 0, in m_stream at memoryOffset. Otherwise
        // each element reads its own stream's vertex buffer, and unbound streams are skipped.
        if (fromMemory) {
            if (e.Stream != 0) continue;
            buffer = m_stream;
            offset = memoryOffset + e.Offset;
            stride = static_cast<GLsizei>(memoryStride);
        } else {
            const StreamBinding& s = State().streams[e.Stream];
            if (!s.vb) continue;
            buffer = s.vb->data.backendName;
            offset = s.offset + e.Offset;
            stride = static_cast<GLsizei>(s.stride);
        }
        // glVertexAttribPointer records the buffer bound to GL_ARRAY_BUFFER at the time of the
        // call, so the bind must come first.
        BindArrayBuffer(buffer);
        const void* pointer = reinterpret_cast<const void*>(offset);
        const GLuint loc = static_cast<GLuint>(location);
        switch (e.Type) {
            case D3DDECLTYPE_FLOAT1:
            case D3DDECLTYPE_FLOAT2:
            case D3DDECLTYPE_FLOAT3:
            case D3DDECLTYPE_FLOAT4:
                glVertexAttribPointer(loc, e.Type - D3DDECLTYPE_FLOAT1 + 1, GL_FLOAT, GL_FALSE, stride, pointer);
                break;
            case D3DDECLTYPE_D3DCOLOR:
                // Passing GL_BGRA as the size reads the bytes in the blue, green, red, alpha order
                // a D3DCOLOR is stored in. The shader receives them as normalised red, green,
                // blue, alpha.
                glVertexAttribPointer(loc, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer);
                break;
            case D3DDECLTYPE_UBYTE4:
                glVertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_FALSE, stride, pointer);
                break;
            case D3DDECLTYPE_UBYTE4N:
                glVertexAttribPointer(loc, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, pointer);
                break;
            case D3DDECLTYPE_SHORT2:
                glVertexAttribPointer(loc, 2, GL_SHORT, GL_FALSE, stride, pointer);
                break;
            case D3DDECLTYPE_SHORT4:
                glVertexAttribPointer(loc, 4, GL_SHORT, GL_FALSE, stride, pointer);
                break;
            default:
                // An unsupported type leaves its attribute disabled; continue moves on to the next
                // element.
                continue;
        }
        enabled |= 1u << location;
    }
    // Arrays are enabled or disabled only where they differ from the last call, or all of them on
    // the first call.
    for (int i = 0; i < kGlAttribCount; ++i) {
        const uint32_t bit = 1u << i;
        if (!m_shadow.attribsKnown || (enabled & bit) != (m_shadow.enabledAttribs & bit)) {
            (enabled & bit) ? glEnableVertexAttribArray(static_cast<GLuint>(i))
                            : glDisableVertexAttribArray(static_cast<GLuint>(i));
        }
    }
    m_shadow.enabledAttribs = enabled;
    m_shadow.attribsKnown = true;
    // Vertices without a colour are opaque white.
    if (!(enabled & (1u << kGlAttribColor))) glVertexAttrib4f(kGlAttribColor, 1.0f, 1.0f, 1.0f, 1.0f);
}

// The framebuffer is bound before any state is applied, and only the dirty state groups are
// applied.
HRESULT GlDevice::PrepareDraw(bool pretransformed) {
    BindDrawFbo(m_fbo);
    if (m_rsDirty) ApplyRenderStates();
    if (m_vpDirty) ApplyViewport();
    if (m_sampDirty) ApplySamplers();
    const DeviceState& st = State();
    if (pretransformed) {
        // Flat shade mode selects the second built-in variant, which is built on first use; if the
        // build fails, the draw returns an error.
        const int flat = st.rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? 1 : 0;
        BuiltinProgram& b = m_builtin[flat];
        if (!b.program && !BuildBuiltinProgram(flat)) return D3DERR_DRIVERINTERNALERROR;
        UseProgram(b.program);
        const D3DVIEWPORT9& vp = st.viewport;
        // Width and height are at least 1 because the vertex shader divides by them.
        const float viewport[4] = {static_cast<float>(vp.X), static_cast<float>(vp.Y),
                                   static_cast<float>(std::max(1u, vp.Width)),
                                   static_cast<float>(std::max(1u, vp.Height))};
        if (!std::equal(viewport, viewport + 4, b.lastViewport)) {
            glUniform4fv(b.viewport, 1, viewport);
            std::copy(viewport, viewport + 4, b.lastViewport);
        }
        // With alpha testing off, the shader gets function 8, which always passes. The reference
        // keeps only its low byte.
        const GLint test[2] = {st.rs[D3DRS_ALPHATESTENABLE] ? static_cast<GLint>(st.rs[D3DRS_ALPHAFUNC]) : 8,
                               static_cast<GLint>(st.rs[D3DRS_ALPHAREF] & 0xFF)};
        if (!std::equal(test, test + 2, b.lastTest)) {
            glUniform2iv(b.alphaTest, 1, test);
            std::copy(test, test + 2, b.lastTest);
        }
        // Without a texture, stage 0 samples m_white instead.
        BindTexture(0, st.tex[0] && st.tex[0]->backendName ? st.tex[0]->backendName : m_white);
    } else {
        if (!m_userProgram) return D3DERR_INVALIDCALL;
        UseProgram(m_userProgram);
        // Every sampler unit is bound, with 0 for units that have no texture.
        for (int i = 0; i < kSamplers; ++i) BindTexture(static_cast<GLuint>(i), st.tex[i] ? st.tex[i]->backendName : 0);
    }
    return S_OK;
}

}  // namespace platform_detail
