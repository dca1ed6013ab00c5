// The device settings dialog applying its choice to the framework's device
// (scripted adapters, a real window): reset or re-creation, the window's size
// kept, the statistics line, and settings that cannot be matched.
#include <string>

#include "common/settings_dialog/fwsettingsdlg.h"
#include "fw_fixture.h"

namespace {

// Runs the framework's own device on a scripted system with a real window, so each test skips when
// no display is available.
class SettingsDlgApplyTest : public FWTest {
protected:
    void SetUp() override {
        FWTest::SetUp();
        if (!HasDisplay()) GTEST_SKIP() << "no display to open a window on";
    }
    void TearDown() override {
        // Focus is cleared while the framework is still up, before the base class tears it down.
        m_dlg.GetDialogControl()->ClearFocus();
        FWTest::TearDown();
    }

    // The framework's first device on the script, and the dialog opened on it.
    void Open(const ScriptedSystem& script) {
        // The script must be in place before StartDevice builds the framework's device from the
        // scripted adapters; Init must come before OnCreateDevice, and SetActive(true) then opens
        // the dialog on the device just made.
        UseScript(script);
        ASSERT_EQ(StartDevice(), S_OK);
        m_dlg.Init(&m_manager);
        ASSERT_EQ(m_dlg.OnCreateDevice(FWGetD3DDevice()), S_OK);
        m_dlg.SetActive(true);
    }

