// The combo box, the list box and the scroll bar, fed with window messages
// (item layout needs one drawn frame on the scripted device).
#include <algorithm>
#include <string>

#include "fwgui_fixture.h"

namespace gui_test {
namespace {

// A combo box at (0, 0), 200 x 30, whose drop-down has room for 4 lines of
// the 14-pixel font: lines at y = 35 + 14 k.
class ComboTest : public GuiTest {
protected:
    // The base SetUp runs first so the dialog is bound to the manager and to the event log before
    // the combo box is added; the combo box gets ID 5 and hot key 'H', and the layout test pins
    // the rectangles that the drop height of 50 produces.
    void SetUp() override {
        GuiTest::SetUp();
        ASSERT_EQ(dialog.AddComboBox(5, 0, 0, 200, 30, 'H', false, &combo), S_OK);
        combo->SetDropHeight(50);
    }
    // Item i gets the text "item" + i and the data 100 + i, so the data of item k is 100 + k
    // (SetSelectedByData(101) finds index 1). An ASSERT in this void helper only leaves the
    // helper, not the test.
    void AddItems(int n) {
        for (int i = 0; i < n; ++i) {
            const std::wstring text = L"item" + std::to_wstring(i);
            ASSERT_EQ(combo->AddItem(text.c_str(), reinterpret_cast<void*>(static_cast<uintptr_t>(100 + i))), S_OK);
        }
    }
    // Middle of the k-th visible drop-down line: its top 35 + 14 k plus half of the 14-pixel line,
    // e.g. LineY(1) = 56, inside 49..63. The line counts from the first visible item, so after
    // scrolling it hits a different item.
    static int LineY(int k) { return 35 + 14 * k + 7; }
    // Tab moves focus only when keyboard input is enabled, and the combo box is the only control,
    // so Tab must land on it.
    void FocusByTab() {
        dialog.EnableKeyboardInput(true);
        ASSERT_TRUE(KeyDown(VK_TAB));
        ASSERT_EQ(dialog.GetFocusControl(), combo);
    }
    // The ID matches the one given to AddComboBox.
    static constexpr Event kChanged{EVENT_COMBOBOX_SELECTION_CHANGED, 5};

