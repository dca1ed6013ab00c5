// The framework's entries to enumeration and matching without a window: the
// framework's adapter object, and the desktop resolution of an adapter.
#include "common/enumeration/device_enumeration.h"
#include "fw_fixture.h"

namespace {

// Before FWInit there is no adapter object, so matching reports FWERR_NOCOMPATIBLEDEVICES; a null
// output pointer is refused first with E_INVALIDARG.
TEST_F(FWTest, MatchingWithoutAnAdapterObjectFindsNoCompatibleDevices) {
    FWDeviceSettings out{};
    EXPECT_EQ(FWFindValidDeviceSettings(&out), FWERR_NOCOMPATIBLEDEVICES);
    EXPECT_EQ(FWFindValidDeviceSettings(nullptr), E_INVALIDARG);
}

TEST_F(FWTest, EnumerationRunsOnTheAdapterObjectItIsGiven) {
    CD3DEnumeration enumeration;
    // Before init FWGetD3DObject yields no object, and Enumerate answers that with
    // FWERR_NODIRECT3D.
    EXPECT_EQ(enumeration.Enumerate(FWGetD3DObject(), FWGetHWNDFocus()), FWERR_NODIRECT3D)
        << "before init there is none";

    ASSERT_EQ(FWInit(), S_OK);
    ASSERT_EQ(enumeration.Enumerate(FWGetD3DObject(), FWGetHWNDFocus()), S_OK);
    // The typical scripted system has one adapter, so ordinal 0 must carry a HAL device and an
    // X8R8G8B8 settings combo.
    ASSERT_EQ(enumeration.GetAdapterInfoList()->GetSize(), 1);
    EXPECT_NE(enumeration.GetDeviceInfo(0, D3DDEVTYPE_HAL), nullptr);
    EXPECT_NE(enumeration.GetDeviceSettingsCombo(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, TRUE), nullptr);
}

TEST_F(FWTest, DesktopResolutionOfAnAdapterComesFromItsDisplay) {
    ScriptedSystem script = MakeTypicalScriptedSystem();
    // The second adapter copies the first and differs only in its device name and a 1600 x 1200
    // desktop at 75 Hz.
    ScriptedAdapter second = script.adapters[0];
    second.deviceName = "DISPLAY2";
    second.desktop = {1600, 1200, 75, D3DFMT_X8R8G8B8};
    script.adapters.push_back(second);
    UseScript(script);
    ASSERT_EQ(FWInit(), S_OK);
    FWPrepareEnumeration(true);

    struct {
        UINT ordinal, width, height;
    } const cases[] = {{0, 1280, 1024}, {1, 1600, 1200}, {2, 0, 0}};
    for (const auto& c : cases) {
        // Starting from 99 shows that the call writes both outputs, even zeros for an unknown
        // ordinal.
        UINT width = 99, height = 99;
        FWGetDesktopResolution(c.ordinal, &width, &height);
        EXPECT_EQ(width, c.width) << "adapter " << c.ordinal;
        EXPECT_EQ(height, c.height) << "adapter " << c.ordinal;
    }

    // The platform's lookup by device name.
    UINT width = 0, height = 0;
    EXPECT_TRUE(GetDisplayDesktopSize("DISPLAY2", &width, &height));
    EXPECT_EQ(width, 1600u);
    // An unknown device name returns false and overwrites the 1600 left by the previous lookup
    // with 0.
    EXPECT_FALSE(GetDisplayDesktopSize("DISPLAY9", &width, &height));
    EXPECT_EQ(width, 0u);
}

}  // namespace
