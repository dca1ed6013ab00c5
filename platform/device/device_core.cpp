// The device itself, the part common to every device (see
// device_core_internal.h): present-parameter checks, the default state, the
// life cycle, scenes, clearing, the state setters and getters, vertex input
// bindings, the draw entry points and the cursor. Resources are in
// device_resources.cpp, state blocks in device_state_blocks.cpp.
#include "platform/device/device_core_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/window/window.h"

namespace platform_detail {

// --- creation ------------------------------------------------------------------------------------

HRESULT CheckCreateDeviceArguments(const D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) {
    // A missing out pointer is refused before anything is written through it. Once the pointer is
    // known good, *device is cleared, so a failure caused by missing parameters still leaves the
    // caller holding null.
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    return params ? S_OK : D3DERR_INVALIDCALL;
}

HRESULT CheckVertexProcessing(DWORD behaviorFlags) {
    // Keeps only the three vertex-processing bits, and exactly one of them must be set. For
    // example, SOFTWARE|HARDWARE produces a combined value that equals none of the three, so the
    // call fails. A value of zero, where no kind is named, also fails.
    const DWORD vp = behaviorFlags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                                      D3DCREATE_MIXED_VERTEXPROCESSING);
    const bool one = vp == D3DCREATE_SOFTWARE_VERTEXPROCESSING || vp == D3DCREATE_HARDWARE_VERTEXPROCESSING ||
                     vp == D3DCREATE_MIXED_VERTEXPROCESSING;
    return one ? S_OK : D3DERR_INVALIDCALL;
}

// --- default state ------------------------------------------------------------------------------

