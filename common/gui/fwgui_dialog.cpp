// GUI toolkit: the dialog (controls, message routing, focus, hot keys,
// keyboard navigation, events, caption, drawing) and the control base.
#include <new>

#include "common/base/fwtrace.h"
#include "common/gui/fwgui.h"
#include "common/gui/fwgui_internal.h"
#include "platform/base/format.h"
#include "platform/window/window.h"

using fw_detail::GuiCaptureMouse;
using fw_detail::GuiReleaseMouse;
using fw_detail::GuiTime;

// Shared refresh stamp. Any dialog whose m_fTimeLastRefresh is older runs Refresh once on its next
// OnRender. Both start at 0, so nothing refreshes until this value is raised.
double CFWDialog::s_fTimeRefresh = 0.0;

namespace {
// Bound of the walks along the dialog ring.
constexpr int kMaxRingSteps = 0xFFFF;
}  // namespace

// --- construction, initialisation -------------------------------------------------------------

CFWDialog::CFWDialog()
    : m_bNonUserEvents(false),
      m_bKeyboardInput(false),
      m_bMouseInput(true),
      m_fTimeLastRefresh(0.0),
      m_pControlMouseOver(nullptr),
      m_bVisible(true),
      m_bCaption(false),
      m_bMinimized(false),
      m_bDrag(false),
      m_wszCaption{},
      m_x(0),
      m_y(0),
      m_width(0),
      m_height(0),
      m_nCaptionHeight(18),
      m_colorTopLeft(0),
      m_colorTopRight(0),
      m_colorBottomLeft(0),
      m_colorBottomRight(0),
      m_pManager(nullptr),
      m_pCallbackEvent(nullptr),
      m_pCallbackEventUserContext(nullptr),
      m_CapElement{},
      m_pNextDialog(this),
      m_pPrevDialog(this),
      m_nBusy(0) {}

// Controls are removed before the graveyard is emptied: DisposeControl parks controls while the
// dialog is busy, and the emptying then frees those as well as any parked earlier. The font and
// texture tables hold only the manager's indices, while the default-element holders are owned and
// deleted here.
CFWDialog::~CFWDialog() {
    RemoveAllControls();
    EmptyGraveyard();
    m_Fonts.RemoveAll();
    m_Textures.RemoveAll();
    for (int i = 0; i < m_DefaultElements.GetSize(); ++i) delete m_DefaultElements[i];
    m_DefaultElements.RemoveAll();
    // A destroyed dialog leaves the ring, so that focus never walks into it.
    if (m_pManager != nullptr) m_pManager->UnregisterDialog(this);
}

// Without a texture name, the built-in image resource and module serve as the control texture.
void CFWDialog::Init(CFWDialogResourceManager* pManager, bool bRegisterDialog) {
    Init(pManager, bRegisterDialog, FWBuiltInImageResource(), FWBuiltInImageModule());
}

// The manager must be set before SetTexture, which fails without one, and it must be non-null when
// bRegisterDialog is true. Registration adds the dialog to the manager's list, which OnCycleFocus
// walks.
void CFWDialog::Init(CFWDialogResourceManager* pManager, bool bRegisterDialog,
                     const wchar_t* pszControlTextureFilename) {
    m_pManager = pManager;
    if (bRegisterDialog) pManager->RegisterDialog(this);
    SetTexture(0, pszControlTextureFilename);
    InitDefaultElements();
}

void CFWDialog::Init(CFWDialogResourceManager* pManager, bool bRegisterDialog,
                     const wchar_t* szControlTextureResourceName, HMODULE hControlTextureResourceModule) {
    m_pManager = pManager;
    if (bRegisterDialog) pManager->RegisterDialog(this);
    SetTexture(0, szControlTextureResourceName, hControlTextureResourceModule);
    InitDefaultElements();
}

// Asserts that Init has run but stores the callback either way; SendEvent does nothing while it is
// null.
void CFWDialog::SetCallback(PCALLBACKFWGUIEVENT pCallback, void* pUserContext) {
    FW_ASSERT(m_pManager != nullptr && "To fix call CFWDialog::Init() first.  See comments for details.");
    m_pCallbackEvent = pCallback;
    m_pCallbackEventUserContext = pUserContext;
}

// Colours for the corners of the background quad. If every corner's alpha byte is zero, OnRender
// skips the background.
void CFWDialog::SetBackgroundColors(D3DCOLOR colorTopLeft, D3DCOLOR colorTopRight, D3DCOLOR colorBottomLeft,
                                    D3DCOLOR colorBottomRight) {
    m_colorTopLeft = colorTopLeft;
    m_colorTopRight = colorTopRight;
    m_colorBottomLeft = colorBottomLeft;
    m_colorBottomRight = colorBottomRight;
}

// Null clears the caption. At most 255 characters are kept, which leaves room for the suffix
// OnRender appends in its larger buffer.
void CFWDialog::SetCaptionText(const wchar_t* pwszText) {
    StringCchCopyNW(m_wszCaption, 256, pwszText != nullptr ? pwszText : L"", 255);
}

// Sets this dialog's forward link and the new next dialog's back link; null closes the ring on
// this dialog itself. The old next dialog's back link is left as it was.
void CFWDialog::SetNextDialog(CFWDialog* pNextDialog) {
    if (pNextDialog == nullptr) pNextDialog = this;
    m_pNextDialog = pNextDialog;
    pNextDialog->m_pPrevDialog = this;
}

// --- fonts, textures, default elements ---------------------------------------------------------

