// GUI toolkit: the scroll bar, the combo box and the list box.
#include <cwchar>
#include <new>

#include "common/base/fwtrace.h"
#include "common/gui/fwgui.h"
#include "common/gui/fwgui_internal.h"
#include "platform/base/format.h"
#include "platform/window/system.h"
#include "platform/window/window.h"

using fw_detail::GuiCaptureMouse;
using fw_detail::GuiReleaseMouse;
using fw_detail::GuiTime;
using fw_detail::GuiWindow;
using fw_detail::PressBlendRate;
using fw_detail::PressFaceRect;

namespace {

// Times in GuiTime's units. Render measures how long an arrow has been held. It makes the first
// extra step once the held time passes the delay, then one step each time the repeat interval
// passes.
constexpr double kArrowClickDelay = 0.33;   // before the first repeat
constexpr double kArrowClickRepeat = 0.05;  // between repeats

// Division rounding towards minus infinity (rows above a list's top are negative).
int FloorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The height of a font slot of a dialog, 0 when unknown.
int SlotFontHeight(CFWDialog* pDialog, const CFWElement* pElement) {
    // Without an element there is no font slot to look up.
    if (pElement == nullptr) return 0;
    // The element's iFont indexes the dialog's font table.
    const FWFontNode* pNode = pDialog->GetFont(pElement->iFont);
    // A missing node or a height that is not positive reads as 0. Callers treat 0 as unknown and
    // then skip every division by the font height.
    return pNode != nullptr && pNode->nHeight > 0 ? pNode->nHeight : 0;
}

}  // namespace

// --- scroll bar ------------------------------------------------------------------------------

CFWScrollBar::CFWScrollBar(CFWDialog* pDialog)
    : CFWControl(pDialog),
      m_bShowThumb(true),
      m_bDrag(false),
      m_rcUpButton{0, 0, 0, 0},
      m_rcDownButton{0, 0, 0, 0},
      m_rcTrack{0, 0, 0, 0},
      m_rcThumb{0, 0, 0, 0},
      m_nPosition(0),
      m_nPageSize(1),
      m_nStart(0),
      m_nEnd(1),
      m_LastMouse{0, 0},
      m_Arrow(CLEAR),
      m_dArrowTS(0.0) {
    // The base constructor has already run, so this overrides whatever type it set.
    m_Type = FW_CONTROL_SCROLLBAR;
}

// Lays the bar out vertically. Each arrow is a square as wide as the bar, one at the top and one
// at the bottom, and the track fills the space between. For example, a box 16 wide spanning y
// 0..100 gives the up arrow 0..16, the down arrow 84..100 and a track 16..84, which is 68 high.
void CFWScrollBar::UpdateRects() {
    // The rectangles below are all taken from m_rcBoundingBox, so the base layout has to run
    // first.
    CFWControl::UpdateRects();
    const RECT& box = m_rcBoundingBox;
    SetRect(&m_rcUpButton, box.left, box.top, box.right, box.top + RectWidth(box));
    SetRect(&m_rcDownButton, box.left, box.bottom - RectWidth(box), box.right, box.bottom);
    SetRect(&m_rcTrack, m_rcUpButton.left, m_rcUpButton.bottom, m_rcDownButton.right, m_rcDownButton.top);
    // The thumb takes the arrows' columns. Its top and bottom come from the range and the position
    // in UpdateThumbRect.
    m_rcThumb.left = m_rcUpButton.left;
    m_rcThumb.right = m_rcUpButton.right;
    UpdateThumbRect();
}

// The thumb's height is the page's share of the track, and its top maps the position linearly onto
// the free track. For example, with a track 68 high, range 0..20 and page 5, the height is 68*5/20
// = 17. The largest position is 15, and position 15 gives top = 16 + 15*51/15 = 67, so the bottom
// lands on the track's bottom at 84.
void CFWScrollBar::UpdateThumbRect() {
    // An empty range (or one that fits the page) has no thumb, whatever the
    // page size; a negative page size must not make it divide by zero.
    if (m_nEnd - m_nStart > 0 && m_nEnd - m_nStart > m_nPageSize) {
        // Integer division truncates, so the thumb can come out a pixel short.
        int nThumbHeight = RectHeight(m_rcTrack) * m_nPageSize / (m_nEnd - m_nStart);
        // At least 8 pixels, so a huge range still leaves a thumb that can be grabbed.
        if (nThumbHeight < 8) nThumbHeight = 8;
        // The guard above makes this strictly positive, so the division below cannot be by zero.
        const int nMaxPosition = m_nEnd - m_nStart - m_nPageSize;
        m_rcThumb.top =
            m_rcTrack.top + (m_nPosition - m_nStart) * (RectHeight(m_rcTrack) - nThumbHeight) / nMaxPosition;
        m_rcThumb.bottom = m_rcThumb.top + nThumbHeight;
        m_bShowThumb = true;
    } else {
        // Everything fits: no thumb.
        m_rcThumb.bottom = m_rcThumb.top;
        // Render draws the whole bar in the disabled state while this is false.
        m_bShowThumb = false;
    }
}

// Clamps the position into [start, end - page]. For example, with range 0..20 and page 5, position
// 18 becomes 15 and position -3 becomes 0. With range 0..3 and page 5 the position is pinned to 0.
void CFWScrollBar::Cap() {
    // A negative page size counts as none: it must not let the position
    // leave the range.
    const int nPageSize = m_nPageSize > 0 ? m_nPageSize : 0;
    // When the range fits on one page, the position goes back to the start.
    if (m_nPosition < m_nStart || m_nEnd - m_nStart <= nPageSize)
        m_nPosition = m_nStart;
    else if (m_nPosition + nPageSize > m_nEnd)
        m_nPosition = m_nEnd - nPageSize;
}

// The range is stored first, then clamped, then the thumb is placed. The thumb needs the
// already-clamped position.
void CFWScrollBar::SetTrackRange(int nStart, int nEnd) {
    m_nStart = nStart;
    m_nEnd = nEnd;
    // Shrinking the range can leave the old position past the new end, and this pulls it back.
    Cap();
    UpdateThumbRect();
}

// The delta may have either sign and any size. Cap keeps the result inside the range.
void CFWScrollBar::Scroll(int nDelta) {
    m_nPosition += nDelta;
    Cap();
    UpdateThumbRect();
}

