// What the units of the GUI toolkit share and nobody else needs.
#pragma once

#include "common/fwgui.h"

namespace fw_detail {

// The toolkit's clock: the framework's time, unless a test replaced it
// (common/fwgui_testsupport.h).
double GuiTime();

// The mouse capture for the framework's window, taken by a pressed control.
void GuiCaptureMouse();
void GuiReleaseMouse();

}  // namespace fw_detail
