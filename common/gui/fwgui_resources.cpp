// GUI toolkit: blend colours, elements, the default element table and the
// dialog resource manager with its font and texture caches and dialog ring.
#include <cmath>
#include <cwchar>
#include <new>

#include "common/base/fwtrace.h"
#include "common/base/fwtypes.h"
#include "common/gui/default_control_image.h"
#include "common/gui/fwgui.h"
#include "common/gui/fwgui_internal.h"
#include "common/gui/fwgui_testsupport.h"
#include "common/utilities/fwmisc.h"
#include "platform/base/format.h"
#include "platform/window/window.h"

// --- the toolkit's clock, window and mouse capture ----------------------------------------

namespace fw_detail {
namespace {
double (*g_guiClock)() = nullptr;
}  // namespace

// Reads the test clock when one is set, else the manager's time; a dialog without a manager gets
// 0.0. That happens after the manager's destructor has cleared the dialog's m_pManager. pDialog
// itself must not be null.
double GuiTime(CFWDialog* pDialog) {
    if (g_guiClock != nullptr) return g_guiClock();
    CFWDialogResourceManager* pManager = pDialog->GetManager();
    return pManager != nullptr ? pManager->GetTime() : 0.0;
}

// Gives the manager's window, or null when the dialog has no manager.
HWND GuiWindow(CFWDialog* pDialog) {
    CFWDialogResourceManager* pManager = pDialog->GetManager();
    return pManager != nullptr ? pManager->GetHWND() : nullptr;
}

// Capture goes to the window of the dialog's manager.
void GuiCaptureMouse(CFWDialog* pDialog) { SetCapture(GuiWindow(pDialog)); }
// ReleaseCapture acts on the calling thread's capture, so the dialog is not needed.
void GuiReleaseMouse(CFWDialog* pDialog) {
    (void)pDialog;
    ReleaseCapture();
}

}  // namespace fw_detail

// A null clock makes GuiTime fall back to the manager's time again.
void FWGUITestSetClock(double (*clock)()) { fw_detail::g_guiClock = clock; }

// --- blend colours and elements ------------------------------------------------------------

void FWBlendColor::Init(D3DCOLOR defaultColor, D3DCOLOR disabledColor, D3DCOLOR hiddenColor) {
    // Every state starts as the default colour; then the disabled and hidden states are
    // overwritten.
    for (D3DCOLOR& state : States) state = defaultColor;
    States[FW_STATE_DISABLED] = disabledColor;
    States[FW_STATE_HIDDEN] = hiddenColor;
    // Current starts at the hidden colour, so the first calls to Blend fade the colour in from
    // there.
    Current = D3DXCOLOR(hiddenColor);
}

void FWBlendColor::Blend(UINT iState, float fElapsedTime, float fRate) {
    const D3DXCOLOR target(States[iState]);
    // t = 1 - rate^(30 * elapsed) moves Current that fraction of the way to the target, so the
    // speed does not depend on the frame rate. With rate 0.7 and one 1/30 s frame, t = 0.3, which
    // closes 30% of the gap. With elapsed 0, t = 0 and nothing changes. With rate 0 and elapsed >
    // 0, t = 1 and Current jumps straight to the target. iState must be a valid index into States.
    const float t = 1.0f - static_cast<float>(std::pow(static_cast<double>(fRate), 30.0 * fElapsedTime));
    Current.r += (target.r - Current.r) * t;
    Current.g += (target.g - Current.g) * t;
    Current.b += (target.b - Current.b) * t;
    Current.a += (target.a - Current.a) * t;
}

// A null rectangle leaves rcTexture empty. The texture colours are reset through Init, which
// discards any per-state colours set earlier.
void CFWElement::SetTexture(UINT texture, const RECT* prcTexture, D3DCOLOR defaultTextureColor) {
    iTexture = texture;
    if (prcTexture != nullptr)
        rcTexture = *prcTexture;
    else
        SetRectEmpty(&rcTexture);
    TextureColor.Init(defaultTextureColor);
}

// The font colours are reset the same way; the texture colours are left as they are.
void CFWElement::SetFont(UINT font, D3DCOLOR defaultFontColor, DWORD textFormat) {
    iFont = font;
    dwTextFormat = textFormat;
    FontColor.Init(defaultFontColor);
}