// Scrolls as little as possible so the item is on the page. For example, at position 0 with page
// 5, index 7 moves the position to 3, showing items 3..7. An index already on the page changes
// nothing.
void CFWScrollBar::ShowItem(int nIndex) {
    // Into [start, end - 1]; an empty range leaves the item at the start, so
    // the position never points before the first item.
    if (nIndex >= m_nEnd) nIndex = m_nEnd - 1;
    if (nIndex < m_nStart) nIndex = m_nStart;
    if (m_nPosition > nIndex)
        m_nPosition = nIndex;
    else if (m_nPosition + m_nPageSize <= nIndex)
        m_nPosition = nIndex - m_nPageSize + 1;
    // Only the thumb is refreshed here. Cap is not called.
    UpdateThumbRect();
}

bool CFWScrollBar::HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    (void)lParam;
    // Kept for Render's auto-repeat, which checks whether the cursor is still on the arrow that
    // was pressed.
    m_LastMouse = pt;
    switch (uMsg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // The up arrow steps one line at once, and Render repeats the step while the button
            // stays down. The capture keeps messages arriving when the cursor leaves the window.
            if (PtInRect(&m_rcUpButton, pt)) {
                GuiCaptureMouse(m_pDialog);
                if (m_nPosition > m_nStart) --m_nPosition;
                UpdateThumbRect();
                m_Arrow = CLICKED_UP;
                // Starts the delay that Render measures before the first repeat.
                m_dArrowTS = GuiTime(m_pDialog);
                return true;
            }
            if (PtInRect(&m_rcDownButton, pt)) {
                GuiCaptureMouse(m_pDialog);
                // The step is taken only while the page's last line is still short of the end.
                if (m_nPosition + m_nPageSize < m_nEnd) ++m_nPosition;
                UpdateThumbRect();
                m_Arrow = CLICKED_DOWN;
                m_dArrowTS = GuiTime(m_pDialog);
                return true;
            }
            // Starts a drag. The grab offset within the thumb goes into the dialog's Shared()
            // state, and WM_MOUSEMOVE reads it back so the same point of the thumb stays under the
            // cursor.
            if (PtInRect(&m_rcThumb, pt)) {
                GuiCaptureMouse(m_pDialog);
                m_bDrag = true;
                m_pDialog->Shared().nThumbOffsetY = pt.y - m_rcThumb.top;
                return true;
            }
            // A click in the thumb's column on the bare track pages toward the click. It moves
            // page - 1 lines, so one line stays in view. With page 5 that is 4 lines.
            if (pt.x >= m_rcThumb.left && pt.x < m_rcThumb.right) {
                if (m_rcThumb.top > pt.y && m_rcTrack.top <= pt.y) {
                    GuiCaptureMouse(m_pDialog);
                    Scroll(-(m_nPageSize - 1));
                    return true;
                }
                if (m_rcThumb.bottom <= pt.y && m_rcTrack.bottom > pt.y) {
                    GuiCaptureMouse(m_pDialog);
                    Scroll(m_nPageSize - 1);
                    return true;
                }
            }
            // Not consumed, so the owning control goes on with the click.
            return false;

        // Any release ends the drag and the arrow repeat. It also snaps the thumb, which the drag
        // left at a pixel position, back to the one computed from the position.
        case WM_LBUTTONUP:
            m_bDrag = false;
            GuiReleaseMouse(m_pDialog);
            UpdateThumbRect();
            m_Arrow = CLEAR;
            // Returns false so the owning control also sees the release.
            return false;

        case WM_MOUSEMOVE: {
            // Moves are ignored unless a thumb drag is in progress.
            if (!m_bDrag) return false;
            const int nHeight = RectHeight(m_rcThumb);
            m_rcThumb.top = pt.y - m_pDialog->Shared().nThumbOffsetY;
            m_rcThumb.bottom = m_rcThumb.top + nHeight;
            // Keeps the thumb inside the track, which then bounds the position derived below.
            if (m_rcThumb.top < m_rcTrack.top)
                OffsetRect(&m_rcThumb, 0, m_rcTrack.top - m_rcThumb.top);
            else if (m_rcThumb.bottom > m_rcTrack.bottom)
                OffsetRect(&m_rcThumb, 0, m_rcTrack.bottom - m_rcThumb.bottom);
            // The nearest position to the thumb; a track no longer than the
            // thumb (or a range that no longer scrolls) moves nothing.
            const int nMaxFirstItem = m_nEnd - m_nStart - m_nPageSize;
            // The thumb's free travel in pixels.
            const int nMaxThumb = RectHeight(m_rcTrack) - RectHeight(m_rcThumb);
            // Adds half a line's worth of pixels before dividing, so the position rounds toward
            // the nearest line. For example, with 51 free pixels and 15 positions, 51/30 = 1 is
            // added, and a thumb 50 pixels down gives (50+1)*15/51 = 15.
            if (nMaxThumb > 0 && nMaxFirstItem > 0)
                m_nPosition = m_nStart + (m_rcThumb.top - m_rcTrack.top + nMaxThumb / (nMaxFirstItem * 2)) *
                                             nMaxFirstItem / nMaxThumb;
            // Every move during a drag is consumed.
            return true;
        }

        default:
            return false;
    }
}

// Another window taking the capture ends the drag, because the button release will not arrive
// here. Nothing is ever consumed.
bool CFWScrollBar::MsgProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    if (uMsg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != GuiWindow(m_pDialog)) m_bDrag = false;
    return false;
}

// Auto-repeat is driven by frames, not by messages.
void CFWScrollBar::Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) {
    (void)pd3dDevice;
    // Auto-repeat while the button stays down on an arrow.
    if (m_Arrow != CLEAR) {
        // Repeats only while the last known cursor position is on the arrow that started them.
        // Moving off pauses the repeat without clearing m_Arrow. For example, if the up arrow is
        // pressed at t=0, the first repeat comes on the first frame after 0.33 and the state
        // becomes HELD_UP. After that, one line is scrolled each frame that is more than 0.05 past
        // the previous step.
        const double dCurrTime = GuiTime(m_pDialog);
        const double dHeld = dCurrTime - m_dArrowTS;
        if (PtInRect(&m_rcUpButton, m_LastMouse)) {
            if ((m_Arrow == CLICKED_UP && dHeld > kArrowClickDelay) ||
                (m_Arrow == HELD_UP && dHeld > kArrowClickRepeat)) {
                Scroll(-1);
                m_Arrow = HELD_UP;
                m_dArrowTS = dCurrTime;
            }
        } else if (PtInRect(&m_rcDownButton, m_LastMouse)) {
            if ((m_Arrow == CLICKED_DOWN && dHeld > kArrowClickDelay) ||
                (m_Arrow == HELD_DOWN && dHeld > kArrowClickRepeat)) {
                Scroll(1);
                m_Arrow = HELD_DOWN;
                m_dArrowTS = dCurrTime;
            }
        }
    }

    // Priority of the drawn state: hidden, then disabled (which includes a range with no thumb),
    // then mouse-over, then focus.
    UINT iState = FW_STATE_NORMAL;
    if (!m_bVisible)
        iState = FW_STATE_HIDDEN;
    else if (!m_bEnabled || !m_bShowThumb)
        iState = FW_STATE_DISABLED;
    else if (m_bMouseOver)
        iState = FW_STATE_MOUSEOVER;
    else if (m_bHasFocus)
        iState = FW_STATE_FOCUS;

    // Element slots 0 to 3 are drawn onto these rectangles in this order. A slot with no element
    // is skipped.
    const RECT* rects[4] = {&m_rcTrack, &m_rcUpButton, &m_rcDownButton, &m_rcThumb};
    for (UINT i = 0; i < 4; ++i) {
        CFWElement* pElement = GetElement(i);
        if (pElement == nullptr) continue;
        pElement->TextureColor.Blend(iState, fElapsedTime, 0.8f);
        m_pDialog->DrawSprite(pElement, rects[i]);
    }
}

