// The transforms, material and light of every device (see
// IDirect3DDevice9::SetTransform): kept here, drawn by the concrete device.
#include "platform/device/device_core_internal.h"

namespace platform_detail {

// Sets identity world, view and projection matrices, a zeroed material, and a single white
// directional light pointing along +z. The light stays off until LightEnable(0, TRUE) is called.
void DefaultFixedFunctionState(FixedFunctionState* s) {
    D3DXMatrixIdentity(&s->world);
    D3DXMatrixIdentity(&s->view);
    D3DXMatrixIdentity(&s->projection);
    s->material = D3DMATERIAL9{};
    s->light = D3DLIGHT9{};
    s->light.Type = D3DLIGHT_DIRECTIONAL;
    s->light.Diffuse = {1, 1, 1, 0};
    s->light.Direction = {0, 0, 1};
    s->lightEnabled = false;
}

// Maps a transform state to its stored matrix. Any other state, such as texture matrices or extra
// world matrices, gives null, and the Set and Get callers turn that into D3DERR_INVALIDCALL.
D3DMATRIX* CoreDevice::TransformSlot(D3DTRANSFORMSTATETYPE state) {
    switch (state) {
        case D3DTS_WORLD:
            return &m_fixed.world;
        case D3DTS_VIEW:
            return &m_fixed.view;
        case D3DTS_PROJECTION:
            return &m_fixed.projection;
        default:
            return nullptr;
    }
}

HRESULT CoreDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix) {
    D3DMATRIX* slot = TransformSlot(state);
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    *slot = *matrix;
    // Each setter calls OnFixedFunctionState after storing the new value, so the device sees the
    // state that was just written.
    OnFixedFunctionState();
    return S_OK;
}

HRESULT CoreDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
    D3DMATRIX* slot = TransformSlot(state);
    if (!slot || !matrix) return D3DERR_INVALIDCALL;
    *matrix = *slot;
    return S_OK;
}

HRESULT CoreDevice::SetMaterial(const D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    m_fixed.material = *material;
    OnFixedFunctionState();
    return S_OK;
}

HRESULT CoreDevice::GetMaterial(D3DMATERIAL9* material) {
    if (!material) return D3DERR_INVALIDCALL;
    *material = m_fixed.material;
    return S_OK;
}

HRESULT CoreDevice::SetLight(DWORD index, const D3DLIGHT9* light) {
    // Only one light is kept. It must be at index 0 and of directional type; point and spot lights
    // are rejected, not stored.
    if (index != 0 || !light || light->Type != D3DLIGHT_DIRECTIONAL) return D3DERR_INVALIDCALL;
    m_fixed.light = *light;
    OnFixedFunctionState();
    return S_OK;
}

HRESULT CoreDevice::LightEnable(DWORD index, BOOL enable) {
    if (index != 0) return D3DERR_INVALIDCALL;
    // Normalizes the BOOL so that any nonzero value enables the light.
    m_fixed.lightEnabled = enable != FALSE;
    OnFixedFunctionState();
    return S_OK;
}

}  // namespace platform_detail
