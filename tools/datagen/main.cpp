// trevolia_datagen: writes the program's data.
//   trevolia_datagen data <folder>    the Data folder (meshes, effects, pictures)
//   trevolia_datagen embed <file>     the C++ source holding the default control image
//   trevolia_datagen icons <folder> <name>   the icon theme's <N>x<N>/apps/<name>.png
#include "tools/datagen/datagen.h"
#include "tools/datagen/icon.h"

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const bool bIcons = argc == 4 && std::strcmp(argv[1], "icons") == 0;
    if (!bIcons && (argc != 3 || (std::strcmp(argv[1], "data") != 0 && std::strcmp(argv[1], "embed") != 0))) {
        std::fprintf(stderr, "usage: %s data <folder> | embed <file.cpp> | icons <folder> <name>\n",
                     argc > 0 ? argv[0] : "trevolia_datagen");
        return 2;
    }
    std::string error;
    bool ok = bIcons                              ? datagen::WriteIconTheme(argv[2], argv[3], &error)
              : std::strcmp(argv[1], "data") == 0 ? datagen::WriteDataFolder(argv[2], &error)
                                                  : datagen::WriteEmbeddedImageSource(argv[2], &error);
    if (!ok) {
        std::fprintf(stderr, "trevolia_datagen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
