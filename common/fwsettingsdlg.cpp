// The device settings dialog. For now it only holds its shown flag: shown,
// it takes over the window with an empty page, and F2 closes it again.
#include "common/fwsettingsdlg.h"

#include "common/fw.h"

void CD3DSettingsDlg::Init(CFWDialogResourceManager* /*pManager*/) {}

HRESULT CD3DSettingsDlg::OnCreateDevice(IDirect3DDevice9* pd3dDevice) {
    return pd3dDevice == nullptr ? E_INVALIDARG : S_OK;
}

HRESULT CD3DSettingsDlg::OnResetDevice() { return S_OK; }

void CD3DSettingsDlg::OnLostDevice() {}

void CD3DSettingsDlg::OnDestroyDevice() {}

HRESULT CD3DSettingsDlg::OnRender(float /*fElapsedTime*/) {
    IDirect3DDevice9* pd3dDevice = FWGetD3DDevice();
    if (pd3dDevice == nullptr) return E_FAIL;
    return pd3dDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00003F3F, 1.0f, 0);
}

LRESULT CD3DSettingsDlg::MsgProc(HWND /*hWnd*/, UINT uMsg, WPARAM wParam, LPARAM /*lParam*/) {
    if (uMsg == WM_KEYDOWN && wParam == 0x71) SetActive(false);
    return 0;
}
