// The GUI toolkit: dialogs and controls drawn with the helper library's sprite
// and fonts over the 3-D scene.
//
// One CFWDialogResourceManager per program holds what every dialog shares: the
// font and texture caches, the sprite, the device state block and the ring of
// registered dialogs. The application hands it the framework's device events
// (OnCreateDevice, OnResetDevice, OnLostDevice, OnDestroyDevice) and offers it
// every window message first (MsgProc).
//
// A CFWDialog is a rectangle of the window holding controls; it routes window
// messages to them, keeps the keyboard focus and the mouse-over control, draws
// them each frame (OnRender, between device reset and lost) and reports what
// the user did to one callback (SetCallback) with the EVENT_* codes below.
// Controls are created and owned by their dialog (AddButton, AddSlider, ...).
//
// Every control describes each visual layer of itself with a CFWElement: a
// rectangle of one of the dialog's textures, one of the dialog's fonts, a text
// format and a colour per control state that blends smoothly over time.
// Texture slot 0 of a dialog is the built-in default control image, font slot
// 0 is "Arial" 14; further slots are set with SetTexture and SetFont.
#pragma once

#include <cstdint>

#include "common/base/fwshared.h"
#include "platform/base/maths.h"
#include "platform/base/result.h"
#include "platform/base/types.h"
#include "platform/d3dx/d3dx_font.h"
#include "platform/d3dx/d3dx_sprite.h"
#include "platform/d3dx/d3dx_texture.h"
#include "platform/device/device.h"

class CFWDialogResourceManager;
class CFWDialog;
class CFWControl;
class CFWStatic;
class CFWButton;
class CFWCheckBox;
class CFWRadioButton;
class CFWSlider;
class CFWScrollBar;
class CFWComboBox;
class CFWListBox;

// --- control types, states and events ------------------------------------------------

enum FW_CONTROL_TYPE : uint32_t {
    FW_CONTROL_BUTTON = 0,
    FW_CONTROL_STATIC = 1,
    FW_CONTROL_CHECKBOX = 2,
    FW_CONTROL_RADIOBUTTON = 3,
    FW_CONTROL_COMBOBOX = 4,
    FW_CONTROL_SLIDER = 5,
    FW_CONTROL_EDITBOX = 6,     // no class in this toolkit
    FW_CONTROL_IMEEDITBOX = 7,  // no class in this toolkit
    FW_CONTROL_LISTBOX = 8,
    FW_CONTROL_SCROLLBAR = 9,
};

enum FW_CONTROL_STATE : uint32_t {
    FW_STATE_NORMAL = 0,
    FW_STATE_DISABLED = 1,
    FW_STATE_HIDDEN = 2,
    FW_STATE_FOCUS = 3,
    FW_STATE_MOUSEOVER = 4,
    FW_STATE_PRESSED = 5,
};
constexpr int MAX_CONTROL_STATES = 6;

constexpr UINT EVENT_BUTTON_CLICKED = 0x0101;
constexpr UINT EVENT_COMBOBOX_SELECTION_CHANGED = 0x0201;
constexpr UINT EVENT_RADIOBUTTON_CHANGED = 0x0301;
constexpr UINT EVENT_CHECKBOX_CHANGED = 0x0401;
constexpr UINT EVENT_SLIDER_VALUE_CHANGED = 0x0501;
constexpr UINT EVENT_EDITBOX_STRING = 0x0601;
constexpr UINT EVENT_EDITBOX_CHANGE = 0x0602;
constexpr UINT EVENT_LISTBOX_ITEM_DBLCLK = 0x0701;
constexpr UINT EVENT_LISTBOX_SELECTION = 0x0702;
constexpr UINT EVENT_LISTBOX_SELECTION_END = 0x0703;

// The application's GUI-event callback: event code, the control's ID, the
// control and the user context given to SetCallback.
using PCALLBACKFWGUIEVENT = void (*)(UINT nEvent, int nControlID, CFWControl* pControl, void* pUserContext);

// Resources named by a number rather than a string travel in the name
// pointer. Module 0xFFFF with resource 0xFFFF is the built-in default control
// image.
inline const wchar_t* FWMakeIntResource(uintptr_t id) { return reinterpret_cast<const wchar_t*>(id); }
inline HMODULE FWBuiltInImageModule() { return reinterpret_cast<HMODULE>(uintptr_t{0xFFFF}); }
inline const wchar_t* FWBuiltInImageResource() { return FWMakeIntResource(0xFFFF); }

// --- elements ------------------------------------------------------------------------------

