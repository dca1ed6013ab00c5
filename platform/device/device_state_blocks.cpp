// State blocks of every device: which states each block type holds, capturing
// and applying them, and recording a block (see device_core_internal.h).
#include "platform/device/device_core_internal.h"

#include <algorithm>
#include <new>

namespace platform_detail {

// --- state blocks -----------------------------------------------------------------------------

StateBlockImpl::StateBlockImpl(CoreDevice* device) : DeviceChild(device) {
    // Starts from a default DeviceState. The block's mask decides which of these values mean
    // anything.
    values = DeviceState{};
    // Registers the block with its owner; the destructor unregisters it.
    device->StateBlockCreated(this);
}

// Drops the texture, declaration, vertex-buffer and index-buffer bindings that capturing stored
// through SetBound, then unregisters from the owner.
StateBlockImpl::~StateBlockImpl() {
    for (auto& t : values.tex) SetBound(t, static_cast<TextureImpl*>(nullptr));
    SetBound(values.decl, static_cast<VertexDeclImpl*>(nullptr));
    for (auto& s : values.streams) SetBound(s.vb, static_cast<VertexBufferImpl*>(nullptr));
    SetBound(values.indices, static_cast<IndexBufferImpl*>(nullptr));
    Owner()->StateBlockDestroyed(this);
}

// Capturing and applying are both refused while the device is recording a block.
HRESULT StateBlockImpl::Capture() {
    if (Owner()->Recording()) return D3DERR_INVALIDCALL;
    Owner()->CaptureBlock(*this);
    return S_OK;
}

HRESULT StateBlockImpl::Apply() {
    if (Owner()->Recording()) return D3DERR_INVALIDCALL;
    Owner()->ApplyBlock(*this);
    return S_OK;
}
namespace {

// Render states of the pixel and vertex groups of state blocks.
constexpr D3DRENDERSTATETYPE kPixelRenderStates[] = {
    D3DRS_ZENABLE,          D3DRS_FILLMODE,       D3DRS_SHADEMODE,         D3DRS_ZWRITEENABLE,
    D3DRS_ALPHATESTENABLE,  D3DRS_SRCBLEND,       D3DRS_DESTBLEND,         D3DRS_ZFUNC,
    D3DRS_ALPHAREF,         D3DRS_ALPHAFUNC,      D3DRS_ALPHABLENDENABLE,  D3DRS_STENCILENABLE,
    D3DRS_COLORWRITEENABLE, D3DRS_BLENDOP,        D3DRS_SCISSORTESTENABLE, D3DRS_SEPARATEALPHABLENDENABLE,
    D3DRS_SRCBLENDALPHA,    D3DRS_DESTBLENDALPHA, D3DRS_BLENDOPALPHA,
};
// D3DRS_SHADEMODE belongs to both the pixel and the vertex group.
constexpr D3DRENDERSTATETYPE kVertexRenderStates[] = {D3DRS_SHADEMODE, D3DRS_CULLMODE, D3DRS_FOGENABLE, D3DRS_LIGHTING};

}  // namespace

// Starts from an empty mask, so an unlisted type leaves nothing set. Pixel blocks take every
// sampler state and every stage state except texture-coordinate index and transform flags, which
// the vertex group takes instead. Neither partial type holds textures, viewport, streams or
// indices.
void FillMask(StateMask* mask, D3DSTATEBLOCKTYPE type) {
    *mask = StateMask{};
    if (type == D3DSBT_ALL) {
        mask->rs.set();
        for (auto& s : mask->samp) s.set();
        for (auto& t : mask->tss) t.set();
        mask->tex.set();
        mask->viewport = mask->fvf = mask->decl = mask->indices = true;
        mask->streams.set();
    } else if (type == D3DSBT_PIXELSTATE) {
        for (auto rs : kPixelRenderStates) mask->rs.set(rs);
        for (auto& s : mask->samp) s.set();
        for (auto& t : mask->tss) {
            t.set();
            t.reset(D3DTSS_TEXCOORDINDEX);
            t.reset(D3DTSS_TEXTURETRANSFORMFLAGS);
        }
    } else if (type == D3DSBT_VERTEXSTATE) {
        for (auto rs : kVertexRenderStates) mask->rs.set(rs);
        for (auto& t : mask->tss) {
            t.set(D3DTSS_TEXCOORDINDEX);
            t.set(D3DTSS_TEXTURETRANSFORMFLAGS);
        }
        mask->fvf = mask->decl = true;
    }
}
// Copies only the masked entries of the device's current state into the block. Bound objects are
// stored through SetBound, which the block's destructor undoes.
void CoreDevice::CaptureBlock(StateBlockImpl& block) {
    const StateMask& m = block.mask;
    DeviceState& v = block.values;
    for (int i = 0; i < kRenderStates; ++i)
        if (m.rs.test(i)) v.rs[i] = m_state.rs[i];
    for (int s = 0; s < kSamplers; ++s)
        for (int i = 0; i < kSamplerStates; ++i)
            if (m.samp[s].test(i)) v.samp[s][i] = m_state.samp[s][i];
    for (int s = 0; s < kStages; ++s)
        for (int i = 0; i < kStageStates; ++i)
            if (m.tss[s].test(i)) v.tss[s][i] = m_state.tss[s][i];
    for (int s = 0; s < kSamplers; ++s)
        if (m.tex.test(s)) SetBound(v.tex[s], m_state.tex[s]);
    if (m.viewport) v.viewport = m_state.viewport;
    if (m.fvf) v.fvf = m_state.fvf;
    if (m.decl) SetBound(v.decl, m_state.decl);
    for (int s = 0; s < kStreams; ++s)
        if (m.streams.test(s)) {
            SetBound(v.streams[s].vb, m_state.streams[s].vb);
            v.streams[s].offset = m_state.streams[s].offset;
            v.streams[s].stride = m_state.streams[s].stride;
        }
    if (m.indices) SetBound(v.indices, m_state.indices);
}

void CoreDevice::ApplyBlock(const StateBlockImpl& block) { ApplyState(block.values, block.mask); }

// Replays the masked entries through the device's own setters rather than by writing m_state.
void CoreDevice::ApplyState(const DeviceState& v, const StateMask& m) {
    for (int i = 0; i < kRenderStates; ++i)
        if (m.rs.test(i)) SetRenderState(static_cast<D3DRENDERSTATETYPE>(i), v.rs[i]);
    for (int s = 0; s < kSamplers; ++s)
        for (int i = 0; i < kSamplerStates; ++i)
            if (m.samp[s].test(i)) SetSamplerState(s, static_cast<D3DSAMPLERSTATETYPE>(i), v.samp[s][i]);
    for (int s = 0; s < kStages; ++s)
        for (int i = 0; i < kStageStates; ++i)
            if (m.tss[s].test(i)) SetTextureStageState(s, static_cast<D3DTEXTURESTAGESTATETYPE>(i), v.tss[s][i]);
    for (int s = 0; s < kSamplers; ++s)
        if (m.tex.test(s)) SetTexture(s, v.tex[s]);
    if (m.viewport) {
        // A viewport recorded for a larger back buffer is clipped to this one.
        D3DVIEWPORT9 vp = v.viewport;
        // X and Y are clipped first so the subtractions below cannot wrap below zero. With an
        // 800x600 back buffer, a viewport with X 1000 and width 200 becomes X 800 and width
        // min(200, 0) = 0.
        vp.X = std::min(vp.X, m_pp.BackBufferWidth);
        vp.Y = std::min(vp.Y, m_pp.BackBufferHeight);
        vp.Width = std::min(vp.Width, m_pp.BackBufferWidth - vp.X);
        vp.Height = std::min(vp.Height, m_pp.BackBufferHeight - vp.Y);
        SetViewport(&vp);
    }
    // The vertex format and the declaration are one state: a block holding
    // either puts back the declaration when it has one, else the format.
    if (m.decl && v.decl)
        SetVertexDeclaration(v.decl);
    else if (m.fvf || m.decl)
        SetFVF(v.fvf);
    for (int s = 0; s < kStreams; ++s)
        if (m.streams.test(s)) SetStreamSource(s, v.streams[s].vb, v.streams[s].offset, v.streams[s].stride);
    if (m.indices) SetIndices(v.indices);
}

HRESULT CoreDevice::CreateStateBlock(D3DSTATEBLOCKTYPE type, IDirect3DStateBlock9** block) {
    if (!block) return D3DERR_INVALIDCALL;
    *block = nullptr;
    // *block is nulled first, so every failure leaves it null. The call is refused during
    // recording and for any type outside the range D3DSBT_ALL to D3DSBT_VERTEXSTATE.
    if (m_recording || type < D3DSBT_ALL || type > D3DSBT_VERTEXSTATE) return D3DERR_INVALIDCALL;
    auto* b = new (std::nothrow) StateBlockImpl(this);
    if (!b) return E_OUTOFMEMORY;
    FillMask(&b->mask, type);
    // A new block captures the current state at once.
    CaptureBlock(*b);
    *block = b;
    return S_OK;
}

// The recording block starts with an empty mask. m_recording marks the device as recording until
// EndStateBlock.
HRESULT CoreDevice::BeginStateBlock() {
    if (m_recording) return D3DERR_INVALIDCALL;
    auto* b = new (std::nothrow) StateBlockImpl(this);
    if (!b) return E_OUTOFMEMORY;
    m_recording = b;
    return S_OK;
}

// Hands the recorded block to the caller and clears m_recording. A null block argument changes
// nothing and leaves recording on.
HRESULT CoreDevice::EndStateBlock(IDirect3DStateBlock9** block) {
    if (!block || !m_recording) return D3DERR_INVALIDCALL;
    *block = m_recording;
    m_recording = nullptr;
    return S_OK;
}
}  // namespace platform_detail
