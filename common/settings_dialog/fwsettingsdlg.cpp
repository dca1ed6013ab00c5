// The device settings dialog: its controls, the cascade that keeps them
// consistent with the enumeration, and applying the chosen settings.
#include "common/settings_dialog/fwsettingsdlg.h"

#include <cmath>
#include <cstdint>
#include <cwchar>

#include "common/core/fw.h"
#include "common/enumeration/device_enumeration.h"
#include "platform/d3dx/d3dx_font.h"
#include "platform/window/window.h"

namespace {

// Combo data carry 32-bit values.
void* ToData(UINT value) { return reinterpret_cast<void*>(static_cast<uintptr_t>(value)); }
// Reverses ToData. The value passes through uintptr_t, so a UINT put in comes back unchanged on
// 32- and 64-bit builds alike.
UINT FromData(void* pData) { return static_cast<UINT>(reinterpret_cast<uintptr_t>(pData)); }

// Resolutions travel as one value: width in the low 16 bits, height in the high.
UINT ResolutionData(UINT width, UINT height) { return (width & 0xFFFF) | ((height & 0xFFFF) << 16); }

// Adds an item unless one with the same text is there already.
void AddItemOnce(CFWComboBox* pComboBox, const wchar_t* strText, UINT data) {
    // Items are told apart by their text. Several display modes that differ only in refresh rate
    // give a single resolution item, and that item keeps the data of the first mode added.
    if (!pComboBox->ContainsItem(strText)) pComboBox->AddItem(strText, ToData(data));
}

// The data of the selected item; false when nothing is selected.
bool GetSelected(CFWComboBox* pComboBox, UINT* pValue) {
    // Every cascade handler starts with this call. An empty combo makes the handler return E_FAIL,
    // which stops the cascade at that control.
    if (pComboBox->GetSelectedItem() == nullptr) return false;
    *pValue = FromData(pComboBox->GetSelectedData());
    return true;
}

// Used for both the combo text and, through AddItemOnce, for deduplicating device types.
const wchar_t* DeviceTypeText(D3DDEVTYPE type) {
    switch (type) {
        case D3DDEVTYPE_HAL:
            return L"D3DDEVTYPE_HAL";
        case D3DDEVTYPE_SW:
            return L"D3DDEVTYPE_SW";
        case D3DDEVTYPE_REF:
            return L"D3DDEVTYPE_REF";
        default:
            return L"Unknown devType";
    }
}

// The table is indexed by the enum value. D3DMULTISAMPLE_NONE is 0, NONMASKABLE is 1, and
// D3DMULTISAMPLE_n_SAMPLES is n, so the table has 17 entries.
const wchar_t* MultisampleTypeText(D3DMULTISAMPLE_TYPE type) {
    static const wchar_t* const kNames[] = {
        L"D3DMULTISAMPLE_NONE",       L"D3DMULTISAMPLE_NONMASKABLE", L"D3DMULTISAMPLE_2_SAMPLES",
        L"D3DMULTISAMPLE_3_SAMPLES",  L"D3DMULTISAMPLE_4_SAMPLES",   L"D3DMULTISAMPLE_5_SAMPLES",
        L"D3DMULTISAMPLE_6_SAMPLES",  L"D3DMULTISAMPLE_7_SAMPLES",   L"D3DMULTISAMPLE_8_SAMPLES",
        L"D3DMULTISAMPLE_9_SAMPLES",  L"D3DMULTISAMPLE_10_SAMPLES",  L"D3DMULTISAMPLE_11_SAMPLES",
        L"D3DMULTISAMPLE_12_SAMPLES", L"D3DMULTISAMPLE_13_SAMPLES",  L"D3DMULTISAMPLE_14_SAMPLES",
        L"D3DMULTISAMPLE_15_SAMPLES", L"D3DMULTISAMPLE_16_SAMPLES",
    };
    // The value is unsigned, so anything above 16 fails the bound test and gets the fallback text
    // instead of reading past the table. For example, 4 gives "D3DMULTISAMPLE_4_SAMPLES".
    const UINT index = static_cast<UINT>(type);
    return index < sizeof(kNames) / sizeof(kNames[0]) ? kNames[index] : L"Unknown Multisample Type";
}

// The flag is compared whole. A flag word with two bits set would get the unknown text, which is
// why callers pass the single bit picked by FirstVertexProcessing.
const wchar_t* VertexProcessingText(DWORD flag) {
    switch (flag) {
        case D3DCREATE_SOFTWARE_VERTEXPROCESSING:
            return L"Software vertex processing";
        case D3DCREATE_HARDWARE_VERTEXPROCESSING:
            return L"Hardware vertex processing";
        case D3DCREATE_PUREDEVICE:
            return L"Pure hardware vertex processing";
        case D3DCREATE_MIXED_VERTEXPROCESSING:
            return L"Mixed vertex processing";
        default:
            return L"Unknown vertex processing type";
    }
}

// These four bits are cleared together before the chosen one is set in OnVertexProcessingChanged,
// so that only one vertex-processing choice stays in the behaviour flags.
constexpr DWORD kVertexProcessingBits = D3DCREATE_PUREDEVICE | D3DCREATE_SOFTWARE_VERTEXPROCESSING |
                                        D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MIXED_VERTEXPROCESSING;

// The first vertex-processing bit of the flags in the given order (0: none).
DWORD FirstVertexProcessing(DWORD flags, const DWORD (&order)[4]) {
    // The first bit of the order that is present wins. For example, flags PUREDEVICE|HARDWARE give
    // PUREDEVICE under either order.
    for (DWORD bit : order)
        if ((flags & bit) != 0) return bit;
    return 0;
}
// Refresh uses this order. When both the software and hardware bits are set, it shows hardware.
constexpr DWORD kPureHardwareSoftwareMixed[4] = {D3DCREATE_PUREDEVICE, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING};
// The cascade (OnBackBufferFormatChanged) uses this order. When both bits are set, it selects
// software.
constexpr DWORD kPureSoftwareHardwareMixed[4] = {D3DCREATE_PUREDEVICE, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                                 D3DCREATE_HARDWARE_VERTEXPROCESSING, D3DCREATE_MIXED_VERTEXPROCESSING};

// The text is "W by H", for example "800 by 600". The data is ResolutionData(800, 600) = 800 +
// (600 << 16) = 39322400, which OnResolutionChanged splits back with LOWORD and HIWORD.
void AddResolution(CFWComboBox* pComboBox, UINT width, UINT height) {
    wchar_t strText[50];
    // swprintf with a count of 50 truncates rather than overrunning the buffer.
    std::swprintf(strText, 50, L"%d by %d", static_cast<int>(width), static_cast<int>(height));
    AddItemOnce(pComboBox, strText, ResolutionData(width, height));
}

void AddRefreshRate(CFWComboBox* pComboBox, UINT rate) {
    wchar_t strText[50];
    // A rate of 0 (the rate kept for windowed settings and the adapter default) is shown as
    // "Default Rate" but still carries data 0.
    if (rate == 0)
        std::wcscpy(strText, L"Default Rate");
    else
        std::swprintf(strText, 50, L"%d Hz", static_cast<int>(rate));
    AddItemOnce(pComboBox, strText, rate);
}

// Quality levels are listed as plain numbers. OnMultisampleTypeChanged adds 0 to n-1 for a type
// with n levels.
void AddMultisampleQuality(CFWComboBox* pComboBox, DWORD quality) {
    wchar_t strText[50];
    std::swprintf(strText, 50, L"%d", static_cast<int>(quality));
    AddItemOnce(pComboBox, strText, quality);
}

// The format's enum value is the item data, so SetSelectedByData can match it against a D3DFORMAT
// cast to UINT.
void AddFormat(CFWComboBox* pComboBox, D3DFORMAT format) {
    AddItemOnce(pComboBox, FWD3DFormatToString(format, true), static_cast<UINT>(format));
}

// Searches the combination's conflict list linearly. A depth/stencil format and a multisample type
// conflict only when both match the same entry.
bool HasDSMSConflict(const CD3DEnumDeviceSettingsCombo* pCombo, D3DFORMAT dsFormat, D3DMULTISAMPLE_TYPE msType) {
    for (int i = 0; i < pCombo->DSMSConflictList.GetSize(); ++i) {
        const CD3DEnumDSMSConflict& conflict = pCombo->DSMSConflictList[i];
        if (conflict.DSFormat == dsFormat && conflict.MSType == msType) return true;
    }
    return false;
}

}  // namespace

