/*
 * Draw turns each rectangle of a texture into six pre-transformed vertices and queues them in up
 * to eight runs, one texture per run. A rectangle joins an earlier run of its texture only when
 * nothing queued after that run overlaps it, so the regrouping changes no pixel. Flush draws the
 * runs in creation order, one DrawPrimitiveUP each, and empties them. Draw flushes by itself once
 * 4096 rectangles are queued or all runs are taken. Calls go Begin, then Draw and Flush, then End:
 * Begin captures and sets device state, End flushes and puts the captured state back.
 */
#include "platform/d3dx/d3dx_sprite.h"

#include <algorithm>
#include <new>
#include <vector>

namespace {

// Field order matches kSpriteFvf: screen position with rhw, diffuse colour, one uv pair; Corner
// always writes rhw as 1.
struct SpriteVertex {
    float x, y, z, rhw;
    D3DCOLOR color;
    float u, v;
};
static_assert(sizeof(SpriteVertex) == 28, "pre-transformed, coloured, one texture coordinate pair");
constexpr DWORD kSpriteFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
// Rectangles queued before a draw is forced (bounds the batch buffers).
constexpr size_t kMaxQuadsPerDraw = 4096;
// Runs of one texture kept open at once (see Sprite::Draw).
constexpr size_t kMaxRuns = 8;

// A rectangle's extent on the back buffer.
struct Bounds {
    // Minimum and maximum corner in back-buffer pixels.
    float x0, y0, x1, y1;
    // Touching counts as overlapping: only rectangles with a gap between
    // them may swap places.
    bool Overlaps(const Bounds& o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    // Grows this box to enclose o as well.
    void Add(const Bounds& o) {
        x0 = std::min(x0, o.x0);
        y0 = std::min(y0, o.y0);
        x1 = std::max(x1, o.x1);
        y1 = std::max(y1, o.y1);
    }
};

// The queued rectangles of one texture, drawn with one device draw.
struct Run {
    IDirect3DTexture9* texture = nullptr;
    std::vector<SpriteVertex> vertices;  // six per rectangle
    std::vector<Bounds> quads;           // one per rectangle
    Bounds all{};                        // of every rectangle
    // The union box rejects most rectangles cheaply. A hit on it still needs the per-rectangle
    // scan: two far-apart quads have a union covering the gap between them.
    bool Overlaps(const Bounds& b) const {
        if (!all.Overlaps(b)) return false;
        for (const Bounds& q : quads)
            if (q.Overlaps(b)) return true;
        return false;
    }
};

class Sprite final : public ID3DXSprite {
public:
    // The device reference is released in the destructor. Room for 64 rectangles per run is
    // reserved so early draws do not reallocate.
    explicit Sprite(IDirect3DDevice9* device) : m_device(device) {
        m_device->AddRef();
        D3DXMatrixIdentity(&m_transform);
        for (Run& run : m_runs) {
            run.vertices.reserve(6 * 64);
            run.quads.reserve(64);
        }
    }
    // An unfinished Begin is ended here, so queued rectangles are drawn and saved state is applied
    // before the textures are let go.
    ~Sprite() override {
        if (m_begun) End();
        DropRuns();
        if (m_stateBlock) m_stateBlock->Release();
        m_device->Release();
    }

    HRESULT GetDevice(IDirect3DDevice9** device) override { return ReferenceDeviceTo(m_device, device); }
    HRESULT GetTransform(D3DXMATRIX* transform) override {
        if (!transform) return D3DERR_INVALIDCALL;
        *transform = m_transform;
        return S_OK;
    }
    HRESULT SetTransform(const D3DXMATRIX* transform) override {
        if (!transform) return D3DERR_INVALIDCALL;
        m_transform = *transform;
        // Cached so Corner can skip the matrix product for the usual identity transform.
        m_identity = D3DXMatrixIsIdentity(&m_transform);
        return S_OK;
    }

    HRESULT Begin(DWORD flags) override;
    HRESULT Draw(IDirect3DTexture9* texture, const RECT* srcRect, const D3DXVECTOR3* center,
                 const D3DXVECTOR3* position, D3DCOLOR color) override;
    HRESULT Flush() override;
    HRESULT End() override;