// A colour per control state and the colour drawn now, which moves towards
// the target of the current state every frame.
struct FWBlendColor {
    // Every state := defaultColor, then the disabled and hidden entries;
    // Current := hiddenColor (a new element is invisible and fades in).
    void Init(D3DCOLOR defaultColor, D3DCOLOR disabledColor = D3DCOLOR_ARGB(200, 128, 128, 128),
              D3DCOLOR hiddenColor = 0);
    // Current += (target - Current) * (1 - rate^(30 * elapsed)) per channel:
    // rate 0 jumps to the target, rate 0.7 leaves about 30 % of the distance
    // after 1/30 s.
    void Blend(UINT iState, float fElapsedTime, float fRate = 0.7f);

    D3DCOLOR States[MAX_CONTROL_STATES];
    D3DXCOLOR Current;
};

// How one visual layer of a control is drawn. A plain record, copied by value.
struct CFWElement {
    // Texture slot of the owning dialog (0: the default control image) and the
    // source rectangle (empty when null); TextureColor := Init(color).
    void SetTexture(UINT texture, const RECT* prcTexture,
                    D3DCOLOR defaultTextureColor = D3DCOLOR_ARGB(255, 255, 255, 255));
    // Font slot of the owning dialog (0: the dialog's default font), the text
    // format; FontColor := Init(color).
    void SetFont(UINT font, D3DCOLOR defaultFontColor = D3DCOLOR_ARGB(255, 255, 255, 255),
                 DWORD textFormat = DT_CENTER | DT_VCENTER);
    // Both current colours := their hidden colour.
    void Refresh();

    UINT iTexture;
    UINT iFont;
    DWORD dwTextFormat;
    RECT rcTexture;
    FWBlendColor TextureColor;
    FWBlendColor FontColor;
};

// --- resource manager --------------------------------------------------------------------

constexpr int FW_GUI_NAME_CCH = 260;

struct FWFontNode {
    wchar_t strFace[FW_GUI_NAME_CCH];
    ID3DXFont* pFont;  // owned; null while no device exists
    LONG nHeight;
    LONG nWeight;
};

struct FWTextureNode {
    bool bFileSource;  // a file; else a resource or the built-in image
    HMODULE hResourceModule;
    int nResourceID;                       // 0 when the resource is named by a string
    wchar_t strFilename[FW_GUI_NAME_CCH];  // file name, or resource name
    IDirect3DTexture9* pTexture;           // owned; null while no device exists
    DWORD dwWidth;                         // size of the source image, recorded at creation
    DWORD dwHeight;
};

// What the toolkit reads from the program that hosts it: the window whose
// mouse capture a pressed control takes, the clock (seconds) of the
// scroll bar's auto-repeat and of the dialogs' refresh, whether automation
// is on (every dialog then takes keyboard input), and the device a reset
// makes the state block on when the manager was given none. The program
// fills it with the framework's getters; unset, there is no window and no
// device, the clock stands at 0 and automation is off.
struct FWGuiHost {
    HWND (*getHWND)() = nullptr;
    double (*getTime)() = nullptr;
    bool (*getAutomation)() = nullptr;
    IDirect3DDevice9* (*getD3DDevice)() = nullptr;
};

// What the dialogs and controls of one resource manager share.
struct FWGuiShared {
    CFWControl* pControlFocus = nullptr;  // the one focus control, or null
    int nThumbOffsetY = 0;                // where the dragged scroll-bar thumb was grabbed
    bool bComboPageSizeSet = false;       // the first combo box drawn set its list's page size
};

class CFWDialogResourceManager {
public:
    CFWDialogResourceManager();
    ~CFWDialogResourceManager();
    CFWDialogResourceManager(const CFWDialogResourceManager&) = delete;
    CFWDialogResourceManager& operator=(const CFWDialogResourceManager&) = delete;

    // Input-method edit boxes would take their messages here; there are none
    // in this toolkit, so nothing is ever consumed.
    bool MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // Stores the device and creates every cached font, then every cached
    // texture, then the sprite; the first failure is returned at once (a
    // missing texture file: FWERR_MEDIANOTFOUND).
    HRESULT OnCreateDevice(IDirect3DDevice9* pd3dDevice);
    // Resets fonts and sprite and creates the state block.
    HRESULT OnResetDevice();
    // Fonts and sprite lost; the state block released.
    void OnLostDevice();
    // Releases every device object and forgets the device; the nodes stay.
    void OnDestroyDevice();

    // Cache look-ups: an existing node whose name begins with the requested
    // name (case-insensitively) and with equal other values, else a new node
    // (created at once when a device exists). The index, or -1 when out of
    // memory.
    int AddFont(const wchar_t* strFaceName, LONG height, LONG weight);
    int AddTexture(const wchar_t* strFilename);
    // A resource by name, or by number through FWMakeIntResource.
    int AddTexture(const wchar_t* strResourceName, HMODULE hResourceModule);