// Puts both Current colours back to their hidden state, so the next Blend calls fade the element
// in again.
void CFWElement::Refresh() {
    TextureColor.Current = D3DXCOLOR(TextureColor.States[FW_STATE_HIDDEN]);
    FontColor.Current = D3DXCOLOR(FontColor.States[FW_STATE_HIDDEN]);
}

// --- the default element table ------------------------------------------------------------

namespace {

// One row of the table with the common colours: texture and font colours
// all `texture` / `font`, disabled 0xC8808080, hidden 0.
CFWElement DefaultRow(RECT rc, bool hasTexture, DWORD format, D3DCOLOR texture = 0xFFFFFFFF,
                      D3DCOLOR font = 0xFFFFFFFF) {
    // The element is value-initialised, then filled: texture slot 0 and font slot 0, which
    // InitDefaultElements sets up.
    CFWElement e{};
    // A row without a texture gets an empty rectangle, not rc.
    e.SetTexture(0, hasTexture ? &rc : nullptr, texture);
    e.SetFont(0, font, format);
    return e;
}

RECT R(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

}  // namespace

// Registers each control type's element rows, keyed by type and index. The same e is reused across
// rows. A row built with DefaultRow starts fresh. A row built by changing e further keeps whatever
// the previous row left in it, except for the colours that SetTexture resets.
void CFWDialog::InitDefaultElements() {
    // Font slot 0, which every row below uses, becomes Arial at height 14 and normal weight.
    SetFont(0, L"Arial", 14, FW_NORMAL);

    // The caption bar: set to its normal colours at once.
    m_CapElement = DefaultRow(R(17, 269, 241, 287), true, DT_LEFT | DT_VCENTER);
    // Elapsed 10 at rate 0.7 gives t = 1 - 0.7^300, which is effectively 1. Current therefore
    // lands on the normal colour at once instead of fading in from hidden.
    m_CapElement.TextureColor.Blend(FW_STATE_NORMAL, 10.0f, 0.7f);
    m_CapElement.FontColor.Blend(FW_STATE_NORMAL, 10.0f, 0.7f);

    const DWORD kCentred = DT_CENTER | DT_VCENTER;
    const DWORD kTopLeft = DT_LEFT | DT_TOP;
    CFWElement e;

    // The static control has no texture rectangle, only text.
    e = DefaultRow(R(0, 0, 0, 0), false, kCentred);
    e.FontColor.States[FW_STATE_DISABLED] = 0xC8C8C8C8;
    SetDefaultElement(FW_CONTROL_STATIC, 0, &e);

    // Button row 0 is the face. Its font turns black on mouse-over, and that font colour carries
    // over into row 1.
    e = DefaultRow(R(0, 0, 136, 54), true, kCentred);
    e.TextureColor.States[FW_STATE_NORMAL] = 0x96FFFFFF;
    e.TextureColor.States[FW_STATE_PRESSED] = 0xC8FFFFFF;
    e.FontColor.States[FW_STATE_MOUSEOVER] = 0xFF000000;
    SetDefaultElement(FW_CONTROL_BUTTON, 0, &e);
    // Passing null here empties the rectangle and resets the texture colours to 0x00FFFFFF,
    // dropping row 0's normal and pressed colours. The rectangle is then set on its own on the
    // next line.
    e.SetTexture(0, nullptr, 0x00FFFFFF);
    e.rcTexture = R(136, 0, 252, 54);
    e.TextureColor.States[FW_STATE_MOUSEOVER] = 0xA0FFFFFF;
    e.TextureColor.States[FW_STATE_PRESSED] = 0x3C000000;
    e.TextureColor.States[FW_STATE_FOCUS] = 0x1EFFFFFF;
    SetDefaultElement(FW_CONTROL_BUTTON, 1, &e);

    struct BoxRows {
        FW_CONTROL_TYPE type;
        RECT box, mark;
    };
    // Each of the two types gets row 0 for the box and row 1 for the mark inside it.
    for (const BoxRows& b : {BoxRows{FW_CONTROL_CHECKBOX, R(0, 54, 27, 81), R(27, 54, 54, 81)},
                             BoxRows{FW_CONTROL_RADIOBUTTON, R(54, 54, 81, 81), R(81, 54, 108, 81)}}) {
        e = DefaultRow(b.box, true, DT_LEFT | DT_VCENTER);
        e.FontColor.States[FW_STATE_DISABLED] = 0xC8C8C8C8;
        e.TextureColor.States[FW_STATE_NORMAL] = 0x96FFFFFF;
        e.TextureColor.States[FW_STATE_FOCUS] = 0xC8FFFFFF;
        SetDefaultElement(b.type, 0, &e);
        // The default colour argument resets the texture states, so the mark row loses the box's
        // normal and focus colours. It keeps the box's font colours.
        e.SetTexture(0, &b.mark);
        SetDefaultElement(b.type, 1, &e);
    }

    // Combo box row 0 is the main box; row 1 is the drop button, which inherits row 0's font
    // colours.
    e = DefaultRow(R(7, 81, 247, 123), true, kCentred);
    e.TextureColor.States[FW_STATE_NORMAL] = 0x96C8C8C8;
    e.TextureColor.States[FW_STATE_DISABLED] = 0x46C8C8C8;
    e.TextureColor.States[FW_STATE_FOCUS] = 0xAAE6E6E6;
    e.FontColor.States[FW_STATE_DISABLED] = 0xC8C8C8C8;
    e.FontColor.States[FW_STATE_MOUSEOVER] = 0xFF000000;
    e.FontColor.States[FW_STATE_PRESSED] = 0xFF000000;
    SetDefaultElement(FW_CONTROL_COMBOBOX, 0, &e);
    const RECT dropButton = R(98, 189, 151, 238);
    // The texture colours are reset here, and the following lines set the drop button's own
    // states.
    e.SetTexture(0, &dropButton);
    e.TextureColor.States[FW_STATE_NORMAL] = 0x96FFFFFF;
    e.TextureColor.States[FW_STATE_DISABLED] = 0x46FFFFFF;
    e.TextureColor.States[FW_STATE_FOCUS] = 0xC8FFFFFF;
    e.TextureColor.States[FW_STATE_PRESSED] = 0xFF969696;
    SetDefaultElement(FW_CONTROL_COMBOBOX, 1, &e);
    // Rows 2 and 3 start fresh from DefaultRow, and row 2 has black text.
    e = DefaultRow(R(13, 123, 241, 160), true, kTopLeft, 0xFFFFFFFF, 0xFF000000);
    SetDefaultElement(FW_CONTROL_COMBOBOX, 2, &e);
    e = DefaultRow(R(12, 163, 239, 183), true, kTopLeft);
    SetDefaultElement(FW_CONTROL_COMBOBOX, 3, &e);

    // Slider row 0 is the track and row 1 is the button, which uses plain default colours.
    e = DefaultRow(R(1, 187, 93, 228), true, kTopLeft);
    e.TextureColor.States[FW_STATE_NORMAL] = 0x96FFFFFF;
    e.TextureColor.States[FW_STATE_FOCUS] = 0xC8FFFFFF;
    e.TextureColor.States[FW_STATE_DISABLED] = 0x46FFFFFF;
    SetDefaultElement(FW_CONTROL_SLIDER, 0, &e);
    e = DefaultRow(R(151, 193, 192, 234), true, kTopLeft);
    SetDefaultElement(FW_CONTROL_SLIDER, 1, &e);

    const RECT scrollBar[4] = {R(196, 212, 218, 223), R(196, 192, 218, 212), R(196, 223, 218, 244),
                               R(220, 192, 238, 234)};
    // Four scroll-bar rows. Rows 0 to 2 get an opaque grey when disabled; row 3 (i = 3) keeps the
    // default disabled colour.
    for (UINT i = 0; i < 4; ++i) {
        e = DefaultRow(scrollBar[i], true, kTopLeft);
        if (i < 3) e.TextureColor.States[FW_STATE_DISABLED] = 0xFFC8C8C8;
        SetDefaultElement(FW_CONTROL_SCROLLBAR, i, &e);
    }

    // The edit boxes' rows (their control types exist, their classes do not).
    const RECT editBox[9] = {R(14, 90, 241, 113), R(8, 82, 14, 90),     R(14, 82, 241, 90),
                             R(241, 82, 246, 90), R(8, 90, 14, 113),    R(241, 90, 246, 113),
                             R(8, 113, 14, 121),  R(14, 113, 241, 121), R(241, 113, 246, 121)};
    // The edit box and the IME edit box share these nine rows at the same indices.
    for (UINT i = 0; i < 9; ++i) {
        e = DefaultRow(editBox[i], true, kTopLeft, 0xFFFFFFFF, 0xFF000000);
        SetDefaultElement(FW_CONTROL_EDITBOX, i, &e);
        SetDefaultElement(FW_CONTROL_IMEEDITBOX, i, &e);
    }
    // Only the IME edit box gets a tenth row, at index 9.
    e = DefaultRow(R(0, 0, 136, 54), true, kCentred, 0xFFFFFFFF, 0xFF000000);
    SetDefaultElement(FW_CONTROL_IMEEDITBOX, 9, &e);

    // List box row 0 is the box with black text; row 1 is a fresh row with the default white text.
    e = DefaultRow(R(13, 123, 241, 160), true, kTopLeft, 0xFFFFFFFF, 0xFF000000);
    SetDefaultElement(FW_CONTROL_LISTBOX, 0, &e);
    e = DefaultRow(R(16, 166, 240, 183), true, kTopLeft);
    SetDefaultElement(FW_CONTROL_LISTBOX, 1, &e);
}

// --- the resource manager --------------------------------------------------------------------

CFWDialogResourceManager::CFWDialogResourceManager()
    : m_pStateBlock(nullptr), m_pSprite(nullptr), m_pd3dDevice(nullptr) {}

// Dialogs are detached first. After that, each cached node's D3D object is released before the
// node itself is deleted, and the sprite and state block are released last.
CFWDialogResourceManager::~CFWDialogResourceManager() {
    // Dialogs that outlive the manager must not reach back into it.
    for (int i = 0; i < m_Dialogs.GetSize(); ++i) m_Dialogs[i]->m_pManager = nullptr;
    m_Dialogs.RemoveAll();
    for (int i = 0; i < m_FontCache.GetSize(); ++i) {
        SAFE_RELEASE(m_FontCache[i]->pFont);
        delete m_FontCache[i];
    }
    m_FontCache.RemoveAll();
    for (int i = 0; i < m_TextureCache.GetSize(); ++i) {
        SAFE_RELEASE(m_TextureCache[i]->pTexture);
        delete m_TextureCache[i];
    }
    m_TextureCache.RemoveAll();
    SAFE_RELEASE(m_pSprite);
    SAFE_RELEASE(m_pStateBlock);
}

// Ignores every message and always returns false, so no message is ever reported as handled here.
bool CFWDialogResourceManager::MsgProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) {
    (void)hWnd;
    (void)uMsg;
    (void)wParam;
    (void)lParam;
    return false;
}

