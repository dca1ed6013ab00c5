// GUI toolkit: the simple controls (static, button, check box, radio button)
// and the slider.
#include "common/gui/fwgui.h"
#include "common/gui/fwgui_internal.h"
#include "platform/base/format.h"
#include "platform/window/window.h"

using fw_detail::GuiCaptureMouse;
using fw_detail::GuiReleaseMouse;
using fw_detail::PressBlendRate;
using fw_detail::PressFaceRect;

// --- static ----------------------------------------------------------------------------------

CFWStatic::CFWStatic(CFWDialog* pDialog) : CFWControl(pDialog), m_strText{} { m_Type = FW_CONTROL_STATIC; }

// Null clears the text to an empty string. Otherwise at most FW_GUI_NAME_CCH - 1 characters are
// copied into the fixed buffer, so longer text is cut short rather than refused, and S_OK comes
// back in every case.
HRESULT CFWStatic::SetText(const wchar_t* strText) {
    if (strText == nullptr) {
        m_strText[0] = 0;
        return S_OK;
    }
    StringCchCopyNW(m_strText, FW_GUI_NAME_CCH, strText, FW_GUI_NAME_CCH - 1);
    return S_OK;
}

// Draws nothing while hidden or before element 0 is set. The text colour eases towards the normal
// or the disabled state at blend rate 0.7, and the text is drawn with a shadow inside the bounding
// box.
void CFWStatic::Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) {
    (void)pd3dDevice;
    if (!m_bVisible) return;
    CFWElement* pElement = GetElement(0);
    if (pElement == nullptr) return;
    pElement->FontColor.Blend(m_bEnabled ? FW_STATE_NORMAL : FW_STATE_DISABLED, fElapsedTime, 0.7f);
    m_pDialog->DrawText(m_strText, pElement, &m_rcBoundingBox, true);
}

// --- button ----------------------------------------------------------------------------------

CFWButton::CFWButton(CFWDialog* pDialog) : CFWStatic(pDialog), m_bPressed(false) { m_Type = FW_CONTROL_BUTTON; }

// Shared space-bar tracking for buttons, check boxes and radio buttons. Key-down arms the press
// and key-up of an armed press reports Clicked. A key-up with no armed press, such as one whose
// key-down went to another control, is swallowed as Handled so it clicks nothing.
CFWButton::Press CFWButton::TrackKey(UINT uMsg, WPARAM wParam) {
    // Disabled or hidden controls, and every key but space, report NotMine, so the dialog goes on
    // to hot keys and focus keys.
    if (!m_bEnabled || !m_bVisible || wParam != VK_SPACE) return Press::NotMine;
    if (uMsg == WM_KEYDOWN) {
        m_bPressed = true;
        return Press::Handled;
    }
    if (uMsg == WM_KEYUP) {
        if (!m_bPressed) return Press::Handled;
        m_bPressed = false;
        return Press::Clicked;
    }
    // Other messages that carry VK_SPACE, such as WM_SYSKEYDOWN, are not this control's.
    return Press::NotMine;
}

// Mouse counterpart of TrackKey. A left press inside the control arms it. The release reports
// Clicked only if it lands back inside, and Released otherwise, so dragging off the control before
// letting go cancels the click.
CFWButton::Press CFWButton::TrackMouse(UINT uMsg, POINT pt) {
    if (!m_bEnabled || !m_bVisible) return Press::NotMine;
    switch (uMsg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            // A double click counts as another press, so each click of a quick pair clicks the
            // button.
            if (!ContainsPoint(pt)) return Press::NotMine;
            m_bPressed = true;
            GuiCaptureMouse(m_pDialog);
            // Taking the focus matters for the release: the dialog offers every mouse message to
            // the focus control first, so the release reaches this control even off its rectangle.
            if (!m_bHasFocus) m_pDialog->RequestFocus(this);
            return Press::Handled;
        case WM_LBUTTONUP:
            // Only a release that follows this control's own press counts; a stray release passes
            // on.
            if (!m_bPressed) return Press::NotMine;
            m_bPressed = false;
            GuiReleaseMouse(m_pDialog);
            return ContainsPoint(pt) ? Press::Clicked : Press::Released;
        default:
            return Press::NotMine;
    }
}

