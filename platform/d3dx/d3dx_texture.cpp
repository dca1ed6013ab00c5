/*
 * Turns encoded image bytes into device textures. The file loaders read the bytes and pass them to
 * a shared body, which decodes the image, applies the colour key, resamples to the asked size,
 * creates the texture and writes every mip level, each level a halving of the one above. Size,
 * level count and format are settled from the request and the decoded image's information before
 * the texture is made. Failures leave the output pointer null and write a trace line naming the
 * call and the source. D3DXCreateTexture makes an empty texture with the same size and level
 * rules, and loading from resources always fails.
 */
#include "platform/d3dx/d3dx_texture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/base/file_read.h"
#include "platform/base/format.h"
#include "platform/d3dx/d3dx_internal.h"
#include "platform/window/system.h"

namespace {

// Values that mean "use the image's own size" rather than a literal size; 0 is one of them.
bool TakesImageSize(UINT v) { return v == 0 || v == D3DX_DEFAULT || v == D3DX_DEFAULT_NONPOW2 || v == D3DX_FROM_FILE; }

// Counts a full chain down to 1 x 1 from the larger side: for 300 x 100, the sides go 300, 150,
// 75, 37, 18, 9, 4, 2, 1, which gives 9 levels. A 1 x 1 or 0 x 0 size gives 1.
UINT FullChain(UINT w, UINT h) {
    UINT levels = 1;
    for (UINT s = std::max(w, h); s > 1; s >>= 1) ++levels;
    return levels;
}

// Only these two 32-bit formats count as having alpha; any other decoded format is treated as
// opaque.
bool HasAlpha(D3DFORMAT f) { return f == D3DFMT_A8R8G8B8 || f == D3DFMT_A8B8G8R8; }

// The texture format for an image and a requested format.
D3DFORMAT TextureFormat(D3DFORMAT requested, const D3DXIMAGE_INFO& info) {
    // Only these two are kept as asked; anything else follows whether the image has alpha.
    if (requested == D3DFMT_A8R8G8B8 || requested == D3DFMT_X8R8G8B8) return requested;
    return HasAlpha(info.Format) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
}

// Shifts 0, 8, 16 and 24 pick the four bytes of a 0xAARRGGBB texel.
uint32_t Channel(uint32_t p, int shift) { return (p >> shift) & 0xFF; }

// Resamples src (sw x sh) to dst (dw x dh): texel centres map onto texel
// centres; point picks the nearest texel, otherwise bilinear with clamping.
void Resample(const uint32_t* src, UINT sw, UINT sh, uint32_t* dst, UINT dw, UINT dh, bool point) {
    // Source texels per destination texel. For example, with sw = 4 and dw = 2, sx = 2, so x = 0
    // gives fx = 0.5 * 2 - 0.5 = 0.5, halfway between source texels 0 and 1.
    const float sx = static_cast<float>(sw) / static_cast<float>(dw);
    const float sy = static_cast<float>(sh) / static_cast<float>(dh);
    for (UINT y = 0; y < dh; ++y) {
        const float fy = (static_cast<float>(y) + 0.5f) * sy - 0.5f;
        for (UINT x = 0; x < dw; ++x) {
            const float fx = (static_cast<float>(x) + 0.5f) * sx - 0.5f;
            if (point) {
                // Rounds to the nearest texel by adding 0.5 and truncating, after negatives are
                // raised to 0 and before the result is capped at the last texel. In the example
                // above, fx + 0.5 = 1.0 picks texel 1.
                const UINT px = std::min(sw - 1, static_cast<UINT>(std::max(0.0f, fx + 0.5f)));
                const UINT py = std::min(sh - 1, static_cast<UINT>(std::max(0.0f, fy + 0.5f)));
                dst[static_cast<size_t>(y) * dw + x] = src[static_cast<size_t>(py) * sw + px];
                continue;
            }
            // Clamping the position repeats the edge texels instead of reading outside the image.
            // x1 and y1 are clamped too, so the last column or row blends with itself.
            const float cx = std::clamp(fx, 0.0f, static_cast<float>(sw - 1));
            const float cy = std::clamp(fy, 0.0f, static_cast<float>(sh - 1));
            const UINT x0 = static_cast<UINT>(cx), y0 = static_cast<UINT>(cy);
            const UINT x1 = std::min(x0 + 1, sw - 1), y1 = std::min(y0 + 1, sh - 1);
            const float ax = cx - static_cast<float>(x0), ay = cy - static_cast<float>(y0);
            const uint32_t p00 = src[static_cast<size_t>(y0) * sw + x0], p10 = src[static_cast<size_t>(y0) * sw + x1];
            const uint32_t p01 = src[static_cast<size_t>(y1) * sw + x0], p11 = src[static_cast<size_t>(y1) * sw + x1];
            uint32_t out = 0;
            // Each channel, alpha included, is interpolated on its own; the + 0.5 rounds to the
            // nearest value and the clamp keeps it within a byte.
            for (int shift = 0; shift < 32; shift += 8) {
                const float top =
                    static_cast<float>(Channel(p00, shift)) * (1 - ax) + static_cast<float>(Channel(p10, shift)) * ax;
                const float bottom =
                    static_cast<float>(Channel(p01, shift)) * (1 - ax) + static_cast<float>(Channel(p11, shift)) * ax;
                const float v = top * (1 - ay) + bottom * ay;
                out |= static_cast<uint32_t>(std::clamp(v + 0.5f, 0.0f, 255.0f)) << shift;
            }
            dst[static_cast<size_t>(y) * dw + x] = out;
        }
    }
}

// The next mip level: each texel the average of (up to) 2 x 2 texels above.
void HalveLevel(const uint32_t* src, UINT sw, UINT sh, uint32_t* dst, UINT dw, UINT dh) {
    for (UINT y = 0; y < dh; ++y)
        for (UINT x = 0; x < dw; ++x) {
            // Child texel x reads source texels 2x and 2x + 1, and the min keeps odd or already-1
            // sides in range. For example, halving 1 x 4 to 1 x 2 gives x0 = x1 = 0, so each
            // column texel is averaged with itself.
            const UINT x0 = std::min(2 * x, sw - 1), x1 = std::min(2 * x + 1, sw - 1);
            const UINT y0 = std::min(2 * y, sh - 1), y1 = std::min(2 * y + 1, sh - 1);
            const uint32_t p[4] = {src[static_cast<size_t>(y0) * sw + x0], src[static_cast<size_t>(y0) * sw + x1],
                                   src[static_cast<size_t>(y1) * sw + x0], src[static_cast<size_t>(y1) * sw + x1]};
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t sum =
                    Channel(p[0], shift) + Channel(p[1], shift) + Channel(p[2], shift) + Channel(p[3], shift);
                // Adding 2 rounds the average of four to the nearest value: a sum of 5 gives 7 / 4
                // = 1, and a sum of 6 gives 8 / 4 = 2.
                out |= ((sum + 2) / 4) << shift;
            }
            dst[static_cast<size_t>(y) * dw + x] = out;
        }
}

