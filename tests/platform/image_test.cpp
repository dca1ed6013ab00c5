/*
 * Checks the image module's decoder, header query and encoders against files built in memory.
 * Encode turns RGBA test pictures into PNG, BMP, TGA or JPEG bytes with stb_image_write;
 * ImageInfoFromMemory and ImageDecodeMemory read them back, and pixels are compared as 0xAARRGGBB
 * words via Argb. DDS and PNG output from ImageEncodeDds and ImageEncodePng is decoded again to
 * prove both sides agree. A table of damaged inputs requires D3DXERR_INVALIDDATA, no pixels and an
 * error holding a given excerpt. The global stbi_write_tga_with_rle is shared between tests, so
 * each test that relies on it sets it first.
 */
#include "platform/formats/image.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include <stb/stb_image_write.h>  // the implementation is in support/stb_image_write.cpp

namespace {

// Every test picture built by TestRgba has these sizes.
constexpr int kW = 5, kH = 3;

// A 5 x 3 picture with every pixel different (RGBA bytes, rows top-down).
std::vector<uint8_t> TestRgba(bool alpha) {
    // Example pixel x 4, y 2: R 170, G 145, B 200 - 120 - 40 = 40, A 255 - 200 = 55; no channel
    // leaves 0..255 at these sizes, and R varies with x while G varies with y so no two pixels
    // match.
    std::vector<uint8_t> rgba(kW * kH * 4);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &rgba[(y * kW + x) * 4];
            p[0] = static_cast<uint8_t>(40 * x + 10);
            p[1] = static_cast<uint8_t>(70 * y + 5);
            p[2] = static_cast<uint8_t>(200 - 30 * x - 20 * y);
            // Opaque pictures keep alpha 255 so three-channel files, which drop alpha, still
            // compare exactly.
            p[3] = alpha ? static_cast<uint8_t>(255 - 50 * x) : 255;
        }
    return rgba;
}