    CFWComboBox* combo = nullptr;
};

// The text part is the box minus the 30-pixel drop button (170 = 200 - 30). The drop-down starts
// at y 27, inside the 30-pixel box. Its text area 35..99 is 64 high, which fits 4 whole 14-pixel
// lines and matches the page size. The scroll bar sits between the drop-down (ends at x 154) and
// the button (starts at x 170).
TEST_F(ComboTest, LayoutOfBoxButtonAndDropDown) {
    EXPECT_EQ(combo->GetButtonRect(), (RECT{170, 0, 200, 30}));
    EXPECT_EQ(combo->GetTextRect(), (RECT{0, 0, 170, 30}));
    EXPECT_EQ(combo->GetDropdownRect(), (RECT{0, 27, 154, 107}));
    EXPECT_EQ(combo->GetDropdownTextRect(), (RECT{15, 35, 139, 99}));
    EXPECT_EQ(combo->GetScrollBar()->GetPageSize(), 4);
    EXPECT_EQ(combo->GetScrollBar()->GetBoundingBox(), (RECT{154, 29, 170, 107}));
}

// The first AddItem on an empty box selects it with no event; a null text is rejected before
// anything is added.
TEST_F(ComboTest, FirstItemIsSelectedAndLaterOnesChangeNothing) {
    EXPECT_EQ(combo->GetSelectedItem(), nullptr);
    EXPECT_EQ(combo->GetSelectedData(), nullptr);
    AddItems(3);
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_EQ(combo->GetSelectedData(), reinterpret_cast<void*>(100));
    EXPECT_TRUE(Events().empty());  // not a user change
    EXPECT_EQ(combo->AddItem(nullptr, nullptr), E_INVALIDARG);
}

// Frame asserts S_OK, so drawing an empty box must succeed; the hot key is consumed (true) but has
// nothing to select, so the selection stays -1.
TEST_F(ComboTest, EmptyComboBoxDrawsAndIgnoresItsHotKey) {
    StartDevice();
    Frame();
    EXPECT_TRUE(KeyDown('H'));
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    EXPECT_TRUE(Events().empty());
}

TEST_F(ComboTest, OpenListScrollsWithTheWheelAndAClickSelectsAndCloses) {
    StartDevice();
    AddItems(10);
    Click(10, 10);
    ASSERT_TRUE(combo->IsOpened());
    Frame();
    EXPECT_TRUE(combo->GetItem(3)->bVisible);
    EXPECT_FALSE(combo->GetItem(4)->bVisible);

    EXPECT_TRUE(Wheel(-1));  // three lines down, selection unchanged
    EXPECT_EQ(combo->GetScrollBar()->GetTrackPos(), 3);
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_TRUE(Events().empty());
    Frame();

    Click(50, LineY(1));
    EXPECT_EQ(combo->GetSelectedIndex(), 4);
    EXPECT_FALSE(combo->IsOpened());
    EXPECT_EQ(Events(), (std::vector<Event>{kChanged}));
    EXPECT_EQ(dialog.GetFocusControl(), nullptr);  // no keyboard input
}

TEST_F(ComboTest, PressElsewhereClosesOnTheCurrentSelection) {
    StartDevice();
    AddItems(5);
    Click(10, 10);
    Frame();
    Move(50, LineY(2));
    EXPECT_EQ(combo->GetFocusedIndex(), 2);
    EXPECT_FALSE(Down(300, 300));
    EXPECT_FALSE(combo->IsOpened());
    EXPECT_EQ(combo->GetFocusedIndex(), 0);
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_EQ(Events(), (std::vector<Event>{kChanged}));
}

// KF_REPEAT_BIT in lParam marks an auto-repeated key, which is ignored; closing with F4 raises one
// event even though the selection is unchanged.
TEST_F(ComboTest, F4TwiceOpensAndClosesWithOneEvent) {
    AddItems(3);
    FocusByTab();
    EXPECT_TRUE(KeyDown(VK_F4));
    EXPECT_TRUE(combo->IsOpened());
    EXPECT_TRUE(KeyDown(VK_F4, KF_REPEAT_BIT));  // held: ignored
    EXPECT_TRUE(combo->IsOpened());
    EXPECT_TRUE(KeyDown(VK_F4));
    EXPECT_FALSE(combo->IsOpened());
    EXPECT_EQ(Events(), (std::vector<Event>{kChanged}));
}

// Right acts like Down: 0 → 1 → 2, and the third step at the end raises no event. Return on a
// closed box is not consumed, so the dialog can use it.
TEST_F(ComboTest, ArrowsOnAClosedBoxSelectWithAnEventPerStep) {
    AddItems(3);
    FocusByTab();
    for (UINT key : {VK_DOWN, VK_RIGHT, VK_DOWN}) EXPECT_TRUE(KeyDown(key));
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(Events().size(), 2u);  // the last step had nowhere to go
    EXPECT_TRUE(KeyDown(VK_UP));
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_EQ(Events().size(), 3u);
    EXPECT_FALSE(KeyDown(VK_RETURN));  // closed: not the combo box's
}

TEST_F(ComboTest, OnAnOpenBoxArrowsAndTheMouseHighlightAndEnterReportsOnce) {
    StartDevice();
    AddItems(4);
    FocusByTab();
    KeyDown(VK_F4);
    Frame();
    KeyDown(VK_DOWN);
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(KeyDown(VK_RETURN));  // selection equals highlight: no event
    EXPECT_TRUE(Events().empty());
    EXPECT_FALSE(combo->IsOpened());

    KeyDown(VK_F4);
    ClearEvents();
    Frame();
    Move(50, LineY(3));
    EXPECT_EQ(combo->GetFocusedIndex(), 3);
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    KeyDown(VK_RETURN);
    EXPECT_EQ(combo->GetSelectedIndex(), 3);
    EXPECT_EQ(Events(), (std::vector<Event>{kChanged}));
}

// Without keyboard input the second click leaves no focus control, and the wheel still reaches the
// closed box under the cursor. Each call steps the selection by one item, not by lines: 0 → 1 → 2,
// the third stays at 2; the two-notch upward turn moves just one step back, 2 → 1. Events: two
// forward steps plus one back = 3.
TEST_F(ComboTest, WheelOnAClosedBoxStepsTheSelection) {
    AddItems(3);
    Click(10, 10);
    Click(10, 10);  // opened and closed: the focus is gone again
    ClearEvents();
    ASSERT_FALSE(combo->IsOpened());
    EXPECT_TRUE(Wheel(-1, 10, 10));
    EXPECT_TRUE(Wheel(-1, 10, 10));
    EXPECT_TRUE(Wheel(-1, 10, 10));
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_TRUE(Wheel(2, 10, 10));
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_EQ(Events().size(), 3u);
}

// The hot key works without keyboard input and wraps from the last item to the first: 1, 2, 0,
// each a user change with its event.
TEST_F(ComboTest, HotKeyCyclesTheSelection) {
    AddItems(3);
    KeyDown('H');
    KeyDown('H');
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    KeyDown('H');
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
    EXPECT_EQ(Events().size(), 3u);
}

// Index 4 is one past the last of 4 items. Selection by text also moves the highlight (focused
// index 3). None of these calls raises an event. ContainsItem with a start index of 3 searches
// from item 3 on, so item2 is not found; GetItemData returns null for an unknown text and for an
// index past the end.
TEST_F(ComboTest, SelectionByIndexTextAndData) {
    AddItems(4);
    EXPECT_EQ(combo->SetSelectedByIndex(4), E_INVALIDARG);
    EXPECT_EQ(combo->SetSelectedByIndex(2), S_OK);
    EXPECT_EQ(combo->GetSelectedIndex(), 2);
    EXPECT_EQ(combo->SetSelectedByText(L"ITEM3"), E_FAIL);  // case matters
    EXPECT_EQ(combo->SetSelectedByText(nullptr), E_INVALIDARG);
    EXPECT_EQ(combo->SetSelectedByText(L"item3"), S_OK);
    EXPECT_EQ(combo->GetFocusedIndex(), 3);
    EXPECT_EQ(combo->SetSelectedByData(reinterpret_cast<void*>(101)), S_OK);
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_EQ(combo->SetSelectedByData(nullptr), E_FAIL);
    EXPECT_TRUE(Events().empty());
    EXPECT_TRUE(combo->ContainsItem(L"item2"));
    EXPECT_FALSE(combo->ContainsItem(L"item2", 3));
    EXPECT_EQ(combo->GetItemData(L"item2"), reinterpret_cast<void*>(102));
    EXPECT_EQ(combo->GetItemData(L"none"), nullptr);
    EXPECT_EQ(combo->GetItemData(7), nullptr);
}

// An index past the end, or static_cast<UINT>(-1) which wraps to the largest value, leaves the
// list untouched. Removing the selected last item moves both selection and highlight to the new
// last item 1; removing the rest leaves -1, and the next AddItem selects index 0 again like a
// first add.
TEST_F(ComboTest, RemoveItemChecksTheIndexAndClampsSelectionAndFocus) {
    AddItems(3);
    combo->SetSelectedByIndex(2);
    combo->RemoveItem(3);  // beyond the end: nothing
    combo->RemoveItem(static_cast<UINT>(-1));
    EXPECT_EQ(combo->GetNumItems(), 3u);
    combo->RemoveItem(2);
    EXPECT_EQ(combo->GetNumItems(), 2u);
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
    EXPECT_EQ(combo->GetFocusedIndex(), 1);
    EXPECT_STREQ(combo->GetSelectedItem()->strText, L"item1");
    combo->RemoveItem(0);
    combo->RemoveItem(0);
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    EXPECT_EQ(combo->GetSelectedItem(), nullptr);
    AddItems(1);
    EXPECT_EQ(combo->GetSelectedIndex(), 0);
}

TEST_F(ComboTest, AClosedListsScrollBarTakesNoPresses) {
    // The hidden scroll bar lies over the box's strip left of the drop button
    // and over what is below the box.
    AddItems(3);
    // The rectangles of the hidden scroll bar's arrows, read from the closed box's layout.
    const RECT& up = combo->GetScrollBar()->GetUpButtonRect();
    const RECT& down = combo->GetScrollBar()->GetDownButtonRect();
    ASSERT_TRUE(combo->ContainsPoint(POINT{up.left + 5, up.top}));
    EXPECT_TRUE(Down(up.left + 5, up.top));
    EXPECT_TRUE(combo->IsOpened()) << "a press on the box opens the list";
    Up(up.left + 5, up.top);
    Click(50, 15);
    ASSERT_FALSE(combo->IsOpened());

    // With keyboard input the combo box keeps the focus after a choice; a
    // button below it still gets its clicks.
    dialog.EnableKeyboardInput(true);
    // The button is placed so that it covers the hidden scroll bar's down arrow (its left edge 10
    // pixels left of the bar, its top 5 above the arrow).
    ASSERT_EQ(dialog.AddButton(9, L"below", up.left - 10, down.top - 5, 40, 20), S_OK);
    StartDevice();
    Click(50, 15);
    Frame();
    Click(50, LineY(1));
    ASSERT_EQ(dialog.GetFocusControl(), combo);
    ASSERT_FALSE(combo->IsOpened());
    ClearEvents();
    // The click lands on the down arrow's area; the button gets it and the closed box's scroll bar
    // does not, so the selection stays 1.
    Click(down.left + 5, down.top + 5);
    EXPECT_EQ(Events(), (std::vector<Event>{{EVENT_BUTTON_CLICKED, 9}}));
    EXPECT_EQ(combo->GetSelectedIndex(), 1);
}

// Adding and removing one item empties the box; SetDropHeight lays it out again, and the track
// position must be 0, not -1. The later press inside the open, empty list is consumed but selects
// nothing and raises no event.
TEST_F(ComboTest, EmptiedAndLaidOutAgainItScrollsToTheStartNotBeforeIt) {
    AddItems(1);
    combo->RemoveItem(0);
    combo->SetDropHeight(60);
    EXPECT_EQ(combo->GetScrollBar()->GetTrackPos(), 0);
    // Drawn open, and a press in its list: no item is read, none chosen.
    StartDevice();
    Click(50, 15);
    ASSERT_TRUE(combo->IsOpened());
    Frame();
    EXPECT_TRUE(Down(50, LineY(0)));
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    EXPECT_EQ(Events(), std::vector<Event>{});
}

// Clearing all items resets both the selection and the highlight to -1.
TEST_F(ComboTest, RemoveAllItemsLeavesNoSelection) {
    AddItems(3);
    combo->RemoveAllItems();
    EXPECT_EQ(combo->GetNumItems(), 0u);
    EXPECT_EQ(combo->GetSelectedIndex(), -1);
    EXPECT_EQ(combo->GetFocusedIndex(), -1);
}

// --- list box and its scroll bar ------------------------------------------------------------------

// A list box at (0, 0), 100 x 100: text lines of 14 pixels from y = 6, room
// for 6; its scroll bar at x 84..100 with arrows 16 high and a 68-pixel track.
class ListBoxTest : public GuiTest {
protected:
    // The list box gets ID 8; the height parameter changes the track length (height minus the two
    // 16-pixel arrows: 100 → 68, 40 → 8). The scroll bar pointer is taken after creation.
    void Make(DWORD style, int items, int height = 100) {
        ASSERT_EQ(dialog.AddListBox(8, 0, 0, 100, height, style, &list), S_OK);
        for (int i = 0; i < items; ++i) {
            const std::wstring text = L"line" + std::to_wstring(i);
            ASSERT_EQ(list->AddItem(text.c_str(), nullptr), S_OK);
        }
        bar = list->GetScrollBar();
    }
    // Middle of visible line k: top 6 + 14 k plus 7, e.g. LineY(2) = 41.
    static int LineY(int k) { return 6 + 14 * k + 7; }
    static constexpr Event kSelection{EVENT_LISTBOX_SELECTION, 8};
    static constexpr Event kEnd{EVENT_LISTBOX_SELECTION_END, 8};