// Copies row by row because the locked pitch may be wider than w * 4 bytes; a null rect locks the
// whole level. If the lock fails, nothing is written, and the result is otherwise the unlock's.
HRESULT WriteLevel(IDirect3DTexture9* texture, UINT level, const uint32_t* texels, UINT w, UINT h) {
    D3DLOCKED_RECT lr{};
    HRESULT hr = texture->LockRect(level, &lr, nullptr, 0);
    if (FAILED(hr)) return hr;
    for (UINT y = 0; y < h; ++y)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + static_cast<size_t>(y) * static_cast<size_t>(lr.Pitch),
                    texels + static_cast<size_t>(y) * w, static_cast<size_t>(w) * 4);
    return texture->UnlockRect(level);
}

// The common body of the texture loaders: `what` and `source` name the call and
// the file for the trace.
HRESULT CreateFromMemory(const char* what, const std::string& source, IDirect3DDevice9* device, const void* data,
                         size_t size, UINT width, UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format,
                         D3DPOOL pool, DWORD filter, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                         IDirect3DTexture9** texture) {
    // Cleared first so every failure path below leaves the output null.
    if (texture) *texture = nullptr;
    // Null data is accepted only with size 0, and such input is passed on to the decoder.
    if (!device || !texture || (!data && size != 0)) {
        platform_detail::Trace(what, source + ": invalid argument", D3DERR_INVALIDCALL);
        return D3DERR_INVALIDCALL;
    }
    (void)palette;  // no palette formats: nothing to fill
    DecodedImage image;
    std::string error;
    HRESULT hr = ImageDecodeMemory(data, size, &image, &error);
    if (FAILED(hr)) {
        platform_detail::Trace(what, source + ": " + error, hr);
        return hr;
    }
    // Copied because image.pixels may be swapped away below.
    const D3DXIMAGE_INFO info = image.info;
    const UINT w = TakesImageSize(width) ? info.Width : width;
    const UINT h = TakesImageSize(height) ? info.Height : height;
    // Explicit sizes are bounded here, before any buffer of that size is allocated.
    if (w > kMaxImageSide || h > kMaxImageSide) {
        platform_detail::Trace(what, source + ": the asked size is too large", D3DERR_INVALIDCALL);
        return D3DERR_INVALIDCALL;
    }
    const UINT chain = FullChain(w, h);
    // For example, a 64 x 64 image has a chain of 7, so 10 asked levels give 7 and 1 asked level
    // gives 1. D3DX_FROM_FILE gives one level because every image has one level in the file.
    const UINT levels = (mipLevels == 0 || mipLevels == D3DX_DEFAULT) ? chain
                        : mipLevels == D3DX_FROM_FILE                 ? 1
                                                                      : std::min(mipLevels, chain);
    const D3DFORMAT texFormat = TextureFormat(format, info);

    // The vector allocations below may throw; that is caught at the end and returned as
    // E_OUTOFMEMORY.
    try {
        std::vector<uint32_t>& pixels = image.pixels;
        // Compares the whole 32-bit texel, alpha included, so a key with a different alpha from
        // the image's texels matches nothing.
        if (colorKey != 0)
            for (uint32_t& p : pixels)
                if (p == colorKey) p = 0;
        std::vector<uint32_t> level;
        if (w != info.Width || h != info.Height) {
            // Only the low byte picks the kind, and modifier bits are ignored. NONE and POINT
            // sample the nearest texel, and every other kind is bilinear.
            const DWORD kind = filter & 0xFF;
            level.resize(static_cast<size_t>(w) * h);
            Resample(pixels.data(), info.Width, info.Height, level.data(), w, h,
                     kind == D3DX_FILTER_POINT || kind == D3DX_FILTER_NONE);
        } else {
            // At the image's own size the decoded pixels are taken over without a copy.
            level.swap(pixels);
        }

        IDirect3DTexture9* tex = nullptr;
        // The texture is created only after decoding and resampling have succeeded, so a bad image
        // creates nothing on the device.
        hr = device->CreateTexture(w, h, levels, usage, texFormat, pool, &tex, nullptr);
        if (FAILED(hr)) {
            platform_detail::Trace(what, source + ": the device refused the texture", hr);
            return hr;
        }
        UINT lw = w, lh = h;
        std::vector<uint32_t> next;
        // Level 0 is the image, resampled if a size was asked; each later level halves the
        // previous one, with sides stopping at 1. For example, 8 x 2 goes to 4 x 1, then 2 x 1,
        // then 1 x 1.
        for (UINT l = 0; l < levels; ++l) {
            if (l > 0) {
                const UINT nw = std::max(1u, lw / 2), nh = std::max(1u, lh / 2);
                next.resize(static_cast<size_t>(nw) * nh);
                HalveLevel(level.data(), lw, lh, next.data(), nw, nh);
                level.swap(next);
                lw = nw;
                lh = nh;
            }
            hr = WriteLevel(tex, l, level.data(), lw, lh);
            if (FAILED(hr)) {
                // Released so a partly filled texture is never handed out.
                tex->Release();
                platform_detail::Trace(what, source + ": cannot fill the texture", hr);
                return hr;
            }
        }
        // Describes the file, not the texture: the width and height are the image's own, from
        // before any resampling.
        if (srcInfo) *srcInfo = info;
        *texture = tex;
        return S_OK;
    } catch (const std::bad_alloc&) {
        platform_detail::Trace(what, source + ": out of memory", E_OUTOFMEMORY);
        return E_OUTOFMEMORY;
    }
}