// --- combo box -------------------------------------------------------------------------------

CFWComboBox::CFWComboBox(CFWDialog* pDialog)
    : CFWButton(pDialog),
      m_iSelected(-1),
      m_iFocused(-1),
      m_nDropHeight(100),
      m_ScrollBar(pDialog),
      m_nSBWidth(16),
      m_bOpened(false),
      m_rcText{0, 0, 0, 0},
      m_rcButton{0, 0, 0, 0},
      m_rcDropdown{0, 0, 0, 0},
      m_rcDropdownText{0, 0, 0, 0} {
    // The scroll bar member is built with the same dialog, but it still needs OnInit to register
    // it.
    m_Type = FW_CONTROL_COMBOBOX;
}

// The items are owned by the box and freed here.
CFWComboBox::~CFWComboBox() { RemoveAllItems(); }

// Sets only the normal-state font colour, and only for slot 0 (the main box) and slot 2 (the
// drop-down list).
void CFWComboBox::SetTextColor(D3DCOLOR Color) {
    for (UINT i : {0u, 2u}) {
        CFWElement* pElement = GetElement(i);
        if (pElement != nullptr) pElement->FontColor.States[FW_STATE_NORMAL] = Color;
    }
}

// Registers the embedded scroll bar with the dialog and passes the result on.
HRESULT CFWComboBox::OnInit() { return m_pDialog->InitControl(&m_ScrollBar); }

// Rows of the drop-down are sized by the font of element slot 2. The value is 0 when it is
// unknown.
int CFWComboBox::DropdownFontHeight() { return SlotFontHeight(m_pDialog, GetElement(2)); }

// For example, a box at 0,0,200,20 gets a square button at x 180..200 and text at 0..180. The
// drop-down starts 18 lower (90% of 20) at 0,18,164,138: it is 100 taller and leaves 16 for the
// scroll bar. Insetting 10% (16 and 12) gives list text at 16,30,148,126.
void CFWComboBox::UpdateRects() {
    CFWButton::UpdateRects();

    m_rcButton = m_rcBoundingBox;
    m_rcButton.left = m_rcButton.right - RectHeight(m_rcButton);
    m_rcText = m_rcBoundingBox;
    m_rcText.right = m_rcButton.left;

    m_rcDropdown = m_rcText;
    OffsetRect(&m_rcDropdown, 0, static_cast<int>(0.90f * static_cast<float>(RectHeight(m_rcText))));
    m_rcDropdown.bottom += m_nDropHeight;
    m_rcDropdown.right -= m_nSBWidth;

    m_rcDropdownText = m_rcDropdown;
    const int nInsetX = static_cast<int>(0.1f * static_cast<float>(RectWidth(m_rcDropdown)));
    const int nInsetY = static_cast<int>(0.1f * static_cast<float>(RectHeight(m_rcDropdown)));
    m_rcDropdownText.left += nInsetX;
    m_rcDropdownText.right -= nInsetX;
    m_rcDropdownText.top += nInsetY;
    m_rcDropdownText.bottom -= nInsetY;

    // The scroll bar sits just right of the list, 2 pixels down and 2 pixels shorter.
    m_ScrollBar.SetLocation(m_rcDropdown.right, m_rcDropdown.top + 2);
    m_ScrollBar.SetSize(m_nSBWidth, RectHeight(m_rcDropdown) - 2);
    const int nFontHeight = DropdownFontHeight();
    // An unknown font height leaves the page size as it was. Render then sets it from a fallback.
    if (nFontHeight != 0) {
        // For example, list text 96 high with a 16-pixel font gives a page of 6 rows.
        m_ScrollBar.SetPageSize(RectHeight(m_rcDropdownText) / nFontHeight);
        // The selection stays on the page.
        m_ScrollBar.ShowItem(m_iSelected);
    }
}

// Losing focus closes the list without changing the selection and without sending an event.
void CFWComboBox::OnFocusOut() {
    CFWButton::OnFocusOut();
    m_bOpened = false;
}

// Focus is kept only while keyboard input is on, so a mouse user's choice does not leave the box
// holding keys.
void CFWComboBox::CloseAfterChoice() {
    m_bOpened = false;
    if (!m_pDialog->m_bKeyboardInput) m_pDialog->ClearFocus();
}