void DefaultState(DeviceState* s, const D3DPRESENT_PARAMETERS& pp) {
    // Every render state is zeroed first, so any state not listed below reads back 0. The lines
    // that follow set only the defaults that differ from zero, plus a few explicit zeros.
    std::memset(s->rs, 0, sizeof(s->rs));
    // Depth testing starts enabled only when the device was created with an automatic
    // depth-stencil buffer.
    s->rs[D3DRS_ZENABLE] = pp.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    s->rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    s->rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    s->rs[D3DRS_ZWRITEENABLE] = TRUE;
    s->rs[D3DRS_ALPHATESTENABLE] = FALSE;
    s->rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    s->rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    s->rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    s->rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    s->rs[D3DRS_ALPHAREF] = 0;
    s->rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    s->rs[D3DRS_ALPHABLENDENABLE] = FALSE;
    s->rs[D3DRS_FOGENABLE] = FALSE;
    s->rs[D3DRS_STENCILENABLE] = FALSE;
    s->rs[D3DRS_LIGHTING] = TRUE;
    s->rs[D3DRS_COLORWRITEENABLE] = 0xF;
    s->rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    s->rs[D3DRS_SCISSORTESTENABLE] = FALSE;
    s->rs[D3DRS_SEPARATEALPHABLENDENABLE] = FALSE;
    s->rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    s->rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    s->rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;
    // samp is a reference to one sampler's whole row, so sizeof(samp) covers all kSamplerStates
    // entries. Each sampler starts with wrap addressing on all three axes and point filtering with
    // no mip filtering.
    for (auto& samp : s->samp) {
        std::memset(samp, 0, sizeof(samp));
        samp[D3DSAMP_ADDRESSU] = D3DTADDRESS_WRAP;
        samp[D3DSAMP_ADDRESSV] = D3DTADDRESS_WRAP;
        samp[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        samp[D3DSAMP_BORDERCOLOR] = 0;
        samp[D3DSAMP_MAGFILTER] = D3DTEXF_POINT;
        samp[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        samp[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        samp[10] = 1;  // maximum anisotropy
    }
    // Stage 0 modulates the texture with the current colour and takes its alpha from the texture.
    // Every later stage is disabled. Each stage reads the coordinate set equal to its own index,
    // so stage 3 uses coordinate set 3.
    for (int i = 0; i < kStages; ++i) {
        DWORD* t = s->tss[i];
        std::memset(t, 0, sizeof(s->tss[i]));
        t[D3DTSS_COLOROP] = i == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = i == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_TEXCOORDINDEX] = static_cast<DWORD>(i);
        t[D3DTSS_TEXTURETRANSFORMFLAGS] = 0;
        t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    // The viewport covers the whole back buffer with a depth range of 0 to 1. For that reason pp
    // must already be resolved, so that zero sizes have been filled in.
    s->viewport = {0, 0, pp.BackBufferWidth, pp.BackBufferHeight, 0.0f, 1.0f};
    s->fvf = 0;
}
// --- present parameters -------------------------------------------------------------------------

HRESULT ResolvePresentParameters(const D3DPRESENT_PARAMETERS& in, HWND focusWindow, D3DFORMAT desktopFormat,
                                 D3DPRESENT_PARAMETERS* out) {
    // All changes are made to a copy, and *out is written only after every check passes. On any
    // failure *out keeps its previous contents.
    D3DPRESENT_PARAMETERS pp = in;
    // A back-buffer count of zero becomes one. Counts above three are refused.
    if (pp.BackBufferCount == 0) pp.BackBufferCount = 1;
    if (pp.BackBufferCount > 3) return D3DERR_INVALIDCALL;
    if (pp.SwapEffect < D3DSWAPEFFECT_DISCARD || pp.SwapEffect > D3DSWAPEFFECT_COPY) return D3DERR_INVALIDCALL;
    if (pp.MultiSampleType > D3DMULTISAMPLE_16_SAMPLES) return D3DERR_INVALIDCALL;
    // Multisampling is accepted only together with the discard swap effect.
    if (pp.MultiSampleType != D3DMULTISAMPLE_NONE && pp.SwapEffect != D3DSWAPEFFECT_DISCARD) return D3DERR_INVALIDCALL;
    if (pp.EnableAutoDepthStencil && !IsDepthStencilFormat(pp.AutoDepthStencilFormat)) return D3DERR_INVALIDCALL;
    // Intervals of two to four frames are allowed only for full-screen devices. Any value that is
    // not one of the listed intervals fails.
    switch (pp.PresentationInterval) {
        case D3DPRESENT_INTERVAL_DEFAULT:
        case D3DPRESENT_INTERVAL_ONE:
        case D3DPRESENT_INTERVAL_IMMEDIATE:
            break;
        case D3DPRESENT_INTERVAL_TWO:
        case D3DPRESENT_INTERVAL_THREE:
        case D3DPRESENT_INTERVAL_FOUR:
            if (pp.Windowed) return D3DERR_INVALIDCALL;
            break;
        default:
            return D3DERR_INVALIDCALL;
    }
    if (pp.Windowed) {
        // Only a zero dimension is filled in. With width 800 and height 0, the width stays 800 and
        // the height comes from the client area of the device window, or of the focus window when
        // no device window is given. std::max keeps each filled size at least 1, so a 0 x 0 client
        // area still yields a 1 x 1 buffer.
        if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0) {
            UINT w, h;
            WindowClientSize(pp.hDeviceWindow ? pp.hDeviceWindow : focusWindow, &w, &h);
            if (pp.BackBufferWidth == 0) pp.BackBufferWidth = std::max(1u, w);
            if (pp.BackBufferHeight == 0) pp.BackBufferHeight = std::max(1u, h);
        }
        if (pp.BackBufferFormat == D3DFMT_UNKNOWN) pp.BackBufferFormat = desktopFormat;
    } else {
        // A full-screen device must give both sizes and a format itself; nothing is filled in for
        // it.
        if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0 || pp.BackBufferFormat == D3DFMT_UNKNOWN)
            return D3DERR_INVALIDCALL;
    }
    // The back-buffer format must be one the device can keep in memory, and it must not be a
    // depth-stencil format.
    if (FormatBytesPerPixel(pp.BackBufferFormat) == 0 || IsDepthStencilFormat(pp.BackBufferFormat))
        return D3DERR_INVALIDCALL;
    *out = pp;
    return S_OK;
}

// --- the device ------------------------------------------------------------------------------------

CoreDevice::CoreDevice(const DeviceSetup& setup) : m_setup(setup) {
    m_state = DeviceState{};
    // The device holds one reference on the IDirect3D9 object for its whole life. GetDirect3D
    // hands that object out, and the destructor releases it.
    if (m_setup.d3d) m_setup.d3d->AddRef();
}

CoreDevice::~CoreDevice() {
    // After LastReleased this call does nothing, because ReleaseBindings sets m_bindingsReleased
    // the first time it runs.
    ReleaseBindings();
    if (m_setup.d3d) m_setup.d3d->Release();
}

void CoreDevice::LastReleased() {
    // Bound objects are released while the concrete device still exists, so
    // its hooks see them go.
    ReleaseBindings();
    delete this;
}

void CoreDevice::ReleaseBindings() {
    // The flag makes the release happen once. Without it, each binding would be dropped a second
    // time when the destructor runs after LastReleased.
    if (m_bindingsReleased) return;
    m_bindingsReleased = true;
    // Dropping a binding can delete an object whose public references are already gone (see
    // DeviceChild::UnbindRef).
    for (auto& t : m_state.tex) SetBound(t, static_cast<TextureImpl*>(nullptr));
    SetBound(m_state.decl, static_cast<VertexDeclImpl*>(nullptr));
    for (auto& s : m_state.streams) SetBound(s.vb, static_cast<VertexBufferImpl*>(nullptr));
    SetBound(m_state.indices, static_cast<IndexBufferImpl*>(nullptr));
}

void CoreDevice::InitPresentParameters(const D3DPRESENT_PARAMETERS& pp) {
    // m_pp is stored first because DefaultState reads the depth-stencil flag and the back-buffer
    // size from it.
    m_pp = pp;
    ResetStateToDefaults();
}

void CoreDevice::ResetStateToDefaults() {
    // DefaultState never touches the pointer fields. The bindings are therefore dropped here
    // through SetBound, which also releases the internal reference each one held.
    for (auto& t : m_state.tex) SetBound(t, static_cast<TextureImpl*>(nullptr));
    SetBound(m_state.decl, static_cast<VertexDeclImpl*>(nullptr));
    for (auto& s : m_state.streams) {
        SetBound(s.vb, static_cast<VertexBufferImpl*>(nullptr));
        s.offset = s.stride = 0;
    }
    SetBound(m_state.indices, static_cast<IndexBufferImpl*>(nullptr));
    DefaultState(&m_state, m_pp);
    DefaultFixedFunctionState(&m_fixed);
    // Afterwards the concrete device is told that every state and the fixed-function state have
    // changed, instead of being sent one notification per field.
    OnAllState();
    OnFixedFunctionState();
}

void CoreDevice::StateBlockDestroyed(StateBlockImpl* block) {
    // Every copy of the pointer is removed. If this block is the one being recorded, recording
    // stops, so later setters do not write into a destroyed block.
    m_blocks.erase(std::remove(m_blocks.begin(), m_blocks.end(), block), m_blocks.end());
    if (m_recording == block) m_recording = nullptr;
}

HRESULT CoreDevice::GetDirect3D(IDirect3D9** d3d) {
    if (!d3d || !m_setup.d3d) return D3DERR_INVALIDCALL;
    // The caller receives its own reference, so it must release the object later.
    m_setup.d3d->AddRef();
    *d3d = m_setup.d3d;
    return S_OK;
}

HRESULT CoreDevice::GetDeviceCaps(D3DCAPS9* caps) {
    if (!caps) return D3DERR_INVALIDCALL;
    *caps = m_setup.caps;
    return S_OK;
}

HRESULT CoreDevice::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) {
    if (!params) return D3DERR_INVALIDCALL;
    params->AdapterOrdinal = m_setup.adapter;
    params->DeviceType = m_setup.type;
    params->hFocusWindow = m_setup.focusWindow;
    params->BehaviorFlags = m_setup.behaviorFlags;
    return S_OK;
}

