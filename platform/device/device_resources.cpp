// The resources every device keeps in system memory: the formats it can hold,
// vertex layouts of flexible vertex formats, textures, surfaces, vertex and
// index buffers and vertex declarations, and the device's Create* entry
// points that make them (see device_core_internal.h).
#include "platform/device/device_core_internal.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/window/window.h"

namespace platform_detail {

// --- formats ---------------------------------------------------------------------

UINT FormatBytesPerPixel(D3DFORMAT format) {
    // Gives the bytes per pixel of the uncompressed formats the device can hold, and 0 for any
    // other format, compressed ones included. Callers treat 0 as an unsupported format.
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_A2B10G10R10:
        case D3DFMT_A8B8G8R8:
        case D3DFMT_X8B8G8R8:
        case D3DFMT_G16R16:
        case D3DFMT_A2R10G10B10:
        case D3DFMT_G16R16F:
        case D3DFMT_R32F:
        case D3DFMT_D32:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
        case D3DFMT_D32F_LOCKABLE:
        case D3DFMT_D24FS8:
            return 4;
        case D3DFMT_R8G8B8:
            return 3;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_X4R4G4B4:
        case D3DFMT_A8L8:
        case D3DFMT_L16:
        case D3DFMT_R16F:
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D16:
        case D3DFMT_D15S1:
            return 2;
        case D3DFMT_R3G3B2:
        case D3DFMT_A8:
        case D3DFMT_L8:
        case D3DFMT_A4L4:
            return 1;
        case D3DFMT_A16B16G16R16:
        case D3DFMT_A16B16G16R16F:
        case D3DFMT_G32R32F:
            return 8;
        case D3DFMT_A32B32G32R32F:
            return 16;
        default:
            return 0;
    }
}

// Depth formats also have sizes in FormatBytesPerPixel, so creation checks this as well to keep
// them out of textures and plain surfaces.
bool IsDepthStencilFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D32:
        case D3DFMT_D15S1:
        case D3DFMT_D24S8:
        case D3DFMT_D24X8:
        case D3DFMT_D24X4S4:
        case D3DFMT_D16:
        case D3DFMT_D32F_LOCKABLE:
        case D3DFMT_D24FS8:
            return true;
        default:
            return false;
    }
}

// Falls back to 640x480 when the window is null or GetClientRect fails. An inverted client rect
// clamps to 0 instead of wrapping around.
void WindowClientSize(HWND window, UINT* width, UINT* height) {
    *width = 640;
    *height = 480;
    RECT rc{};
    if (window && GetClientRect(window, &rc)) {
        *width = static_cast<UINT>(std::max(0, rc.right - rc.left));
        *height = static_cast<UINT>(std::max(0, rc.bottom - rc.top));
    }
}

// --- vertex layouts ------------------------------------------------------------------

bool FvfToElements(DWORD fvf, std::vector<D3DVERTEXELEMENT9>* elements, UINT* stride) {
    constexpr DWORD kPositionMask = 0x400E;
    constexpr DWORD kXyzw = 0x4002;
    constexpr DWORD kPsize = 0x020;
    constexpr DWORD kTexCountMask = 0xF00;
    constexpr DWORD kKnown = kPositionMask | D3DFVF_NORMAL | kPsize | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | kTexCountMask;
    // The count of texture coordinate sets comes from the bits of kTexCountMask, shifted down by
    // 8.
    const UINT texCount = (fvf & kTexCountMask) >> 8;
    DWORD known = kKnown;
    // Set i owns a 2-bit size code at bit 16+2i, and only codes for declared sets count as known.
    // For example, texCount 2 allows bits 16 to 19, so a size code for a third set fails the check
    // below.
    for (UINT i = 0; i < texCount && i < 8; ++i) known |= 3u << (16 + 2 * i);
    // Any unknown bit, or more than 8 sets, rejects the FVF before the output is touched.
    if ((fvf & ~known) != 0 || texCount > 8) return false;

    if (elements) elements->clear();
    UINT offset = 0;
    // Appends an element on stream 0 at the running offset, then advances the offset by the type's
    // size. The final offset is therefore the stride. When elements is null, only the stride is
    // computed.
    auto add = [&](BYTE type, BYTE usage, BYTE index) {
        if (elements) elements->push_back({0, static_cast<WORD>(offset), type, D3DDECLMETHOD_DEFAULT, usage, index});
        offset += DeclTypeSize(type);
    };
    // The position field must match one of these values. Anything else is rejected.
    switch (fvf & kPositionMask) {
        case 0:
            break;
        case D3DFVF_XYZ:
            add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
            break;
        case D3DFVF_XYZRHW:
            add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
            break;
        case kXyzw:
            add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITION, 0);
            break;
        default:
            return false;  // blend weights are not supported
    }
    // Elements follow the FVF vertex order: position, normal, point size, diffuse, specular, then
    // texture coordinates. For example, XYZ|NORMAL|DIFFUSE with one 2-float set gives offsets 0,
    // 12, 24 and 28 and a stride of 36.
    if (fvf & D3DFVF_NORMAL) add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & kPsize) add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR) add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    for (UINT i = 0; i < texCount; ++i) {
        // Size codes 0, 1, 2 and 3 select 2, 3, 4 and 1 floats, matching the D3DFVF_TEXCOORDSIZE
        // encoding.
        static const BYTE kSizes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
        add(kSizes[(fvf >> (16 + 2 * i)) & 3], D3DDECLUSAGE_TEXCOORD, static_cast<BYTE>(i));
    }
    if (stride) *stride = offset;
    return true;
}

