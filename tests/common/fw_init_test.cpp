// Framework initialisation: the command line, the result codes with their
// messages, exit codes and boxes, the error trace and the checked calls.
#include <cmath>
#include <functional>

#include "fw_fixture.h"

namespace {

// --- command line -------------------------------------------------------------------------

struct OptionCase {
    // Arguments after the program name; SetArgs puts the program name in front before handing them
    // to the platform.
    std::vector<std::wstring> args;
    const char* what;
    // Reads the field under test as a double, so int, bool and float getters share one expected
    // column.
    std::function<double()> read;
    double expected;
    // When null, the debug output must hold no "Unrecognized flag" line at all.
    const wchar_t* unrecognized;  // the text reported as unrecognised, or null
};

// gtest prints a case by its description reduced to letters, digits and underscores.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << ParamName(c.what); }

class FWCommandLineTest : public FWTest, public ::testing::WithParamInterface<OptionCase> {};

// Each overload wraps a getter on the global FWState. The read happens when the lambda runs, after
// FWInit has parsed the command line, not when the table is built. A bool getter becomes 1.0 or
// 0.0.
std::function<double()> Field(int (FWState::*getter)()) {
    return [getter] { return static_cast<double>((GetFWState().*getter)()); };
}
std::function<double()> Field(bool (FWState::*getter)()) {
    return [getter] { return (GetFWState().*getter)() ? 1.0 : 0.0; };
}
std::function<double()> Field(float (FWState::*getter)()) {
    return [getter] { return static_cast<double>((GetFWState().*getter)()); };
}

TEST_P(FWCommandLineTest, AppliesOptionOrReportsIt) {
    const OptionCase& c = GetParam();
    SetArgs(c.args);
    // The first FWInit argument asks for the command line to be parsed;
    // CommandLineIsReadOnlyWhenAsked shows false skipping it.
    ASSERT_EQ(FWInit(true, true, true, true), S_OK);

    // The tolerance covers float getters: 0.0333f widened to double is not exactly 0.0333.
    EXPECT_NEAR(c.read(), c.expected, 1e-6) << c.what;
    if (c.unrecognized != nullptr) {
        // The report names the rejected text as given, for example "-windowedx" or "-bogus".
        EXPECT_NE(DebugText().find(std::wstring(L"Unrecognized flag: ") + c.unrecognized), std::wstring::npos)
            << "debug output: " << WideToUtf8(DebugText());
    } else {
        EXPECT_EQ(DebugText().find(L"Unrecognized flag"), std::wstring::npos) << WideToUtf8(DebugText());
    }
}

// The rules these cases show: the option sign is '-' or '/', names ignore case, a value follows
// ':', and an argument is cut at the first blank or tab. An option that needs a value but has none
// is reported and keeps its default: -1 for the adapter and start positions, 0 for sizes, vsync
// and the quit frame. "-height:" with nothing after the colon is accepted and gives 0. A bare
// "-constantframetime" turns the switch on with 0.0333 per frame.
const OptionCase kOptionCases[] = {
    {{L"-adapter:1"}, "adapter", Field(&FWState::GetOverrideAdapterOrdinal), 1, nullptr},
    {{L"-adapter"}, "adapter without value", Field(&FWState::GetOverrideAdapterOrdinal), -1, L"-adapter"},
    {{L"-ADAPTER:2"}, "adapter, upper case", Field(&FWState::GetOverrideAdapterOrdinal), 2, nullptr},
    {{L"/Adapter:3"}, "adapter with slash", Field(&FWState::GetOverrideAdapterOrdinal), 3, nullptr},
    {{L"adapter:1"}, "no option sign", Field(&FWState::GetOverrideAdapterOrdinal), -1, L"adapter:1"},
    {{L"-windowed"}, "windowed", Field(&FWState::GetOverrideWindowed), 1, nullptr},
    {{L"/WINDOWED"}, "windowed, slash and upper case", Field(&FWState::GetOverrideWindowed), 1, nullptr},
    {{L"-windowedx"}, "windowedx", Field(&FWState::GetOverrideWindowed), 0, L"-windowedx"},
    {{L"-fullscreen"}, "fullscreen", Field(&FWState::GetOverrideFullScreen), 1, nullptr},
    {{L"-forcehal"}, "forcehal", Field(&FWState::GetOverrideForceHAL), 1, nullptr},
    {{L"-forceref"}, "forceref", Field(&FWState::GetOverrideForceREF), 1, nullptr},
    {{L"-forcepurehwvp"}, "forcepurehwvp", Field(&FWState::GetOverrideForcePureHWVP), 1, nullptr},
    {{L"-forcehwvp"}, "forcehwvp", Field(&FWState::GetOverrideForceHWVP), 1, nullptr},
    {{L"-forceswvp"}, "forceswvp", Field(&FWState::GetOverrideForceSWVP), 1, nullptr},
    {{L"-forcevsync:1"}, "forcevsync 1", Field(&FWState::GetOverrideForceVsync), 1, nullptr},
    {{L"-forcevsync:2"}, "forcevsync 2", Field(&FWState::GetOverrideForceVsync), 2, nullptr},
    {{L"-forcevsync:0"}, "forcevsync 0", Field(&FWState::GetOverrideForceVsync), 0, nullptr},
    {{L"-forcevsync"}, "forcevsync without value", Field(&FWState::GetOverrideForceVsync), 0, L"-forcevsync"},
    {{L"-width:800"}, "width", Field(&FWState::GetOverrideWidth), 800, nullptr},
    {{L"-width"}, "width without value", Field(&FWState::GetOverrideWidth), 0, L"-width"},
    {{L"-width:800 junk"}, "width cut at the blank", Field(&FWState::GetOverrideWidth), 800, nullptr},
    {{L"-height:600"}, "height", Field(&FWState::GetOverrideHeight), 600, nullptr},
    {{L"-height:"}, "height with empty value", Field(&FWState::GetOverrideHeight), 0, nullptr},
    {{L"-startx:10"}, "startx", Field(&FWState::GetOverrideStartX), 10, nullptr},
    {{L"-startx"}, "startx without value", Field(&FWState::GetOverrideStartX), -1, L"-startx"},
    {{L"-starty:-20"}, "starty", Field(&FWState::GetOverrideStartY), -20, nullptr},
    {{L"-constantframetime"}, "constantframetime default", Field(&FWState::GetTimePerFrame), 0.0333, nullptr},
    {{L"-constantframetime:0.5"}, "constantframetime value", Field(&FWState::GetTimePerFrame), 0.5, nullptr},
    {{L"-constantframetime"}, "constantframetime switch", Field(&FWState::GetConstantFrameTime), 1, nullptr},
    {{L"-quitafterframe:10"}, "quitafterframe", Field(&FWState::GetOverrideQuitAfterFrame), 10, nullptr},
    {{L"-quitafterframe"},
     "quitafterframe without value",
     Field(&FWState::GetOverrideQuitAfterFrame),
     0,
     L"-quitafterframe"},
    {{L"-noerrormsgboxes"}, "noerrormsgboxes", Field(&FWState::GetShowMsgBoxOnError), 0, nullptr},
    {{L"-NoStats"}, "nostats", Field(&FWState::GetNoStats), 1, nullptr},
    {{L"-relaunchmce"}, "relaunchmce", Field(&FWState::GetOverrideRelaunchMCE), 1, nullptr},
    {{L"-automation"}, "automation", Field(&FWState::GetAutomation), 1, nullptr},
    {{L"-bogus\tmore"}, "unknown option cut at the tab", Field(&FWState::GetOverrideWindowed), 0, L"-bogus"},
    {{L"-windowed", L"-adapter:4", L"-width:1024"},
     "several arguments",
     Field(&FWState::GetOverrideAdapterOrdinal),
     4,
     nullptr},
};

// The suffix of each test name comes from the description, so "width cut at the blank" becomes
// width_cut_at_the_blank.
INSTANTIATE_TEST_SUITE_P(Options, FWCommandLineTest, ::testing::ValuesIn(kOptionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& info) { return ParamName(info.param.what); });

// The three vertex processing overrides are separate flags, so giving all of them sets all three
// rather than letting the last one win.
TEST_F(FWTest, CommandLineKeepsEveryVertexProcessingOptionGiven) {
    SetArgs({L"-forceswvp", L"-forcehwvp", L"-forcepurehwvp"});
    ASSERT_EQ(FWInit(), S_OK);
    FWState& s = GetFWState();
    EXPECT_TRUE(s.GetOverrideForceSWVP());
    EXPECT_TRUE(s.GetOverrideForceHWVP());
    EXPECT_TRUE(s.GetOverrideForcePureHWVP());
}

// With parsing off, neither the adapter override nor the unknown option is noticed.
TEST_F(FWTest, CommandLineIsReadOnlyWhenAsked) {
    SetArgs({L"-adapter:1", L"-bogus"});
    ASSERT_EQ(FWInit(false, true, true, true), S_OK);
    EXPECT_EQ(GetFWState().GetOverrideAdapterOrdinal(), -1);
    EXPECT_EQ(DebugText().find(L"Unrecognized flag"), std::wstring::npos);
}

TEST_F(FWTest, ConstantFrameTimeFromTheCommandLineCannotBeUndone) {
    SetArgs({L"-constantframetime"});
    ASSERT_EQ(FWInit(), S_OK);
    FWSetConstantFrameTime(false, 1.0f);
    EXPECT_TRUE(GetFWState().GetConstantFrameTime());
    EXPECT_FLOAT_EQ(GetFWState().GetTimePerFrame(), 0.0333f);

    // Without the option the call decides.
    FWTestResetState();
    // After the reset no option has been parsed, so the call's switch and 0.25 are stored as
    // given.
    FWSetConstantFrameTime(true, 0.25f);
    EXPECT_TRUE(GetFWState().GetConstantFrameTime());
    EXPECT_FLOAT_EQ(GetFWState().GetTimePerFrame(), 0.25f);
}

// The values a reset state holds before any FWInit.
TEST_F(FWTest, FreshStateHasTheDocumentedDefaults) {
    FWState& s = GetFWState();
    EXPECT_EQ(s.GetOverrideAdapterOrdinal(), -1);
    EXPECT_EQ(s.GetOverrideStartX(), -1);
    EXPECT_EQ(s.GetOverrideStartY(), -1);
    EXPECT_EQ(s.GetOverrideForceVsync(), 0);
    EXPECT_TRUE(s.GetAutoChangeAdapter());
    EXPECT_TRUE(s.GetShowMsgBoxOnError());
    EXPECT_TRUE(s.GetAllowShortcutKeysWhenWindowed());
    EXPECT_FALSE(s.GetAllowShortcutKeysWhenFullscreen());
    EXPECT_TRUE(FWIsActive());
    EXPECT_TRUE(s.GetCallDefWindowProc());
    EXPECT_EQ(FWGetExitCode(), 0);
    EXPECT_FALSE(FWIsWindowed());
    EXPECT_EQ(FWGetD3DDevice(), nullptr);
    // Thread safety is on by default.
    EXPECT_TRUE(g_bFWThreadSafe.load());
    FWDeviceSettings zero{};
    FWDeviceSettings settings = FWGetDeviceSettings();
    // Compared byte by byte with a value-initialised struct: no device settings are stored yet.
    EXPECT_EQ(std::memcmp(&settings, &zero, sizeof(zero)), 0);
}

// --- result codes -------------------------------------------------------------------------

struct ErrorCase {
    HRESULT hr;
    int exitCode;
    // Null means the code shows no box.
    const wchar_t* message;  // null: no box
};

// gtest prints a case by the code's symbolic name from DXGetErrorString.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << WideToUtf8(DXGetErrorString(c.hr)); }

class FWErrorDisplayTest : public FWTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(FWErrorDisplayTest, StoresExitCodeAndShowsMessage) {
    const ErrorCase& c = GetParam();
    std::wstring expected = c.message != nullptr ? c.message : L"";
    // FWERR_NOCOMPATIBLEDEVICES has another message on a remote session, so the expectation
    // follows the same IsRemoteSession check.
    if (c.hr == FWERR_NOCOMPATIBLEDEVICES && IsRemoteSession())
        expected = L"Direct3D does not work over a remote session.";

