// The scripted adapter table: an adapter object that answers every query from
// a script, and devices that draw nothing and record what they are asked.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "platform/device/device.h"
#include "platform/device/device_core_internal.h"
#include "platform/device/device_internal.h"
#include "platform/window/window.h"

namespace {

using platform_detail::CoreDevice;
using platform_detail::DeviceSetup;

// The selected script with the behaviour and the log of its devices.
struct ScriptedUnit {
    // Results the devices hand back for cooperative-level, reset, present, begin-scene and create
    // calls. PlatformUseScriptedSystem restores its defaults each time a script is selected.
    ScriptedDeviceBehaviour behaviour;
    // Counters and last-seen values written by every ScriptedDevice. devicesAlive is kept across a
    // script change so that devices made under an earlier script still balance their decrement.
    ScriptedDeviceLog log;
    // Null while no script is selected. Each ScriptedD3D holds its own shared reference, so an
    // adapter object goes on answering from the script it was made with after the selection
    // changes or is cleared.
    std::shared_ptr<const ScriptedSystem> script;
} g_scripted;

// Copies at most N-1 bytes and always writes the terminator, so a long string is cut short: for a
// char[8] destination, "scripted adapter" becomes the 7 bytes "scripte" plus '\0'.
template <size_t N>
void CopyText(char (&dest)[N], const std::string& source) {
    const size_t n = std::min(N - 1, source.size());
    std::memcpy(dest, source.data(), n);
    dest[n] = '\0';
}

// Linear search; an empty list contains nothing, so every check against it fails.
bool Contains(const std::vector<D3DFORMAT>& list, D3DFORMAT format) {
    return std::find(list.begin(), list.end(), format) != list.end();
}

// Device that draws nothing. State handling is left to CoreDevice; the Do* and On* hooks here only
// count calls in g_scripted.log or return results taken from g_scripted.behaviour.
class ScriptedDevice final : public CoreDevice {
public:
    // devicesCreated counts every construction, while devicesAlive counts only devices not yet
    // destroyed; the destructor undoes the second. The logged fill mode starts at D3DFILL_SOLID,
    // the Direct3D 9 default, until a render state changes it.
    ScriptedDevice(const DeviceSetup& setup, const D3DPRESENT_PARAMETERS& pp) : CoreDevice(setup) {
        InitPresentParameters(pp);
        ++g_scripted.log.devicesCreated;
        ++g_scripted.log.devicesAlive;
        g_scripted.log.lastPresentParameters = pp;
        g_scripted.log.lastCreation = {setup.adapter, setup.type, setup.focusWindow, setup.behaviorFlags};
        g_scripted.log.fillMode = D3DFILL_SOLID;
    }
    ~ScriptedDevice() override { --g_scripted.log.devicesAlive; }

    // Reports whatever the behaviour holds, with no check of its own, so a test can make the
    // device look in any cooperative state.
    HRESULT TestCooperativeLevel() override { return g_scripted.behaviour.cooperativeLevel; }

