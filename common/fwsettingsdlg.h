// The device settings dialog: a full-window dialog that lets the user pick
// the device and applies the choice.
#pragma once

#include "common/fwgui.h"
#include "platform/device/device.h"

class CD3DSettingsDlg {
public:
    void Init(CFWDialogResourceManager* pManager);
    HRESULT OnCreateDevice(IDirect3DDevice9* pd3dDevice);
    HRESULT OnResetDevice();
    void OnLostDevice();
    void OnDestroyDevice();
    HRESULT OnRender(float fElapsedTime);
    LRESULT MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    bool IsActive() const { return m_bActive; }
    void SetActive(bool bActive) { m_bActive = bActive; }

private:
    bool m_bActive = false;
};