HRESULT CoreDevice::GetPresentParameters(D3DPRESENT_PARAMETERS* params) {
    if (!params) return D3DERR_INVALIDCALL;
    *params = m_pp;
    return S_OK;
}

// The description is built only from the present parameters; no surface object is involved.
HRESULT CoreDevice::GetBackBufferDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = m_pp.BackBufferFormat;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = D3DUSAGE_RENDERTARGET;
    desc->Pool = D3DPOOL_DEFAULT;
    desc->MultiSampleType = m_pp.MultiSampleType;
    desc->MultiSampleQuality = m_pp.MultiSampleQuality;
    desc->Width = m_pp.BackBufferWidth;
    desc->Height = m_pp.BackBufferHeight;
    return S_OK;
}

HRESULT CoreDevice::Reset(D3DPRESENT_PARAMETERS* params) {
    // Reset is refused while a state block is recording. The parameters are resolved first and
    // DoReset runs next. m_pp and the caller's structure change only after both succeed, so a
    // failure leaves the device as it was. On success the caller sees the completed values, such
    // as a filled-in width.
    if (!params || m_recording) return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS pp;
    HRESULT hr = ResolvePresentParameters(*params, m_setup.focusWindow, m_setup.desktopFormat, &pp);
    if (FAILED(hr)) return hr;
    hr = DoReset(pp);
    if (FAILED(hr)) return hr;
    m_pp = pp;
    *params = pp;
    // A reset ends any open scene and returns all tracked state to the defaults for the new
    // parameters.
    m_inScene = false;
    ResetStateToDefaults();
    return S_OK;
}

