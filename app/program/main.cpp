// The program's entry: records the command line for the framework, runs the
// program, and shuts the framework down (device callbacks included) before
// the process ends.
#include "app/program/vexaloid.h"
#include "platform/window/system.h"

int main(int argc, char** argv) {
    PlatformSetCommandLine(argc, argv);
    const int nExitCode = VexaloidMain();
    FWShutdown(nExitCode);
    return nExitCode;
}
