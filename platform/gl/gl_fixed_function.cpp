// The OpenGL device's fixed-function program: what draws without a program of
// their own use (see IDirect3DDevice9::SetTransform for what they compute).
// Lighting is per vertex, in world space; the program is built at its first
// use, and the device's transforms, material and light are uploaded only
// after they changed.
#include "platform/gl/gl_device_impl_internal.h"

#include <cstdio>
#include <string>

namespace platform_detail {

namespace {

// The vertex stage multiplies positions as row vectors by world, then view-projection. Without
// lighting, the vertex colour passes through. With lighting, the colour is emissive plus light
// ambient times material ambient plus light diffuse times material diffuse times the cosine,
// clamped at 0, between the unit normal and u_toLight. Alpha comes from the material diffuse. A
// zero-length normal gives cosine 0, so only the ambient and emissive terms remain.
const char kFixedVertex[] = R"(
in vec4 in_Position;
in vec3 in_Normal;
in vec2 in_TexCoord0;
in vec4 in_Color;
uniform mat4 u_world;
uniform mat4 u_normalMatrix;  // inverse transpose of the world transform
uniform mat4 u_viewProjection;
uniform bool u_lighting;
uniform vec4 u_diffuse;
uniform vec4 u_ambient;
uniform vec4 u_emissive;
uniform bool u_lightOn;
uniform vec3 u_toLight;  // unit vector from a surface towards the light
uniform vec4 u_lightDiffuse;
uniform vec4 u_lightAmbient;
out vec4 v_color;
out vec2 v_texCoord;
void main() {
    gl_Position = (in_Position * u_world) * u_viewProjection;
    v_texCoord = in_TexCoord0;
    if (!u_lighting) {
        v_color = in_Color;
        return;
    }
    vec3 color = u_emissive.rgb;
    if (u_lightOn) {
        vec3 n = (vec4(in_Normal, 0.0) * u_normalMatrix).xyz;
        float len = length(n);
        float cosine = len > 0.0 ? max(dot(n / len, u_toLight), 0.0) : 0.0;
        color += u_lightAmbient.rgb * u_ambient.rgb + u_lightDiffuse.rgb * u_diffuse.rgb * cosine;
    }
    v_color = vec4(clamp(color, 0.0, 1.0), u_diffuse.a);
}
)";

// The vertex colour is multiplied by the texel of unit 0. PrepareFixedFunction binds the white
// texture when no texture is set, so the colour then passes unchanged.
const char kFixedFragment[] = R"(
uniform sampler2D u_texture;
in vec4 v_color;
in vec2 v_texCoord;
out vec4 out_Color;
void main() {
    out_Color = v_color * texture(u_texture, v_texCoord);
}
)";

// GL_TRUE transposes on upload, so the row-major D3DMATRIX gives the same v * M product in GLSL.
void UploadMatrix(GLint location, const D3DMATRIX& m) { glUniformMatrix4fv(location, 1, GL_TRUE, &m._11); }
void UploadColour(GLint location, const D3DCOLORVALUE& c) { glUniform4f(location, c.r, c.g, c.b, c.a); }

}  // namespace