CD3DSettingsDlg::CD3DSettingsDlg() = default;

// The destructor releases the state block through the same path as a lost device, so it is freed
// even without an OnLostDevice call.
CD3DSettingsDlg::~CD3DSettingsDlg() { OnLostDevice(); }

// --- set-up and device events ----------------------------------------------------------------

void CD3DSettingsDlg::Init(CFWDialogResourceManager* pManager) {
    // After the assert, a null manager returns before CreateControls, so no controls exist in that
    // case. The same holds for the two overloads below.
    FW_ASSERT(pManager);
    if (pManager == nullptr) return;
    m_Dialog.Init(pManager, false);
    CreateControls();
}

void CD3DSettingsDlg::Init(CFWDialogResourceManager* pManager, const wchar_t* szControlTextureFileName) {
    FW_ASSERT(pManager);
    if (pManager == nullptr) return;
    m_Dialog.Init(pManager, false, szControlTextureFileName);
    CreateControls();
}

void CD3DSettingsDlg::Init(CFWDialogResourceManager* pManager, const wchar_t* pszControlTextureResourceName,
                           HMODULE hModule) {
    FW_ASSERT(pManager);
    if (pManager == nullptr) return;
    m_Dialog.Init(pManager, false, pszControlTextureResourceName, hModule);
    CreateControls();
}

// The controls are laid out at fixed pixel positions. Their IDs are what OnEvent switches on and
// what the cascade uses to look up each combo.
void CD3DSettingsDlg::CreateControls() {
    m_Dialog.EnableKeyboardInput(true);
    // Font 1 is the large bold font that the title below switches to.
    m_Dialog.SetFont(0, L"Arial", 15, FW_NORMAL);
    m_Dialog.SetFont(1, L"Arial", 28, FW_BOLD);

    // Labels are right-aligned against their controls.
    m_Dialog.GetDefaultElement(FW_CONTROL_STATIC, 0)->dwTextFormat = DT_RIGHT | DT_VCENTER;

    CFWStatic* pTitle = nullptr;
    // The title's pointer comes back through the last argument. It stays null, and the styling is
    // skipped, if the static could not be added.
    m_Dialog.AddStatic(-1, L"Direct3D Settings", 10, 5, 400, 50, false, &pTitle);
    if (pTitle != nullptr) {
        CFWElement* pElement = pTitle->GetElement(0);
        pElement->iFont = 1;
        pElement->dwTextFormat = DT_TOP | DT_LEFT;
    }

    CFWComboBox* pComboBox = nullptr;

    m_Dialog.AddStatic(-1, L"Display Adapter", 10, 50, 180, 23);
    m_Dialog.AddComboBox(FWSETTINGSDLG_ADAPTER, 200, 50, 300, 23);
    m_Dialog.AddStatic(-1, L"Render Device", 10, 75, 180, 23);
    m_Dialog.AddComboBox(FWSETTINGSDLG_DEVICE_TYPE, 200, 75, 300, 23);

    // Both radio buttons share one group, so checking one unchecks the other (see
    // SetWindowedRadio).
    m_Dialog.AddRadioButton(FWSETTINGSDLG_WINDOWED, FWSETTINGSDLG_WINDOWED_GROUP, L"Windowed", 240, 105, 300, 16);
    m_Dialog.AddCheckBox(FWSETTINGSDLG_DEVICECLIP, L"Clip to device when window spans across multiple monitors", 250,
                         126, 400, 16);
    m_Dialog.AddRadioButton(FWSETTINGSDLG_FULLSCREEN, FWSETTINGSDLG_WINDOWED_GROUP, L"Full Screen", 240, 147, 300, 16);

    m_Dialog.AddStatic(FWSETTINGSDLG_ADAPTER_FORMAT_LABEL, L"Adapter Format", 10, 180, 180, 23);
    m_Dialog.AddComboBox(FWSETTINGSDLG_ADAPTER_FORMAT, 200, 180, 300, 23);
    m_Dialog.AddStatic(FWSETTINGSDLG_RESOLUTION_LABEL, L"Resolution", 10, 205, 180, 23);
    // This combo is fetched through the output pointer to shorten its drop-down list. Resolution
    // lists can be long.
    m_Dialog.AddComboBox(FWSETTINGSDLG_RESOLUTION, 200, 205, 200, 23, 0, false, &pComboBox);
    if (pComboBox != nullptr) pComboBox->SetDropHeight(106);
    m_Dialog.AddCheckBox(FWSETTINGSDLG_RESOLUTION_SHOW_ALL, L"Show All Aspect Ratios", 420, 205, 200, 23, false);
    m_Dialog.AddStatic(FWSETTINGSDLG_REFRESH_RATE_LABEL, L"Refresh Rate", 10, 230, 180, 23);
    m_Dialog.AddComboBox(FWSETTINGSDLG_REFRESH_RATE, 200, 230, 300, 23);

    m_Dialog.AddStatic(-1, L"Back Buffer Format", 10, 265, 180, 23);
    m_Dialog.AddComboBox(FWSETTINGSDLG_BACK_BUFFER_FORMAT, 200, 265, 300, 23);
    m_Dialog.AddStatic(-1, L"Depth/Stencil Format", 10, 290, 180, 23);
    m_Dialog.AddComboBox(FWSETTINGSDLG_DEPTH_STENCIL, 200, 290, 300, 23);
    m_Dialog.AddStatic(-1, L"Multisample Type", 10, 315, 180, 23);
    m_Dialog.AddComboBox(FWSETTINGSDLG_MULTISAMPLE_TYPE, 200, 315, 300, 23);
    m_Dialog.AddStatic(-1, L"Multisample Quality", 10, 340, 180, 23);
    m_Dialog.AddComboBox(FWSETTINGSDLG_MULTISAMPLE_QUALITY, 200, 340, 300, 23);
    m_Dialog.AddStatic(-1, L"Vertex Processing", 10, 365, 180, 23);
    m_Dialog.AddComboBox(FWSETTINGSDLG_VERTEX_PROCESSING, 200, 365, 300, 23);
    m_Dialog.AddStatic(-1, L"Vertical Sync", 10, 390, 180, 23);
    m_Dialog.AddComboBox(FWSETTINGSDLG_PRESENT_INTERVAL, 200, 390, 300, 23);

    m_Dialog.AddButton(FWSETTINGSDLG_OK, L"OK", 230, 435, 73, 31);
    m_Dialog.AddButton(FWSETTINGSDLG_CANCEL, L"Cancel", 315, 435, 73, 31, 0, true);
}