namespace {

// Grows a slot table with unset (-1) entries until the slot exists.
HRESULT EnsureSlot(CGrowableArray<int>& table, UINT index) {
    // Example: with 2 entries and index 4, three -1 entries are added for slots 2, 3 and 4. An
    // index already present adds none.
    for (int i = table.GetSize(); i <= static_cast<int>(index); ++i) {
        HRESULT hr = table.Add(-1);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

}  // namespace

// Stores, for the slot, whatever index the manager's AddFont returns, so dialogs share fonts
// through the manager. If growing fails partway, the slots added so far stay -1.
HRESULT CFWDialog::SetFont(UINT index, const wchar_t* strFaceName, LONG height, LONG weight) {
    FW_ASSERT(m_pManager != nullptr && "To fix call CFWDialog::Init() first.  See comments for details.");
    if (m_pManager == nullptr) return E_FAIL;
    HRESULT hr = EnsureSlot(m_Fonts, index);
    if (FAILED(hr)) return hr;
    m_Fonts.SetAt(static_cast<int>(index), m_pManager->AddFont(strFaceName, height, weight));
    return S_OK;
}

// An unset slot (-1), an index past the table or a missing manager gives null, which DrawText
// turns into E_FAIL.
FWFontNode* CFWDialog::GetFont(UINT index) {
    if (m_pManager == nullptr || static_cast<int>(index) >= m_Fonts.GetSize()) return nullptr;
    const int iFont = m_Fonts[static_cast<int>(index)];
    return iFont >= 0 ? m_pManager->GetFontNode(iFont) : nullptr;
}

// Same slot handling as SetFont, using the manager's texture index for a file.
HRESULT CFWDialog::SetTexture(UINT index, const wchar_t* strFilename) {
    FW_ASSERT(m_pManager != nullptr && "To fix this, call CFWDialog::Init() first.  See comments for details.");
    if (m_pManager == nullptr) return E_FAIL;
    HRESULT hr = EnsureSlot(m_Textures, index);
    if (FAILED(hr)) return hr;
    m_Textures.SetAt(static_cast<int>(index), m_pManager->AddTexture(strFilename));
    return S_OK;
}

// Same slot handling, using a texture loaded from a resource of the given module.
HRESULT CFWDialog::SetTexture(UINT index, const wchar_t* strResourceName, HMODULE hResourceModule) {
    FW_ASSERT(m_pManager != nullptr && "To fix this, call CFWDialog::Init() first.  See comments for details.");
    if (m_pManager == nullptr) return E_FAIL;
    HRESULT hr = EnsureSlot(m_Textures, index);
    if (FAILED(hr)) return hr;
    m_Textures.SetAt(static_cast<int>(index), m_pManager->AddTexture(strResourceName, hResourceModule));
    return S_OK;
}

// Null for an unset or out-of-range slot; DrawSprite reports that as E_FAIL.
FWTextureNode* CFWDialog::GetTexture(UINT index) {
    if (m_pManager == nullptr || static_cast<int>(index) >= m_Textures.GetSize()) return nullptr;
    const int iTexture = m_Textures[static_cast<int>(index)];
    return iTexture >= 0 ? m_pManager->GetTextureNode(iTexture) : nullptr;
}

// The element is copied by value into a holder keyed by control type and element index, and a
// repeated key overwrites. Only controls added afterwards get the new default, because InitControl
// copies at add time.
HRESULT CFWDialog::SetDefaultElement(UINT nControlType, UINT iElement, CFWElement* pElement) {
    if (pElement == nullptr) return E_INVALIDARG;
    for (int i = 0; i < m_DefaultElements.GetSize(); ++i) {
        FWElementHolder* pHolder = m_DefaultElements[i];
        if (pHolder->nControlType == nControlType && pHolder->iElement == iElement) {
            pHolder->Element = *pElement;
            return S_OK;
        }
    }
    FWElementHolder* pHolder = new (std::nothrow) FWElementHolder();
    if (pHolder == nullptr) return E_OUTOFMEMORY;
    pHolder->nControlType = nControlType;
    pHolder->iElement = iElement;
    pHolder->Element = *pElement;
    HRESULT hr = m_DefaultElements.Add(pHolder);
    if (FAILED(hr)) delete pHolder;
    return hr;
}

// Returns a pointer into the holder, which in this code is freed only by the dialog's destructor.
CFWElement* CFWDialog::GetDefaultElement(UINT nControlType, UINT iElement) {
    for (int i = 0; i < m_DefaultElements.GetSize(); ++i) {
        FWElementHolder* pHolder = m_DefaultElements[i];
        if (pHolder->nControlType == nControlType && pHolder->iElement == iElement) return &pHolder->Element;
    }
    return nullptr;
}

// --- adding controls --------------------------------------------------------------------------

HRESULT CFWDialog::InitControl(CFWControl* pControl) {
    if (pControl == nullptr) return E_INVALIDARG;
    pControl->m_pDialog = this;
    // The index is the position the control takes when AddControl appends it; RemoveControl keeps
    // the two equal after removals.
    pControl->m_Index = static_cast<UINT>(m_Controls.GetSize());
    // Every default element registered for this control type is copied into the control, and any
    // index without a default stays unset.
    for (int i = 0; i < m_DefaultElements.GetSize(); ++i) {
        FWElementHolder* pHolder = m_DefaultElements[i];
        if (pHolder->nControlType == pControl->GetType()) {
            HRESULT hr = pControl->SetElement(pHolder->iElement, &pHolder->Element);
            if (FAILED(hr)) return hr;
        }
    }
    // OnInit runs last, once the elements are in place; a failure is traced and returned.
    HRESULT hr = pControl->OnInit();
    if (FAILED(hr)) return FWTrace(__FILE__, __LINE__, hr, L"pControl->OnInit()", true);
    return S_OK;
}

// If the append fails after InitControl, the control already points at this dialog but is not in
// its list.
HRESULT CFWDialog::AddControl(CFWControl* pControl) {
    HRESULT hr = InitControl(pControl);
    if (FAILED(hr)) return DXTrace(__FILE__, __LINE__, hr, L"CFWDialog::InitControl", false);
    hr = m_Controls.Add(pControl);
    if (FAILED(hr)) return DXTrace(__FILE__, __LINE__, hr, L"CGrowableArray::Add", false);
    return S_OK;
}

// Takes ownership of a freshly allocated control. Null, from a failed nothrow new, is reported as
// out of memory.
HRESULT CFWDialog::AdoptNewControl(CFWControl* pControl) {
    if (pControl == nullptr) return E_OUTOFMEMORY;
    HRESULT hr = AddControl(pControl);
    if (FAILED(hr)) delete pControl;  // neither in the dialog nor anybody else's
    return hr;
}

namespace {

// Allocates a control of the dialog; the out pointer is null until it is in.
template <typename T>
T* NewControl(CFWDialog* pDialog, T** ppCreated) {
    if (ppCreated != nullptr) *ppCreated = nullptr;
    return new (std::nothrow) T(pDialog);
}

// Called only once the control has been adopted, so the caller never gets a pointer to a control
// that was deleted.
template <typename T>
void Publish(T* pControl, T** ppCreated) {
    if (ppCreated != nullptr) *ppCreated = pControl;
}

// The values every add call sets after the control is in: ID, location, size.
void Place(CFWControl* pControl, int ID, int x, int y, int width, int height) {
    // Runs after InitControl and OnInit, so the setters act on a control that is already in the
    // list.
    pControl->SetID(ID);
    pControl->SetLocation(x, y);
    pControl->SetSize(width, height);
}

}  // namespace

// Every add method keeps the same order: allocate, adopt (initialise and append), publish the
// pointer, then set the properties. On failure *ppCreated stays null and no control is left
// behind.
HRESULT CFWDialog::AddStatic(int ID, const wchar_t* strText, int x, int y, int width, int height, bool bIsDefault,
                             CFWStatic** ppCreated) {
    CFWStatic* pStatic = NewControl(this, ppCreated);
    HRESULT hr = AdoptNewControl(pStatic);
    if (FAILED(hr)) return hr;
    Publish(pStatic, ppCreated);
    pStatic->SetText(strText);
    Place(pStatic, ID, x, y, width, height);
    pStatic->m_bIsDefault = bIsDefault;
    return S_OK;
}

HRESULT CFWDialog::AddButton(int ID, const wchar_t* strText, int x, int y, int width, int height, UINT nHotkey,
                             bool bIsDefault, CFWButton** ppCreated) {
    CFWButton* pButton = NewControl(this, ppCreated);
    HRESULT hr = AdoptNewControl(pButton);
    if (FAILED(hr)) return hr;
    Publish(pButton, ppCreated);
    pButton->SetText(strText);
    Place(pButton, ID, x, y, width, height);
    pButton->SetHotkey(nHotkey);
    pButton->m_bIsDefault = bIsDefault;
    return S_OK;
}

HRESULT CFWDialog::AddCheckBox(int ID, const wchar_t* strText, int x, int y, int width, int height, bool bChecked,
                               UINT nHotkey, bool bIsDefault, CFWCheckBox** ppCreated) {
    CFWCheckBox* pCheckBox = NewControl(this, ppCreated);
    HRESULT hr = AdoptNewControl(pCheckBox);
    if (FAILED(hr)) return hr;
    Publish(pCheckBox, ppCreated);
    pCheckBox->SetText(strText);
    Place(pCheckBox, ID, x, y, width, height);
    pCheckBox->SetHotkey(nHotkey);
    pCheckBox->m_bIsDefault = bIsDefault;
    // The checked state is set last, after text, placement and hot key.
    pCheckBox->SetChecked(bChecked);
    return S_OK;
}

HRESULT CFWDialog::AddRadioButton(int ID, UINT nButtonGroup, const wchar_t* strText, int x, int y, int width,
                                  int height, bool bChecked, UINT nHotkey, bool bIsDefault,
                                  CFWRadioButton** ppCreated) {
    CFWRadioButton* pRadioButton = NewControl(this, ppCreated);
    HRESULT hr = AdoptNewControl(pRadioButton);
    if (FAILED(hr)) return hr;
    Publish(pRadioButton, ppCreated);
    pRadioButton->SetText(strText);
    pRadioButton->SetButtonGroup(nButtonGroup);
    Place(pRadioButton, ID, x, y, width, height);
    pRadioButton->SetHotkey(nHotkey);
    pRadioButton->m_bIsDefault = bIsDefault;
    pRadioButton->SetChecked(bChecked, true);
    return S_OK;
}

HRESULT CFWDialog::AddComboBox(int ID, int x, int y, int width, int height, UINT nHotKey, bool bIsDefault,
                               CFWComboBox** ppCreated) {
    CFWComboBox* pComboBox = NewControl(this, ppCreated);
    HRESULT hr = AdoptNewControl(pComboBox);
    if (FAILED(hr)) return hr;
    Publish(pComboBox, ppCreated);
    Place(pComboBox, ID, x, y, width, height);
    pComboBox->SetHotkey(nHotKey);
    pComboBox->m_bIsDefault = bIsDefault;
    return S_OK;
}

// SetRange comes before SetValue so the value is clamped to the caller's range and not to the
// default 0 to 100. UpdateRects is called at the end because SetRange recomputes the thumb only
// when clamping changes the value, and the default 50 often stays 50.
HRESULT CFWDialog::AddSlider(int ID, int x, int y, int width, int height, int min, int max, int value, bool bIsDefault,
                             CFWSlider** ppCreated) {
    CFWSlider* pSlider = NewControl(this, ppCreated);
    HRESULT hr = AdoptNewControl(pSlider);
    if (FAILED(hr)) return hr;
    Publish(pSlider, ppCreated);
    Place(pSlider, ID, x, y, width, height);
    pSlider->m_bIsDefault = bIsDefault;
    pSlider->SetRange(min, max);
    pSlider->SetValue(value);
    pSlider->UpdateRects();
    return S_OK;
}

HRESULT CFWDialog::AddListBox(int ID, int x, int y, int width, int height, DWORD dwStyle, CFWListBox** ppCreated) {
    CFWListBox* pListBox = NewControl(this, ppCreated);
    HRESULT hr = AdoptNewControl(pListBox);
    if (FAILED(hr)) return hr;
    Publish(pListBox, ppCreated);
    Place(pListBox, ID, x, y, width, height);
    pListBox->SetStyle(dwStyle);
    return S_OK;
}

// --- look-ups -------------------------------------------------------------------------------

CFWControl* CFWDialog::GetControl(int ID) {
    // A linear search in list order: with duplicate IDs the control added first wins.
    for (int i = 0; i < m_Controls.GetSize(); ++i)
        if (m_Controls[i]->GetID() == ID) return m_Controls[i];
    return nullptr;
}

// Also matches the type, so each typed getter below casts only a control whose m_Type is the
// requested one.
CFWControl* CFWDialog::GetControl(int ID, UINT nControlType) {
    for (int i = 0; i < m_Controls.GetSize(); ++i)
        if (m_Controls[i]->GetID() == ID && m_Controls[i]->GetType() == nControlType) return m_Controls[i];
    return nullptr;
}

CFWStatic* CFWDialog::GetStatic(int ID) { return static_cast<CFWStatic*>(GetControl(ID, FW_CONTROL_STATIC)); }
CFWButton* CFWDialog::GetButton(int ID) { return static_cast<CFWButton*>(GetControl(ID, FW_CONTROL_BUTTON)); }
CFWCheckBox* CFWDialog::GetCheckBox(int ID) { return static_cast<CFWCheckBox*>(GetControl(ID, FW_CONTROL_CHECKBOX)); }
CFWRadioButton* CFWDialog::GetRadioButton(int ID) {
    return static_cast<CFWRadioButton*>(GetControl(ID, FW_CONTROL_RADIOBUTTON));
}
CFWComboBox* CFWDialog::GetComboBox(int ID) { return static_cast<CFWComboBox*>(GetControl(ID, FW_CONTROL_COMBOBOX)); }
CFWSlider* CFWDialog::GetSlider(int ID) { return static_cast<CFWSlider*>(GetControl(ID, FW_CONTROL_SLIDER)); }
CFWListBox* CFWDialog::GetListBox(int ID) { return static_cast<CFWListBox*>(GetControl(ID, FW_CONTROL_LISTBOX)); }

// Returns the first control in list order that is under the point, enabled and visible. Hidden or
// disabled controls let the point fall through to the ones behind them.
CFWControl* CFWDialog::GetControlAtPoint(POINT pt) {
    for (int i = 0; i < m_Controls.GetSize(); ++i) {
        CFWControl* pControl = m_Controls[i];
        if (pControl->ContainsPoint(pt) && pControl->GetEnabled() && pControl->GetVisible()) return pControl;
    }
    return nullptr;
}

// An unknown ID reads as disabled.
bool CFWDialog::GetControlEnabled(int ID) {
    CFWControl* pControl = GetControl(ID);
    return pControl != nullptr && pControl->GetEnabled();
}

void CFWDialog::SetControlEnabled(int ID, bool bEnabled) {
    CFWControl* pControl = GetControl(ID);
    if (pControl != nullptr) pControl->SetEnabled(bEnabled);
}

void CFWDialog::ClearRadioButtonGroup(UINT nButtonGroup) {
    // Each uncheck may raise an event whose handler changes the list: the
    // size is read afresh every step.
    for (int i = 0; i < m_Controls.GetSize(); ++i) {
        CFWControl* pControl = m_Controls[i];
        if (pControl->GetType() != FW_CONTROL_RADIOBUTTON) continue;
        CFWRadioButton* pRadioButton = static_cast<CFWRadioButton*>(pControl);
        // Every radio button of the group is unchecked, including the one the caller is about to
        // check.
        if (pRadioButton->GetButtonGroup() == nButtonGroup) pRadioButton->SetChecked(false, false);
    }
}

// --- removing controls ----------------------------------------------------------------------

CFWDialog::BusyScope::BusyScope(CFWDialog* pDialog) : m_pDialog(pDialog) { ++m_pDialog->m_nBusy; }
// A counter rather than a flag, so nested scopes, such as a handler that sends a message back into
// MsgProc, keep the dialog busy until the outermost scope ends.
CFWDialog::BusyScope::~BusyScope() { --m_pDialog->m_nBusy; }

// Drops the shared focus and the hover pointer if they refer to this control, so neither dangles
// after disposal.
void CFWDialog::ForgetControl(CFWControl* pControl) {
    if (Shared().pControlFocus == pControl) Shared().pControlFocus = nullptr;
    if (m_pControlMouseOver == pControl) m_pControlMouseOver = nullptr;
}

void CFWDialog::DisposeControl(CFWControl* pControl) {
    // A control may be removed from inside its own event: it is still
    // running then, so it is deleted once the message has been handled.
    if (m_nBusy > 0 && SUCCEEDED(m_Graveyard.Add(pControl))) return;
    // Reached when the dialog is idle, or when parking the control failed.
    delete pControl;
}

// MsgProc and OnRender call this only when m_nBusy is 0, so a control is never freed while a
// handler may still be running on it.
void CFWDialog::EmptyGraveyard() {
    for (int i = 0; i < m_Graveyard.GetSize(); ++i) delete m_Graveyard[i];
    m_Graveyard.RemoveAll();
}

// Removes the first control with the ID; an unknown ID changes nothing. ClearFocus runs for any
// match, even when a different control holds the focus, and ForgetControl then clears the hover
// pointer.
void CFWDialog::RemoveControl(int ID) {
    for (int i = 0; i < m_Controls.GetSize(); ++i) {
        CFWControl* pControl = m_Controls[i];
        if (pControl->GetID() != ID) continue;
        ClearFocus();
        ForgetControl(pControl);
        m_Controls.Remove(i);
        // Later controls keep their index equal to their position.
        for (int j = i; j < m_Controls.GetSize(); ++j) m_Controls[j]->m_Index = static_cast<UINT>(j);
        DisposeControl(pControl);
        return;
    }
}

// The shared focus is dropped only if it belongs to this dialog, and without an OnFocusOut call.
void CFWDialog::RemoveAllControls() {
    if (Shared().pControlFocus != nullptr && Shared().pControlFocus->m_pDialog == this)
        Shared().pControlFocus = nullptr;
    m_pControlMouseOver = nullptr;
    for (int i = 0; i < m_Controls.GetSize(); ++i) DisposeControl(m_Controls[i]);
    m_Controls.RemoveAll();
}

// --- events and focus ---------------------------------------------------------------------------

void CFWDialog::SendEvent(UINT nEvent, bool bTriggeredByUser, CFWControl* pControl) {
    // Without a callback, or for a non-user event while m_bNonUserEvents is off, nothing is
    // raised.
    if (m_pCallbackEvent == nullptr) return;
    if (!bTriggeredByUser && !m_bNonUserEvents) return;
    // A control removed while its own work was running (a radio button that
    // its group's clearing removed, say) raises nothing any more.
    if (m_Graveyard.Contains(pControl)) return;
    // The scope defers the deletion of any control the handler removes, pControl itself included,
    // until MsgProc or OnRender empties the graveyard.
    BusyScope busy(this);
    m_pCallbackEvent(nEvent, pControl->GetID(), pControl, m_pCallbackEventUserContext);
}

// A control that cannot take the focus leaves the current focus as it is. The old focus gets
// OnFocusOut before the new one gets OnFocusIn, and the shared slot is updated last.
void CFWDialog::RequestFocus(CFWControl* pControl) {
    if (Shared().pControlFocus == pControl) return;
    if (!pControl->CanHaveFocus()) return;
    if (Shared().pControlFocus != nullptr) Shared().pControlFocus->OnFocusOut();
    pControl->OnFocusIn();
    Shared().pControlFocus = pControl;
}

// The mouse is released even when nothing had the focus.
void CFWDialog::ClearFocus() {
    if (Shared().pControlFocus != nullptr) {
        Shared().pControlFocus->OnFocusOut();
        Shared().pControlFocus = nullptr;
    }
    GuiReleaseMouse(this);
}

// Focuses the first control flagged as default, without asking CanHaveFocus. Unlike RequestFocus,
// the slot is set before OnFocusIn runs.
void CFWDialog::FocusDefaultControl() {
    for (int i = 0; i < m_Controls.GetSize(); ++i) {
        CFWControl* pControl = m_Controls[i];
        if (pControl->m_bIsDefault) {
            ClearFocus();
            Shared().pControlFocus = pControl;
            Shared().pControlFocus->OnFocusIn();
            return;
        }
    }
}

// Drops focus and hover with their out and leave notifications, then refreshes each control. With
// keyboard input on, the default control is focused again.
void CFWDialog::Refresh() {
    if (Shared().pControlFocus != nullptr) Shared().pControlFocus->OnFocusOut();
    if (m_pControlMouseOver != nullptr) m_pControlMouseOver->OnMouseLeave();
    Shared().pControlFocus = nullptr;
    m_pControlMouseOver = nullptr;
    for (int i = 0; i < m_Controls.GetSize(); ++i) m_Controls[i]->Refresh();
    if (m_bKeyboardInput) FocusDefaultControl();
}

// Example: in a ring A (2 controls), B (none), C (3 controls), the next control after A's second
// skips B and returns C's first. If kMaxRingSteps steps find no dialog with controls, the control
// itself is returned.
CFWControl* CFWDialog::GetNextControl(CFWControl* pControl) {
    int index = static_cast<int>(pControl->m_Index) + 1;
    CFWDialog* pDialog = pControl->m_pDialog;
    // Past the end: the first control of the next dialog in the ring that has any.
    for (int step = 0; index >= pDialog->m_Controls.GetSize(); ++step) {
        if (step == kMaxRingSteps) return pControl;
        pDialog = pDialog->m_pNextDialog;
        index = 0;
    }
    return pDialog->m_Controls[index];
}

// Mirrors GetNextControl backwards; a null back link falls back to the control's own dialog.
CFWControl* CFWDialog::GetPrevControl(CFWControl* pControl) {
    int index = static_cast<int>(pControl->m_Index) - 1;
    CFWDialog* pDialog = pControl->m_pDialog;
    for (int step = 0; index < 0; ++step) {
        if (step == kMaxRingSteps) return pControl;
        pDialog = pDialog->m_pPrevDialog;
        if (pDialog == nullptr) pDialog = pControl->m_pDialog;
        index = pDialog->m_Controls.GetSize() - 1;
    }
    return pDialog->m_Controls[index];
}

// Moves the focus through the manager's dialog list, in the given direction, to the next control
// whose dialog takes keyboard input and that can take the focus. Returns true when the key is
// consumed, and false when another dialog's focus control should handle it or the walk gives up.
bool CFWDialog::OnCycleFocus(bool bForward) {
    if (m_pManager == nullptr) return false;
    CGrowableArray<CFWDialog*>& dialogs = m_pManager->m_Dialogs;
    CFWControl* pControl = nullptr;
    CFWDialog* pDialog = nullptr;
    CFWDialog* pLastDialog = nullptr;

    if (Shared().pControlFocus == nullptr && !dialogs.Contains(this)) {
        // A dialog outside the ring (the settings dialog) cycles on its own:
        // its first control that can take the focus (backward: its last).
        return FocusFirstFocusable(bForward);
    }
    if (Shared().pControlFocus == nullptr) {
        // Start at the first control of the first dialog that has any
        // (backward: the last control of the last one).
        const int n = dialogs.GetSize();
        // Backwards with three dialogs, the candidates are indices 2, 1 and 0, in that order.
        for (int k = 0; k < n; ++k) {
            CFWDialog* d = dialogs[bForward ? k : n - 1 - k];
            if (d->m_Controls.GetSize() > 0) {
                pDialog = d;
                pControl = bForward ? d->m_Controls[0] : d->m_Controls[d->m_Controls.GetSize() - 1];
                break;
            }
        }
        // No dialog has any control, and the key still counts as consumed.
        if (pControl == nullptr) return true;
        pLastDialog = pDialog;
    } else if (Shared().pControlFocus->m_pDialog != this) {
        return false;  // the focus control's own dialog handles the key
    } else {
        pLastDialog = Shared().pControlFocus->m_pDialog;
        pControl = bForward ? GetNextControl(Shared().pControlFocus) : GetPrevControl(Shared().pControlFocus);
        pDialog = pControl->m_pDialog;
    }

    for (int i = 0; i < kMaxRingSteps; ++i) {
        const int nLastDialogIndex = dialogs.IndexOf(pLastDialog);
        const int nDialogIndex = dialogs.IndexOf(pDialog);
        // Wrapping is detected from list positions. Example: dialogs [A, B]; going forward from
        // B's last control, GetNextControl returns A's first, and IndexOf(A)=0 is less than
        // IndexOf(B)=1, so the focus is dropped.
        if ((!bForward && nLastDialogIndex < nDialogIndex) || (bForward && nDialogIndex < nLastDialogIndex)) {
            // Wrapped around the ring: the keys go back to the application.
            if (Shared().pControlFocus != nullptr) Shared().pControlFocus->OnFocusOut();
            Shared().pControlFocus = nullptr;
            return true;
        }
        // Back at the starting control: nothing else can take the focus, so it stays.
        if (pControl == Shared().pControlFocus) return true;  // full circle
        // Both conditions are needed, the control's own dialog taking keyboard input and the
        // control able to take the focus; otherwise the walk goes on.
        if (pControl->m_pDialog->m_bKeyboardInput && pControl->CanHaveFocus()) {
            if (Shared().pControlFocus != nullptr) Shared().pControlFocus->OnFocusOut();
            Shared().pControlFocus = pControl;
            Shared().pControlFocus->OnFocusIn();
            return true;
        }
        pLastDialog = pDialog;
        pControl = bForward ? GetNextControl(pControl) : GetPrevControl(pControl);
        pDialog = pControl->m_pDialog;
    }
    // Reached only after kMaxRingSteps steps with neither a wrap nor a match.
    DXTrace(__FILE__, __LINE__, E_FAIL, L"CFWDialog: Multiple dialogs are improperly chained together", false);
    return false;
}

// Returns true even when no control can take the focus, so the key is consumed either way.
bool CFWDialog::FocusFirstFocusable(bool bForward) {
    const int n = m_Controls.GetSize();
    for (int k = 0; k < n; ++k) {
        CFWControl* pControl = m_Controls[bForward ? k : n - 1 - k];
        if (pControl->CanHaveFocus()) {
            RequestFocus(pControl);
            return true;
        }
    }
    return true;
}

// Leave and enter are sent only when the hovered control changes, leave first. A point off every
// control, such as (-1, -1), just leaves the old one.
void CFWDialog::OnMouseMove(POINT pt) {
    CFWControl* pControl = GetControlAtPoint(pt);
    if (pControl == m_pControlMouseOver) return;
    if (m_pControlMouseOver != nullptr) m_pControlMouseOver->OnMouseLeave();
    m_pControlMouseOver = pControl;
    if (pControl != nullptr) m_pControlMouseOver->OnMouseEnter();
}

// --- message routing -------------------------------------------------------------------------

bool CFWDialog::MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    bool bHandled;
    {
        // The scope closes before the graveyard check. Controls removed during routing are freed
        // here, unless an outer MsgProc further up the stack is still running.
        BusyScope busy(this);
        bHandled = RouteMessage(hWnd, uMsg, wParam, lParam);
    }
    if (m_nBusy == 0) EmptyGraveyard();
    return bHandled;
}

// The shared focus counts only when it is this dialog's and enabled. A disabled focus control gets
// no messages but keeps the focus.
CFWControl* CFWDialog::EnabledFocusHere() {
    CFWControl* pFocus = Shared().pControlFocus;
    return pFocus != nullptr && pFocus->m_pDialog == this && pFocus->GetEnabled() ? pFocus : nullptr;
}

// A press on the caption bar starts a drag; its release there minimises or
// restores the dialog.
bool CFWDialog::RouteCaptionMessage(UINT uMsg, LPARAM lParam) {
    // The bar is the top strip of the dialog. Example: a dialog at (100, 50), 200 wide, with the
    // default caption height of 18, has the bar at x 100 to 299 and y 50 to 67.
    const POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const bool bInBar = pt.x >= m_x && pt.x < m_x + m_width && pt.y >= m_y && pt.y < m_y + m_nCaptionHeight;
    if ((uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK) && bInBar) {
        m_bDrag = true;
        GuiCaptureMouse(this);
        return true;
    }
    // A release off the bar leaves m_bDrag set and passes on; only a release back on the bar
    // toggles minimised.
    if (uMsg == WM_LBUTTONUP && m_bDrag && bInBar) {
        GuiReleaseMouse(this);
        m_bDrag = false;
        m_bMinimized = !m_bMinimized;
        return true;
    }
    return false;
}

// WM_ACTIVATEAPP's wParam is nonzero when the application is activated. The focus control gets its
// focus-in or focus-out notification while the shared focus itself stays the same.
void CFWDialog::RouteActivateApp(WPARAM wParam) {
    CFWControl* pFocus = EnabledFocusHere();
    if (pFocus == nullptr) return;
    if (wParam != 0)
        pFocus->OnFocusIn();
    else
        pFocus->OnFocusOut();
}

// Hot keys click their control even when it is hidden or disabled. 0 is "no
// hot key", never a key.
bool CFWDialog::RouteHotkey(WPARAM wParam) {
    // The first control in list order with a matching hot key wins.
    for (int i = 0; i < m_Controls.GetSize(); ++i) {
        CFWControl* pControl = m_Controls[i];
        if (pControl->GetHotkey() != 0 && pControl->GetHotkey() == wParam) {
            pControl->OnHotkey();
            return true;
        }
    }
    return false;
}

// The arrow keys move the focus along the dialog while a control has it; Tab
// (Shift+Tab backwards) always does.
bool CFWDialog::RouteFocusKey(WPARAM wParam) {
    switch (wParam) {
        case VK_RIGHT:
        case VK_DOWN:
            return Shared().pControlFocus != nullptr && OnCycleFocus(true);
        case VK_LEFT:
        case VK_UP:
            return Shared().pControlFocus != nullptr && OnCycleFocus(false);
        case VK_TAB:
            // GetKeyState sets its high bit while the key is held: Tab moves forward unless Shift
            // is down.
            return OnCycleFocus((GetKeyState(VK_SHIFT) & 0x8000) == 0);
        default:
            return false;
    }
}

// Order: this dialog's enabled focus control first, then, for key-down only, hot keys unless an
// edit box has the focus, and last the focus keys when keyboard input is on.
bool CFWDialog::RouteKeyMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    CFWControl* pFocus = EnabledFocusHere();
    if (pFocus != nullptr && pFocus->HandleKeyboard(uMsg, wParam, lParam)) return true;
    if (uMsg != WM_KEYDOWN) return false;