// An FVF that FvfToElements rejects yields 0, and so does fvf 0, which has no elements.
UINT FvfStride(DWORD fvf) {
    UINT stride = 0;
    return FvfToElements(fvf, nullptr, &stride) ? stride : 0;
}

// --- textures --------------------------------------------------------------------------

TextureImpl::TextureImpl(CoreDevice* device, UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool)
    : DeviceChild(device), m_format(format), m_pool(pool), m_usage(usage), m_bpp(FormatBytesPerPixel(format)) {
    // Each level halves the previous size but never drops below 1, and gets a zero-filled buffer
    // with pitch = width * bpp. For example, a 256x64 texture has 4x1 at level 6 and 1x1 at level
    // 8.
    m_levels.resize(levels);
    for (UINT i = 0; i < levels; ++i) {
        TextureLevel& level = m_levels[i];
        level.width = std::max(1u, width >> i);
        level.height = std::max(1u, height >> i);
        level.pitch = level.width * m_bpp;
        level.bits.assign(static_cast<size_t>(level.pitch) * level.height, 0);
    }
    // Marks every level dirty so the backend uploads all of them. For example, 3 levels give
    // 0b111. A shift by 32 or more would be undefined, so that case sets all bits.
    backendDirtyLevels = levels >= 32 ? 0xFFFFFFFFu : ((1u << levels) - 1);
}

TextureImpl::~TextureImpl() { Owner()->TextureDestroyed(this); }

HRESULT TextureImpl::GetDevice(IDirect3DDevice9** device) { return ReferenceDeviceTo(Owner(), device); }

HRESULT TextureImpl::GetLevelDesc(UINT level, D3DSURFACE_DESC* desc) {
    // Every level reports the texture's format, usage and pool and never reports multisampling;
    // only the size differs between levels.
    if (!desc || level >= m_levels.size()) return D3DERR_INVALIDCALL;
    desc->Format = m_format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = m_usage;
    desc->Pool = m_pool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = m_levels[level].width;
    desc->Height = m_levels[level].height;
    return S_OK;
}

namespace {

// A lock rectangle inside a surface of the given size (null: the whole surface).
bool LockArea(const RECT* rect, UINT width, UINT height, RECT* area) {
    // A null rect locks the whole surface. Otherwise the rect must be non-empty and fit inside the
    // size, with right and bottom exclusive; for example, {0,0,64,64} fits a 64x64 surface.
    if (!rect) {
        SetRect(area, 0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height));
        return true;
    }
    if (rect->left < 0 || rect->top < 0 || rect->right <= rect->left || rect->bottom <= rect->top ||
        rect->right > static_cast<int32_t>(width) || rect->bottom > static_cast<int32_t>(height))
        return false;
    *area = *rect;
    return true;
}

}  // namespace