    // Fills a back-buffer-sized RGBA image with one repeated pixel. D3DCOLOR is laid out as
    // 0xAARRGGBB, so shifts of 16, 8, 0 and 24 give red, green, blue and alpha: 0x80FF2010 becomes
    // the bytes FF 20 10 80.
    HRESULT ReadBackBuffer(std::vector<uint8_t>* rgba, UINT* width, UINT* height) override {
        if (!rgba || !width || !height) return D3DERR_INVALIDCALL;
        // Nothing is drawn: the image is the last clear colour.
        *width = m_pp.BackBufferWidth;
        *height = m_pp.BackBufferHeight;
        // A zero width or height gives an empty vector, and the fill loop below then does nothing.
        rgba->resize(static_cast<size_t>(*width) * *height * 4);
        const uint8_t px[4] = {static_cast<uint8_t>(m_clear >> 16), static_cast<uint8_t>(m_clear >> 8),
                               static_cast<uint8_t>(m_clear), static_cast<uint8_t>(m_clear >> 24)};
        for (size_t i = 0; i < rgba->size(); i += 4) std::memcpy(rgba->data() + i, px, 4);
        return S_OK;
    }

protected:
    // Every attempt is counted, but the logged present parameters change only when the scripted
    // result is a success. A failure is returned as is; any success code is turned into S_OK.
    HRESULT DoReset(const D3DPRESENT_PARAMETERS& pp) override {
        ++g_scripted.log.resets;
        if (FAILED(g_scripted.behaviour.resetResult)) return g_scripted.behaviour.resetResult;
        g_scripted.log.lastPresentParameters = pp;
        return S_OK;
    }
    // Counted even when the scripted result is a failure. The result is returned unchanged,
    // including a success code other than S_OK.
    HRESULT DoPresent() override {
        ++g_scripted.log.presents;
        return g_scripted.behaviour.presentResult;
    }
    // Unlike presents, scenes are counted only when the scripted begin-scene result succeeds.
    HRESULT DoBeginScene() override {
        if (FAILED(g_scripted.behaviour.beginSceneResult)) return g_scripted.behaviour.beginSceneResult;
        ++g_scripted.log.scenes;
        return S_OK;
    }
    // Every clear is counted, but only one that includes D3DCLEAR_TARGET changes the colour
    // ReadBackBuffer returns; depth- or stencil-only clears leave it as it was.
    HRESULT DoClear(DWORD, const D3DRECT*, DWORD flags, D3DCOLOR color, float, DWORD) override {
        ++g_scripted.log.clears;
        if (flags & D3DCLEAR_TARGET) {
            g_scripted.log.lastClearColor = color;
            m_clear = color;
        }
        return S_OK;
    }
    // The three draw hooks share Drawn. DrawUP takes its vertices from the caller rather than from
    // a bound buffer, so it records first as 0.
    HRESULT DoDraw(D3DPRIMITIVETYPE, UINT count, UINT first) override { return Drawn(first, count); }
    HRESULT DoDrawIndexed(D3DPRIMITIVETYPE, INT, UINT count, UINT first) override { return Drawn(first, count); }
    HRESULT DoDrawUP(D3DPRIMITIVETYPE, UINT count, const void*, UINT) override { return Drawn(0, count); }
    HRESULT DoSetCursorImage(UINT, UINT, const platform_detail::SurfaceImpl&) override {
        ++g_scripted.log.cursorImages;
        return S_OK;
    }
    void DoShowCursor(bool show) override { g_scripted.log.cursorVisible = show; }
    void DoCursorPosition(int x, int y) override { g_scripted.log.cursorPosition = {x, y}; }

    // Keeps the logged fill mode in step with the device's render state; no other render state is
    // logged.
    void OnRenderState(D3DRENDERSTATETYPE state, DWORD value) override {
        if (state == D3DRS_FILLMODE) g_scripted.log.fillMode = value;
    }
    // Reads the fill mode back from the device's whole state rather than from a single changed
    // value.
    void OnAllState() override { g_scripted.log.fillMode = State().rs[D3DRS_FILLMODE]; }

private:
    // The log keeps the latest kDrawRecords draws as a ring. Slot drawCalls % kDrawRecords is
    // overwritten, so with a ring of 8 the ninth draw (drawCalls 8) lands in slot 0. drawCalls
    // itself keeps counting past the ring.
    HRESULT Drawn(UINT first, UINT count) {
        ScriptedDeviceLog& log = g_scripted.log;
        ScriptedDeviceLog::Draw& draw = log.draws[log.drawCalls % ScriptedDeviceLog::kDrawRecords];
        draw.first = first;
        draw.count = count;
        // Records the texture bound to stage 0 at the time of the draw.
        draw.texture0 = State().tex[0];
        ++log.drawCalls;
        return S_OK;
    }
    // Starts at 0, so until a target clear the read-back image is all zero bytes: black with zero
    // alpha.
    D3DCOLOR m_clear = 0;
};

// Adapter object that answers everything from one ScriptedSystem. Adapter ordinals index its
// adapter list, and device-type queries look up the matching ScriptedDeviceType through Find.
class ScriptedD3D final : public IDirect3D9 {
public:
    explicit ScriptedD3D(std::shared_ptr<const ScriptedSystem> script) : m_script(std::move(script)) {}

    UINT GetAdapterCount() override { return static_cast<UINT>(m_script->adapters.size()); }

    // Zeroes the whole identifier first, so every field not copied here (vendor and device ids,
    // driver version, GUID) reads as zero. The flags argument is ignored.
    HRESULT GetAdapterIdentifier(UINT adapter, DWORD, D3DADAPTER_IDENTIFIER9* id) override {
        const ScriptedAdapter* a = Adapter(adapter);
        if (!a || !id) return D3DERR_INVALIDCALL;
        std::memset(id, 0, sizeof(*id));
        CopyText(id->Driver, a->driver);
        CopyText(id->Description, a->description);
        CopyText(id->DeviceName, a->deviceName);
        return S_OK;
    }

