// xdotool, for the tests that drive the program's window on a display of
// their own.
#pragma once

#include <cstdio>
#include <string>

namespace test_support {

// Runs "xdotool <args>"; its standard output.
inline std::string Xdotool(const std::string& args) {
    std::string out;
    FILE* p = popen(("xdotool " + args + " 2>/dev/null").c_str(), "r");
    if (p == nullptr) return out;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) out += buf;
    pclose(p);
    return out;
}

}  // namespace test_support