// Draws nothing unless all four element slots are present.
void CFWComboBox::Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) {
    CFWElement* pMain = GetElement(0);
    CFWElement* pDropButton = GetElement(1);
    CFWElement* pList = GetElement(2);
    CFWElement* pSelection = GetElement(3);
    if (pMain == nullptr || pDropButton == nullptr || pList == nullptr || pSelection == nullptr) return;

    const int nFontHeight = DropdownFontHeight();
    // Once the flag in the dialog's Shared() state is set, this branch is skipped. With an unknown
    // font height the page becomes the list's text height in pixels.
    if (!m_pDialog->Shared().bComboPageSizeSet) {
        m_ScrollBar.SetPageSize(nFontHeight != 0 ? RectHeight(m_rcDropdownText) / nFontHeight
                                                 : RectHeight(m_rcDropdownText));
        m_pDialog->Shared().bComboPageSizeSet = true;
    }

    // The drop-down list.
    UINT iState = m_bOpened ? FW_STATE_NORMAL : FW_STATE_HIDDEN;
    // The scroll bar is drawn only while the list is open.
    if (m_bOpened) m_ScrollBar.Render(pd3dDevice, fElapsedTime);
    // The list is always drawn, but when closed it blends toward the hidden state and fades out.
    pList->TextureColor.Blend(iState, fElapsedTime, 0.7f);
    pList->FontColor.Blend(iState, fElapsedTime, 0.7f);
    m_pDialog->DrawSprite(pList, &m_rcDropdown);
    // The highlight follows the list's fading texture. Its font colour jumps to the normal colour
    // without blending.
    pSelection->TextureColor.Current = pList->TextureColor.Current;
    pSelection->FontColor.Current = D3DXCOLOR(pSelection->FontColor.States[FW_STATE_NORMAL]);

    // Stacks items one font height apart from the scroll position down. Layout runs even while the
    // list is closed, so the rcActive and bVisible values used by hit tests stay current.
    int curY = m_rcDropdownText.top;
    int nRemainingHeight = RectHeight(m_rcDropdownText);
    for (int i = m_ScrollBar.GetTrackPos(); i < m_Items.GetSize(); ++i) {
        FWComboBoxItem* pItem = m_Items[i];
        // Subtracting before the check keeps only rows that fit whole. With 96 pixels and a
        // 16-pixel font, the seventh row leaves -16 and is hidden.
        nRemainingHeight -= nFontHeight;
        if (nRemainingHeight < 0) {
            pItem->bVisible = false;
            continue;
        }
        SetRect(&pItem->rcActive, m_rcDropdownText.left, curY, m_rcDropdownText.right, curY + nFontHeight);
        curY += nFontHeight;
        pItem->bVisible = true;
        // While closed the list only does layout and draws no text.
        if (!m_bOpened) continue;
        // The focused row gets a highlight as wide as the whole drop-down, reaching 2 pixels above
        // and below its text row.
        if (i == m_iFocused) {
            RECT rc;
            SetRect(&rc, m_rcDropdown.left, pItem->rcActive.top - 2, m_rcDropdown.right, pItem->rcActive.bottom + 2);
            m_pDialog->DrawSprite(pSelection, &rc);
            m_pDialog->DrawText(pItem->strText, pSelection, &pItem->rcActive);
        } else {
            m_pDialog->DrawText(pItem->strText, pList, &pItem->rcActive);
        }
    }

    // The drop button.
    iState = DrawState(m_bPressed);
    // The face shifts with the state the button logic returns: down-right when pressed, up-left
    // under the mouse.
    const RECT rcWindow = PressFaceRect(m_rcButton, iState);
    const float fBlendRate = PressBlendRate(iState);
    pDropButton->TextureColor.Blend(iState, fElapsedTime, fBlendRate);
    m_pDialog->DrawSprite(pDropButton, &rcWindow);

    // The main box with the selected item.
    if (m_bOpened) iState = FW_STATE_PRESSED;
    pMain->TextureColor.Blend(iState, fElapsedTime, fBlendRate);
    pMain->FontColor.Blend(iState, fElapsedTime, fBlendRate);
    m_pDialog->DrawSprite(pMain, &m_rcText);
    // A selection of -1 (no items) or one out of range draws an empty box.
    if (m_iSelected >= 0 && m_iSelected < m_Items.GetSize())
        m_pDialog->DrawText(m_Items[m_iSelected]->strText, pMain, &m_rcText);
}

bool CFWComboBox::HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) {
    if (!m_bEnabled || !m_bVisible) return false;
    // The list's scroll bar is hidden while the list is closed: it takes no
    // presses then (it lies over the box and over the controls below it).
    if (m_bOpened && m_ScrollBar.HandleMouse(uMsg, pt, wParam, lParam)) return true;

    switch (uMsg) {
        // Hovering over the open list moves only the highlight (m_iFocused). The selection is
        // unchanged.
        case WM_MOUSEMOVE:
            if (m_bOpened && PtInRect(&m_rcDropdown, pt)) {
                for (int i = 0; i < m_Items.GetSize(); ++i) {
                    const FWComboBoxItem* pItem = m_Items[i];
                    if (pItem->bVisible && PtInRect(&pItem->rcActive, pt)) m_iFocused = i;
                }
                return true;
            }
            return false;

        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A press on the box or button toggles the list. RequestFocus may not grant focus, so
            // m_bHasFocus is checked again before toggling.
            if (ContainsPoint(pt)) {
                m_bPressed = true;
                GuiCaptureMouse(m_pDialog);
                if (!m_bHasFocus) m_pDialog->RequestFocus(this);
                if (m_bHasFocus) {
                    m_bOpened = !m_bOpened;
                    if (!m_bOpened && !m_pDialog->m_bKeyboardInput) m_pDialog->ClearFocus();
                }
                return true;
            }
            // A press on a visible row selects it, sends the event and closes the list. A press on
            // the list between rows is still consumed.
            if (m_bOpened && PtInRect(&m_rcDropdown, pt)) {
                for (int i = m_ScrollBar.GetTrackPos(); i < m_Items.GetSize(); ++i) {
                    const FWComboBoxItem* pItem = m_Items[i];
                    if (pItem->bVisible && PtInRect(&pItem->rcActive, pt)) {
                        m_iFocused = m_iSelected = i;
                        m_pDialog->SendEvent(EVENT_COMBOBOX_SELECTION_CHANGED, true, this);
                        CloseAfterChoice();
                        break;
                    }
                }
                return true;
            }
            // Elsewhere: the list closes on the current selection.
            if (m_bOpened) {
                // Closing this way drops the highlight back to the selection. The event is sent
                // even though the selection is unchanged.
                m_iFocused = m_iSelected;
                m_pDialog->SendEvent(EVENT_COMBOBOX_SELECTION_CHANGED, true, this);
                m_bOpened = false;
            }
            // Not consumed, so the click still reaches whatever lies under it.
            m_bPressed = false;
            if (!m_pDialog->m_bKeyboardInput) m_pDialog->ClearFocus();
            return false;

        case WM_LBUTTONUP:
            // The press ends and the capture is released only when the release happens over the
            // box.
            if (m_bPressed && ContainsPoint(pt)) {
                m_bPressed = false;
                GuiReleaseMouse(m_pDialog);
                return true;
            }
            return false;

        case WM_MOUSEWHEEL: {
            // Whole wheel notches. Integer division drops partial notches, so 240 gives 2.
            const int zDelta = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            if (m_bOpened) {
                // When open, the list scrolls by the system's lines per notch. Rolling up
                // (positive) moves toward the first item. For example, 2 notches at 3 lines scroll
                // by -6.
                m_ScrollBar.Scroll(-zDelta * static_cast<int>(GetWheelScrollLines()));
            } else if (zDelta > 0) {
                if (m_iFocused > 0) {
                    m_iSelected = --m_iFocused;
                    m_pDialog->SendEvent(EVENT_COMBOBOX_SELECTION_CHANGED, true, this);
                }
            } else if (m_iFocused + 1 < m_Items.GetSize()) {
                m_iSelected = ++m_iFocused;
                m_pDialog->SendEvent(EVENT_COMBOBOX_SELECTION_CHANGED, true, this);
            }
            // The wheel is consumed even when nothing moved.
            return true;
        }

        default:
            return false;
    }
}