    CFWListBox* list = nullptr;
    CFWScrollBar* bar = nullptr;
};

// Six 14-pixel lines fit, so the page is 6. In single selection GetSelectedIndex(2) (the next
// selected item after 2) is -1. A click raises a selection event and then an end event. Page Down
// moves page size - 1 = 5 lines, 2 → 7, and the track moves to 2 so that 7 is the last line of the
// page 2..7. End, Down at the end (no event) and Home give the 3 events; Space reports a double
// click.
TEST_F(ListBoxTest, SingleSelectionByClickAndKeys) {
    Make(0, 10);
    EXPECT_EQ(bar->GetPageSize(), 6);
    Click(40, LineY(2));
    EXPECT_EQ(list->GetSelectedIndex(), 2);
    EXPECT_EQ(list->GetSelectedIndex(2), -1);
    EXPECT_EQ(Events(), (std::vector<Event>{kSelection, kEnd}));
    ClearEvents();
    ASSERT_EQ(dialog.GetFocusControl(), list);
    KeyDown(VK_NEXT);  // page size - 1
    EXPECT_EQ(list->GetSelectedIndex(), 7);
    EXPECT_EQ(bar->GetTrackPos(), 2);  // brought onto the page
    KeyDown(VK_END);
    KeyDown(VK_DOWN);  // no further: no event
    EXPECT_EQ(list->GetSelectedIndex(), 9);
    KeyDown(VK_HOME);
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_EQ(Events().size(), 3u);
    KeyDown(VK_SPACE);
    EXPECT_EQ(Events().back(), (Event{EVENT_LISTBOX_ITEM_DBLCLK, 8}));
}

TEST_F(ListBoxTest, MultipleSelectionWithControlToggles) {
    Make(CFWListBox::MULTISELECTION, 5);
    Click(40, LineY(1));
    Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(40, LineY(3)));
    Send(WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(40, LineY(3)));
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_EQ(list->GetSelectedIndex(1), 3);
    EXPECT_EQ(list->GetSelectedIndex(3), -1);
    Send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, MAKELPARAM(40, LineY(1)));
    Send(WM_LBUTTONUP, MK_CONTROL, MAKELPARAM(40, LineY(1)));
    EXPECT_EQ(list->GetSelectedIndex(), 3);
    // A plain click selects only its line.
    Click(40, LineY(0));
    EXPECT_EQ(list->GetSelectedIndex(), 0);
    EXPECT_EQ(list->GetSelectedIndex(0), -1);
}