    FWFontNode* GetFontNode(int iIndex) { return m_FontCache.GetAt(iIndex); }
    FWTextureNode* GetTextureNode(int iIndex) { return m_TextureCache.GetAt(iIndex); }
    int GetFontCount() const { return m_FontCache.GetSize(); }
    int GetTextureCount() const { return m_TextureCache.GetSize(); }
    IDirect3DDevice9* GetD3DDevice() { return m_pd3dDevice; }

    // The ring of registered dialogs (keyboard focus travels along it).
    bool RegisterDialog(CFWDialog* pDialog);
    void UnregisterDialog(CFWDialog* pDialog);
    void EnableKeyboardInputForAllDialogs();

    // The host's window, clock and automation switch (see FWGuiHost).
    void SetHost(const FWGuiHost& host) { m_Host = host; }
    HWND GetHWND() const { return m_Host.getHWND != nullptr ? m_Host.getHWND() : nullptr; }
    double GetTime() const { return m_Host.getTime != nullptr ? m_Host.getTime() : 0.0; }
    bool GetAutomation() const { return m_Host.getAutomation != nullptr && m_Host.getAutomation(); }
    IDirect3DDevice9* GetHostD3DDevice() const {
        return m_Host.getD3DDevice != nullptr ? m_Host.getD3DDevice() : nullptr;
    }

    // Read by the dialogs.
    IDirect3DStateBlock9* m_pStateBlock;
    ID3DXSprite* m_pSprite;
    CGrowableArray<CFWDialog*> m_Dialogs;

protected:
    HRESULT CreateFont(UINT index);
    HRESULT CreateTexture(UINT index);

    CGrowableArray<FWTextureNode*> m_TextureCache;
    CGrowableArray<FWFontNode*> m_FontCache;
    IDirect3DDevice9* m_pd3dDevice;
    FWGuiHost m_Host;

public:
    // Shared by the dialogs and controls of this manager.
    FWGuiShared m_Shared;
};

// --- dialog --------------------------------------------------------------------------------

class CFWDialog {
    friend class CFWDialogResourceManager;

public:
    CFWDialog();
    ~CFWDialog();
    CFWDialog(const CFWDialog&) = delete;
    CFWDialog& operator=(const CFWDialog&) = delete;

    // Uses the manager (registering with it when asked), puts the default
    // control image (or the named texture) into texture slot 0, "Arial" 14
    // into font slot 0 and installs the default elements of every control type.
    void Init(CFWDialogResourceManager* pManager, bool bRegisterDialog = true);
    void Init(CFWDialogResourceManager* pManager, bool bRegisterDialog, const wchar_t* pszControlTextureFilename);
    void Init(CFWDialogResourceManager* pManager, bool bRegisterDialog, const wchar_t* szControlTextureResourceName,
              HMODULE hControlTextureResourceModule);

