// The dialog: message routing, focus and keyboard navigation, hot keys,
// events, caption and minimising, removal of controls, failed additions.
#include "fwgui_fixture.h"
#include "support/allocation_counter.h"

namespace gui_test {
namespace {

// Places the dialog at window point (100, 50) with a 200 x 200 size, so each test gives control
// rectangles in dialog coordinates and converts them to window points with X and Y.
class DialogTest : public GuiTest {
protected:
    // The base fixture's setup runs before the dialog is placed and sized here.
    void SetUp() override {
        GuiTest::SetUp();
        dialog.SetLocation(100, 50);
        dialog.SetSize(200, 200);
    }
    // Window point of a dialog point.
    static int X(int x) { return 100 + x; }
    // The offsets 100 and 50 must match SetLocation in SetUp. Changing one without the other moves
    // every test point off its control.
    static int Y(int y) { return 50 + y; }
};

// --- routing and events ---------------------------------------------------------------------------

TEST_F(DialogTest, ClickRaisesTheEventOnReleaseInsideOnly) {
    // The button covers dialog x 10..50 and y 10..30, so dialog point (20, 15) lies inside it.
    CFWButton* button = nullptr;
    ASSERT_EQ(dialog.AddButton(7, L"r1", 10, 10, 40, 20, 0, false, &button), S_OK);

    // The press only marks the button as pressed. The click event is raised on the release.
    EXPECT_TRUE(Down(X(20), Y(15)));
    EXPECT_TRUE(button->IsPressed());
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(Up(X(20), Y(15)));
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_BUTTON_CLICKED, 7}}));

    // Pressed, moved off, released outside: no click, the release is still
    // taken by the pressed button (it holds the focus meanwhile).
    ClearEvents();
    Down(X(20), Y(15));
    // Dialog point (150, 150) is well outside the button's rectangle, so the button stops being
    // over the mouse but stays the one that gets the release.
    Move(X(150), Y(150));
    EXPECT_TRUE(Up(X(150), Y(150)));
    EXPECT_FALSE(button->IsPressed());
    EXPECT_TRUE(Events().empty());

    // Moving back on before the release clicks once.
    Down(X(20), Y(15));
    Move(X(150), Y(150));
    // (25, 12) is back inside 10..50 x 10..30.
    Move(X(25), Y(12));
    Up(X(25), Y(12));
    // The whole press, leave, return and release sequence yields exactly one click.
    EXPECT_EQ(Events().size(), 1u);
}

// With the dialog at the origin, window and dialog points coincide. The button spans x -50..-10
// and y -30..-10, so (-30, -20) is inside it and must be hit-tested like a positive point.
TEST_F(DialogTest, ReleaseAfterPressOutsideTheWindowUsesNegativeCoordinates) {
    CFWButton* button = nullptr;
    dialog.SetLocation(0, 0);
    ASSERT_EQ(dialog.AddButton(1, L"l1", -50, -30, 40, 20, 0, false, &button), S_OK);
    Down(-30, -20);
    ASSERT_TRUE(button->IsPressed());
    Up(-30, -20);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_BUTTON_CLICKED, 1}}));
}

// The first button spans 0..50 and the second 25..75. Point (40, 40) lies in both and goes to the
// first, while (60, 60) lies only in the second.
TEST_F(DialogTest, OverlappingControlsTheFirstCreatedGetsTheMouse) {
    ASSERT_EQ(dialog.AddButton(1, L"first", 0, 0, 50, 50), S_OK);
    ASSERT_EQ(dialog.AddButton(2, L"second", 25, 25, 50, 50), S_OK);
    Click(X(40), Y(40));
    Click(X(60), Y(60));
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_BUTTON_CLICKED, 1}, {EVENT_BUTTON_CLICKED, 2}}));
}