bool CFWComboBox::HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (!m_bEnabled || !m_bVisible) return false;
    // The embedded scroll bar gets the key first.
    if (m_ScrollBar.HandleKeyboard(uMsg, wParam, lParam)) return true;
    if (uMsg != WM_KEYDOWN) return false;

    switch (wParam) {
        // Enter commits the highlighted row of an open list. The event is sent only if the
        // selection actually changes.
        case VK_RETURN:
            if (!m_bOpened) return false;
            if (m_iSelected != m_iFocused) {
                m_iSelected = m_iFocused;
                m_pDialog->SendEvent(EVENT_COMBOBOX_SELECTION_CHANGED, true, this);
            }
            CloseAfterChoice();
            return true;

        case VK_F4:
            // KF_REPEAT_BIT marks an auto-repeated key-down. Such repeats are consumed without
            // toggling, so a held F4 does not flicker the list.
            if ((lParam & KF_REPEAT_BIT) != 0) return true;  // held down: once only
            m_bOpened = !m_bOpened;
            if (!m_bOpened) {
                // Closing with F4 always sends the event, whether or not anything changed.
                m_pDialog->SendEvent(EVENT_COMBOBOX_SELECTION_CHANGED, true, this);
                if (!m_pDialog->m_bKeyboardInput) m_pDialog->ClearFocus();
            }
            return true;

        case VK_LEFT:
        case VK_UP:
            // The highlight and the selection move together, stopping at the first item. While the
            // list is open, no event is sent from here.
            if (m_iFocused > 0) {
                m_iSelected = --m_iFocused;
                if (!m_bOpened) m_pDialog->SendEvent(EVENT_COMBOBOX_SELECTION_CHANGED, true, this);
            }
            return true;

        case VK_RIGHT:
        case VK_DOWN:
            if (m_iFocused + 1 < m_Items.GetSize()) {
                m_iSelected = ++m_iFocused;
                if (!m_bOpened) m_pDialog->SendEvent(EVENT_COMBOBOX_SELECTION_CHANGED, true, this);
            }
            return true;

        default:
            return false;
    }
}

void CFWComboBox::OnHotkey() {
    // Does nothing while the list is open or while nothing is selected, which covers an empty box.
    if (m_bOpened || m_iSelected == -1) return;
    if (m_pDialog->IsKeyboardInputEnabled()) m_pDialog->RequestFocus(this);
    // Cycles forward and wraps around. With 3 items, selection 2 becomes 0.
    ++m_iSelected;
    if (m_iSelected >= m_Items.GetSize()) m_iSelected = 0;
    m_iFocused = m_iSelected;
    m_pDialog->SendEvent(EVENT_COMBOBOX_SELECTION_CHANGED, true, this);
}

HRESULT CFWComboBox::AddItem(const wchar_t* strText, void* pData) {
    if (strText == nullptr) return E_INVALIDARG;
    FWComboBoxItem* pItem = new (std::nothrow) FWComboBoxItem();
    if (pItem == nullptr) return DXTrace(__FILE__, __LINE__, E_OUTOFMEMORY, L"new", false);
    // Copies at most 255 characters into the 256-character buffer. Longer text is cut off.
    StringCchCopyNW(pItem->strText, 256, strText, 255);
    pItem->pData = pData;
    HRESULT hr = m_Items.Add(pItem);
    // If the array refuses the pointer, the item is freed here, because nothing else owns it yet.
    if (FAILED(hr)) {
        delete pItem;
        return hr;
    }
    // The scroll range always equals the item count after an add.
    m_ScrollBar.SetTrackRange(0, m_Items.GetSize());
    // The first item becomes the selection.
    if (m_Items.GetSize() == 1) {
        m_iSelected = 0;
        m_iFocused = 0;
        // The automatic first selection is sent with false, where selections made by the user pass
        // true.
        m_pDialog->SendEvent(EVENT_COMBOBOX_SELECTION_CHANGED, false, this);
    }
    return S_OK;
}

void CFWComboBox::RemoveItem(UINT index) {
    // An index outside the list is ignored.
    if (index >= static_cast<UINT>(m_Items.GetSize())) return;
    delete m_Items[static_cast<int>(index)];
    m_Items.Remove(static_cast<int>(index));
    const int nCount = m_Items.GetSize();
    m_ScrollBar.SetTrackRange(0, nCount);
    // The selection and highlight are clamped to the new last item. Emptying the list leaves both
    // at -1.
    if (m_iSelected >= nCount) m_iSelected = nCount - 1;
    if (m_iFocused >= nCount) m_iFocused = nCount - 1;
}

void CFWComboBox::RemoveAllItems() {
    for (int i = 0; i < m_Items.GetSize(); ++i) delete m_Items[i];
    m_Items.RemoveAll();
    // The range is reset to 0..1 rather than 0..0.
    m_ScrollBar.SetTrackRange(0, 1);
    m_iFocused = m_iSelected = -1;
}

bool CFWComboBox::ContainsItem(const wchar_t* strText, UINT iStart) { return FindItem(strText, iStart) != -1; }

// Linear, exact, case-sensitive comparison from iStart onward. It returns the first match or -1.
int CFWComboBox::FindItem(const wchar_t* strText, UINT iStart) {
    if (strText == nullptr) return -1;
    for (int i = static_cast<int>(iStart); i >= 0 && i < m_Items.GetSize(); ++i)
        if (std::wcscmp(m_Items[i]->strText, strText) == 0) return i;
    return -1;
}

// Unknown text gives index -1, which the overload below turns into null.
void* CFWComboBox::GetItemData(const wchar_t* strText) { return GetItemData(FindItem(strText)); }

void* CFWComboBox::GetItemData(int nIndex) {
    if (nIndex < 0 || nIndex >= m_Items.GetSize()) return nullptr;
    return m_Items[nIndex]->pData;
}

void* CFWComboBox::GetSelectedData() {
    FWComboBoxItem* pItem = GetSelectedItem();
    return pItem != nullptr ? pItem->pData : nullptr;
}

FWComboBoxItem* CFWComboBox::GetSelectedItem() {
    if (m_iSelected < 0 || m_iSelected >= m_Items.GetSize()) return nullptr;
    return m_Items[m_iSelected];
}

// Sets the highlight and selection together and sends the event with false.
HRESULT CFWComboBox::SetSelectedByIndex(UINT index) {
    if (index >= GetNumItems()) return E_INVALIDARG;
    m_iFocused = m_iSelected = static_cast<int>(index);
    m_pDialog->SendEvent(EVENT_COMBOBOX_SELECTION_CHANGED, false, this);
    return S_OK;
}

