// Image files to pixels: PNG of each colour type and depth with every row filter, BMP bottom-up
// and top-down with padded rows, and the forms and damage that are refused.
#include "platform/image_pixels.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes the four bytes of v high byte first; each cast to char keeps only the low 8 bits of the
// shifted value.
std::string Be32(std::uint32_t v) {
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
            static_cast<char>(v)};
}

// Writes the low `bytes` bytes of v, low byte first; for example, Le(54, 4) gives 54, 0, 0, 0.
std::string Le(std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(v >> (8 * i));
    return out;
}

// The length field counts only the body, while the CRC covers the type and the body together, as
// PNG chunks require.
std::string Chunk(const std::string& type, const std::string& body) {
    const std::string typed = type + body;
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size()));
    return Be32(static_cast<std::uint32_t>(body.size())) + typed + Be32(static_cast<std::uint32_t>(crc));
}

// A PNG of the rows as stored (each beginning with its filter byte) and further chunks before the
// image data.
std::string Png(std::uint32_t width, std::uint32_t height, int depth, int colour, const Bytes& rows,
                const std::string& extra = "", int interlace = 0) {
    // compressBound gives a worst-case size, compress lowers `size` to the bytes it actually used,
    // and resize trims the rest.
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, rows.data(), static_cast<uLong>(rows.size()));
    packed.resize(size);
    // The 13-byte IHDR body: width, height, bit depth, colour type, two zero bytes for compression
    // and filter method, then the interlace flag.
    const std::string header = Be32(width) + Be32(height) + static_cast<char>(depth) +
                               static_cast<char>(colour) + std::string(2, '\0') +
                               static_cast<char>(interlace);
    // Chunks passed in `extra`, such as PLTE and tRNS, go between IHDR and IDAT, where a decoder
    // meets them before the pixels.
    return "\x89PNG\r\n\x1a\n" + Chunk("IHDR", header) + extra + Chunk("IDAT", packed) + Chunk("IEND", "");
}

// A BMP of the stored rows (bottom-up unless the height is negative).
std::string Bmp(std::int32_t width, std::int32_t height, int bpp, const Bytes& rows) {
    // A 40-byte info header: its own size, width, height, one plane, bits per pixel, then six zero
    // fields.
    const std::string info = Le(40, 4) + Le(static_cast<std::uint32_t>(width), 4) +
                             Le(static_cast<std::uint32_t>(height), 4) + Le(1, 2) +
                             Le(static_cast<std::uint32_t>(bpp), 2) + Le(0, 4) + Le(0, 4) + Le(0, 4) +
                             Le(0, 4) + Le(0, 4) + Le(0, 4);
    // A 14-byte file header: "BM", the total size, a zero reserved field, and a pixel offset of
    // 54, which is 14 plus 40.
    return "BM" + Le(static_cast<std::uint32_t>(54 + rows.size()), 4) + Le(0, 4) + Le(54, 4) + info +
           std::string(rows.begin(), rows.end());
}

TEST(ImagePixels, DecodesEachForm) {
    struct Case {
        const char* what;
        std::string file;
        unsigned width, height;
        Bytes rgba;
    } cases[] = {
        {"RGBA rows filtered Sub, Paeth, Average, Up",
         Png(2, 4, 8, 6, {1, 10,  20,  30,  40,  5,   5,   5,   5,      // Sub
                          4, 2,   2,   2,   2,   5,   5,   5,   5,      // Paeth
                          3, 14,  9,   4,   255, 10,  5,   0,   251,    // Average
                          2, 237, 238, 239, 240, 231, 232, 233, 234}),  // Up
         2,
         4,
         {10, 20, 30, 40, 15, 25, 35, 45, 12, 22, 32, 42, 20, 30, 40, 50,
          20, 20, 20, 20, 30, 30, 30, 30, 1,  2,  3,  4,  5,  6,  7,  8}},
        {"palette of two bits with a transparent entry",
         Png(3, 1, 2, 3, {0, 0x84},
             Chunk("PLTE", std::string("\xff\0\0\0\xff\0\0\0\xff", 9)) + Chunk("tRNS", "\x80")),
         3,
         1,
         {0, 0, 255, 255, 255, 0, 0, 128, 0, 255, 0, 255}},
        {"grey of one bit",
         Png(3, 1, 1, 0, {0, 0xA0}),
         3,
         1,
         {255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 255, 255}},
        {"RGB of sixteen bits keeps the high bytes",
         Png(1, 1, 16, 2, {0, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}),
         1,
         1,
         {0x12, 0x56, 0x9A, 255}},
        {"grey with alpha", Png(1, 1, 8, 4, {0, 100, 50}), 1, 1, {100, 100, 100, 50}},
        {"BMP of 24 bits, bottom-up, rows padded",
         Bmp(2, 2, 24, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}),
         2,
         2,
         {9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255}},
        {"BMP of 32 bits, top-down",
         Bmp(1, -2, 32, {1, 2, 3, 0, 4, 5, 6, 0}),
         1,
         2,
         {3, 2, 1, 255, 6, 5, 4, 255}},
    };
    // ASSERT stops at the first case that fails to decode, since the checks after it read through
    // the optional.
    for (const Case& c : cases) {
        const auto image = platform::DecodeImagePixels(c.file);
        ASSERT_TRUE(image.has_value()) << c.what;
        EXPECT_EQ(image->width, c.width) << c.what;
        EXPECT_EQ(image->height, c.height) << c.what;
        EXPECT_EQ(image->rgba, c.rgba) << c.what;
    }
}

TEST(ImagePixels, RefusesWhatItCannotReadFaithfully) {
    // Only the cut-off case uses this valid 1-by-1 image.
    const std::string good = Png(1, 1, 8, 6, {0, 1, 2, 3, 4});
    struct Case {
        const char* what;
        std::string file;
    } cases[] = {
        {"interlaced", Png(1, 1, 8, 6, {0, 1, 2, 3, 4}, "", 1)},
        {"image data short of its rows", Png(2, 2, 8, 6, {0, 1, 2, 3, 4})},
        {"an unknown row filter", Png(1, 1, 8, 6, {5, 1, 2, 3, 4})},
        {"a palette index beyond the palette", Png(1, 1, 8, 3, {0, 3}, Chunk("PLTE", std::string(3, '\0')))},
        {"a palette image without palette", Png(1, 1, 8, 3, {0, 0})},
        {"larger than the limit", Png(20000, 1, 8, 0, Bytes(20001, 0))},
        {"cut off in a chunk", good.substr(0, good.size() - 20)},
        {"a BMP of eight bits", Bmp(1, 1, 8, {0, 0, 0, 0})},
        {"BMP rows cut off", Bmp(4, 4, 24, {1, 2, 3})},
        {"neither PNG nor BMP", "GIF89a"},
        {"nothing", ""},
    };
    for (const Case& c : cases) EXPECT_FALSE(platform::DecodeImagePixels(c.file).has_value()) << c.what;
}

}  // namespace
