/*
 * Holds the text of the program's two effect files as raw string literals, plus the parameter
 * names each effect must declare. ShadowmapEffect lights each cubelet with an ambient term, the
 * key light the program passes, a fill light built from the columns of g_mProj, and a highlight.
 * VexaloidEffect shades a model grey from a fixed direction. Each parameter list repeats the
 * uniform names of its effect text, so renaming or adding a uniform means changing both places.
 */
#include "tools/datagen/effects.h"

namespace datagen {

// Builds a new string on each call. The light sums 0.4 × ambient and the light colour times 0.6 ×
// (key + fill), with each dot product clamped at zero. A face turned straight to the key light and
// away from the fill gets 0.4 × ambient + 0.6 × diffuse. One facing both lights fully gets 0.4 ×
// ambient + 1.2 × diffuse. The highlight is added only where the key term is positive.
std::string ShadowmapEffect() {
    // The FX delimiter lets the effect text hold quotes, parentheses and backslashes unescaped.
    // The literal ends only at )FX", so that sequence must not occur inside the effect.
    return R"FX(// Trevolia scene effect: the cubelets, lit by a directional light.
//
// Parameters, set by the program:
//   g_mProj          world (the arc ball's rotation) x view x projection
//   g_mWorldView     the cubelet's own world matrix: its turn rotation about
//                    the cube's centre (the meshes are modelled in place)
//   g_vLightDir      direction towards the light in model space, w = 0
//   g_vLightDiffuse  colour of the light
//   g_vLightAmbient  colour of the surrounding light
//   g_vMaterial      colour of the subset (rgb, alpha)
//   g_txScene        texture of the subset, white when it has none
//
// The light the program passes shines from in front of the view. A second,
// weaker light from the viewer's upper right keeps the top, the front and the
// side of the cube apart in brightness; its direction comes from g_mProj,
// whose columns hold the camera's axes in model space. The ambient term is
// kept low so that the colours stay saturated, and a small highlight brings
// out the rounded edges.

shared <<
uniform mat4 g_mProj;
uniform mat4 g_mWorldView;
uniform vec4 g_vLightDir;
uniform vec4 g_vLightDiffuse;
uniform vec4 g_vLightAmbient;
uniform vec4 g_vMaterial;
uniform sampler2D g_txScene;

vec3 SafeNormalize(vec3 v, vec3 fallback)
{
    float len = length(v);
    return len > 1e-6 ? v / len : fallback;
}
>>

vertex VS_Scene <<
in vec3 in_Position;
in vec3 in_Normal;
in vec2 in_TexCoord0;

out vec3 v_Normal;    // model space
out vec2 v_TexCoord;
out vec3 v_ToViewer;  // model space
out vec3 v_ToFill;    // towards the second light, model space

void main()
{
    vec4 position = vec4(in_Position, 1.0) * g_mWorldView;
    gl_Position = position * g_mProj;
    v_Normal = (vec4(in_Normal, 0.0) * g_mWorldView).xyz;
    v_TexCoord = in_TexCoord0;

    // Columns x and y of world x view x projection are the camera's right and
    // up axes (scaled by the projection), column w its viewing direction.
    vec3 right = SafeNormalize(g_mProj[0].xyz, vec3(1.0, 0.0, 0.0));
    vec3 up = SafeNormalize(g_mProj[1].xyz, vec3(0.0, 1.0, 0.0));
    vec3 toViewer = -SafeNormalize(g_mProj[3].xyz, vec3(0.0, 0.0, 1.0));
    v_ToViewer = toViewer;
    v_ToFill = 0.75 * up + 0.35 * right + 0.5 * toViewer;
}
>>

fragment PS_Scene <<
in vec3 v_Normal;
in vec2 v_TexCoord;
in vec3 v_ToViewer;
in vec3 v_ToFill;

out vec4 out_Color;

void main()
{
    vec3 n = SafeNormalize(v_Normal, vec3(0.0, 0.0, -1.0));
    vec3 toViewer = SafeNormalize(v_ToViewer, vec3(0.0, 0.0, -1.0));
    vec3 toLight = SafeNormalize(g_vLightDir.xyz, toViewer);
    vec3 toFill = SafeNormalize(v_ToFill, toViewer);

    float key = max(dot(n, toLight), 0.0);
    float fill = max(dot(n, toFill), 0.0);
    vec3 light = 0.4 * g_vLightAmbient.rgb + g_vLightDiffuse.rgb * (0.6 * key + 0.6 * fill);

    vec3 halfway = SafeNormalize(toLight + toViewer, n);
    float gloss = key > 0.0 ? 0.22 * pow(max(dot(n, halfway), 0.0), 48.0) : 0.0;

    vec4 texel = texture(g_txScene, v_TexCoord);
    vec3 colour = texel.rgb * g_vMaterial.rgb * light + g_vLightDiffuse.rgb * gloss;
    out_Color = vec4(colour, texel.a * g_vMaterial.a);
}
>>

technique RenderScene
{
    pass P0
    {
        vertex = VS_Scene;
        fragment = PS_Scene;
        ZEnable = TRUE;
        ZWriteEnable = TRUE;
        AlphaBlendEnable = FALSE;
        CullMode = CCW;
    }
}
)FX";
}

// The shade runs from 0.3 for normals facing away from the fixed direction up to 1.0 facing it, so
// no side turns black. A zero-length transformed normal falls back to straight up rather than
// dividing by zero.
std::string VexaloidEffect() {
    return R"FX(// Trevolia model effect: the model in plain grey, shaded by a fixed light.
//
// Parameters, set by the program every frame:
//   g_mWorldViewProjection  world x view x projection
//   g_mWorld                the model's world matrix

shared <<
uniform mat4 g_mWorldViewProjection;
uniform mat4 g_mWorld;
>>

vertex VS_Model <<
in vec3 in_Position;
in vec3 in_Normal;

out float v_Shade;

void main()
{
    gl_Position = vec4(in_Position, 1.0) * g_mWorldViewProjection;
    vec3 n = (vec4(in_Normal, 0.0) * g_mWorld).xyz;
    float len = length(n);
    n = len > 1e-6 ? n / len : vec3(0.0, 1.0, 0.0);
    v_Shade = 0.3 + 0.7 * max(dot(n, normalize(vec3(0.3, 0.8, -0.5))), 0.0);
}
>>

fragment PS_Model <<
in float v_Shade;

out vec4 out_Color;

void main()
{
    out_Color = vec4(vec3(v_Shade), 1.0);
}
>>

technique RenderScene
{
    pass P0
    {
        vertex = VS_Model;
        fragment = PS_Model;
        ZEnable = TRUE;
        CullMode = CCW;
    }
}
)FX";
}

// The names follow the order in which ShadowmapEffect declares its uniforms. The static vector is
// built on the first call, and the returned reference stays valid for the rest of the program.
const std::vector<std::string>& ShadowmapParameters() {
    static const std::vector<std::string> names = {"g_mProj",         "g_mWorldView", "g_vLightDir", "g_vLightDiffuse",
                                                   "g_vLightAmbient", "g_vMaterial",  "g_txScene"};
    return names;
}

// The same rule for VexaloidEffect: both of its uniforms, in declaration order.
const std::vector<std::string>& VexaloidParameters() {
    static const std::vector<std::string> names = {"g_mWorldViewProjection", "g_mWorld"};
    return names;
}

}  // namespace datagen