HRESULT CD3DSettingsDlg::OnCreateDevice(IDirect3DDevice9* pd3dDevice) {
    // A null device is reported as E_INVALIDARG and the event callback is not installed, so the
    // controls would not respond.
    if (pd3dDevice == nullptr)
        return FWTrace(FW_TRACE_FILE, static_cast<DWORD>(__LINE__), E_INVALIDARG, L"CD3DSettingsDlg::OnCreatedDevice",
                       true);
    // The dialog passes `this` back as the user context. StaticOnEvent casts it to reach the
    // member handler.
    m_Dialog.SetCallback(StaticOnEvent, this);
    return S_OK;
}

HRESULT CD3DSettingsDlg::OnResetDevice() {
    // The dialog is stretched to the whole back buffer every time the device is reset, so it
    // follows resolution changes.
    const D3DSURFACE_DESC* pDesc = FWGetBackBufferSurfaceDesc();
    m_Dialog.SetLocation(0, 0);
    m_Dialog.SetSize(static_cast<int>(pDesc->Width), static_cast<int>(pDesc->Height));
    m_Dialog.SetBackgroundColors(D3DCOLOR_ARGB(255, 98, 138, 206), D3DCOLOR_ARGB(255, 54, 105, 192),
                                 D3DCOLOR_ARGB(255, 54, 105, 192), D3DCOLOR_ARGB(255, 10, 73, 179));

    IDirect3DDevice9* pd3dDevice = FWGetD3DDevice();
    if (pd3dDevice == nullptr) return E_FAIL;
    // The previous block is released first, so recording it again on each reset does not leak.
    SAFE_RELEASE(m_pStateBlock);
    // Only the fill-mode state set between Begin and EndStateBlock is recorded. Capture and Apply
    // in OnRender therefore save and restore just that state.
    HRESULT hr = pd3dDevice->BeginStateBlock();
    if (FAILED(hr)) return hr;
    pd3dDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    return pd3dDevice->EndStateBlock(&m_pStateBlock);
}

// Releases the state block, because it belongs to the device being lost. OnResetDevice records it
// again.
void CD3DSettingsDlg::OnLostDevice() { SAFE_RELEASE(m_pStateBlock); }

void CD3DSettingsDlg::OnDestroyDevice() {}

// --- drawing and messages --------------------------------------------------------------------

HRESULT CD3DSettingsDlg::OnRender(float fElapsedTime) {
    IDirect3DDevice9* pd3dDevice = FWGetD3DDevice();
    if (pd3dDevice == nullptr) return E_FAIL;

    // The dialog covers the whole back buffer: nothing of the scene shows.
    pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00003F3F, 1.0f, 0);
    // A failed BeginScene is not reported to the caller. The frame simply shows the cleared
    // colour.
    if (FAILED(pd3dDevice->BeginScene())) return S_OK;

    // Whatever fill mode the application left, the dialog draws solid.
    if (m_pStateBlock != nullptr) m_pStateBlock->Capture();
    pd3dDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    m_Dialog.OnRender(fElapsedTime);
    if (m_pStateBlock != nullptr) m_pStateBlock->Apply();

    pd3dDevice->EndScene();
    return S_OK;
}

LRESULT CD3DSettingsDlg::MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    m_Dialog.MsgProc(hWnd, uMsg, wParam, lParam);
    // The dialog sees every message first. F2 then closes the dialog, and the return value is
    // always 0.
    if (uMsg == WM_KEYDOWN && wParam == VK_F2) SetActive(false);
    return 0;
}

// Activating the dialog always reloads it from the live device settings, so edits left from an
// earlier cancel are discarded.
void CD3DSettingsDlg::SetActive(bool bActive) {
    m_bActive = bActive;
    if (bActive) Refresh();
}

// --- refresh ---------------------------------------------------------------------------------