    // The focus in any dialog counts here, so typing into another dialog's edit box does not fire
    // this dialog's hot keys.
    CFWControl* pAnyFocus = Shared().pControlFocus;
    const bool bEditing = pAnyFocus != nullptr &&
                          (pAnyFocus->GetType() == FW_CONTROL_EDITBOX || pAnyFocus->GetType() == FW_CONTROL_IMEEDITBOX);
    if (!bEditing && RouteHotkey(wParam)) return true;
    return m_bKeyboardInput && RouteFocusKey(wParam);
}

bool CFWDialog::RouteMouseMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (!m_bMouseInput) return false;
    POINT mousePoint = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    // The wheel comes with a screen point; every other mouse message
    // with a client point.
    if (uMsg == WM_MOUSEWHEEL) ScreenToClient(hWnd, &mousePoint);
    // The point is made relative to the dialog and, when the caption shows, to the area below the
    // bar. Example: with the dialog at (100, 50) and an 18-pixel caption, a click at (110, 80)
    // becomes (10, 12).
    mousePoint.x -= m_x;
    mousePoint.y -= m_y;
    if (m_bCaption) mousePoint.y -= m_nCaptionHeight;

    CFWControl* pFocus = EnabledFocusHere();
    // The focus control sees every mouse message first, wherever the pointer is. This is how a
    // pressed button or a dragged slider gets the moves and the release outside its rectangle.
    if (pFocus != nullptr && pFocus->HandleMouse(uMsg, mousePoint, wParam, lParam)) return true;

    CFWControl* pControl = GetControlAtPoint(mousePoint);
    // Otherwise the enabled, visible control under the pointer is asked, which may be the focus
    // control a second time.
    if (pControl != nullptr && pControl->HandleMouse(uMsg, mousePoint, wParam, lParam)) return true;

    // A press beside every control takes the focus from this dialog's control.
    CFWControl*& pControlFocus = Shared().pControlFocus;
    if (pControl == nullptr && uMsg == WM_LBUTTONDOWN && pControlFocus != nullptr && pControlFocus->m_pDialog == this) {
        pControlFocus->OnFocusOut();
        pControlFocus = nullptr;
    }
    // Hover is updated only for moves that no control handled.
    if (uMsg == WM_MOUSEMOVE) OnMouseMove(mousePoint);
    return false;
}

