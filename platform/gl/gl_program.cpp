// Shader programs of the OpenGL device: the standard attribute locations and
// the prologue and epilogue of every shader, building a program from sources,
// and the built-in program that draws pre-transformed vertices (its sources,
// the conversion of the caller's vertices into its layout, and its draw).
#include "platform/gl/gl_device_impl_internal.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace platform_detail {

// Only sets the GLSL version; the built-in fragment source is appended right after it.
const char kGlFragmentPrologue[] = "#version 330 core\n";
// Renaming main lets the caller's or the built-in vertex shader keep its own main, which the
// epilogue then wraps. The epilogue must come after the source so that its #undef follows the
// shader's main.
const char kGlVertexPrologue[] = "#version 330 core\n#define main trevolia_vertex_main\n";
// The wrapper runs the shader's main, then remaps clip-space depth from the 0..w range to GL's
// -w..w range with z' = 2z - w. So z = 0 with w = 1 becomes -1, and z = w stays w.
const char kGlVertexEpilogue[] =
    "\n#undef main\n"
    "void main() {\n"
    "    trevolia_vertex_main();\n"
    "    gl_Position.z = 2.0 * gl_Position.z - gl_Position.w;\n"
    "}\n";

// Must run before glLinkProgram, because attribute and fragment-output bindings only take effect
// at link. The names are the ones the shaders declare, and out_Color goes to draw buffer 0.
void GlBindStandardLocations(GLuint program) {
    glBindAttribLocation(program, kGlAttribPosition, "in_Position");
    glBindAttribLocation(program, kGlAttribNormal, "in_Normal");
    glBindAttribLocation(program, kGlAttribTexCoord0, "in_TexCoord0");
    glBindAttribLocation(program, kGlAttribColor, "in_Color");
    glBindAttribLocation(program, kGlAttribTangent, "in_Tangent");
    glBindAttribLocation(program, kGlAttribBinormal, "in_Binormal");
    glBindAttribLocation(program, kGlAttribTexCoord1, "in_TexCoord1");
    glBindFragDataLocation(program, 0, "out_Color");
}

