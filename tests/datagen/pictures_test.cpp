/*
 * Checks the data generator's three outputs: the turn-caption series, the 24-bit BMP writer and
 * the drawn pictures. SolvingSeries is checked by length, caption pattern and one exact series.
 * MakeBmp24 is checked field by field on a tiny image. Each BuildPicture result is both scanned as
 * RGBA and passed through MakeBmp24, then compared against every other picture.
 */
#include "tools/datagen/pictures.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <vector>

namespace {

// Builds a little-endian 32-bit value from bytes o to o+3, the byte order of the BMP header; for
// example, bytes 54, 0, 0, 0 give 54.
uint32_t Read32(const std::vector<uint8_t>& b, size_t o) {
    return uint32_t(b[o]) | uint32_t(b[o + 1]) << 8 | uint32_t(b[o + 2]) << 16 | uint32_t(b[o + 3]) << 24;
}
// The 16-bit counterpart: the bytes are promoted to int, shifted and combined, then cut to 16
// bits.
uint16_t Read16(const std::vector<uint8_t>& b, size_t o) { return uint16_t(b[o] | b[o + 1] << 8); }

TEST(SolvingSeries, TenSeriesOfTurnCaptions) {
    // Expected size of series n sits at index n-1.
    const size_t lengths[10] = {4, 3, 5, 6, 8, 8, 7, 8, 22, 8};
    // Every caption is one of the six letters followed by a turn count of 1, 2 or 3.
    const std::regex caption("[rludbf][123]");
    for (int n = 1; n <= 10; ++n) {
        const auto& series = datagen::SolvingSeries(n);
        EXPECT_EQ(series.size(), lengths[n - 1]) << "sequence " << n;
        for (const std::string& c : series) EXPECT_TRUE(std::regex_match(c, caption)) << c;
    }
    // Series 2 is pinned in full, so order and content are checked and not only length and
    // pattern.
    EXPECT_EQ(datagen::SolvingSeries(2), (std::vector<std::string>{"d3", "r3", "u3"}));
    // Only series 1 to 10 exist; asking for 11 must throw rather than return an empty list.
    EXPECT_THROW(datagen::SolvingSeries(11), std::out_of_range);
}

TEST(Bmp, HeaderAndRowsOfA24BitBottomUpImage) {
    // A 3 x 2 image: rows are padded to 12 bytes and stored bottom row first, B G R.
    std::vector<uint8_t> rgba = {
        1,  2,  3,  255, 4,  5,  6,  255, 7,  8,  9,  255,  // top row
        10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255,  // bottom row
    };
    std::vector<uint8_t> bmp = datagen::MakeBmp24(3, 2, rgba);
    // 54 header bytes plus two rows. Each row holds 3 pixels x 3 bytes = 9 bytes, padded up to the
    // next multiple of 4, which is 12.
    ASSERT_EQ(bmp.size(), 54u + 2 * 12);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[1], 'M');
    // Offset 2 holds the whole file size. The following checks read the pixel data offset (10),
    // the info header size (14), width and height (18, 22), planes (26), bits per pixel (28) and
    // compression, where 0 means none (30).
    EXPECT_EQ(Read32(bmp, 2), bmp.size());
    EXPECT_EQ(Read32(bmp, 10), 54u);
    EXPECT_EQ(Read32(bmp, 14), 40u);
    EXPECT_EQ(Read32(bmp, 18), 3u);
    // A positive height of 2 means the rows are stored bottom-up.
    EXPECT_EQ(Read32(bmp, 22), 2u);
    EXPECT_EQ(Read16(bmp, 26), 1);
    EXPECT_EQ(Read16(bmp, 28), 24);
    EXPECT_EQ(Read32(bmp, 30), 0u);
    // The bottom source row comes first, with R and B swapped and alpha dropped, so (10, 11, 12)
    // becomes 12, 11, 10. Three zero padding bytes follow, then the top row.
    EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.end()),
              (std::vector<uint8_t>{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0, 3, 2, 1, 6, 5, 4, 9, 8, 7, 0, 0, 0}));
}

TEST(Pictures, EachIsA128PixelBmpDrawnInsideTheButtonRegionAndDistinct) {
    // The picture is a size x size square; the top-left region x region square is where the
    // drawing must lie.
    const int size = datagen::kPictureSize, region = datagen::kPictureRegion;
    std::vector<std::vector<uint8_t>> pictures;
    for (int n = 1; n <= 10; ++n) {
        SCOPED_TRACE("picture " + std::to_string(n));
        EXPECT_EQ(datagen::PictureFileName(n), "Bild" + std::to_string(n) + ".bmp");
        std::vector<uint8_t> rgba = datagen::BuildPicture(n);
        // The RGBA buffer has 4 bytes per pixel and no row padding.
        ASSERT_EQ(rgba.size(), size_t(size) * size * 4);
        std::vector<uint8_t> bmp = datagen::MakeBmp24(size, size, rgba);
        // This expected size has no padding bytes, which holds only when size * 3 is a multiple of
        // 4.
        EXPECT_EQ(bmp.size(), 54u + size_t(size) * size * 3);
        EXPECT_EQ(Read32(bmp, 18), uint32_t(size));
        EXPECT_EQ(Read32(bmp, 22), uint32_t(size));

        // Outside the region: one plain background colour. Inside: a drawing
        // with many colours (text, badge, cube).
        auto pixel = [&](int x, int y) {
            // Packs R, G and B into one 24-bit key, ignoring alpha, so each colour counts once in
            // the sets.
            const uint8_t* p = &rgba[(size_t(y) * size + x) * 4];
            return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
        };
        std::set<uint32_t> outside, inside;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) (x < region && y < region ? inside : outside).insert(pixel(x, y));
        // Exactly one colour outside the region, the background.
        EXPECT_EQ(outside.size(), 1u);
        // More than 40 distinct colours inside the region, so a flat fill or a simple shape fails.
        EXPECT_GT(inside.size(), 40u);
        pictures.push_back(rgba);
    }
    // Each unordered pair of pictures is compared once.
    for (size_t a = 0; a < pictures.size(); ++a) {
        for (size_t b = a + 1; b < pictures.size(); ++b) {
            int differing = 0;
            for (int y = 0; y < region; ++y)
                for (int x = 0; x < region; ++x) {
                    size_t i = (size_t(y) * size + x) * 4;
                    // A pixel counts as differing when any of R, G or B differs; alpha is not
                    // compared.
                    differing += pictures[a][i] != pictures[b][i] || pictures[a][i + 1] != pictures[b][i + 1] ||
                                 pictures[a][i + 2] != pictures[b][i + 2];
                }
            // With a region of 100, for example, more than 2000 of its 10000 pixels must differ.
            EXPECT_GT(differing, region * region / 5) << "pictures " << a + 1 << " and " << b + 1;
        }
    }
}

}  // namespace