// A completed space press raises EVENT_BUTTON_CLICKED as user input. Every tracked key, including
// the arming key-down, reports handled so the dialog routes it no further.
bool CFWButton::HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM /*lParam*/) {
    const Press press = TrackKey(uMsg, wParam);
    if (press == Press::Clicked) m_pDialog->SendEvent(EVENT_BUTTON_CLICKED, true, this);
    return press != Press::NotMine;
}

bool CFWButton::HandleMouse(UINT uMsg, POINT pt, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    const Press press = TrackMouse(uMsg, pt);
    // Without keyboard input a clicked button does not keep the focus.
    if ((press == Press::Released || press == Press::Clicked) && !m_pDialog->m_bKeyboardInput) m_pDialog->ClearFocus();
    // The focus is cleared before the event is raised, so a handler already sees it gone.
    if (press == Press::Clicked) m_pDialog->SendEvent(EVENT_BUTTON_CLICKED, true, this);
    return press != Press::NotMine;
}

// A hot key clicks at once, with no pressed state and no checks of enabled or visible. The button
// takes the focus only when the dialog has keyboard input enabled.
void CFWButton::OnHotkey() {
    if (m_pDialog->IsKeyboardInputEnabled()) m_pDialog->RequestFocus(this);
    m_pDialog->SendEvent(EVENT_BUTTON_CLICKED, true, this);
}

// Unlike the static, there is no early return when hidden: DrawState then yields FW_STATE_HIDDEN
// and the colours blend towards it. PressFaceRect and PressBlendRate derive the drawn rectangle
// and the fade speed from that one state.
void CFWButton::Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) {
    (void)pd3dDevice;
    const UINT iState = DrawState(m_bPressed);
    const RECT rcWindow = PressFaceRect(m_rcBoundingBox, iState);
    const float fBlendRate = PressBlendRate(iState);
    // The face (or picture), then the fill layer over it; the caption above each.
    for (UINT i = 0; i < 2; ++i) {
        CFWElement* pElement = GetElement(i);
        // Missing elements are skipped one at a time, so a button with only element 0 still draws.
        if (pElement == nullptr) continue;
        pElement->TextureColor.Blend(iState, fElapsedTime, fBlendRate);
        pElement->FontColor.Blend(iState, fElapsedTime, fBlendRate);
        m_pDialog->DrawSprite(pElement, &rcWindow);
        m_pDialog->DrawText(m_strText, pElement, &rcWindow);
    }
}

// --- check box -------------------------------------------------------------------------------

CFWCheckBox::CFWCheckBox(CFWDialog* pDialog)
    : CFWButton(pDialog), m_bChecked(false), m_rcButton{0, 0, 0, 0}, m_rcText{0, 0, 0, 0} {
    // Set after the base constructors, replacing the button type, so InitControl copies the
    // check-box defaults into this control.
    m_Type = FW_CONTROL_CHECKBOX;
}

// Stores the state and always raises EVENT_CHECKBOX_CHANGED, even when the state is unchanged.
// With bFromInput false, SendEvent passes the event on only when the dialog has non-user events
// enabled.
void CFWCheckBox::SetCheckedInternal(bool bChecked, bool bFromInput) {
    m_bChecked = bChecked;
    m_pDialog->SendEvent(EVENT_CHECKBOX_CHANGED, bFromInput, this);
}

// Each completed space press toggles the state as user input.
bool CFWCheckBox::HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM /*lParam*/) {
    const Press press = TrackKey(uMsg, wParam);
    if (press == Press::Clicked) SetCheckedInternal(!m_bChecked, true);
    return press != Press::NotMine;
}

// Each click that is released inside the control toggles the state; a press dragged off changes
// nothing.
bool CFWCheckBox::HandleMouse(UINT uMsg, POINT pt, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    const Press press = TrackMouse(uMsg, pt);
    if (press == Press::Clicked) SetCheckedInternal(!m_bChecked, true);
    return press != Press::NotMine;
}

// The hot key toggles directly, with no press tracking, and takes the focus only with keyboard
// input on.
void CFWCheckBox::OnHotkey() {
    if (m_pDialog->IsKeyboardInputEnabled()) m_pDialog->RequestFocus(this);
    SetCheckedInternal(!m_bChecked, true);
}

// The box square is accepted too; it reaches past the bounding box only when the control is taller
// than it is wide.
bool CFWCheckBox::ContainsPoint(POINT pt) { return PtInRect(&m_rcBoundingBox, pt) || PtInRect(&m_rcButton, pt); }