HRESULT CFWComboBox::SetSelectedByText(const wchar_t* strText) {
    if (strText == nullptr) return E_INVALIDARG;
    const int index = FindItem(strText);
    // Text that is not found fails without touching the selection.
    return index == -1 ? E_FAIL : SetSelectedByIndex(static_cast<UINT>(index));
}

// Matches by pointer identity. The first item with equal data wins, and a null pData matches an
// item stored with null.
HRESULT CFWComboBox::SetSelectedByData(void* pData) {
    for (int i = 0; i < m_Items.GetSize(); ++i)
        if (m_Items[i]->pData == pData) return SetSelectedByIndex(static_cast<UINT>(i));
    return E_FAIL;
}

// --- list box --------------------------------------------------------------------------------

CFWListBox::CFWListBox(CFWDialog* pDialog)
    : CFWControl(pDialog),
      m_rcText{0, 0, 0, 0},
      m_rcSelection{0, 0, 0, 0},
      m_ScrollBar(pDialog),
      m_nSBWidth(16),
      m_nBorder(6),
      m_nMargin(5),
      m_nTextHeight(0),
      m_dwStyle(0),
      m_nSelected(-1),
      m_nSelStart(0),
      m_bDrag(false) {
    // The scroll bar member still needs OnInit to be registered with the dialog.
    m_Type = FW_CONTROL_LISTBOX;
}

CFWListBox::~CFWListBox() { RemoveAllItems(); }

HRESULT CFWListBox::OnInit() { return m_pDialog->InitControl(&m_ScrollBar); }

// Rows are as tall as the font of element slot 0. The value is 0 when unknown.
int CFWListBox::FontHeight() { return SlotFontHeight(m_pDialog, GetElement(0)); }

// For example, a box at 0,0,200,100 with a 16-wide bar and border 6 gives a selection area of
// 6,6,178,94. Margin 5 narrows the text to 11,6,173,94. A 16-pixel font then gives a page of 88/16
// = 5 rows.
void CFWListBox::UpdateRects() {
    CFWControl::UpdateRects();
    m_rcSelection = m_rcBoundingBox;
    m_rcSelection.right -= m_nSBWidth;
    InflateRect(&m_rcSelection, -m_nBorder, -m_nBorder);
    m_rcText = m_rcSelection;
    InflateRect(&m_rcText, -m_nMargin, 0);

    m_ScrollBar.SetLocation(m_rcBoundingBox.right - m_nSBWidth, m_rcBoundingBox.top);
    // The scroll bar spans the full height of the control, borders included.
    m_ScrollBar.SetSize(m_nSBWidth, m_height);
    m_nTextHeight = FontHeight();
    // With an unknown font height the page size and scroll position are left alone.
    if (m_nTextHeight != 0) {
        m_ScrollBar.SetPageSize(RectHeight(m_rcText) / m_nTextHeight);
        m_ScrollBar.ShowItem(m_nSelected);
    }
}

HRESULT CFWListBox::InsertItem(int nIndex, const wchar_t* wszText, void* pData) {
    if (wszText == nullptr) return E_INVALIDARG;
    FWListBoxItem* pNewItem = new (std::nothrow) FWListBoxItem();
    if (pNewItem == nullptr) return E_OUTOFMEMORY;
    StringCchCopyNW(pNewItem->strText, 256, wszText, 255);
    pNewItem->pData = pData;
    // Whether nIndex is accepted is up to the item array. A refused insert frees the new item.
    HRESULT hr = m_Items.Insert(nIndex, pNewItem);
    if (FAILED(hr)) {
        delete pNewItem;
        return hr;
    }
    // For example, with the selection on 4, inserting at 2 moves it to 5. A selection of -1 is
    // never shifted.
    if (m_nSelected >= nIndex) ++m_nSelected;  // the selection stays on its item
    m_ScrollBar.SetTrackRange(0, m_Items.GetSize());
    return S_OK;
}

HRESULT CFWListBox::AddItem(const wchar_t* wszText, void* pData) {
    // Appends by inserting at the current count.
    return InsertItem(m_Items.GetSize(), wszText, pData);
}

void CFWListBox::RemoveItem(int nIndex) {
    if (nIndex < 0 || nIndex >= m_Items.GetSize()) return;
    delete m_Items[nIndex];
    m_Items.Remove(nIndex);
    const int nCount = m_Items.GetSize();
    m_ScrollBar.SetTrackRange(0, nCount);
    // Both the selection and the anchor are clamped into the shrunken list. The anchor never goes
    // below 0.
    if (m_nSelected >= nCount) m_nSelected = nCount - 1;
    if (m_nSelStart >= nCount) m_nSelStart = nCount > 0 ? nCount - 1 : 0;
}

// Only the first item with that data pointer is removed.
void CFWListBox::RemoveItemByData(void* pData) {
    for (int i = 0; i < m_Items.GetSize(); ++i)
        if (m_Items[i]->pData == pData) {
            RemoveItem(i);
            return;
        }
}

void CFWListBox::RemoveAllItems() {
    for (int i = 0; i < m_Items.GetSize(); ++i) delete m_Items[i];
    m_Items.RemoveAll();
    // The range is reset to 0..1, matching the combo box.
    m_ScrollBar.SetTrackRange(0, 1);
    m_nSelected = -1;
    m_nSelStart = 0;
}

FWListBoxItem* CFWListBox::GetItem(int nIndex) {
    if (nIndex < 0 || nIndex >= m_Items.GetSize()) return nullptr;
    return m_Items[nIndex];
}

// An iteration protocol. With MULTISELECTION, pass -1 to get the first selected index, then each
// result to get the next, until -1 comes back. For example, with items 1 and 4 selected, -1 gives
// 1, 1 gives 4 and 4 gives -1. Without it, -1 returns the single selection and any later call
// returns -1.
int CFWListBox::GetSelectedIndex(int nPreviousSelected) {
    if (nPreviousSelected < -1) return -1;
    if ((m_dwStyle & MULTISELECTION) != 0) {
        for (int i = nPreviousSelected + 1; i < m_Items.GetSize(); ++i)
            if (m_Items[i]->bSelected) return i;
        return -1;
    }
    return nPreviousSelected == -1 ? m_nSelected : -1;
}