// Stores the device and rebuilds each cached font and texture in index order. The first failure
// returns at once, which leaves the later entries and the sprite uncreated.
HRESULT CFWDialogResourceManager::OnCreateDevice(IDirect3DDevice9* pd3dDevice) {
    HRESULT hr = S_OK;
    m_pd3dDevice = pd3dDevice;
    for (int i = 0; i < m_FontCache.GetSize(); ++i) {
        hr = CreateFont(static_cast<UINT>(i));
        if (FAILED(hr)) return hr;
    }
    for (int i = 0; i < m_TextureCache.GetSize(); ++i) {
        hr = CreateTexture(static_cast<UINT>(i));
        if (FAILED(hr)) return hr;
    }
    // An old sprite is released before a new one is made, so calling this twice does not leave the
    // first sprite behind.
    SAFE_RELEASE(m_pSprite);
    hr = D3DXCreateSprite(pd3dDevice, &m_pSprite);
    if (FAILED(hr)) return FWTrace(__FILE__, __LINE__, hr, L"D3DXCreateSprite", false);
    return S_OK;
}

// Fonts and the sprite are reset first; then the state block is rebuilt on the resolved device.
HRESULT CFWDialogResourceManager::OnResetDevice() {
    for (int i = 0; i < m_FontCache.GetSize(); ++i)
        if (m_FontCache[i]->pFont != nullptr) m_FontCache[i]->pFont->OnResetDevice();
    if (m_pSprite != nullptr) m_pSprite->OnResetDevice();

    // The state block belongs to the manager's device (else the host's: the
    // framework's device in the program).
    IDirect3DDevice9* pd3dDevice = m_pd3dDevice != nullptr ? m_pd3dDevice : GetHostD3DDevice();
    // With neither the manager's device nor the host's, there is nothing to record state from.
    if (pd3dDevice == nullptr)
        return FWTrace(__FILE__, __LINE__, E_FAIL, L"CFWDialogResourceManager::OnResetDevice", true);
    // Any previous block is released first, so repeated resets replace it rather than keep two.
    SAFE_RELEASE(m_pStateBlock);
    HRESULT hr = pd3dDevice->CreateStateBlock(D3DSBT_ALL, &m_pStateBlock);
    if (FAILED(hr))
        return FWTrace(__FILE__, __LINE__, hr, L"pd3dDevice->CreateStateBlock( D3DSBT_ALL, &m_pStateBlock )", true);
    return S_OK;
}

