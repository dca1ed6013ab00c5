// Initialisation: accessibility start-up values, scheduler resolution, the
// command line, the helper-library version check and the adapter object.
#include <cwchar>
#include <string>

#include "common/core/fw_internal.h"

using namespace fw_detail;

namespace {

// Matches the option name at *pstrCmdLine (case-insensitive) when it is
// followed by the end of the argument or by ':'; moves past the name.
bool IsNextArg(const wchar_t*& strCmdLine, const wchar_t* strArg) {
    size_t nArgLen = std::wcslen(strArg);
    size_t nCmdLen = std::wcslen(strCmdLine);
    if (nCmdLen >= nArgLen && wcsnicmp_portable(strCmdLine, strArg, nArgLen) == 0 &&
        (strCmdLine[nArgLen] == 0 || strCmdLine[nArgLen] == L':')) {
        strCmdLine += nArgLen;
        return true;
    }
    return false;
}

// Copies the text up to its first blank or control character, at most 256
// characters of it; the number of characters copied.
constexpr size_t kFlagSize = 257;
size_t CopyToken(const wchar_t* strText, wchar_t* strFlag) {
    size_t n = 0;
    while (n < kFlagSize - 1 && strText[n] > 32) {
        strFlag[n] = strText[n];
        ++n;
    }
    strFlag[n] = 0;
    return n;
}

// When the position holds ":value", copies the value (as CopyToken) and
// moves past it.
bool GetCmdParam(const wchar_t*& strCmdLine, wchar_t* strFlag) {
    if (*strCmdLine != L':') return false;
    strCmdLine++;
    strCmdLine += CopyToken(strCmdLine, strFlag);
    while (*strCmdLine > 32) strCmdLine++;  // the part beyond 256 characters
    return true;
}

// Leading decimal integer (0 when there is none), as the system's C library
// reads it.
int ReadInt(const wchar_t* str) {
    long long value = std::wcstoll(str, nullptr, 10);
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    return static_cast<int>(value);
}

float ReadFloat(const wchar_t* str) { return static_cast<float>(std::wcstod(str, nullptr)); }

// How an option takes its value.
enum class OptionValue {
    None,      // a switch: "-name"
    Required,  // "-name:value"; without a value the option is not recognised
    Optional,  // "-name" or "-name:value"
};

// One command-line option: its name and what it sets. `value` is the text
// after ':' (null for none).
struct CommandLineOption {
    const wchar_t* name;
    const wchar_t* syntax;  // for the usage text
    const wchar_t* help;
    OptionValue kind;
    void (*apply)(FWState& s, const wchar_t* value);
};

// The options in the order they are tried.
const CommandLineOption kCommandLineOptions[] = {
    {L"adapter", L"-adapter:n", L"use adapter n (0 is the default adapter)", OptionValue::Required,
     [](FWState& s, const wchar_t* v) { s.SetOverrideAdapterOrdinal(ReadInt(v)); }},
    {L"windowed", L"-windowed", L"start in a window", OptionValue::None,
     [](FWState& s, const wchar_t*) { s.SetOverrideWindowed(true); }},
    {L"fullscreen", L"-fullscreen", L"start in full screen", OptionValue::None,
     [](FWState& s, const wchar_t*) { s.SetOverrideFullScreen(true); }},
    {L"forcehal", L"-forcehal", L"use the hardware device only", OptionValue::None,
     [](FWState& s, const wchar_t*) { s.SetOverrideForceHAL(true); }},
    {L"forceref", L"-forceref", L"use the reference (software) device only", OptionValue::None,
     [](FWState& s, const wchar_t*) { s.SetOverrideForceREF(true); }},
    {L"forcepurehwvp", L"-forcepurehwvp", L"pure hardware vertex processing", OptionValue::None,
     [](FWState& s, const wchar_t*) { s.SetOverrideForcePureHWVP(true); }},
    {L"forcehwvp", L"-forcehwvp", L"hardware vertex processing", OptionValue::None,
     [](FWState& s, const wchar_t*) { s.SetOverrideForceHWVP(true); }},
    {L"forceswvp", L"-forceswvp", L"software vertex processing", OptionValue::None,
     [](FWState& s, const wchar_t*) { s.SetOverrideForceSWVP(true); }},
    {L"forcevsync", L"-forcevsync:n", L"wait for the vertical blank (1) or not (0)", OptionValue::Required,
     [](FWState& s, const wchar_t* v) { s.SetOverrideForceVsync(ReadInt(v)); }},
    {L"width", L"-width:n", L"width of the window or screen mode in pixels", OptionValue::Required,
     [](FWState& s, const wchar_t* v) { s.SetOverrideWidth(ReadInt(v)); }},
    {L"height", L"-height:n", L"height of the window or screen mode in pixels", OptionValue::Required,
     [](FWState& s, const wchar_t* v) { s.SetOverrideHeight(ReadInt(v)); }},
    {L"startx", L"-startx:n", L"left edge of the window in pixels", OptionValue::Required,
     [](FWState& s, const wchar_t* v) { s.SetOverrideStartX(ReadInt(v)); }},
    {L"starty", L"-starty:n", L"top edge of the window in pixels", OptionValue::Required,
     [](FWState& s, const wchar_t* v) { s.SetOverrideStartY(ReadInt(v)); }},
    {L"constantframetime", L"-constantframetime[:s]", L"advance time by s seconds a frame (0.0333)",
     OptionValue::Optional,
     [](FWState& s, const wchar_t* v) {
         float fTimePerFrame = v != nullptr ? ReadFloat(v) : 0.0333f;
         s.SetOverrideConstantFrameTime(true);
         s.SetOverrideConstantTimePerFrame(fTimePerFrame);
         FWSetConstantFrameTime(true, fTimePerFrame);
     }},
    {L"quitafterframe", L"-quitafterframe:n", L"quit after frame n", OptionValue::Required,
     [](FWState& s, const wchar_t* v) { s.SetOverrideQuitAfterFrame(ReadInt(v)); }},
    {L"noerrormsgboxes", L"-noerrormsgboxes", L"report errors on standard error only, no boxes", OptionValue::None,
     [](FWState& s, const wchar_t*) { s.SetShowMsgBoxOnError(false); }},
    {L"nostats", L"-nostats", L"keep no frame statistics", OptionValue::None,
     [](FWState& s, const wchar_t*) { s.SetNoStats(true); }},
    {L"relaunchmce", L"-relaunchmce", L"accepted and ignored on this platform", OptionValue::None,
     [](FWState& s, const wchar_t*) { s.SetOverrideRelaunchMCE(true); }},
    {L"automation", L"-automation", L"for automated runs: keyboard input on for every dialog", OptionValue::None,
     [](FWState& s, const wchar_t*) { s.SetAutomation(true); }},
};

constexpr int kCommandLineOptionCount = static_cast<int>(sizeof(kCommandLineOptions) / sizeof(kCommandLineOptions[0]));

// Applies the option an argument (after its '-' or '/') names. False when it
// names none, or a value it needs is missing.
bool ApplyOption(FWState& s, const wchar_t* strCmdLine) {
    wchar_t strFlag[kFlagSize];
    for (const CommandLineOption& option : kCommandLineOptions) {
        if (!IsNextArg(strCmdLine, option.name)) continue;
        // Past a matching name only the end of the argument or ':' follows,
        // which no other option's name matches.
        const bool bHasValue = GetCmdParam(strCmdLine, strFlag);
        if (option.kind == OptionValue::Required && !bHasValue) return false;
        option.apply(s, option.kind != OptionValue::None && bHasValue ? strFlag : nullptr);
        return true;
    }
    return false;
}

}  // namespace