    // Counts only modes of the given format. A format the script never lists gives 0, and so does
    // an unknown adapter.
    UINT GetAdapterModeCount(UINT adapter, D3DFORMAT format) override {
        const ScriptedAdapter* a = Adapter(adapter);
        if (!a) return 0;
        return static_cast<UINT>(std::count_if(a->modes.begin(), a->modes.end(),
                                               [format](const D3DDISPLAYMODE& m) { return m.Format == format; }));
    }

    // mode is an index among the modes of this format only, and mode-- == 0 hits on the mode-th
    // match. With MakeTypicalScriptedSystem, X8R8G8B8 with mode 3 gives 800x600 at 75 Hz.
    HRESULT EnumAdapterModes(UINT adapter, D3DFORMAT format, UINT mode, D3DDISPLAYMODE* out) override {
        const ScriptedAdapter* a = Adapter(adapter);
        if (!a || !out) return D3DERR_INVALIDCALL;
        for (const D3DDISPLAYMODE& m : a->modes) {
            if (m.Format != format) continue;
            if (mode-- == 0) {
                *out = m;
                return S_OK;
            }
        }
        // Reached by an index past the last match, or by a format that has no modes.
        return D3DERR_INVALIDCALL;
    }

    // A current mode with zero width counts as unset, and the desktop mode is reported instead.
    HRESULT GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) override {
        const ScriptedAdapter* a = Adapter(adapter);
        if (!a || !out) return D3DERR_INVALIDCALL;
        *out = a->current.Width != 0 ? a->current : a->desktop;
        return S_OK;
    }