HRESULT CD3DSettingsDlg::Refresh() {
    // The cascade edits only this copy. The device changes only when OK calls ApplySettings.
    m_DeviceSettings = FWGetDeviceSettings();
    const FWDeviceSettings& s = m_DeviceSettings;

    // The current values first, so that every control shows something even
    // when the lookups below fail.
    AddItemOnce(m_Dialog.GetComboBox(FWSETTINGSDLG_DEVICE_TYPE), DeviceTypeText(s.DeviceType),
                static_cast<UINT>(s.DeviceType));
    // These single items stand in until the cascade below clears each combo and refills it from
    // the enumeration.
    AddFormat(m_Dialog.GetComboBox(FWSETTINGSDLG_ADAPTER_FORMAT), s.AdapterFormat);
    AddResolution(m_Dialog.GetComboBox(FWSETTINGSDLG_RESOLUTION), s.pp.BackBufferWidth, s.pp.BackBufferHeight);
    AddRefreshRate(m_Dialog.GetComboBox(FWSETTINGSDLG_REFRESH_RATE), s.pp.FullScreen_RefreshRateInHz);
    AddFormat(m_Dialog.GetComboBox(FWSETTINGSDLG_BACK_BUFFER_FORMAT), s.pp.BackBufferFormat);
    AddFormat(m_Dialog.GetComboBox(FWSETTINGSDLG_DEPTH_STENCIL), s.pp.AutoDepthStencilFormat);
    AddItemOnce(m_Dialog.GetComboBox(FWSETTINGSDLG_MULTISAMPLE_TYPE), MultisampleTypeText(s.pp.MultiSampleType),
                static_cast<UINT>(s.pp.MultiSampleType));
    AddMultisampleQuality(m_Dialog.GetComboBox(FWSETTINGSDLG_MULTISAMPLE_QUALITY), s.pp.MultiSampleQuality);
    // The behaviour flags may hold more than one bit, so one bit is picked for display.
    const DWORD vp = FirstVertexProcessing(s.BehaviorFlags, kPureHardwareSoftwareMixed);
    AddItemOnce(m_Dialog.GetComboBox(FWSETTINGSDLG_VERTEX_PROCESSING), VertexProcessingText(vp), vp);
    SetWindowedRadio(s.pp.Windowed != FALSE);
    m_Dialog.GetCheckBox(FWSETTINGSDLG_DEVICECLIP)->SetChecked((s.pp.Flags & D3DPRESENTFLAG_DEVICECLIP) != 0);

    CD3DEnumeration* pEnum = FWPrepareEnumeration();
    // Without an enumerated combination for the current settings, Refresh stops here and the
    // controls keep the placeholder items added above.
    if (GetCurrentDeviceSettingsCombo() == nullptr)
        return FWTrace(FW_TRACE_FILE, static_cast<DWORD>(__LINE__), E_INVALIDARG, L"GetDeviceSettingsCombo", true);

    CGrowableArray<CD3DEnumAdapterInfo*>* pAdapterInfoList = pEnum->GetAdapterInfoList();
    if (pAdapterInfoList->GetSize() == 0)
        return FWTrace(FW_TRACE_FILE, static_cast<DWORD>(__LINE__), FWERR_NOCOMPATIBLEDEVICES,
                       L"CD3DSettingsDlg::OnCreatedDevice", true);

    CFWComboBox* pAdapterCombo = m_Dialog.GetComboBox(FWSETTINGSDLG_ADAPTER);
    // The adapter list is rebuilt from the enumeration each time, with the adapter ordinal as the
    // data of each item.
    pAdapterCombo->RemoveAllItems();
    for (int i = 0; i < pAdapterInfoList->GetSize(); ++i) {
        CD3DEnumAdapterInfo* pAdapterInfo = pAdapterInfoList->GetAt(i);
        AddItemOnce(pAdapterCombo, pAdapterInfo->szUniqueDescription, pAdapterInfo->AdapterOrdinal);
    }
    pAdapterCombo->SetSelectedByData(ToData(s.AdapterOrdinal));

    // Starts the cascade that fills every dependent combo in turn. Its result is what Refresh
    // returns.
    HRESULT hr = OnAdapterChanged();
    // Stores the time of this refresh on the dialog class.
    CFWDialog::SetRefreshTime(static_cast<float>(FWGetTime()));
    return hr;
}

// The current settings are used as a key of five values: adapter, device type, adapter format,
// back buffer format and windowed. The result is null when the enumeration is missing or nothing
// matches.
CD3DEnumDeviceSettingsCombo* CD3DSettingsDlg::GetCurrentDeviceSettingsCombo() {
    CD3DEnumeration* pEnum = FWPrepareEnumeration();
    if (pEnum == nullptr) return nullptr;
    const FWDeviceSettings& s = m_DeviceSettings;
    return pEnum->GetDeviceSettingsCombo(s.AdapterOrdinal, s.DeviceType, s.AdapterFormat, s.pp.BackBufferFormat,
                                         s.pp.Windowed);
}

void CD3DSettingsDlg::SetWindowedRadio(bool bWindowed) {
    // Checking one clears the other of the group.
    m_Dialog.GetRadioButton(bWindowed ? FWSETTINGSDLG_WINDOWED : FWSETTINGSDLG_FULLSCREEN)->SetChecked(true);
}

// --- events ----------------------------------------------------------------------------------

void CD3DSettingsDlg::StaticOnEvent(UINT nEvent, int nControlID, CFWControl* pControl, void* pUserContext) {
    // Turns the C-style callback into a call on the instance registered in OnCreateDevice.
    auto* pDlg = static_cast<CD3DSettingsDlg*>(pUserContext);
    if (pDlg != nullptr) pDlg->OnEvent(nEvent, nControlID, pControl);
}

