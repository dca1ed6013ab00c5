// Buttons, check boxes, radio buttons and the slider, fed with window
// messages.
#include <limits>

#include "fwgui_fixture.h"
#include "support/allocation_counter.h"

namespace gui_test {
namespace {

using ButtonTest = GuiTest;
using CheckBoxTest = GuiTest;
using SliderTest = GuiTest;

// --- button ---------------------------------------------------------------------------------

TEST_F(ButtonTest, SpaceOnTheFocusedButtonClicksOnceOnRelease) {
    // With keyboard input on, Tab can move the focus to the button.
    dialog.EnableKeyboardInput(true);
    CFWButton* button = nullptr;
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 40, 20, 0, false, &button), S_OK);
    ASSERT_TRUE(KeyDown(VK_TAB));
    EXPECT_TRUE(KeyDown(VK_SPACE));
    // KF_REPEAT_BIT marks an auto-repeat. A repeat while the key is held keeps the button pressed
    // and clicks nothing.
    EXPECT_TRUE(KeyDown(VK_SPACE, KF_REPEAT_BIT));  // key repeat while held
    EXPECT_TRUE(button->IsPressed());
    // A press alone raises no click; the click comes on release.
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(KeyUp(VK_SPACE));
    // After the first release the button is no longer pressed, so the second release has nothing
    // to click.
    EXPECT_TRUE(KeyUp(VK_SPACE));  // a second release clicks nothing
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_BUTTON_CLICKED, 1}}));
}

TEST_F(ButtonTest, HiddenButtonFadesOutOverSeveralFrames) {
    // A device is needed for frames and element colours.
    StartDevice();
    CFWButton* button = nullptr;
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 40, 20, 0, false, &button), S_OK);
    // After 30 frames the face's alpha has settled at its normal 0x96 / 255, about 0.59.
    for (int i = 0; i < 30; ++i) Frame();
    CFWElement* face = button->GetElement(0);
    EXPECT_NEAR(face->TextureColor.Current.a, 0x96 / 255.0f, 0.01f);
    button->SetVisible(false);
    Frame();
    // One frame after hiding, alpha is partway down, which shows a fade and not a jump.
    const float afterOne = face->TextureColor.Current.a;
    EXPECT_GT(afterOne, 0.05f);
    EXPECT_LT(afterOne, 0x96 / 255.0f);
    for (int i = 0; i < 60; ++i) Frame();
    EXPECT_LT(face->TextureColor.Current.a, 0.01f);
}

TEST_F(ButtonTest, PressedButtonJumpsToThePressedColours) {
    StartDevice();
    CFWButton* button = nullptr;
    ASSERT_EQ(dialog.AddButton(1, L"a", 0, 0, 40, 20, 0, false, &button), S_OK);
    Frame();
    Down(5, 5);
    // A frame of 1 ms is too short for any blend, so matching values show the pressed colours are
    // set outright.
    Frame(0.001f);
    EXPECT_EQ(button->GetElement(0)->TextureColor.Current.ToARGB(), 0xC8FFFFFFu);
    EXPECT_EQ(button->GetElement(1)->TextureColor.Current.ToARGB(), 0x3C000000u);
}

// --- check box and radio buttons -----------------------------------------------------------

TEST_F(CheckBoxTest, BoxIsASquareAtTheLeftAndTheLabelFollows) {
    CFWCheckBox* box = nullptr;
    ASSERT_EQ(dialog.AddCheckBox(1, L"Windowed", 10, 20, 200, 16, false, 0, false, &box), S_OK);
    // With a height of 16 the box is a 16 by 16 square at the left, spanning 10 to 26 and 20 to
    // 36. The label starts 4 px further right at 30 and ends at x + width, 210.
    EXPECT_EQ(box->GetButtonRect(), (RECT{10, 20, 26, 36}));
    EXPECT_EQ(box->GetTextRect(), (RECT{30, 20, 210, 36}));
}