    // Succeeds only for an exact triple listed in the type's combos. windowed is normalised so
    // that any non-zero BOOL matches a windowed combo. An unknown adapter gives D3DERR_INVALIDCALL
    // and an unknown type gives D3DERR_NOTAVAILABLE, both from Find.
    HRESULT CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, D3DFORMAT backBufferFormat,
                            BOOL windowed) override {
        const ScriptedDeviceType* t = nullptr;
        HRESULT hr = Find(adapter, type, &t);
        if (FAILED(hr)) return hr;
        for (const ScriptedCombo& c : t->combos)
            if (c.adapterFormat == adapterFormat && c.backBufferFormat == backBufferFormat &&
                c.windowed == (windowed != FALSE))
                return S_OK;
        return D3DERR_NOTAVAILABLE;
    }

    // The adapter format is ignored. Depth-stencil usage checks the depth list. Render-target
    // usage needs a format that some combo uses as back buffer, and also a blendable one when
    // post-shader blending is queried. Any other usage accepts a blendable or a plain texture
    // format. With the typical script, A8R8G8B8 as a render target passes because it is both a
    // combo back buffer and blendable.
    HRESULT CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT, DWORD usage, D3DRESOURCETYPE resourceType,
                              D3DFORMAT checkFormat) override {
        const ScriptedDeviceType* t = nullptr;
        HRESULT hr = Find(adapter, type, &t);
        if (FAILED(hr)) return hr;
        bool ok;
        if (usage & D3DUSAGE_DEPTHSTENCIL) {
            ok = Contains(t->depthStencilFormats, checkFormat);
        } else if (usage & D3DUSAGE_RENDERTARGET) {
            ok = std::any_of(t->combos.begin(), t->combos.end(),
                             [checkFormat](const ScriptedCombo& c) { return c.backBufferFormat == checkFormat; });
            if (ok && (usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING))
                ok = Contains(t->blendableTextureFormats, checkFormat);
        } else if (usage & D3DUSAGE_QUERY_POSTPIXELSHADER_BLENDING) {
            ok = Contains(t->blendableTextureFormats, checkFormat);
        } else {
            ok = Contains(t->blendableTextureFormats, checkFormat) || Contains(t->textureFormats, checkFormat);
        }
        // A depth-stencil format is never granted for a texture resource, even when the depth list
        // holds it.
        if (ok && resourceType == D3DRTYPE_TEXTURE && (usage & D3DUSAGE_DEPTHSTENCIL)) ok = false;
        return ok ? S_OK : D3DERR_NOTAVAILABLE;
    }

    // Clears qualityLevels before any check, so every failure leaves it 0. A listed conflict
    // between a depth format and a sample type refuses first, even when the type is otherwise
    // supported. The windowed flag is ignored.
    HRESULT CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT surfaceFormat, BOOL,
                                       D3DMULTISAMPLE_TYPE multiSample, DWORD* qualityLevels) override {
        if (qualityLevels) *qualityLevels = 0;
        const ScriptedDeviceType* t = nullptr;
        HRESULT hr = Find(adapter, type, &t);
        if (FAILED(hr)) return hr;
        for (const ScriptedDepthConflict& c : t->depthConflicts)
            if (c.depthStencilFormat == surfaceFormat && c.multiSampleType == multiSample) return D3DERR_NOTAVAILABLE;
        for (const ScriptedMultiSample& m : t->multiSample)
            if (m.type == multiSample) {
                if (qualityLevels) *qualityLevels = m.qualityLevels;
                return S_OK;
            }
        return D3DERR_NOTAVAILABLE;
    }

    // The adapter and render-target formats are ignored: any depth format in the list matches.
    HRESULT CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT, D3DFORMAT,
                                   D3DFORMAT depthStencilFormat) override {
        const ScriptedDeviceType* t = nullptr;
        HRESULT hr = Find(adapter, type, &t);
        if (FAILED(hr)) return hr;
        return Contains(t->depthStencilFormats, depthStencilFormat) ? S_OK : D3DERR_NOTAVAILABLE;
    }

    // The scripted caps are copied whole and then stamped with the queried type and ordinal, so a
    // script need not fill in those two fields.
    HRESULT GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS9* caps) override {
        if (!caps) return D3DERR_INVALIDCALL;
        const ScriptedDeviceType* t = nullptr;
        HRESULT hr = Find(adapter, type, &t);
        if (FAILED(hr)) return hr;
        *caps = t->caps;
        caps->DeviceType = type;
        caps->AdapterOrdinal = adapter;
        return S_OK;
    }

    // An ordinal past the script's adapters gives null before the platform is asked; otherwise the
    // ordinal is used as the display index.
    HMONITOR GetAdapterMonitor(UINT adapter) override {
        if (!Adapter(adapter)) return nullptr;
        // A scripted adapter beyond this machine's displays has no monitor.
        return PlatformMonitorOfDisplay(static_cast<int>(adapter));
    }

    // Refusals come in this order: argument check, adapter and type lookup, the type's scripted
    // create result, the global scripted create result, then the vertex-processing flags. Only
    // after all of these pass are the present parameters resolved against the adapter's desktop
    // format. The caller's parameters are overwritten only on success.
    HRESULT CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focusWindow, DWORD behaviorFlags,
                         D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) override {
        HRESULT hr = platform_detail::CheckCreateDeviceArguments(params, device);
        if (FAILED(hr)) return hr;
        const ScriptedDeviceType* t = nullptr;
        hr = Find(adapter, type, &t);
        if (FAILED(hr)) return hr;
        if (FAILED(t->createResult)) return t->createResult;
        if (FAILED(g_scripted.behaviour.createResult)) return g_scripted.behaviour.createResult;
        if (hr = platform_detail::CheckVertexProcessing(behaviorFlags); FAILED(hr)) return hr;
        DeviceSetup setup{
            this, adapter, type, focusWindow, behaviorFlags, t->caps, m_script->adapters[adapter].desktop.Format};
        setup.caps.DeviceType = type;
        setup.caps.AdapterOrdinal = adapter;
        D3DPRESENT_PARAMETERS pp;
        hr = platform_detail::ResolvePresentParameters(*params, focusWindow, setup.desktopFormat, &pp);
        if (FAILED(hr)) return hr;
        // The device gets setup's copy of the caps, stamped in the same way as in GetDeviceCaps.
        auto* d = new (std::nothrow) ScriptedDevice(setup, pp);
        if (!d) return E_OUTOFMEMORY;
        *params = pp;
        *device = d;
        return S_OK;
    }

private:
    // Every public method goes through this; an ordinal past the script's adapters gives null.
    const ScriptedAdapter* Adapter(UINT adapter) const {
        return adapter < m_script->adapters.size() ? &m_script->adapters[adapter] : nullptr;
    }
    // An unknown adapter gives D3DERR_INVALIDCALL, but a known adapter without that device type
    // gives D3DERR_NOTAVAILABLE. *out is written only on success.
    HRESULT Find(UINT adapter, D3DDEVTYPE type, const ScriptedDeviceType** out) const {
        const ScriptedAdapter* a = Adapter(adapter);
        if (!a) return D3DERR_INVALIDCALL;
        for (const ScriptedDeviceType& t : a->deviceTypes)
            if (t.type == type) {
                *out = &t;
                return S_OK;
            }
        return D3DERR_NOTAVAILABLE;
    }

    std::shared_ptr<const ScriptedSystem> m_script;
};

}  // namespace