// Mirrors OnResetDevice: fonts and the sprite are told the device is lost, and the state block is
// dropped until the next reset.
void CFWDialogResourceManager::OnLostDevice() {
    for (int i = 0; i < m_FontCache.GetSize(); ++i)
        if (m_FontCache[i]->pFont != nullptr) m_FontCache[i]->pFont->OnLostDevice();
    if (m_pSprite != nullptr) m_pSprite->OnLostDevice();
    SAFE_RELEASE(m_pStateBlock);
}

// Clearing the device means later AddFont and AddTexture calls only record nodes. The nodes are
// kept without their D3D objects so that OnCreateDevice can rebuild them.
void CFWDialogResourceManager::OnDestroyDevice() {
    m_pd3dDevice = nullptr;
    for (int i = 0; i < m_FontCache.GetSize(); ++i) SAFE_RELEASE(m_FontCache[i]->pFont);
    for (int i = 0; i < m_TextureCache.GetSize(); ++i) SAFE_RELEASE(m_TextureCache[i]->pTexture);
    SAFE_RELEASE(m_pSprite);
}

namespace {

// Whether a cached name matches the requested one: equal ignoring case over
// the requested name's length (so "Arial" finds "Arial Black"). An empty name
// matches only an empty one: over zero characters every name would match.
bool NameMatches(const wchar_t* cached, const wchar_t* requested) {
    // The length is capped at FW_GUI_NAME_CCH, the size of the cached name buffers.
    const size_t n = wcsnlen(requested, FW_GUI_NAME_CCH);
    if (n == 0) return cached[0] == L'\0';
    return wcsnicmp_portable(cached, requested, n) == 0;
}

// Appends a filled node to a cache: its index, or -1 (the node deleted) when
// out of memory.
template <typename Node>
int AppendNode(CGrowableArray<Node*>& cache, Node* pNode) {
    // On failure the node is deleted here, so callers never free it themselves.
    if (FAILED(cache.Add(pNode))) {
        delete pNode;
        return -1;
    }
    return cache.GetSize() - 1;
}

}  // namespace