// Reorders RGBA bytes to an 0xAARRGGBB word, e.g. bytes {10, 5, 200, 255} become 0xFF0A05C8, the
// form DecodedImage::pixels is compared in.
uint32_t Argb(const uint8_t* p) {
    return (uint32_t{p[3]} << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

// Write callback for stb_image_write: context is the output vector and each chunk of size bytes is
// appended in order.
void Append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Keeps the first comp channels of each RGBA pixel (comp 3 drops alpha) and encodes them; JPEG
// uses quality 100, and any other format leaves the result empty, which callers catch with an
// emptiness check.
std::vector<uint8_t> Encode(D3DXIMAGE_FILEFORMAT format, const std::vector<uint8_t>& rgba, int comp, int w = kW,
                            int h = kH) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> packed;
    for (size_t i = 0; i < rgba.size(); i += 4)
        for (int c = 0; c < comp; ++c) packed.push_back(rgba[i + c]);
    switch (format) {
        case D3DXIFF_PNG:
            // The stride passed is w * comp bytes, one tightly packed row.
            stbi_write_png_to_func(Append, &out, w, h, comp, packed.data(), w * comp);
            break;
        case D3DXIFF_BMP:
            stbi_write_bmp_to_func(Append, &out, w, h, comp, packed.data());
            break;
        case D3DXIFF_TGA:
            stbi_write_tga_to_func(Append, &out, w, h, comp, packed.data());
            break;
        case D3DXIFF_JPG:
            stbi_write_jpg_to_func(Append, &out, w, h, comp, packed.data(), 100);
            break;
        default:
            break;
    }
    return out;
}

// expectedFormat is what the header query must report: X8R8G8B8 for three-channel files, A8R8G8B8
// for four.
struct FormatCase {
    const char* name;
    D3DXIMAGE_FILEFORMAT format;
    int comp;
    bool rle;  // TGA only
    D3DFORMAT expectedFormat;
};

TEST(Image, EachFormatDecodesToTheRightSizeAndPixels) {
    const FormatCase cases[] = {
        {"PNG RGBA", D3DXIFF_PNG, 4, false, D3DFMT_A8R8G8B8},
        {"PNG RGB", D3DXIFF_PNG, 3, false, D3DFMT_X8R8G8B8},
        {"BMP 24-bit", D3DXIFF_BMP, 3, false, D3DFMT_X8R8G8B8},
        {"BMP 32-bit", D3DXIFF_BMP, 4, false, D3DFMT_A8R8G8B8},
        {"TGA raw", D3DXIFF_TGA, 4, false, D3DFMT_A8R8G8B8},
        {"TGA run-length", D3DXIFF_TGA, 3, true, D3DFMT_X8R8G8B8},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The run-length switch is global to stb_image_write, so it is set per case and put back
        // to 1 after the loop.
        stbi_write_tga_with_rle = c.rle ? 1 : 0;
        const std::vector<uint8_t> rgba = TestRgba(c.comp == 4);
        const std::vector<uint8_t> file = Encode(c.format, rgba, c.comp);
        ASSERT_FALSE(file.empty());
        D3DXIMAGE_INFO info{};
        std::string error;
        // The header query runs first and must agree with the full decode below on format and
        // size.
        ASSERT_EQ(ImageInfoFromMemory(file.data(), file.size(), &info, &error), S_OK) << error;
        EXPECT_EQ(info.Width, UINT(kW));
        EXPECT_EQ(info.Height, UINT(kH));
        EXPECT_EQ(info.Depth, 1u);
        EXPECT_EQ(info.MipLevels, 1u);
        EXPECT_EQ(info.ResourceType, D3DRTYPE_TEXTURE);
        EXPECT_EQ(info.ImageFileFormat, c.format);
        EXPECT_EQ(info.Format, c.expectedFormat);
        DecodedImage image;
        ASSERT_EQ(ImageDecodeMemory(file.data(), file.size(), &image, &error), S_OK) << error;
        ASSERT_EQ(image.pixels.size(), size_t(kW * kH));
        // Exact equality holds because PNG, BMP and TGA are lossless.
        for (int i = 0; i < kW * kH; ++i) EXPECT_EQ(image.pixels[i], Argb(&rgba[i * 4])) << "pixel " << i;
    }
    stbi_write_tga_with_rle = 1;
}

// Columns 0..7 and 8..15 each fill one flat 8 x 8 block, so quality-100 JPEG should stay within 12
// of the source per channel.
TEST(Image, JpegDecodesCloseToTheSource) {
    // Flat 8 x 8 blocks survive JPEG almost unchanged.
    const int w = 16, h = 8;
    std::vector<uint8_t> rgba(w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgba[(y * w + x) * 4];
            p[0] = x < 8 ? 200 : 30;
            p[1] = x < 8 ? 40 : 160;
            p[2] = x < 8 ? 60 : 220;
            p[3] = 255;
        }
    const std::vector<uint8_t> file = Encode(D3DXIFF_JPG, rgba, 3, w, h);
    DecodedImage image;
    std::string error;
    ASSERT_EQ(ImageDecodeMemory(file.data(), file.size(), &image, &error), S_OK) << error;
    EXPECT_EQ(image.info.ImageFileFormat, D3DXIFF_JPG);
    EXPECT_EQ(image.info.Format, D3DFMT_X8R8G8B8);
    ASSERT_EQ(image.info.Width, UINT(w));
    ASSERT_EQ(image.info.Height, UINT(h));
    // Every fifth pixel is sampled, covering both blocks and several rows.
    for (int i = 0; i < w * h; i += 5) {
        uint32_t got = image.pixels[i];
        EXPECT_EQ(got >> 24, 0xFFu);
        for (int c = 0; c < 3; ++c) {
            int expected = rgba[i * 4 + c];
            // Channel c 0, 1, 2 shifts by 16, 8, 0 to pick red, green, blue out of the 0xAARRGGBB
            // word.
            int actual = static_cast<int>((got >> (16 - 8 * c)) & 0xFF);
            EXPECT_NEAR(actual, expected, 12) << "pixel " << i << " channel " << c;
        }
    }
}

// The built-in control image: 256 x 256, 262,272 bytes, the exact header.
TEST(Image, DdsLayoutRoundTrips) {
    std::vector<uint32_t> argb(256 * 256);
    // Index times a constant, wrapped to 32 bits, gives texels differing values, so a swapped
    // channel or misplaced texel fails the final comparison.
    for (size_t i = 0; i < argb.size(); ++i) argb[i] = static_cast<uint32_t>(i * 2654435761u);
    const std::vector<uint8_t> dds = ImageEncodeDds(256, 256, argb.data());
    // 4 bytes of magic plus a 124-byte header make 128, plus 256 x 256 x 4 = 262,144 bytes of
    // pixels gives 262,272.
    ASSERT_EQ(dds.size(), 262272u);
    // Reads a 32-bit word at a byte offset; memcpy avoids an unaligned read.
    auto word = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, &dds[at], 4);
        return v;
    };
    EXPECT_EQ(std::memcmp(dds.data(), "DDS ", 4), 0);
    EXPECT_EQ(word(4), 124u);           // header size
    EXPECT_EQ(word(12), 256u);          // height
    EXPECT_EQ(word(16), 256u);          // width
    // 256 texels x 4 bytes gives the 1024-byte row pitch.
    EXPECT_EQ(word(20), 1024u);         // pitch
    EXPECT_EQ(word(76), 32u);           // pixel format size
    EXPECT_EQ(word(80), 0x41u);         // RGB with alpha
    EXPECT_EQ(word(88), 32u);           // bits
    EXPECT_EQ(word(92), 0x000000FFu);   // red
    EXPECT_EQ(word(96), 0x0000FF00u);   // green
    EXPECT_EQ(word(100), 0x00FF0000u);  // blue
    EXPECT_EQ(word(104), 0xFF000000u);  // alpha
    // First texel, stored R, G, B, A.
    EXPECT_EQ(dds[128], static_cast<uint8_t>(argb[0] >> 16));
    EXPECT_EQ(dds[131], static_cast<uint8_t>(argb[0] >> 24));

    DecodedImage image;
    std::string error;
    ASSERT_EQ(ImageDecodeMemory(dds.data(), dds.size(), &image, &error), S_OK) << error;
    EXPECT_EQ(image.info.Width, 256u);
    EXPECT_EQ(image.info.Height, 256u);
    // Byte order R, G, B, A is reported as A8B8G8R8, yet pixels still come back as ARGB words
    // equal to the source.
    EXPECT_EQ(image.info.Format, D3DFMT_A8B8G8R8);
    EXPECT_EQ(image.info.ImageFileFormat, D3DXIFF_DDS);
    EXPECT_EQ(image.info.ResourceType, D3DRTYPE_TEXTURE);
    EXPECT_EQ(image.pixels, argb);
}

