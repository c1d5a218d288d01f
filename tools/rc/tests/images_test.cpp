// Header checks of image files: sound files give their kind and size; each broken field gives a
// message that says what is wrong.
#include "tools/rc/images.h"

#include <gtest/gtest.h>

#include "platform/resource_format.h"
#include "rc_test_support.h"

namespace rc {
namespace {

// Every image built by the test helpers must pass with an empty message and report the size it was
// made with. A BMP with height -2 is stored top-down and reports a height of 2. The icon holds a
// 16x16 and a 32x32 image and reports 32x32 with count 2.
TEST(Images, SoundFilesGiveKindAndSize) {
    struct Case {
        std::string bytes;
        std::uint32_t kind, width, height, count;
    };
    const Case cases[] = {
        {TinyPng(5, 4), resfmt::kKindPng, 5, 4, 1},
        {TinyPng(1, 1, 1, 0), resfmt::kKindPng, 1, 1, 1},
        {TinyBmp(4, 3), resfmt::kKindBmp, 4, 3, 1},
        {TinyBmp(3, -2), resfmt::kKindBmp, 3, 2, 1},  // top-down
        {TinyBmp(7, 5, 8), resfmt::kKindBmp, 7, 5, 1},
        {TinyBmp(9, 1, 1), resfmt::kKindBmp, 9, 1, 1},
        {TinyIco(), resfmt::kKindIco, 32, 32, 2},
    };
    for (const Case& c : cases) {
        ImageInfo info;
        EXPECT_EQ(CheckImage(c.bytes, info), "");
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
        EXPECT_EQ(info.count, c.count);
    }
}

// Overwrites replacement.size() bytes from offset at, so the file keeps its length and only one
// field changes; bytes is taken by value, leaving the caller's copy intact.
std::string With(std::string bytes, std::size_t at, const std::string& replacement) {
    return bytes.replace(at, replacement.size(), replacement);
}

TEST(Images, BrokenFilesSayWhatIsWrong) {
    const std::string png = TinyPng(5, 4);
    const std::string bmp = TinyBmp(4, 3);
    const std::string ico = TinyIco();
    struct Case {
        std::string bytes;
        std::string message;
    };
    // A PNG has an 8-byte signature and a 25-byte IHDR chunk, so 8 + 25 + 13 ends inside IDAT.
    // Byte 20 is the first byte of the IHDR height, which spoils that chunk's checksum. size - 12
    // drops the whole IEND chunk. In the BMP, 10 is the pixel offset, 14 the header size, 18 the
    // width, 26 the planes, 28 the bits per pixel and 30 the compression. In the icon, 2 is the
    // type, 4 the count, 6 + 12 the first entry's data offset and 6 + 32 + 14 the bit count of the
    // first image's header.
    const Case cases[] = {
        {"", "not a PNG, BMP or ICO file"},
        {"GIF89a", "not a PNG, BMP or ICO file"},
        {png.substr(0, png.size() - 12), "no IEND chunk (file truncated?)"},
        {png.substr(0, png.size() - 5), "is cut off (file truncated?)"},
        {png.substr(0, 8 + 25 + 13), "chunk 'IDAT' is cut off (file truncated?)"},
        {With(png, 20, "\x01"), "chunk 'IHDR' has a bad checksum"},
        {TinyPng(0, 4), "PNG image size 0x4 is invalid"},
        {TinyPng(2, 2, 3, 6), "PNG colour type 6 with bit depth 3 is invalid"},
        {std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IEND", ""), "does not begin with its IHDR header"},
        {bmp.substr(0, bmp.size() - 1), "bitmap pixel data is cut off (file truncated?)"},
        {bmp.substr(0, 20), "BMP file is too short"},
        {With(bmp, 14, std::string("\x11\0\0\0", 4)), "bitmap header of 17 bytes is of no known kind"},
        {With(bmp, 26, std::string("\x02\0", 2)), "bitmap has 2 planes, not 1"},
        {With(bmp, 28, std::string("\x07\0", 2)), "bitmap has 7 bits per pixel"},
        {With(bmp, 18, std::string(4, '\0')), "bitmap size 0x3 is invalid"},
        {With(bmp, 30, std::string("\x04\0\0\0", 4)), "JPEG or PNG data are not supported"},
        {With(bmp, 10, std::string("\xff\xff\0\0", 4)), "bitmap pixel data lies outside the file"},
        {ico.substr(0, 20), "icon directory is cut off (file truncated?)"},
        {ico.substr(0, ico.size() - 1), "icon image 2 lies outside the file (file truncated?)"},
        {With(ico, 4, std::string("\0\0", 2)), "icon file holds no images"},
        {With(ico, 2, std::string("\x02\0", 2)), "a cursor file is no icon"},
        {With(ico, 6 + 12, std::string("\x05\0\0\0", 4)), "icon image 1 lies outside the file"},
        {With(ico, 6 + 32 + 14, std::string("\x09\0", 2)), "icon image 1: bitmap has 9 bits per pixel"},
    };
    // Uses find rather than equality, since the returned message may carry more text around the
    // expected part.
    for (const Case& c : cases) {
        ImageInfo info;
        const std::string message = CheckImage(c.bytes, info);
        EXPECT_NE(message.find(c.message), std::string::npos)
            << "wanted: " << c.message << "\ngot: " << message;
    }
}

}  // namespace
}  // namespace rc