// The box is a square at the left end, as wide as the control is tall, and the text starts a
// quarter of that width past it. Example: a 200x20 control at x=10 gets the box from 10 to 30 and
// the text from x=35.
void CFWCheckBox::UpdateRects() {
    CFWButton::UpdateRects();
    m_rcButton = m_rcBoundingBox;
    m_rcButton.right = m_rcButton.left + RectHeight(m_rcButton);
    m_rcText = m_rcBoundingBox;
    m_rcText.left += static_cast<int>(1.25f * static_cast<float>(RectWidth(m_rcButton)));
}

// Both elements are needed: element 0 is the box with the caption beside it, and element 1 is the
// mark drawn over the box.
void CFWCheckBox::Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) {
    (void)pd3dDevice;
    CFWElement* pBox = GetElement(0);
    CFWElement* pMark = GetElement(1);
    if (pBox == nullptr || pMark == nullptr) return;
    // Not const, because the mark reuses it.
    UINT iState = DrawState(m_bPressed);
    const float fBlendRate = PressBlendRate(iState);

    pBox->TextureColor.Blend(iState, fElapsedTime, fBlendRate);
    pBox->FontColor.Blend(iState, fElapsedTime, fBlendRate);
    m_pDialog->DrawSprite(pBox, &m_rcButton);
    m_pDialog->DrawText(m_strText, pBox, &m_rcText, true);

    // The mark fades in and out with the checked state.
    if (!m_bChecked) iState = FW_STATE_HIDDEN;
    // The mark has no text, so only its texture colour blends.
    pMark->TextureColor.Blend(iState, fElapsedTime, fBlendRate);
    m_pDialog->DrawSprite(pMark, &m_rcButton);
}

// --- radio button ----------------------------------------------------------------------------

CFWRadioButton::CFWRadioButton(CFWDialog* pDialog) : CFWCheckBox(pDialog), m_nButtonGroup(0) {
    // Set after the check-box constructor, so radio defaults are the ones InitControl copies.
    m_Type = FW_CONTROL_RADIOBUTTON;
}

// When checking with bClearGroup, every radio button of the group is unchecked first, this one
// included, so their events come before this one's. Unchecking never touches the group.
void CFWRadioButton::SetCheckedInternal(bool bChecked, bool bClearGroup, bool bFromInput) {
    if (bChecked && bClearGroup) m_pDialog->ClearRadioButtonGroup(m_nButtonGroup);
    m_bChecked = bChecked;
    m_pDialog->SendEvent(EVENT_RADIOBUTTON_CHANGED, bFromInput, this);
}

// The event is raised as user input even when the button was already checked, since clearing and
// re-checking always counts as a change here.
void CFWRadioButton::Activate() {
    // Clearing the group unchecks this button too, so it ends up checked.
    m_pDialog->ClearRadioButtonGroup(m_nButtonGroup);
    // A toggle rather than true: it relies on the clearing above having just reset this button's
    // own state.
    m_bChecked = !m_bChecked;
    m_pDialog->SendEvent(EVENT_RADIOBUTTON_CHANGED, true, this);
}

bool CFWRadioButton::HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM /*lParam*/) {
    const Press press = TrackKey(uMsg, wParam);
    if (press == Press::Clicked) Activate();
    return press != Press::NotMine;
}

bool CFWRadioButton::HandleMouse(UINT uMsg, POINT pt, WPARAM /*wParam*/, LPARAM /*lParam*/) {
    const Press press = TrackMouse(uMsg, pt);
    if (press == Press::Clicked) Activate();
    return press != Press::NotMine;
}

// The hot key checks this button and clears the rest of its group, as user input, taking the focus
// only with keyboard input on.
void CFWRadioButton::OnHotkey() {
    if (m_pDialog->IsKeyboardInputEnabled()) m_pDialog->RequestFocus(this);
    SetCheckedInternal(true, true, true);
}

// --- slider ----------------------------------------------------------------------------------

namespace {
// Values are stepped and compared wide, then clamped: value + step and
// max - min overflow int near its limits.
long long Wide(int n) { return n; }
}  // namespace