bool CFWDialog::RouteMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    if (!m_bVisible) return false;

    // In automation mode, any click or key-down turns on keyboard input for every dialog of the
    // manager before routing.
    if (m_pManager != nullptr && m_pManager->GetAutomation() &&
        (uMsg == WM_LBUTTONDOWN || uMsg == WM_LBUTTONDBLCLK || uMsg == WM_KEYDOWN))
        m_pManager->EnableKeyboardInputForAllDialogs();

    // The caption is asked first. A minimised dialog then ignores everything else, so only the bar
    // can restore it.
    if (m_bCaption && RouteCaptionMessage(uMsg, lParam)) return true;
    if (m_bMinimized) return false;

    CFWControl* pFocus = EnabledFocusHere();
    // The focus control's general MsgProc sees every message before any routing by type.
    if (pFocus != nullptr && pFocus->MsgProc(uMsg, wParam, lParam)) return true;

    switch (uMsg) {
        case WM_SIZE:
        case WM_MOVE:
            // The window changed: nothing is under the pointer any more.
            OnMouseMove(POINT{-1, -1});
            return false;

        case WM_ACTIVATEAPP:
            RouteActivateApp(wParam);
            return false;

        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            return RouteKeyMessage(uMsg, wParam, lParam);

        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
        case WM_MOUSEWHEEL:
        case WM_XBUTTONDOWN:
        case WM_XBUTTONUP:
        case WM_XBUTTONDBLCLK:
            return RouteMouseMessage(hWnd, uMsg, wParam, lParam);

        case WM_CAPTURECHANGED:
            // WM_CAPTURECHANGED's lParam is the window gaining capture; when that is another
            // window, the caption drag ends.
            if (reinterpret_cast<HWND>(lParam) != hWnd) m_bDrag = false;
            return false;

        default:
            return false;
    }
}