// Pressing on 1 and dragging to 3 selects 1..3, reported as three selection events followed by one
// end event.
TEST_F(ListBoxTest, DraggingSelectsTheRangeInMultipleSelection) {
    Make(CFWListBox::MULTISELECTION, 5);
    Down(40, LineY(1));
    Move(40, LineY(3));
    Up(40, LineY(3));
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_EQ(list->GetSelectedIndex(1), 2);
    EXPECT_EQ(list->GetSelectedIndex(2), 3);
    EXPECT_EQ(list->GetSelectedIndex(3), -1);
    EXPECT_EQ(Events(), (std::vector<Event>{kSelection, kSelection, kSelection, kEnd}));
}

// Index 3 (one past the end) and -1 are ignored. Removing the selected last item moves the
// selection to 1; inserting in front shifts it to 2 so it stays on the same item; inserting at 9
// in a list of 3 fails.
TEST_F(ListBoxTest, RemoveItemChecksTheIndexAndClampsTheSelection) {
    Make(0, 3);
    list->SelectItem(2);
    list->RemoveItem(3);
    list->RemoveItem(-1);
    EXPECT_EQ(list->GetSize(), 3);
    list->RemoveItem(2);
    EXPECT_EQ(list->GetSelectedIndex(), 1);
    EXPECT_EQ(list->GetSelectedItem(), list->GetItem(1));
    list->InsertItem(0, L"first", nullptr);
    EXPECT_EQ(list->GetSelectedIndex(), 2);  // still on "line1"
    EXPECT_EQ(list->InsertItem(9, L"far", nullptr), E_INVALIDARG);
}