// The event type is ignored. Any event from a control reruns the cascade from that control down.
void CD3DSettingsDlg::OnEvent(UINT /*nEvent*/, int nControlID, CFWControl* /*pControl*/) {
    switch (nControlID) {
        case FWSETTINGSDLG_ADAPTER:
            OnAdapterChanged();
            break;
        case FWSETTINGSDLG_DEVICE_TYPE:
            OnDeviceTypeChanged();
            break;
        case FWSETTINGSDLG_WINDOWED:
        case FWSETTINGSDLG_FULLSCREEN:
            OnWindowedFullScreenChanged();
            break;
        case FWSETTINGSDLG_ADAPTER_FORMAT:
        case FWSETTINGSDLG_RESOLUTION_SHOW_ALL:
            OnAdapterFormatChanged();
            break;
        case FWSETTINGSDLG_RESOLUTION:
            OnResolutionChanged();
            break;
        case FWSETTINGSDLG_REFRESH_RATE:
            OnRefreshRateChanged();
            break;
        case FWSETTINGSDLG_BACK_BUFFER_FORMAT:
            OnBackBufferFormatChanged();
            break;
        case FWSETTINGSDLG_DEPTH_STENCIL:
            OnDepthStencilBufferFormatChanged();
            break;
        case FWSETTINGSDLG_MULTISAMPLE_TYPE:
            OnMultisampleTypeChanged();
            break;
        case FWSETTINGSDLG_MULTISAMPLE_QUALITY:
            OnMultisampleQualityChanged();
            break;
        case FWSETTINGSDLG_VERTEX_PROCESSING:
            OnVertexProcessingChanged();
            break;
        case FWSETTINGSDLG_PRESENT_INTERVAL:
            OnPresentIntervalChanged();
            break;
        case FWSETTINGSDLG_DEVICECLIP:
            OnDeviceClipChanged();
            break;
        case FWSETTINGSDLG_OK:
            ApplySettings();
            break;
        case FWSETTINGSDLG_CANCEL:
            SetActive(false);
            break;
        default:
            break;
    }
}

// Works on the copy that the cascade built. The controls are not read again here.
void CD3DSettingsDlg::ApplySettings() {
    FWDeviceSettings& s = m_DeviceSettings;
    // For a window, refresh rate 0 is used. The back buffer takes the client size: the current one
    // when already windowed, otherwise the size recorded when the mode last changed.
    if (s.pp.Windowed) {
        // A window keeps its size: the combos show the desktop's values only.
        s.pp.FullScreen_RefreshRateInHz = 0;
        const RECT rc = FWIsWindowed() ? FWGetWindowClientRect() : FWGetWindowClientRectAtModeChange();
        s.pp.BackBufferWidth = static_cast<UINT>(rc.right - rc.left);
        s.pp.BackBufferHeight = static_cast<UINT>(rc.bottom - rc.top);
    }
    // A multisampled back buffer is created with the lockable flag cleared.
    if (s.pp.MultiSampleType != D3DMULTISAMPLE_NONE) s.pp.Flags &= ~D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;

    // The dialog closes after the device is created from the edited settings, whatever the call
    // returned.
    FWCreateDeviceFromSettings(&s, false, true);
    SetActive(false);
}

// --- the cascade -----------------------------------------------------------------------------

HRESULT CD3DSettingsDlg::OnAdapterChanged() {
    // The cascade order is adapter, device type, windowed/full screen, adapter format, resolution,
    // refresh rate, then back buffer, depth/stencil, multisample type and quality, vertex
    // processing and vertical sync. Each step refills the next combo, selects the stored value and
    // calls the next handler.
    UINT adapterOrdinal = 0;
    if (!GetSelected(m_Dialog.GetComboBox(FWSETTINGSDLG_ADAPTER), &adapterOrdinal)) return E_FAIL;
    m_DeviceSettings.AdapterOrdinal = adapterOrdinal;

    CD3DEnumAdapterInfo* pAdapterInfo = FWPrepareEnumeration()->GetAdapterInfo(adapterOrdinal);
    if (pAdapterInfo == nullptr) return E_FAIL;

    CFWComboBox* pComboBox = m_Dialog.GetComboBox(FWSETTINGSDLG_DEVICE_TYPE);
    pComboBox->RemoveAllItems();
    for (int i = 0; i < pAdapterInfo->deviceInfoList.GetSize(); ++i) {
        const D3DDEVTYPE type = pAdapterInfo->deviceInfoList[i]->DeviceType;
        AddItemOnce(pComboBox, DeviceTypeText(type), static_cast<UINT>(type));
    }
    // The current device type is selected only if the new adapter offers it. Otherwise
    // OnDeviceTypeChanged finds no selection and returns E_FAIL.
    pComboBox->SetSelectedByData(ToData(static_cast<UINT>(m_DeviceSettings.DeviceType)));
    return OnDeviceTypeChanged();
}

HRESULT CD3DSettingsDlg::OnDeviceTypeChanged() {
    UINT type = 0;
    if (!GetSelected(m_Dialog.GetComboBox(FWSETTINGSDLG_DEVICE_TYPE), &type)) return E_FAIL;
    m_DeviceSettings.DeviceType = static_cast<D3DDEVTYPE>(type);

    CD3DEnumDeviceInfo* pDeviceInfo =
        FWPrepareEnumeration()->GetDeviceInfo(m_DeviceSettings.AdapterOrdinal, m_DeviceSettings.DeviceType);
    if (pDeviceInfo == nullptr) return E_FAIL;

    // Every combination of this device is either windowed or full screen. The two flags record
    // which kinds exist, and they enable the matching radio buttons.
    bool bHasWindowed = false;
    bool bHasFullScreen = false;
    for (int i = 0; i < pDeviceInfo->deviceSettingsComboList.GetSize(); ++i) {
        if (pDeviceInfo->deviceSettingsComboList[i]->Windowed)
            bHasWindowed = true;
        else
            bHasFullScreen = true;
    }
    m_Dialog.SetControlEnabled(FWSETTINGSDLG_WINDOWED, bHasWindowed);
    m_Dialog.SetControlEnabled(FWSETTINGSDLG_FULLSCREEN, bHasFullScreen);

    // A device type offers at least one of the two; the one it lacks is not
    // chosen even when the current device uses it.
    const bool bWindowed = bHasWindowed && (m_DeviceSettings.pp.Windowed || !bHasFullScreen);
    SetWindowedRadio(bWindowed);
    return OnWindowedFullScreenChanged();
}