TEST_F(CheckBoxTest, ClickAndSpaceToggleAndReportAsUserChanges) {
    dialog.EnableKeyboardInput(true);
    CFWCheckBox* box = nullptr;
    ASSERT_EQ(dialog.AddCheckBox(4, L"c", 0, 0, 100, 20, true, 0, false, &box), S_OK);
    EXPECT_TRUE(box->GetChecked());
    EXPECT_TRUE(Events().empty());  // the creation value is no user change
    // The click unchecks the box and gives it the focus, so the Space below reaches it.
    Click(5, 5);
    EXPECT_FALSE(box->GetChecked());
    EXPECT_EQ(dialog.GetFocusControl(), box);  // keeps the focus
    Press(VK_SPACE);
    EXPECT_TRUE(box->GetChecked());
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_CHECKBOX_CHANGED, 4}, {EVENT_CHECKBOX_CHANGED, 4}}));
    // A programmatic change raises no event while non-user events are off.
    box->SetChecked(false);
    EXPECT_EQ(Events().size(), 2u);
}

TEST_F(CheckBoxTest, RadioButtonsOfAGroupExcludeEachOther) {
    CFWRadioButton *a = nullptr, *b = nullptr, *c = nullptr, *other = nullptr;
    // Buttons a, b and c are in group 7, and "other" is alone in group 8; c also gets 'K' as its
    // hot key.
    ASSERT_EQ(dialog.AddRadioButton(1, 7, L"a", 0, 0, 100, 20, true, 0, false, &a), S_OK);
    ASSERT_EQ(dialog.AddRadioButton(2, 7, L"b", 0, 30, 100, 20, false, 0, false, &b), S_OK);
    ASSERT_EQ(dialog.AddRadioButton(3, 8, L"other", 0, 60, 100, 20, true, 0, false, &other), S_OK);
    // Created checked: the earlier members of its group are unchecked.
    ASSERT_EQ(dialog.AddRadioButton(4, 7, L"c", 0, 90, 100, 20, true, 'K', false, &c), S_OK);
    EXPECT_FALSE(a->GetChecked());
    EXPECT_TRUE(c->GetChecked());
    EXPECT_TRUE(Events().empty());

    // y = 35 falls inside b, which spans 30 to 50.
    Click(5, 35);
    EXPECT_TRUE(b->GetChecked());
    EXPECT_FALSE(c->GetChecked());
    // Checking b leaves group 8 alone.
    EXPECT_TRUE(other->GetChecked());
    Click(5, 35);  // already checked: stays checked, still reported
    EXPECT_TRUE(b->GetChecked());
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_RADIOBUTTON_CHANGED, 2}, {EVENT_RADIOBUTTON_CHANGED, 2}}));

    ClearEvents();
    KeyDown('K');
    EXPECT_TRUE(c->GetChecked());
    EXPECT_FALSE(b->GetChecked());
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_RADIOBUTTON_CHANGED, 4}}));

    // With non-user events on, clearing the group reports every member.
    ClearEvents();
    dialog.EnableNonUserEvents(true);
    a->SetChecked(true);
    // Clearing the group reports each member in the order it was added, a included, before a's own
    // check is reported.
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_RADIOBUTTON_CHANGED, 1},
                                            {EVENT_RADIOBUTTON_CHANGED, 2},
                                            {EVENT_RADIOBUTTON_CHANGED, 4},
                                            {EVENT_RADIOBUTTON_CHANGED, 1}}));
    EXPECT_TRUE(a->GetChecked());
    EXPECT_FALSE(c->GetChecked());
}

TEST_F(CheckBoxTest, ARadioButtonThatItsGroupsClearingRemovedRaisesNothing) {
    CFWRadioButton* b = nullptr;
    ASSERT_EQ(dialog.AddRadioButton(1, 7, L"a", 0, 0, 100, 20, true), S_OK);
    ASSERT_EQ(dialog.AddRadioButton(2, 7, L"b", 0, 30, 100, 20, false, 0, false, &b), S_OK);
    dialog.EnableNonUserEvents(true);
    // Unchecking "a" removes "b", the button being clicked.
    log.action = [](CFWDialog* d, UINT, CFWControl* c) {
        if (c->GetID() == 1) d->RemoveControl(2);
    };
    Click(5, 35);
    log.action = nullptr;
    EXPECT_EQ(dialog.GetControl(2), nullptr);
    // b is removed before its own change is reported, so only a's event remains.
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_RADIOBUTTON_CHANGED, 1}}));
}

// --- slider ----------------------------------------------------------------------------------