// GetControlAtPoint takes dialog coordinates, not window points. (15, 15) lies in both the static
// and the button and resolves to the button. (50, 50) lies only in the static and resolves to no
// control.
TEST_F(DialogTest, StaticsTakeNoMouseAndControlsBelowThemDo) {
    ASSERT_EQ(dialog.AddStatic(1, L"label", 0, 0, 100, 100), S_OK);
    ASSERT_EQ(dialog.AddButton(2, L"under", 10, 10, 20, 20), S_OK);
    EXPECT_EQ(dialog.GetControlAtPoint(POINT{15, 15}), dialog.GetControl(2));
    EXPECT_EQ(dialog.GetControlAtPoint(POINT{50, 50}), nullptr);
    Click(X(15), Y(15));
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_BUTTON_CLICKED, 2}}));
}

// GetControlEnabled reports false both for a disabled control and for an unknown ID such as 99.
TEST_F(DialogTest, DisabledOrHiddenControlsTakeNoMouse) {
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20), S_OK);
    ASSERT_EQ(dialog.AddButton(2, L"b", 30, 0, 20, 20), S_OK);
    dialog.SetControlEnabled(1, false);
    dialog.GetControl(2)->SetVisible(false);
    EXPECT_FALSE(dialog.GetControlEnabled(1));
    EXPECT_FALSE(dialog.GetControlEnabled(99));
    // Down returns false when no control handles the press. Here (5, 5) is on disabled button 1
    // and (35, 5) is on hidden button 2.
    EXPECT_FALSE(Down(X(5), Y(5)));
    EXPECT_FALSE(Down(X(35), Y(5)));
    EXPECT_TRUE(Events().empty());
}

// SetValue called from code is not a user action, so its change reaches the event log only after
// EnableNonUserEvents(true).
TEST_F(DialogTest, EventsReachTheCallbackOnlyWhenTriggeredByTheUserUnlessNonUserEventsAreOn) {
    CFWSlider* slider = nullptr;
    ASSERT_EQ(dialog.AddSlider(10, 0, 0, 100, 20, 0, 100, 50, false, &slider), S_OK);
    slider->SetValue(60);
    EXPECT_TRUE(Events().empty());
    dialog.EnableNonUserEvents(true);
    slider->SetValue(70);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_SLIDER_VALUE_CHANGED, 10}}));
}

// Hiding the dialog and turning off its mouse input each make it refuse a press. The button is not
// pressed in either case.
TEST_F(DialogTest, InvisibleDialogAndMouseInputOffTakeNothing) {
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20), S_OK);
    dialog.SetVisible(false);
    EXPECT_FALSE(Down(X(5), Y(5)));
    dialog.SetVisible(true);
    dialog.EnableMouseInput(false);
    EXPECT_FALSE(Down(X(5), Y(5)));
    EXPECT_FALSE(dialog.GetButton(1)->IsPressed());
}

// --- caption and minimising -------------------------------------------------------------------------

TEST_F(DialogTest, CaptionClickMinimisesAndMinimisedDialogTakesNoControlMessages) {
    // With the caption on, control rectangles start 18 pixels lower, so a control at dialog y 0 is
    // hit at window y 50 + 18.
    dialog.EnableCaption(true);
    dialog.SetCaptionText(L"Settings");
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20, 'A'), S_OK);
    // Controls sit below the 18-pixel caption bar.
    Click(X(5), Y(18 + 5));
    EXPECT_EQ(Events().size(), 1u);

    // Dialog y 5 is inside the caption bar, above any control. A press and release there toggles
    // the minimised state.
    EXPECT_TRUE(Down(X(100), Y(5)));
    EXPECT_TRUE(Up(X(100), Y(5)));
    EXPECT_TRUE(dialog.GetMinimized());
    // While minimised, the control below the caption gets no press, and its hot key is ignored
    // too. The event count stays at the one earlier click.
    EXPECT_FALSE(Down(X(5), Y(18 + 5)));
    EXPECT_FALSE(KeyDown('A'));  // hot keys too
    EXPECT_EQ(Events().size(), 1u);

    // A second caption click restores the dialog.
    Click(X(100), Y(5));
    EXPECT_FALSE(dialog.GetMinimized());

    // A minimised dialog without a caption takes nothing either.
    dialog.EnableCaption(false);
    // SetMinimized works without a caption. Hot keys are still refused.
    dialog.SetMinimized(true);
    EXPECT_FALSE(KeyDown('A'));
}

// --- hot keys -----------------------------------------------------------------------------------