HRESULT CD3DSettingsDlg::OnWindowedFullScreenChanged() {
    // The radio button, not m_DeviceSettings, decides the mode here, because OnEvent calls this
    // directly when either button is clicked.
    const bool bWindowed = m_Dialog.GetRadioButton(FWSETTINGSDLG_WINDOWED)->GetChecked();
    FWDeviceSettings& s = m_DeviceSettings;
    s.pp.Windowed = bWindowed;

    // Adapter format, resolution, refresh rate and "Show All" are enabled only for full screen.
    // Device clipping is enabled only for a window.
    for (int id : {FWSETTINGSDLG_ADAPTER_FORMAT_LABEL, FWSETTINGSDLG_ADAPTER_FORMAT, FWSETTINGSDLG_RESOLUTION_LABEL,
                   FWSETTINGSDLG_RESOLUTION, FWSETTINGSDLG_REFRESH_RATE_LABEL, FWSETTINGSDLG_REFRESH_RATE,
                   FWSETTINGSDLG_RESOLUTION_SHOW_ALL})
        m_Dialog.SetControlEnabled(id, !bWindowed);
    m_Dialog.SetControlEnabled(FWSETTINGSDLG_DEVICECLIP, bWindowed);
    m_Dialog.GetCheckBox(FWSETTINGSDLG_DEVICECLIP)->SetChecked((s.pp.Flags & D3DPRESENTFLAG_DEVICECLIP) != 0);

    if (bWindowed) {
        // A window shares the desktop: its format and rate, and the size the
        // window had in full screen, else the desktop's.
        IDirect3D9* pD3D = FWGetD3DObject();
        if (pD3D == nullptr)
            return FWTrace(FW_TRACE_FILE, static_cast<DWORD>(__LINE__), E_FAIL, L"FWGetD3DObject", false);
        D3DDISPLAYMODE desktop{};
        // The desktop mode's format and refresh rate become the settings of a windowed device.
        HRESULT hr = pD3D->GetAdapterDisplayMode(s.AdapterOrdinal, &desktop);
        if (FAILED(hr))
            return FWTrace(FW_TRACE_FILE, static_cast<DWORD>(__LINE__), hr, L"GetAdapterDisplayMode", false);
        s.AdapterFormat = desktop.Format;
        s.pp.FullScreen_RefreshRateInHz = desktop.RefreshRate;
        const RECT rcFullScreen = FWGetFullsceenClientRectAtModeChange();
        // A rectangle with no positive size recorded falls back to the desktop's size.
        if (rcFullScreen.right > 0 && rcFullScreen.bottom > 0) {
            s.pp.BackBufferWidth = static_cast<UINT>(rcFullScreen.right);
            s.pp.BackBufferHeight = static_cast<UINT>(rcFullScreen.bottom);
        } else {
            s.pp.BackBufferWidth = desktop.Width;
            s.pp.BackBufferHeight = desktop.Height;
        }
    }

    CFWComboBox* pComboBox = m_Dialog.GetComboBox(FWSETTINGSDLG_ADAPTER_FORMAT);
    pComboBox->RemoveAllItems();
    if (bWindowed) {
        AddFormat(pComboBox, s.AdapterFormat);
    } else {
        // Only formats the display can be switched to: a format that serves
        // windowed combinations alone would leave nothing to choose below.
        CD3DEnumDeviceInfo* pDeviceInfo = FWPrepareEnumeration()->GetDeviceInfo(s.AdapterOrdinal, s.DeviceType);
        if (pDeviceInfo == nullptr) return E_FAIL;
        // Formats that several combinations share appear once, because AddItemOnce drops repeated
        // text.
        for (int i = 0; i < pDeviceInfo->deviceSettingsComboList.GetSize(); ++i) {
            const CD3DEnumDeviceSettingsCombo* pCombo = pDeviceInfo->deviceSettingsComboList[i];
            if (!pCombo->Windowed) AddFormat(pComboBox, pCombo->AdapterFormat);
        }
    }
    pComboBox->SetSelectedByData(ToData(static_cast<UINT>(s.AdapterFormat)));
    return OnAdapterFormatChanged();
}

HRESULT CD3DSettingsDlg::OnAdapterFormatChanged() {
    UINT format = 0;
    if (!GetSelected(m_Dialog.GetComboBox(FWSETTINGSDLG_ADAPTER_FORMAT), &format)) return E_FAIL;
    FWDeviceSettings& s = m_DeviceSettings;
    s.AdapterFormat = static_cast<D3DFORMAT>(format);

    CD3DEnumeration* pEnum = FWPrepareEnumeration();
    CD3DEnumAdapterInfo* pAdapterInfo = pEnum->GetAdapterInfo(s.AdapterOrdinal);
    CD3DEnumDeviceInfo* pDeviceInfo = pEnum->GetDeviceInfo(s.AdapterOrdinal, s.DeviceType);
    if (pAdapterInfo == nullptr || pDeviceInfo == nullptr) return E_FAIL;

    CFWComboBox* pComboBox = m_Dialog.GetComboBox(FWSETTINGSDLG_RESOLUTION);
    pComboBox->RemoveAllItems();
    // In windowed mode there is one item, the window size, so OnResolutionChanged reads back
    // exactly what was stored.
    if (s.pp.Windowed) {
        // The window's size only; display modes do not apply to a window.
        AddResolution(pComboBox, s.pp.BackBufferWidth, s.pp.BackBufferHeight);
    } else {
        const bool bShowAll = m_Dialog.GetCheckBox(FWSETTINGSDLG_RESOLUTION_SHOW_ALL)->GetChecked();
        // The desktop's shape is that of the display's stored settings, not
        // of the mode the adapter runs now (a full-screen device changes it).
        UINT nDesktopWidth = 0, nDesktopHeight = 0;
        // For example, with a desktop of 1920x1080 (1.78), a 1280x720 mode (1.78) is listed, while
        // 1280x1024 (1.25) and 1680x1050 (1.60) differ by more than 0.05 and are shown only with
        // "Show All".
        FWGetDesktopResolution(s.AdapterOrdinal, &nDesktopWidth, &nDesktopHeight);
        // A zero desktop height gives an aspect of 0 instead of a division by zero.
        const float fDesktopAspect =
            nDesktopHeight != 0 ? static_cast<float>(nDesktopWidth) / static_cast<float>(nDesktopHeight) : 0.0f;
        for (int i = 0; i < pAdapterInfo->displayModeList.GetSize(); ++i) {
            const D3DDISPLAYMODE& mode = pAdapterInfo->displayModeList[i];
            // Only modes of the selected adapter format are considered. Modes that differ only in
            // refresh rate collapse into one resolution item.
            if (mode.Format != s.AdapterFormat) continue;
            const float fAspect = static_cast<float>(mode.Width) / static_cast<float>(mode.Height);
            if (bShowAll || std::fabs(fDesktopAspect - fAspect) < 0.05f)
                AddResolution(pComboBox, mode.Width, mode.Height);
        }
    }
    // The stored size is selected through its packed value. A size not in the filtered list leaves
    // nothing selected, and OnResolutionChanged then returns E_FAIL.
    pComboBox->SetSelectedByData(ToData(ResolutionData(s.pp.BackBufferWidth, s.pp.BackBufferHeight)));
    HRESULT hr = OnResolutionChanged();
    // A failure in the resolution branch skips the back buffer branch entirely.
    if (FAILED(hr)) return hr;

    pComboBox = m_Dialog.GetComboBox(FWSETTINGSDLG_BACK_BUFFER_FORMAT);
    pComboBox->RemoveAllItems();
    bool bHasCombo = false;
    for (int i = 0; i < pDeviceInfo->deviceSettingsComboList.GetSize(); ++i) {
        const CD3DEnumDeviceSettingsCombo* pCombo = pDeviceInfo->deviceSettingsComboList[i];
        // A back buffer format is offered only by combinations of the same windowed state and
        // adapter format. bHasCombo records whether any exist.
        if ((pCombo->Windowed != FALSE) == (s.pp.Windowed != FALSE) && pCombo->AdapterFormat == s.AdapterFormat) {
            bHasCombo = true;
            AddFormat(pComboBox, pCombo->BackBufferFormat);
        }
    }
    pComboBox->SetSelectedByData(ToData(static_cast<UINT>(s.pp.BackBufferFormat)));
    hr = OnBackBufferFormatChanged();
    // A failure with no matching combination is not returned here. It falls through to the branch
    // below, which treats it as "full screen only".
    if (FAILED(hr) && bHasCombo) return hr;

    if (!bHasCombo) {
        // The desktop's format has no windowed combination: full screen only.
        m_Dialog.SetControlEnabled(FWSETTINGSDLG_WINDOWED, false);
        if (s.pp.Windowed) {
            SetWindowedRadio(false);
            return OnWindowedFullScreenChanged();
        }
        return E_FAIL;
    }
    return S_OK;
}

