// Checks on the pictures the end-to-end tests take of the program (decoded
// PNG files): a pixel's colour as 0xRRGGBB, closeness of colours, and
// rectangles given as (x0, y0) inclusive to (x1, y1) exclusive.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "platform/formats/image.h"

namespace test_support {

// Outside the picture: a value that matches no colour.
inline uint32_t Pixel(const DecodedImage& image, int x, int y) {
    if (x < 0 || y < 0 || x >= static_cast<int>(image.info.Width) || y >= static_cast<int>(image.info.Height))
        return 0xFF000000u;
    return image.pixels[static_cast<size_t>(y) * image.info.Width + static_cast<size_t>(x)] & 0xFFFFFFu;
}

// Whether a pixel is within tol of the colour in every channel.
inline bool Near(uint32_t p, int r, int g, int b, int tol) {
    return std::abs(static_cast<int>(p >> 16 & 0xFF) - r) <= tol &&
           std::abs(static_cast<int>(p >> 8 & 0xFF) - g) <= tol && std::abs(static_cast<int>(p & 0xFF) - b) <= tol;
}

// Whether some pixel of the rectangle is near the colour.
inline bool HasColourNear(const DecodedImage& image, int x0, int y0, int x1, int y1, int r, int g, int b, int tol) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Near(Pixel(image, x, y), r, g, b, tol)) return true;
    return false;
}

// How many pixels of the rectangle differ between two pictures.
inline int Differences(const DecodedImage& a, const DecodedImage& b, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += Pixel(a, x, y) != Pixel(b, x, y);
    return n;
}

}  // namespace test_support