// Three or six items fit the 6-line page, so there is no thumb and its height is 0. With 10 items
// the thumb is 68 × 6 / 10 rounded down = 40; with 1000 the proportional height would be under one
// pixel, yet the thumb is 8 high. The controls are removed first because each Make adds ID 8
// again.
TEST_F(ListBoxTest, ThumbSizeAndVisibility) {
    struct Case {
        int items;
        bool shown;
        int thumbHeight;
    };
    for (const Case& c : {Case{3, false, 0}, Case{6, false, 0}, Case{10, true, 40}, Case{1000, true, 8}}) {
        dialog.RemoveAllControls();
        Make(0, c.items);
        EXPECT_EQ(bar->IsThumbShown(), c.shown) << c.items;
        EXPECT_EQ(RectHeight(bar->GetThumbRect()), c.thumbHeight) << c.items;
    }
}

// An empty range shows no thumb whatever the page size, while a non-empty range shows one even
// with a page of 0 or -1; Scroll must keep the position within start..end in every case.
TEST_F(ListBoxTest, NegativePageSizeOrEmptyRangeShowsNoThumbAndDividesByNothing) {
    Make(0, 3);
    struct Case {
        int start, end, page;
        bool shown;
    };
    for (const Case& c : {Case{0, 0, -1, false}, Case{0, 0, 0, false}, Case{5, 5, -3, false}, Case{0, 10, -1, true},
                          Case{0, 10, 0, true}}) {
        SCOPED_TRACE(::testing::Message() << c.start << ".." << c.end << " page " << c.page);
        bar->SetTrackRange(c.start, c.end);
        bar->SetPageSize(c.page);
        EXPECT_EQ(bar->IsThumbShown(), c.shown);
        bar->Scroll(1);
        EXPECT_GE(bar->GetTrackPos(), c.start);
        EXPECT_LE(bar->GetTrackPos(), std::max(c.start, c.end));
    }
}