// --- drawing ---------------------------------------------------------------------------------

HRESULT CFWDialog::OnRender(float fElapsedTime) {
    FW_ASSERT(m_pManager != nullptr && m_pManager->GetD3DDevice() != nullptr && m_pManager->m_pStateBlock != nullptr &&
              "To fix hook up CFWDialogResourceManager to device callbacks.  See comments for details");
    // The sprite is tested here although the assertion leaves it out. Any missing piece fails the
    // frame before any state changes.
    if (m_pManager == nullptr || m_pManager->GetD3DDevice() == nullptr || m_pManager->m_pStateBlock == nullptr ||
        m_pManager->m_pSprite == nullptr)
        return E_FAIL;
    // Frees controls parked by event handlers once the dialog is idle.
    if (m_nBusy == 0) EmptyGraveyard();

    // The time is read before Refresh runs, so this dialog refreshes once per raise of
    // s_fTimeRefresh.
    if (m_fTimeLastRefresh < s_fTimeRefresh) {
        m_fTimeLastRefresh = GuiTime(this);
        Refresh();
    }

    // A minimised dialog still draws when it has a caption, so the bar stays visible.
    if (!m_bVisible || (m_bMinimized && !m_bCaption)) return S_OK;

    IDirect3DDevice9* pd3dDevice = m_pManager->GetD3DDevice();
    // The state block records device state before the changes below, and Apply at the end puts
    // back what it recorded.
    m_pManager->m_pStateBlock->Capture();

    pd3dDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    pd3dDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    pd3dDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    pd3dDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    pd3dDevice->SetRenderState(D3DRS_SEPARATEALPHABLENDENABLE, FALSE);
    pd3dDevice->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    pd3dDevice->SetRenderState(D3DRS_COLORWRITEENABLE, D3DCOLORWRITEENABLE_ALPHA | D3DCOLORWRITEENABLE_BLUE |
                                                           D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_RED);
    pd3dDevice->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
    pd3dDevice->SetRenderState(D3DRS_FOGENABLE, FALSE);
    pd3dDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    pd3dDevice->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    pd3dDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    // Stage 0 first takes colour and alpha straight from the vertex diffuse, for the untextured
    // background quad.
    pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    pd3dDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    pd3dDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    pd3dDevice->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_CURRENT);
    pd3dDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    pd3dDevice->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);

    // The top byte of a D3DCOLOR is alpha: the background is drawn only if some corner is not
    // fully transparent.
    const bool bBackgroundIsVisible =
        ((m_colorTopLeft | m_colorTopRight | m_colorBottomRight | m_colorBottomLeft) & 0xFF000000u) != 0;
    if (!m_bMinimized && bBackgroundIsVisible) {
        // XYZRHW vertices are already in screen pixels, so no transform applies; z is 0.5 and rhw
        // is 1.
        struct ScreenVertex {
            float x, y, z, h;
            D3DCOLOR color;
        };
        const float left = static_cast<float>(m_x), top = static_cast<float>(m_y);
        const float right = static_cast<float>(m_x + m_width), bottom = static_cast<float>(m_y + m_height);
        const ScreenVertex vertices[4] = {
            {left, top, 0.5f, 1.0f, m_colorTopLeft},
            {right, top, 0.5f, 1.0f, m_colorTopRight},
            {right, bottom, 0.5f, 1.0f, m_colorBottomRight},
            {left, bottom, 0.5f, 1.0f, m_colorBottomLeft},
        };
        pd3dDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        pd3dDevice->SetRenderState(D3DRS_ZENABLE, FALSE);
        // Two triangles as a fan over the corners in the order top-left, top-right, bottom-right,
        // bottom-left.
        pd3dDevice->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, vertices, sizeof(ScreenVertex));
    }

    // From here on the stages are set for textured drawing: texture times diffuse, for colour and
    // for alpha.
    pd3dDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    pd3dDevice->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    pd3dDevice->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    pd3dDevice->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    pd3dDevice->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    pd3dDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);

    FWTextureNode* pTextureNode = GetTexture(0);
    pd3dDevice->SetTexture(0, pTextureNode != nullptr ? pTextureNode->pTexture : nullptr);

    // D3DXSPRITE_DONOTSAVESTATE has the sprite skip saving device state, which the state block
    // above already covers.
    m_pManager->m_pSprite->Begin(D3DXSPRITE_DONOTSAVESTATE);

    if (m_bCaption) {
        // The caption rectangle lies above the control area in dialog coordinates; the caption
        // offset in DrawSprite and DrawText moves it back onto the bar.
        RECT rc = {0, -m_nCaptionHeight, m_width, 0};
        DrawSprite(&m_CapElement, &rc);
        rc.left += 5;
        // The 16 extra characters hold the suffix appended to a caption of up to 255 characters.
        wchar_t wszOutput[256 + 16];
        StringCchCopyW(wszOutput, 256 + 16, m_wszCaption);
        if (m_bMinimized) StringCchCatW(wszOutput, 256 + 16, L" (Minimized)");
        DrawText(wszOutput, &m_CapElement, &rc, true);
    }

    if (!m_bMinimized) {
        for (int i = 0; i < m_Controls.GetSize(); ++i) {
            CFWControl* pControl = m_Controls[i];
            if (pControl == Shared().pControlFocus) continue;  // drawn last, on top
            pControl->Render(pd3dDevice, fElapsedTime);
        }
        // Drawn only if the focus belongs to this dialog; another dialog's focus control is drawn
        // by that dialog.
        if (Shared().pControlFocus != nullptr && Shared().pControlFocus->m_pDialog == this)
            Shared().pControlFocus->Render(pd3dDevice, fElapsedTime);
    }

    m_pManager->m_pSprite->End();
    m_pManager->m_pStateBlock->Apply();
    return S_OK;
}