// The native name is written to *name before the read, so the caller can quote it in a trace even
// when the read fails.
HRESULT ReadImageFile(const char* what, const wchar_t* path, std::vector<uint8_t>* bytes, std::string* name) {
    if (!path) {
        platform_detail::Trace(what, "no file name", D3DERR_INVALIDCALL);
        return D3DERR_INVALIDCALL;
    }
    *name = PlatformNativePath(path);
    std::string error;
    HRESULT hr = ReadFileBytes(*name, bytes, &error);
    if (FAILED(hr)) platform_detail::Trace(what, error, hr);
    return hr;
}

}  // namespace

// Reads only the image information and needs no device.
HRESULT D3DXGetImageInfoFromFile(const wchar_t* path, D3DXIMAGE_INFO* info) {
    if (!path || !info) return D3DERR_INVALIDCALL;
    std::string error;
    HRESULT hr = ImageInfoFromFile(PlatformNativePath(path), info, &error);
    if (FAILED(hr)) platform_detail::Trace("D3DXGetImageInfoFromFile", error, hr);
    return hr;
}

HRESULT D3DXGetImageInfoFromFileInMemory(const void* data, UINT size, D3DXIMAGE_INFO* info) {
    if (!info || (!data && size != 0)) return D3DERR_INVALIDCALL;
    std::string error;
    HRESULT hr = ImageInfoFromMemory(data, size, info, &error);
    if (FAILED(hr)) platform_detail::Trace("D3DXGetImageInfoFromFileInMemory", error, hr);
    return hr;
}

