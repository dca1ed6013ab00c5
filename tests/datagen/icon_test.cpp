// The program's icon: valid PNG files that the layer's image reader decodes,
// at each theme size, with a transparent surround and the cube's colours.
#include <gtest/gtest.h>

#include "platform/formats/image.h"
#include "tools/datagen/icon.h"

namespace {

TEST(Icon, PngOfEachSizeDecodesToTheDrawnImage) {
    for (int size : datagen::kIconSizes) {
        const std::vector<uint8_t> rgba = datagen::BuildIcon(size);
        ASSERT_EQ(rgba.size(), static_cast<size_t>(size) * size * 4);
        const std::vector<uint8_t> png = datagen::MakePng(size, size, rgba);
        DecodedImage image;
        std::string error;
        ASSERT_EQ(ImageDecodeMemory(png.data(), png.size(), &image, &error), S_OK) << size << " " << error;
        ASSERT_EQ(image.info.Width, static_cast<UINT>(size));
        ASSERT_EQ(image.info.Height, static_cast<UINT>(size));
        // Every pixel survives the file exactly.
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            const uint32_t expected = static_cast<uint32_t>(rgba[4 * i + 3]) << 24 | rgba[4 * i] << 16 |
                                      rgba[4 * i + 1] << 8 | rgba[4 * i + 2];
            ASSERT_EQ(image.pixels[i], expected) << size << " pixel " << i;
        }
        // Transparent corners, an opaque white top, green left and red right.
        EXPECT_EQ(image.pixels[0] >> 24, 0u);
        EXPECT_EQ(image.pixels[image.pixels.size() - 1] >> 24, 0u);
        auto at = [&](double fx, double fy) {
            return image.pixels[static_cast<size_t>(fy * size) * size + static_cast<size_t>(fx * size)];
        };
        // The centre stickers of the three faces.
        auto channel = [](uint32_t p, int shift) { return static_cast<int>(p >> shift & 0xFF); };
        const uint32_t top = at(0.5, 0.275), left = at(0.285, 0.63), right = at(0.715, 0.63);
        EXPECT_GT(channel(top, 16), 230) << size;
        EXPECT_GT(channel(top, 8), 230) << size;
        EXPECT_GT(channel(top, 0), 230) << size;
        EXPECT_GT(channel(left, 8), 140) << size;
        EXPECT_LT(channel(left, 16), 30) << size;
        EXPECT_GT(channel(right, 16), 190) << size;
        EXPECT_LT(channel(right, 8), 40) << size;
        for (uint32_t p : {top, left, right}) EXPECT_EQ(p >> 24, 0xFFu) << size;
    }
}

}  // namespace