TEST_F(SliderTest, ThumbCentreFollowsTheValueAlongTheTrack) {
    CFWSlider* slider = nullptr;
    // The arguments are id 10, x 50, y 80, width 100, height 22, range 0 to 100 and value 50. The
    // thumb is 22 wide, centred at 50 + value, so value 0 gives 39 to 61 and value 100 gives 139
    // to 161.
    ASSERT_EQ(dialog.AddSlider(10, 50, 80, 100, 22, 0, 100, 50, false, &slider), S_OK);
    struct Case {
        int value;
        RECT thumb;
    };
    for (const Case& c : {Case{0, {39, 80, 61, 102}}, Case{50, {89, 80, 111, 102}}, Case{100, {139, 80, 161, 102}}}) {
        slider->SetValue(c.value);
        EXPECT_EQ(slider->GetThumbRect(), c.thumb) << c.value;
    }
    // The overhanging half of the thumb belongs to the slider.
    EXPECT_TRUE(slider->ContainsPoint(POINT{155, 90}));
}

TEST_F(SliderTest, PressOnTheTrackStepsOnceThenDraggingPutsTheThumbAtThePointer) {
    CFWSlider* slider = nullptr;
    ASSERT_EQ(dialog.AddSlider(10, 50, 80, 100, 22, 0, 100, 50, false, &slider), S_OK);
    // 130 lies right of the thumb, which spans 89 to 111, so the press steps once, from 50 to 51.
    EXPECT_TRUE(Down(130, 90));  // right of the thumb
    EXPECT_EQ(slider->GetValue(), 51);
    // Once pressed, the value follows the pointer: 120 - 50 = 70, and 80 gives 30.
    EXPECT_TRUE(Move(120, 90));
    EXPECT_EQ(slider->GetValue(), 70);
    EXPECT_TRUE(Move(80, 90));
    EXPECT_EQ(slider->GetValue(), 30);
    EXPECT_TRUE(Up(80, 90));
    EXPECT_EQ(Events().size(), 4u);  // 51, 70, 30, and the release
    EXPECT_EQ(Events().back(), (Event{EVENT_SLIDER_VALUE_CHANGED, 10}));
}

TEST_F(SliderTest, DraggingTheThumbClampsAtTheEndsAndTheReleaseReportsOnceMore) {
    CFWSlider* slider = nullptr;
    ASSERT_EQ(dialog.AddSlider(10, 50, 80, 100, 22, 0, 100, 50, false, &slider), S_OK);
    // The 3 px grab offset is kept, so a move to 113 puts the centre at 110, which is value 60.
    EXPECT_TRUE(Down(103, 90));  // on the thumb, 3 right of its centre: no jump
    EXPECT_EQ(slider->GetValue(), 50);
    Move(113, 90);
    EXPECT_EQ(slider->GetValue(), 60);
    Move(400, 90);
    EXPECT_EQ(slider->GetValue(), 100);
    // While pinned at 100, the moves report nothing.
    Move(500, 90);
    Move(450, 90);
    EXPECT_EQ(Events().size(), 2u);  // 60 and 100, nothing while pinned
    // The release reports once more.
    Up(450, 90);
    EXPECT_EQ(Events().size(), 3u);
    EXPECT_FALSE(slider->IsPressed());
}

struct KeyCase {
    int min, max, value;
    UINT key;
    int expected;
};

class SliderKeyTest : public GuiTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(SliderKeyTest, KeysMoveTheValue) {
    const KeyCase& c = GetParam();
    dialog.EnableKeyboardInput(true);
    CFWSlider* slider = nullptr;
    ASSERT_EQ(dialog.AddSlider(10, 0, 0, 100, 20, c.min, c.max, c.value, false, &slider), S_OK);
    ASSERT_TRUE(KeyDown(VK_TAB));
    EXPECT_TRUE(KeyDown(c.key));
    EXPECT_EQ(slider->GetValue(), c.expected);
    // An event is raised only when the value changes: Up at 100 stays at 100 and reports nothing.
    EXPECT_EQ(Events().size(), c.expected != c.value ? 1u : 0u);
}