// Returns the index of an existing node with a matching name, height and weight. Otherwise it
// appends a node and creates its font at once if a device is present. A null name is treated as
// the empty name. The result is -1 when out of memory.
int CFWDialogResourceManager::AddFont(const wchar_t* strFaceName, LONG height, LONG weight) {
    if (strFaceName == nullptr) strFaceName = L"";
    for (int i = 0; i < m_FontCache.GetSize(); ++i) {
        const FWFontNode* pNode = m_FontCache[i];
        if (NameMatches(pNode->strFace, strFaceName) && pNode->nHeight == height && pNode->nWeight == weight) return i;
    }
    FWFontNode* pNode = new (std::nothrow) FWFontNode();
    if (pNode == nullptr) return -1;
    // Copies at most FW_GUI_NAME_CCH - 1 characters, so a longer face name is stored shortened.
    StringCchCopyNW(pNode->strFace, FW_GUI_NAME_CCH, strFaceName, FW_GUI_NAME_CCH - 1);
    pNode->nHeight = height;
    pNode->nWeight = weight;
    const int iFont = AppendNode(m_FontCache, pNode);
    // A failure is traced by the creation and leaves the node without a font.
    if (iFont >= 0 && m_pd3dDevice != nullptr) CreateFont(static_cast<UINT>(iFont));
    return iFont;
}