// The repeat is driven by OnRender, so this test needs the device, and the clock is 0 at the
// press. The press steps at once (0 → 1). At 0.30 s nothing; at 0.34 s, past a third of a second,
// one step; 0.38 is only 0.04 after that, under a twentieth, so nothing; 0.40 and 0.46 are each at
// least 0.05 after the last step. After the release, a frame at 2.0 s moves nothing.
TEST_F(ListBoxTest, ArrowScrollsAtThePressThenAfterAThirdSecondThenEveryTwentiethWhileHeld) {
    StartDevice();
    Make(0, 20);
    EXPECT_TRUE(Down(90, 92));  // the down arrow
    EXPECT_EQ(bar->GetTrackPos(), 1);
    struct Step {
        double t;
        int pos;
    };
    for (const Step& s : {Step{0.30, 1}, Step{0.34, 2}, Step{0.38, 2}, Step{0.40, 3}, Step{0.46, 4}}) {
        TestNow() = s.t;
        Frame();
        EXPECT_EQ(bar->GetTrackPos(), s.pos) << "at " << s.t;
    }
    Up(90, 92);
    TestNow() = 2.0;
    Frame();
    EXPECT_EQ(bar->GetTrackPos(), 4);

    // The up arrow likewise; moving off the arrow stops the repeat.
    Down(90, 8);
    EXPECT_EQ(bar->GetTrackPos(), 3);
    Move(40, 50);
    TestNow() = 3.0;
    Frame();
    EXPECT_EQ(bar->GetTrackPos(), 3);
}

// Track 68 minus thumb 40 leaves 28 pixels for 10 - 6 = 4 positions, 7 each. The press at 70 is
// below the thumb (16..56) and pages down, clamped to the last position 4; the press at 20 is
// above the thumb (now at 44) and pages back to 0. Dragging from 4 below the top to y 34 puts the
// top at 30: (30 - 16) / 7 = 2. Far below, the position stops at 4 and the bottom at 16 + 28 + 40
// = 84.
TEST_F(ListBoxTest, PressOnTheTrackPagesAndTheThumbDragsToTheNearestPosition) {
    Make(0, 10);   // thumb 40 high, top = 16 + 7 * position
    Down(90, 70);  // below the thumb
    Up(90, 70);
    EXPECT_EQ(bar->GetTrackPos(), 4);
    Down(90, 20);  // above it
    Up(90, 20);
    EXPECT_EQ(bar->GetTrackPos(), 0);

    Down(90, 20);  // on the thumb, 4 below its top
    EXPECT_TRUE(bar->IsDraggingThumb());
    Move(90, 34);
    EXPECT_EQ(bar->GetTrackPos(), 2);
    Move(90, 500);  // the thumb stops at the track's end
    EXPECT_EQ(bar->GetTrackPos(), 4);
    EXPECT_EQ(bar->GetThumbRect().bottom, 84);
    Up(90, 500);
    EXPECT_FALSE(bar->IsDraggingThumb());
}

// The 8-pixel track holds an 8-pixel thumb at 16..24, which leaves no room to move; the press at
// 18 grabs it, and dragging either way keeps the position at 0.
TEST_F(ListBoxTest, ThumbDragOnATrackNoLongerThanTheThumbMovesNothing) {
    Make(0, 10, 40);  // a track of 8 pixels and a thumb of 8
    ASSERT_TRUE(bar->IsThumbShown());
    ASSERT_EQ(RectHeight(bar->GetTrackRect()), 8);
    Down(90, 18);
    ASSERT_TRUE(bar->IsDraggingThumb());
    Move(90, 30);
    Move(90, 0);
    EXPECT_EQ(bar->GetTrackPos(), 0);
    Up(90, 0);
}

// Two notches down move 6 lines and one notch up moves 3, i.e. the scripted system's 3 lines per
// notch.
TEST_F(ListBoxTest, WheelScrollsByTheSystemsLinesPerNotch) {
    Make(0, 20);
    EXPECT_TRUE(Wheel(-2, 40, 40));
    EXPECT_EQ(bar->GetTrackPos(), 6);
    EXPECT_TRUE(Wheel(1, 40, 40));
    EXPECT_EQ(bar->GetTrackPos(), 3);
}

}  // namespace
}  // namespace gui_test