HRESULT TextureImpl::LockRect(UINT level, D3DLOCKED_RECT* locked, const RECT* rect, DWORD flags) {
    if (!locked || level >= m_levels.size()) return D3DERR_INVALIDCALL;
    TextureLevel& lv = m_levels[level];
    RECT area;
    // Each level allows one lock at a time, so a second LockRect before UnlockRect fails.
    if (lv.locked || !LockArea(rect, lv.width, lv.height, &area)) return D3DERR_INVALIDCALL;
    lv.locked = true;
    lv.readOnlyLock = (flags & D3DLOCK_READONLY) != 0;
    lv.lockedRect = area;
    locked->Pitch = static_cast<INT>(lv.pitch);
    // pBits points at the top-left byte of the rect, while Pitch stays the full row pitch. Callers
    // step between rows by the whole level width.
    locked->pBits = lv.bits.data() + static_cast<size_t>(area.top) * lv.pitch + static_cast<size_t>(area.left) * m_bpp;
    return S_OK;
}

HRESULT TextureImpl::UnlockRect(UINT level) {
    if (level >= m_levels.size() || !m_levels[level].locked) return D3DERR_INVALIDCALL;
    TextureLevel& lv = m_levels[level];
    lv.locked = false;
    // A read-only lock leaves the level clean. Otherwise the level's dirty bit is set, with levels
    // past 31 sharing bit 31, and the device is told which level changed.
    if (!lv.readOnlyLock) {
        backendDirtyLevels |= 1u << std::min(level, 31u);
        Owner()->TextureUnlocked(this, level);
    }
    return S_OK;
}

// --- surfaces ----------------------------------------------------------------------------

SurfaceImpl::SurfaceImpl(CoreDevice* device, UINT width, UINT height, D3DFORMAT format, D3DPOOL pool)
    : DeviceChild(device),
      m_width(width),
      m_height(height),
      m_pitch(width * FormatBytesPerPixel(format)),
      m_format(format),
      m_pool(pool),
      m_bits(static_cast<size_t>(m_pitch) * height, 0) {}

HRESULT SurfaceImpl::GetDevice(IDirect3DDevice9** device) { return ReferenceDeviceTo(Owner(), device); }

HRESULT SurfaceImpl::GetDesc(D3DSURFACE_DESC* desc) {
    if (!desc) return D3DERR_INVALIDCALL;
    desc->Format = m_format;
    desc->Type = D3DRTYPE_SURFACE;
    desc->Usage = 0;
    desc->Pool = m_pool;
    desc->MultiSampleType = D3DMULTISAMPLE_NONE;
    desc->MultiSampleQuality = 0;
    desc->Width = m_width;
    desc->Height = m_height;
    return S_OK;
}

// Lock flags are ignored here. Surfaces track no dirty state, and UnlockRect only clears the lock.
HRESULT SurfaceImpl::LockRect(D3DLOCKED_RECT* locked, const RECT* rect, DWORD) {
    RECT area;
    if (!locked || m_locked || !LockArea(rect, m_width, m_height, &area)) return D3DERR_INVALIDCALL;
    m_locked = true;
    locked->Pitch = static_cast<INT>(m_pitch);
    locked->pBits = m_bits.data() + static_cast<size_t>(area.top) * m_pitch +
                    static_cast<size_t>(area.left) * FormatBytesPerPixel(m_format);
    return S_OK;
}

HRESULT SurfaceImpl::UnlockRect() {
    if (!m_locked) return D3DERR_INVALIDCALL;
    m_locked = false;
    return S_OK;
}

// --- buffers ------------------------------------------------------------------------------

HRESULT BufferData::Lock(UINT offset, UINT size, void** data, DWORD flags) {
    if (!data) return D3DERR_INVALIDCALL;
    const UINT total = Size();
    // A size of 0 means from offset to the end of the buffer. Offset may equal total, which gives
    // an empty lock.
    if (size == 0) {
        if (offset > total) return D3DERR_INVALIDCALL;
        size = total - offset;
    }
    // Written as size > total - offset so that offset + size cannot overflow a UINT.
    if (offset > total || size > total - offset) return D3DERR_INVALIDCALL;
    *data = m_bits.data() + offset;
    // Locks nest; each successful Lock needs one matching Unlock.
    ++m_locks;
    // Read-only or empty locks leave the dirty range unchanged.
    if (!(flags & D3DLOCK_READONLY) && size > 0) {
        // DISCARD dirties the whole buffer and flags the next upload as a discard. Other writes
        // widen the dirty range to the span covering both ranges, or replace it when it is empty
        // (begin >= end). For example, writing [0,16) and then [64,80) leaves [0,80) dirty.
        if (flags & D3DLOCK_DISCARD) {
            discardOnUpload = true;
            dirtyBegin = 0;
            dirtyEnd = total;
        } else if (dirtyBegin >= dirtyEnd) {
            dirtyBegin = offset;
            dirtyEnd = offset + size;
        } else {
            dirtyBegin = std::min(dirtyBegin, offset);
            dirtyEnd = std::max(dirtyEnd, offset + size);
        }
    }
    return S_OK;
}