// The Prior cases fit a page step of a tenth of the range but at least 10: 0 to 100 gives +10, 0
// to 1000 gives +100, and 0 to 50 gives +10.
INSTANTIATE_TEST_SUITE_P(Keys, SliderKeyTest,
                         ::testing::Values(KeyCase{0, 100, 50, VK_HOME, 0}, KeyCase{0, 100, 50, VK_END, 100},
                                           KeyCase{0, 100, 50, VK_PRIOR, 60}, KeyCase{0, 1000, 50, VK_PRIOR, 150},
                                           KeyCase{0, 50, 20, VK_PRIOR, 30}, KeyCase{0, 100, 50, VK_NEXT, 40},
                                           KeyCase{0, 100, 50, VK_UP, 51}, KeyCase{0, 100, 50, VK_RIGHT, 51},
                                           KeyCase{0, 100, 50, VK_LEFT, 49}, KeyCase{0, 100, 50, VK_DOWN, 49},
                                           KeyCase{0, 100, 100, VK_UP, 100}, KeyCase{0, 100, 95, VK_PRIOR, 100}));

TEST_F(SliderTest, OtherKeysAndKeyUpsAreNotTheSlidersOnceFocused) {
    dialog.EnableKeyboardInput(true);
    ASSERT_EQ(dialog.AddSlider(10, 0, 0, 100, 20), S_OK);
    ASSERT_TRUE(KeyDown(VK_TAB));
    // Key-ups and keys the slider does not use are left unhandled.
    EXPECT_FALSE(KeyUp(VK_HOME));
    EXPECT_FALSE(KeyDown(VK_SPACE));
}

TEST_F(SliderTest, SetRangeInsideKeepsValueAndThumbUntilTheNextChange) {
    CFWSlider* slider = nullptr;
    ASSERT_EQ(dialog.AddSlider(10, 0, 0, 100, 20, 0, 100, 50, false, &slider), S_OK);
    const RECT before = slider->GetThumbRect();
    // Widening the range keeps the value and leaves the thumb where it was until the next change.
    slider->SetRange(0, 200);
    EXPECT_EQ(slider->GetValue(), 50);
    EXPECT_EQ(slider->GetThumbRect(), before);
    slider->SetRange(60, 200);  // clamps: the thumb moves
    EXPECT_EQ(slider->GetValue(), 60);
    // The new value 60 is the low end of 60 to 200, so the thumb is centred at 0 and its left edge
    // is at -10.
    EXPECT_EQ(slider->GetThumbRect().left, -10);
    // Programmatic changes to the range and value raise no events.
    EXPECT_TRUE(Events().empty());
}

TEST_F(SliderTest, EmptyRangeMovesNothing) {
    CFWSlider* slider = nullptr;
    ASSERT_EQ(dialog.AddSlider(10, 0, 0, 100, 20, 30, 30, 30, false, &slider), S_OK);
    // With an empty range, the thumb sits at the left end.
    EXPECT_EQ(slider->GetThumbRect(), (RECT{-10, 0, 10, 20}));
    Down(80, 10);
    Move(60, 10);
    Move(0, 10);
    Up(0, 10);
    Wheel(-1);
    EXPECT_EQ(slider->GetValue(), 30);
    EXPECT_EQ(slider->GetThumbRect(), (RECT{-10, 0, 10, 20}));
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_SLIDER_VALUE_CHANGED, 10}}));  // the release
}

TEST_F(SliderTest, StepsNearTheIntLimitsClampInsteadOfOverflowing) {
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    CFWSlider* slider = nullptr;
    ASSERT_EQ(dialog.AddSlider(10, 0, 0, 100, 20, kMin, kMax, kMax, false, &slider), S_OK);
    // kMax is the right end, so the thumb is centred at 100.
    EXPECT_EQ(slider->GetThumbRect(), (RECT{90, 0, 110, 20}));  // the right end
    // 50 lies left of the thumb, so the click steps once towards the pointer and gives the slider
    // the focus.
    Click(50, 10);                                              // focus (one step towards the pointer)
    ASSERT_EQ(slider->GetValue(), kMax - 1);
    struct Step {
        UINT key;
        int value;
    };
    // Each step is clamped at the int limits; Prior from kMax - 1, for example, stops at kMax.
    for (const Step& step : {Step{VK_PRIOR, kMax}, Step{VK_UP, kMax}, Step{VK_HOME, kMin}, Step{VK_NEXT, kMin},
                             Step{VK_DOWN, kMin}, Step{VK_END, kMax}}) {
        EXPECT_TRUE(KeyDown(step.key));
        EXPECT_EQ(slider->GetValue(), step.value) << step.key;
    }
    EXPECT_TRUE(Wheel(-3, 50, 10));  // towards the user: up, clamped
    EXPECT_EQ(slider->GetValue(), kMax);
    slider->SetValue(kMin);
    EXPECT_EQ(slider->GetThumbRect(), (RECT{-10, 0, 10, 20}));  // the left end
    EXPECT_TRUE(Wheel(3, 50, 10));
    EXPECT_EQ(slider->GetValue(), kMin);
    // Dragging the thumb far beyond the track's ends.
    Down(0, 10);
    // Drags far past either end of the track clamp to kMax and kMin.
    Move(30000, 10);
    EXPECT_EQ(slider->GetValue(), kMax);
    Move(-30000, 10);
    EXPECT_EQ(slider->GetValue(), kMin);
    Up(-30000, 10);
}

