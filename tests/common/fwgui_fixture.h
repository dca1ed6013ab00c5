// Fixture of the GUI toolkit's tests: a resource manager and a dialog fed
// with window messages, the events they raise recorded, a clock the test
// moves, and (for the tests that draw) a scripted device that draws nothing.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "common/core/fw.h"
#include "common/gui/fwgui.h"
#include "common/gui/fwgui_testsupport.h"
#include "support/hidden_device.h"

namespace gui_test {

struct Event {
    UINT code;
    int id;
    bool operator==(const Event& e) const { return code == e.code && id == e.id; }
};
inline std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "{0x" << std::hex << e.code << std::dec << ", " << e.id << "}";
}

// What a test wants to happen inside a callback (removing controls).
using EventAction = void (*)(CFWDialog* dialog, UINT code, CFWControl* control);

struct EventLog {
    std::vector<Event> events;
    EventAction action = nullptr;
    CFWDialog* dialog = nullptr;
};

inline void RecordEvent(UINT nEvent, int nControlID, CFWControl* pControl, void* pUserContext) {
    auto* log = static_cast<EventLog*>(pUserContext);
    log->events.push_back({nEvent, nControlID});
    if (log->action != nullptr) log->action(log->dialog, nEvent, pControl);
}

inline double& TestNow() {
    static double now = 0.0;
    return now;
}
inline double TestClock() { return TestNow(); }

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestNow() = 0.0;
        FWGUITestSetClock(&TestClock);
        // A failure trace may offer a box: answered at once.
        PlatformSetMessageBoxHook([](const wchar_t*, const wchar_t*, UINT) { return IDNO; });
        CFWDialog::SetRefreshTime(0.0f);
        dialog.Init(&manager);
        log.dialog = &dialog;
        log.events.reserve(64);
        dialog.SetCallback(RecordEvent, &log);
    }

    void TearDown() override {
        dialog.ClearFocus();
        if (m_deviceStarted) {
            manager.OnLostDevice();
            manager.OnDestroyDevice();
        }
        if (device != nullptr) {
            device->EndScene();
            EXPECT_EQ(device->Release(), 0u) << "a GUI object kept the device";
        }
        SAFE_RELEASE(d3d);
        PlatformUseScriptedSystem(nullptr);
        PlatformSetMessageBoxHook(nullptr);
        FWGUITestSetClock(nullptr);
    }

    // A scripted device (nothing drawn).
    void MakeDevice() {
        m_script = MakeTypicalScriptedSystem();
        PlatformUseScriptedSystem(&m_script);
        d3d = Direct3DCreate9(D3D_SDK_VERSION);
        ASSERT_NE(d3d, nullptr);
        D3DPRESENT_PARAMETERS pp = test_support::WindowedPresentParameters(640, 480, nullptr);
        ASSERT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device),
                  S_OK);
        ASSERT_EQ(device->BeginScene(), S_OK);
    }
    // The manager's device creation (torn down by the fixture).
    HRESULT CreateManagerDevice() {
        m_deviceStarted = true;
        return manager.OnCreateDevice(device);
    }
    // The device handed to the manager as the program does: created, then reset.
    void StartDevice() {
        MakeDevice();
        ASSERT_EQ(CreateManagerDevice(), S_OK);
        ASSERT_EQ(manager.OnResetDevice(), S_OK);
    }

    void Frame(float elapsed = 1.0f / 30) { ASSERT_EQ(dialog.OnRender(elapsed), S_OK); }

    // Window messages, client coordinates.
    bool Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return dialog.MsgProc(nullptr, msg, w, l); }
    bool Move(int x, int y) { return Send(WM_MOUSEMOVE, 0, MAKELPARAM(x, y)); }
    bool Down(int x, int y) { return Send(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y)); }
    bool Up(int x, int y) { return Send(WM_LBUTTONUP, 0, MAKELPARAM(x, y)); }
    void Click(int x, int y) {
        Down(x, y);
        Up(x, y);
    }
    bool Wheel(int notches, int x = 0, int y = 0) {
        return Send(WM_MOUSEWHEEL, MAKEWPARAM(0, notches * WHEEL_DELTA), MAKELPARAM(x, y));
    }
    bool KeyDown(UINT vk, LPARAM l = 0) { return Send(WM_KEYDOWN, vk, l); }
    bool KeyUp(UINT vk) { return Send(WM_KEYUP, vk, 0); }
    void Press(UINT vk) {
        KeyDown(vk);
        KeyUp(vk);
    }

    std::vector<Event> Events() const { return log.events; }
    void ClearEvents() { log.events.clear(); }

    CFWDialogResourceManager manager;
    CFWDialog dialog;
    EventLog log;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;

private:
    ScriptedSystem m_script;
    bool m_deviceStarted = false;
};

}  // namespace gui_test
