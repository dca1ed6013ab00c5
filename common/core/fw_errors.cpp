// The error display with its exit codes.
#include <cstdio>

#include "common/core/fw_internal.h"

using namespace fw_detail;

// Records the exit code for hr in the shared state and, for codes that have a message, reports
// that message; hr itself comes back unchanged.
HRESULT FWDisplayErrorMessage(HRESULT hr) {
    const wchar_t* strMessage = nullptr;
    // Stays 1 for any code the switch does not list, and those codes leave strMessage null, so
    // they get no message at all.
    int nExitCode = 1;

    switch (hr) {
        case FWERR_NODIRECT3D:
            nExitCode = 2;
            strMessage =
                L"Could not initialize Direct3D. You may want to check that the latest graphics drivers are "
                L"correctly installed on your system.  Also make sure that this program was compiled with header "
                L"files that match the installed graphics libraries.";
            break;
        case FWERR_INCORRECTVERSION:
            nExitCode = 10;
            strMessage = L"Incorrect version of Direct3D and/or D3DX.";
            break;
        case FWERR_MEDIANOTFOUND:
            nExitCode = 4;
            strMessage =
                L"Could not find required media. Ensure that the program's data folder is correctly installed.";
            break;
        case FWERR_NONZEROREFCOUNT:
            nExitCode = 5;
            strMessage = L"The D3D device has a non-zero reference count, meaning some objects were not released.";
            break;
        case FWERR_CREATINGDEVICE:
            nExitCode = 6;
            strMessage = L"Failed creating the Direct3D device.";
            break;
        case FWERR_RESETTINGDEVICE:
            nExitCode = 7;
            strMessage = L"Failed resetting the Direct3D device.";
            break;
        case FWERR_CREATINGDEVICEOBJECTS:
            nExitCode = 8;
            strMessage = L"Failed creating Direct3D device objects.";
            break;
        case FWERR_RESETTINGDEVICEOBJECTS:
            nExitCode = 9;
            strMessage = L"Failed resetting Direct3D device objects.";
            break;
        case FWERR_NOCOMPATIBLEDEVICES:
            nExitCode = 3;
            // Both texts share exit code 3; only the message depends on whether the program runs
            // in a remote session.
            strMessage = IsRemoteSession() ? L"Direct3D does not work over a remote session."
                                           : L"Could not find any compatible Direct3D devices.";
            break;
        default:
            // FWERR_DEVICEREMOVED and every other code: generic failure, no box.
            nExitCode = 1;
            break;
    }

    FWState& s = GetFWState();
    // Set for every code, with or without a message, so a later exit uses it. For example,
    // FWERR_CREATINGDEVICE records 6.
    s.SetExitCode(nExitCode);

    if (strMessage != nullptr) {
        const wchar_t* strTitle = s.GetWindowTitle();
        // A null or empty window title falls back to the fixed title, so the report and the box
        // always have one.
        if (strTitle == nullptr || strTitle[0] == 0) strTitle = L"3-D Application";
        // Also on the terminal, where it stays readable after the box is
        // gone and where it is the only trace with message boxes off.
        std::fprintf(stderr, "%s: %s\n", WideToUtf8(strTitle).c_str(), WideToUtf8(strMessage).c_str());
        // The box depends on the flag that FWInit sets from bShowMsgBoxOnError and that
        // -noerrormsgboxes clears; the stderr line is written either way.
        if (s.GetShowMsgBoxOnError()) MessageBoxW(FWGetHWND(), strMessage, strTitle, MB_ICONERROR | MB_OK);
    }
    return hr;
}
