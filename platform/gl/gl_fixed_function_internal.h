// The OpenGL device's program for draws without a program of their own (see
// IDirect3DDevice9::SetTransform): world, view and projection, the material's
// colours, one directional light and texture stage 0. Its code is in
// gl_fixed_function.cpp.
#pragma once

#include "platform/base/types.h"
#include "platform/gl/gl_api_internal.h"

namespace platform_detail {

struct GlFixedFunction {
    GLuint program = 0;
    bool buildFailed = false;  // not tried again
    bool dirty = true;         // the device's transforms, material or light changed since the last upload
    DWORD lighting = ~0u;      // D3DRS_LIGHTING as last uploaded
    GLint world = -1, normalMatrix = -1, viewProjection = -1;
    GLint lightingOn = -1, diffuse = -1, ambient = -1, emissive = -1;
    GLint lightOn = -1, toLight = -1, lightDiffuse = -1, lightAmbient = -1;
};

}  // namespace platform_detail