TEST(Image, PngEncodingRoundTripsWithAndWithoutAlpha) {
    constexpr UINT kW = 7, kH = 3;  // odd sizes: no row padding may creep in
    std::vector<uint8_t> rgba(kW * kH * 4);
    // Bytes i * 37 + 5 wrap mod 256, giving varied values in every channel including alpha.
    for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37 + 5);
    for (bool keepAlpha : {true, false}) {
        SCOPED_TRACE(keepAlpha ? "with alpha" : "opaque");
        const std::vector<uint8_t> png = ImageEncodePng(kW, kH, rgba.data(), keepAlpha);
        ASSERT_FALSE(png.empty());
        DecodedImage image;
        std::string error;
        ASSERT_EQ(ImageDecodeMemory(png.data(), png.size(), &image, &error), S_OK) << error;
        EXPECT_EQ(image.info.ImageFileFormat, D3DXIFF_PNG);
        EXPECT_EQ(image.info.Format, keepAlpha ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8);
        ASSERT_EQ(image.pixels.size(), size_t{kW} * kH);
        for (size_t i = 0; i < image.pixels.size(); ++i) {
            const uint8_t* p = &rgba[i * 4];
            // Without alpha the encoder writes an opaque image, so every decoded pixel has alpha
            // 0xFF.
            const uint32_t alpha = keepAlpha ? p[3] : 0xFFu;
            EXPECT_EQ(image.pixels[i], (alpha << 24) | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2]) << i;
        }
    }
    // Zero width, null pixels and a side one past kMaxImageSide each yield an empty vector instead
    // of a file.
    EXPECT_TRUE(ImageEncodePng(0, kH, rgba.data(), true).empty());
    EXPECT_TRUE(ImageEncodePng(kW, kH, nullptr, true).empty());
    EXPECT_TRUE(ImageEncodePng(kMaxImageSide + 1, 1, rgba.data(), true).empty());
}

