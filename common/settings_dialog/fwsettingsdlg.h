// The device settings dialog: a dialog over the whole window that lets the
// user pick adapter, device type, windowed or full screen, adapter format,
// resolution, refresh rate, back-buffer and depth-stencil formats,
// multisampling, vertex processing and vertical sync from what the device
// enumeration offers, and applies the choice with FWCreateDeviceFromSettings.
//
// The application builds it once (Init), hands it the framework's device
// events, and while it is active draws only it (OnRender) and offers it every
// window message first (MsgProc). Activating it loads the current device
// settings into its working record; each control writes its choice into that
// record and refills the controls that depend on it. OK applies the record,
// Cancel and F2 close the dialog without applying anything.
#pragma once

#include "common/base/fwtypes.h"
#include "common/gui/fwgui.h"
#include "platform/device/device.h"

struct CD3DEnumDeviceSettingsCombo;

// Control IDs of the settings dialog.
enum FWSettingsDlgControl : int {
    FWSETTINGSDLG_OK = 1,
    FWSETTINGSDLG_CANCEL = 2,
    FWSETTINGSDLG_ADAPTER = 3,
    FWSETTINGSDLG_DEVICE_TYPE = 4,
    FWSETTINGSDLG_WINDOWED = 5,
    FWSETTINGSDLG_FULLSCREEN = 6,
    FWSETTINGSDLG_ADAPTER_FORMAT = 7,
    FWSETTINGSDLG_ADAPTER_FORMAT_LABEL = 8,
    FWSETTINGSDLG_RESOLUTION = 9,
    FWSETTINGSDLG_RESOLUTION_LABEL = 10,
    FWSETTINGSDLG_REFRESH_RATE = 11,
    FWSETTINGSDLG_REFRESH_RATE_LABEL = 12,
    FWSETTINGSDLG_BACK_BUFFER_FORMAT = 13,
    FWSETTINGSDLG_DEPTH_STENCIL = 14,
    FWSETTINGSDLG_MULTISAMPLE_TYPE = 15,
    FWSETTINGSDLG_MULTISAMPLE_QUALITY = 16,
    FWSETTINGSDLG_VERTEX_PROCESSING = 17,
    FWSETTINGSDLG_PRESENT_INTERVAL = 18,
    FWSETTINGSDLG_DEVICECLIP = 19,
    FWSETTINGSDLG_RESOLUTION_SHOW_ALL = 20,
};

// The radio-button group of "Windowed" and "Full Screen".
constexpr UINT FWSETTINGSDLG_WINDOWED_GROUP = 0x0100;

class CD3DSettingsDlg {
public:
    CD3DSettingsDlg();
    ~CD3DSettingsDlg();
    CD3DSettingsDlg(const CD3DSettingsDlg&) = delete;
    CD3DSettingsDlg& operator=(const CD3DSettingsDlg&) = delete;

    // Sets the dialog up on the manager (without registering it in the ring
    // of dialogs; the default control image, a texture file or a resource)
    // and creates the controls. The manager must not be null.
    void Init(CFWDialogResourceManager* pManager);
    void Init(CFWDialogResourceManager* pManager, const wchar_t* szControlTextureFileName);
    void Init(CFWDialogResourceManager* pManager, const wchar_t* pszControlTextureResourceName, HMODULE hModule);

    // Device events, called from the application's device callbacks.
    // OnCreateDevice: E_INVALIDARG for a null device; installs the dialog's
    // event handler. OnResetDevice: covers the whole back buffer and records
    // the state block of the draw. OnLostDevice releases it.
    HRESULT OnCreateDevice(IDirect3DDevice9* pd3dDevice);
    HRESULT OnResetDevice();
    void OnLostDevice();
    void OnDestroyDevice();

    // Clears the back buffer and draws the dialog in its own scene.
    HRESULT OnRender(float fElapsedTime);
    // Offers the message to the dialog; a key-down of F2 then closes it.
    LRESULT MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    bool IsActive() const { return m_bActive; }
    // Activating loads the current device settings into the controls.
    void SetActive(bool bActive);

    CFWDialog* GetDialogControl() { return &m_Dialog; }
    // The settings the controls describe now.
    const FWDeviceSettings& GetWorkingSettings() const { return m_DeviceSettings; }

private:
    void CreateControls();
    HRESULT Refresh();

    static void StaticOnEvent(UINT nEvent, int nControlID, CFWControl* pControl, void* pUserContext);
    void OnEvent(UINT nEvent, int nControlID, CFWControl* pControl);

    // The cascade: each handler stores its control's choice and refills the
    // controls below it. A failure stops the cascade at that step.
    HRESULT OnAdapterChanged();
    HRESULT OnDeviceTypeChanged();
    HRESULT OnWindowedFullScreenChanged();
    HRESULT OnAdapterFormatChanged();
    HRESULT OnResolutionChanged();
    HRESULT OnRefreshRateChanged();
    HRESULT OnBackBufferFormatChanged();
    HRESULT OnDepthStencilBufferFormatChanged();
    HRESULT OnMultisampleTypeChanged();
    HRESULT OnMultisampleQualityChanged();
    HRESULT OnVertexProcessingChanged();
    HRESULT OnPresentIntervalChanged();
    HRESULT OnDeviceClipChanged();

    void ApplySettings();
    void SetWindowedRadio(bool bWindowed);
    // The combination the working settings name (null when none).
    CD3DEnumDeviceSettingsCombo* GetCurrentDeviceSettingsCombo();

    CFWDialog m_Dialog;
    IDirect3DStateBlock9* m_pStateBlock = nullptr;
    bool m_bActive = false;
    FWDeviceSettings m_DeviceSettings{};
};