    // The state block belongs to the device; the next Begin that saves state creates a new one.
    HRESULT OnLostDevice() override {
        if (m_stateBlock) {
            m_stateBlock->Release();
            m_stateBlock = nullptr;
        }
        return S_OK;
    }
    HRESULT OnResetDevice() override { return S_OK; }

private:
    // Empties the runs and lets their textures go.
    void DropRuns() {
        for (size_t i = 0; i < m_runCount; ++i) {
            Run& run = m_runs[i];
            // Releases only under the same flag that made RunFor AddRef. The flag cannot change
            // while runs exist, because End flushes before the next Begin sets it.
            if (run.texture && m_addRefTextures) run.texture->Release();
            run.texture = nullptr;
            run.vertices.clear();
            run.quads.clear();
        }
        m_runCount = 0;
        m_queued = 0;
    }
    // The run that a rectangle of `texture` covering `b` joins: the latest
    // run of that texture when nothing queued after it overlaps `b` (drawing
    // the rectangle earlier then changes no pixel), else a new run; null
    // when the runs are full.
    Run* RunFor(IDirect3DTexture9* texture, const Bounds& b);
    void SetStates(DWORD flags);
    // Treats (x, y, z, 1) as a row vector times m_transform, then divides by w; a w of 0 is taken
    // as 1. Example: _41 = 10 moves x = 5 to 15. z is clamped into 0..1.
    SpriteVertex Corner(float x, float y, float z, D3DCOLOR color, float u, float v) const {
        SpriteVertex out{x, y, z, 1.0f, color, u, v};
        if (!m_identity) {
            const D3DXMATRIX& m = m_transform;
            float w = x * m._14 + y * m._24 + z * m._34 + m._44;
            if (w == 0.0f) w = 1.0f;
            out.x = (x * m._11 + y * m._21 + z * m._31 + m._41) / w;
            out.y = (x * m._12 + y * m._22 + z * m._32 + m._42) / w;
            out.z = (x * m._13 + y * m._23 + z * m._33 + m._43) / w;
        }
        out.z = std::clamp(out.z, 0.0f, 1.0f);
        return out;
    }