// A fully transparent element is skipped before any lookup. The sprite draws in source pixels, so
// the transform scales the whole drawing and the position is divided back by the scale. Example: a
// 32x16 source into a 64x16 screen rectangle at (200, 100) gives a scale of (2, 1) and a position
// of (100, 100), which the transform maps to (200, 100).
HRESULT CFWDialog::DrawSprite(CFWElement* pElement, const RECT* prcDest) {
    if (pElement->TextureColor.Current.a == 0) return S_OK;

    const RECT rcTexture = pElement->rcTexture;
    RECT rcScreen = *prcDest;
    OffsetRect(&rcScreen, m_x, m_y);
    if (m_bCaption) OffsetRect(&rcScreen, 0, m_nCaptionHeight);

    FWTextureNode* pTextureNode = GetTexture(pElement->iTexture);
    if (pTextureNode == nullptr) return E_FAIL;
    // An empty source or destination draws nothing (and has no scale).
    if (RectWidth(rcTexture) <= 0 || RectHeight(rcTexture) <= 0 || RectWidth(rcScreen) == 0 ||
        RectHeight(rcScreen) == 0)
        return S_OK;
    // The slot is set, but its node holds no texture.
    if (pTextureNode->pTexture == nullptr) return E_FAIL;

    const float fScaleX = static_cast<float>(RectWidth(rcScreen)) / static_cast<float>(RectWidth(rcTexture));
    const float fScaleY = static_cast<float>(RectHeight(rcScreen)) / static_cast<float>(RectHeight(rcTexture));
    D3DXMATRIX matTransform;
    D3DXMatrixScaling(&matTransform, fScaleX, fScaleY, 1.0f);
    m_pManager->m_pSprite->SetTransform(&matTransform);

    const D3DXVECTOR3 vPos(static_cast<float>(rcScreen.left) / fScaleX, static_cast<float>(rcScreen.top) / fScaleY,
                           0.0f);
    return m_pManager->m_pSprite->Draw(pTextureNode->pTexture, &rcTexture, nullptr, &vPos,
                                       pElement->TextureColor.Current.ToARGB());
}