int FWGetCommandLineOptionCount() { return kCommandLineOptionCount; }

bool FWGetCommandLineOption(int i, const wchar_t** pstrSyntax, const wchar_t** pstrHelp) {
    if (i < 0 || i >= kCommandLineOptionCount) return false;
    *pstrSyntax = kCommandLineOptions[i].syntax;
    *pstrHelp = kCommandLineOptions[i].help;
    return true;
}

void fw_detail::FWParseCommandLine() {
    FWState& s = GetFWState();
    std::vector<std::wstring> args = GetCommandLineArguments();

    for (size_t iArg = 1; iArg < args.size(); ++iArg) {
        const wchar_t* strArg = args[iArg].c_str();
        if ((*strArg == L'/' || *strArg == L'-') && ApplyOption(s, strArg + 1)) continue;

        // Report the whole argument, cut at its first blank or control character.
        wchar_t strFlag[kFlagSize];
        CopyToken(strArg, strFlag);
        FWOutputDebugString(L"Unrecognized flag: %s\n", strFlag);
    }
}

bool fw_detail::FWCheckHelperVersion(UINT d3dSdkVersion, UINT helperSdkVersion) {
    // The library side of the check: the versions this library was built with
    // (the debug-information bit does not change the version).
    return (d3dSdkVersion & ~D3D_SDK_DEBUG_INFO) == D3D_SDK_VERSION && helperSdkVersion == FW_HELPER_SDK_VERSION;
}