bool GlDevice::BuildFixedFunctionProgram() {
    // The prologue and epilogue rename main and map depth 0..1 to GL's -w..w around the shader
    // code.
    const std::string vs = std::string(kGlVertexPrologue) + kFixedVertex + kGlVertexEpilogue;
    const std::string fs = std::string(kGlFragmentPrologue) + kFixedFragment;
    std::string log;
    m_fixed.program = GlBuildProgram(vs.c_str(), fs.c_str(), &log);
    // The failure is recorded so that PrepareFixedFunction does not compile again on every draw.
    if (!m_fixed.program) {
        std::fprintf(stderr, "3-D device: fixed-function shader: %s\n", log.c_str());
        m_fixed.buildFailed = true;
        return false;
    }
    const GLuint p = m_fixed.program;
    m_fixed.world = glGetUniformLocation(p, "u_world");
    m_fixed.normalMatrix = glGetUniformLocation(p, "u_normalMatrix");
    m_fixed.viewProjection = glGetUniformLocation(p, "u_viewProjection");
    m_fixed.lightingOn = glGetUniformLocation(p, "u_lighting");
    m_fixed.diffuse = glGetUniformLocation(p, "u_diffuse");
    m_fixed.ambient = glGetUniformLocation(p, "u_ambient");
    m_fixed.emissive = glGetUniformLocation(p, "u_emissive");
    m_fixed.lightOn = glGetUniformLocation(p, "u_lightOn");
    m_fixed.toLight = glGetUniformLocation(p, "u_toLight");
    m_fixed.lightDiffuse = glGetUniformLocation(p, "u_lightDiffuse");
    m_fixed.lightAmbient = glGetUniformLocation(p, "u_lightAmbient");
    // The program must be current for glUniform1i. Going through UseProgram keeps the shadow's
    // record of the current program right. The sampler is pointed at unit 0 only once.
    UseProgram(p);
    glUniform1i(glGetUniformLocation(p, "u_texture"), 0);
    // A new program has no uniforms set. The dirty flag forces the first upload, and ~0u, which
    // the 0 or 1 lighting value never equals, forces the lighting flag to be sent.
    m_fixed.dirty = true;
    m_fixed.lighting = ~0u;
    return true;
}

void GlDevice::UploadFixedFunctionState() {
    const FixedFunctionState& f = FixedFunction();
    UploadMatrix(m_fixed.world, f.world);
    // A world matrix that cannot be inverted is used as its own normal matrix. The shader divides
    // by the normal's length, so only its direction matters.
    D3DXMATRIX normalMatrix = f.world, inverse;
    if (D3DXMatrixInverse(&inverse, nullptr, &f.world)) D3DXMatrixTranspose(&normalMatrix, &inverse);
    UploadMatrix(m_fixed.normalMatrix, normalMatrix);
    UploadMatrix(m_fixed.viewProjection, f.view * f.projection);
    UploadColour(m_fixed.diffuse, f.material.Diffuse);
    UploadColour(m_fixed.ambient, f.material.Ambient);
    UploadColour(m_fixed.emissive, f.material.Emissive);
    glUniform1i(m_fixed.lightOn, f.lightEnabled ? 1 : 0);
    // The light's direction is negated to point towards the light. A zero vector is left
    // unnormalised and gives cosine 0.
    D3DXVECTOR3 toLight(-f.light.Direction.x, -f.light.Direction.y, -f.light.Direction.z);
    if (D3DXVec3LengthSq(&toLight) > 0.0f) D3DXVec3Normalize(&toLight, &toLight);
    glUniform3fv(m_fixed.toLight, 1, &toLight.x);
    UploadColour(m_fixed.lightDiffuse, f.light.Diffuse);
    UploadColour(m_fixed.lightAmbient, f.light.Ambient);
    m_fixed.dirty = false;
}

HRESULT GlDevice::PrepareFixedFunction() {
    // The program is built at the first draw. After a failed build, every draw returns
    // D3DERR_DRIVERINTERNALERROR without trying again.
    if (!m_fixed.program && (m_fixed.buildFailed || !BuildFixedFunctionProgram())) return D3DERR_DRIVERINTERNALERROR;
    UseProgram(m_fixed.program);
    if (m_fixed.dirty) UploadFixedFunctionState();
    // Lighting is a render state outside the dirty upload, so it is compared on every draw and
    // sent only when it changed.
    const DWORD lighting = State().rs[D3DRS_LIGHTING] != FALSE;
    if (m_fixed.lighting != lighting) {
        glUniform1i(m_fixed.lightingOn, static_cast<GLint>(lighting));
        m_fixed.lighting = lighting;
    }
    const TextureImpl* texture = State().tex[0];
    // Unit 0 gets stage 0's GL texture, or the white texture when there is no texture or no GL
    // name.
    BindTexture(0, texture && texture->backendName ? texture->backendName : m_white);
    return S_OK;
}

}  // namespace platform_detail