TEST_F(DialogTest, HotKeysClickTheirControlEvenWhenDisabledOrHidden) {
    // Each control gets its hot key from the last numeric argument: VK_F2 for the button and 'C'
    // for the check box.
    ASSERT_EQ(dialog.AddButton(3, L"Change device (F2)", 0, 0, 100, 20, VK_F2), S_OK);
    ASSERT_EQ(dialog.AddCheckBox(4, L"check", 0, 30, 100, 20, false, 'C'), S_OK);
    // Neither disabling the button nor hiding the check box stops its hot key.
    dialog.SetControlEnabled(3, false);
    dialog.GetControl(4)->SetVisible(false);
    EXPECT_TRUE(KeyDown(VK_F2));
    EXPECT_TRUE(KeyDown('C'));
    // A key assigned to no control is not handled.
    EXPECT_FALSE(KeyDown('X'));
    // Only key-down triggers a hot key, so holding and releasing F2 clicks once.
    EXPECT_FALSE(KeyUp(VK_F2));
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_BUTTON_CLICKED, 3}, {EVENT_CHECKBOX_CHANGED, 4}}));
    // The check box starts unchecked, and the 'C' hot key toggles it to checked.
    EXPECT_TRUE(dialog.GetCheckBox(4)->GetChecked());
    // Without keyboard input the hot key does not move the focus.
    EXPECT_EQ(dialog.GetFocusControl(), nullptr);
}

// A button added without a hot key must not be matched by key code 0.
TEST_F(DialogTest, KeysWithoutAHotKeyNeverMatchControlsWithoutOne) {
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20), S_OK);
    EXPECT_FALSE(KeyDown(0));
    EXPECT_TRUE(Events().empty());
}

// --- focus and keyboard navigation ----------------------------------------------------------

TEST_F(DialogTest, WithoutKeyboardInputTabAndArrowsDoNothing) {
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20), S_OK);
    EXPECT_FALSE(KeyDown(VK_TAB));
    EXPECT_FALSE(KeyDown(VK_RIGHT));
    EXPECT_EQ(dialog.GetFocusControl(), nullptr);
}

// Tab and the arrow keys move the focus only when keyboard input is on. The static with ID 2 is
// never focused.
TEST_F(DialogTest, TabAndArrowsCycleFocusWithinOneDialogSkippingStatics) {
    dialog.EnableKeyboardInput(true);
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20), S_OK);
    ASSERT_EQ(dialog.AddStatic(2, L"label", 0, 30, 20, 20), S_OK);
    ASSERT_EQ(dialog.AddCheckBox(3, L"c", 0, 60, 20, 20), S_OK);
    // With no focus yet, the first Tab focuses the first control that can take it.
    EXPECT_TRUE(KeyDown(VK_TAB));
    EXPECT_EQ(dialog.GetFocusControl(), dialog.GetControl(1));
    EXPECT_TRUE(dialog.GetControl(1)->m_bHasFocus);
    // Down skips the static and moves from ID 1 to ID 3.
    EXPECT_TRUE(KeyDown(VK_DOWN));
    EXPECT_EQ(dialog.GetFocusControl(), dialog.GetControl(3));
    EXPECT_FALSE(dialog.GetControl(1)->m_bHasFocus);
    EXPECT_TRUE(KeyDown(VK_RIGHT));  // one dialog: round again
    EXPECT_EQ(dialog.GetFocusControl(), dialog.GetControl(1));
    // Up from the first control wraps back to the last one.
    EXPECT_TRUE(KeyDown(VK_UP));
    EXPECT_EQ(dialog.GetFocusControl(), dialog.GetControl(3));
}

