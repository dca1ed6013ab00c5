// What the units of the GUI toolkit share and nobody else needs.
#pragma once

#include "common/gui/fwgui.h"

namespace fw_detail {

// The toolkit's clock: the host's time (through the dialog's manager), unless
// a test replaced it (common/gui/fwgui_testsupport.h).
double GuiTime(CFWDialog* pDialog);

// The host's window (through the dialog's manager), null when there is none.
HWND GuiWindow(CFWDialog* pDialog);

// The mouse capture for the host's window, taken by a pressed control.
void GuiCaptureMouse(CFWDialog* pDialog);
void GuiReleaseMouse(CFWDialog* pDialog);

// Blend rate of button-like controls: colours jump when pressed.
inline float PressBlendRate(UINT iState) { return iState == FW_STATE_PRESSED ? 0.0f : 0.8f; }

// Where a button-like face is drawn in a state: pushed down-right when
// pressed, lifted up-left under the mouse.
inline RECT PressFaceRect(RECT rc, UINT iState) {
    if (iState == FW_STATE_PRESSED)
        OffsetRect(&rc, 1, 2);
    else if (iState == FW_STATE_MOUSEOVER)
        OffsetRect(&rc, -1, -2);
    return rc;
}

}  // namespace fw_detail
