// Device settings matching: from a wish list of settings and a rule per field
// (preserve, closest, ignore) to settings that an enumerated combination
// supports.
#include <algorithm>
#include <cstdlib>

#include "common/enumeration/device_enumeration.h"

namespace {

// Mask of all three vertex-processing creation flags. ValidBehaviorFlags uses it to tell when a
// flag set names no vertex processing at all, so that a default can be added.
constexpr DWORD kVertexProcessingBits =
    D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING | D3DCREATE_SOFTWARE_VERTEXPROCESSING;

// Compares the two values by truth only, so any nonzero BOOL counts as windowed. For example, 1
// and -1 are treated as the same, where a plain == would call them different.
bool SameWindowed(BOOL a, BOOL b) { return (a != FALSE) == (b != FALSE); }

// A combination with no device info counts as lacking hardware transform and lighting. The result
// feeds the preserve filter, the rank and the vertex-processing choice.
bool HasHardwareTnL(const CD3DEnumDeviceSettingsCombo* pCombo) {
    return pCombo->pDeviceInfo != nullptr && (pCombo->pDeviceInfo->Caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
}

// The adapter's current desktop mode; all zero when it cannot be read (or
// there is no adapter object).
D3DDISPLAYMODE DesktopMode(IDirect3D9* pD3D, UINT adapterOrdinal) {
    D3DDISPLAYMODE mode{};
    // On failure the mode is reset to all zero. Callers then get a zero format, size and refresh
    // rate: a zero desktop size becomes a 0x0 full-screen target, and a zero refresh rate makes
    // ValidRefreshRate return 0.
    if (pD3D == nullptr || FAILED(pD3D->GetAdapterDisplayMode(adapterOrdinal, &mode))) mode = D3DDISPLAYMODE{};
    return mode;
}

const CGrowableArray<D3DDISPLAYMODE>* ModesOf(const CD3DEnumDeviceSettingsCombo* pCombo) {
    // Null when the combination has no adapter info. Each caller treats that as an empty mode
    // list.
    return pCombo->pAdapterInfo != nullptr ? &pCombo->pAdapterInfo->displayModeList : nullptr;
}

// Some display mode of the combination's adapter, in its adapter format, has
// this width and height.
bool HasModeOfSize(const CD3DEnumDeviceSettingsCombo* pCombo, UINT width, UINT height) {
    const CGrowableArray<D3DDISPLAYMODE>* modes = ModesOf(pCombo);
    if (modes == nullptr) return false;
    for (int32_t i = 0; i < modes->GetSize(); ++i) {
        const D3DDISPLAYMODE& m = modes->GetAt(i);
        // Only modes in the combination's adapter format count, and the refresh rate is not looked
        // at.
        if (m.Format == pCombo->AdapterFormat && m.Width == width && m.Height == height) return true;
    }
    return false;
}

bool HasModeOfRefresh(const CD3DEnumDeviceSettingsCombo* pCombo, UINT refreshRate) {
    const CGrowableArray<D3DDISPLAYMODE>* modes = ModesOf(pCombo);
    if (modes == nullptr) return false;
    for (int32_t i = 0; i < modes->GetSize(); ++i) {
        const D3DDISPLAYMODE& m = modes->GetAt(i);
        // Any size qualifies here; only the rate must match. A wanted rate of 0 matches only a
        // mode that itself reports 0.
        if (m.Format == pCombo->AdapterFormat && m.RefreshRate == refreshRate) return true;
    }
    return false;
}

// Quality q of a multisample type is valid when q < its count of quality levels.
bool HasMultiSample(const CD3DEnumDeviceSettingsCombo* pCombo, D3DMULTISAMPLE_TYPE type, DWORD quality) {
    // Walks the two parallel lists only up to the shorter one, so lists of unequal length are
    // never read past their end. Example: type 4 listed with 3 levels accepts quality 0 to 2 and
    // rejects 3.
    const int32_t n = std::min(pCombo->multiSampleTypeList.GetSize(), pCombo->multiSampleQualityList.GetSize());
    for (int32_t i = 0; i < n; ++i)
        if (pCombo->multiSampleTypeList[i] == type && pCombo->multiSampleQualityList[i] > quality) return true;
    return false;
}

// The difference is taken in 64 bits, so UINT subtraction cannot wrap. Example: Distance(640, 800)
// = 160.
int64_t Distance(UINT a, UINT b) {
    return a > b ? static_cast<int64_t>(a) - static_cast<int64_t>(b)
                 : static_cast<int64_t>(b) - static_cast<int64_t>(a);
}

// The target the ranking aims at.
FWDeviceSettings BuildOptimalDeviceSettings(IDirect3D9* pD3D, const FWDeviceSettings& in, const FWMatchOptions& mo) {
    // Fields not set below stay zero, for example hDeviceWindow. For each setting, the ignore rule
    // picks a fixed default; preserve and closest both copy the input value.
    FWDeviceSettings opt{};

    opt.AdapterOrdinal = mo.eAdapterOrdinal == FWMT_IGNORE_INPUT ? D3DADAPTER_DEFAULT : in.AdapterOrdinal;
    opt.DeviceType = mo.eDeviceType == FWMT_IGNORE_INPUT ? D3DDEVTYPE_HAL : in.DeviceType;
    opt.pp.Windowed = mo.eWindowed == FWMT_IGNORE_INPUT ? TRUE : in.pp.Windowed;

    // Read after the adapter ordinal is chosen, because the desktop mode belongs to that adapter.
    const D3DDISPLAYMODE desktop = DesktopMode(pD3D, opt.AdapterOrdinal);
    if (mo.eAdapterFormat == FWMT_IGNORE_INPUT) {
        // A windowed target, or a desktop with at least 8 bits per channel, takes the desktop
        // format. A full-screen target on a lower-colour desktop aims at X8R8G8B8 instead.
        if (opt.pp.Windowed || FWColorChannelBits(desktop.Format) >= 8)
            opt.AdapterFormat = desktop.Format;
        else
            opt.AdapterFormat = D3DFMT_X8R8G8B8;
    } else {
        opt.AdapterFormat = in.AdapterFormat;
    }

    // When the rule is not ignore, the whole input flag word is copied, including bits other than
    // vertex processing.
    opt.BehaviorFlags =
        mo.eVertexProcessing == FWMT_IGNORE_INPUT ? D3DCREATE_HARDWARE_VERTEXPROCESSING : in.BehaviorFlags;

    if (mo.eResolution == FWMT_IGNORE_INPUT) {
        if (opt.pp.Windowed) {
            opt.pp.BackBufferWidth = 640;
            opt.pp.BackBufferHeight = 480;
        } else {
            // Full screen aims at the desktop size, which is 0x0 when the desktop mode could not
            // be read.
            opt.pp.BackBufferWidth = desktop.Width;
            opt.pp.BackBufferHeight = desktop.Height;
        }
    } else {
        opt.pp.BackBufferWidth = in.pp.BackBufferWidth;
        opt.pp.BackBufferHeight = in.pp.BackBufferHeight;
    }

    // Depends on AdapterFormat having been set above, so the order of these assignments matters.
    opt.pp.BackBufferFormat = mo.eBackBufferFormat == FWMT_IGNORE_INPUT ? opt.AdapterFormat : in.pp.BackBufferFormat;
    opt.pp.BackBufferCount = mo.eBackBufferCount == FWMT_IGNORE_INPUT ? 2 : in.pp.BackBufferCount;

    if (mo.eMultiSample == FWMT_IGNORE_INPUT) {
        opt.pp.MultiSampleType = D3DMULTISAMPLE_NONE;
        opt.pp.MultiSampleQuality = 0;
    } else {
        opt.pp.MultiSampleType = in.pp.MultiSampleType;
        opt.pp.MultiSampleQuality = in.pp.MultiSampleQuality;
    }

    opt.pp.SwapEffect = mo.eSwapEffect == FWMT_IGNORE_INPUT ? D3DSWAPEFFECT_DISCARD : in.pp.SwapEffect;

    if (mo.eDepthFormat == FWMT_IGNORE_INPUT && mo.eStencilFormat == FWMT_IGNORE_INPUT)
        opt.pp.AutoDepthStencilFormat = FWColorChannelBits(opt.pp.BackBufferFormat) >= 8 ? D3DFMT_D32 : D3DFMT_D16;
    else
        opt.pp.AutoDepthStencilFormat = in.pp.AutoDepthStencilFormat;

    opt.pp.Flags = mo.ePresentFlags == FWMT_IGNORE_INPUT ? D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL : in.pp.Flags;
    // With the rule ignored, the target rate is 0. In RankDeviceCombo that scores only when some
    // mode reports a rate of 0.
    opt.pp.FullScreen_RefreshRateInHz = mo.eRefreshRate == FWMT_IGNORE_INPUT ? 0 : in.pp.FullScreen_RefreshRateInHz;
    opt.pp.PresentationInterval =
        mo.ePresentInterval == FWMT_IGNORE_INPUT ? D3DPRESENT_INTERVAL_DEFAULT : in.pp.PresentationInterval;
    return opt;
}

// False when the combination cannot honour a preserve rule.
bool MatchesPreserveOptions(const CD3DEnumDeviceSettingsCombo* pCombo, const FWDeviceSettings& in,
                            const FWMatchOptions& mo) {
    // Each preserve rule is a hard filter; the closest and ignore rules never reject a combination
    // here.
    if (mo.eAdapterOrdinal == FWMT_PRESERVE_INPUT && pCombo->AdapterOrdinal != in.AdapterOrdinal) return false;
    if (mo.eDeviceType == FWMT_PRESERVE_INPUT && pCombo->DeviceType != in.DeviceType) return false;
    if (mo.eWindowed == FWMT_PRESERVE_INPUT && !SameWindowed(pCombo->Windowed, in.pp.Windowed)) return false;
    if (mo.eAdapterFormat == FWMT_PRESERVE_INPUT && pCombo->AdapterFormat != in.AdapterFormat) return false;

    // Only an input containing the hardware bit demands hardware transform and lighting.
    // Mixed-only or software-only flags pass on any combination.
    if (mo.eVertexProcessing == FWMT_PRESERVE_INPUT && (in.BehaviorFlags & D3DCREATE_HARDWARE_VERTEXPROCESSING) != 0 &&
        !HasHardwareTnL(pCombo))
        return false;

    // The size must exist as a display mode in the adapter format, even for a windowed
    // combination.
    if (mo.eResolution == FWMT_PRESERVE_INPUT && !HasModeOfSize(pCombo, in.pp.BackBufferWidth, in.pp.BackBufferHeight))
        return false;

    if (mo.eBackBufferFormat == FWMT_PRESERVE_INPUT && pCombo->BackBufferFormat != in.pp.BackBufferFormat) return false;

    if (mo.eMultiSample == FWMT_PRESERVE_INPUT &&
        !HasMultiSample(pCombo, in.pp.MultiSampleType, in.pp.MultiSampleQuality))
        return false;

    // D3DFMT_UNKNOWN means no depth-stencil wish, and it skips all three depth and stencil checks
    // below.
    const D3DFORMAT inDS = in.pp.AutoDepthStencilFormat;
    if (mo.eDepthFormat == FWMT_PRESERVE_INPUT && mo.eStencilFormat == FWMT_PRESERVE_INPUT && inDS != D3DFMT_UNKNOWN &&
        !pCombo->depthStencilFormatList.Contains(inDS))
        return false;

    // With depth preserved alone, any listed format with the same depth bit count passes, whatever
    // its stencil bits.
    if (mo.eDepthFormat == FWMT_PRESERVE_INPUT && inDS != D3DFMT_UNKNOWN) {
        bool found = false;
        for (int32_t i = 0; i < pCombo->depthStencilFormatList.GetSize() && !found; ++i)
            found = FWDepthBits(pCombo->depthStencilFormatList[i]) == FWDepthBits(inDS);
        if (!found) return false;
    }

    if (mo.eStencilFormat == FWMT_PRESERVE_INPUT && inDS != D3DFMT_UNKNOWN) {
        bool found = false;
        for (int32_t i = 0; i < pCombo->depthStencilFormatList.GetSize() && !found; ++i)
            found = FWStencilBits(pCombo->depthStencilFormatList[i]) == FWStencilBits(inDS);
        if (!found) return false;
    }

    // Checked against every mode in the adapter format, independent of the preserved size.
    if (mo.eRefreshRate == FWMT_PRESERVE_INPUT && !HasModeOfRefresh(pCombo, in.pp.FullScreen_RefreshRateInHz))
        return false;

    // Requires the exact input interval to be in the combination's list.
    if (mo.ePresentInterval == FWMT_PRESERVE_INPUT && !pCombo->presentIntervalList.Contains(in.pp.PresentationInterval))
        return false;

    return true;
}

// 0.9 less 0.2 per bit of colour-channel difference, never below 0 (single precision).
float FormatSimilarity(D3DFORMAT a, D3DFORMAT b) {
    // Example: a difference of 3 bits gives about 0.9 - 0.6 = 0.3, and 5 bits gives a negative
    // value that is clamped to 0. Equal bit counts in different formats give 0.9, still below the
    // 1.0 of an exact match.
    const int delta = std::abs(static_cast<int>(FWColorChannelBits(a)) - static_cast<int>(FWColorChannelBits(b)));
    const float scale = 0.9f - static_cast<float>(delta) * 0.2f;
    return scale > 0.0f ? scale : 0.0f;
}

// How well a combination fits the target; a single-precision sum whose terms
// are added in a fixed order, so equal combinations get bit-equal ranks.
float RankDeviceCombo(const CD3DEnumDeviceSettingsCombo* pCombo, const FWDeviceSettings& opt,
                      const D3DDISPLAYMODE& desktop) {
    // The small terms add up to at most 8.4 (eight terms of 1.0 and four of 0.1). So a windowed
    // match (10) outweighs all of them together, a device type match (100) outweighs everything
    // below it, and the adapter ordinal (1000) dominates.
    float rank = 0.0f;

    if (pCombo->AdapterOrdinal == opt.AdapterOrdinal) rank += 1000.0f;
    if (pCombo->DeviceType == opt.DeviceType) rank += 100.0f;
    if (pCombo->DeviceType == D3DDEVTYPE_HAL) rank += 0.1f;
    if (SameWindowed(pCombo->Windowed, opt.pp.Windowed)) rank += 10.0f;

    if (pCombo->AdapterFormat == opt.AdapterFormat)
        rank += 1.0f;
    else
        rank += FormatSimilarity(pCombo->AdapterFormat, opt.AdapterFormat);

    // Only full-screen combinations get this bonus. The desktop rule is the same as the one that
    // BuildOptimalDeviceSettings uses for the adapter format.
    if (!pCombo->Windowed) {
        const bool desktopMatch = FWColorChannelBits(desktop.Format) >= 8 ? pCombo->AdapterFormat == desktop.Format
                                                                          : pCombo->AdapterFormat == D3DFMT_X8R8G8B8;
        if (desktopMatch) rank += 0.1f;
    }

    const bool hwTnL = HasHardwareTnL(pCombo);
    // A hardware or mixed wish on a combination with hardware transform and lighting earns 1.0.
    // Hardware transform and lighting earns a further 0.1 whatever the wish.
    if ((opt.BehaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) != 0 && hwTnL)
        rank += 1.0f;
    if (hwTnL) rank += 0.1f;

    if (HasModeOfSize(pCombo, opt.pp.BackBufferWidth, opt.pp.BackBufferHeight)) rank += 1.0f;

    if (pCombo->BackBufferFormat == opt.pp.BackBufferFormat)
        rank += 1.0f;
    else
        rank += FormatSimilarity(pCombo->BackBufferFormat, opt.pp.BackBufferFormat);
    // Equal back-buffer and adapter formats earn a small extra, so that among otherwise equal
    // combinations the one with matching formats wins.
    if (pCombo->BackBufferFormat == pCombo->AdapterFormat) rank += 0.1f;

    // These four terms test the target values, which may be defaults from
    // BuildOptimalDeviceSettings rather than the input.
    if (HasMultiSample(pCombo, opt.pp.MultiSampleType, opt.pp.MultiSampleQuality)) rank += 1.0f;
    if (pCombo->depthStencilFormatList.Contains(opt.pp.AutoDepthStencilFormat)) rank += 1.0f;
    if (HasModeOfRefresh(pCombo, opt.pp.FullScreen_RefreshRateInHz)) rank += 1.0f;
    if (pCombo->presentIntervalList.Contains(opt.pp.PresentationInterval)) rank += 1.0f;

    return rank;
}

// The full-screen display mode nearest to the wanted size (|dw| + |dh|, first
// smallest wins); a windowed combination takes any size.
D3DDISPLAYMODE FindValidResolution(const CD3DEnumDeviceSettingsCombo* pCombo, const D3DDISPLAYMODE& wanted) {
    // A windowed combination returns the wish unchanged, even 0x0.
    if (pCombo->Windowed) return wanted;
    const CGrowableArray<D3DDISPLAYMODE>* modes = ModesOf(pCombo);
    D3DDISPLAYMODE best = wanted;
    bool found = false;
    int64_t bestDistance = 0;
    // When the adapter has no mode in its format, the wish is returned unchanged. Example: a wish
    // of 1000x700 against modes 1024x768 (distance 24 + 68 = 92) and 800x600 (200 + 100 = 300)
    // picks 1024x768.
    for (int32_t i = 0; modes != nullptr && i < modes->GetSize(); ++i) {
        const D3DDISPLAYMODE& m = modes->GetAt(i);
        if (m.Format != pCombo->AdapterFormat) continue;
        const int64_t distance = Distance(m.Width, wanted.Width) + Distance(m.Height, wanted.Height);
        if (!found || distance < bestDistance) {
            best = m;
            bestDistance = distance;
            found = true;
            // Nothing can beat a distance of 0, so the scan stops there.
            if (distance == 0) break;
        }
    }
    return best;
}

// --- the rules of the valid settings: one per setting ---------------------------------

DWORD ValidBehaviorFlags(const CD3DEnumDeviceSettingsCombo* pBest, const FWDeviceSettings& in, FWMATCH_TYPE rule) {
    // The default is hardware vertex processing only when the combination has hardware transform
    // and lighting, otherwise software.
    const bool hwTnL = HasHardwareTnL(pBest);
    const DWORD defaultVP = hwTnL ? D3DCREATE_HARDWARE_VERTEXPROCESSING : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    // Preserve returns the input unchanged; the preserve filter has already required hardware
    // transform and lighting when the hardware bit is set.
    if (rule == FWMT_PRESERVE_INPUT) return in.BehaviorFlags;
    // The ignore rule drops every other input bit and keeps only the default flag.
    if (rule == FWMT_IGNORE_INPUT) return defaultVP;
    DWORD behaviorFlags = in.BehaviorFlags;
    // Closest keeps the non-vertex-processing bits. Hardware or mixed is downgraded to software
    // when the combination lacks hardware transform and lighting. Example: MIXED plus other bits
    // becomes SOFTWARE plus the same other bits.
    if (!hwTnL && (behaviorFlags & (D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING)) != 0) {
        behaviorFlags &= ~(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING);
        behaviorFlags |= D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    }
    if ((behaviorFlags & kVertexProcessingBits) == 0) behaviorFlags |= defaultVP;
    return behaviorFlags;
}

D3DDISPLAYMODE ValidResolution(const CD3DEnumDeviceSettingsCombo* pBest, const FWDeviceSettings& in,
                               const D3DDISPLAYMODE& desktop, FWMATCH_TYPE rule) {
    // Zero-initialised, so a returned wish carries format 0 and refresh rate 0. Callers read only
    // its width and height.
    D3DDISPLAYMODE wanted{};
    if (rule == FWMT_PRESERVE_INPUT || rule == FWMT_CLOSEST_TO_INPUT) {
        wanted.Width = in.pp.BackBufferWidth;
        wanted.Height = in.pp.BackBufferHeight;
        // Preserve returns the input size without searching; the preserve filter has already
        // required a mode of that size.
        if (rule == FWMT_PRESERVE_INPUT) return wanted;
    } else if (pBest->Windowed) {
        wanted.Width = 640;
        wanted.Height = 480;
    } else {
        wanted.Width = desktop.Width;
        wanted.Height = desktop.Height;
    }
    return FindValidResolution(pBest, wanted);
}

UINT ValidBackBufferCount(const FWDeviceSettings& in, FWMATCH_TYPE rule) {
    if (rule == FWMT_PRESERVE_INPUT) return in.pp.BackBufferCount;
    // Example: a count of 0 becomes 1 and 5 becomes 3.
    if (rule == FWMT_CLOSEST_TO_INPUT) return std::clamp<UINT>(in.pp.BackBufferCount, 1, 3);
    return 2;
}

// Multisampling works only with the discard swap effect.
void ValidMultiSample(const CD3DEnumDeviceSettingsCombo* pBest, const FWDeviceSettings& in, FWMATCH_TYPE rule,
                      D3DMULTISAMPLE_TYPE* pType, DWORD* pQuality) {
    *pType = D3DMULTISAMPLE_NONE;
    *pQuality = 0;
    // The test reads the input swap effect, not the one ValidSwapEffect returns. Any other effect
    // leaves no multisampling under every rule.
    if (in.pp.SwapEffect != D3DSWAPEFFECT_DISCARD) return;
    if (rule == FWMT_PRESERVE_INPUT) {
        *pType = in.pp.MultiSampleType;
        *pQuality = in.pp.MultiSampleQuality;
    } else if (rule == FWMT_CLOSEST_TO_INPUT) {
        // The search starts from NONE and takes a listed type only when it is strictly nearer in
        // numeric value. Example: a wish of 3 with 2 and 4 listed takes 2, the first at distance
        // 1. The ignore rule falls through and keeps NONE.
        const int64_t wantedType = in.pp.MultiSampleType;
        const int32_t n = std::min(pBest->multiSampleTypeList.GetSize(), pBest->multiSampleQualityList.GetSize());
        for (int32_t i = 0; i < n; ++i) {
            const D3DMULTISAMPLE_TYPE type = pBest->multiSampleTypeList[i];
            const DWORD levels = pBest->multiSampleQualityList[i];
            if (std::llabs(static_cast<int64_t>(type) - wantedType) <
                std::llabs(static_cast<int64_t>(*pType) - wantedType)) {
                *pType = type;
                // Highest valid quality is levels - 1 (a type reported with no
                // levels still has quality 0).
                *pQuality = levels > 0 ? std::min<DWORD>(levels - 1, in.pp.MultiSampleQuality) : 0;
            }
        }
    }
}

D3DSWAPEFFECT ValidSwapEffect(const FWDeviceSettings& in, FWMATCH_TYPE rule) {
    const D3DSWAPEFFECT swapEffect = in.pp.SwapEffect;
    if (rule == FWMT_PRESERVE_INPUT) return swapEffect;
    // Closest accepts only these three effects; any other value becomes discard, as under the
    // ignore rule.
    if (rule == FWMT_CLOSEST_TO_INPUT &&
        (swapEffect == D3DSWAPEFFECT_DISCARD || swapEffect == D3DSWAPEFFECT_FLIP || swapEffect == D3DSWAPEFFECT_COPY))
        return swapEffect;
    return D3DSWAPEFFECT_DISCARD;
}

// The penalty of a depth or stencil bit count against the wish.
int64_t BitsPenalty(int64_t bits, int64_t inBits, int64_t ignoredWish, FWMATCH_TYPE rule) {
    // A preserve mismatch costs 10000, which outweighs any difference in bit counts.
    if (rule == FWMT_PRESERVE_INPUT) return bits == inBits ? 0 : 10000;
    // The ignore rule measures against a fixed wish; closest measures against the input's bit
    // count.
    if (rule == FWMT_IGNORE_INPUT) return std::llabs(bits - ignoredWish);
    return std::llabs(bits - inBits);
}

// The listed depth-stencil format with the smallest penalty; no automatic
// depth-stencil when the combination lists none.
struct DepthStencilChoice {
    // The defaults mean no automatic depth-stencil when the loop finds no format.
    D3DFORMAT format = D3DFMT_UNKNOWN;
    BOOL bEnable = FALSE;
};

DepthStencilChoice ValidDepthStencil(const CD3DEnumDeviceSettingsCombo* pBest, const FWDeviceSettings& in,
                                     const FWMatchOptions& mo) {
    // Under the ignore rule the depth wish is four times the back buffer's channel bits; 8 bits
    // aim at 32 depth bits. The ignored stencil wish is 0.
    const int64_t backBufferBits = FWColorChannelBits(pBest->BackBufferFormat);
    const int64_t inDepthBits = FWDepthBits(in.pp.AutoDepthStencilFormat);
    const int64_t inStencilBits = FWStencilBits(in.pp.AutoDepthStencilFormat);
    DepthStencilChoice choice;
    // Even a double preserve mismatch (20000) is below this start value, so any listed format is
    // taken. Strict < keeps the first of equal penalties.
    int64_t bestDSRank = 100000;
    for (int32_t i = 0; i < pBest->depthStencilFormatList.GetSize(); ++i) {
        const D3DFORMAT ds = pBest->depthStencilFormatList[i];
        // Example under closest: a wish of 24 depth and 8 stencil bits scores a 16/0 format at 8 +
        // 8 = 16 and a 24/0 format at 0 + 8 = 8, so the latter wins.
        const int64_t rank = BitsPenalty(FWDepthBits(ds), inDepthBits, backBufferBits * 4, mo.eDepthFormat) +
                             BitsPenalty(FWStencilBits(ds), inStencilBits, 0, mo.eStencilFormat);
        if (rank < bestDSRank) {
            bestDSRank = rank;
            choice.format = ds;
            choice.bEnable = TRUE;
        }
    }
    return choice;
}

DWORD ValidPresentFlags(const FWDeviceSettings& in, bool bAutoDepthStencil, FWMATCH_TYPE rule) {
    // The discard-depth-stencil flag is added only when an automatic depth-stencil was chosen.
    const DWORD discard = bAutoDepthStencil ? D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL : 0;
    if (rule == FWMT_PRESERVE_INPUT) return in.pp.Flags;
    if (rule == FWMT_IGNORE_INPUT) return discard;
    // Closest keeps every input flag and adds the discard flag when it applies.
    return in.pp.Flags | discard;
}

// Among the full-screen modes of the chosen size, the rate nearest the wish
// (the desktop's when the input is ignored); 0 in a window.
UINT ValidRefreshRate(const CD3DEnumDeviceSettingsCombo* pBest, const FWDeviceSettings& in,
                      const D3DDISPLAYMODE& desktop, const D3DDISPLAYMODE& mode, FWMATCH_TYPE rule) {
    // A windowed combination always gets 0. Preserve returns the input rate unchecked, since the
    // filter already required a mode with that rate.
    if (pBest->Windowed) return 0;
    if (rule == FWMT_PRESERVE_INPUT) return in.pp.FullScreen_RefreshRateInHz;
    const UINT target = rule == FWMT_CLOSEST_TO_INPUT ? in.pp.FullScreen_RefreshRateInHz : desktop.RefreshRate;
    const CGrowableArray<D3DDISPLAYMODE>* modes = ModesOf(pBest);
    // A target of 0, for example from an unreadable desktop, yields 0 without searching.
    if (target == 0 || modes == nullptr) return 0;
    UINT refreshRate = 0;
    bool found = false;
    int64_t bestDistance = 0;
    for (int32_t i = 0; i < modes->GetSize(); ++i) {
        const D3DDISPLAYMODE& m = modes->GetAt(i);
        if (m.Format != pBest->AdapterFormat || m.Width != mode.Width || m.Height != mode.Height) continue;
        // Example: at 1024x768 with rates 60, 75 and 85, a target of 72 picks 75 (distance 3). If
        // no mode of the chosen size exists in the adapter format, the result is 0.
        const int64_t distance = Distance(m.RefreshRate, target);
        if (!found || distance < bestDistance) {
            refreshRate = m.RefreshRate;
            bestDistance = distance;
            found = true;
            if (distance == 0) break;
        }
    }
    return refreshRate;
}

UINT ValidPresentInterval(const CD3DEnumDeviceSettingsCombo* pBest, const FWDeviceSettings& in, FWMATCH_TYPE rule) {
    if (rule == FWMT_PRESERVE_INPUT) return in.pp.PresentationInterval;
    // Closest keeps the input interval only when the combination lists it; otherwise the default
    // is used.
    if (rule == FWMT_CLOSEST_TO_INPUT && pBest->presentIntervalList.Contains(in.pp.PresentationInterval))
        return in.pp.PresentationInterval;
    return D3DPRESENT_INTERVAL_DEFAULT;
}

// The settings of the chosen combination: each setting by its own rule.
FWDeviceSettings BuildValidDeviceSettings(const FWMatchContext& context, const CD3DEnumDeviceSettingsCombo* pBest,
                                          const FWDeviceSettings& in, const FWMatchOptions& mo) {
    // Read for the chosen combination's adapter, which may differ from the input's.
    const D3DDISPLAYMODE desktop = DesktopMode(context.pD3D, pBest->AdapterOrdinal);
    // Resolved before the refresh rate, which searches modes of this size; the depth-stencil
    // choice likewise comes before the present flags.
    const D3DDISPLAYMODE mode = ValidResolution(pBest, in, desktop, mo.eResolution);
    const DepthStencilChoice depthStencil = ValidDepthStencil(pBest, in, mo);

    FWDeviceSettings valid{};
    valid.AdapterOrdinal = pBest->AdapterOrdinal;
    valid.DeviceType = pBest->DeviceType;
    valid.AdapterFormat = pBest->AdapterFormat;
    valid.BehaviorFlags = ValidBehaviorFlags(pBest, in, mo.eVertexProcessing);
    valid.pp.BackBufferWidth = mode.Width;
    valid.pp.BackBufferHeight = mode.Height;
    valid.pp.BackBufferFormat = pBest->BackBufferFormat;
    valid.pp.BackBufferCount = ValidBackBufferCount(in, mo.eBackBufferCount);
    ValidMultiSample(pBest, in, mo.eMultiSample, &valid.pp.MultiSampleType, &valid.pp.MultiSampleQuality);
    valid.pp.SwapEffect = ValidSwapEffect(in, mo.eSwapEffect);
    // The window handle comes from the context and depends on whether the chosen combination is
    // windowed.
    valid.pp.hDeviceWindow = pBest->Windowed ? context.hWndDeviceWindowed : context.hWndDeviceFullScreen;
    valid.pp.Windowed = pBest->Windowed;
    valid.pp.EnableAutoDepthStencil = depthStencil.bEnable;
    valid.pp.AutoDepthStencilFormat = depthStencil.format;
    valid.pp.Flags = ValidPresentFlags(in, depthStencil.bEnable, mo.ePresentFlags);
    valid.pp.FullScreen_RefreshRateInHz = ValidRefreshRate(pBest, in, desktop, mode, mo.eRefreshRate);
    valid.pp.PresentationInterval = ValidPresentInterval(pBest, in, mo.ePresentInterval);
    return valid;
}

}  // namespace

HRESULT FWFindValidDeviceSettingsIn(const FWMatchContext& context, FWDeviceSettings* pOut, const FWDeviceSettings* pIn,
                                    const FWMatchOptions* pMatchOptions) {
    // These are the only argument checks. A null pIn or pMatchOptions falls back to
    // default-constructed values.
    if (pOut == nullptr) return E_INVALIDARG;
    if (context.pEnumeration == nullptr) return E_INVALIDARG;

    // pOut may be pIn: work on copies.
    const FWDeviceSettings in = pIn != nullptr ? *pIn : FWDeviceSettings{};
    const FWMatchOptions mo = pMatchOptions != nullptr ? *pMatchOptions : FWMatchOptions{};

    // Built once, before the loop, from the input and the rules.
    const FWDeviceSettings optimal = BuildOptimalDeviceSettings(context.pD3D, in, mo);

    const CD3DEnumDeviceSettingsCombo* pBest = nullptr;
    // Every rank is at least 0, so the first combination that passes becomes the best. Strict >
    // keeps the earliest of equal ranks in enumeration order.
    float bestRank = -1.0f;
    CGrowableArray<CD3DEnumAdapterInfo*>* adapters = context.pEnumeration->GetAdapterInfoList();
    for (int32_t iAdapter = 0; iAdapter < adapters->GetSize(); ++iAdapter) {
        const CD3DEnumAdapterInfo* pAdapterInfo = adapters->GetAt(iAdapter);
        // Read once per adapter; used both by the windowed format filter and by the rank's desktop
        // term.
        const D3DDISPLAYMODE desktop = DesktopMode(context.pD3D, pAdapterInfo->AdapterOrdinal);
        for (int32_t iDevice = 0; iDevice < pAdapterInfo->deviceInfoList.GetSize(); ++iDevice) {
            const CD3DEnumDeviceInfo* pDeviceInfo = pAdapterInfo->deviceInfoList[iDevice];
            for (int32_t iCombo = 0; iCombo < pDeviceInfo->deviceSettingsComboList.GetSize(); ++iCombo) {
                const CD3DEnumDeviceSettingsCombo* pCombo = pDeviceInfo->deviceSettingsComboList[iCombo];
                // A window shares the desktop, so only the desktop's format works.
                if (pCombo->Windowed && pCombo->AdapterFormat != desktop.Format) continue;
                // Combinations that break a preserve rule are never ranked.
                if (!MatchesPreserveOptions(pCombo, in, mo)) continue;
                const float rank = RankDeviceCombo(pCombo, optimal, desktop);
                if (rank > bestRank) {
                    bestRank = rank;
                    pBest = pCombo;
                }
            }
        }
    }

    // Returned when every combination was filtered out; pOut is left untouched.
    if (pBest == nullptr) return FWERR_NOCOMPATIBLEDEVICES;

    *pOut = BuildValidDeviceSettings(context, pBest, in, mo);
    return S_OK;
}
