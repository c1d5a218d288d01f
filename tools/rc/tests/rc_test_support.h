// Helpers of the resource compiler's tests: compiling one dialog from text, and small image files
// built byte by byte so that each test can break exactly one field.
#pragma once

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

#include "tools/rc/parser.h"

namespace rc {

// Compiles script as main.rc from memory with no options and expects exactly one dialog. On
// failure it still returns an empty Dialog, so callers keep running and report their own
// mismatches.
inline Dialog OneDialog(const std::string& script) {
    MemoryFiles files;
    files.Put("main.rc", script);
    CompileResult result = CompileScript("main.rc", files, {});
    EXPECT_TRUE(result.ok) << result.ErrorText();
    EXPECT_EQ(result.script.dialogs.size(), result.ok ? 1u : 0u);
    return result.script.dialogs.empty() ? Dialog{} : result.script.dialogs[0];
}

// Appends the low bytes of value, least significant first: 0x1234 with bytes 2 gives 34 12.
inline void PutLe(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

inline void PutBe32(std::string& out, std::uint32_t value) {
    for (int i = 3; i >= 0; --i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

// The length field counts only the data, while the zlib CRC covers the type and data together, as
// PNG chunks require.
inline std::string PngChunk(const std::string& type, const std::string& data) {
    std::string chunk;
    PutBe32(chunk, static_cast<std::uint32_t>(data.size()));
    const std::string body = type + data;
    chunk += body;
    PutBe32(chunk, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                                    static_cast<uInt>(body.size()))));
    return chunk;
}

// An RGBA PNG of the given size; depth and colour type can be set to broken values.
inline std::string TinyPng(std::uint32_t width, std::uint32_t height, int depth = 8, int colour = 6) {
    // IHDR data is width, height, depth and colour type, then three zero bytes for compression,
    // filter and interlace, 13 bytes in all.
    std::string header;
    PutBe32(header, width);
    PutBe32(header, height);
    header += static_cast<char>(depth);
    header += static_cast<char>(colour);
    header += std::string(3, '\0');
    std::string raw;
    // Each row is a zero filter byte plus four bytes per pixel, whatever depth and colour type
    // say.
    for (std::uint32_t y = 0; y < height; ++y) raw += '\0' + std::string(width * 4, '\x7f');
    // compress lowers size from the bound to the bytes it actually wrote, so the resize trims the
    // buffer to the real stream.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(size, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
             static_cast<uLong>(raw.size()));
    packed.resize(size);
    return std::string("\x89PNG\r\n\x1a\n", 8) + PngChunk("IHDR", header) + PngChunk("IDAT", packed) +
           PngChunk("IEND", "");
}

// A bitmap information header and pixels (in an icon: twice the height and an AND mask).
inline std::string TinyDib(std::int32_t width, std::int32_t height, int bpp, bool icon) {
    // Rows are padded to whole 32-bit words: 3 pixels at 24 bits take 72 bits, rounded up to 96,
    // so 12 bytes.
    const std::uint32_t stride = (static_cast<std::uint32_t>(width) * bpp + 31) / 32 * 4;
    const std::uint32_t rows = static_cast<std::uint32_t>(height < 0 ? -height : height);
    std::string dib;
    PutLe(dib, 40, 4);
    PutLe(dib, static_cast<std::uint32_t>(width), 4);
    // An icon's bitmap header gives twice the height, covering the colour rows and the AND mask
    // written after them.
    PutLe(dib, static_cast<std::uint32_t>(icon ? height * 2 : height), 4);
    PutLe(dib, 1, 2);
    PutLe(dib, static_cast<std::uint32_t>(bpp), 2);
    PutLe(dib, 0, 4);
    PutLe(dib, stride * rows, 4);
    dib += std::string(16, '\0');
    // A palette of 2^bpp four-byte entries for 8 bits or fewer: 1024 bytes at 8 bits per pixel.
    if (bpp <= 8) dib += std::string((1u << bpp) * 4, '\0');
    dib += std::string(stride * rows, '\x55');
    if (icon) dib += std::string((static_cast<std::uint32_t>(width) + 31) / 32 * 4 * rows, '\0');
    return dib;
}

inline std::string TinyBmp(std::int32_t width, std::int32_t height, int bpp = 24) {
    const std::string dib = TinyDib(width, height, bpp, false);
    std::string file = "BM";
    PutLe(file, static_cast<std::uint32_t>(14 + dib.size()), 4);
    PutLe(file, 0, 4);
    // Pixel data begins after the 14-byte file header, the 40-byte info header and any palette: 54
    // at 24 bits, 1078 at 8 bits.
    PutLe(file, 14 + 40 + (bpp <= 8 ? (1u << bpp) * 4 : 0), 4);
    return file + dib;
}

// An icon file with a 16x16 bitmap image and a 32x32 PNG image.
inline std::string TinyIco() {
    const std::string images[] = {TinyDib(16, 16, 32, true), TinyPng(32, 32)};
    std::string file;
    PutLe(file, 0, 2);
    PutLe(file, 1, 2);
    PutLe(file, 2, 2);
    // Directory entries take 16 bytes each after the 6-byte header, so the first image starts at
    // 38. The 16x16 bitmap takes 40 + 1024 + 64 = 1128 bytes, which puts the PNG at 1166.
    std::uint32_t offset = 6 + 16 * 2;
    const int sizes[] = {16, 32};
    for (int i = 0; i < 2; ++i) {
        file += static_cast<char>(sizes[i]);
        file += static_cast<char>(sizes[i]);
        file += std::string(2, '\0');
        PutLe(file, 1, 2);
        PutLe(file, 32, 2);
        PutLe(file, static_cast<std::uint32_t>(images[i].size()), 4);
        PutLe(file, offset, 4);
        offset += static_cast<std::uint32_t>(images[i].size());
    }
    return file + images[0] + images[1];
}

}  // namespace rc