    // Window messages; true when consumed.
    bool MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);

    // Control creation. Positions are relative to the dialog's top-left corner
    // (below the caption bar when there is one). The new control is returned
    // through the last argument (null when it could not be added).
    HRESULT AddStatic(int ID, const wchar_t* strText, int x, int y, int width, int height, bool bIsDefault = false,
                      CFWStatic** ppCreated = nullptr);
    HRESULT AddButton(int ID, const wchar_t* strText, int x, int y, int width, int height, UINT nHotkey = 0,
                      bool bIsDefault = false, CFWButton** ppCreated = nullptr);
    HRESULT AddCheckBox(int ID, const wchar_t* strText, int x, int y, int width, int height, bool bChecked = false,
                        UINT nHotkey = 0, bool bIsDefault = false, CFWCheckBox** ppCreated = nullptr);
    HRESULT AddRadioButton(int ID, UINT nButtonGroup, const wchar_t* strText, int x, int y, int width, int height,
                           bool bChecked = false, UINT nHotkey = 0, bool bIsDefault = false,
                           CFWRadioButton** ppCreated = nullptr);
    HRESULT AddComboBox(int ID, int x, int y, int width, int height, UINT nHotKey = 0, bool bIsDefault = false,
                        CFWComboBox** ppCreated = nullptr);
    HRESULT AddSlider(int ID, int x, int y, int width, int height, int min = 0, int max = 100, int value = 50,
                      bool bIsDefault = false, CFWSlider** ppCreated = nullptr);
    HRESULT AddListBox(int ID, int x, int y, int width, int height, DWORD dwStyle = 0,
                       CFWListBox** ppCreated = nullptr);
    // Gives the control its default elements and runs its OnInit, then
    // appends it. On failure the control is not in the dialog and stays the
    // caller's.
    HRESULT AddControl(CFWControl* pControl);
    HRESULT InitControl(CFWControl* pControl);

    // Look-ups by ID (first in creation order), null when none.
    CFWStatic* GetStatic(int ID);
    CFWButton* GetButton(int ID);
    CFWCheckBox* GetCheckBox(int ID);
    CFWRadioButton* GetRadioButton(int ID);
    CFWComboBox* GetComboBox(int ID);
    CFWSlider* GetSlider(int ID);
    CFWListBox* GetListBox(int ID);
    CFWControl* GetControl(int ID);
    CFWControl* GetControl(int ID, UINT nControlType);
    // The first enabled, visible control containing the point (dialog coordinates).
    CFWControl* GetControlAtPoint(POINT pt);
    int GetNumControls() const { return m_Controls.GetSize(); }
    CFWControl* GetControlByIndex(int index) { return m_Controls.GetAt(index); }

    bool GetControlEnabled(int ID);
    void SetControlEnabled(int ID, bool bEnabled);

    void ClearRadioButtonGroup(UINT nGroup);

    // A control removed while its own event is being delivered is deleted once
    // the message that caused it has been handled.
    void RemoveControl(int ID);
    void RemoveAllControls();

    // The GUI-event callback (after Init).
    void SetCallback(PCALLBACKFWGUIEVENT pCallback, void* pUserContext = nullptr);
    void EnableNonUserEvents(bool bEnable) { m_bNonUserEvents = bEnable; }
    void EnableKeyboardInput(bool bEnable) { m_bKeyboardInput = bEnable; }
    void EnableMouseInput(bool bEnable) { m_bMouseInput = bEnable; }
    bool IsKeyboardInputEnabled() const { return m_bKeyboardInput; }

    // Device state: drawn between the manager's device reset and lost.
    HRESULT OnRender(float fElapsedTime);

    // Shared default elements: each new control of the type copies them.
    HRESULT SetDefaultElement(UINT nControlType, UINT iElement, CFWElement* pElement);
    CFWElement* GetDefaultElement(UINT nControlType, UINT iElement);

    // Raises an event through the callback; events not triggered by the user
    // only when non-user events are on.
    void SendEvent(UINT nEvent, bool bTriggeredByUser, CFWControl* pControl);
    void RequestFocus(CFWControl* pControl);

    // Drawing for the controls; rectangles in dialog coordinates.
    HRESULT DrawSprite(CFWElement* pElement, const RECT* prcDest);
    HRESULT DrawText(const wchar_t* strText, CFWElement* pElement, const RECT* prcDest, bool bShadow = false,
                     int nCount = -1);

    // Attributes.
    bool GetVisible() const { return m_bVisible; }
    void SetVisible(bool bVisible) { m_bVisible = bVisible; }
    bool GetMinimized() const { return m_bMinimized; }
    void SetMinimized(bool bMinimized) { m_bMinimized = bMinimized; }
    void SetBackgroundColors(D3DCOLOR colorAllCorners) {
        SetBackgroundColors(colorAllCorners, colorAllCorners, colorAllCorners, colorAllCorners);
    }
    void SetBackgroundColors(D3DCOLOR colorTopLeft, D3DCOLOR colorTopRight, D3DCOLOR colorBottomLeft,
                             D3DCOLOR colorBottomRight);
    void EnableCaption(bool bEnable) { m_bCaption = bEnable; }
    bool GetCaptionEnabled() const { return m_bCaption; }
    int GetCaptionHeight() const { return m_nCaptionHeight; }
    void SetCaptionHeight(int nHeight) { m_nCaptionHeight = nHeight; }
    void SetCaptionText(const wchar_t* pwszText);
    const wchar_t* GetCaptionText() const { return m_wszCaption; }
    void GetLocation(POINT& Pt) const {
        Pt.x = m_x;
        Pt.y = m_y;
    }
    void SetLocation(int x, int y) {
        m_x = x;
        m_y = y;
    }
    void SetSize(int width, int height) {
        m_width = width;
        m_height = height;
    }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }

    // Next dialog of the ring (null: this one); sets the next one's previous link.
    void SetNextDialog(CFWDialog* pNextDialog);
    CFWDialog* GetNextDialog() const { return m_pNextDialog; }
    CFWDialog* GetPrevDialog() const { return m_pPrevDialog; }

    // Every dialog drops its focus and highlight at its next draw after a
    // refresh time later than its last refresh.
    static void SetRefreshTime(float fTime) { s_fTimeRefresh = fTime; }
    static CFWControl* GetNextControl(CFWControl* pControl);
    static CFWControl* GetPrevControl(CFWControl* pControl);
    // The one focus control of the dialogs of this dialog's manager, or null.
    CFWControl* GetFocusControl() { return Shared().pControlFocus; }
    // What the dialogs and controls of this dialog's manager share (the
    // dialog's own until it is given a manager).
    FWGuiShared& Shared() { return m_pManager != nullptr ? m_pManager->m_Shared : m_UnmanagedShared; }

    // Slots of the dialog's font and texture tables (indices into the
    // manager's caches). Need Init first.
    HRESULT SetFont(UINT index, const wchar_t* strFaceName, LONG height, LONG weight);
    FWFontNode* GetFont(UINT index);
    HRESULT SetTexture(UINT index, const wchar_t* strFilename);
    HRESULT SetTexture(UINT index, const wchar_t* strResourceName, HMODULE hResourceModule);
    FWTextureNode* GetTexture(UINT index);

    CFWDialogResourceManager* GetManager() { return m_pManager; }

    // Drops the focus control (telling it) and the mouse capture.
    void ClearFocus();
    void FocusDefaultControl();
    CFWControl* GetMouseOverControl() const { return m_pControlMouseOver; }

    bool m_bNonUserEvents;
    bool m_bKeyboardInput;
    bool m_bMouseInput;