    // The call returns the code it is given, stores the exit code and, for codes with a message,
    // shows one error box.
    EXPECT_EQ(FWDisplayErrorMessage(c.hr), c.hr);
    EXPECT_EQ(FWGetExitCode(), c.exitCode);
    if (c.message == nullptr) {
        EXPECT_TRUE(Boxes().boxes.empty());
    } else {
        ASSERT_EQ(Boxes().boxes.size(), 1u);
        EXPECT_EQ(Boxes().boxes[0].text, expected);
        // With no window title yet, the box uses this default caption.
        EXPECT_EQ(Boxes().boxes[0].caption, L"3-D Application");  // no window title yet
        EXPECT_EQ(Boxes().boxes[0].type, MB_ICONERROR | MB_OK);
    }

    // With message boxes off only the exit code is stored.
    Boxes().boxes.clear();
    // The exit code is set back to 0 first, so the next check proves the silent path stores it
    // again.
    GetFWState().SetExitCode(0);
    GetFWState().SetShowMsgBoxOnError(false);
    FWDisplayErrorMessage(c.hr);
    EXPECT_EQ(FWGetExitCode(), c.exitCode);
    EXPECT_TRUE(Boxes().boxes.empty());
}

// The framework codes from FWERR_NODIRECT3D to FWERR_INCORRECTVERSION map to exit codes 2 to 10,
// each with its own message. FWERR_DEVICEREMOVED and the other codes here give exit code 1 and no
// box.
const ErrorCase kErrorCases[] = {
    {FWERR_NODIRECT3D, 2,
     L"Could not initialize Direct3D. You may want to check that the latest graphics drivers are correctly installed "
     L"on your system.  Also make sure that this program was compiled with header files that match the installed "
     L"graphics libraries."},
    {FWERR_NOCOMPATIBLEDEVICES, 3, L"Could not find any compatible Direct3D devices."},
    {FWERR_MEDIANOTFOUND, 4,
     L"Could not find required media. Ensure that the program's data folder is correctly installed."},
    {FWERR_NONZEROREFCOUNT, 5,
     L"The D3D device has a non-zero reference count, meaning some objects were not released."},
    {FWERR_CREATINGDEVICE, 6, L"Failed creating the Direct3D device."},
    {FWERR_RESETTINGDEVICE, 7, L"Failed resetting the Direct3D device."},
    {FWERR_CREATINGDEVICEOBJECTS, 8, L"Failed creating Direct3D device objects."},
    {FWERR_RESETTINGDEVICEOBJECTS, 9, L"Failed resetting Direct3D device objects."},
    {FWERR_INCORRECTVERSION, 10, L"Incorrect version of Direct3D and/or D3DX."},
    {FWERR_DEVICEREMOVED, 1, nullptr},
    {E_OUTOFMEMORY, 1, nullptr},
    {D3DERR_DEVICELOST, 1, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Codes, FWErrorDisplayTest, ::testing::ValuesIn(kErrorCases),
                         [](const ::testing::TestParamInfo<ErrorCase>& info) {
                             // For example FWERR_NODIRECT3D becomes the test suffix
                             // FWERR_NODIRECT3D; other characters turn into underscores.
                             return ParamName(WideToUtf8(DXGetErrorString(info.param.hr)));
                         });

// Names are looked up across the framework's own codes, device and helper library codes, system
// codes, a Win32 error wrapped in an HRESULT and an errno value.
TEST_F(FWTest, ErrorNamesCoverFrameworkDeviceAndSystemCodes) {
    const struct {
        HRESULT hr;
        const wchar_t* name;
    } cases[] = {
        {FWERR_NODIRECT3D, L"FWERR_NODIRECT3D"},
        {FWERR_DEVICEREMOVED, L"FWERR_DEVICEREMOVED"},
        {FWERR_INCORRECTVERSION, L"FWERR_INCORRECTVERSION"},
        {D3DERR_DEVICELOST, L"D3DERR_DEVICELOST"},
        {D3DERR_NOTAVAILABLE, L"D3DERR_NOTAVAILABLE"},
        {D3DXERR_INVALIDDATA, L"D3DXERR_INVALIDDATA"},
        {E_OUTOFMEMORY, L"E_OUTOFMEMORY"},
        {E_ACCESSDENIED, L"E_ACCESSDENIED"},
        {E_INVALIDARG, L"E_INVALIDARG"},
        {ERROR_CLASS_ALREADY_EXISTS_HR, L"ERROR_CLASS_ALREADY_EXISTS_HR"},
        {HRESULT_FROM_ERRNO(2), L"ENOENT"},
        {S_OK, L"S_OK"},
        {static_cast<HRESULT>(0x80001234u), L"Unknown"},
    };
    // Every named code must also have a non-empty description; a code outside the table is
    // "Unknown" with "Unknown error.".
    for (const auto& c : cases) {
        EXPECT_STREQ(DXGetErrorString(c.hr), c.name);
        EXPECT_NE(std::wstring(DXGetErrorDescription(c.hr)), L"") << WideToUtf8(c.name);
    }
    EXPECT_STREQ(DXGetErrorDescription(static_cast<HRESULT>(0x80001234u)), L"Unknown error.");
}

// --- trace ------------------------------------------------------------------------------------

TEST_F(FWTest, TraceWritesTheLineAndAsksInABox) {
    // FWTrace returns the code it is given. The debug line is "file(line): call hr=NAME (hex)",
    // and true asks in a Yes/No box, which the fixture answers with IDNO so no debugger is
    // entered.
    EXPECT_EQ(FWTrace("common/thing.cpp", 42, E_FAIL, L"DoThing( 1 )", true), E_FAIL);
    EXPECT_EQ(DebugText(), L"common/thing.cpp(42): DoThing( 1 ) hr=E_FAIL (0x80004005)\n");
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text,
              L"File: common/thing.cpp\nLine: 42\nError Code: E_FAIL (0x80004005)\nCalling: DoThing( 1 )\n"
              L"Do you want to debug the application?");
    EXPECT_EQ(Boxes().boxes[0].caption, L"Unexpected error encountered");
    EXPECT_EQ(Boxes().boxes[0].type, MB_YESNO | MB_ICONERROR);
}

TEST_F(FWTest, TraceWithoutMessageOrBox) {
    const HRESULT unknown = static_cast<HRESULT>(0x80001234u);
    // An empty call text leaves only "hr=" after the location, and false shows no box.
    EXPECT_EQ(FWTrace("x.cpp", 7, unknown, L"", false), unknown);
    EXPECT_EQ(DebugText(), L"x.cpp(7): hr=Unknown (0x80001234)\n");
    EXPECT_TRUE(Boxes().boxes.empty());

    // Without a file there is no location; the box has no "Calling" line.
    DebugText().clear();
    // A null file drops the "file(line): " prefix from the line and leaves the box's File field
    // empty; a null call text drops the "Calling" line.
    DXTrace(nullptr, 9, FWERR_MEDIANOTFOUND, nullptr, true);
    EXPECT_EQ(DebugText(), L"hr=FWERR_MEDIANOTFOUND (0x80040903)\n");
    ASSERT_EQ(Boxes().boxes.size(), 1u);
    EXPECT_EQ(Boxes().boxes[0].text,
              L"File: \nLine: 9\nError Code: FWERR_MEDIANOTFOUND (0x80040903)\nDo you want to debug the application?");
}

// The option stops the box only; the debug line is still written in full.
TEST_F(FWTest, NoErrorMessageBoxesSuppressesTraceBoxesButNotTheLine) {
    SetArgs({L"-noerrormsgboxes"});
    ASSERT_EQ(FWInit(), S_OK);
    FWTrace("f.cpp", 1, E_INVALIDARG, L"Call()", true);
    EXPECT_EQ(DebugText(), L"f.cpp(1): Call() hr=E_INVALIDARG (0x80070057)\n");
    EXPECT_TRUE(Boxes().boxes.empty());
}

// Returns its argument, so the checked-call macros see a chosen result and print this call's text.
HRESULT FailWith(HRESULT hr) { return hr; }

int g_stepsAfterCheck = 0;

// FW_CHECK traces a failed call and carries on, so both increments run; hr ends with the result of
// the last checked call, S_OK here.
HRESULT CheckedCallsCarryOn() {
    HRESULT hr;
    FW_CHECK(FailWith(E_OUTOFMEMORY));
    ++g_stepsAfterCheck;
    FW_CHECK(FailWith(S_OK));
    ++g_stepsAfterCheck;
    return hr;
}

// __LINE__ + 4 is the line of the FW_CHECK_RETURN call below, which the trace must name; the
// offset must follow if lines are added in between.
constexpr int kReturnLine = __LINE__ + 4;
HRESULT CheckedCallReturns() {
    HRESULT hr;
    ++g_stepsAfterCheck;
    // FW_CHECK_RETURN traces the failure and returns it at once, so the second increment never
    // runs.
    FW_CHECK_RETURN(FailWith(D3DERR_INVALIDCALL));
    ++g_stepsAfterCheck;
    return S_OK;
}

TEST_F(FWTest, CheckedCallsTraceFileLineAndCallText) {
    g_stepsAfterCheck = 0;
    EXPECT_EQ(CheckedCallsCarryOn(), S_OK);
    EXPECT_EQ(g_stepsAfterCheck, 2);
    EXPECT_NE(DebugText().find(L"FailWith(E_OUTOFMEMORY) hr=E_OUTOFMEMORY (0x8007000e)\n"), std::wstring::npos)
        << WideToUtf8(DebugText());
    // A successful checked call writes nothing to the debug output, and only the failed one shows
    // a box.
    EXPECT_EQ(DebugText().find(L"FailWith(S_OK)"), std::wstring::npos);
    EXPECT_EQ(Boxes().boxes.size(), 1u);

    DebugText().clear();
    g_stepsAfterCheck = 0;
    EXPECT_EQ(CheckedCallReturns(), D3DERR_INVALIDCALL);
    EXPECT_EQ(g_stepsAfterCheck, 1);
    // The trace names this test file through __FILE__, widened from UTF-8, and the line of the
    // failing check.
    std::wstring expected = Utf8ToWide(__FILE__) + L"(" + std::to_wstring(kReturnLine) +
                            L"): FailWith(D3DERR_INVALIDCALL) hr=D3DERR_INVALIDCALL (0x8876086c)\n";
    EXPECT_EQ(DebugText(), expected);
}

// The _AS forms trace the given text in place of the call's own text, and keep the same carry-on
// and return behaviour.
HRESULT CheckedCallsAsText(int* pSteps) {
    HRESULT hr;
    FW_CHECK_AS(FailWith(E_FAIL), L"m_Cube[k].Thing( 1 )");
    ++*pSteps;
    FW_CHECK_RETURN_AS(FailWith(E_OUTOFMEMORY), L"m_Cube[i].Other()");
    ++*pSteps;
    return S_OK;
}

TEST_F(FWTest, CheckedCallsAsTextTraceTheGivenTextInsteadOfTheCall) {
    int steps = 0;
    EXPECT_EQ(CheckedCallsAsText(&steps), E_OUTOFMEMORY);
    EXPECT_EQ(steps, 1);
    EXPECT_NE(DebugText().find(L"m_Cube[k].Thing( 1 ) hr=E_FAIL (0x80004005)\n"), std::wstring::npos);
    EXPECT_NE(DebugText().find(L"m_Cube[i].Other() hr=E_OUTOFMEMORY (0x8007000e)\n"), std::wstring::npos);
    EXPECT_EQ(DebugText().find(L"FailWith"), std::wstring::npos) << WideToUtf8(DebugText());
}

// FWOutputDebugString cuts its formatted text at 511 characters: 600 'x' come out as 511.
TEST_F(FWTest, DebugStringIsCutAt511Characters) {
    std::wstring longText(600, L'x');
    FWOutputDebugString(L"%s", longText.c_str());
    EXPECT_EQ(DebugText(), std::wstring(511, L'x'));
    DebugText().clear();
    // %s takes a wide string and %S a narrow one, both written out as wide text.
    FWOutputDebugString(L"%d-%s-%S", 7, L"wide", "narrow");
    EXPECT_EQ(DebugText(), L"7-wide-narrow");
}

// --- init failures and the order of the steps ----------------------------------------------

int g_createCalls = 0;
// Counts the calls and returns no object, so FWInit fails as if Direct3D were missing.
IDirect3D9* NoDirect3D(UINT) {
    ++g_createCalls;
    return nullptr;
}

// The helper library version is off by one: init stops with FWERR_INCORRECTVERSION, exit code 10,
// one box and a D3DXCheckVersion trace, and no adapter object is made.
TEST_F(FWTest, VersionMismatchEndsInitWithExitCode10) {
    FWTestSetBuiltForVersions(D3D_SDK_VERSION, FW_HELPER_SDK_VERSION + 1);
    EXPECT_EQ(FWInit(), FWERR_INCORRECTVERSION);
    EXPECT_EQ(FWGetExitCode(), 10);
    EXPECT_EQ(CountBoxes(L"Incorrect version of Direct3D and/or D3DX."), 1);
    EXPECT_NE(DebugText().find(L"D3DXCheckVersion hr=FWERR_INCORRECTVERSION (0x80040909)"), std::wstring::npos);
    EXPECT_EQ(FWGetD3DObject(), nullptr);
}

UINT g_askedSdkVersion = 0;
IDirect3D9* RecordSdkVersion(UINT sdkVersion) {
    g_askedSdkVersion = sdkVersion;
    return Direct3DCreate9(sdkVersion);
}

TEST_F(FWTest, SdkVersionCarriesTheDebugInformationBit) {
    // The program is built for SDK version 32 with the debug-information bit;
    // the adapter object is made with the same version.
    constexpr UINT kDebugSdk = 32u | 0x80000000u;
    FWTestSetBuiltForVersions(kDebugSdk, FW_HELPER_SDK_VERSION);
    g_askedSdkVersion = 0;
    FWTestSetDirect3DCreateHook(RecordSdkVersion);
    ASSERT_EQ(FWInit(), S_OK);
    EXPECT_EQ(g_askedSdkVersion, kDebugSdk);
    EXPECT_NE(FWGetD3DObject(), nullptr) << "the layer takes the bit as the same version";

    // The helper library's side: the bit does not change the version.
    struct {
        UINT d3d, helper;
        bool matches;
    } const cases[] = {
        {kDebugSdk, FW_HELPER_SDK_VERSION, true},
        {32u, FW_HELPER_SDK_VERSION, true},
        {33u | 0x80000000u, FW_HELPER_SDK_VERSION, false},
        {kDebugSdk, FW_HELPER_SDK_VERSION + 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FWCheckHelperVersion(c.d3d, c.helper), c.matches) << std::hex << c.d3d << " " << c.helper;
}

// With -noerrormsgboxes a missing Direct3D still sets exit code 2 and writes the trace, but shows
// no box.
TEST_F(FWTest, MissingDirect3DEndsInitWithExitCode2AndNoBoxWhenAsked) {
    FWTestSetDirect3DCreateHook(NoDirect3D);
    SetArgs({L"-noerrormsgboxes"});
    EXPECT_EQ(FWInit(), FWERR_NODIRECT3D);
    EXPECT_EQ(FWGetExitCode(), 2);
    EXPECT_TRUE(Boxes().boxes.empty());
    EXPECT_NE(DebugText().find(L"Direct3DCreate9 hr=FWERR_NODIRECT3D (0x80040901)"), std::wstring::npos);
}

// After a failed init every later step returns E_FAIL at once: Direct3DCreate9 is not tried again,
// no window is made, no further box appears and exit code 2 stays.
TEST_F(FWTest, FailedInitMakesEveryLaterStepFailAtOnce) {
    g_createCalls = 0;
    FWTestSetDirect3DCreateHook(NoDirect3D);
    ASSERT_EQ(FWInit(), FWERR_NODIRECT3D);
    ASSERT_EQ(g_createCalls, 1);
    // kErrorCases[0] holds the FWERR_NODIRECT3D message.
    ASSERT_EQ(CountBoxes(kErrorCases[0].message), 1);

    EXPECT_EQ(FWCreateWindow(L"Never"), E_FAIL);
    EXPECT_EQ(FWCreateDevice(0, true, 640, 480), E_FAIL);
    EXPECT_EQ(FWMainLoop(), E_FAIL);

    EXPECT_EQ(g_createCalls, 1) << "init must not be retried";
    EXPECT_EQ(FWGetHWND(), nullptr);
    EXPECT_FALSE(GetFWState().GetWindowCreated());
    EXPECT_EQ(FWGetExitCode(), 2) << "the stored failure stays";
    EXPECT_EQ(Boxes().boxes.size(), 1u) << "no further boxes";
    EXPECT_FALSE(GetFWState().GetInsideMainloop());
}

// Device creation marked as tried with no device behind it makes the main loop refuse at once with
// exit code 1.
TEST_F(FWTest, MainLoopWithoutAnyStepFailsWithExitCode1WhenDeviceCreationFailed) {
    // A device creation that was attempted and failed: the loop does not run.
    GetFWState().SetDeviceCreateCalled(true);
    EXPECT_EQ(FWMainLoop(), E_FAIL);
    EXPECT_EQ(FWGetExitCode(), 1);
    // Not left "inside the main loop": a later call is refused for the same
    // reason, not because of a stale guard.
    EXPECT_FALSE(GetFWState().GetInsideMainloop());
}

// --- pauses -------------------------------------------------------------------------------------

TEST_F(FWTest, PausesNestAndExtraResumesAreHarmless) {
    // Pauses are counted: two pauses need two resumes, and the global timer stops while time is
    // paused.
    FWGetGlobalTimer()->Reset();
    FWPause(true, true);
    FWPause(true, true);
    EXPECT_TRUE(FWIsTimePaused());
    EXPECT_TRUE(FWIsRenderingPaused());
    EXPECT_TRUE(FWGetGlobalTimer()->IsStopped());

    FWPause(false, false);
    EXPECT_TRUE(FWIsTimePaused());
    EXPECT_TRUE(FWIsRenderingPaused());
    EXPECT_TRUE(FWGetGlobalTimer()->IsStopped());

    FWPause(false, false);
    EXPECT_FALSE(FWIsTimePaused());
    EXPECT_FALSE(FWIsRenderingPaused());
    EXPECT_FALSE(FWGetGlobalTimer()->IsStopped());

    // Extra resumes do not bank a negative count.
    FWPause(false, false);
    FWPause(false, false);
    FWPause(true, false);
    EXPECT_TRUE(FWIsTimePaused());
    EXPECT_FALSE(FWIsRenderingPaused());
    EXPECT_TRUE(GetFWState().GetTimePaused());
    EXPECT_FALSE(GetFWState().GetRenderingPaused());
    EXPECT_EQ(GetFWState().GetPauseTimeCount(), 1);
    EXPECT_EQ(GetFWState().GetPauseRenderingCount(), 0);
}

// --- timers without a loop ------------------------------------------------------------------------

void NoOpTimer(UINT, void*) {}

TEST_F(FWTest, TimerRegistrationAndKilling) {
    // Before any timer is set there is no list, and killing answers S_FALSE.
    EXPECT_EQ(FWKillTimer(1), S_FALSE) << "no timer list yet";

    // A null callback is refused with E_INVALIDARG and traced under FWSetTimer.
    EXPECT_EQ(FWSetTimer(nullptr, 1.0f, nullptr, nullptr), E_INVALIDARG);
    EXPECT_NE(DebugText().find(L"FWSetTimer hr=E_INVALIDARG"), std::wstring::npos);

    UINT id1 = 0;
    UINT id2 = 0;
    ASSERT_EQ(FWSetTimer(NoOpTimer, 0.5f, &id1, nullptr), S_OK);
    ASSERT_EQ(FWSetTimer(NoOpTimer, 0.5f, &id2, nullptr), S_OK);
    // Ids start at 1 and grow by one for each timer set, whether or not the caller asks for the
    // id.
    EXPECT_EQ(id1, 1u);
    EXPECT_EQ(id2, 2u);
    ASSERT_EQ(FWSetTimer(NoOpTimer, 0.5f, nullptr, nullptr), S_OK);  // id 3, not reported

    EXPECT_EQ(FWKillTimer(id1), S_OK);
    // Killing an id that was already killed succeeds again; an id never handed out gives
    // E_INVALIDARG and a trace.
    EXPECT_EQ(FWKillTimer(id1), S_OK) << "killing twice succeeds twice";
    DebugText().clear();
    EXPECT_EQ(FWKillTimer(99), E_INVALIDARG);
    EXPECT_NE(DebugText().find(L"FWKillTimer hr=E_INVALIDARG"), std::wstring::npos);

    // A killed timer keeps its place; the others are untouched.
    CGrowableArray<FW_TIMER>* pList = GetFWState().GetTimerList();
    ASSERT_NE(pList, nullptr);
    ASSERT_EQ(pList->GetSize(), 3);
    EXPECT_FALSE(pList->GetAt(0).bEnabled);
    EXPECT_TRUE(pList->GetAt(1).bEnabled);
    EXPECT_EQ(pList->GetAt(2).nID, 3u);
}

// --- format names ---------------------------------------------------------------------------------

TEST_F(FWTest, FormatNames) {
    const struct {
        D3DFORMAT format;
        const wchar_t* name;
    } cases[] = {
        {D3DFMT_UNKNOWN, L"D3DFMT_UNKNOWN"},
        {D3DFMT_X8R8G8B8, L"D3DFMT_X8R8G8B8"},
        {D3DFMT_A2B10G10R10, L"D3DFMT_A2B10G10R10"},
        {D3DFMT_D24S8, L"D3DFMT_D24S8"},
        {D3DFMT_D16_LOCKABLE, L"D3DFMT_D16_LOCKABLE"},
        {D3DFMT_DXT5, L"D3DFMT_DXT5"},
        {D3DFMT_MULTI2_ARGB8, L"D3DFMT_MULTI2_ARGB8"},
        {D3DFMT_CxV8U8, L"D3DFMT_CxV8U8"},
        {D3DFMT_A32B32G32R32F, L"D3DFMT_A32B32G32R32F"},
        {D3DFMT_INDEX32, L"D3DFMT_INDEX32"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(FWD3DFormatToString(c.format, true), c.name);
        // c.name + 7 skips the seven characters of "D3DFMT_", which the short form leaves out.
        EXPECT_STREQ(FWD3DFormatToString(c.format, false), c.name + 7);
    }
    // Formats outside the table (two depth formats the table leaves out, and
    // a made-up value).
    for (D3DFORMAT format : {D3DFMT_D32F_LOCKABLE, D3DFMT_D24FS8, static_cast<D3DFORMAT>(999)}) {
        EXPECT_STREQ(FWD3DFormatToString(format, true), L"Unknown format");
        EXPECT_STREQ(FWD3DFormatToString(format, false), L"Unknown format");
    }
}

}  // namespace