// The identity transform undoes any scale left by DrawSprite. The shadow is drawn first, black and
// one pixel down and right, so the text covers it.
HRESULT CFWDialog::DrawText(const wchar_t* strText, CFWElement* pElement, const RECT* prcDest, bool bShadow,
                            int nCount) {
    if (pElement->FontColor.Current.a == 0) return S_OK;

    RECT rcScreen = *prcDest;
    OffsetRect(&rcScreen, m_x, m_y);
    if (m_bCaption) OffsetRect(&rcScreen, 0, m_nCaptionHeight);

    D3DXMATRIX matTransform;
    D3DXMatrixIdentity(&matTransform);
    m_pManager->m_pSprite->SetTransform(&matTransform);

    FWFontNode* pFontNode = GetFont(pElement->iFont);
    if (pFontNode == nullptr || pFontNode->pFont == nullptr) return E_FAIL;

    if (bShadow) {
        RECT rcShadow = rcScreen;
        OffsetRect(&rcShadow, 1, 1);
        // The shadow takes the text's current alpha, scaled by 255 to a byte.
        const DWORD alpha = static_cast<DWORD>(pElement->FontColor.Current.a * 255);
        pFontNode->pFont->DrawTextW(m_pManager->m_pSprite, strText, nCount, &rcShadow, pElement->dwTextFormat,
                                    D3DCOLOR_ARGB(alpha, 0, 0, 0));
    }
    pFontNode->pFont->DrawTextW(m_pManager->m_pSprite, strText, nCount, &rcScreen, pElement->dwTextFormat,
                                pElement->FontColor.Current.ToARGB());
    return S_OK;
}

