// The program's icon: the cube seen from above its front-right corner (white
// top, green front, red right, nine stickers a side on a dark body) on a
// transparent square, as PNG files for the desktop's icon theme.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace datagen {

// The sizes the icon theme gets, in pixels.
constexpr int kIconSizes[] = {48, 128, 256};

// The icon at size x size pixels as R G B A bytes, rows top to bottom.
std::vector<uint8_t> BuildIcon(int size);

// A PNG file (8-bit RGBA) of an RGBA image, written by the layer's image
// encoder.
std::vector<uint8_t> MakePng(int width, int height, const std::vector<uint8_t>& rgba);

// Writes <folder>/<N>x<N>/apps/<name>.png for every size of kIconSizes.
bool WriteIconTheme(const std::string& folder, const std::string& name, std::string* error);

}  // namespace datagen