IDirect3D9* fw_detail::FWCreateD3DObject() {
    if (FWGetTestHooks().createD3D != nullptr) return FWGetTestHooks().createD3D(kFWD3DSdkVersion);
    return Direct3DCreate9(kFWD3DSdkVersion);
}

HRESULT FWInit(bool bParseCommandLine, bool bHandleDefaultHotkeys, bool bShowMsgBoxOnError, bool bHandleAltEnter) {
    FWState& s = GetFWState();
    s.SetInitCalled(true);

    // The user's accessibility settings at start: restored at shutdown and
    // whenever shortcut keys are allowed again. A record that cannot be read
    // stays empty and is never applied.
    struct {
        AccessibilityFeature feature;
        void (FWState::*store)(const ACCESSIBILITYKEYS&);
    } const startup[] = {
        {AccessibilityFeature::StickyKeys, &FWState::SetStartupStickyKeys},
        {AccessibilityFeature::ToggleKeys, &FWState::SetStartupToggleKeys},
        {AccessibilityFeature::FilterKeys, &FWState::SetStartupFilterKeys},
    };
    for (const auto& entry : startup) {
        ACCESSIBILITYKEYS keys{};
        keys.cbSize = sizeof(ACCESSIBILITYKEYS);
        if (!GetAccessibilityKeys(entry.feature, &keys)) keys = ACCESSIBILITYKEYS{};
        (s.*entry.store)(keys);
    }

    // One-millisecond scheduler resolution keeps the 50 ms sleeps of the main
    // loop accurate.
    TimeBeginPeriod(1);

    s.SetShowMsgBoxOnError(bShowMsgBoxOnError);
    s.SetHandleDefaultHotkeys(bHandleDefaultHotkeys);
    s.SetHandleAltEnter(bHandleAltEnter);

    if (bParseCommandLine) FWParseCommandLine();

    // The helper library must be the one the program was built for.
    UINT builtForD3D = kFWD3DSdkVersion;
    UINT builtForHelper = FW_HELPER_SDK_VERSION;
    if (FWGetTestHooks().builtForVersionsSet) {
        builtForD3D = FWGetTestHooks().builtForD3DVersion;
        builtForHelper = FWGetTestHooks().builtForHelperVersion;
    }
    if (!FWCheckHelperVersion(builtForD3D, builtForHelper)) {
        FWDisplayErrorMessage(FWERR_INCORRECTVERSION);
        return FWTrace(__FILE__, __LINE__, FWERR_INCORRECTVERSION, L"D3DXCheckVersion", false);
    }

    if (s.GetD3D() == nullptr) s.SetD3D(FWCreateD3DObject());

    if (s.GetD3D() != nullptr) {
        FWGetGlobalTimer()->Reset();
        s.SetInited(true);
        return S_OK;
    }

    FWDisplayErrorMessage(FWERR_NODIRECT3D);
    return FWTrace(__FILE__, __LINE__, FWERR_NODIRECT3D, L"Direct3DCreate9", false);
}
