/*
 * Draws text with glyphs rendered by FreeType on first use into texture atlas pages, which are
 * drawn through a sprite. D3DXCreateFont asks fontconfig for a font file matching the family,
 * weight and slant, takes a use of the shared FreeType library, and Font::Init opens the face and
 * derives the cell height, ascent, pixel size, hinting mode and atlas page size. DrawTextW
 * measures the text into lines (Layout and AddLine, whose widths come from GlyphOf), places each
 * line by the format flags, and draws each glyph's atlas rectangle clipped to the target
 * rectangle. Glyphs are cached in an array for codes below 128 and in a hash map for the rest, and
 * each is rendered once into a shelf of the current page.
 */
#include "platform/d3dx/d3dx_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <new>
#include <unordered_map>
#include <vector>

#include "platform/base/format.h"
#include "platform/d3dx/d3dx_internal.h"
#include "platform/window/system.h"

namespace {

// --- FreeType and fontconfig, shared by every font -------------------------------

// The FreeType library lives while any font uses it.
struct FreeTypeShared {
    // The library pointer stays null until the first acquisition and again after the last release.
    FT_Library library = nullptr;
    // users counts the fonts that hold the library; each Font releases one use in its destructor.
    int users = 0;
};
FreeTypeShared& FreeType() {
    static FreeTypeShared shared;
    return shared;
}
// The library is initialised on first use. If that fails it stays null and the count is unchanged,
// so a later call tries again.
FT_Library AcquireFreeType() {
    FreeTypeShared& s = FreeType();
    if (!s.library && FT_Init_FreeType(&s.library) != 0) {
        s.library = nullptr;
        return nullptr;
    }
    ++s.users;
    return s.library;
}
// When the last user releases, the library is freed, and the next acquisition starts a new one.
void ReleaseFreeType() {
    FreeTypeShared& s = FreeType();
    if (--s.users == 0) {
        FT_Done_FreeType(s.library);
        s.library = nullptr;
    }
}

// The fontconfig configuration, loaded once and kept for the process.
FcConfig* FontConfig() {
    // The static local is initialised once. If loading fails it stays null, and MatchFace then
    // reports the missing configuration on every call.
    static FcConfig* config = FcInitLoadConfigAndFonts();
    return config;
}

// Builds a pattern, lets fontconfig fill in substitutions and defaults, and takes the best match.
// It copies the file, family, style and index, then decides whether bold or italic must be
// synthesised because the matched face lacks them.
bool MatchFace(const std::string& family, UINT weight, bool italic, FontFaceMatch* out, std::string* error) {
    FcConfig* config = FontConfig();
    if (!config) {
        *error = "fontconfig has no configuration";
        return false;
    }
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) {
        *error = "out of memory";
        return false;
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    // Weight 0 means 400, and larger weights are capped at 1000. A request of 700 therefore asks
    // fontconfig for its bold weight.
    const int openTypeWeight = weight == 0 ? 400 : static_cast<int>(std::min<UINT>(weight, 1000));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(openTypeWeight));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) {
        *error = "no font matches \"" + family + "\"";
        return false;
    }
    FcChar8* text = nullptr;
    FontFaceMatch m;
    if (FcPatternGetString(match, FC_FILE, 0, &text) == FcResultMatch) m.file = reinterpret_cast<const char*>(text);
    if (FcPatternGetString(match, FC_FAMILY, 0, &text) == FcResultMatch) m.family = reinterpret_cast<const char*>(text);
    if (FcPatternGetString(match, FC_STYLE, 0, &text) == FcResultMatch) m.style = reinterpret_cast<const char*>(text);
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch) m.index = index;
    // Start from regular; the matched weight may be stored as a double or as an integer.
    double matchedWeight = FC_WEIGHT_REGULAR;
    int intWeight = 0;
    if (FcPatternGetDouble(match, FC_WEIGHT, 0, &matchedWeight) != FcResultMatch) {
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &intWeight) == FcResultMatch) matchedWeight = intWeight;
    }
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    FcBool embolden = FcFalse;
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    FcPatternDestroy(match);
    if (m.file.empty()) {
        *error = "the font found for \"" + family + "\" has no file";
        return false;
    }
    // Bold is synthesised when fontconfig asks for emboldening, or when at least 600 was asked but
    // the face is lighter than demibold. For example, a request of 700 that only finds a regular
    // face gets synthetic bold.
    m.syntheticBold = embolden == FcTrue || (openTypeWeight >= 600 && matchedWeight < FC_WEIGHT_DEMIBOLD);
    // Italic is synthesised only when italic was asked and the match is upright.
    m.syntheticItalic = italic && slant == FC_SLANT_ROMAN;
    *out = std::move(m);
    return true;
}