// The rectangles, the override window and the dirty region are not used; everything is left to
// DoPresent.
HRESULT CoreDevice::Present(const RECT*, const RECT*, HWND, const void*) { return DoPresent(); }

HRESULT CoreDevice::BeginScene() {
    // Scenes do not nest: a second BeginScene before EndScene fails. The flag is set only when the
    // hook succeeds.
    if (m_inScene) return D3DERR_INVALIDCALL;
    HRESULT hr = DoBeginScene();
    if (SUCCEEDED(hr)) m_inScene = true;
    return hr;
}

HRESULT CoreDevice::EndScene() {
    // EndScene only checks and clears the flag; no hook of the concrete device is called.
    if (!m_inScene) return D3DERR_INVALIDCALL;
    m_inScene = false;
    return S_OK;
}

HRESULT CoreDevice::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil) {
    // A non-zero count requires rects. Any flag other than target, Z buffer or stencil is refused.
    if ((count != 0 && !rects) || (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) != 0)
        return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_ZBUFFER) && !m_pp.EnableAutoDepthStencil) return D3DERR_INVALIDCALL;
    // Clearing stencil requires the automatic depth-stencil format to have stencil bits. For
    // example, D3DFMT_D24X8 allows a Z clear but makes a stencil clear fail.
    if (flags & D3DCLEAR_STENCIL) {
        const D3DFORMAT ds = m_pp.AutoDepthStencilFormat;
        const bool hasStencil = m_pp.EnableAutoDepthStencil && (ds == D3DFMT_D24S8 || ds == D3DFMT_D15S1 ||
                                                                ds == D3DFMT_D24X4S4 || ds == D3DFMT_D24FS8);
        if (!hasStencil) return D3DERR_INVALIDCALL;
    }
    return DoClear(count, rects, flags, color, z, stencil);
}

HRESULT CoreDevice::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    // The sums are widened to 64 bits so that X plus Width cannot wrap. With a back buffer 640
    // wide, X=600 and Width=50 give 650, which is refused.
    if (static_cast<uint64_t>(viewport->X) + viewport->Width > m_pp.BackBufferWidth ||
        static_cast<uint64_t>(viewport->Y) + viewport->Height > m_pp.BackBufferHeight)
        return D3DERR_INVALIDCALL;
    // While recording, the value goes only into the block and its mask. The live viewport and the
    // backend stay unchanged.
    if (m_recording) {
        m_recording->values.viewport = *viewport;
        m_recording->mask.viewport = true;
        return S_OK;
    }
    m_state.viewport = *viewport;
    OnViewport();
    return S_OK;
}

HRESULT CoreDevice::GetViewport(D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = m_state.viewport;
    return S_OK;
}