// All three dialogs are registered with the manager through Init, in this order. GetFocusControl
// reports the focus shared across them, so dialog can return a control of second.
TEST_F(DialogTest, FocusWrapsToNoneAcrossTwoDialogsThenStartsAgain) {
    CFWDialog second;
    second.Init(&manager);
    second.EnableKeyboardInput(true);
    dialog.EnableKeyboardInput(true);
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20), S_OK);
    ASSERT_EQ(second.AddButton(2, L"b", 0, 0, 20, 20), S_OK);
    CFWDialog statics;  // only statics: skipped
    statics.Init(&manager);
    statics.EnableKeyboardInput(true);
    ASSERT_EQ(statics.AddStatic(3, L"s", 0, 0, 20, 20), S_OK);

    EXPECT_TRUE(KeyDown(VK_TAB));
    EXPECT_EQ(dialog.GetFocusControl(), dialog.GetControl(1));
    EXPECT_TRUE(KeyDown(VK_TAB));
    EXPECT_EQ(dialog.GetFocusControl(), second.GetControl(2));
    // The key goes to the dialog of the focus control.
    EXPECT_FALSE(KeyDown(VK_TAB));
    // Tab from the last focusable control of the last dialog in the ring leaves no control focused
    // instead of wrapping. The statics-only dialog is skipped.
    EXPECT_TRUE(second.MsgProc(nullptr, WM_KEYDOWN, VK_TAB, 0));
    EXPECT_EQ(dialog.GetFocusControl(), nullptr);
    EXPECT_FALSE(second.GetControl(2)->m_bHasFocus);
    // From no focus, Tab starts again at dialog's first control.
    EXPECT_TRUE(KeyDown(VK_TAB));
    EXPECT_EQ(dialog.GetFocusControl(), dialog.GetControl(1));
}

TEST_F(DialogTest, TabInADialogOutsideTheRingFocusesItsFirstControlThatCanTakeIt) {
    // A registered dialog without keyboard input (the panel), and one that is
    // not registered (the settings dialog).
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20), S_OK);
    CFWDialog settings;
    // The false argument keeps settings out of the manager's ring, so Tab only cycles within its
    // own controls.
    settings.Init(&manager, false);
    settings.EnableKeyboardInput(true);
    ASSERT_EQ(settings.AddStatic(10, L"label", 0, 0, 50, 20), S_OK);
    ASSERT_EQ(settings.AddButton(11, L"off", 0, 30, 50, 20), S_OK);
    // The static and the disabled button 11 cannot take the focus, so the first Tab lands on check
    // box 12.
    settings.GetControl(11)->SetEnabled(false);
    ASSERT_EQ(settings.AddCheckBox(12, L"c", 0, 60, 50, 20), S_OK);
    ASSERT_EQ(settings.AddButton(13, L"ok", 0, 90, 50, 20), S_OK);

    const auto tab = [&] { return settings.MsgProc(nullptr, WM_KEYDOWN, VK_TAB, 0); };
    EXPECT_TRUE(tab());
    EXPECT_EQ(settings.GetFocusControl(), settings.GetControl(12));
    EXPECT_TRUE(settings.GetControl(12)->m_bHasFocus);
    EXPECT_TRUE(tab());
    EXPECT_EQ(settings.GetFocusControl(), settings.GetControl(13));
    // After 13, the last control, Tab wraps to 12, skipping 10 and 11 again.
    EXPECT_TRUE(tab());  // round within the dialog
    EXPECT_EQ(settings.GetFocusControl(), settings.GetControl(12));
    // Clears the focus so it does not stay on a control of settings when settings is destroyed at
    // the end of the test.
    settings.ClearFocus();
}

// Down returns false because no control takes the press, yet the focused check box still loses the
// focus.
TEST_F(DialogTest, PressThatNoControlTakesDropsTheFocusOfThisDialogsControl) {
    ASSERT_EQ(dialog.AddCheckBox(1, L"c", 0, 0, 20, 20), S_OK);
    Click(X(5), Y(5));
    // A check box keeps the focus after a click, even without keyboard input.
    EXPECT_EQ(dialog.GetFocusControl(), dialog.GetControl(1));
    // Anywhere, also outside the dialog's rectangle.
    EXPECT_FALSE(Down(X(500), Y(500)));
    EXPECT_EQ(dialog.GetFocusControl(), nullptr);
}

// A clicked button keeps the focus only when keyboard input is on. A check box keeps it either
// way.
TEST_F(DialogTest, ClickedButtonKeepsTheFocusOnlyWithKeyboardInput) {
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20), S_OK);
    Click(X(5), Y(5));
    EXPECT_EQ(dialog.GetFocusControl(), nullptr);
    dialog.EnableKeyboardInput(true);
    Click(X(5), Y(5));
    EXPECT_EQ(dialog.GetFocusControl(), dialog.GetControl(1));
}