// Selecting a script copies it into a new shared object, so later edits to the caller's
// ScriptedSystem reach no adapter object. Selecting also clears behaviour and log. Passing null
// only drops the selection and leaves behaviour and log as they are.
void PlatformUseScriptedSystem(const ScriptedSystem* script) {
    if (script) {
        g_scripted.script = std::make_shared<const ScriptedSystem>(*script);
        g_scripted.behaviour = ScriptedDeviceBehaviour{};
        // devicesAlive is carried over so that devices still alive from an earlier script
        // decrement a count that includes them, rather than driving it below zero.
        const int alive = g_scripted.log.devicesAlive;
        g_scripted.log = ScriptedDeviceLog{};
        g_scripted.log.devicesAlive = alive;
    } else {
        g_scripted.script.reset();
    }
}

bool PlatformUsingScriptedSystem() { return g_scripted.script != nullptr; }
// Both return references into the single global state. A script change assigns into these same
// objects, so a reference stays valid across it.
ScriptedDeviceBehaviour& PlatformScriptedBehaviour() { return g_scripted.behaviour; }
ScriptedDeviceLog& PlatformScriptedLog() { return g_scripted.log; }

// Returns null both when no script is selected and when allocation fails.
IDirect3D9* platform_detail::CreateScriptedDirect3D() {
    if (!g_scripted.script) return nullptr;
    return new (std::nothrow) ScriptedD3D(g_scripted.script);
}

// Matches on the exact device name, and the first adapter with that name wins. width and height
// are written only when a match is found.
bool platform_detail::ScriptedDisplayDesktopSize(const char* deviceName, UINT* width, UINT* height) {
    if (!g_scripted.script) return false;
    for (const ScriptedAdapter& adapter : g_scripted.script->adapters) {
        if (adapter.deviceName != deviceName) continue;
        *width = adapter.desktop.Width;
        *height = adapter.desktop.Height;
        return true;
    }
    return false;
}

// Builds one adapter with a 1280x1024 desktop and 14 X8R8G8B8 modes (seven sizes at 60 and 75 Hz),
// and one HAL device type with four combos and a single multisample entry.
ScriptedSystem MakeTypicalScriptedSystem() {
    ScriptedAdapter adapter;
    adapter.description = "Scripted Adapter";
    adapter.driver = "scripted";
    adapter.deviceName = "DISPLAY1";
    adapter.desktop = {1280, 1024, 60, D3DFMT_X8R8G8B8};
    const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}, {1152, 864}, {1280, 720}, {1280, 960}, {1280, 1024}};
    for (const auto& s : sizes)
        for (UINT rate : {60u, 75u}) adapter.modes.push_back({s[0], s[1], rate, D3DFMT_X8R8G8B8});

    ScriptedDeviceType hal;
    hal.type = D3DDEVTYPE_HAL;
    D3DCAPS9& caps = hal.caps;
    caps.DevCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.VertexShaderVersion = D3DVS_VERSION(3, 0);
    caps.PixelShaderVersion = D3DPS_VERSION(3, 0);
    caps.PresentationIntervals = D3DPRESENT_INTERVAL_IMMEDIATE | D3DPRESENT_INTERVAL_ONE;
    caps.CursorCaps = D3DCURSORCAPS_COLOR;
    caps.MaxTextureWidth = 4096;
    caps.MaxTextureHeight = 4096;
    caps.MaxTextureBlendStages = 8;
    caps.MaxSimultaneousTextures = 8;
    caps.MaxStreams = 16;
    caps.MaxPrimitiveCount = 0xFFFFFF;
    caps.MaxVertexIndex = 0xFFFFFF;
    caps.NumSimultaneousRTs = 1;
    hal.createResult = S_OK;
    // X8R8G8B8 and A8R8G8B8 back buffers on an X8R8G8B8 adapter, each in both fullscreen and
    // windowed form.
    for (bool windowed : {false, true}) {
        hal.combos.push_back({D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, windowed});
        hal.combos.push_back({D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8, windowed});
    }
    hal.blendableTextureFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};
    hal.depthStencilFormats = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};
    // Only D3DMULTISAMPLE_NONE is listed, with one quality level, so any real multisample type is
    // reported as not available.
    hal.multiSample = {{D3DMULTISAMPLE_NONE, 1}};
    adapter.deviceTypes.push_back(hal);

    ScriptedSystem system;
    system.adapters.push_back(adapter);
    return system;
}