// Starts at 50 in the range 0 to 100. The thumb offset stays 0 until UpdateRects runs.
CFWSlider::CFWSlider(CFWDialog* pDialog)
    : CFWControl(pDialog),
      m_nValue(50),
      m_nMin(0),
      m_nMax(100),
      m_nDragX(0),
      m_nDragOffset(0),
      m_nButtonX(0),
      m_bPressed(false),
      m_rcButton{0, 0, 0, 0} {
    m_Type = FW_CONTROL_SLIDER;
}

// The thumb square is accepted as well, since it sticks out half its width past either end of the
// track.
bool CFWSlider::ContainsPoint(POINT pt) { return PtInRect(&m_rcBoundingBox, pt) || PtInRect(&m_rcButton, pt); }

// The thumb is a square as wide as the track is tall, centred on m_nButtonX, its offset from the
// track's left edge in proportion to (value - min) / (max - min). Example: a track 100 wide and 20
// tall with range 0 to 100 and value 50 gives a thumb 20 wide, moved -10 and then +50, so it spans
// 40 to 60 from the left edge.
void CFWSlider::UpdateRects() {
    CFWControl::UpdateRects();
    m_rcButton = m_rcBoundingBox;
    m_rcButton.right = m_rcButton.left + RectHeight(m_rcButton);
    OffsetRect(&m_rcButton, -RectWidth(m_rcButton) / 2, 0);
    // An empty range has nowhere to go: the thumb stays at the left end.
    // Differences of values are taken wide: max - min overflows int near the
    // limits.
    m_nButtonX = m_nMax != m_nMin ? static_cast<int>(static_cast<double>(Wide(m_nValue) - m_nMin) *
                                                     static_cast<double>(RectWidth(m_rcBoundingBox)) /
                                                     static_cast<double>(Wide(m_nMax) - m_nMin))
                                  : 0;
    OffsetRect(&m_rcButton, m_nButtonX, 0);
}

// Maps a pointer x to the nearest value, with the 0.5 rounding the truncating cast. Example: a
// track at left 0 that is 200 wide, with range 0 to 100, gives 0.5 per pixel, so x=101 gives 0.5 +
// 50.5 = 51.0 and then 51.
int CFWSlider::ValueFromPos(int x) {
    const int nWidth = RectWidth(m_rcBoundingBox);
    // With an empty range or a zero-width track there is no mapping, so the current value is kept.
    if (m_nMax == m_nMin || nWidth == 0) return m_nValue;
    const double dValuePerPixel = static_cast<double>(Wide(m_nMax) - m_nMin) / static_cast<double>(nWidth);
    const double dValue =
        0.5 + static_cast<double>(m_nMin) + dValuePerPixel * static_cast<double>(x - m_rcBoundingBox.left);
    // Clamped before the conversion: a pointer far off the track is a value
    // outside int.
    if (dValue <= static_cast<double>(m_nMin)) return m_nMin;
    if (dValue >= static_cast<double>(m_nMax)) return m_nMax;
    return static_cast<int>(dValue);
}

// Re-clamps the current value into the new range. A thumb update and an event (non-user) follow
// only if clamping changed the value. If min exceeds max, the second clamp wins and the value
// becomes max.
void CFWSlider::SetRange(int nMin, int nMax) {
    m_nMin = nMin;
    m_nMax = nMax;
    SetValueInternal(m_nValue, false);
}

// Takes long long so that callers can pass a value plus or minus a step without int overflow. The
// value is clamped before it is narrowed, which keeps the cast within int. An unchanged value
// returns early, with no thumb update and no event.
void CFWSlider::SetValueInternal(long long nValue, bool bFromInput) {
    if (nValue < m_nMin) nValue = m_nMin;
    if (nValue > m_nMax) nValue = m_nMax;
    if (nValue == m_nValue) return;
    m_nValue = static_cast<int>(nValue);
    UpdateRects();
    m_pDialog->SendEvent(EVENT_SLIDER_VALUE_CHANGED, bFromInput, this);
}