// Only nodes loaded from files are candidates, so a resource texture with the same name is never
// returned here. A null name becomes the empty name, which CreateTexture leaves without a texture.
int CFWDialogResourceManager::AddTexture(const wchar_t* strFilename) {
    if (strFilename == nullptr) strFilename = L"";
    for (int i = 0; i < m_TextureCache.GetSize(); ++i) {
        const FWTextureNode* pNode = m_TextureCache[i];
        if (pNode->bFileSource && NameMatches(pNode->strFilename, strFilename)) return i;
    }
    FWTextureNode* pNode = new (std::nothrow) FWTextureNode();
    if (pNode == nullptr) return -1;
    pNode->bFileSource = true;
    StringCchCopyNW(pNode->strFilename, FW_GUI_NAME_CCH, strFilename, FW_GUI_NAME_CCH - 1);
    const int iTexture = AppendNode(m_TextureCache, pNode);
    if (iTexture >= 0 && m_pd3dDevice != nullptr) CreateTexture(static_cast<UINT>(iTexture));
    return iTexture;
}

int CFWDialogResourceManager::AddTexture(const wchar_t* strResourceName, HMODULE hResourceModule) {
    const uintptr_t value = reinterpret_cast<uintptr_t>(strResourceName);
    // Uses the Win32 resource convention: a pointer value of 0xFFFF or below is an integer
    // resource ID, and a larger value points to a name.
    const bool bNamed = value > 0xFFFF;
    for (int i = 0; i < m_TextureCache.GetSize(); ++i) {
        const FWTextureNode* pNode = m_TextureCache[i];
        // A match needs a resource node from the same module; file nodes are skipped.
        if (pNode->bFileSource || pNode->hResourceModule != hResourceModule) continue;
        if (bNamed ? NameMatches(pNode->strFilename, strResourceName) : pNode->nResourceID == static_cast<int>(value))
            return i;
    }
    FWTextureNode* pNode = new (std::nothrow) FWTextureNode();
    if (pNode == nullptr) return -1;
    pNode->hResourceModule = hResourceModule;
    if (bNamed) {
        // An ID of 0 marks a named resource. CreateTexture loads by strFilename whenever
        // nResourceID is 0.
        pNode->nResourceID = 0;
        StringCchCopyNW(pNode->strFilename, FW_GUI_NAME_CCH, strResourceName, FW_GUI_NAME_CCH - 1);
    } else {
        pNode->nResourceID = static_cast<int>(value);
    }
    const int iTexture = AppendNode(m_TextureCache, pNode);
    if (iTexture >= 0 && m_pd3dDevice != nullptr) CreateTexture(static_cast<UINT>(iTexture));
    return iTexture;
}

// Requires a valid index and a device that has been set. The old font is released first so that
// recreating it does not keep two.
HRESULT CFWDialogResourceManager::CreateFont(UINT iFont) {
    FWFontNode* pFontNode = m_FontCache.GetAt(static_cast<int>(iFont));
    SAFE_RELEASE(pFontNode->pFont);
    // Uses width 0 and one mip level, not italic, with the node's height, weight and face.
    const HRESULT hr = D3DXCreateFont(m_pd3dDevice, pFontNode->nHeight, 0, static_cast<UINT>(pFontNode->nWeight), 1,
                                      FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                      DEFAULT_PITCH | FF_DONTCARE, pFontNode->strFace, &pFontNode->pFont);
    if (FAILED(hr))
        return FWTrace(__FILE__, __LINE__, hr,
                       L"D3DXCreateFont( m_pd3dDevice, pFontNode->nHeight, 0, pFontNode->nWeight, 1, FALSE, "
                       L"DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "
                       L"pFontNode->strFace, &pFontNode->pFont )",
                       true);
    return S_OK;
}