// --- the font ------------------------------------------------------------------------

struct Glyph {
    // known marks a glyph that was already rendered, even as blank, so Render runs once per
    // character.
    bool known = false;
    int16_t page = -1;                    // atlas page, -1 when nothing is drawn (blank or too large)
    uint16_t x = 0, y = 0, w = 0, h = 0;  // in the page
    int16_t left = 0, top = 0;            // bitmap corner from the pen: x + left, baseline - top
    int32_t advance = 0;                  // pixels
};

// Glyphs are packed on shelves: penX moves right along the current shelf and penY moves down by
// the tallest glyph. Starting at 1 leaves a one-texel border.
struct AtlasPage {
    IDirect3DTexture9* texture = nullptr;
    UINT size = 0;
    UINT penX = 1, penY = 1, shelf = 0;  // the shelf being filled and its height
};

// start and end are a half-open range of indices into the text; width is its pixel width.
struct Line {
    size_t start, end;
    int width;
};

// Ordinary pages are between 256 and 1024 texels. A glyph that is too large for a page gets a page
// of up to 4096. Heights and widths beyond 2048 pixels are refused.
constexpr UINT kMinPage = 256, kMaxPage = 1024, kLargestPage = 4096;
constexpr int kLargestSize = 2048;

// Rounds toward minus infinity, so -3 gives -2 where plain division gives -1. Centring stays
// consistent when the text is larger than its rectangle.
int FloorDiv2(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// These are the C0 controls, DEL and the C1 controls; they are drawn as nothing and advance by
// zero.
bool IsControl(uint32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

class Font final : public ID3DXFont {
public:
    // The library must already be acquired by the caller, because the destructor releases one use
    // of it. The device gets a reference that is held until destruction.
    Font(IDirect3DDevice9* device, FT_Library library) : m_device(device), m_library(library) {
        m_device->AddRef();
        m_lines.reserve(16);
    }
    // Textures, the sprite and the face go before the library is released, since the face belongs
    // to the library.
    ~Font() override {
        for (AtlasPage& p : m_pages)
            if (p.texture) p.texture->Release();
        if (m_sprite) m_sprite->Release();
        if (m_face) FT_Done_Face(m_face);
        ReleaseFreeType();
        m_device->Release();
    }

    HRESULT Init(const D3DXFONT_DESCW& desc, const std::string& family, const FontFaceMatch& match);

    HRESULT GetDevice(IDirect3DDevice9** device) override { return ReferenceDeviceTo(m_device, device); }
    HRESULT GetDescW(D3DXFONT_DESCW* desc) override {
        if (!desc) return D3DERR_INVALIDCALL;
        *desc = m_desc;
        return S_OK;
    }
    BOOL GetTextMetricsW(TEXTMETRICW* metrics) override {
        if (!metrics) return FALSE;
        *metrics = m_metrics;
        return TRUE;
    }
    const FontFaceMatch& GetFaceMatch() override { return m_match; }
    INT DrawTextW(ID3DXSprite* sprite, const wchar_t* text, INT count, RECT* rect, DWORD format,
                  D3DCOLOR color) override;
    // The range is inclusive. The 64-bit counter keeps last = UINT_MAX from wrapping, and codes
    // past 0x10FFFF are skipped.
    HRESULT PreloadCharacters(UINT first, UINT last) override {
        if (last < first) return D3DERR_INVALIDCALL;
        for (uint64_t c = first; c <= last && c <= 0x10FFFF; ++c)
            if (!GlyphOf(static_cast<uint32_t>(c))) return E_OUTOFMEMORY;
        return S_OK;
    }
    HRESULT PreloadTextW(const wchar_t* text, INT count) override {
        if (!text) return D3DERR_INVALIDCALL;
        // A negative count reads up to the NUL; with any count, a NUL ends the text.
        for (INT i = 0; (count < 0 || i < count) && text[i]; ++i)
            if (!GlyphOf(static_cast<uint32_t>(text[i]))) return E_OUTOFMEMORY;
        return S_OK;
    }
    // The glyph pages are in the managed pool, so only the sprite has work to do across a reset.
    HRESULT OnLostDevice() override { return m_sprite ? m_sprite->OnLostDevice() : S_OK; }
    HRESULT OnResetDevice() override { return m_sprite ? m_sprite->OnResetDevice() : S_OK; }

private:
    // The glyph of a character, rendered into the atlas on first use; null
    // only when memory runs out.
    const Glyph* GlyphOf(uint32_t c);
    bool Render(uint32_t c, Glyph* g);
    // Finds room for a w x h bitmap; the page index, or -1.
    int Place(UINT w, UINT h, UINT* x, UINT* y);
    int AddPage(UINT size);
    // A tab measures as a space, and other control characters measure as nothing.
    int Advance(uint32_t c) {
        if (c == '\t') c = ' ';
        if (IsControl(c)) return 0;
        const Glyph* g = GlyphOf(c);
        return g ? g->advance : 0;
    }
    int Width(const wchar_t* t, size_t start, size_t end) {
        int w = 0;
        for (size_t i = start; i < end; ++i) w += Advance(static_cast<uint32_t>(t[i]));
        return w;
    }
    void Layout(const wchar_t* t, size_t n, DWORD format, int maxWidth);
    void AddLine(const wchar_t* t, size_t start, size_t end, bool wrap, int maxWidth);

    IDirect3DDevice9* m_device;
    FT_Library m_library;
    FT_Face m_face = nullptr;
    FT_Int32 m_loadFlags = FT_LOAD_DEFAULT;
    FT_Render_Mode m_renderMode = FT_RENDER_MODE_NORMAL;
    D3DXFONT_DESCW m_desc{};
    TEXTMETRICW m_metrics{};
    FontFaceMatch m_match;
    ID3DXSprite* m_sprite = nullptr;
    UINT m_pageSize = kMinPage;
    std::vector<AtlasPage> m_pages;
    std::array<Glyph, 128> m_ascii{};
    std::unordered_map<uint32_t, Glyph> m_glyphs;
    std::vector<uint32_t> m_staging;  // one glyph's texels on their way into the atlas
    std::vector<Line> m_lines;
};

// Opens the matched face, measures it in font units, converts those to pixels from the
// description, and sets the FreeType size, the glyph flags and the text metrics.
HRESULT Font::Init(const D3DXFONT_DESCW& desc, const std::string& family, const FontFaceMatch& match) {
    m_desc = desc;
    m_match = match;
    const std::string where = "\"" + family + "\" (" + match.file + ")";
    if (FT_New_Face(m_library, match.file.c_str(), match.index, &m_face) != 0 || !FT_IS_SCALABLE(m_face) ||
        m_face->units_per_EM == 0) {
        platform_detail::Trace("D3DXCreateFont", where + ": the font file cannot be used", D3DXERR_INVALIDDATA);
        return D3DXERR_INVALIDDATA;
    }
    FT_Select_Charmap(m_face, FT_ENCODING_UNICODE);

    // Vertical measures in font units: the cell is the face's (Windows)
    // ascent plus descent.
    const double upem = m_face->units_per_EM;
    double ascent = 0, descent = 0, average = 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2));
    // FreeType reports a missing OS/2 table as version 0xFFFF. The Windows ascent and descent are
    // used only when their sum is positive.
    if (os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    } else {
        ascent = m_face->ascender;
        descent = -m_face->descender;
    }
    // With no usable measures, the split falls back to 80% ascent and 20% descent of the em.
    if (ascent + descent <= 0) {
        ascent = 0.8 * upem;
        descent = 0.2 * upem;
    }
    if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) average = os2->xAvgCharWidth;
    if (average <= 0 && FT_Load_Char(m_face, 'x', FT_LOAD_NO_SCALE) == 0) average = m_face->glyph->advance.x;
    if (average <= 0) average = 0.5 * upem;

    // Height > 0 is the cell height: with upem 2048 and ascent + descent 2400, Height 24 gives
    // ppemY 20.48. Height < 0 is the em size: -20 gives ppemY 20 and cell round(23.44) = 23.
    // Height 0 sizes the em so that the cell is 16.
    const double cellUnits = ascent + descent;
    double ppemY;
    int cell;
    if (desc.Height > 0) {
        cell = desc.Height;
        ppemY = desc.Height * upem / cellUnits;
    } else {
        ppemY = desc.Height < 0 ? -static_cast<double>(desc.Height) : 16.0 * upem / cellUnits;
        cell = std::max(1, static_cast<int>(std::lround(cellUnits * ppemY / upem)));
    }
    // For ascent 1900 in the example above, ppemY 20 gives round(18.55) = 19, which is kept within
    // [0, cell].
    const int ascentPx = std::clamp(static_cast<int>(std::lround(ascent * ppemY / upem)), 0, cell);
    const double naturalAverage = average * ppemY / upem;
    // A nonzero Width stretches horizontally so that the average character is Width pixels; a
    // natural average of 10 with Width 8 gives ppemX = 0.8 * ppemY. The 1e-3 floor avoids dividing
    // by zero.
    const double ppemX = desc.Width ? ppemY * desc.Width / std::max(naturalAverage, 1e-3) : ppemY;
    // Pixels become 26.6 fixed point clamped to 1..4096 pixels; at 72 dpi, points equal pixels.
    const auto size26 = [](double px) {
        return static_cast<FT_F26Dot6>(std::clamp(std::lround(px * 64.0), 64L, 4096L * 64));
    };
    if (FT_Set_Char_Size(m_face, size26(ppemX), size26(ppemY), 72, 72) != 0) {
        platform_detail::Trace("D3DXCreateFont", where + ": the face cannot take this size", D3DXERR_INVALIDDATA);
        return D3DXERR_INVALIDDATA;
    }
    // Non-antialiased quality uses mono hinting and one-bit rendering, and everything else uses
    // light hinting with grey levels. Embedded bitmaps are ignored either way.
    const bool mono = desc.Quality == NONANTIALIASED_QUALITY;
    m_loadFlags = FT_LOAD_NO_BITMAP | (mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT);
    m_renderMode = mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL;

    m_metrics = {};
    m_metrics.tmHeight = cell;
    m_metrics.tmAscent = ascentPx;
    m_metrics.tmDescent = cell - ascentPx;
    // This is the cell minus the em; in the example, 23 - 20 = 3.
    m_metrics.tmInternalLeading = std::max(0, cell - static_cast<int>(std::lround(ppemY)));
    m_metrics.tmAveCharWidth =
        desc.Width ? static_cast<LONG>(desc.Width) : static_cast<LONG>(std::lround(naturalAverage));
    m_metrics.tmMaxCharWidth = static_cast<LONG>(std::lround(m_face->max_advance_width * ppemX / upem));
    m_metrics.tmWeight = static_cast<LONG>(desc.Weight ? desc.Weight : FW_NORMAL);
    m_metrics.tmDigitizedAspectX = m_metrics.tmDigitizedAspectY = 96;
    m_metrics.tmFirstChar = 0x20;
    m_metrics.tmLastChar = 0xFFFF;
    m_metrics.tmDefaultChar = 0x1F;
    m_metrics.tmBreakChar = 0x20;
    m_metrics.tmItalic = desc.Italic ? 1 : 0;
    m_metrics.tmPitchAndFamily = desc.PitchAndFamily;
    m_metrics.tmCharSet = desc.CharSet;

    // The page is the smallest power of two of at least eight cells, between 256 and 1024. Cell 23
    // gives 256, cell 64 gives 512, and cell 200 gives 1024.
    UINT page = kMinPage;
    while (page < kMaxPage && page < static_cast<UINT>(cell) * 8) page *= 2;
    m_pageSize = page;

    // This sprite is used whenever DrawTextW is not given one.
    HRESULT hr = D3DXCreateSprite(m_device, &m_sprite);
    if (FAILED(hr)) return hr;
    try {
        m_pages.reserve(4);
        m_glyphs.reserve(64);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

int Font::AddPage(UINT size) {
    IDirect3DTexture9* texture = nullptr;
    HRESULT hr = m_device->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    if (FAILED(hr)) {
        platform_detail::Trace("ID3DXFont", "cannot create a glyph page of " + std::to_string(size) + " pixels", hr);
        return -1;
    }
    // Transparent white everywhere, so filtering at glyph edges blends towards
    // the text's own colour.
    D3DLOCKED_RECT lr{};
    if (SUCCEEDED(texture->LockRect(0, &lr, nullptr, 0))) {
        for (UINT y = 0; y < size; ++y) {
            auto* row =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(lr.pBits) + static_cast<size_t>(y) * lr.Pitch);
            std::fill(row, row + size, 0x00FFFFFFu);
        }
        texture->UnlockRect(0);
    }
    try {
        // The new page starts with its pen at (1, 1) and an empty shelf.
        m_pages.push_back({texture, size, 1, 1, 0});
    } catch (const std::bad_alloc&) {
        texture->Release();
        return -1;
    }
    return static_cast<int>(m_pages.size() - 1);
}