HRESULT D3DXCreateTextureFromFileEx(IDirect3DDevice9* device, const wchar_t* path, UINT width, UINT height,
                                    UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool, DWORD filter,
                                    DWORD /*mipFilter*/, D3DCOLOR colorKey, D3DXIMAGE_INFO* srcInfo,
                                    PALETTEENTRY* palette, IDirect3DTexture9** texture) {
    constexpr const char* kWhat = "D3DXCreateTextureFromFileEx";
    if (texture) *texture = nullptr;
    std::vector<uint8_t> bytes;
    std::string name;
    HRESULT hr = ReadImageFile(kWhat, path, &bytes, &name);
    if (FAILED(hr)) return hr;
    // The file name is quoted in the trace text.
    return CreateFromMemory(kWhat, "\"" + name + "\"", device, bytes.data(), bytes.size(), width, height, mipLevels,
                            usage, format, pool, filter, colorKey, srcInfo, palette, texture);
}

HRESULT D3DXCreateTextureFromFileInMemoryEx(IDirect3DDevice9* device, const void* data, UINT size, UINT width,
                                            UINT height, UINT mipLevels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            DWORD filter, DWORD /*mipFilter*/, D3DCOLOR colorKey,
                                            D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* palette,
                                            IDirect3DTexture9** texture) {
    return CreateFromMemory("D3DXCreateTextureFromFileInMemoryEx", "image in memory", device, data, size, width, height,
                            mipLevels, usage, format, pool, filter, colorKey, srcInfo, palette, texture);
}

HRESULT D3DXCreateTextureFromFile(IDirect3DDevice9* device, const wchar_t* path, IDirect3DTexture9** texture) {
    return D3DXCreateTextureFromFileEx(device, path, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0, D3DFMT_UNKNOWN,
                                       D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr, nullptr, texture);
}

HRESULT D3DXCreateTextureFromFileInMemory(IDirect3DDevice9* device, const void* data, UINT size,
                                          IDirect3DTexture9** texture) {
    return D3DXCreateTextureFromFileInMemoryEx(device, data, size, D3DX_DEFAULT, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                               D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, nullptr,
                                               nullptr, texture);
}

// Every parameter except the resource and the output is ignored.
HRESULT D3DXCreateTextureFromResourceEx(IDirect3DDevice9*, HMODULE, const wchar_t* resource, UINT, UINT, UINT, DWORD,
                                        D3DFORMAT, D3DPOOL, DWORD, DWORD, D3DCOLOR, D3DXIMAGE_INFO*, PALETTEENTRY*,
                                        IDirect3DTexture9** texture) {
    if (texture) *texture = nullptr;
    // A resource value at or below 0xFFFF is an integer identifier carried in the pointer and
    // traced as "#id"; a larger value is read as a wide string and traced quoted.
    const uintptr_t id = reinterpret_cast<uintptr_t>(resource);
    const std::string name = id <= 0xFFFF ? "#" + std::to_string(id) : "\"" + WideToUtf8(resource) + "\"";
    platform_detail::Trace("D3DXCreateTextureFromResourceEx", "resource " + name + ": programs carry no resources here",
                           D3DXERR_INVALIDDATA);
    return D3DXERR_INVALIDDATA;
}

HRESULT D3DXCreateTexture(IDirect3DDevice9* device, UINT width, UINT height, UINT mipLevels, DWORD usage,
                          D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture) {
    if (texture) *texture = nullptr;
    if (!device || !texture) return D3DERR_INVALIDCALL;
    // Every value that means "the image's size" becomes 256 here, since there is no image.
    const UINT w = TakesImageSize(width) ? 256 : width;
    const UINT h = TakesImageSize(height) ? 256 : height;
    const UINT chain = FullChain(w, h);
    // Any other count, D3DX_FROM_FILE included, is capped at the chain; unlike in the loaders,
    // D3DX_FROM_FILE does not mean one level here.
    const UINT levels = (mipLevels == 0 || mipLevels == D3DX_DEFAULT) ? chain : std::min(mipLevels, chain);
    return device->CreateTexture(w, h, levels, usage, format == D3DFMT_UNKNOWN ? D3DFMT_A8R8G8B8 : format, pool,
                                 texture, nullptr);
}