private:
    // Messages and events nest: controls removed meanwhile wait in the
    // graveyard until the outermost one is done.
    struct BusyScope {
        explicit BusyScope(CFWDialog* pDialog);
        ~BusyScope();
        CFWDialog* m_pDialog;
    };
    void ForgetControl(CFWControl* pControl);
    void DisposeControl(CFWControl* pControl);
    void EmptyGraveyard();
    // Appends a newly allocated control (null: out of memory); deletes it
    // when it cannot be added.
    HRESULT AdoptNewControl(CFWControl* pControl);
    // Routes one message (MsgProc without the nesting bookkeeping).
    bool RouteMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // Its steps, one per message family.
    bool RouteCaptionMessage(UINT uMsg, LPARAM lParam);
    void RouteActivateApp(WPARAM wParam);
    bool RouteKeyMessage(UINT uMsg, WPARAM wParam, LPARAM lParam);
    bool RouteHotkey(WPARAM wParam);
    bool RouteFocusKey(WPARAM wParam);
    bool RouteMouseMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam);
    // The focus control when it is an enabled control of this dialog, else null.
    CFWControl* EnabledFocusHere();

    static double s_fTimeRefresh;
    double m_fTimeLastRefresh;

    void InitDefaultElements();
    void OnMouseMove(POINT pt);
    bool OnCycleFocus(bool bForward);
    // Focuses this dialog's first control that can take the focus (backward:
    // the last); true, the key is taken either way.
    bool FocusFirstFocusable(bool bForward);
    void Refresh();

    FWGuiShared m_UnmanagedShared;
    CFWControl* m_pControlMouseOver;

public:
    bool m_bVisible;

private:
    bool m_bCaption;
    bool m_bMinimized;
    bool m_bDrag;
    wchar_t m_wszCaption[256];
    int m_x;
    int m_y;
    int m_width;
    int m_height;
    int m_nCaptionHeight;
    D3DCOLOR m_colorTopLeft;
    D3DCOLOR m_colorTopRight;
    D3DCOLOR m_colorBottomLeft;
    D3DCOLOR m_colorBottomRight;
    CFWDialogResourceManager* m_pManager;
    PCALLBACKFWGUIEVENT m_pCallbackEvent;
    void* m_pCallbackEventUserContext;
    CGrowableArray<int> m_Textures;
    CGrowableArray<int> m_Fonts;
    CGrowableArray<CFWControl*> m_Controls;

    struct FWElementHolder {
        UINT nControlType;
        UINT iElement;
        CFWElement Element;
    };
    CGrowableArray<FWElementHolder*> m_DefaultElements;
    CFWElement m_CapElement;
    CFWDialog* m_pNextDialog;
    CFWDialog* m_pPrevDialog;

    int m_nBusy;
    CGrowableArray<CFWControl*> m_Graveyard;
};

// --- controls ------------------------------------------------------------------------------

class CFWControl {
public:
    explicit CFWControl(CFWDialog* pDialog = nullptr);
    virtual ~CFWControl();
    CFWControl(const CFWControl&) = delete;
    CFWControl& operator=(const CFWControl&) = delete;

