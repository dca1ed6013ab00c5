/*
 * Draws the icon as signed-distance fills on a Canvas: three parallelogram faces of a cube, each a
 * dark body with nine stickers over it. BuildIcon places every corner as a fraction of the size,
 * so all sizes show the same drawing. WriteIconTheme runs BuildIcon, MakePng and
 * WriteFileAtomically once per size of kIconSizes.
 */
#include "tools/datagen/icon.h"

#include <filesystem>

#include "platform/formats/image.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/raster.h"

namespace datagen {

namespace {

// Maps face coordinates (a, b) to canvas points: a moves along u and b along v from the corner o.
Point At(Point o, Point u, Point v, double a, double b) { return {o.x + a * u.x + b * v.x, o.y + a * u.y + b * v.y}; }

// One face of the cube: the parallelogram o + a u + b v (a, b in 0..1), a
// dark body with three by three stickers of one colour.
void DrawFace(Canvas& c, Point o, Point u, Point v, const Rgba& sticker, double gap) {
    const int n = c.Width();
    // The body is filled before the stickers so that they paint over it.
    const std::vector<Point> body = {At(o, u, v, 0, 0), At(o, u, v, 1, 0), At(o, u, v, 1, 1), At(o, u, v, 0, 1)};
    c.Fill(
        0, 0, n, n, [body](double x, double y) { return PolygonDistance(x, y, body); }, Rgba{0.06f, 0.07f, 0.09f, 1});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Each sticker spans a third of the face, less gap on both sides. With gap 0.035 the
            // first one runs from 0.035 to about 0.298, which leaves a 0.07-wide strip of body
            // between neighbours.
            const double a0 = i / 3.0 + gap, a1 = (i + 1) / 3.0 - gap;
            const double b0 = j / 3.0 + gap, b1 = (j + 1) / 3.0 - gap;
            const std::vector<Point> p = {At(o, u, v, a0, b0), At(o, u, v, a1, b0), At(o, u, v, a1, b1),
                                          At(o, u, v, a0, b1)};
            // Slightly rounded: a polygon distance made smaller by a radius.
            const double radius = n / 160.0;
            // The radius grows with the canvas: 0.3 pixels at size 48 and 1.6 at size 256.
            c.Fill(
                0, 0, n, n, [p, radius](double x, double y) { return PolygonDistance(x, y, p) - radius; }, sticker);
        }
}

}  // namespace

std::vector<uint8_t> BuildIcon(int size) {
    Canvas c(size, size);
    const double s = size;
    const double w = 0.43 * s, h = 0.245 * s, side = 0.47 * s;
    const Point top{0.5 * s, 0.03 * s};
    // These are the top face's corners. The front and right faces hang side below the left, middle
    // and right corners, so their second edge is (0, side).
    const Point left{top.x - w, top.y + h}, right{top.x + w, top.y + h}, middle{top.x, top.y + 2 * h};
    const double gap = 0.035;
    // Top (white), front on the left (green), right (red).
    DrawFace(c, left, Point{top.x - left.x, top.y - left.y}, Point{middle.x - left.x, middle.y - left.y},
             Rgba{0.96f, 0.96f, 0.96f, 1}, gap);
    DrawFace(c, left, Point{middle.x - left.x, middle.y - left.y}, Point{0, side}, Rgba{0.0f, 0.62f, 0.30f, 1}, gap);
    DrawFace(c, middle, Point{right.x - middle.x, right.y - middle.y}, Point{0, side}, Rgba{0.82f, 0.09f, 0.11f, 1},
             gap);
    c.BleedColours(2);
    return c.ToRgba8();
}

std::vector<uint8_t> MakePng(int width, int height, const std::vector<uint8_t>& rgba) {
    return ImageEncodePng(static_cast<UINT>(width), static_cast<UINT>(height), rgba.data(), true);
}

// Stops at the first size that fails and leaves files of earlier sizes in place. A directory
// failure is reported with its path; write failures come from WriteFileAtomically.
bool WriteIconTheme(const std::string& folder, const std::string& name, std::string* error) {
    for (int size : kIconSizes) {
        const std::string dir = folder + "/" + std::to_string(size) + "x" + std::to_string(size) + "/apps";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        if (ec) {
            *error = dir + ": " + ec.message();
            return false;
        }
        if (!WriteFileAtomically(dir + "/" + name + ".png", MakePng(size, size, BuildIcon(size)), error)) return false;
    }
    return true;
}

}  // namespace datagen