namespace {

// The info log of a shader or program, through the matching pair of calls
// (glGetShaderiv / glGetShaderInfoLog or glGetProgramiv / glGetProgramInfoLog).
template <class GetIv, class GetLog>
std::string InfoLog(GLuint object, GetIv getIv, GetLog getLog) {
    // The buffer holds at least one byte, so data() is writable even when the log is empty. The
    // copy through c_str() drops the trailing zero and anything after it.
    GLint length = 0;
    getIv(object, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<size_t>(std::max(length, 1)), '\0');
    getLog(object, length, nullptr, text.data());
    return std::string(text.c_str());
}

// On failure the shader is deleted and 0 is returned. When a log is wanted, the stage name is put
// before the log text.
GLuint CompileShader(GLenum stage, const char* source, std::string* log) {
    GLuint shader = glCreateShader(stage);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        if (log)
            *log = (stage == GL_VERTEX_SHADER ? "vertex shader: " : "fragment shader: ") +
                   InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Compiles the vertex shader first; if it fails, the fragment shader is never compiled, so the log
// holds only the first error. After linking, both shaders are detached and deleted because the
// linked program no longer needs them. A failed link deletes the program and returns 0.
GLuint GlBuildProgram(const char* vertexSource, const char* fragmentSource, std::string* log) {
    GLuint vs = CompileShader(GL_VERTEX_SHADER, vertexSource, log);
    if (!vs) return 0;
    GLuint fs = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, log);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    GlBindStandardLocations(program);
    glLinkProgram(program);
    glDetachShader(program, vs);
    glDetachShader(program, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        if (log) *log = "link: " + InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

namespace {

// Positions arrive in pixels and are mapped into the viewport's NDC, then multiplied by w = 1/rhw
// so the perspective divide gives back the same point while interpolation stays
// perspective-correct. An rhw of 0 or less uses w = 1. Example: with viewport (0, 0, 640, 480),
// the pixel (320, 0) becomes NDC (0, 1), the top centre.
const char kBuiltinVertex[] = R"(
in vec4 in_Position;   // x, y in pixels from the top-left, z, 1/w
in vec4 in_Color;
in vec2 in_TexCoord0;
layout(location = 7) in uint in_Stage;
uniform vec4 u_viewport;  // x, y, width, height in pixels from the top-left
out vec2 v_texCoord;
flat out uint v_stage;
#ifdef FLAT
flat out vec4 v_color;
#else
out vec4 v_color;
#endif
void main() {
    float w = in_Position.w > 0.0 ? 1.0 / in_Position.w : 1.0;
    vec2 ndc = vec2((in_Position.x - u_viewport.x) / u_viewport.z * 2.0 - 1.0,
                    1.0 - (in_Position.y - u_viewport.y) / u_viewport.w * 2.0);
    gl_Position = vec4(ndc * w, in_Position.z * w, w);
    v_color = in_Color;
    v_texCoord = in_TexCoord0;
    v_stage = in_Stage;
}
)";

// Replays stage 0 from the packed v_stage word. Arg takes the low three bits as the source (2 is
// the texture, 0 or 1 the vertex colour, 4 or 5 zero, anything else one); then 0x20 replicates
// alpha and 0x10 complements the value. Op 1 returns the vertex colour, 2 and 3 the first or
// second argument, 5 and 6 the clamped product times 2 or 4, 7 the clamped sum, and every other op
// the plain product. The alpha test rounds alpha to 0..255, so 0.5 becomes 128.
const char kBuiltinFragment[] = R"(
uniform sampler2D u_texture;
uniform ivec2 u_alphaTest;   // function (8: always), reference 0..255
in vec2 v_texCoord;
flat in uint v_stage;
#ifdef FLAT
flat in vec4 v_color;
#else
in vec4 v_color;
#endif
out vec4 out_Color;

vec4 Arg(int a, vec4 tex) {
    int sel = a & 7;
    vec4 v = sel == 2 ? tex : (sel == 0 || sel == 1) ? v_color : (sel == 4 || sel == 5) ? vec4(0.0) : vec4(1.0);
    if ((a & 0x20) != 0) v = vec4(v.a);
    if ((a & 0x10) != 0) v = vec4(1.0) - v;
    return v;
}

vec4 Op(int op, int arg1, int arg2, vec4 tex) {
    if (op == 1) return v_color;
    vec4 a1 = Arg(arg1, tex);
    vec4 a2 = Arg(arg2, tex);
    if (op == 2) return a1;
    if (op == 3) return a2;
    if (op == 5) return clamp(a1 * a2 * 2.0, 0.0, 1.0);
    if (op == 6) return clamp(a1 * a2 * 4.0, 0.0, 1.0);
    if (op == 7) return clamp(a1 + a2, 0.0, 1.0);
    return a1 * a2;
}

bool Passes(int func, int a, int ref) {
    if (func == 1) return false;
    if (func == 2) return a < ref;
    if (func == 3) return a == ref;
    if (func == 4) return a <= ref;
    if (func == 5) return a > ref;
    if (func == 6) return a != ref;
    if (func == 7) return a >= ref;
    return true;
}

void main() {
    int colorOp = int(v_stage & 15u);
    int alphaOp = int((v_stage >> 16) & 15u);
    vec4 tex = texture(u_texture, v_texCoord);
    vec4 color = Op(colorOp, int((v_stage >> 4) & 63u), int((v_stage >> 10) & 63u), tex);
    vec4 alpha = colorOp == 1 ? v_color : Op(alphaOp, int((v_stage >> 20) & 63u), int((v_stage >> 26) & 63u), tex);
    out_Color = vec4(color.rgb, alpha.a);
    if (u_alphaTest.x != 8 && !Passes(u_alphaTest.x, int(out_Color.a * 255.0 + 0.5), u_alphaTest.y)) discard;
}
)";

// Stage 0's setup packed as the built-in vertex carries it.
uint32_t PackStage(const DWORD* t) {
    // Operations outside 1..7 fall back to modulate, which is also the fragment shader's default
    // case. Arguments keep six bits. The colour op sits in bits 0-3 with its arguments at bits 4
    // and 10; the alpha op sits at bit 16 with its arguments at 20 and 26, filling all 32 bits.
    auto op = [](DWORD v) -> uint32_t { return v >= 1 && v <= 7 ? v : D3DTOP_MODULATE; };
    auto arg = [](DWORD v) -> uint32_t { return v & 0x3F; };
    return op(t[D3DTSS_COLOROP]) | arg(t[D3DTSS_COLORARG1]) << 4 | arg(t[D3DTSS_COLORARG2]) << 10 |
           op(t[D3DTSS_ALPHAOP]) << 16 | arg(t[D3DTSS_ALPHAARG1]) << 20 | arg(t[D3DTSS_ALPHAARG2]) << 26;
}

// Copies the four position floats unchanged and fills a missing colour with opaque white. Both
// texture coordinates are zeroed before the copy, so a one-float coordinate leaves v at 0.
void ConvertTlVertex(const uint8_t* src, const TlLayout& layout, uint32_t stage, BuiltinVertex* dst) {
    std::memcpy(&dst->x, src + layout.position, 16);
    if (layout.color >= 0)
        std::memcpy(&dst->color, src + layout.color, 4);
    else
        dst->color = 0xFFFFFFFFu;
    dst->u = dst->v = 0.0f;
    if (layout.texCoord >= 0)
        std::memcpy(&dst->u, src + layout.texCoord, 4 * static_cast<size_t>(layout.texCoordFloats));
    dst->stage = stage;
}

}  // namespace

// Only stream 0 elements with usage index 0 count, and a later matching element overwrites an
// earlier one. A FLOAT1 texture coordinate copies one float; any other type up to FLOAT4 copies
// two. The layout is valid only when a FLOAT4 POSITIONT element was found.
TlLayout TlLayoutOf(const std::vector<D3DVERTEXELEMENT9>& elements) {
    TlLayout layout;
    bool position = false;
    for (const D3DVERTEXELEMENT9& e : elements) {
        if (e.Stream != 0) continue;
        if (e.Usage == D3DDECLUSAGE_POSITIONT && e.UsageIndex == 0 && e.Type == D3DDECLTYPE_FLOAT4) {
            layout.position = e.Offset;
            position = true;
        } else if (e.Usage == D3DDECLUSAGE_COLOR && e.UsageIndex == 0 && e.Type == D3DDECLTYPE_D3DCOLOR) {
            layout.color = e.Offset;
        } else if (e.Usage == D3DDECLUSAGE_TEXCOORD && e.UsageIndex == 0 && e.Type <= D3DDECLTYPE_FLOAT4) {
            layout.texCoord = e.Offset;
            layout.texCoordFloats = e.Type == D3DDECLTYPE_FLOAT1 ? 1 : 2;
        }
    }
    layout.valid = position;
    return layout;
}

// Builds variant flat (0 or 1); the FLAT define makes the vertex colour flat-interpolated in both
// stages. The program is made current before glUniform1i because uniforms are set on the current
// program. The sampler is fixed to unit 0 once here, and the other uniform locations are kept for
// PrepareDraw.
bool GlDevice::BuildBuiltinProgram(int flat) {
    std::string vs =
        std::string(kGlVertexPrologue) + (flat ? "#define FLAT\n" : "") + kBuiltinVertex + kGlVertexEpilogue;
    std::string fs = std::string(kGlFragmentPrologue) + (flat ? "#define FLAT\n" : "") + kBuiltinFragment;
    std::string log;
    BuiltinProgram& b = m_builtin[flat];
    b.program = GlBuildProgram(vs.c_str(), fs.c_str(), &log);
    if (!b.program) {
        std::fprintf(stderr, "3-D device: built-in shader: %s\n", log.c_str());
        return false;
    }
    b.viewport = glGetUniformLocation(b.program, "u_viewport");
    b.alphaTest = glGetUniformLocation(b.program, "u_alphaTest");
    UseProgram(b.program);
    glUniform1i(glGetUniformLocation(b.program, "u_texture"), 0);
    return true;
}

HRESULT GlDevice::DrawPretransformed(D3DPRIMITIVETYPE type, UINT vertexCount, const uint8_t* source, UINT stride,
                                     size_t sourceSize, const IndexBufferImpl* indices, UINT startIndex,
                                     INT baseVertex) {
    const TlLayout& layout = CurrentTlLayout();
    // An invalid layout refuses the draw before any GL state is touched.
    if (!layout.valid) return D3DERR_INVALIDCALL;
    HRESULT hr = PrepareDraw(true);
    if (FAILED(hr)) return hr;
    // Stage 0's setup is packed once and stored in every vertex.
    const uint32_t stage = PackStage(State().tss[0]);
    size_t offset = 0;
    auto* out = reinterpret_cast<BuiltinVertex*>(
        BeginStream(static_cast<size_t>(vertexCount) * sizeof(BuiltinVertex), sizeof(BuiltinVertex), &offset));
    if (!indices) {
        for (UINT i = 0; i < vertexCount; ++i)
            ConvertTlVertex(source + static_cast<size_t>(i) * stride, layout, stage, &out[i]);
    } else {
        // Indexed pre-transformed vertices are expanded in index order.
        const bool wide = indices->format == D3DFMT_INDEX32;
        // Indices start startIndex entries into the index data, at two or four bytes per entry.
        const uint8_t* list = indices->data.Bits() + static_cast<size_t>(startIndex) * (wide ? 4 : 2);
        for (UINT i = 0; i < vertexCount; ++i) {
            uint32_t index;
            if (wide) {
                std::memcpy(&index, list + 4 * static_cast<size_t>(i), 4);
            } else {
                uint16_t narrow;
                std::memcpy(&narrow, list + 2 * static_cast<size_t>(i), 2);
                index = narrow;
            }
            const int64_t vertex = static_cast<int64_t>(index) + baseVertex;
            // The bounds check uses 64-bit arithmetic, so index plus baseVertex cannot wrap. A
            // vertex fits only when its whole stride lies inside sourceSize: with stride 28 and
            // sourceSize 280, vertices 0..9 pass and vertex 10 is rejected.
            if (vertex < 0 || static_cast<uint64_t>(vertex + 1) * stride > sourceSize) {
                std::memset(&out[i], 0, sizeof(BuiltinVertex));  // outside the buffer: a degenerate vertex
                continue;
            }
            ConvertTlVertex(source + static_cast<size_t>(vertex) * stride, layout, stage, &out[i]);
        }
    }
    EndStream(offset, static_cast<size_t>(vertexCount) * sizeof(BuiltinVertex));
    BindVao(m_builtinVao);
    // The converted vertices are drawn without indices. The first vertex is offset divided by the
    // vertex size, so offset has to be a multiple of sizeof(BuiltinVertex).
    glDrawArrays(PrimitiveMode(type), static_cast<GLint>(offset / sizeof(BuiltinVertex)),
                 static_cast<GLsizei>(vertexCount));
    return S_OK;
}

}  // namespace platform_detail