    virtual HRESULT OnInit() { return S_OK; }
    virtual void Refresh();
    virtual void Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) {
        (void)pd3dDevice;
        (void)fElapsedTime;
    }
    virtual bool MsgProc(UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual bool HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam);
    virtual bool HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam);
    virtual bool CanHaveFocus() { return false; }
    virtual void OnFocusIn() { m_bHasFocus = true; }
    virtual void OnFocusOut() { m_bHasFocus = false; }
    virtual void OnMouseEnter() { m_bMouseOver = true; }
    virtual void OnMouseLeave() { m_bMouseOver = false; }
    virtual void OnHotkey() {}
    virtual bool ContainsPoint(POINT pt) { return PtInRect(&m_rcBoundingBox, pt); }
    virtual void SetEnabled(bool bEnabled) { m_bEnabled = bEnabled; }
    virtual bool GetEnabled() { return m_bEnabled; }
    virtual void SetVisible(bool bVisible) { m_bVisible = bVisible; }
    virtual bool GetVisible() { return m_bVisible; }
    virtual void SetTextColor(D3DCOLOR Color);
    virtual void UpdateRects();

    UINT GetType() const { return m_Type; }
    int GetID() const { return m_ID; }
    void SetID(int ID) { m_ID = ID; }
    void SetLocation(int x, int y) {
        m_x = x;
        m_y = y;
        UpdateRects();
    }
    void SetSize(int width, int height) {
        m_width = width;
        m_height = height;
        UpdateRects();
    }
    void SetHotkey(UINT nHotkey) { m_nHotkey = nHotkey; }
    UINT GetHotkey() const { return m_nHotkey; }
    void SetUserData(void* pUserData) { m_pUserData = pUserData; }
    void* GetUserData() const { return m_pUserData; }
    // The control's own element (null when it has none at that index).
    CFWElement* GetElement(UINT iElement) {
        return static_cast<int>(iElement) < m_Elements.GetSize() ? m_Elements.GetAt(static_cast<int>(iElement))
                                                                 : nullptr;
    }
    // Appends zero-filled elements up to the index, then copies the element in.
    HRESULT SetElement(UINT iElement, const CFWElement* pElement);
    int GetNumElements() const { return m_Elements.GetSize(); }
    const RECT& GetBoundingBox() const { return m_rcBoundingBox; }

    bool m_bVisible;
    bool m_bMouseOver;
    bool m_bHasFocus;
    bool m_bIsDefault;
    int m_x, m_y;
    int m_width, m_height;
    CFWDialog* m_pDialog;
    UINT m_Index;
    CGrowableArray<CFWElement*> m_Elements;

protected:
    // The state of a button-like control this frame: hidden, disabled,
    // pressed, mouse-over, focus or normal.
    UINT DrawState(bool bPressed);

    int m_ID;
    FW_CONTROL_TYPE m_Type;
    UINT m_nHotkey;
    void* m_pUserData;
    bool m_bEnabled;
    RECT m_rcBoundingBox;
};

class CFWStatic : public CFWControl {
public:
    explicit CFWStatic(CFWDialog* pDialog = nullptr);

    void Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) override;
    bool ContainsPoint(POINT pt) override {
        (void)pt;
        return false;
    }

    const wchar_t* GetText() const { return m_strText; }
    // Null gives an empty text; longer texts are cut to 259 characters.
    HRESULT SetText(const wchar_t* strText);

protected:
    wchar_t m_strText[FW_GUI_NAME_CCH];
};

class CFWButton : public CFWStatic {
public:
    explicit CFWButton(CFWDialog* pDialog = nullptr);

    bool HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    bool HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) override;
    void OnHotkey() override;
    bool ContainsPoint(POINT pt) override { return PtInRect(&m_rcBoundingBox, pt); }
    bool CanHaveFocus() override { return m_bVisible && m_bEnabled; }
    void Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) override;

    bool IsPressed() const { return m_bPressed; }

protected:
    // The press of the space key or the left button that buttons, check
    // boxes and radio buttons share: down presses (the mouse is captured and
    // the control asks for the focus), up releases.
    enum class Press { NotMine, Handled, Released, Clicked };
    Press TrackKey(UINT uMsg, WPARAM wParam);
    Press TrackMouse(UINT uMsg, POINT pt);

    bool m_bPressed;
};

class CFWCheckBox : public CFWButton {
public:
    explicit CFWCheckBox(CFWDialog* pDialog = nullptr);

    bool HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    bool HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) override;
    void OnHotkey() override;
    bool ContainsPoint(POINT pt) override;
    void UpdateRects() override;
    void Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) override;

    bool GetChecked() const { return m_bChecked; }
    // A programmatic change: the event reaches the callback only when the
    // dialog reports non-user events.
    void SetChecked(bool bChecked) { SetCheckedInternal(bChecked, false); }
    const RECT& GetButtonRect() const { return m_rcButton; }
    const RECT& GetTextRect() const { return m_rcText; }

protected:
    // Sets the state and raises EVENT_CHECKBOX_CHANGED (also when unchanged).
    virtual void SetCheckedInternal(bool bChecked, bool bFromInput);

    bool m_bChecked;
    RECT m_rcButton;
    RECT m_rcText;
};

class CFWRadioButton : public CFWCheckBox {
public:
    explicit CFWRadioButton(CFWDialog* pDialog = nullptr);

    bool HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    bool HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) override;
    void OnHotkey() override;

    // With bClearGroup, checking first unchecks every radio button of the group.
    void SetChecked(bool bChecked, bool bClearGroup = true) { SetCheckedInternal(bChecked, bClearGroup, false); }
    void SetButtonGroup(UINT nButtonGroup) { m_nButtonGroup = nButtonGroup; }
    UINT GetButtonGroup() const { return m_nButtonGroup; }

