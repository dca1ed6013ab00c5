// The entry of the device layer: the adapter object of the script or of the
// system, and the performance markers.
#include "platform/device/device.h"

#include "platform/device/device_internal.h"

IDirect3D9* Direct3DCreate9(UINT sdkVersion) {
    if ((sdkVersion & ~D3D_SDK_DEBUG_INFO) != D3D_SDK_VERSION) return nullptr;
    if (PlatformUsingScriptedSystem()) return platform_detail::CreateScriptedDirect3D();
    return platform_detail::CreateSystemDirect3D();
}

bool GetDisplayDesktopSize(const char* deviceName, UINT* width, UINT* height) {
    if (width == nullptr || height == nullptr) return false;
    *width = *height = 0;
    if (deviceName == nullptr) return false;
    if (PlatformUsingScriptedSystem()) return platform_detail::ScriptedDisplayDesktopSize(deviceName, width, height);
    return platform_detail::SystemDisplayDesktopSize(deviceName, width, height);
}