TEST(Image, DdsWithArgbMasksAndNoAlpha) {
    std::vector<uint32_t> argb = {0x11223344u, 0x55667788u};
    std::vector<uint8_t> dds = ImageEncodeDds(2, 1, argb.data());
    // Rewrite as X8R8G8B8: masks R 0xFF0000, G 0xFF00, B 0xFF, no alpha flag;
    // bytes B, G, R, X.
    const uint32_t masks[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
    // Offsets 92..107 hold the red, green, blue and alpha masks in that order; a zero alpha mask
    // means none.
    std::memcpy(&dds[92], masks, 16);
    uint32_t flags = 0x40;
    // Flag 0x40 alone marks RGB without the 0x1 alpha bit that ImageEncodeDds set as 0x41.
    std::memcpy(&dds[80], &flags, 4);
    for (int i = 0; i < 2; ++i) {
        uint8_t* p = &dds[128 + i * 4];
        // Stored bytes B, G, R, X read as a little-endian word 0x00RRGGBB, matching the masks
        // above.
        p[0] = static_cast<uint8_t>(argb[i]);
        p[1] = static_cast<uint8_t>(argb[i] >> 8);
        p[2] = static_cast<uint8_t>(argb[i] >> 16);
        p[3] = 0;
    }
    DecodedImage image;
    std::string error;
    ASSERT_EQ(ImageDecodeMemory(dds.data(), dds.size(), &image, &error), S_OK) << error;
    EXPECT_EQ(image.info.Format, D3DFMT_X8R8G8B8);
    // The zero X byte is ignored and alpha forced to 0xFF, e.g. 0x11223344 decodes as 0xFF223344.
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFF223344u, 0xFF667788u}));
}

// A 4 x 4 opaque green DDS of 128 + 64 = 192 bytes, the base that the corrupt DDS cases edit.
std::vector<uint8_t> SmallDds() {
    std::vector<uint32_t> argb(4 * 4, 0xFF00FF00u);
    return ImageEncodeDds(4, 4, argb.data());
}

void Put32(std::vector<uint8_t>& d, size_t at, uint32_t v) { std::memcpy(&d[at], &v, 4); }

// Position of the first marker segment of that type (0xFF, type).
size_t FindMarker(const std::vector<uint8_t>& f, uint8_t type) {
    // The scan starts at 2 to skip the JPEG start-of-image marker; on failure it records a test
    // failure and returns 0.
    for (size_t i = 2; i + 1 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == type) return i;
    ADD_FAILURE() << "no marker " << int(type);
    return 0;
}