HRESULT BufferData::Unlock() {
    if (m_locks == 0) return D3DERR_INVALIDCALL;
    --m_locks;
    return S_OK;
}

VertexBufferImpl::VertexBufferImpl(CoreDevice* device, UINT size, DWORD usage, DWORD fvfIn, D3DPOOL pool)
    : DeviceChild(device), data(size, usage, pool), fvf(fvfIn) {}

VertexBufferImpl::~VertexBufferImpl() { Owner()->BufferDestroyed(&data); }

HRESULT VertexBufferImpl::GetDevice(IDirect3DDevice9** device) { return ReferenceDeviceTo(Owner(), device); }

HRESULT VertexBufferImpl::Unlock() {
    HRESULT hr = data.Unlock();
    // The device hears of an unlock only when the unlock succeeds. Vertex buffers pass false here,
    // and index buffers pass true.
    if (SUCCEEDED(hr)) Owner()->BufferUnlocked(&data, false);
    return hr;
}

IndexBufferImpl::IndexBufferImpl(CoreDevice* device, UINT size, DWORD usage, D3DFORMAT formatIn, D3DPOOL pool)
    : DeviceChild(device), data(size, usage, pool), format(formatIn) {}

IndexBufferImpl::~IndexBufferImpl() { Owner()->BufferDestroyed(&data); }

HRESULT IndexBufferImpl::GetDevice(IDirect3DDevice9** device) { return ReferenceDeviceTo(Owner(), device); }

HRESULT IndexBufferImpl::Unlock() {
    HRESULT hr = data.Unlock();
    if (SUCCEEDED(hr)) Owner()->BufferUnlocked(&data, true);
    return hr;
}

// --- vertex declarations -----------------------------------------------------------------

VertexDeclImpl::VertexDeclImpl(CoreDevice* device, std::vector<D3DVERTEXELEMENT9> elements)
    : DeviceChild(device), m_elements(std::move(elements)) {}

VertexDeclImpl::~VertexDeclImpl() { Owner()->DeclDestroyed(this); }

HRESULT VertexDeclImpl::GetDeclaration(D3DVERTEXELEMENT9* elements, UINT* count) {
    if (!count) return D3DERR_INVALIDCALL;
    // The count includes the D3DDECL_END terminator. Passing null elements returns only the count,
    // so callers can size their array and then call again.
    const UINT n = static_cast<UINT>(m_elements.size()) + 1;
    if (elements) {
        std::copy(m_elements.begin(), m_elements.end(), elements);
        elements[n - 1] = D3DDECL_END();
    }
    *count = n;
    return S_OK;
}

// --- creation by the device -------------------------------------------------------------

HRESULT CoreDevice::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IDirect3DTexture9** texture, void*) {
    // Clears the output first, so it stays null on every failure below.
    if (!texture) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    // Rejects empty sizes, formats of unknown size, depth formats and depth-stencil usage, pools
    // beyond SCRATCH, and formats that CanCreateTexture refuses.
    if (width == 0 || height == 0 || FormatBytesPerPixel(format) == 0 || IsDepthStencilFormat(format) ||
        (usage & D3DUSAGE_DEPTHSTENCIL) || pool > D3DPOOL_SCRATCH || !CanCreateTexture(format))
        return D3DERR_INVALIDCALL;
    // A cap of 0 means no limit on that axis.
    if ((m_setup.caps.MaxTextureWidth && width > m_setup.caps.MaxTextureWidth) ||
        (m_setup.caps.MaxTextureHeight && height > m_setup.caps.MaxTextureHeight))
        return D3DERR_INVALIDCALL;
    UINT full = 1;
    // full is the length of the mip chain down to 1x1. For example, 300x100 gives 300, 150, 75,
    // 37, 18, 9, 4, 2 and 1, so full is 9.
    for (UINT s = std::max(width, height); s > 1; s >>= 1) ++full;
    // With AUTOGENMIPMAP only one level is stored, and asking for more fails. Otherwise, 0
    // requests the full chain, and a count above full is rejected.
    if (usage & D3DUSAGE_AUTOGENMIPMAP) {
        if (levels > 1) return D3DERR_INVALIDCALL;
        levels = 1;
    } else if (levels == 0) {
        levels = full;
    } else if (levels > full) {
        return D3DERR_INVALIDCALL;
    }
    TextureImpl* tex = new (std::nothrow) TextureImpl(this, width, height, levels, usage, format, pool);
    if (!tex) return E_OUTOFMEMORY;
    OnTextureCreated(tex);
    *texture = tex;
    return S_OK;
}