    IDirect3DDevice9* m_device;
    D3DXMATRIX m_transform;
    bool m_identity = true;
    bool m_begun = false;
    bool m_saved = false;
    bool m_addRefTextures = true;
    IDirect3DStateBlock9* m_stateBlock = nullptr;
    Run m_runs[kMaxRuns];
    size_t m_runCount = 0;
    size_t m_queued = 0;  // rectangles in all runs
};

Run* Sprite::RunFor(IDirect3DTexture9* texture, const Bounds& b) {
    // Walks back from the newest run (i runs m_runCount-1 down to 0). Example: with runs A(tex1),
    // B(tex2) and a tex1 rectangle overlapping B, the scan stops at B and a new run C(tex1) is
    // opened.
    for (size_t i = m_runCount; i-- > 0;) {
        if (m_runs[i].texture == texture) return &m_runs[i];
        if (m_runs[i].Overlaps(b)) break;
    }
    // The caller flushes and asks again; that second call always finds a free run, since Flush
    // leaves m_runCount at 0.
    if (m_runCount == kMaxRuns) return nullptr;
    Run& run = m_runs[m_runCount++];
    run.texture = texture;
    // One reference per run, given back by DropRuns.
    if (m_addRefTextures) texture->AddRef();
    return &run;
}

void Sprite::SetStates(DWORD flags) {
    IDirect3DDevice9* d = m_device;
    // Alpha test with reference 0 discards fully transparent texels.
    if (flags & D3DXSPRITE_ALPHABLEND) {
        d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
        d->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
        d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
        d->SetRenderState(D3DRS_ALPHAREF, 0);
    }
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Colour and alpha are both texture times vertex colour, and stage 1 is off. Depth is off, so
    // later draws cover earlier ones. Clamp addressing keeps linear filtering from pulling texels
    // in from the opposite edge.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
}

HRESULT Sprite::Begin(DWORD flags) {
    if (m_begun) return D3DERR_INVALIDCALL;
    m_saved = false;
    if (!(flags & D3DXSPRITE_DONOTSAVESTATE)) {
        if (!m_stateBlock) {
            // The state block is made once and recaptured at every Begin; m_saved tells End
            // whether to apply it. If creation or capture fails, nothing is set and the sprite
            // stays un-begun.
            HRESULT hr = m_device->CreateStateBlock(D3DSBT_ALL, &m_stateBlock);
            if (FAILED(hr)) return hr;
        }
        HRESULT hr = m_stateBlock->Capture();
        if (FAILED(hr)) return hr;
        m_saved = true;
    }
    if (!(flags & D3DXSPRITE_DONOTMODIFY_RENDERSTATE)) SetStates(flags);
    m_addRefTextures = !(flags & D3DXSPRITE_DO_NOT_ADDREF_TEXTURE);
    m_begun = true;
    return S_OK;
}

HRESULT Sprite::Draw(IDirect3DTexture9* texture, const RECT* srcRect, const D3DXVECTOR3* center,
                     const D3DXVECTOR3* position, D3DCOLOR color) {
    if (!m_begun || !texture) return D3DERR_INVALIDCALL;
    D3DSURFACE_DESC desc{};
    HRESULT hr = texture->GetLevelDesc(0, &desc);
    if (FAILED(hr)) return hr;
    const LONG tw = static_cast<LONG>(desc.Width), th = static_cast<LONG>(desc.Height);
    // A null source rectangle means the whole top level. Each edge is clamped into the texture:
    // left -8, right 32 on a 64-wide texture becomes 0..32. A rectangle left empty queues nothing
    // and succeeds.
    RECT r = srcRect ? *srcRect : RECT{0, 0, tw, th};
    r.left = std::clamp(r.left, 0, tw);
    r.right = std::clamp(r.right, 0, tw);
    r.top = std::clamp(r.top, 0, th);
    r.bottom = std::clamp(r.bottom, 0, th);
    if (r.right <= r.left || r.bottom <= r.top) return S_OK;

    // The flush comes before queuing, so at most 4096 rectangles are ever pending.
    if (m_queued >= kMaxQuadsPerDraw) {
        hr = Flush();
        if (FAILED(hr)) return hr;
    }
    // The top-left corner is position minus center, each defaulting to zero.
    float x0 = 0.0f, y0 = 0.0f, z = 0.0f;
    if (center) {
        x0 -= center->x;
        y0 -= center->y;
        z -= center->z;
    }
    if (position) {
        x0 += position->x;
        y0 += position->y;
        z += position->z;
    }
    // The on-screen size equals the source size in texels. u and v are texel edges over the
    // texture size: left 16 of 64 gives u0 = 0.25.
    const float x1 = x0 + static_cast<float>(r.right - r.left), y1 = y0 + static_cast<float>(r.bottom - r.top);
    const float u0 = static_cast<float>(r.left) / static_cast<float>(tw);
    const float u1 = static_cast<float>(r.right) / static_cast<float>(tw);
    const float v0 = static_cast<float>(r.top) / static_cast<float>(th);
    const float v1 = static_cast<float>(r.bottom) / static_cast<float>(th);
    const SpriteVertex tl = Corner(x0, y0, z, color, u0, v0), tr = Corner(x1, y0, z, color, u1, v0);
    const SpriteVertex br = Corner(x1, y1, z, color, u1, v1), bl = Corner(x0, y1, z, color, u0, v1);
    // Bounds come from the transformed corners, so overlap tests stay in screen space under
    // rotation or scaling.
    const Bounds bounds{std::min({tl.x, tr.x, br.x, bl.x}), std::min({tl.y, tr.y, br.y, bl.y}),
                        std::max({tl.x, tr.x, br.x, bl.x}), std::max({tl.y, tr.y, br.y, bl.y})};
    Run* run = RunFor(texture, bounds);
    if (!run) {
        hr = Flush();
        if (FAILED(hr)) return hr;
        run = RunFor(texture, bounds);
    }
    if (run->quads.empty())
        run->all = bounds;
    else
        run->all.Add(bounds);
    run->quads.push_back(bounds);
    // Two triangles, tl-tr-br and tl-br-bl.
    for (const SpriteVertex& v : {tl, tr, br, tl, br, bl}) run->vertices.push_back(v);
    ++m_queued;
    return S_OK;
}

// The FVF is set once for all runs. Each run draws vertices/3 triangles, two per rectangle. The
// first failure skips the later runs, but DropRuns still empties every run.
HRESULT Sprite::Flush() {
    if (!m_begun) return D3DERR_INVALIDCALL;
    HRESULT hr = S_OK;
    if (m_runCount > 0) hr = m_device->SetFVF(kSpriteFvf);
    for (size_t i = 0; i < m_runCount && SUCCEEDED(hr); ++i) {
        const Run& run = m_runs[i];
        hr = m_device->SetTexture(0, run.texture);
        if (SUCCEEDED(hr))
            hr = m_device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, static_cast<UINT>(run.vertices.size() / 3),
                                           run.vertices.data(), sizeof(SpriteVertex));
    }
    DropRuns();
    return hr;
}

HRESULT Sprite::End() {
    if (!m_begun) return D3DERR_INVALIDCALL;
    HRESULT hr = Flush();
    // The sprite is un-begun and the saved state is applied even when the flush fails; the first
    // error is returned.
    m_begun = false;
    if (m_saved && m_stateBlock) {
        HRESULT applied = m_stateBlock->Apply();
        if (SUCCEEDED(hr)) hr = applied;
    }
    m_saved = false;
    return hr;
}

}  // namespace

HRESULT D3DXCreateSprite(IDirect3DDevice9* device, ID3DXSprite** sprite) {
    if (!sprite) return D3DERR_INVALIDCALL;
    *sprite = nullptr;
    if (!device) return D3DERR_INVALIDCALL;
    auto* s = new (std::nothrow) Sprite(device);
    if (!s) return E_OUTOFMEMORY;
    *sprite = s;
    return S_OK;
}