// The slider covers dialog 0..100 x 0..20 with value 50, and the button is placed below it.
TEST_F(DialogTest, FocusControlSeesMouseMessagesFirst) {
    CFWSlider* slider = nullptr;
    ASSERT_EQ(dialog.AddSlider(10, 0, 0, 100, 20, 0, 100, 50, false, &slider), S_OK);
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 100, 20, 20), S_OK);
    // Without focus the wheel is nobody's (the camera's).
    EXPECT_FALSE(Wheel(1, X(150), Y(150)));
    Click(X(50), Y(10));  // on the thumb: focus, no value change
    ASSERT_EQ(dialog.GetFocusControl(), slider);
    ClearEvents();
    // With the slider focused, the wheel reaches it even at a point off every control. A wheel of
    // 2 moves the value from 50 to 48.
    EXPECT_TRUE(Wheel(2, X(150), Y(150)));
    EXPECT_EQ(slider->GetValue(), 48);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_SLIDER_VALUE_CHANGED, 10}}));
}

// StartDevice is needed so that Frame can run the dialog's refresh.
TEST_F(DialogTest, RefreshDropsFocusAndHighlightAndFocusesTheDefaultControl) {
    StartDevice();
    dialog.EnableKeyboardInput(true);
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20), S_OK);
    // The true argument makes button 2 the dialog's default control.
    ASSERT_EQ(dialog.AddButton(2, L"b", 0, 30, 20, 20, 0, true), S_OK);
    Click(X(5), Y(5));
    Move(X(5), Y(5));
    ASSERT_EQ(dialog.GetFocusControl(), dialog.GetControl(1));
    ASSERT_TRUE(dialog.GetControl(1)->m_bMouseOver);
    // With the test clock at 5 s and a refresh time of 4 s, the next Frame performs the refresh.
    // It clears the mouse-over state and moves the focus to the default button.
    TestNow() = 5.0;
    CFWDialog::SetRefreshTime(4.0f);
    Frame();
    EXPECT_FALSE(dialog.GetControl(1)->m_bMouseOver);
    EXPECT_EQ(dialog.GetMouseOverControl(), nullptr);
    EXPECT_EQ(dialog.GetFocusControl(), dialog.GetControl(2));
}

TEST_F(DialogTest, WindowSizeChangeEndsTheMouseOver) {
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 20, 20), S_OK);
    Move(X(5), Y(5));
    EXPECT_TRUE(dialog.GetControl(1)->m_bMouseOver);
    // A WM_SIZE message for an 800 x 600 client area clears the mouse-over flag of the hovered
    // button.
    Send(WM_SIZE, SIZE_RESTORED, MAKELPARAM(800, 600));
    EXPECT_FALSE(dialog.GetControl(1)->m_bMouseOver);
}

// --- removing controls ----------------------------------------------------------------------------

void RemoveAll(CFWDialog* d, UINT, CFWControl*) { d->RemoveAllControls(); }
// Each action is run from the event callback. RemoveAll empties the dialog, and RemoveSender
// removes only the control that raised the event.
void RemoveSender(CFWDialog* d, UINT, CFWControl* c) { d->RemoveControl(c->GetID()); }

