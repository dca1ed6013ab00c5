// The device settings dialog on scripted adapter tables: what each control
// lists, which controls are enabled, and how a choice flows down the cascade
// into the working settings. The device in use is stood in for by its
// settings record; applying through the framework is in the display tests.
#include "common/settings_dialog/fwsettingsdlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fw_fixture.h"
#include "scripted_machine.h"

namespace {

using namespace scripted;

// Adapter A: a 4:3 desktop of 1024 x 768 and modes of three aspect ratios;
// a HAL device with windowed and full-screen X8R8G8B8 and A8R8G8B8 back
// buffers, two and four samples (four samples fail on D24S8), and a REF
// device that only runs full screen. Adapter B has no display mode large
// enough, so it only runs in a window.
ScriptedSystem TwoAdapters() {
    // The pure-device cap lets the vertex processing list offer its pure hardware entry.
    ScriptedDeviceType hal = Device(D3DDEVTYPE_HAL);
    hal.caps.DevCaps |= D3DDEVCAPS_PUREDEVICE;
    // Each pair is a sample type and its count of quality levels; the quality list runs from 0 to
    // count minus one, so two samples give "0", "1" and four give "0" to "3".
    hal.multiSample = {{D3DMULTISAMPLE_NONE, 1}, {D3DMULTISAMPLE_2_SAMPLES, 2}, {D3DMULTISAMPLE_4_SAMPLES, 4}};
    // D24S8 cannot be used with four samples, so choosing D24S8 removes four samples from the
    // multisample list.
    hal.depthConflicts = {{D3DFMT_D24S8, D3DMULTISAMPLE_4_SAMPLES}};

    ScriptedDeviceType ref = Device(D3DDEVTYPE_REF);
    // REF's single combination has no windowed flag set, so choosing REF disables the windowed
    // radio.
    ref.combos = {{D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false}};

    ScriptedSystem s;
    // Of these modes only 640 x 480, 800 x 600 and 1024 x 768 share the 4:3 desktop's aspect; 1024
    // x 768 comes at 60 and 75 Hz, and 1920 x 1080 only at 50 Hz.
    s.adapters.push_back(Adapter({Mode(640, 480), Mode(800, 600), Mode(1024, 768, 60), Mode(1024, 768, 75),
                                  Mode(1280, 720), Mode(1280, 1024), Mode(1920, 1080, 50)},
                                 {hal, ref}, Mode(1024, 768, 60), "Scripted Adapter A"));
    // Adapter B's one mode is 320 x 240 under a 1920 x 1080 desktop, which it shows as the
    // windowed resolution.
    s.adapters.push_back(
        Adapter({Mode(320, 240)}, {Device(D3DDEVTYPE_HAL)}, Mode(1920, 1080, 60), "Scripted Adapter B"));
    return s;
}

// Settings of a device on adapter 0 as the framework would hold them.
FWDeviceSettings Current(bool windowed, UINT width, UINT height, UINT refresh = 0) {
    // Value-initialised so fields not set here are zero; two tests compare this record with the
    // dialog's working settings byte for byte.
    FWDeviceSettings s{};
    s.AdapterOrdinal = 0;
    s.DeviceType = D3DDEVTYPE_HAL;
    s.AdapterFormat = D3DFMT_X8R8G8B8;
    s.BehaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING;
    s.pp.BackBufferWidth = width;
    s.pp.BackBufferHeight = height;
    s.pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    s.pp.BackBufferCount = 2;
    s.pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    s.pp.Windowed = windowed;
    s.pp.EnableAutoDepthStencil = TRUE;
    s.pp.AutoDepthStencilFormat = D3DFMT_D16;
    // Device clip is off, so toggling the clip box adds and removes just that flag.
    s.pp.Flags = D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL;
    s.pp.FullScreen_RefreshRateInHz = refresh;
    // Immediate presentation shows as "Off" in the vertical sync list.
    s.pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return s;
}

using Texts = std::vector<std::wstring>;

class SettingsDlgTest : public FWTest {
protected:
    void TearDown() override {
        m_dlg.GetDialogControl()->ClearFocus();
        // The device was made straight from the framework's Direct3D object in Open, so the test
        // releases it itself before the framework goes.
        SAFE_RELEASE(m_device);
        FWTest::TearDown();
    }