// Loads a node from one of three sources: a file found through the media search, the built-in
// image, or a module resource. On success it records the loaded width and height.
HRESULT CFWDialogResourceManager::CreateTexture(UINT iTexture) {
    FWTextureNode* pNode = m_TextureCache.GetAt(static_cast<int>(iTexture));
    SAFE_RELEASE(pNode->pTexture);
    D3DXIMAGE_INFO info{};
    HRESULT hr;
    if (pNode->bFileSource) {
        // An empty file name gives a node without a texture and still returns S_OK; its width and
        // height are left unchanged.
        if (pNode->strFilename[0] == 0) return S_OK;
        static wchar_t strPath[MAX_PATH];  // one thread; keeps a large path off the stack
        hr = FWFindMediaFileCch(strPath, MAX_PATH, pNode->strFilename);
        if (FAILED(hr)) return DXTrace(__FILE__, __LINE__, hr, L"FWFindMediaFileCch", false);
        hr = D3DXCreateTextureFromFileEx(m_pd3dDevice, strPath, D3DX_DEFAULT, D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN,
                                         D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0, &info, nullptr,
                                         &pNode->pTexture);
        // A file that is there but does not decode is the loader's failure
        // (a device-object failure to the program), not a missing medium.
        if (FAILED(hr)) return DXTrace(__FILE__, __LINE__, hr, L"D3DXCreateTextureFromFileEx", false);
    } else if (pNode->hResourceModule == FWBuiltInImageModule() && pNode->nResourceID == 0xFFFF) {
        // The built-in image module with ID 0xFFFF is loaded from the embedded DDS data in memory,
        // not from a module resource.
        hr = D3DXCreateTextureFromFileInMemoryEx(m_pd3dDevice, FWDefaultControlImageDds(),
                                                 static_cast<UINT>(FWDefaultControlImageDdsSize()), D3DX_DEFAULT,
                                                 D3DX_DEFAULT, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                 D3DX_DEFAULT, 0, &info, nullptr, &pNode->pTexture);
        if (FAILED(hr)) return DXTrace(__FILE__, __LINE__, hr, L"D3DXCreateTextureFromFileInMemoryEx", false);
    } else {
        // A nonzero ID is passed as an integer resource; otherwise the stored name is used.
        const wchar_t* resource = pNode->nResourceID != 0
                                      ? FWMakeIntResource(static_cast<uintptr_t>(pNode->nResourceID))
                                      : pNode->strFilename;
        hr = D3DXCreateTextureFromResourceEx(m_pd3dDevice, pNode->hResourceModule, resource, D3DX_DEFAULT, D3DX_DEFAULT,
                                             1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED, D3DX_DEFAULT, D3DX_DEFAULT, 0,
                                             &info, nullptr, &pNode->pTexture);
        if (FAILED(hr)) return DXTrace(__FILE__, __LINE__, hr, L"D3DXCreateTextureFromResourceEx", false);
    }
    // Width and height are only written after a successful load.
    pNode->dwWidth = info.Width;
    pNode->dwHeight = info.Height;
    return S_OK;
}

// --- the dialog ring ------------------------------------------------------------------------

bool CFWDialogResourceManager::RegisterDialog(CFWDialog* pDialog) {
    // A dialog that is already registered returns true without changing the ring.
    if (m_Dialogs.Contains(pDialog)) return true;
    if (FAILED(m_Dialogs.Add(pDialog))) return false;
    const int n = m_Dialogs.GetSize();
    // The previous last dialog now points to the new one, and the new one points to the first.
    // Example: with A and B registered, adding C gives B→C and C→A. A single dialog points to
    // itself.
    if (n > 1) m_Dialogs[n - 2]->SetNextDialog(pDialog);
    m_Dialogs[n - 1]->SetNextDialog(m_Dialogs[0]);
    return true;
}

void CFWDialogResourceManager::UnregisterDialog(CFWDialog* pDialog) {
    // An unknown dialog is ignored.
    const int i = m_Dialogs.IndexOf(pDialog);
    if (i < 0) return;
    m_Dialogs.Remove(i);
    pDialog->SetNextDialog(nullptr);  // out of the ring: linked to itself
    const int n = m_Dialogs.GetSize();
    // Once the last dialog is gone, nothing is left to relink.
    if (n == 0) return;
    // After the removal, index i holds the successor, and i == n means the removed dialog was
    // last. Example with A, B, C: removing B (i = 1) links A→C. Removing C (i = 2 == n) links B→A.
    // Removing A (i = 0) links C→B.
    CFWDialog* pPrev = m_Dialogs[i == 0 ? n - 1 : i - 1];
    CFWDialog* pNext = m_Dialogs[i == n ? 0 : i];
    pPrev->SetNextDialog(pNext);
}

void CFWDialogResourceManager::EnableKeyboardInputForAllDialogs() {
    for (int i = 0; i < m_Dialogs.GetSize(); ++i) m_Dialogs[i]->EnableKeyboardInput(true);
}