TEST_F(SliderTest, WheelAwayFromTheUserLowersTheValue) {
    CFWSlider* slider = nullptr;
    ASSERT_EQ(dialog.AddSlider(10, 0, 0, 100, 20, 0, 100, 50, false, &slider), S_OK);
    // A wheel of 3 away from the user lowers the value by 3, from 50 to 47; -1 raises it by 1, to
    // 48.
    EXPECT_TRUE(Wheel(3, 50, 10));
    EXPECT_EQ(slider->GetValue(), 47);
    EXPECT_TRUE(Wheel(-1, 50, 10));
    EXPECT_EQ(slider->GetValue(), 48);
}

}  // namespace
}  // namespace gui_test

namespace gui_test {
namespace {

// --- frames allocate nothing ------------------------------------------------------------------

TEST_F(GuiTest, HundredFramesOfEveryControlTypeAllocateNothing) {
    // Drawing needs the device.
    StartDevice();
    dialog.EnableCaption(true);
    dialog.SetCaptionText(L"Every control");
    dialog.SetBackgroundColors(0x80102030);
    dialog.SetSize(300, 300);
    CFWComboBox* combo = nullptr;
    CFWListBox* list = nullptr;
    ASSERT_EQ(dialog.AddStatic(1, L"Static text", 0, 0, 100, 20), S_OK);
    ASSERT_EQ(dialog.AddButton(2, L"Button", 0, 25, 100, 20), S_OK);
    ASSERT_EQ(dialog.AddCheckBox(3, L"Check box", 0, 50, 100, 20, true), S_OK);
    ASSERT_EQ(dialog.AddRadioButton(4, 1, L"Radio", 0, 75, 100, 20, true), S_OK);
    ASSERT_EQ(dialog.AddSlider(5, 0, 100, 100, 20), S_OK);
    ASSERT_EQ(dialog.AddListBox(6, 150, 0, 100, 100, CFWListBox::MULTISELECTION, &list), S_OK);
    ASSERT_EQ(dialog.AddComboBox(7, 0, 150, 200, 24, 0, false, &combo), S_OK);
    for (const wchar_t* text : {L"640 x 480", L"800 x 600", L"1024 x 768", L"1280 x 1024", L"1600 x 1200"}) {
        ASSERT_EQ(combo->AddItem(text, nullptr), S_OK);
        ASSERT_EQ(list->AddItem(text, nullptr), S_OK);
    }
    list->SelectItem(1);
    // Each y adds 18 to the control's own coordinates; 18 + 160 lands inside the combo box, whose
    // own span is 150 to 174.
    Click(10, 18 + 160);  // the combo box opens its list
    ASSERT_TRUE(combo->IsOpened());
    Move(10, 18 + 30);                    // the button is under the mouse
    // These frames run before counting starts, so allocations on first use stay out of the count.
    for (int i = 0; i < 3; ++i) Frame();  // glyphs are cached

    const int drawsBefore = PlatformScriptedLog().drawCalls;
    long allocations = 0;
    {
        // The counter is scoped to the 100 frames, so allocations made by the checks below are not
        // counted.
        test_support::AllocationCounter counter;
        for (int i = 0; i < 100; ++i) Frame();
        allocations = counter.Count();
    }
    EXPECT_EQ(allocations, 0);
    // At least two draw calls per frame show the frames really drew.
    EXPECT_GE(PlatformScriptedLog().drawCalls - drawsBefore, 100 * 2);  // background and sprites drawn
}

}  // namespace
}  // namespace gui_test