protected:
    using CFWCheckBox::SetCheckedInternal;
    virtual void SetCheckedInternal(bool bChecked, bool bClearGroup, bool bFromInput);
    // The click of the mouse, the space key: clear the group, then toggle.
    void Activate();

    UINT m_nButtonGroup;
};

class CFWSlider : public CFWControl {
public:
    explicit CFWSlider(CFWDialog* pDialog = nullptr);

    bool ContainsPoint(POINT pt) override;
    bool CanHaveFocus() override { return m_bVisible && m_bEnabled; }
    bool HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    bool HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) override;
    void UpdateRects() override;
    void Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) override;

    // Programmatic changes (no event unless the dialog reports non-user events).
    void SetValue(int nValue) { SetValueInternal(nValue, false); }
    int GetValue() const { return m_nValue; }
    void GetRange(int& nMin, int& nMax) const {
        nMin = m_nMin;
        nMax = m_nMax;
    }
    void SetRange(int nMin, int nMax);
    bool IsPressed() const { return m_bPressed; }
    const RECT& GetThumbRect() const { return m_rcButton; }

protected:
    // Clamps to [min, max] (taken wide, so value + step may pass the int
    // limits); a change updates the thumb and raises
    // EVENT_SLIDER_VALUE_CHANGED.
    void SetValueInternal(long long nValue, bool bFromInput);
    // The value nearest to x (dialog coordinates) on the track.
    int ValueFromPos(int x);

    int m_nValue;
    int m_nMin;
    int m_nMax;
    int m_nDragX;
    int m_nDragOffset;
    int m_nButtonX;
    bool m_bPressed;
    RECT m_rcButton;
};

class CFWScrollBar : public CFWControl {
public:
    explicit CFWScrollBar(CFWDialog* pDialog = nullptr);

    bool HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam) override {
        (void)uMsg;
        (void)wParam;
        (void)lParam;
        return false;
    }
    bool HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) override;
    bool MsgProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) override;
    void UpdateRects() override;

    void SetTrackRange(int nStart, int nEnd);
    int GetTrackPos() const { return m_nPosition; }
    void SetTrackPos(int nPosition) {
        m_nPosition = nPosition;
        Cap();
        UpdateThumbRect();
    }
    int GetPageSize() const { return m_nPageSize; }
    void SetPageSize(int nPageSize) {
        m_nPageSize = nPageSize;
        Cap();
        UpdateThumbRect();
    }
    // Position += nDelta, capped.
    void Scroll(int nDelta);
    // Brings the item onto the page.
    void ShowItem(int nIndex);

    int GetTrackStart() const { return m_nStart; }
    int GetTrackEnd() const { return m_nEnd; }
    bool IsThumbShown() const { return m_bShowThumb; }
    bool IsDraggingThumb() const { return m_bDrag; }
    const RECT& GetThumbRect() const { return m_rcThumb; }
    const RECT& GetTrackRect() const { return m_rcTrack; }
    const RECT& GetUpButtonRect() const { return m_rcUpButton; }
    const RECT& GetDownButtonRect() const { return m_rcDownButton; }

protected:
    // Auto-repeat of the arrow buttons.
    enum ARROWSTATE { CLEAR, CLICKED_UP, CLICKED_DOWN, HELD_UP, HELD_DOWN };

    void UpdateThumbRect();
    void Cap();

    bool m_bShowThumb;
    bool m_bDrag;
    RECT m_rcUpButton;
    RECT m_rcDownButton;
    RECT m_rcTrack;
    RECT m_rcThumb;
    int m_nPosition;
    int m_nPageSize;
    int m_nStart;
    int m_nEnd;
    POINT m_LastMouse;
    ARROWSTATE m_Arrow;
    double m_dArrowTS;
};

struct FWComboBoxItem {
    wchar_t strText[256];
    void* pData;
    RECT rcActive;
    bool bVisible;
};

class CFWComboBox : public CFWButton {
public:
    explicit CFWComboBox(CFWDialog* pDialog = nullptr);
    ~CFWComboBox() override;