HRESULT CD3DSettingsDlg::OnResolutionChanged() {
    UINT resolution = 0;
    if (!GetSelected(m_Dialog.GetComboBox(FWSETTINGSDLG_RESOLUTION), &resolution)) return E_FAIL;
    FWDeviceSettings& s = m_DeviceSettings;
    // The packed value is split back: the low word is the width and the high word the height. For
    // example, 39322400 gives 800 and 600.
    s.pp.BackBufferWidth = LOWORD(resolution);
    s.pp.BackBufferHeight = HIWORD(resolution);

    CFWComboBox* pComboBox = m_Dialog.GetComboBox(FWSETTINGSDLG_REFRESH_RATE);
    pComboBox->RemoveAllItems();
    if (s.pp.Windowed) {
        // The desktop's rate only.
        AddRefreshRate(pComboBox, s.pp.FullScreen_RefreshRateInHz);
    } else {
        CD3DEnumAdapterInfo* pAdapterInfo = FWPrepareEnumeration()->GetAdapterInfo(s.AdapterOrdinal);
        if (pAdapterInfo == nullptr) return E_FAIL;
        // Only modes matching format, width and height give rates. Rate items are deduplicated by
        // their text.
        for (int i = 0; i < pAdapterInfo->displayModeList.GetSize(); ++i) {
            const D3DDISPLAYMODE& mode = pAdapterInfo->displayModeList[i];
            if (mode.Format == s.AdapterFormat && mode.Width == s.pp.BackBufferWidth &&
                mode.Height == s.pp.BackBufferHeight)
                AddRefreshRate(pComboBox, mode.RefreshRate);
        }
    }
    pComboBox->SetSelectedByData(ToData(s.pp.FullScreen_RefreshRateInHz));
    return OnRefreshRateChanged();
}

HRESULT CD3DSettingsDlg::OnRefreshRateChanged() {
    UINT rate = 0;
    if (!GetSelected(m_Dialog.GetComboBox(FWSETTINGSDLG_REFRESH_RATE), &rate)) return E_FAIL;
    m_DeviceSettings.pp.FullScreen_RefreshRateInHz = rate;
    return S_OK;
}