// A glyph needs w + 2 by h + 2 texels so it keeps a gap on each side. For example, a 300 x 40
// glyph on 256 pages doubles the size to 512.
int Font::Place(UINT w, UINT h, UINT* x, UINT* y) {
    // A gap of one transparent texel around every glyph.
    if (w + 2 > m_pageSize || h + 2 > m_pageSize) {
        // A glyph larger than a page gets a page of its own.
        UINT size = m_pageSize;
        while (size < kLargestPage && (size < w + 2 || size < h + 2)) size *= 2;
        if (size < w + 2 || size < h + 2) return -1;
        const int page = AddPage(size);
        if (page < 0) return -1;
        AtlasPage& p = m_pages[static_cast<size_t>(page)];
        // Moving the pen to the bottom marks the page full. Shelf packing also skips it, since its
        // size differs from m_pageSize.
        p.penY = size;  // nothing else goes there
        *x = 1;
        *y = 1;
        return page;
    }
    // The last page is tried first; if the glyph does not fit, or that page is an oversize one, a
    // page is added and the loop tries once more. A fresh page always fits here because w + 2 and
    // h + 2 are at most the page size.
    for (int tries = 0; tries < 2; ++tries) {
        if (!m_pages.empty()) {
            AtlasPage& p = m_pages.back();
            if (p.size == m_pageSize) {
                // The glyph starts a new shelf when it would pass the right edge. For example,
                // penX 250 plus width 10 plus 1 exceeds 256, so the pen moves down by the shelf
                // height plus the gap.
                if (p.penX + w + 1 > p.size) {
                    p.penY += p.shelf + 1;
                    p.penX = 1;
                    p.shelf = 0;
                }
                if (p.penY + h + 1 <= p.size) {
                    *x = p.penX;
                    *y = p.penY;
                    p.penX += w + 1;
                    p.shelf = std::max(p.shelf, h);
                    return static_cast<int>(m_pages.size() - 1);
                }
            }
        }
        if (AddPage(m_pageSize) < 0) return -1;
    }
    return -1;
}