    // The framework on the script with the given settings as those of the
    // device in use, and the dialog opened on them.
    void Open(const ScriptedSystem& script, const FWDeviceSettings& current) {
        UseScript(script);
        ASSERT_EQ(FWInit(), S_OK);
        // The framework gets these settings as its current device without any device being started
        // from them; the dialog reads this record.
        GetFWState().SetCurrentDeviceSettings(new FWDeviceSettings(current));
        // A small windowed device with software vertex processing only serves to hand
        // OnCreateDevice a device; the lists come from the settings record, which is why the first
        // test sees full screen at 1024 x 768 and 75 Hz.
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = 640;
        pp.BackBufferHeight = 480;
        pp.Windowed = TRUE;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        ASSERT_EQ(FWGetD3DObject()->CreateDevice(current.AdapterOrdinal, current.DeviceType, nullptr,
                                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &m_device),
                  S_OK);
        m_dlg.Init(&m_manager);
        ASSERT_EQ(m_dlg.OnCreateDevice(m_device), S_OK);
        m_dlg.SetActive(true);
    }

    CFWDialog* Dialog() { return m_dlg.GetDialogControl(); }
    CFWComboBox* Combo(int id) { return Dialog()->GetComboBox(id); }
    bool Enabled(int id) { return Dialog()->GetControlEnabled(id); }

    // Item texts in list order, so a whole list can be compared at once.
    Texts Items(int id) {
        Texts texts;
        for (UINT i = 0; i < Combo(id)->GetNumItems(); ++i) texts.push_back(Combo(id)->GetItem(i)->strText);
        return texts;
    }
    std::wstring Selected(int id) {
        FWComboBoxItem* pItem = Combo(id)->GetSelectedItem();
        // "(none)" keeps a missing selection comparable and readable in a failure message.
        return pItem != nullptr ? pItem->strText : L"(none)";
    }

    // What the toolkit does when the user picks an item.
    void Choose(int id, const std::wstring& text) {
        // Checking first turns a missing text into a failure rather than a selection left
        // unchanged; the ASSERT returns only from this helper.
        ASSERT_NE(Combo(id)->FindItem(text.c_str()), -1) << "no item " << std::string(text.begin(), text.end());
        Combo(id)->SetSelectedByText(text.c_str());
        Dialog()->SendEvent(EVENT_COMBOBOX_SELECTION_CHANGED, true, Combo(id));
    }
    void ChooseRadio(int id) {
        Dialog()->GetRadioButton(id)->SetChecked(true);
        // Radio and check box changes, like combo choices, reach the dialog only through the event
        // sent here.
        Dialog()->SendEvent(EVENT_RADIOBUTTON_CHANGED, true, Dialog()->GetRadioButton(id));
    }
    void Toggle(int id) {
        CFWCheckBox* pCheckBox = Dialog()->GetCheckBox(id);
        // Flips the box, so two calls restore the earlier state.
        pCheckBox->SetChecked(!pCheckBox->GetChecked());
        Dialog()->SendEvent(EVENT_CHECKBOX_CHANGED, true, pCheckBox);
    }
    const FWDeviceSettings& Working() { return m_dlg.GetWorkingSettings(); }