HRESULT CoreDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The bound is kRenderStates rather than the set of known states, so any index below 256 is
    // stored and read back.
    if (state >= static_cast<DWORD>(kRenderStates)) return D3DERR_INVALIDCALL;
    if (m_recording) {
        m_recording->values.rs[state] = value;
        m_recording->mask.rs.set(state);
        return S_OK;
    }
    // The hook fires only on a real change; setting the same value again does nothing.
    if (m_state.rs[state] != value) {
        m_state.rs[state] = value;
        OnRenderState(state, value);
    }
    return S_OK;
}

HRESULT CoreDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    if (!value || state >= static_cast<DWORD>(kRenderStates)) return D3DERR_INVALIDCALL;
    *value = m_state.rs[state];
    return S_OK;
}

HRESULT CoreDevice::SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value) {
    if (sampler >= static_cast<DWORD>(kSamplers) || type >= static_cast<DWORD>(kSamplerStates))
        return D3DERR_INVALIDCALL;
    if (m_recording) {
        m_recording->values.samp[sampler][type] = value;
        m_recording->mask.samp[sampler].set(type);
        return S_OK;
    }
    if (m_state.samp[sampler][type] != value) {
        m_state.samp[sampler][type] = value;
        // Only the sampler index is reported, not which state of that sampler changed.
        OnSamplerState(sampler);
    }
    return S_OK;
}

HRESULT CoreDevice::GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) {
    if (!value || sampler >= static_cast<DWORD>(kSamplers) || type >= static_cast<DWORD>(kSamplerStates))
        return D3DERR_INVALIDCALL;
    *value = m_state.samp[sampler][type];
    return S_OK;
}

HRESULT CoreDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    if (stage >= static_cast<DWORD>(kStages) || type >= static_cast<DWORD>(kStageStates)) return D3DERR_INVALIDCALL;
    if (m_recording) {
        m_recording->values.tss[stage][type] = value;
        m_recording->mask.tss[stage].set(type);
        return S_OK;
    }
    if (m_state.tss[stage][type] != value) {
        m_state.tss[stage][type] = value;
        OnTextureStageState(stage);
    }
    return S_OK;
}

HRESULT CoreDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    if (!value || stage >= static_cast<DWORD>(kStages) || type >= static_cast<DWORD>(kStageStates))
        return D3DERR_INVALIDCALL;
    *value = m_state.tss[stage][type];
    return S_OK;
}

HRESULT CoreDevice::SetTexture(DWORD stage, IDirect3DBaseTexture9* texture) {
    // The index is checked against kSamplers rather than kStages, matching the size of the tex
    // array.
    if (stage >= static_cast<DWORD>(kSamplers)) return D3DERR_INVALIDCALL;
    TextureImpl* tex = nullptr;
    if (texture) {
        // Only textures created by this device and implemented as TextureImpl are accepted.
        // Textures in the system-memory or scratch pool are refused, as is any other kind of base
        // texture.
        tex = dynamic_cast<TextureImpl*>(texture);
        if (!tex || tex->Owner() != this || tex->Pool() == D3DPOOL_SYSTEMMEM || tex->Pool() == D3DPOOL_SCRATCH)
            return D3DERR_INVALIDCALL;
    }
    if (m_recording) {
        // The block takes its own binding reference, so the texture stays alive while the block
        // holds it.
        SetBound(m_recording->values.tex[stage], tex);
        m_recording->mask.tex.set(stage);
        return S_OK;
    }
    if (m_state.tex[stage] != tex) {
        SetBound(m_state.tex[stage], tex);
        OnTexture(stage);
    }
    return S_OK;
}

HRESULT CoreDevice::SetFVF(DWORD fvf) {
    // Calling FvfToElements with null outputs serves only as a check. Zero is always accepted and
    // means no format.
    if (fvf != 0 && !FvfToElements(fvf, nullptr, nullptr)) return D3DERR_INVALIDCALL;
    if (m_recording) {
        m_recording->values.fvf = fvf;
        m_recording->mask.fvf = true;
        // Setting a format replaces the declaration, as on the live device.
        SetBound(m_recording->values.decl, static_cast<VertexDeclImpl*>(nullptr));
        m_recording->mask.decl = true;
        return S_OK;
    }
    // The call returns early only when the FVF is unchanged and no declaration is bound. With a
    // declaration bound, even the same FVF unbinds it and notifies.
    if (m_state.fvf == fvf && !m_state.decl) return S_OK;
    m_state.fvf = fvf;
    SetBound(m_state.decl, static_cast<VertexDeclImpl*>(nullptr));
    OnVertexInput();
    return S_OK;
}

