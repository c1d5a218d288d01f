/*
 * Checks that embedded image bytes form a well-formed PNG, BMP or ICO file by walking their
 * headers, chunks and directories; no pixels are decoded. CheckImage picks the format from the
 * leading bytes. PNG files have each chunk and its checksum walked, BMP files skip their file
 * header and hand the bitmap header to CheckDib, and ICO files have each directory entry checked
 * as a PNG or as a headerless bitmap. Each checker returns an empty string on success and a
 * message otherwise. It fills ImageInfo with the kind and size; for icons it gives the size of the
 * largest image and the number of images.
 */
#include "tools/rc/images.h"

#include <array>
#include <cstddef>

#include "platform/resource_format.h"

namespace rc {

namespace {

// StartsWithPng compares this against the first eight bytes of a file or of an icon entry.
constexpr unsigned char kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// No bounds check here: every caller has already made sure the bytes it reads lie inside the view.
std::uint32_t Le16(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8;
}
std::uint32_t Le32(std::string_view b, std::size_t at) {
    return Le16(b, at) | Le16(b, at + 2) << 16;
}
// PNG stores its lengths, sizes and checksums most significant byte first.
std::uint32_t Be32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Table-driven CRC-32 of the kind PNG chunks carry. The table is built once, on first use, and the
// result is compared with the checksum stored after each chunk.
std::uint32_t Crc32(std::string_view bytes) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (char ch : bytes) c = table[(c ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

bool StartsWithPng(std::string_view b) {
    return b.size() >= 8 &&
           std::string_view(reinterpret_cast<const char*>(kPngSignature), 8) == b.substr(0, 8);
}

std::string CheckPng(std::string_view b, ImageInfo& info) {
    if (!StartsWithPng(b)) return "not a PNG file (bad signature)";
    std::size_t pos = 8;
    bool first = true, sawData = false;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte checksum, so it takes 12
    // bytes beyond its data.
    while (pos < b.size()) {
        if (b.size() - pos < 12)
            return "PNG chunk at offset " + std::to_string(pos) + " is cut off (file truncated?)";
        const std::uint32_t length = Be32(b, pos);
        const std::string type(b.substr(pos + 4, 4));
        for (char c : type) {
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
                return "PNG chunk at offset " + std::to_string(pos) + " has no valid type";
        }
        // Subtracting is safe because at least 12 bytes remain. Example: 30 bytes left and a
        // length of 20 gives 18 < 20, so the chunk is cut off.
        if (length > 0x7FFFFFFFu || b.size() - pos - 12 < length)
            return "PNG chunk '" + type + "' is cut off (file truncated?)";
        // The checksum covers the type and the data but not the length field.
        if (Crc32(b.substr(pos + 4, 4 + length)) != Be32(b, pos + 8 + length))
            return "PNG chunk '" + type + "' has a bad checksum";
        // The first chunk must be a 13-byte IHDR. Its width is at data offset 0, height at 4, bit
        // depth at 8, colour type at 9, and compression, filter and interlace at 10 to 12.
        if (first) {
            if (type != "IHDR" || length != 13) return "PNG file does not begin with its IHDR header";
            const std::uint32_t width = Be32(b, pos + 8), height = Be32(b, pos + 12);
            const int depth = static_cast<unsigned char>(b[pos + 16]);
            const int color = static_cast<unsigned char>(b[pos + 17]);
            if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
                return "PNG image size " + std::to_string(width) + "x" + std::to_string(height) +
                       " is invalid";
            // Each colour type allows only certain bit depths; the palette type 3, for example,
            // stops at 8.
            const bool depthOk =
                (color == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                (color == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
                ((color == 2 || color == 4 || color == 6) && (depth == 8 || depth == 16));
            if (!depthOk)
                return "PNG colour type " + std::to_string(color) + " with bit depth " +
                       std::to_string(depth) + " is invalid";
            if (b[pos + 18] != 0 || b[pos + 19] != 0 || static_cast<unsigned char>(b[pos + 20]) > 1)
                return "PNG header names an unknown compression, filter or interlace method";
            info.width = width;
            info.height = height;
            first = false;
        }
        if (type == "IDAT") sawData = true;
        if (type == "IEND") {
            if (!sawData) return "PNG file has no image data";
            info.kind = resfmt::kKindPng;
            return {};
        }
        // Steps over the framing and the data; after a 13-byte IHDR at offset 8 the next chunk
        // starts at 33.
        pos += 12 + length;
    }
    // With no chunk at all, first is still true; otherwise chunks ran out before IEND.
    return first ? "PNG file has no header" : "PNG file has no IEND chunk (file truncated?)";
}

// A device-independent bitmap: the header at `at` and its pixels, which start at `bits` (or
// directly after the header and colour table when bits is 0, as inside icon files).
std::string CheckDib(std::string_view b, std::size_t at, std::size_t bits, bool inIcon, ImageInfo& info) {
    // Twelve bytes hold the header size and the smallest header kind. The caller guarantees that
    // at is no greater than the size.
    if (b.size() - at < 12) return "bitmap header is cut off";
    const std::uint32_t headerSize = Le32(b, at);
    std::int64_t width, height;
    std::uint32_t planes, bpp, compression = 0, colors = 0, imageSize = 0;
    // The 12-byte header has 16-bit fields and no compression or colour count. The larger kinds
    // share a layout with 32-bit signed width and height.
    if (headerSize == 12) {
        width = Le16(b, at + 4);
        height = static_cast<std::int16_t>(Le16(b, at + 6));
        planes = Le16(b, at + 8);
        bpp = Le16(b, at + 10);
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 ||
               headerSize == 108 || headerSize == 124) {
        if (b.size() - at < headerSize) return "bitmap header is cut off";
        width = static_cast<std::int32_t>(Le32(b, at + 4));
        height = static_cast<std::int32_t>(Le32(b, at + 8));
        planes = Le16(b, at + 12);
        bpp = Le16(b, at + 14);
        compression = Le32(b, at + 16);
        imageSize = Le32(b, at + 20);
        colors = Le32(b, at + 32);
    } else {
        return "bitmap header of " + std::to_string(headerSize) + " bytes is of no known kind";
    }
    if (planes != 1) return "bitmap has " + std::to_string(planes) + " planes, not 1";
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return "bitmap has " + std::to_string(bpp) + " bits per pixel";
    // Outside icons a negative height marks rows stored top-down and is flipped. Inside icons it
    // is kept, so the size check below refuses it.
    if (height < 0 && !inIcon) height = -height;
    if (width <= 0 || height <= 0 || width > 0x7FFFFFFF || height > 0x7FFFFFFF)
        return "bitmap size " + std::to_string(width) + "x" + std::to_string(height) + " is invalid";
    if (compression == 4 || compression == 5) return "bitmaps holding JPEG or PNG data are not supported";
    if (compression > 6) return "bitmap compression " + std::to_string(compression) + " is unknown";
    if ((compression == 1 && bpp != 8) || (compression == 2 && bpp != 4) ||
        ((compression == 3 || compression == 6) && bpp != 16 && bpp != 32))
        return "bitmap compression " + std::to_string(compression) + " does not fit " + std::to_string(bpp) +
               " bits per pixel";
    // A colour count beyond what the bit depth can index is refused; at 4 bits per pixel, 17
    // entries fail.
    if (colors > 256 || (bpp <= 8 && colors > (1u << bpp)))
        return "bitmap colour table of " + std::to_string(colors) + " entries is invalid";
    const std::uint64_t entry = headerSize == 12 ? 3 : 4;
    // A count of 0 means a full table for depths up to 8. Example: 8 bits per pixel with 3-byte
    // entries gives 256 * 3 = 768 bytes.
    std::uint64_t table = (colors ? colors : (bpp <= 8 ? 1u << bpp : 0)) * entry;
    // With compression 3 and a 40-byte header, 12 bytes of colour masks come before the pixels.
    if (compression == 3 && headerSize == 40) table += 12;
    // Pixels start at the given offset, or right after the header and colour table when bits is 0.
    const std::uint64_t start = bits ? bits : at + headerSize + table;
    // An offset that points back into the header is refused, as is one beyond the end.
    if (start < at + headerSize || start > b.size()) return "bitmap pixel data lies outside the file";
    // An icon's header height counts its colour rows and its mask rows together, so only half are
    // colour rows.
    const std::uint64_t rows =
        inIcon ? static_cast<std::uint64_t>(height) / 2 : static_cast<std::uint64_t>(height);
    std::uint64_t need;
    if (compression == 1 || compression == 2) {
        // For compressions 1 and 2 the stored image size gives the byte count, because those rows
        // have no fixed length.
        need = imageSize;
    } else {
        // Rows are padded to 4 bytes. Example: width 10 at 24 bits per pixel gives (240 + 31) / 32
        // * 4 = 32 bytes a row, plus a 1-bit mask of (10 + 31) / 32 * 4 = 4 bytes a row inside
        // icons.
        need = (static_cast<std::uint64_t>(width) * bpp + 31) / 32 * 4 * rows;
        if (inIcon) need += (static_cast<std::uint64_t>(width) + 31) / 32 * 4 * rows;  // the AND mask
    }
    // start is already known to be no greater than the size, so this subtraction cannot wrap.
    if (b.size() - start < need) return "bitmap pixel data is cut off (file truncated?)";
    info.width = static_cast<std::uint32_t>(width);
    info.height = static_cast<std::uint32_t>(inIcon ? height / 2 : height);
    return {};
}

std::string CheckBmp(std::string_view b, ImageInfo& info) {
    // A BMP needs its 14-byte file header plus at least the 12-byte bitmap header. The pixel
    // offset is stored at byte 10.
    if (b.size() < 14 + 12) return "BMP file is too short";
    const std::uint32_t bits = Le32(b, 10);
    if (bits < 14 + 12) return "BMP file names its pixel data inside its header";
    std::string error = CheckDib(b, 14, bits, false, info);
    if (!error.empty()) return error;
    info.kind = resfmt::kKindBmp;
    return {};
}

std::string CheckIco(std::string_view b, ImageInfo& info) {
    if (b.size() < 6) return "icon file is too short";
    // The type field at byte 2 tells an icon (1) from a cursor (2); CheckImage lets both through
    // to here.
    if (Le16(b, 2) == 2) return "a cursor file is no icon";
    const std::uint32_t count = Le16(b, 4);
    if (count == 0) return "icon file holds no images";
    // Each directory entry takes 16 bytes after the 6-byte header. Example: 3 images need at least
    // 54 bytes before any image data.
    const std::uint64_t directoryEnd = 6 + 16ull * count;
    if (b.size() < directoryEnd) return "icon directory is cut off (file truncated?)";
    std::uint64_t bestArea = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t entry = 6 + 16 * static_cast<std::size_t>(i);
        const std::uint32_t size = Le32(b, entry + 8), offset = Le32(b, entry + 12);
        const std::string which = "icon image " + std::to_string(i + 1);
        // Each entry's size is at +8 and its offset at +12. The image must lie wholly after the
        // directory and within the file; the offset test comes first so that the subtraction
        // cannot wrap.
        if (size == 0 || offset < directoryEnd || offset > b.size() || b.size() - offset < size)
            return which + " lies outside the file (file truncated?)";
        const std::string_view image = b.substr(offset, size);
        ImageInfo one;
        // An entry may be a complete PNG. Otherwise it is a bitmap header with no file header,
        // followed by colour rows and an AND mask.
        std::string error = StartsWithPng(image) ? CheckPng(image, one) : CheckDib(image, 0, 0, true, one);
        if (!error.empty()) return which + ": " + error;
        const std::uint64_t area = static_cast<std::uint64_t>(one.width) * one.height;
        // Only a strictly larger area replaces the size, so with images of equal area the first is
        // reported.
        if (area > bestArea) {
            bestArea = area;
            info.width = one.width;
            info.height = one.height;
        }
    }
    info.kind = resfmt::kKindIco;
    info.count = count;
    return {};
}

}  // namespace

std::string CheckImage(std::string_view bytes, ImageInfo& info) {
    // Resets the result so no values from an earlier call survive a failure.
    info = ImageInfo{};
    if (StartsWithPng(bytes)) return CheckPng(bytes, info);
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return CheckBmp(bytes, info);
    // Bytes 0 and 1 are zero and byte 2 is 1 or 2; cursors pass this test on purpose so that
    // CheckIco can name them.
    if (bytes.size() >= 4 && bytes[0] == 0 && bytes[1] == 0 && (bytes[2] == 1 || bytes[2] == 2) &&
        bytes[3] == 0)
        return CheckIco(bytes, info);
    return "not a PNG, BMP or ICO file";
}

}  // namespace rc