    void SetTextColor(D3DCOLOR Color) override;
    HRESULT OnInit() override;
    bool HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    bool HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) override;
    void OnHotkey() override;
    bool CanHaveFocus() override { return m_bVisible && m_bEnabled; }
    void OnFocusOut() override;
    void Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) override;
    void UpdateRects() override;

    // E_INVALIDARG for a null text. The first item becomes the selection.
    HRESULT AddItem(const wchar_t* strText, void* pData);
    void RemoveAllItems();
    // Indices outside the list are ignored.
    void RemoveItem(UINT index);
    bool ContainsItem(const wchar_t* strText, UINT iStart = 0);
    // The first index from iStart whose text equals (case-sensitively), or -1.
    int FindItem(const wchar_t* strText, UINT iStart = 0);
    void* GetItemData(const wchar_t* strText);
    void* GetItemData(int nIndex);
    void SetDropHeight(UINT nHeight) {
        m_nDropHeight = static_cast<int>(nHeight);
        UpdateRects();
    }
    int GetScrollBarWidth() const { return m_nSBWidth; }
    void SetScrollBarWidth(int nWidth) {
        m_nSBWidth = nWidth;
        UpdateRects();
    }

    void* GetSelectedData();
    FWComboBoxItem* GetSelectedItem();
    int GetSelectedIndex() const { return m_iSelected; }
    int GetFocusedIndex() const { return m_iFocused; }
    bool IsOpened() const { return m_bOpened; }

    UINT GetNumItems() { return static_cast<UINT>(m_Items.GetSize()); }
    FWComboBoxItem* GetItem(UINT index) {
        return static_cast<int>(index) < m_Items.GetSize() ? m_Items.GetAt(static_cast<int>(index)) : nullptr;
    }

    // Select and raise the event as a non-user event.
    HRESULT SetSelectedByIndex(UINT index);
    HRESULT SetSelectedByText(const wchar_t* strText);
    HRESULT SetSelectedByData(void* pData);

    CFWScrollBar* GetScrollBar() { return &m_ScrollBar; }
    const RECT& GetDropdownRect() const { return m_rcDropdown; }
    const RECT& GetDropdownTextRect() const { return m_rcDropdownText; }
    const RECT& GetTextRect() const { return m_rcText; }
    const RECT& GetButtonRect() const { return m_rcButton; }

protected:
    // The height of element 2's font (dialog slot resolved), 0 when unknown.
    int DropdownFontHeight();
    void CloseAfterChoice();

    int m_iSelected;
    int m_iFocused;
    int m_nDropHeight;
    CFWScrollBar m_ScrollBar;
    int m_nSBWidth;
    bool m_bOpened;
    RECT m_rcText;
    RECT m_rcButton;
    RECT m_rcDropdown;
    RECT m_rcDropdownText;
    CGrowableArray<FWComboBoxItem*> m_Items;
};

struct FWListBoxItem {
    wchar_t strText[256];
    void* pData;
    RECT rcActive;
    bool bSelected;
};

class CFWListBox : public CFWControl {
public:
    explicit CFWListBox(CFWDialog* pDialog = nullptr);
    ~CFWListBox() override;

    HRESULT OnInit() override;
    bool CanHaveFocus() override { return m_bVisible && m_bEnabled; }
    bool HandleKeyboard(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    bool HandleMouse(UINT uMsg, POINT pt, WPARAM wParam, LPARAM lParam) override;
    bool MsgProc(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void Render(IDirect3DDevice9* pd3dDevice, float fElapsedTime) override;
    void UpdateRects() override;

    DWORD GetStyle() const { return m_dwStyle; }
    int GetSize() const { return m_Items.GetSize(); }
    void SetStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    int GetScrollBarWidth() const { return m_nSBWidth; }
    void SetScrollBarWidth(int nWidth) {
        m_nSBWidth = nWidth;
        UpdateRects();
    }
    void SetBorder(int nBorder, int nMargin) {
        m_nBorder = nBorder;
        m_nMargin = nMargin;
    }
    HRESULT AddItem(const wchar_t* wszText, void* pData);
    HRESULT InsertItem(int nIndex, const wchar_t* wszText, void* pData);
    // Indices outside the list are ignored.
    void RemoveItem(int nIndex);
    void RemoveItemByData(void* pData);
    void RemoveAllItems();

    FWListBoxItem* GetItem(int nIndex);
    // The next selected index after nPreviousSelected (-1 to start), or -1.
    int GetSelectedIndex(int nPreviousSelected = -1);
    FWListBoxItem* GetSelectedItem(int nPreviousSelected = -1) { return GetItem(GetSelectedIndex(nPreviousSelected)); }
    void SelectItem(int nNewIndex);
    CFWScrollBar* GetScrollBar() { return &m_ScrollBar; }

    enum STYLE { MULTISELECTION = 1 };

protected:
    // The item at a point of the text rectangle, or -1.
    int ItemAt(POINT pt);
    int FontHeight();

    RECT m_rcText;
    RECT m_rcSelection;
    CFWScrollBar m_ScrollBar;
    int m_nSBWidth;
    int m_nBorder;
    int m_nMargin;
    int m_nTextHeight;
    DWORD m_dwStyle;
    int m_nSelected;
    int m_nSelStart;
    bool m_bDrag;
    CGrowableArray<FWListBoxItem*> m_Items;
};