// Clamps the index into the list. For example, -5 becomes 0. An empty list returns without sending
// an event.
void CFWListBox::SelectItem(int nNewIndex) {
    if (m_Items.GetSize() == 0) return;
    const int nOldSelected = m_nSelected;
    m_nSelected = nNewIndex;
    if (m_nSelected < 0) m_nSelected = 0;
    if (m_nSelected >= m_Items.GetSize()) m_nSelected = m_Items.GetSize() - 1;
    // In multi-selection the new item is added without clearing the others. The anchor moves to it
    // and it is scrolled into view.
    if (nOldSelected != m_nSelected) {
        if ((m_dwStyle & MULTISELECTION) != 0) m_Items[m_nSelected]->bSelected = true;
        m_nSelStart = m_nSelected;
        m_ScrollBar.ShowItem(m_nSelected);
    }
    // The event is sent even when the selection did not change.
    m_pDialog->SendEvent(EVENT_LISTBOX_SELECTION, true, this);
}

// Finds the row under a point, counted from the scroll position. For example, with position 3,
// text top 6 and height 16, y=40 gives row 34/16 = 2, which is item 5. y=2 gives FloorDiv(-4,16) =
// -1, so 2 is rejected. Truncating division would have given item 3.
int CFWListBox::ItemAt(POINT pt) {
    const int nHeight = FontHeight();
    if (nHeight == 0) return -1;
    const int nItem = m_ScrollBar.GetTrackPos() + FloorDiv(pt.y - m_rcText.top, nHeight);
    // The row must be on the current page and must name an existing item.
    if (nItem >= m_ScrollBar.GetTrackPos() && nItem < m_Items.GetSize() &&
        nItem < m_ScrollBar.GetTrackPos() + m_ScrollBar.GetPageSize())
        return nItem;
    return -1;
}

bool CFWListBox::HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (!m_bEnabled || !m_bVisible) return false;
    if (m_ScrollBar.HandleKeyboard(uMsg, wParam, lParam)) return true;
    if (uMsg != WM_KEYDOWN) return false;

    switch (wParam) {
        case VK_UP:
        case VK_DOWN:
        case VK_NEXT:
        case VK_PRIOR:
        case VK_HOME:
        case VK_END: {
            const int nCount = m_Items.GetSize();
            // Navigation keys are consumed even when there is nothing to navigate.
            if (nCount == 0) return true;
            const int nOldSelected = m_nSelected;
            // Page keys move one row less than a page, so one row stays in view. With a page of 5,
            // PageDown from 2 lands on 6.
            const int nPage = m_ScrollBar.GetPageSize() - 1;
            switch (wParam) {
                case VK_UP:
                    --m_nSelected;
                    break;
                case VK_DOWN:
                    ++m_nSelected;
                    break;
                case VK_NEXT:
                    m_nSelected += nPage;
                    break;
                case VK_PRIOR:
                    m_nSelected -= nPage;
                    break;
                case VK_HOME:
                    m_nSelected = 0;
                    break;
                default:
                    m_nSelected = nCount - 1;
                    break;
            }
            if (m_nSelected < 0) m_nSelected = 0;
            if (m_nSelected >= nCount) m_nSelected = nCount - 1;
            if (nOldSelected != m_nSelected) {
                if ((m_dwStyle & MULTISELECTION) != 0) {
                    for (int i = 0; i < nCount; ++i) m_Items[i]->bSelected = false;
                    // GetKeyState's high bit means Shift is held. The selected items then become
                    // the inclusive span from the anchor to the new position, and the anchor
                    // stays. For example, anchor 2 moved to 5 selects 2..5.
                    if ((GetKeyState(VK_SHIFT) & 0x8000) != 0) {
                        const int nBegin = m_nSelStart < m_nSelected ? m_nSelStart : m_nSelected;
                        const int nEnd = m_nSelStart < m_nSelected ? m_nSelected : m_nSelStart;
                        for (int i = nBegin; i <= nEnd; ++i) m_Items[i]->bSelected = true;
                    } else {
                        // Without Shift only the new item is selected, and it becomes the anchor.
                        m_Items[m_nSelected]->bSelected = true;
                        m_nSelStart = m_nSelected;
                    }
                } else {
                    m_nSelStart = m_nSelected;
                }
                // The event is sent only when the selection moved.
                m_ScrollBar.ShowItem(m_nSelected);
                m_pDialog->SendEvent(EVENT_LISTBOX_SELECTION, true, this);
            }
            return true;
        }
        case VK_SPACE:
            // Space sends the same event as a double-click.
            m_pDialog->SendEvent(EVENT_LISTBOX_ITEM_DBLCLK, true, this);
            return true;
        default:
            return false;
    }
}

