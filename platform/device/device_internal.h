// Entry points between the parts of the device layer.
#pragma once

#include "platform/device/device.h"

namespace platform_detail {

// The adapter object of the selected script (null when none is selected).
IDirect3D9* CreateScriptedDirect3D();
// The adapter object of this machine's displays (null when there is no
// display or no OpenGL 3.3).
IDirect3D9* CreateSystemDirect3D();

// GetDisplayDesktopSize of the selected script / of this machine's displays.
bool ScriptedDisplayDesktopSize(const char* deviceName, UINT* width, UINT* height);
bool SystemDisplayDesktopSize(const char* deviceName, UINT* width, UINT* height);

}  // namespace platform_detail