// The glyph is always marked known. The function returns false only when the staging buffer cannot
// grow. A failed load gives a blank glyph with no advance; a failed render, no bitmap or no room
// gives a blank glyph that still advances.
bool Font::Render(uint32_t c, Glyph* g) {
    *g = Glyph{};
    g->known = true;
    const FT_UInt index = FT_Get_Char_Index(m_face, c);               // 0: the face's missing-glyph shape
    if (FT_Load_Glyph(m_face, index, m_loadFlags) != 0) return true;  // nothing to draw, no room taken
    FT_GlyphSlot slot = m_face->glyph;
    if (m_match.syntheticItalic) FT_GlyphSlot_Oblique(slot);
    if (m_match.syntheticBold) FT_GlyphSlot_Embolden(slot);
    // The 26.6 advance is rounded to the nearest pixel: 640 (10.0) and 671 (10.48) both give 10.
    g->advance = static_cast<int32_t>((slot->advance.x + 32) >> 6);
    if (FT_Render_Glyph(slot, m_renderMode) != 0) return true;
    const FT_Bitmap& bm = slot->bitmap;
    const UINT w = bm.width, h = bm.rows;
    if (w == 0 || h == 0) return true;
    UINT x = 0, y = 0;
    const int page = Place(w, h, &x, &y);
    if (page < 0) return true;  // drawn as blank, still advancing
    try {
        m_staging.resize(static_cast<size_t>(w) * h);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int pitch = bm.pitch;
    for (UINT row = 0; row < h; ++row) {
        // With a negative pitch the rows are located counting from the other end of the buffer.
        const uint8_t* src = bm.buffer + (pitch >= 0 ? static_cast<ptrdiff_t>(row) * pitch
                                                     : static_cast<ptrdiff_t>(h - 1 - row) * -pitch);
        uint32_t* dst = m_staging.data() + static_cast<size_t>(row) * w;
        for (UINT col = 0; col < w; ++col) {
            uint32_t coverage;
            // Mono bitmaps hold one bit per pixel, most significant bit first. Grey bitmaps are
            // scaled to 0..255 by their level count, so 256 levels pass through unchanged.
            if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                coverage = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
            else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                coverage = bm.num_grays > 1 ? src[col] * 255u / (bm.num_grays - 1u) : src[col];
            else
                coverage = 0;
            // Coverage goes into alpha over white, so the colour passed to the sprite tints the
            // glyph.
            dst[col] = (coverage << 24) | 0x00FFFFFFu;
        }
    }
    IDirect3DTexture9* texture = m_pages[static_cast<size_t>(page)].texture;
    const RECT area = {static_cast<LONG>(x), static_cast<LONG>(y), static_cast<LONG>(x + w), static_cast<LONG>(y + h)};
    D3DLOCKED_RECT lr{};
    // Only the glyph's own rectangle is locked. If the lock fails, the glyph keeps page -1 and is
    // drawn blank.
    if (FAILED(texture->LockRect(0, &lr, &area, 0))) return true;
    for (UINT row = 0; row < h; ++row)
        std::memcpy(static_cast<uint8_t*>(lr.pBits) + static_cast<size_t>(row) * lr.Pitch,
                    m_staging.data() + static_cast<size_t>(row) * w, static_cast<size_t>(w) * 4);
    texture->UnlockRect(0);
    g->page = static_cast<int16_t>(page);
    g->x = static_cast<uint16_t>(x);
    g->y = static_cast<uint16_t>(y);
    g->w = static_cast<uint16_t>(w);
    g->h = static_cast<uint16_t>(h);
    g->left = static_cast<int16_t>(slot->bitmap_left);
    g->top = static_cast<int16_t>(slot->bitmap_top);
    return true;
}

// A failed render resets the array slot so that a later call retries. References into the
// unordered_map stay valid through rehashing, so the returned pointers survive later insertions.
const Glyph* Font::GlyphOf(uint32_t c) {
    if (c < m_ascii.size()) {
        Glyph& g = m_ascii[c];
        if (!g.known && !Render(c, &g)) {
            g = Glyph{};
            return nullptr;
        }
        return &g;
    }
    auto it = m_glyphs.find(c);
    if (it != m_glyphs.end()) return &it->second;
    Glyph g;
    if (!Render(c, &g)) return nullptr;
    try {
        return &m_glyphs.emplace(c, g).first->second;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Word wrap: a break point is the first space after a non-space. When a non-space character would
// pass maxWidth and a break point exists, the line ends there and the spaces after it are skipped.
// A word wider than the line with no break before it stays whole. For example, with 10-pixel
// characters and maxWidth 50, "ab cd ef" becomes "ab cd" (50) and "ef" (20).
void Font::AddLine(const wchar_t* t, size_t start, size_t end, bool wrap, int maxWidth) {
    if (!wrap) {
        m_lines.push_back({start, end, Width(t, start, end)});
        return;
    }
    constexpr size_t kNone = ~size_t{0};
    size_t lineStart = start, breakAt = kNone;
    int width = 0, widthAtBreak = 0;
    size_t i = start;
    while (i < end) {
        const wchar_t c = t[i];
        if (c == L' ') {
            if (i > lineStart && t[i - 1] != L' ') {
                breakAt = i;
                widthAtBreak = width;
            }
            width += Advance(' ');
            ++i;
            continue;
        }
        const int a = Advance(static_cast<uint32_t>(c));
        if (width + a > maxWidth && breakAt != kNone) {
            m_lines.push_back({lineStart, breakAt, widthAtBreak});
            size_t next = breakAt;
            while (next < end && t[next] == L' ') ++next;
            lineStart = i = next;
            width = 0;
            breakAt = kNone;
            continue;
        }
        width += a;
        ++i;
    }
    m_lines.push_back({lineStart, end, width});
}

// Lines end at \n, at \r and at \r\n counted once, unless DT_SINGLELINE is set. Running the loop
// to i == n emits the last line, so "a\n" gives "a" and an empty line, while empty text gives no
// lines.
void Font::Layout(const wchar_t* t, size_t n, DWORD format, int maxWidth) {
    m_lines.clear();
    if (n == 0) return;
    const bool single = (format & DT_SINGLELINE) != 0;
    const bool wrap = !single && (format & DT_WORDBREAK) && maxWidth > 0;
    size_t start = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && (single || (t[i] != L'\n' && t[i] != L'\r'))) continue;
        AddLine(t, start, i, wrap, maxWidth);
        if (i + 1 < n && t[i] == L'\r' && t[i + 1] == L'\n') ++i;
        start = i + 1;
    }
}

// A null or empty rectangle has width 0, which turns wrapping off.
INT Font::DrawTextW(ID3DXSprite* sprite, const wchar_t* text, INT count, RECT* rect, DWORD format, D3DCOLOR color) {
    if (!text) return 0;
    size_t n = 0;
    if (count < 0)
        n = std::wcslen(text);
    else
        while (n < static_cast<size_t>(count) && text[n]) ++n;
    RECT none = {0, 0, 0, 0};
    // With no rectangle, text is drawn from (0, 0) without clipping, and only a measurement
    // request returns 0.
    if (!rect) {
        if (format & DT_CALCRECT) return 0;
        rect = &none;
        format |= DT_NOCLIP;
    }
    try {
        Layout(text, n, format, rect->right - rect->left);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const int lineHeight = m_metrics.tmHeight;
    const int total = static_cast<int>(m_lines.size()) * lineHeight;
    // A measurement request resizes the rectangle to the widest line and the total height, returns
    // that height and draws nothing.
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : m_lines) widest = std::max(widest, line.width);
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }
    int top = rect->top;
    if (format & DT_VCENTER)
        top = rect->top + FloorDiv2(rect->bottom - rect->top - total);
    else if (format & DT_BOTTOM)
        top = rect->bottom - total;
    // With vertical centring or bottom alignment, the height runs from the rectangle's top to the
    // text's bottom. For example, top 0, bottom 100 and total 40 centred give top 30 and result
    // 70.
    const int result = (format & (DT_VCENTER | DT_BOTTOM)) ? top - rect->top + total : total;
    if (m_lines.empty()) return result;

    // A caller's sprite is drawn into without Begin or End here; the font's own sprite is begun
    // and ended around this call.
    ID3DXSprite* s = sprite ? sprite : m_sprite;
    if (!sprite && FAILED(m_sprite->Begin(D3DXSPRITE_ALPHABLEND))) return 0;
    const bool clip = !(format & DT_NOCLIP);
    bool ok = true;
    for (size_t k = 0; k < m_lines.size() && ok; ++k) {
        const Line& line = m_lines[k];
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + FloorDiv2(rect->right - rect->left - line.width);
        else if (format & DT_RIGHT)
            x = rect->right - line.width;
        // Glyph tops are measured from the baseline, which is the ascent below each line's top.
        const int baseline = top + static_cast<int>(k) * lineHeight + m_metrics.tmAscent;
        for (size_t i = line.start; i < line.end; ++i) {
            uint32_t c = static_cast<uint32_t>(text[i]);
            if (c == '\t') c = ' ';
            if (IsControl(c)) continue;
            const Glyph* g = GlyphOf(c);
            if (!g) continue;
            if (g->page >= 0) {
                int gx = x + g->left, gy = baseline - g->top;
                RECT src = {g->x, g->y, g->x + g->w, g->y + g->h};
                bool visible = true;
                // The glyph box is intersected with the rectangle, and the source rectangle is
                // shifted by the same amount. For example, gx = -3 with left 0 and width 10 draws
                // source columns 3..10 at x 0.
                if (clip) {
                    const int x0 = std::max(gx, rect->left), y0 = std::max(gy, rect->top);
                    const int x1 = std::min(gx + g->w, rect->right), y1 = std::min(gy + g->h, rect->bottom);
                    visible = x1 > x0 && y1 > y0;
                    if (visible) {
                        src.left += x0 - gx;
                        src.top += y0 - gy;
                        src.right = src.left + (x1 - x0);
                        src.bottom = src.top + (y1 - y0);
                        gx = x0;
                        gy = y0;
                    }
                }
                if (visible) {
                    const D3DXVECTOR3 position(static_cast<float>(gx), static_cast<float>(gy), 0.0f);
                    if (FAILED(
                            s->Draw(m_pages[static_cast<size_t>(g->page)].texture, &src, nullptr, &position, color))) {
                        ok = false;
                        break;
                    }
                }
            }
            // Blank glyphs still advance the pen.
            x += g->advance;
        }
    }
    if (!sprite && FAILED(m_sprite->End())) ok = false;
    // A failed Draw or End makes the whole call return 0.
    return ok ? result : 0;
}

}  // namespace