bool CFWSlider::HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (!m_bEnabled || !m_bVisible) return false;
    // VK_PRIOR to VK_DOWN is the contiguous run PageUp, PageDown, End, Home, Left, Up, Right,
    // Down; only key-down of those counts.
    if (uMsg != WM_KEYDOWN || wParam < VK_PRIOR || wParam > VK_DOWN) return false;
    // The page step is a tenth of the range but at least 10: a range of 0 to 1000 steps by 100,
    // and a range of 0 to 50 by 10.
    long long nStep = (Wide(m_nMax) - m_nMin) / 10;
    if (nStep < 10) nStep = 10;
    switch (wParam) {
        case VK_HOME:
            SetValueInternal(m_nMin, true);
            break;
        case VK_END:
            SetValueInternal(m_nMax, true);
            break;
        case VK_PRIOR:
            SetValueInternal(Wide(m_nValue) + nStep, true);
            break;
        case VK_NEXT:
            SetValueInternal(Wide(m_nValue) - nStep, true);
            break;
        case VK_UP:
        case VK_RIGHT:
            SetValueInternal(Wide(m_nValue) + 1, true);
            break;
        default:  // VK_LEFT, VK_DOWN
            SetValueInternal(Wide(m_nValue) - 1, true);
            break;
    }
    // Every navigation key is consumed, so while the slider has the focus the arrow keys adjust it
    // instead of moving the focus.
    return true;
}

bool CFWSlider::HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) {
    (void)lParam;
    if (!m_bEnabled || !m_bVisible) return false;
    switch (uMsg) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK:
            if (PtInRect(&m_rcButton, pt)) {
                // On the thumb: it follows the pointer's movement from here.
                m_bPressed = true;
                GuiCaptureMouse(m_pDialog);
                m_nDragX = pt.x;
                // The distance from the pointer to the thumb centre is kept so the thumb does not
                // jump on the first move. Example: with left 10 and m_nButtonX 50, a press at x=63
                // gives an offset of -3, and a later move to x=70 maps x=67.
                m_nDragOffset = m_rcBoundingBox.left + m_nButtonX - m_nDragX;
                if (!m_bHasFocus) m_pDialog->RequestFocus(this);
                return true;
            }
            if (PtInRect(&m_rcBoundingBox, pt)) {
                // On the track: one step towards the pointer, then the thumb
                // centre follows the pointer.
                m_nDragX = pt.x;
                // With a zero offset, later moves put the value under the pointer itself.
                m_nDragOffset = 0;
                m_bPressed = true;
                if (!m_bHasFocus) m_pDialog->RequestFocus(this);
                if (pt.x > m_rcBoundingBox.left + m_nButtonX) {
                    SetValueInternal(Wide(m_nValue) + 1, true);
                    return true;
                }
                if (pt.x < m_rcBoundingBox.left + m_nButtonX) {
                    SetValueInternal(Wide(m_nValue) - 1, true);
                    return true;
                }
            }
            return false;
        case WM_LBUTTONUP:
            // The release raises the change event even when the value is the same, marking the end
            // of the press.
            if (!m_bPressed) return false;
            m_bPressed = false;
            GuiReleaseMouse(m_pDialog);
            m_pDialog->SendEvent(EVENT_SLIDER_VALUE_CHANGED, true, this);
            return true;
        case WM_MOUSEMOVE:
            if (!m_bPressed) return false;
            // Each move while pressed sets the value from the pointer. ValueFromPos clamps, so
            // dragging past either end pins the value at min or max.
            SetValueInternal(ValueFromPos(pt.x + m_nDragOffset), true);
            return true;
        case WM_MOUSEWHEEL: {
            // Each WHEEL_DELTA of wheel rotation moves the value by one, and forward rotation (a
            // positive delta) lowers it. A delta of 240 lowers it by 2, and a delta smaller than
            // one notch truncates to 0.
            const int nScrollAmount = GET_WHEEL_DELTA_WPARAM(wParam) / WHEEL_DELTA;
            SetValueInternal(Wide(m_nValue) - nScrollAmount, true);
            return true;
        }
        default:
            return false;
    }
}

// Needs both elements. The track is drawn first and the thumb over it, both blended towards the
// same state.
void CFWSlider::Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) {
    (void)pd3dDevice;
    CFWElement* pTrack = GetElement(0);
    CFWElement* pThumb = GetElement(1);
    if (pTrack == nullptr || pThumb == nullptr) return;
    const UINT iState = DrawState(m_bPressed);
    const float fBlendRate = PressBlendRate(iState);
    pTrack->TextureColor.Blend(iState, fElapsedTime, fBlendRate);
    m_pDialog->DrawSprite(pTrack, &m_rcBoundingBox);
    pThumb->TextureColor.Blend(iState, fElapsedTime, fBlendRate);
    m_pDialog->DrawSprite(pThumb, &m_rcButton);
}