bool CFWListBox::HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) {
    if (!m_bEnabled || !m_bVisible) return false;
    // Focus is requested before the scroll bar handles the press, so clicks on the bar also focus
    // the list.
    if (uMsg == WM_LBUTTONDOWN && !m_bHasFocus) m_pDialog->RequestFocus(this);
    if (m_ScrollBar.HandleMouse(uMsg, pt, wParam, lParam)) return true;

    const bool bMulti = (m_dwStyle & MULTISELECTION) != 0;
    switch (uMsg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // Presses outside the selection area, or on an empty list, are not consumed. A press
            // in the area that hits no row is consumed.
            if (m_Items.GetSize() == 0 || !PtInRect(&m_rcSelection, pt)) return false;
            const int nClicked = ItemAt(pt);
            if (nClicked < 0) return true;
            // The capture and drag start for double-clicks too, so the release is seen either way.
            GuiCaptureMouse(m_pDialog);
            m_bDrag = true;
            // A double-click only sends its event. The selection stays as the first click left it.
            if (uMsg == WM_LBUTTONDBLCLK) {
                m_pDialog->SendEvent(EVENT_LISTBOX_ITEM_DBLCLK, true, this);
                return true;
            }
            m_nSelected = nClicked;
            // Only the Shift and Ctrl bits are kept. The comparisons below are exact, so each
            // combination takes its own branch.
            const WPARAM keys = wParam & (MK_SHIFT | MK_CONTROL);
            // Without Shift the clicked item becomes the anchor, so the span below is just that
            // item.
            if ((keys & MK_SHIFT) == 0) m_nSelStart = m_nSelected;
            if (bMulti) {
                FWListBoxItem* pSelItem = m_Items[m_nSelected];
                const int nBegin = m_nSelStart < m_nSelected ? m_nSelStart : m_nSelected;
                const int nEnd = m_nSelStart < m_nSelected ? m_nSelected : m_nSelStart;
                if (keys == MK_CONTROL) {
                    pSelItem->bSelected = !pSelItem->bSelected;  // toggle one
                } else if (keys == MK_SHIFT) {
                    // Shift alone selects exactly the span from the anchor to the click and clears
                    // everything else.
                    for (int i = 0; i < m_Items.GetSize(); ++i) m_Items[i]->bSelected = i >= nBegin && i <= nEnd;
                } else if (keys == (MK_SHIFT | MK_CONTROL)) {
                    // Extend: the range takes the start item's state.
                    const bool bLastSelected = m_Items[m_nSelStart]->bSelected;
                    // For example, Shift+Ctrl with anchor 2 selected and a click on 6 selects 2..6
                    // and leaves the others as they were.
                    for (int i = nBegin; i <= nEnd; ++i) m_Items[i]->bSelected = bLastSelected;
                } else {
                    for (int i = 0; i < m_Items.GetSize(); ++i) m_Items[i]->bSelected = false;
                    pSelItem->bSelected = true;
                }
            }
            m_pDialog->SendEvent(EVENT_LISTBOX_SELECTION, true, this);
            return true;
        }

        case WM_LBUTTONUP: {
            // The capture is released on every button-up, even without a drag.
            GuiReleaseMouse(m_pDialog);
            if (!m_bDrag) return false;
            m_bDrag = false;
            if (m_nSelected < 0 || m_nSelected >= m_Items.GetSize()) return true;
            // Commits what Render showed during the drag: every item in the span takes the
            // anchor's state.
            if (bMulti && m_nSelStart < m_Items.GetSize()) {
                const int nBegin = m_nSelStart < m_nSelected ? m_nSelStart : m_nSelected;
                const int nEnd = m_nSelStart < m_nSelected ? m_nSelected : m_nSelStart;
                const bool bStart = m_Items[m_nSelStart]->bSelected;
                for (int i = nBegin; i <= nEnd; ++i) m_Items[i]->bSelected = bStart;
            }
            // A change of selection is reported only when the drag ended away from the anchor. The
            // end event is always sent.
            if (m_nSelStart != m_nSelected) m_pDialog->SendEvent(EVENT_LISTBOX_SELECTION, true, this);
            m_pDialog->SendEvent(EVENT_LISTBOX_SELECTION_END, true, this);
            return true;
        }

        case WM_MOUSEMOVE: {
            if (!m_bDrag) return false;
            const int nHeight = FontHeight();
            if (nHeight == 0 || m_Items.GetSize() == 0) return true;
            const int nPos = m_ScrollBar.GetTrackPos();
            const int nPage = m_ScrollBar.GetPageSize();
            const int nItem = nPos + FloorDiv(pt.y - m_rcText.top, nHeight);
            int nNew = m_nSelected;
            // During a drag the row under the cursor becomes the selection, and the anchor stays
            // put.
            if (nItem >= nPos && nItem < m_Items.GetSize() && nItem < nPos + nPage) {
                nNew = nItem;
            } else if (nItem < nPos) {
                // Above the list: scroll up one line.
                m_ScrollBar.Scroll(-1);
                nNew = m_ScrollBar.GetTrackPos();
            } else if (nItem >= nPos + nPage) {
                m_ScrollBar.Scroll(1);
                const int nLast = m_ScrollBar.GetTrackPos() + nPage;
                // Below the list the selection becomes the last visible row, clamped to the last
                // item. For example, with position 3 scrolled to 4, page 5 and 20 items, it
                // becomes 8.
                nNew = (nLast < m_Items.GetSize() ? nLast : m_Items.GetSize()) - 1;
            }
            if (nNew != m_nSelected) {
                m_nSelected = nNew;
                m_pDialog->SendEvent(EVENT_LISTBOX_SELECTION, true, this);
            }
            return true;
        }

        case WM_MOUSEWHEEL: {
            // The delta is divided into whole notches before multiplying, so a partial notch
            // scrolls nothing. One notch up at 3 lines scrolls by -3.
            const int nScrollAmount =
                GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA * static_cast<int>(GetWheelScrollLines());
            m_ScrollBar.Scroll(-nScrollAmount);
            return true;
        }

        default:
            return false;
    }
}

bool CFWListBox::MsgProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    (void)wParam;
    // Another window taking the capture ends the drag, as in the scroll bar.
    if (uMsg == WM_CAPTURECHANGED && reinterpret_cast<HWND>(lParam) != GuiWindow(m_pDialog)) m_bDrag = false;
    return false;
}

void CFWListBox::Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) {
    // A hidden list draws nothing, not even its scroll bar.
    if (!m_bVisible) return;
    CFWElement* pElement = GetElement(0);
    CFWElement* pSelElement = GetElement(1);
    if (pElement == nullptr || pSelElement == nullptr) return;
    // Both elements always blend toward the normal state, so the list shows no disabled or hover
    // look.
    pElement->TextureColor.Blend(FW_STATE_NORMAL, fElapsedTime, 0.7f);
    pElement->FontColor.Blend(FW_STATE_NORMAL, fElapsedTime, 0.7f);
    pSelElement->TextureColor.Blend(FW_STATE_NORMAL, fElapsedTime, 0.7f);
    pSelElement->FontColor.Blend(FW_STATE_NORMAL, fElapsedTime, 0.7f);
    m_pDialog->DrawSprite(pElement, &m_rcBoundingBox);

    // Refreshed every frame, so a font change shows without a new layout.
    m_nTextHeight = FontHeight();
    const bool bMulti = (m_dwStyle & MULTISELECTION) != 0;
    if (m_Items.GetSize() > 0 && m_nTextHeight > 0) {
        RECT rc = m_rcText;
        RECT rcSel = m_rcSelection;
        rc.bottom = rc.top + m_nTextHeight;
        for (int i = m_ScrollBar.GetTrackPos(); i < m_Items.GetSize(); ++i) {
            // Stops at the first row that no longer fits whole inside the text area.
            if (rc.bottom > m_rcText.bottom) break;
            FWListBoxItem* pItem = m_Items[i];
            // rcActive is updated only for rows that are drawn.
            pItem->rcActive = rc;
            bool bSelectedStyle = false;
            if (!bMulti) {
                bSelectedStyle = i == m_nSelected;
            } else if (m_bDrag && m_nSelStart < m_Items.GetSize() &&
                       ((i >= m_nSelected && i < m_nSelStart) || (i <= m_nSelected && i > m_nSelStart))) {
                bSelectedStyle = m_Items[m_nSelStart]->bSelected;
            } else {
                bSelectedStyle = pItem->bSelected;
            }
            if (bSelectedStyle) {
                // The highlight spans the selection area, which is wider than the text by the
                // margin on each side.
                rcSel.top = rc.top;
                rcSel.bottom = rc.bottom;
                m_pDialog->DrawSprite(pSelElement, &rcSel);
                m_pDialog->DrawText(pItem->strText, pSelElement, &rc);
            } else {
                m_pDialog->DrawText(pItem->strText, pElement, &rc);
            }
            OffsetRect(&rc, 0, m_nTextHeight);
        }
    }
    // The scroll bar is drawn last, on top of the list.
    m_ScrollBar.Render(pd3dDevice, fElapsedTime);
}