HRESULT CoreDevice::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool, IDirect3DVertexBuffer9** vb,
                                       void*) {
    if (!vb) return D3DERR_INVALIDCALL;
    *vb = nullptr;
    if (length == 0 || pool > D3DPOOL_SCRATCH) return D3DERR_INVALIDCALL;
    // FVF 0 is accepted, but any nonzero FVF must be one FvfToElements can parse.
    if (fvf != 0 && !FvfToElements(fvf, nullptr, nullptr)) return D3DERR_INVALIDCALL;
    auto* buffer = new (std::nothrow) VertexBufferImpl(this, length, usage, fvf, pool);
    if (!buffer) return E_OUTOFMEMORY;
    OnBufferCreated(&buffer->data);
    *vb = buffer;
    return S_OK;
}

HRESULT CoreDevice::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                      IDirect3DIndexBuffer9** ib, void*) {
    if (!ib) return D3DERR_INVALIDCALL;
    *ib = nullptr;
    // Index buffers must use 16-bit or 32-bit indices.
    if (length == 0 || pool > D3DPOOL_SCRATCH || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    auto* buffer = new (std::nothrow) IndexBufferImpl(this, length, usage, format, pool);
    if (!buffer) return E_OUTOFMEMORY;
    OnBufferCreated(&buffer->data);
    *ib = buffer;
    return S_OK;
}

HRESULT CoreDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, IDirect3DVertexDeclaration9** decl) {
    if (!decl) return D3DERR_INVALIDCALL;
    *decl = nullptr;
    if (!elements) return D3DERR_INVALIDCALL;
    std::vector<D3DVERTEXELEMENT9> list;
    for (int i = 0;; ++i) {
        // The end marker, the entry with Stream 0xFF, must appear within the first
        // MAXD3DDECLLENGTH entries.
        if (i >= MAXD3DDECLLENGTH) return D3DERR_INVALIDCALL;  // no end marker
        const D3DVERTEXELEMENT9& e = elements[i];
        if (e.Stream == 0xFF) break;
        // Each element needs a stream below kStreams, a type with a known size, a usage no higher
        // than SAMPLE, and the default method. Offsets are not checked.
        if (e.Stream >= kStreams || DeclTypeSize(e.Type) == 0 || e.Usage > D3DDECLUSAGE_SAMPLE ||
            e.Method != D3DDECLMETHOD_DEFAULT)
            return D3DERR_INVALIDCALL;
        // Two elements with the same usage and usage index make the whole declaration invalid.
        for (const auto& other : list)
            if (other.Usage == e.Usage && other.UsageIndex == e.UsageIndex) return D3DERR_INVALIDCALL;
        list.push_back(e);
    }
    auto* d = new (std::nothrow) VertexDeclImpl(this, std::move(list));
    if (!d) return E_OUTOFMEMORY;
    *decl = d;
    return S_OK;
}

HRESULT CoreDevice::CreateOffscreenPlainSurface(UINT width, UINT height, D3DFORMAT format, D3DPOOL pool,
                                                IDirect3DSurface9** surface, void*) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Plain surfaces have a fixed limit of 16384 per side instead of the texture caps. The MANAGED
    // pool is refused here, although textures accept it.
    if (width == 0 || height == 0 || width > 16384 || height > 16384 || FormatBytesPerPixel(format) == 0 ||
        IsDepthStencilFormat(format) || pool == D3DPOOL_MANAGED || pool > D3DPOOL_SCRATCH)
        return D3DERR_INVALIDCALL;
    auto* s = new (std::nothrow) SurfaceImpl(this, width, height, format, pool);
    if (!s) return E_OUTOFMEMORY;
    *surface = s;
    return S_OK;
}
}  // namespace platform_detail