TEST_F(DialogTest, ControlRemovedDuringItsOwnEventDoesNotCrash) {
    struct Case {
        EventAction action;
        UINT key;  // 0: a click, else a hot key
    };
    // Each action is run once through a click and once through the 'R' hot key of radio button 1.
    // The controls are rebuilt before each case.
    for (const Case& c : {Case{RemoveAll, 0}, Case{RemoveSender, 0}, Case{RemoveAll, 'R'}, Case{RemoveSender, 'R'}}) {
        dialog.RemoveAllControls();
        ASSERT_EQ(dialog.AddRadioButton(1, 5, L"one", 0, 0, 50, 20, true, 'R'), S_OK);
        ASSERT_EQ(dialog.AddRadioButton(2, 5, L"two", 0, 30, 50, 20), S_OK);
        ASSERT_EQ(dialog.AddCheckBox(3, L"three", 0, 60, 50, 20), S_OK);
        dialog.EnableNonUserEvents(true);  // the group's unchecks raise events too
        log.action = c.action;
        if (c.key != 0)
            KeyDown(c.key);
        else
            Click(X(5), Y(5));
        // Resetting the action keeps later additions from being removed by stray events.
        log.action = nullptr;
        EXPECT_FALSE(Events().empty());
        // In every case radio button 1 is gone after its own event.
        EXPECT_EQ(dialog.GetControl(1), nullptr);
        ClearEvents();
    }
    // The slider and the combo box raise events in the middle of their work.
    dialog.RemoveAllControls();
    ASSERT_EQ(dialog.AddSlider(10, 0, 0, 100, 20), S_OK);
    log.action = RemoveSender;
    // A click at dialog x 90 on the 100-wide track changes the value while the slider is still
    // handling the press. The event then removes the slider.
    Click(X(90), Y(10));
    EXPECT_EQ(dialog.GetNumControls(), 0);
    CFWComboBox* combo = nullptr;
    ASSERT_EQ(dialog.AddComboBox(11, 0, 0, 100, 20, 0, false, &combo), S_OK);
    // The action is off while items are added, so the combo box survives until it is opened.
    log.action = nullptr;
    combo->AddItem(L"a", nullptr);
    combo->AddItem(L"b", nullptr);
    log.action = RemoveAll;
    Click(X(10), Y(10));  // open
    // F4 goes to the combo box focused by the opening click. Its event removes everything, and the
    // focus must not be left on the removed combo box.
    EXPECT_TRUE(KeyDown(VK_F4));
    EXPECT_EQ(dialog.GetNumControls(), 0);
    EXPECT_EQ(dialog.GetFocusControl(), nullptr);
}

TEST_F(DialogTest, RemoveControlRenumbersTheRest) {
    dialog.EnableKeyboardInput(true);
    for (int id = 1; id <= 3; ++id) ASSERT_EQ(dialog.AddButton(id, L"x", 0, 30 * id, 20, 20), S_OK);
    dialog.RemoveControl(1);
    ASSERT_EQ(dialog.GetNumControls(), 2);
    // Removing ID 1 shifts ID 3's index from 2 to 1, so indices stay contiguous.
    EXPECT_EQ(dialog.GetControl(3)->m_Index, 1u);
    // The first Tab focuses index 0 (ID 2) and the second focuses index 1 (ID 3), so focus order
    // follows the renumbered indices.
    KeyDown(VK_TAB);
    KeyDown(VK_TAB);
    EXPECT_EQ(dialog.GetFocusControl(), dialog.GetControl(3));
}

// --- failed additions ---------------------------------------------------------------------------

TEST_F(DialogTest, ControlThatCannotBeAddedIsNeitherInTheDialogNorLeaked) {
    // Every allocation of the addition fails in turn, from the control itself
    // to the last element of its inner scroll bar.
    int failures = 0;
    // Each pass makes allocation number n of the addition fail. The first n past the last
    // allocation lets the addition succeed and ends the loop.
    for (long n = 1; n < 40; ++n) {
        // A non-null dummy is placed in combo so the test can see that a failed addition writes
        // nullptr into it.
        CFWComboBox* combo = reinterpret_cast<CFWComboBox*>(&failures);
        HRESULT hr;
        {
            // The failing allocator lives only in this scope, so the checks after the addition
            // allocate normally.
            test_support::FailingNothrowAllocations failing(n);
            hr = dialog.AddComboBox(1, 0, 0, 100, 20, 0, false, &combo);
        }
        // On success, the returned pointer must be the same control the dialog holds under ID 1.
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(dialog.GetNumControls(), 1);
            EXPECT_EQ(combo, dialog.GetComboBox(1));
            break;
        }
        ++failures;
        EXPECT_EQ(hr, E_OUTOFMEMORY);
        EXPECT_EQ(combo, nullptr);
        // After each failure the dialog must hold no control at all.
        EXPECT_EQ(dialog.GetNumControls(), 0);
    }
    EXPECT_GE(failures, 9);  // the control, its 4 elements, the scroll bar's 4
}

}  // namespace
}  // namespace gui_test