std::vector<uint8_t> ReadData(const std::string& name) {
    // Fixture files live under the directory named by this environment variable; a missing file
    // reads as an empty vector.
    const char* dir = std::getenv("TREVOLIA_TEST_DATA");
    if (!dir) {
        ADD_FAILURE() << "TREVOLIA_TEST_DATA is not set";
        return {};
    }
    std::ifstream in(std::string(dir) + "/images/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// make builds the bytes when the case runs; excerpt must occur in the error text, and an empty
// excerpt matches any message since find("") returns 0.
struct CorruptCase {
    const char* what;
    std::function<std::vector<uint8_t>()> make;
    const char* excerpt;
};

TEST(Image, CorruptAndTruncatedImagesFailCleanly) {
    // Run-length TGA output is needed so the TGA cut case damages a compressed stream.
    stbi_write_tga_with_rle = 1;
    const std::vector<uint8_t> rgba = TestRgba(true);
    // Takes the vector by value and keeps at most keep bytes, so asking for more than its size
    // leaves it whole.
    auto cut = [](std::vector<uint8_t> v, size_t keep) {
        v.resize(std::min(keep, v.size()));
        return v;
    };
    // Builds SmallDds and lets the case overwrite header words in place.
    auto dds = [](auto edit) {
        std::vector<uint8_t> d = SmallDds();
        edit(d);
        return d;
    };
    const CorruptCase cases[] = {
        {"empty", [] { return std::vector<uint8_t>(); }, "empty"},
        {"garbage", [] { return std::vector<uint8_t>(100, 0xAB); }, ""},
        {"text",
         [] {
             return std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'};
         },
         "not a recognised image"},
        {"BMP core header cut",
         [] {
             // 4 x 4, 24 bits, 12-byte header: 26 + 4 rows of 12 bytes; 14 bytes missing.
             std::vector<uint8_t> f = {'B', 'M', 74, 0, 0, 0, 0, 0, 0, 0, 26, 0,  0,
                                       0,   12,  0,  0, 0, 4, 0, 4, 0, 1, 0,  24, 0};
             // The 0x80 filler supplies part of the pixel rows, leaving the declared 74-byte size
             // unmet.
             f.resize(60, 0x80);
             return f;
         },
         "truncated BMP"},
        {"PNG cut in half",
         [&] {
             auto f = Encode(D3DXIFF_PNG, rgba, 4);
             return cut(f, f.size() / 2);
         },
         "PNG"},
        {"PNG without end chunk",
         [&] {
             auto f = Encode(D3DXIFF_PNG, rgba, 4);
             // The last 12 bytes are the IEND chunk: four length bytes, four type bytes, a
             // four-byte CRC and no data.
             return cut(f, f.size() - 12);
         },
         "no end chunk"},
        {"PNG signature only", [&] { return cut(Encode(D3DXIFF_PNG, rgba, 4), 8); }, "truncated PNG"},
        {"PNG zero width",
         [&] {
             auto f = Encode(D3DXIFF_PNG, rgba, 4);
             // Bytes 16..19 are the IHDR width, after the 8-byte signature and the chunk's length
             // and type.
             std::memset(&f[16], 0, 4);
             return f;
         },
         ""},
        {"PNG huge size",
         [&] {
             auto f = Encode(D3DXIFF_PNG, rgba, 4);
             f[16] = 0x00, f[17] = 0x01, f[18] = 0x00, f[19] = 0x00;  // width 65536
             return f;
         },
         ""},
        {"PNG chunk longer than the file",
         [&] {
             auto f = Encode(D3DXIFF_PNG, rgba, 4);
             // Chunks are walked from offset 8, each taking 12 bytes plus its data length; only
             // the low two length bytes are read, enough for these small chunks.
             size_t idat = 8;
             while (std::memcmp(&f[idat + 4], "IDAT", 4) != 0) idat += 12 + (f[idat + 2] << 8 | f[idat + 3]);
             // The top two length bytes become 0x7FFF, so the IDAT length far exceeds the file.
             f[idat] = 0x7F, f[idat + 1] = 0xFF;  // length 0x7FFFxxxx
             return f;
         },
         "PNG chunk"},
        {"BMP cut",
         [&] {
             auto f = Encode(D3DXIFF_BMP, rgba, 3);
             // Losing 5 bytes leaves the last pixel row short.
             return cut(f, f.size() - 5);
         },
         "truncated BMP"},
        {"BMP header only", [&] { return cut(Encode(D3DXIFF_BMP, rgba, 3), 20); }, "truncated BMP"},
        {"TGA run-length cut",
         [&] {
             auto f = Encode(D3DXIFF_TGA, rgba, 4);
             // Three bytes cut off the end of the run-length packet stream.
             return cut(f, f.size() - 3);
         },
         "truncated TGA"},
        {"JPEG cut",
         [&] {
             auto f = Encode(D3DXIFF_JPG, rgba, 3);
             return cut(f, f.size() - 20);
         },
         "truncated JPEG"},
        {"JPEG Huffman table of more than 256 symbols",
         [&] {
             auto f = Encode(D3DXIFF_JPG, rgba, 3);
             // From the DHT marker: 2 marker bytes, 2 length bytes and the class/id byte, so dht +
             // 4 + j is the count of codes of length j.
             size_t dht = FindMarker(f, 0xC4);
             // Eight counts of 255 total 2040 symbols, far above 256.
             for (int j = 9; j <= 16; ++j) f[dht + 4 + j] = 0xFF;  // counts of lengths 9..16
             return f;
         },
         "Huffman table"},
        {"JPEG over-subscribed Huffman code",
         [&] {
             auto f = Encode(D3DXIFF_JPG, rgba, 3);
             // Only two codes of length 1 exist, so three over-subscribe the code.
             f[FindMarker(f, 0xC4) + 4 + 1] = 3;  // three codes of length 1
             return f;
         },
         "bad code lengths"},
        {"JPEG scan naming an undefined table",
         [&] {
             auto f = Encode(D3DXIFF_JPG, rgba, 3);
             // After the SOS marker come 2 length bytes and the component count; offset 5 is the
             // first component id and offset 6 its table byte, here DC table 3 and AC table 3.
             f[FindMarker(f, 0xDA) + 5 + 1] = 0x33;  // first component: tables 3 / 3
             return f;
         },
         "undefined Huffman table"},
        {"JPEG found by fuzzing", [] { return ReadData("bad_huffman.jpg"); }, "JPEG"},
        {"JPEG after fill bytes, found by fuzzing", [] { return ReadData("fill_bytes_bad_huffman.jpg"); }, "JPEG"},
        {"0xFF without a start marker",
         [] {
             // 0xFF 0xFF is no known start marker, so the input is refused as unrecognised.
             return std::vector<uint8_t>{0xFF, 0xFF, 0x00, 0x01};
         },
         "not a recognised"},
        {"PNG found by fuzzing", [] { return ReadData("huge_idat.png"); }, "PNG"},
        {"DDS cut",
         [] {
             auto d = SmallDds();
             // One byte short of the 64 bytes of pixel data.
             d.pop_back();
             return d;
         },
         "truncated DDS pixel"},
        {"DDS header cut", [&] { return cut(SmallDds(), 100); }, "truncated DDS header"},
        {"DDS bad header size", [&] { return dds([](auto& d) { Put32(d, 4, 100); }); }, "structure sizes"},
        {"DDS bad pitch", [&] { return dds([](auto& d) { Put32(d, 20, 15); }); }, "pitch"},
        {"DDS overlapping masks", [&] { return dds([](auto& d) { Put32(d, 96, 0xFF); }); }, "overlapping"},
        {"DDS odd mask", [&] { return dds([](auto& d) { Put32(d, 92, 0xF0F0); }); }, "masks"},
        {"DDS compressed", [&] { return dds([](auto& d) { Put32(d, 80, 0x4); }); }, "compressed"},
        {"DDS 16-bit", [&] { return dds([](auto& d) { Put32(d, 88, 16); }); }, "32-bit"},
        {"DDS cube map", [&] { return dds([](auto& d) { Put32(d, 112, 0x200); }); }, "cube map"},
        {"DDS zero width", [&] { return dds([](auto& d) { Put32(d, 16, 0); }); }, "no pixels"},
        {"DDS absurd size",
         [&] {
             // Width 100000 with a consistent pitch of 400000 bytes passes the pitch check and
             // fails only on the size limit.
             return dds([](auto& d) {
                 Put32(d, 16, 100000);
                 Put32(d, 20, 400000);
             });
         },
         "too large"},
    };
    for (const CorruptCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> data = c.make();
        DecodedImage image;
        D3DXIMAGE_INFO info{};
        std::string error, infoError;
        // Every case must fail the same way: D3DXERR_INVALIDDATA, no pixels left behind and a
        // non-empty message.
        EXPECT_EQ(ImageDecodeMemory(data.data(), data.size(), &image, &error), D3DXERR_INVALIDDATA);
        EXPECT_TRUE(image.pixels.empty());
        EXPECT_FALSE(error.empty());
        EXPECT_NE(error.find(c.excerpt), std::string::npos) << error;
        // The header-only query agrees whenever the header itself is at fault.
        if (std::string(c.what).rfind("DDS", 0) == 0 || data.empty()) {
            EXPECT_EQ(ImageInfoFromMemory(data.data(), data.size(), &info, &infoError), D3DXERR_INVALIDDATA);
        }
    }
}

TEST(Image, LimitsRefuseLargeImagesBeforeDecoding) {
    std::vector<uint32_t> argb(64 * 64, 0xFFFFFFFFu);
    const std::vector<uint8_t> dds = ImageEncodeDds(64, 64, argb.data());
    ImageLimits limits;
    // A side limit of 32 refuses the 64-wide image from its header alone.
    limits.maxSide = 32;
    DecodedImage image;
    std::string error;
    EXPECT_EQ(ImageDecodeMemory(dds.data(), dds.size(), &image, &error, limits), D3DXERR_INVALIDDATA);
    EXPECT_NE(error.find("too large"), std::string::npos) << error;
    // Limits are reset so only maxPixels, one below 64 x 64 = 4096, causes the refusal.
    limits = ImageLimits{};
    limits.maxPixels = 64 * 64 - 1;
    EXPECT_EQ(ImageDecodeMemory(dds.data(), dds.size(), &image, &error, limits), D3DXERR_INVALIDDATA);
}

TEST(Image, FilesLoadAndMissingOnesFail) {
    const char* dir = std::getenv("TREVOLIA_TEST_DATA");
    ASSERT_NE(dir, nullptr);
    const std::string path = std::string(dir) + "/images/checker.tga";
    DecodedImage image;
    std::string error;
    ASSERT_EQ(ImageDecodeFile(path, &image, &error), S_OK) << error;
    EXPECT_EQ(image.info.Width, 2u);
    EXPECT_EQ(image.info.Height, 2u);
    // Stored bottom-up in the file; decoded top-down.
    EXPECT_EQ(image.pixels, (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu}));
    D3DXIMAGE_INFO info{};
    ASSERT_EQ(ImageInfoFromFile(path, &info, &error), S_OK) << error;
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_TGA);

    // A missing file fails with a message that names it.
    EXPECT_EQ(ImageDecodeFile(std::string(dir) + "/images/missing.png", &image, &error), D3DXERR_INVALIDDATA);
    EXPECT_NE(error.find("missing.png"), std::string::npos) << error;
    // A directory path cannot be read as an image and fails too.
    EXPECT_EQ(ImageInfoFromFile(std::string(dir) + "/images", &info, &error), D3DXERR_INVALIDDATA);

    // A file that reads but is no image: the decoder's message after the path.
    const std::string junk = ::testing::TempDir() + "trevolia_not_an_image.png";
    std::ofstream(junk, std::ios::binary) << "not an image at all";
    error.clear();
    EXPECT_EQ(ImageInfoFromFile(junk, &info, &error), D3DXERR_INVALIDDATA);
    // The message starts with the path and ": ", and the size check requires the decoder's text
    // after it.
    EXPECT_EQ(error.rfind(junk + ": ", 0), 0u) << error;
    EXPECT_GT(error.size(), junk.size() + 2) << error;
    error.clear();
    EXPECT_EQ(ImageDecodeFile(junk, &image, &error), D3DXERR_INVALIDDATA);
    EXPECT_EQ(error.rfind(junk + ": ", 0), 0u) << error;
    EXPECT_GT(error.size(), junk.size() + 2) << error;
    // The temporary file is deleted once both queries have been checked.
    std::remove(junk.c_str());
}

}  // namespace