HRESULT CD3DSettingsDlg::OnBackBufferFormatChanged() {
    UINT format = 0;
    if (!GetSelected(m_Dialog.GetComboBox(FWSETTINGSDLG_BACK_BUFFER_FORMAT), &format)) return E_FAIL;
    FWDeviceSettings& s = m_DeviceSettings;
    s.pp.BackBufferFormat = static_cast<D3DFORMAT>(format);

    CD3DEnumDeviceSettingsCombo* pCombo = GetCurrentDeviceSettingsCombo();
    if (pCombo == nullptr) return E_FAIL;

    CFWComboBox* pComboBox = m_Dialog.GetComboBox(FWSETTINGSDLG_DEPTH_STENCIL);
    pComboBox->RemoveAllItems();
    // The combo is disabled without an automatic depth buffer, but it keeps one "(not used)" item
    // with data 0, so the cascade can still go on to multisampling.
    m_Dialog.SetControlEnabled(FWSETTINGSDLG_DEPTH_STENCIL, s.pp.EnableAutoDepthStencil != FALSE);
    if (s.pp.EnableAutoDepthStencil) {
        for (int i = 0; i < pCombo->depthStencilFormatList.GetSize(); ++i)
            AddFormat(pComboBox, pCombo->depthStencilFormatList[i]);
    } else {
        AddItemOnce(pComboBox, L"(not used)", 0);
    }
    pComboBox->SetSelectedByData(ToData(static_cast<UINT>(s.pp.AutoDepthStencilFormat)));
    HRESULT hr = OnDepthStencilBufferFormatChanged();
    if (FAILED(hr)) return hr;

    bool bSoftwareVP = false, bHardwareVP = false, bPureHardwareVP = false, bMixedVP = false;
    FWPrepareEnumeration()->GetPossibleVertexProcessingList(&bSoftwareVP, &bHardwareVP, &bPureHardwareVP, &bMixedVP);
    // Hardware and mixed processing need hardware transform and lighting in the caps. A pure
    // device needs the pure-device cap, on top of what the enumeration allows.
    const D3DCAPS9& caps = pCombo->pDeviceInfo->Caps;
    const bool bHardwareTnL = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) != 0;
    pComboBox = m_Dialog.GetComboBox(FWSETTINGSDLG_VERTEX_PROCESSING);
    pComboBox->RemoveAllItems();
    const struct {
        bool bOffered;
        DWORD flag;
    } kVertexProcessing[] = {
        {bSoftwareVP, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
        {bHardwareVP && bHardwareTnL, D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {bPureHardwareVP && (caps.DevCaps & D3DDEVCAPS_PUREDEVICE) != 0, D3DCREATE_PUREDEVICE},
        {bMixedVP && bHardwareTnL, D3DCREATE_MIXED_VERTEXPROCESSING},
    };
    for (const auto& vp : kVertexProcessing)
        if (vp.bOffered) AddItemOnce(pComboBox, VertexProcessingText(vp.flag), vp.flag);
    // The stored flags pick the selection, software before hardware.
    pComboBox->SetSelectedByData(ToData(FirstVertexProcessing(s.BehaviorFlags, kPureSoftwareHardwareMixed)));
    hr = OnVertexProcessingChanged();
    if (FAILED(hr)) return hr;

    pComboBox = m_Dialog.GetComboBox(FWSETTINGSDLG_PRESENT_INTERVAL);
    pComboBox->RemoveAllItems();
    // "On" waits for the vertical retrace (the default interval) and "Off" presents immediately.
    AddItemOnce(pComboBox, L"On", D3DPRESENT_INTERVAL_DEFAULT);
    AddItemOnce(pComboBox, L"Off", D3DPRESENT_INTERVAL_IMMEDIATE);
    pComboBox->SetSelectedByData(ToData(s.pp.PresentationInterval));
    return OnPresentIntervalChanged();
}

HRESULT CD3DSettingsDlg::OnDepthStencilBufferFormatChanged() {
    UINT format = 0;
    if (!GetSelected(m_Dialog.GetComboBox(FWSETTINGSDLG_DEPTH_STENCIL), &format)) return E_FAIL;
    FWDeviceSettings& s = m_DeviceSettings;
    // The format is taken from the combo only while automatic depth/stencil is on, so the "(not
    // used)" item's 0 never overwrites it.
    if (s.pp.EnableAutoDepthStencil) s.pp.AutoDepthStencilFormat = static_cast<D3DFORMAT>(format);

    CD3DEnumDeviceSettingsCombo* pCombo = GetCurrentDeviceSettingsCombo();
    if (pCombo == nullptr) return E_FAIL;

    CFWComboBox* pComboBox = m_Dialog.GetComboBox(FWSETTINGSDLG_MULTISAMPLE_TYPE);
    pComboBox->RemoveAllItems();
    for (int i = 0; i < pCombo->multiSampleTypeList.GetSize(); ++i) {
        const D3DMULTISAMPLE_TYPE type = pCombo->multiSampleTypeList[i];
        // Types that conflict with the chosen depth/stencil format are left out of the list.
        if (!HasDSMSConflict(pCombo, s.pp.AutoDepthStencilFormat, type))
            AddItemOnce(pComboBox, MultisampleTypeText(type), static_cast<UINT>(type));
    }
    pComboBox->SetSelectedByData(ToData(static_cast<UINT>(s.pp.MultiSampleType)));
    return OnMultisampleTypeChanged();
}

HRESULT CD3DSettingsDlg::OnMultisampleTypeChanged() {
    UINT type = 0;
    if (!GetSelected(m_Dialog.GetComboBox(FWSETTINGSDLG_MULTISAMPLE_TYPE), &type)) return E_FAIL;
    FWDeviceSettings& s = m_DeviceSettings;
    s.pp.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(type);

    CD3DEnumDeviceSettingsCombo* pCombo = GetCurrentDeviceSettingsCombo();
    if (pCombo == nullptr) return E_FAIL;

    DWORD qualityLevels = 0;
    // The quality count sits at the same index as the type. A type that is not found keeps 0
    // levels, which leaves the quality combo empty, so OnMultisampleQualityChanged returns E_FAIL.
    for (int i = 0; i < pCombo->multiSampleTypeList.GetSize(); ++i) {
        if (pCombo->multiSampleTypeList[i] == s.pp.MultiSampleType) {
            qualityLevels = pCombo->multiSampleQualityList[i];
            break;
        }
    }
    CFWComboBox* pComboBox = m_Dialog.GetComboBox(FWSETTINGSDLG_MULTISAMPLE_QUALITY);
    pComboBox->RemoveAllItems();
    for (DWORD quality = 0; quality < qualityLevels; ++quality) AddMultisampleQuality(pComboBox, quality);
    pComboBox->SetSelectedByData(ToData(s.pp.MultiSampleQuality));
    return OnMultisampleQualityChanged();
}

HRESULT CD3DSettingsDlg::OnMultisampleQualityChanged() {
    UINT quality = 0;
    if (!GetSelected(m_Dialog.GetComboBox(FWSETTINGSDLG_MULTISAMPLE_QUALITY), &quality)) return E_FAIL;
    m_DeviceSettings.pp.MultiSampleQuality = quality;
    return S_OK;
}

HRESULT CD3DSettingsDlg::OnVertexProcessingChanged() {
    UINT flag = 0;
    if (!GetSelected(m_Dialog.GetComboBox(FWSETTINGSDLG_VERTEX_PROCESSING), &flag)) return E_FAIL;
    DWORD& flags = m_DeviceSettings.BehaviorFlags;
    // For example, flags PUREDEVICE|HARDWARE with "Software" chosen become SOFTWARE only. Other
    // behaviour bits are untouched.
    flags &= ~kVertexProcessingBits;
    flags |= flag;
    // A pure device processes vertices in hardware.
    if (flag == D3DCREATE_PUREDEVICE) flags |= D3DCREATE_HARDWARE_VERTEXPROCESSING;
    return S_OK;
}

HRESULT CD3DSettingsDlg::OnPresentIntervalChanged() {
    UINT interval = 0;
    if (!GetSelected(m_Dialog.GetComboBox(FWSETTINGSDLG_PRESENT_INTERVAL), &interval)) return E_FAIL;
    m_DeviceSettings.pp.PresentationInterval = interval;
    return S_OK;
}

HRESULT CD3DSettingsDlg::OnDeviceClipChanged() {
    // Only the device-clip bit of the present flags follows the check box.
    if (m_Dialog.GetCheckBox(FWSETTINGSDLG_DEVICECLIP)->GetChecked())
        m_DeviceSettings.pp.Flags |= D3DPRESENTFLAG_DEVICECLIP;
    else
        m_DeviceSettings.pp.Flags &= ~D3DPRESENTFLAG_DEVICECLIP;
    return S_OK;
}