bool FontMatchFace(const wchar_t* face, UINT weight, BOOL italic, FontFaceMatch* match) {
    if (!match) return false;
    std::string family = face ? WideToUtf8(face) : std::string();
    // A null or empty face name falls back to the sans-serif family.
    if (family.empty()) family = "sans-serif";
    std::string error;
    if (!MatchFace(family, weight, italic != FALSE, match, &error)) {
        platform_detail::Trace("FontMatchFace", error, D3DXERR_INVALIDDATA);
        return false;
    }
    return true;
}

HRESULT D3DXCreateFont(IDirect3DDevice9* device, INT height, UINT width, UINT weight, UINT mipLevels, BOOL italic,
                       DWORD charSet, DWORD outputPrecision, DWORD quality, DWORD pitchAndFamily,
                       const wchar_t* faceName, ID3DXFont** font) {
    // *font is cleared first, so every failure leaves it null.
    if (font) *font = nullptr;
    if (!device || !font) return D3DERR_INVALIDCALL;
    if (height > kLargestSize || height < -kLargestSize || width > static_cast<UINT>(kLargestSize)) {
        platform_detail::Trace("D3DXCreateFont",
                               "height " + std::to_string(height) + " / width " + std::to_string(width) +
                                   " is beyond " + std::to_string(kLargestSize) + " pixels",
                               D3DERR_INVALIDCALL);
        return D3DERR_INVALIDCALL;
    }
    D3DXFONT_DESCW desc{};
    desc.Height = height;
    desc.Width = width;
    desc.Weight = weight;
    desc.MipLevels = mipLevels;
    desc.Italic = italic ? TRUE : FALSE;
    desc.CharSet = static_cast<BYTE>(charSet);
    desc.OutputPrecision = static_cast<BYTE>(outputPrecision);
    desc.Quality = static_cast<BYTE>(quality);
    desc.PitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) {
        size_t i = 0;
        // The name is copied to at most LF_FACESIZE - 1 characters and always terminated.
        for (; i + 1 < static_cast<size_t>(LF_FACESIZE) && faceName[i]; ++i) desc.FaceName[i] = faceName[i];
        desc.FaceName[i] = 0;
    }

    std::string family = faceName ? WideToUtf8(faceName) : std::string();
    if (family.empty()) {
        // Without a name, the family comes from the pitch-and-family byte: FF_ROMAN gives serif,
        // FF_MODERN or fixed pitch gives monospace, and anything else gives sans-serif.
        const DWORD kind = pitchAndFamily & 0xF0;
        family = kind == FF_ROMAN                                             ? "serif"
                 : (kind == FF_MODERN || (pitchAndFamily & 3) == FIXED_PITCH) ? "monospace"
                                                                              : "sans-serif";
    }
    FontFaceMatch match;
    std::string error;
    if (!MatchFace(family, weight, italic != FALSE, &match, &error)) {
        platform_detail::Trace("D3DXCreateFont", error, D3DXERR_INVALIDDATA);
        return D3DXERR_INVALIDDATA;
    }
    // The library is acquired only after a face matched. From here on the Font owns that use: it
    // is released directly if allocation fails, or through Release and the destructor if Init
    // fails.
    FT_Library library = AcquireFreeType();
    if (!library) {
        platform_detail::Trace("D3DXCreateFont", "FreeType cannot start", E_FAIL);
        return E_FAIL;
    }
    auto* f = new (std::nothrow) Font(device, library);
    if (!f) {
        ReleaseFreeType();
        return E_OUTOFMEMORY;
    }
    HRESULT hr = f->Init(desc, family, match);
    if (FAILED(hr)) {
        f->Release();
        return hr;
    }
    *font = f;
    return S_OK;
}