    CFWDialogResourceManager m_manager;
    CD3DSettingsDlg m_dlg;
    IDirect3DDevice9* m_device = nullptr;
};

TEST_F(SettingsDlgTest, OpensOnTheCurrentDeviceWithEveryListFilled) {
    // Full screen at 1024 x 768 and 75 Hz on adapter A.
    Open(TwoAdapters(), Current(false, 1024, 768, 75));
    EXPECT_TRUE(m_dlg.IsActive());
    EXPECT_EQ(Items(FWSETTINGSDLG_ADAPTER), (Texts{L"Scripted Adapter A", L"Scripted Adapter B"}));
    EXPECT_EQ(Selected(FWSETTINGSDLG_ADAPTER), L"Scripted Adapter A");
    EXPECT_EQ(Items(FWSETTINGSDLG_DEVICE_TYPE), (Texts{L"D3DDEVTYPE_HAL", L"D3DDEVTYPE_REF"}));
    EXPECT_TRUE(Dialog()->GetRadioButton(FWSETTINGSDLG_FULLSCREEN)->GetChecked());
    EXPECT_FALSE(Dialog()->GetRadioButton(FWSETTINGSDLG_WINDOWED)->GetChecked());
    // Modes of the desktop's 4:3 only, each size once although 1024 x 768
    // comes at two rates.
    EXPECT_EQ(Items(FWSETTINGSDLG_RESOLUTION), (Texts{L"640 by 480", L"800 by 600", L"1024 by 768"}));
    EXPECT_EQ(Selected(FWSETTINGSDLG_RESOLUTION), L"1024 by 768");
    EXPECT_EQ(Items(FWSETTINGSDLG_REFRESH_RATE), (Texts{L"60 Hz", L"75 Hz"}));
    // Both rates of 1024 x 768 are listed, with the current 75 Hz chosen.
    EXPECT_EQ(Selected(FWSETTINGSDLG_REFRESH_RATE), L"75 Hz");
    // Back buffer formats are listed with A8R8G8B8 before X8R8G8B8.
    EXPECT_EQ(Items(FWSETTINGSDLG_BACK_BUFFER_FORMAT), (Texts{L"D3DFMT_A8R8G8B8", L"D3DFMT_X8R8G8B8"}));
    EXPECT_EQ(Selected(FWSETTINGSDLG_BACK_BUFFER_FORMAT), L"D3DFMT_X8R8G8B8");
    EXPECT_EQ(Items(FWSETTINGSDLG_DEPTH_STENCIL),
              (Texts{L"D3DFMT_D16", L"D3DFMT_D24X8", L"D3DFMT_D24S8", L"D3DFMT_D32"}));
    EXPECT_EQ(Items(FWSETTINGSDLG_MULTISAMPLE_TYPE),
              (Texts{L"D3DMULTISAMPLE_NONE", L"D3DMULTISAMPLE_2_SAMPLES", L"D3DMULTISAMPLE_4_SAMPLES"}));
    EXPECT_EQ(Items(FWSETTINGSDLG_MULTISAMPLE_QUALITY), (Texts{L"0"}));
    EXPECT_EQ(
        Items(FWSETTINGSDLG_VERTEX_PROCESSING),
        (Texts{L"Software vertex processing", L"Hardware vertex processing", L"Pure hardware vertex processing"}));
    // The current hardware flag picks the middle entry.
    EXPECT_EQ(Selected(FWSETTINGSDLG_VERTEX_PROCESSING), L"Hardware vertex processing");
    EXPECT_EQ(Items(FWSETTINGSDLG_PRESENT_INTERVAL), (Texts{L"On", L"Off"}));
    EXPECT_EQ(Selected(FWSETTINGSDLG_PRESENT_INTERVAL), L"Off");
    // Full screen: the mode controls work, the clip check box does not.
    for (int id : {FWSETTINGSDLG_ADAPTER_FORMAT, FWSETTINGSDLG_RESOLUTION, FWSETTINGSDLG_REFRESH_RATE,
                   FWSETTINGSDLG_RESOLUTION_SHOW_ALL, FWSETTINGSDLG_RESOLUTION_LABEL})
        EXPECT_TRUE(Enabled(id)) << id;
    // Device clip only applies in a window, so it is disabled in full screen.
    EXPECT_FALSE(Enabled(FWSETTINGSDLG_DEVICECLIP));
    // Nothing changed on the way.
    const FWDeviceSettings expected = Current(false, 1024, 768, 75);
    // Opening must leave the working settings equal to the current ones in every byte.
    EXPECT_EQ(std::memcmp(&Working(), &expected, sizeof expected), 0);
}

TEST_F(SettingsDlgTest, WindowedShowsTheDesktopValuesDisabled) {
    struct Case {
        const char* name;
        UINT fullScreenW, fullScreenH;  // full-screen size at the last mode change
        D3DDISPLAYMODE desktop;
        const wchar_t* resolution;
        const wchar_t* refresh;
    };
    const Case cases[] = {
        {"desktop", 0, 0, Mode(1024, 768, 60), L"1024 by 768", L"60 Hz"},
        {"last full-screen size", 800, 600, Mode(1024, 768, 60), L"800 by 600", L"60 Hz"},
        // A desktop whose size no listed mode has still shows its own size.
        {"desktop size without a mode", 0, 0, Mode(1400, 1050, 0), L"1400 by 1050", L"Default Rate"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case restarts the fixture so a fresh framework sees that case's desktop; the dialog
        // here gets no device, only the settings record.
        FWTest::TearDown();
        FWTest::SetUp();
        ScriptedSystem script = TwoAdapters();
        script.adapters[0].desktop = c.desktop;
        UseScript(script);
        ASSERT_EQ(FWInit(), S_OK);
        // A recorded full-screen size of 0 x 0 leaves the desktop's size to show; 800 x 600
        // replaces the size while the rate stays the desktop's.
        GetFWState().SetFullScreenBackBufferWidthAtModeChange(c.fullScreenW);
        GetFWState().SetFullScreenBackBufferHeightAtModeChange(c.fullScreenH);
        GetFWState().SetCurrentDeviceSettings(new FWDeviceSettings(Current(true, 640, 480)));
        CFWDialogResourceManager manager;
        CD3DSettingsDlg dlg;
        dlg.Init(&manager);
        dlg.SetActive(true);
        CFWDialog* d = dlg.GetDialogControl();

        // Checks that the combo holds exactly one item and returns its selected text, empty when
        // nothing is selected.
        auto only = [&](int id) {
            CFWComboBox* pCombo = d->GetComboBox(id);
            EXPECT_EQ(pCombo->GetNumItems(), 1u) << id;
            return std::wstring(pCombo->GetSelectedItem() != nullptr ? pCombo->GetSelectedItem()->strText : L"");
        };
        EXPECT_EQ(only(FWSETTINGSDLG_ADAPTER_FORMAT), L"D3DFMT_X8R8G8B8");
        EXPECT_EQ(only(FWSETTINGSDLG_RESOLUTION), c.resolution);
        EXPECT_EQ(only(FWSETTINGSDLG_REFRESH_RATE), c.refresh);
        for (int id : {FWSETTINGSDLG_ADAPTER_FORMAT_LABEL, FWSETTINGSDLG_ADAPTER_FORMAT, FWSETTINGSDLG_RESOLUTION_LABEL,
                       FWSETTINGSDLG_RESOLUTION, FWSETTINGSDLG_REFRESH_RATE_LABEL, FWSETTINGSDLG_REFRESH_RATE,
                       FWSETTINGSDLG_RESOLUTION_SHOW_ALL})
            EXPECT_FALSE(d->GetControlEnabled(id)) << id;
        EXPECT_TRUE(d->GetControlEnabled(FWSETTINGSDLG_DEVICECLIP));
        EXPECT_TRUE(d->GetRadioButton(FWSETTINGSDLG_WINDOWED)->GetChecked());
        // The working rate follows the desktop's: 60 in the first two cases, and 0 in the third,
        // which shows as "Default Rate".
        EXPECT_EQ(dlg.GetWorkingSettings().pp.FullScreen_RefreshRateInHz, c.desktop.RefreshRate);
        // The dialog is local to the iteration, so its focus is cleared before it goes out of
        // scope.
        d->ClearFocus();
    }
}

TEST_F(SettingsDlgTest, FullScreenListsTheDesktopAspectRatioUntilShowAllIsChecked) {
    Open(TwoAdapters(), Current(true, 640, 480));
    // Starting windowed at 640 x 480; full screen then enables the mode controls and disables
    // clipping.
    ChooseRadio(FWSETTINGSDLG_FULLSCREEN);
    EXPECT_FALSE(Working().pp.Windowed);
    EXPECT_TRUE(Enabled(FWSETTINGSDLG_RESOLUTION));
    EXPECT_FALSE(Enabled(FWSETTINGSDLG_DEVICECLIP));
    EXPECT_EQ(Items(FWSETTINGSDLG_RESOLUTION), (Texts{L"640 by 480", L"800 by 600", L"1024 by 768"}));
    // The size the window showed (the desktop's) stays chosen.
    EXPECT_EQ(Selected(FWSETTINGSDLG_RESOLUTION), L"1024 by 768");

    // Show all lists every size, still ordered by width then height, and keeps 1024 by 768 chosen.
    Toggle(FWSETTINGSDLG_RESOLUTION_SHOW_ALL);
    EXPECT_EQ(Items(FWSETTINGSDLG_RESOLUTION),
              (Texts{L"640 by 480", L"800 by 600", L"1024 by 768", L"1280 by 720", L"1280 by 1024", L"1920 by 1080"}));
    EXPECT_EQ(Selected(FWSETTINGSDLG_RESOLUTION), L"1024 by 768");

    Choose(FWSETTINGSDLG_RESOLUTION, L"1920 by 1080");
    EXPECT_EQ(Working().pp.BackBufferWidth, 1920u);
    EXPECT_EQ(Working().pp.BackBufferHeight, 1080u);
    // Rates of that size only; the working rate is not offered, so the first is taken.
    EXPECT_EQ(Items(FWSETTINGSDLG_REFRESH_RATE), (Texts{L"50 Hz"}));
    // The working rate is not offered at 1920 x 1080, so it falls to that size's only rate, 50 Hz.
    EXPECT_EQ(Working().pp.FullScreen_RefreshRateInHz, 50u);

    // Unchecking goes back to the 4:3 sizes.
    Toggle(FWSETTINGSDLG_RESOLUTION_SHOW_ALL);
    EXPECT_EQ(Items(FWSETTINGSDLG_RESOLUTION), (Texts{L"640 by 480", L"800 by 600", L"1024 by 768"}));
}

TEST_F(SettingsDlgTest, TheAspectRatioIsTheStoredDesktopsNotTheModeTheAdapterRunsNow) {
    // Full screen at 1280 x 1024 (5:4) on a 4:3 desktop.
    ScriptedSystem script = TwoAdapters();
    // The adapter now runs 1280 x 1024 (5:4) while its stored desktop stays 1024 x 768 (4:3); the
    // list follows the desktop.
    script.adapters[0].current = Mode(1280, 1024, 60);
    Open(script, Current(false, 1280, 1024, 60));
    EXPECT_EQ(Items(FWSETTINGSDLG_RESOLUTION), (Texts{L"640 by 480", L"800 by 600", L"1024 by 768"}));
}

TEST_F(SettingsDlgTest, DeviceTypeWithoutWindowedCombinationsForcesFullScreen) {
    Open(TwoAdapters(), Current(true, 640, 480));
    // REF offers only a full-screen X8R8G8B8 combination, so windowed is disabled and full screen
    // is chosen and written to the working settings.
    Choose(FWSETTINGSDLG_DEVICE_TYPE, L"D3DDEVTYPE_REF");
    EXPECT_EQ(Working().DeviceType, D3DDEVTYPE_REF);
    EXPECT_FALSE(Enabled(FWSETTINGSDLG_WINDOWED));
    EXPECT_TRUE(Enabled(FWSETTINGSDLG_FULLSCREEN));
    EXPECT_TRUE(Dialog()->GetRadioButton(FWSETTINGSDLG_FULLSCREEN)->GetChecked());
    EXPECT_FALSE(Working().pp.Windowed);
    EXPECT_TRUE(Enabled(FWSETTINGSDLG_RESOLUTION));
    EXPECT_EQ(Items(FWSETTINGSDLG_BACK_BUFFER_FORMAT), (Texts{L"D3DFMT_X8R8G8B8"}));

    // Back to HAL: windowed is offered again; the working choice stays full screen.
    Choose(FWSETTINGSDLG_DEVICE_TYPE, L"D3DDEVTYPE_HAL");
    // HAL makes the windowed radio available again, but the full-screen choice forced by REF is
    // kept.
    EXPECT_TRUE(Enabled(FWSETTINGSDLG_WINDOWED));
    EXPECT_FALSE(Working().pp.Windowed);
}

TEST_F(SettingsDlgTest, AdapterWithoutFullScreenModesForcesWindowed) {
    Open(TwoAdapters(), Current(false, 1024, 768, 60));
    // Adapter B has no full-screen mode, so only windowed remains; the lists below come from its
    // windowed combinations and its 1920 x 1080 desktop.
    Choose(FWSETTINGSDLG_ADAPTER, L"Scripted Adapter B");
    EXPECT_EQ(Working().AdapterOrdinal, 1u);
    EXPECT_EQ(Items(FWSETTINGSDLG_DEVICE_TYPE), (Texts{L"D3DDEVTYPE_HAL"}));
    EXPECT_FALSE(Enabled(FWSETTINGSDLG_FULLSCREEN));
    EXPECT_TRUE(Dialog()->GetRadioButton(FWSETTINGSDLG_WINDOWED)->GetChecked());
    EXPECT_TRUE(Working().pp.Windowed);
    // The lists below are those of the windowed combinations: nothing empty.
    EXPECT_EQ(Selected(FWSETTINGSDLG_RESOLUTION), L"1920 by 1080");
    EXPECT_EQ(Items(FWSETTINGSDLG_BACK_BUFFER_FORMAT), (Texts{L"D3DFMT_A8R8G8B8", L"D3DFMT_X8R8G8B8"}));
    EXPECT_EQ(Selected(FWSETTINGSDLG_MULTISAMPLE_TYPE), L"D3DMULTISAMPLE_NONE");
}

TEST_F(SettingsDlgTest, FullScreenOffersOnlyAdapterFormatsTheDisplayCanTake) {
    // A desktop in A8R8G8B8 serves windowed back buffers, but the display
    // cannot be switched to it.
    ScriptedDeviceType hal = Device(D3DDEVTYPE_HAL, {D3DFMT_X8R8G8B8});
    // A windowed A8R8G8B8 combination is added to the HAL device type.
    hal.combos.push_back({D3DFMT_A8R8G8B8, D3DFMT_A8R8G8B8, true});
    ScriptedSystem script;
    // The desktop is in A8R8G8B8, and the current adapter format and back buffer match it.
    script.adapters.push_back(Adapter(StandardModes(), {hal}, Mode(1024, 768, 60, D3DFMT_A8R8G8B8)));
    FWDeviceSettings current = Current(true, 640, 480);
    current.AdapterFormat = D3DFMT_A8R8G8B8;
    current.pp.BackBufferFormat = D3DFMT_A8R8G8B8;
    Open(script, current);
    EXPECT_EQ(Items(FWSETTINGSDLG_ADAPTER_FORMAT), (Texts{L"D3DFMT_A8R8G8B8"}));

    // Full screen switches the adapter format list to X8R8G8B8 and writes it to the working
    // settings, while both back buffer formats stay.
    ChooseRadio(FWSETTINGSDLG_FULLSCREEN);
    EXPECT_EQ(Items(FWSETTINGSDLG_ADAPTER_FORMAT), (Texts{L"D3DFMT_X8R8G8B8"}));
    EXPECT_EQ(Working().AdapterFormat, D3DFMT_X8R8G8B8);
    EXPECT_EQ(Items(FWSETTINGSDLG_BACK_BUFFER_FORMAT), (Texts{L"D3DFMT_A8R8G8B8", L"D3DFMT_X8R8G8B8"}));
    EXPECT_EQ(Items(FWSETTINGSDLG_RESOLUTION), (Texts{L"640 by 480", L"800 by 600", L"1024 by 768"}));
    // The window stays available.
    EXPECT_TRUE(Enabled(FWSETTINGSDLG_WINDOWED));
    // Going back to windowed restores the desktop's A8R8G8B8 as the adapter format.
    ChooseRadio(FWSETTINGSDLG_WINDOWED);
    EXPECT_TRUE(Working().pp.Windowed);
    EXPECT_EQ(Working().AdapterFormat, D3DFMT_A8R8G8B8);
}

TEST_F(SettingsDlgTest, DesktopFormatWithoutWindowedCombinationSwitchesToFullScreen) {
    // Windowed back buffers exist, but only on another adapter format than
    // the desktop's (which changed since the device was made).
    ScriptedDeviceType hal = Device(D3DDEVTYPE_HAL, {D3DFMT_X8R8G8B8}, {D3DFMT_X8R8G8B8});
    ScriptedSystem script;
    // The desktop is R5G6B5, a format no windowed combination of this device type has, so the
    // dialog switches to full screen on open.
    script.adapters.push_back(Adapter(StandardModes(), {hal}, Mode(1024, 768, 60, D3DFMT_R5G6B5)));
    Open(script, Current(true, 640, 480));
    EXPECT_FALSE(Enabled(FWSETTINGSDLG_WINDOWED));
    EXPECT_TRUE(Dialog()->GetRadioButton(FWSETTINGSDLG_FULLSCREEN)->GetChecked());
    EXPECT_FALSE(Working().pp.Windowed);
    EXPECT_EQ(Selected(FWSETTINGSDLG_ADAPTER_FORMAT), L"D3DFMT_X8R8G8B8");
    EXPECT_EQ(Items(FWSETTINGSDLG_BACK_BUFFER_FORMAT), (Texts{L"D3DFMT_X8R8G8B8"}));
    EXPECT_TRUE(Enabled(FWSETTINGSDLG_RESOLUTION));
}

TEST_F(SettingsDlgTest, DepthStencilConflictsHideMultisampleTypes) {
    Open(TwoAdapters(), Current(true, 640, 480));
    // With D24S8 chosen, the conflict hides the four-sample type.
    Choose(FWSETTINGSDLG_DEPTH_STENCIL, L"D3DFMT_D24S8");
    EXPECT_EQ(Working().pp.AutoDepthStencilFormat, D3DFMT_D24S8);
    EXPECT_EQ(Items(FWSETTINGSDLG_MULTISAMPLE_TYPE), (Texts{L"D3DMULTISAMPLE_NONE", L"D3DMULTISAMPLE_2_SAMPLES"}));

    Choose(FWSETTINGSDLG_DEPTH_STENCIL, L"D3DFMT_D32");
    // D32 has no conflict, so four samples can be chosen and its four quality levels appear.
    Choose(FWSETTINGSDLG_MULTISAMPLE_TYPE, L"D3DMULTISAMPLE_4_SAMPLES");
    EXPECT_EQ(Working().pp.MultiSampleType, D3DMULTISAMPLE_4_SAMPLES);
    EXPECT_EQ(Items(FWSETTINGSDLG_MULTISAMPLE_QUALITY), (Texts{L"0", L"1", L"2", L"3"}));
    Choose(FWSETTINGSDLG_MULTISAMPLE_QUALITY, L"3");
    EXPECT_EQ(Working().pp.MultiSampleQuality, 3u);

    // Two samples have two levels: the quality the list lacks falls back to the first.
    Choose(FWSETTINGSDLG_MULTISAMPLE_TYPE, L"D3DMULTISAMPLE_2_SAMPLES");
    // Quality 3 is not among the two-sample levels, so the working quality drops to 0.
    EXPECT_EQ(Items(FWSETTINGSDLG_MULTISAMPLE_QUALITY), (Texts{L"0", L"1"}));
    EXPECT_EQ(Working().pp.MultiSampleQuality, 0u);
}

TEST_F(SettingsDlgTest, WithoutAutomaticDepthStencilTheFormatIsNotUsed) {
    FWDeviceSettings current = Current(true, 640, 480);
    // Without automatic depth stencil the depth list holds one disabled placeholder, and no
    // conflict narrows the multisample types.
    current.pp.EnableAutoDepthStencil = FALSE;
    current.pp.AutoDepthStencilFormat = D3DFMT_UNKNOWN;
    Open(TwoAdapters(), current);
    EXPECT_EQ(Items(FWSETTINGSDLG_DEPTH_STENCIL), (Texts{L"(not used)"}));
    EXPECT_FALSE(Enabled(FWSETTINGSDLG_DEPTH_STENCIL));
    EXPECT_EQ(Items(FWSETTINGSDLG_MULTISAMPLE_TYPE),
              (Texts{L"D3DMULTISAMPLE_NONE", L"D3DMULTISAMPLE_2_SAMPLES", L"D3DMULTISAMPLE_4_SAMPLES"}));
}

TEST_F(SettingsDlgTest, VertexProcessingVerticalSyncAndClipChoices) {
    FWDeviceSettings current = Current(true, 640, 480);
    // The multithreaded flag is not a vertex processing choice and must survive every change of
    // it.
    current.BehaviorFlags = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED;
    Open(TwoAdapters(), current);

    const struct {
        const wchar_t* text;
        DWORD flags;
    } vp[] = {
        {L"Pure hardware vertex processing",
         D3DCREATE_PUREDEVICE | D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED},
        {L"Software vertex processing", D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED},
        {L"Hardware vertex processing", D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED},
    };
    // Each choice replaces only the processing bits; pure hardware adds the pure device flag on
    // top of hardware processing.
    for (const auto& c : vp) {
        Choose(FWSETTINGSDLG_VERTEX_PROCESSING, c.text);
        EXPECT_EQ(Working().BehaviorFlags, c.flags);
    }

    // "On" maps to the default interval and "Off" to immediate.
    Choose(FWSETTINGSDLG_PRESENT_INTERVAL, L"On");
    EXPECT_EQ(Working().pp.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
    Choose(FWSETTINGSDLG_PRESENT_INTERVAL, L"Off");
    EXPECT_EQ(Working().pp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);

    Toggle(FWSETTINGSDLG_DEVICECLIP);
    EXPECT_EQ(Working().pp.Flags, D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL | D3DPRESENTFLAG_DEVICECLIP);
    Toggle(FWSETTINGSDLG_DEVICECLIP);
    EXPECT_EQ(Working().pp.Flags, D3DPRESENTFLAG_DISCARD_DEPTHSTENCIL);
}

TEST_F(SettingsDlgTest, ReopeningDropsChoicesThatWereNotApplied) {
    Open(TwoAdapters(), Current(true, 640, 480));
    Choose(FWSETTINGSDLG_MULTISAMPLE_TYPE, L"D3DMULTISAMPLE_2_SAMPLES");
    ChooseRadio(FWSETTINGSDLG_FULLSCREEN);
    // Closing and reopening drops the unapplied choices, so the working settings return to the
    // current windowed 640 x 480 without multisampling.
    m_dlg.SetActive(false);
    m_dlg.SetActive(true);
    EXPECT_TRUE(Working().pp.Windowed);
    EXPECT_EQ(Selected(FWSETTINGSDLG_MULTISAMPLE_TYPE), L"D3DMULTISAMPLE_NONE");
    EXPECT_TRUE(Dialog()->GetRadioButton(FWSETTINGSDLG_WINDOWED)->GetChecked());
}

TEST_F(SettingsDlgTest, F2AndCancelCloseWithoutApplying) {
    const FWDeviceSettings current = Current(true, 640, 480);
    for (bool useCancel : {false, true}) {
        SCOPED_TRACE(useCancel ? "Cancel" : "F2");
        // The first pass opens the dialog; the second reuses it, since the device made in Open
        // still exists.
        if (m_device == nullptr)
            Open(TwoAdapters(), current);
        else
            m_dlg.SetActive(true);
        const int created = PlatformScriptedLog().devicesCreated;
        Choose(FWSETTINGSDLG_MULTISAMPLE_TYPE, L"D3DMULTISAMPLE_2_SAMPLES");
        if (useCancel) {
            // A click in the middle of the Cancel button.
            const LPARAM at = MAKELPARAM(350, 450);
            // The click goes through MsgProc with no window handle, at the Cancel button's
            // position.
            m_dlg.MsgProc(nullptr, WM_LBUTTONDOWN, MK_LBUTTON, at);
            m_dlg.MsgProc(nullptr, WM_LBUTTONUP, 0, at);
        } else {
            // F2 closes the dialog without applying the choice.
            m_dlg.MsgProc(nullptr, WM_KEYDOWN, VK_F2, 0);
        }
        EXPECT_FALSE(m_dlg.IsActive());
        // No device is created, and the framework's settings still equal the current record byte
        // for byte.
        EXPECT_EQ(PlatformScriptedLog().devicesCreated, created);
        const FWDeviceSettings now = FWGetDeviceSettings();
        EXPECT_EQ(std::memcmp(&now, &current, sizeof now), 0);
    }
}

TEST_F(SettingsDlgTest, SettingsThatNoCombinationHasAreTraced) {
    FWDeviceSettings current = Current(true, 640, 480);
    // No combination on adapter A has an R5G6B5 back buffer, so matching the current settings
    // fails when the dialog opens.
    current.pp.BackBufferFormat = D3DFMT_R5G6B5;
    Open(TwoAdapters(), current);
    // The failure is traced under GetDeviceSettingsCombo in the debug text and reported in a
    // message box.
    EXPECT_NE(DebugText().find(L"GetDeviceSettingsCombo"), std::wstring::npos);
    EXPECT_FALSE(Boxes().boxes.empty());
    // What could be filled shows the current values.
    EXPECT_EQ(Selected(FWSETTINGSDLG_BACK_BUFFER_FORMAT), L"D3DFMT_R5G6B5");
}

}  // namespace