    CFWDialog* Dialog() { return m_dlg.GetDialogControl(); }
    void Choose(int id, const wchar_t* text) {
        CFWComboBox* pCombo = Dialog()->GetComboBox(id);
        // ASSERT stops the helper when no item carries the text; the event is then sent by hand so
        // the dialog's change handler runs as it would for a user's pick.
        ASSERT_EQ(pCombo->SetSelectedByText(text), S_OK);
        Dialog()->SendEvent(EVENT_COMBOBOX_SELECTION_CHANGED, true, pCombo);
    }
    // A click in the middle of the OK button.
    void ClickOk() {
        const LPARAM at = MAKELPARAM(266, 450);
        // Button down, then up, at the same point, both passed through the dialog's MsgProc on the
        // framework's window.
        m_dlg.MsgProc(FWGetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
        m_dlg.MsgProc(FWGetHWND(), WM_LBUTTONUP, 0, at);
    }

    CFWDialogResourceManager m_manager;
    CD3DSettingsDlg m_dlg;
};

TEST_F(SettingsDlgApplyTest, VerticalSyncResetsTheDeviceAndTheStatisticsFollow) {
    Open(MakeTypicalScriptedSystem());
    IDirect3DDevice9* pDevice = FWGetD3DDevice();
    const struct {
        const wchar_t* choice;
        UINT interval;
        const wchar_t* stats;
    } steps[] = {
        {L"On", D3DPRESENT_INTERVAL_DEFAULT, L"Vsync on"},
        {L"Off", D3DPRESENT_INTERVAL_IMMEDIATE, L"Vsync off"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.choice, step.choice + std::wcslen(step.choice)));
        // OK closed the dialog in the previous step, so it is opened again before each choice.
        m_dlg.SetActive(true);
        // The reset count is taken before the click so exactly one more reset is expected; the
        // unchanged device pointer shows that OK reset the device rather than making a new one.
        const int resets = PlatformScriptedLog().resets;
        Choose(FWSETTINGSDLG_PRESENT_INTERVAL, step.choice);
        ClickOk();
        EXPECT_FALSE(m_dlg.IsActive());
        EXPECT_EQ(FWGetD3DDevice(), pDevice) << "re-created instead of reset";
        EXPECT_EQ(PlatformScriptedLog().resets, resets + 1);
        EXPECT_EQ(FWGetDeviceSettings().pp.PresentationInterval, step.interval);
        // The interval must reach both the framework's settings and the parameters the scripted
        // device was last reset with.
        EXPECT_EQ(PlatformScriptedLog().lastPresentParameters.PresentationInterval, step.interval);
        // The statistics line is rebuilt after the reset and names the new vsync state.
        const std::wstring stats = FWGetFrameStats();
        EXPECT_NE(stats.find(step.stats), std::wstring::npos) << std::string(stats.begin(), stats.end());
    }
}

TEST_F(SettingsDlgApplyTest, OkInAWindowKeepsTheClientSize) {
    Open(MakeTypicalScriptedSystem());
    // The disabled resolution shows the desktop's size, not the window's.
    EXPECT_EQ(std::wstring(Dialog()->GetComboBox(FWSETTINGSDLG_RESOLUTION)->GetSelectedItem()->strText),
              L"1280 by 1024");
    // Only the back buffer format changes; the window's 640 x 480 client area must survive the OK
    // even though the disabled resolution list shows 1280 by 1024.
    Choose(FWSETTINGSDLG_BACK_BUFFER_FORMAT, L"D3DFMT_A8R8G8B8");
    ClickOk();
    const FWDeviceSettings now = FWGetDeviceSettings();
    EXPECT_EQ(now.pp.BackBufferFormat, D3DFMT_A8R8G8B8);
    EXPECT_TRUE(now.pp.Windowed);
    EXPECT_EQ(now.pp.BackBufferWidth, 640u);
    EXPECT_EQ(now.pp.BackBufferHeight, 480u);
    // Windowed settings carry a refresh rate of 0.
    EXPECT_EQ(now.pp.FullScreen_RefreshRateInHz, 0u);
    RECT rc{};
    // The size is checked on the real window as well, not only in the settings.
    ASSERT_TRUE(GetClientRect(FWGetHWND(), &rc));
    EXPECT_EQ(rc.right, 640);
    EXPECT_EQ(rc.bottom, 480);
}

TEST_F(SettingsDlgApplyTest, OkWithMultisamplingClearsTheLockableBackBuffer) {
    ScriptedSystem script = MakeTypicalScriptedSystem();
    // Two samples with one quality level, alongside no multisampling, on the first device type of
    // adapter 0.
    script.adapters[0].deviceTypes[0].multiSample = {{D3DMULTISAMPLE_NONE, 1}, {D3DMULTISAMPLE_2_SAMPLES, 1}};
    UseScript(script);
    // The first device has a lockable back buffer.
    ASSERT_EQ(StartDevice([](FWDeviceSettings* s, const D3DCAPS9*, void*) {
                  // Static, so only the callback's first run adds the lockable flag; the device
                  // made on OK goes through the callback again and must not get the flag back.
                  static bool s_bFirst = true;
                  if (s_bFirst) s->pp.Flags |= D3DPRESENTFLAG_LOCKABLE_BACKBUFFER;
                  s_bFirst = false;
                  return true;
              }),
              S_OK);
    ASSERT_NE(FWGetDeviceSettings().pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER, 0u);
    m_dlg.Init(&m_manager);
    ASSERT_EQ(m_dlg.OnCreateDevice(FWGetD3DDevice()), S_OK);
    m_dlg.SetActive(true);
    Choose(FWSETTINGSDLG_MULTISAMPLE_TYPE, L"D3DMULTISAMPLE_2_SAMPLES");
    ClickOk();
    EXPECT_FALSE(m_dlg.IsActive());
    EXPECT_EQ(FWGetDeviceSettings().pp.MultiSampleType, D3DMULTISAMPLE_2_SAMPLES);
    // Direct3D 9 allows a lockable back buffer only without multisampling, so choosing two samples
    // must drop the flag from both the framework's settings and the parameters passed to the
    // scripted device.
    EXPECT_EQ(FWGetDeviceSettings().pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER, 0u);
    EXPECT_EQ(PlatformScriptedLog().lastPresentParameters.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER, 0u);
}

TEST_F(SettingsDlgApplyTest, OkFromFullScreenToAWindowRestoresTheSavedWindowSize) {
    Open(MakeTypicalScriptedSystem());
    // Full screen takes a 1280 pixel width, so the later 640 x 480 can only come from the window
    // size saved before the toggle.
    ASSERT_EQ(FWToggleFullScreen(), S_OK);
    ASSERT_FALSE(FWIsWindowed());
    ASSERT_EQ(FWGetBackBufferSurfaceDesc()->Width, 1280u);
    m_dlg.SetActive(true);
    CFWRadioButton* pWindowed = Dialog()->GetRadioButton(FWSETTINGSDLG_WINDOWED);
    pWindowed->SetChecked(true);
    // The radio change is sent by hand like a combo choice; the assert checks that it reached the
    // working settings before OK.
    Dialog()->SendEvent(EVENT_RADIOBUTTON_CHANGED, true, pWindowed);
    ASSERT_TRUE(m_dlg.GetWorkingSettings().pp.Windowed);
    ClickOk();
    EXPECT_FALSE(m_dlg.IsActive());
    EXPECT_TRUE(FWIsWindowed());
    const FWDeviceSettings now = FWGetDeviceSettings();
    EXPECT_TRUE(now.pp.Windowed);
    EXPECT_EQ(now.pp.BackBufferWidth, 640u);
    EXPECT_EQ(now.pp.BackBufferHeight, 480u);
    EXPECT_EQ(now.pp.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(FWGetBackBufferSurfaceDesc()->Width, 640u);
    EXPECT_EQ(FWGetBackBufferSurfaceDesc()->Height, 480u);
}

TEST_F(SettingsDlgApplyTest, AnotherAdapterRecreatesTheDevice) {
    ScriptedSystem script = MakeTypicalScriptedSystem();
    // The second adapter copies the first and differs only in its description, which is the text
    // the adapter combo lists.
    script.adapters.push_back(script.adapters[0]);
    script.adapters[1].description = "Second Adapter";
    Open(script);
    const int created = PlatformScriptedLog().devicesCreated;
    Choose(FWSETTINGSDLG_ADAPTER, L"Second Adapter");
    ClickOk();
    // One more device created while only one stays alive shows that the old device was released
    // and replaced, not reset.
    EXPECT_EQ(PlatformScriptedLog().devicesCreated, created + 1);
    EXPECT_EQ(FWGetDeviceSettings().AdapterOrdinal, 1u);
    EXPECT_EQ(PlatformScriptedLog().devicesAlive, 1);
}

TEST_F(SettingsDlgApplyTest, SettingsThatCannotBeMatchedKeepTheDevice) {
    Open(MakeTypicalScriptedSystem());
    IDirect3DDevice9* pDevice = FWGetD3DDevice();
    const FWDeviceSettings before = FWGetDeviceSettings();
    Choose(FWSETTINGSDLG_PRESENT_INTERVAL, L"On");
    // Nothing is left to match against.
    FWGetEnumeration()->ClearAdapterInfoList();
    ClickOk();
    // The failure shows exactly one message box, closes the dialog, and keeps the device, its
    // interval and the single live device.
    EXPECT_EQ(CountBoxes(L"Could not find any compatible Direct3D devices."), 1);
    EXPECT_FALSE(m_dlg.IsActive());
    EXPECT_EQ(FWGetD3DDevice(), pDevice);
    EXPECT_EQ(FWGetDeviceSettings().pp.PresentationInterval, before.pp.PresentationInterval);
    EXPECT_EQ(PlatformScriptedLog().devicesAlive, 1);
}

}  // namespace
