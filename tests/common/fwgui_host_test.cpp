// What the GUI toolkit reads from its host through the resource manager
// (automation switch, device) and what the dialogs of one manager share
// (the focus control): nothing of it is process-wide.
#include "fwgui_fixture.h"

namespace gui_test {
namespace {

using GuiHostTest = GuiTest;

TEST_F(GuiHostTest, FocusBelongsToTheDialogsOfOneManager) {
    CFWDialogResourceManager otherManager;
    CFWDialog other;
    other.Init(&otherManager);
    other.EnableKeyboardInput(true);
    dialog.EnableKeyboardInput(true);
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20), S_OK);
    ASSERT_EQ(other.AddButton(2, L"b", 0, 0, 20, 20), S_OK);

    EXPECT_TRUE(KeyDown(VK_TAB));
    ASSERT_EQ(dialog.GetFocusControl(), dialog.GetControl(1));
    EXPECT_EQ(other.GetFocusControl(), nullptr);

    EXPECT_TRUE(other.MsgProc(nullptr, WM_KEYDOWN, VK_TAB, 0));
    EXPECT_EQ(other.GetFocusControl(), other.GetControl(2));
    EXPECT_EQ(dialog.GetFocusControl(), dialog.GetControl(1)) << "the other manager's focus is its own";
    EXPECT_TRUE(dialog.GetControl(1)->m_bHasFocus);

    other.ClearFocus();
    EXPECT_EQ(dialog.GetFocusControl(), dialog.GetControl(1));
}

TEST_F(GuiHostTest, AutomationFromTheHostTurnsOnKeyboardInputAtTheFirstPress) {
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20), S_OK);
    Down(100, 100);
    Up(100, 100);
    EXPECT_FALSE(dialog.IsKeyboardInputEnabled()) << "no host: no automation";

    FWGuiHost host;
    host.getAutomation = [] { return true; };
    manager.SetHost(host);
    Down(100, 100);
    Up(100, 100);
    EXPECT_TRUE(dialog.IsKeyboardInputEnabled());
}

TEST_F(GuiHostTest, AResetWithoutAManagerDeviceUsesTheHostsDevice) {
    MakeDevice();
    EXPECT_TRUE(FAILED(manager.OnResetDevice())) << "neither the manager nor the host has a device";

    static IDirect3DDevice9* s_device = nullptr;
    s_device = device;
    FWGuiHost host;
    host.getD3DDevice = [] { return s_device; };
    manager.SetHost(host);
    EXPECT_EQ(manager.OnResetDevice(), S_OK);
    EXPECT_NE(manager.m_pStateBlock, nullptr);
    manager.OnLostDevice();
}

// A refresh records the host's time: a refresh time older than that drops
// nothing; without the host's clock the time stands at 0.
TEST_F(GuiHostTest, TheHostsClockTimesTheDialogsRefresh) {
    FWGUITestSetClock(nullptr);
    static double s_now = 0.0;
    s_now = 5.0;
    FWGuiHost host;
    host.getTime = [] { return s_now; };
    manager.SetHost(host);
    StartDevice();
    dialog.EnableKeyboardInput(true);
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20), S_OK);

    CFWDialog::SetRefreshTime(3.0f);
    Frame();  // refreshed at 5.0
    EXPECT_TRUE(KeyDown(VK_TAB));
    ASSERT_EQ(dialog.GetFocusControl(), dialog.GetControl(1));
    CFWDialog::SetRefreshTime(4.0f);
    Frame();
    EXPECT_EQ(dialog.GetFocusControl(), dialog.GetControl(1)) << "refreshed after 4.0 already";

    manager.SetHost(FWGuiHost{});  // no clock: the time stands at 0
    CFWDialog::SetRefreshTime(6.0f);
    Frame();  // refreshed "at 0"
    EXPECT_EQ(dialog.GetFocusControl(), nullptr);
    EXPECT_TRUE(KeyDown(VK_TAB));
    CFWDialog::SetRefreshTime(4.0f);
    Frame();
    EXPECT_EQ(dialog.GetFocusControl(), nullptr) << "4.0 is later than the last refresh's time";
}

}  // namespace
}  // namespace gui_test