// --- the control base ------------------------------------------------------------------------

CFWControl::CFWControl(CFWDialog* pDialog)
    : m_bVisible(true),
      m_bMouseOver(false),
      m_bHasFocus(false),
      m_bIsDefault(false),
      m_x(0),
      m_y(0),
      m_width(0),
      m_height(0),
      m_pDialog(pDialog),
      m_Index(0),
      m_ID(0),
      m_Type(FW_CONTROL_BUTTON),
      m_nHotkey(0),
      m_pUserData(nullptr),
      m_bEnabled(true),
      m_rcBoundingBox{0, 0, 0, 0} {}

// Each control owns the element copies that SetElement allocated.
CFWControl::~CFWControl() {
    for (int i = 0; i < m_Elements.GetSize(); ++i) delete m_Elements[i];
    m_Elements.RemoveAll();
}

// Clears the hover and focus flags and calls Refresh on every element.
void CFWControl::Refresh() {
    m_bMouseOver = false;
    m_bHasFocus = false;
    for (int i = 0; i < m_Elements.GetSize(); ++i) m_Elements[i]->Refresh();
}

// The base does no control-specific handling, so the message goes on to the dialog's routing by
// type.
bool CFWControl::MsgProc(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    (void)uMsg;
    (void)wParam;
    (void)lParam;
    return false;
}

bool CFWControl::HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    (void)uMsg;
    (void)wParam;
    (void)lParam;
    return false;
}

bool CFWControl::HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) {
    (void)uMsg;
    (void)pt;
    (void)wParam;
    (void)lParam;
    return false;
}

// Sets only the normal-state font colour of element 0; it does nothing before that element is set.
void CFWControl::SetTextColor(D3DCOLOR Color) {
    CFWElement* pElement = GetElement(0);
    if (pElement != nullptr) pElement->FontColor.States[FW_STATE_NORMAL] = Color;
}

// The bounding box is in dialog coordinates; DrawSprite and DrawText add the dialog position and
// the caption height.
void CFWControl::UpdateRects() { SetRect(&m_rcBoundingBox, m_x, m_y, m_x + m_width, m_y + m_height); }

// Grows the array with blank elements up to the index, then copies. Example: with one element and
// index 2, two blank elements are added. A failed allocation or append leaves the blanks added so
// far.
HRESULT CFWControl::SetElement(UINT iElement, const CFWElement* pElement) {
    if (pElement == nullptr) return E_INVALIDARG;
    for (int i = m_Elements.GetSize(); i <= static_cast<int>(iElement); ++i) {
        CFWElement* pNew = new (std::nothrow) CFWElement();
        if (pNew == nullptr) return E_OUTOFMEMORY;
        HRESULT hr = m_Elements.Add(pNew);
        if (FAILED(hr)) {
            delete pNew;
            return hr;
        }
    }
    *m_Elements[static_cast<int>(iElement)] = *pElement;
    return S_OK;
}

// Priority runs hidden, disabled, pressed, hover, focus, normal, so a pressed control under the
// pointer shows as pressed.
UINT CFWControl::DrawState(bool bPressed) {
    if (!m_bVisible) return FW_STATE_HIDDEN;
    if (!m_bEnabled) return FW_STATE_DISABLED;
    if (bPressed) return FW_STATE_PRESSED;
    if (m_bMouseOver) return FW_STATE_MOUSEOVER;
    if (m_bHasFocus) return FW_STATE_FOCUS;
    return FW_STATE_NORMAL;
}