HRESULT CoreDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration) {
    VertexDeclImpl* decl = nullptr;
    if (declaration) {
        decl = dynamic_cast<VertexDeclImpl*>(declaration);
        if (!decl || decl->Owner() != this) return D3DERR_INVALIDCALL;
    }
    if (m_recording) {
        SetBound(m_recording->values.decl, decl);
        m_recording->mask.decl = true;
        return S_OK;
    }
    // Passing null while no declaration is bound returns early and keeps the current FVF. Binding
    // a declaration clears the FVF, so at most one of the two describes the vertex input.
    if (m_state.decl == decl && (!decl || m_state.fvf == 0)) return S_OK;
    SetBound(m_state.decl, decl);
    if (decl) m_state.fvf = 0;
    OnVertexInput();
    return S_OK;
}

HRESULT CoreDevice::SetStreamSource(UINT stream, IDirect3DVertexBuffer9* buffer, UINT offset, UINT stride) {
    if (stream >= static_cast<UINT>(kStreams)) return D3DERR_INVALIDCALL;
    VertexBufferImpl* vb = nullptr;
    if (buffer) {
        vb = dynamic_cast<VertexBufferImpl*>(buffer);
        if (!vb || vb->Owner() != this) return D3DERR_INVALIDCALL;
    }
    // Recording and live calls share one path through slot. Only live calls skip an identical
    // binding. Recording marks the stream in the mask instead of notifying.
    StreamBinding* slot = m_recording ? &m_recording->values.streams[stream] : &m_state.streams[stream];
    if (!m_recording && slot->vb == vb && slot->offset == offset && slot->stride == stride) return S_OK;
    SetBound(slot->vb, vb);
    slot->offset = offset;
    slot->stride = stride;
    if (m_recording)
        m_recording->mask.streams.set(stream);
    else
        OnVertexInput();
    return S_OK;
}

HRESULT CoreDevice::SetIndices(IDirect3DIndexBuffer9* buffer) {
    IndexBufferImpl* ib = nullptr;
    if (buffer) {
        ib = dynamic_cast<IndexBufferImpl*>(buffer);
        if (!ib || ib->Owner() != this) return D3DERR_INVALIDCALL;
    }
    if (m_recording) {
        SetBound(m_recording->values.indices, ib);
        m_recording->mask.indices = true;
        return S_OK;
    }
    if (m_state.indices == ib) return S_OK;
    SetBound(m_state.indices, ib);
    OnVertexInput();
    return S_OK;
}

// Returns the number of vertices needed for n primitives. Four triangles need 12 vertices as a
// list and 6 as a strip or fan. The result is 0 for an unknown type, which the draw calls use to
// reject it.
UINT CoreDevice::VertexCount(D3DPRIMITIVETYPE type, UINT n) {
    switch (type) {
        case D3DPT_POINTLIST:
            return n;
        case D3DPT_LINELIST:
            return 2 * n;
        case D3DPT_LINESTRIP:
            return n + 1;
        case D3DPT_TRIANGLELIST:
            return 3 * n;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return n + 2;
        default:
            return 0;
    }
}

HRESULT CoreDevice::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    // A scene must be open and the type known. Zero primitives then succeed without drawing, and
    // counts above 2^24 are refused.
    if (!m_inScene || VertexCount(type, 1) == 0) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return S_OK;
    if (primitiveCount > (1u << 24)) return D3DERR_INVALIDCALL;
    // Drawing needs either a declaration or an FVF.
    if (!m_state.decl && m_state.fvf == 0) return D3DERR_INVALIDCALL;
    const StreamBinding& s0 = m_state.streams[0];
    if (!s0.vb) return D3DERR_INVALIDCALL;
    const UINT count = VertexCount(type, primitiveCount);
    // Stream 0 must hold offset + (startVertex + count) * stride bytes. For example, stride 32,
    // start 10 and three listed triangles (9 vertices) need 608 bytes. A stride of 0 skips the
    // check.
    if (s0.stride != 0 &&
        static_cast<uint64_t>(s0.offset) + static_cast<uint64_t>(startVertex + count) * s0.stride > s0.vb->data.Size())
        return D3DERR_INVALIDCALL;
    return DoDraw(type, count, startVertex);
}

HRESULT CoreDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, INT baseVertex, UINT, UINT, UINT startIndex,
                                         UINT primitiveCount) {
    if (!m_inScene || VertexCount(type, 1) == 0) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return S_OK;
    if (primitiveCount > (1u << 24)) return D3DERR_INVALIDCALL;
    if (!m_state.decl && m_state.fvf == 0) return D3DERR_INVALIDCALL;
    if (!m_state.streams[0].vb || !m_state.indices) return D3DERR_INVALIDCALL;
    const UINT count = VertexCount(type, primitiveCount);
    // Indices are 4 bytes for INDEX32 and 2 otherwise. Starting at index 6, two listed triangles
    // read 12 indices, which need 36 bytes in 16-bit format.
    const UINT indexSize = m_state.indices->format == D3DFMT_INDEX32 ? 4 : 2;
    if (static_cast<uint64_t>(startIndex + count) * indexSize > m_state.indices->data.Size()) return D3DERR_INVALIDCALL;
    return DoDrawIndexed(type, baseVertex, count, startIndex);
}

HRESULT CoreDevice::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* vertices, UINT stride) {
    if (!m_inScene || !vertices || stride == 0 || VertexCount(type, 1) == 0) return D3DERR_INVALIDCALL;
    if (primitiveCount == 0) return S_OK;
    // Draws from user memory have a lower limit of 2^20 primitives.
    if (primitiveCount > (1u << 20)) return D3DERR_INVALIDCALL;
    if (!m_state.decl && m_state.fvf == 0) return D3DERR_INVALIDCALL;
    HRESULT hr = DoDrawUP(type, VertexCount(type, primitiveCount), vertices, stride);
    // Drawing from memory leaves stream 0 unset.
    if (m_state.streams[0].vb) {
        // Stream 0 is unbound whatever the hook returned, and its offset and stride are reset too.
        // The hook is notified only if a buffer had been bound.
        SetBound(m_state.streams[0].vb, static_cast<VertexBufferImpl*>(nullptr));
        m_state.streams[0].offset = m_state.streams[0].stride = 0;
        OnVertexInput();
    }
    return hr;
}
// --- cursor ------------------------------------------------------------------------------------

HRESULT CoreDevice::SetCursorProperties(UINT hotX, UINT hotY, IDirect3DSurface9* image) {
    auto* surface = dynamic_cast<SurfaceImpl*>(image);
    // dynamic_cast of null yields null, so a missing image fails. The image must be an A8R8G8B8
    // surface of this device, and the hotspot must lie inside it: a 32x32 image accepts
    // coordinates 0 to 31.
    if (!surface || surface->Owner() != this || surface->Format() != D3DFMT_A8R8G8B8 || hotX >= surface->Width() ||
        hotY >= surface->Height())
        return D3DERR_INVALIDCALL;
    return DoSetCursorImage(hotX, hotY, *surface);
}

void CoreDevice::SetCursorPosition(int x, int y, DWORD) {
    // The flags are not used. The position is stored before the hook runs, so CursorPosition
    // already reports it.
    m_cursorPos = {x, y};
    DoCursorPosition(x, y);
}

BOOL CoreDevice::ShowCursor(BOOL show) {
    // Returns the previous visibility. Any non-zero show counts as shown.
    const BOOL previous = m_cursorShown ? TRUE : FALSE;
    m_cursorShown = show != FALSE;
    DoShowCursor(m_cursorShown);
    return previous;
}

}  // namespace platform_detail
