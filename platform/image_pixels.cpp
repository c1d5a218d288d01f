/*
 * Decodes PNG and BMP file bytes into top-down RGBA rows with eight bits per channel.
 * DecodeImagePixels picks the decoder by the leading bytes. DecodePng gathers the header, palette,
 * transparency and image-data chunks, inflates the data with zlib, undoes each row's filter with
 * Unfilter, then widens every pixel to RGBA. DecodeBmp copies uncompressed blue-green-red rows
 * straight into RGBA. Both decoders check the side and area limits before sizing any pixel buffer,
 * and every failure gives an empty optional rather than a partial image.
 */
#include "platform/image_pixels.h"

#include <zlib.h>

#include <cstdlib>
#include <string>

namespace platform {

namespace {

// A side may reach 16384 pixels but the area only 4194304, so 2048 by 2048 passes and 4096 by 2048
// is refused.
constexpr unsigned kLargestSide = 16384;
constexpr std::uint64_t kLargestArea = 1u << 22;  // four million pixels

// Big-endian read, the order PNG stores lengths and sizes in: bytes 00 00 01 02 give 258.
std::uint32_t Be32(std::string_view b, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
    return v;
}

// Little-endian read of the given number of bytes, the order BMP stores its fields in; it starts
// from the last byte, so 18 00 read with bytes 2 gives 24.
std::uint32_t Le(std::string_view b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

// Picks whichever of left (a), above (b) and upper-left (c) lies nearest to a+b-c, preferring a
// and then b on ties: with a=10, b=20, c=15, p is 15, the distances are 5, 5 and 0, and c is
// chosen.
unsigned char Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return static_cast<unsigned char>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Undoes the row filters in place; false for an unknown filter.
bool Unfilter(std::vector<std::uint8_t>& data, unsigned height, std::size_t rowBytes, std::size_t step) {
    // The first row is rebuilt against a row of zeros; after each row, previous holds that row's
    // unfiltered bytes.
    std::vector<std::uint8_t> previous(rowBytes, 0);
    for (unsigned y = 0; y < height; ++y) {
        std::uint8_t* row = data.data() + y * (rowBytes + 1);
        const int filter = row[0];
        std::uint8_t* line = row + 1;
        for (std::size_t x = 0; x < rowBytes; ++x) {
            // a is the byte step positions to the left, b the byte above and c the byte
            // above-left; step is whole bytes per pixel, or 1 below eight bits, and positions
            // before the row start count as zero.
            const int a = x >= step ? line[x - step] : 0;
            const int b = previous[x];
            const int c = x >= step ? previous[x - step] : 0;
            int add = 0;
            switch (filter) {
                case 0:
                    break;
                case 1:
                    add = a;
                    break;
                case 2:
                    add = b;
                    break;
                case 3:
                    add = (a + b) / 2;
                    break;
                case 4:
                    add = Paeth(a, b, c);
                    break;
                default:
                    return false;
            }
            line[x] = static_cast<std::uint8_t>(line[x] + add);
        }
        previous.assign(line, line + rowBytes);
    }
    return true;
}

std::optional<ImagePixels> DecodePng(std::string_view b) {
    // Chunks follow the eight-byte signature; each is a 4-byte length, a 4-byte type, the body and
    // a 4-byte CRC, hence 12 bytes beyond the length.
    std::size_t pos = 8;
    unsigned width = 0, height = 0, depth = 0, colour = 0;
    bool header = false;
    std::string compressed;
    std::string palette, paletteAlpha;
    while (pos + 12 <= b.size()) {
        const std::uint32_t length = Be32(b, pos);
        // A length reaching past the end refuses the image; the loop condition keeps pos+12 within
        // the size, so the subtraction cannot underflow.
        if (length > b.size() - pos - 12) return std::nullopt;
        const std::string_view type = b.substr(pos + 4, 4);
        const std::string_view body = b.substr(pos + 8, length);
        if (type == "IHDR" && length == 13) {
            width = Be32(body, 0);
            height = Be32(body, 4);
            depth = static_cast<unsigned char>(body[8]);
            colour = static_cast<unsigned char>(body[9]);
            if (body[10] != 0 || body[11] != 0 || body[12] != 0)
                return std::nullopt;  // interlaced or unknown
            header = true;
        } else if (type == "PLTE") {
            palette = std::string(body);
        } else if (type == "tRNS") {
            paletteAlpha = std::string(body);
        } else if (type == "IDAT") {
            // Every IDAT body is joined into one zlib stream.
            compressed.append(body);
        } else if (type == "IEND") {
            break;
        }
        pos += 12 + length;
    }
    if (!header || width == 0 || height == 0 || width > kLargestSide || height > kLargestSide ||
        static_cast<std::uint64_t>(width) * height > kLargestArea)
        return std::nullopt;
    unsigned channels = 0;
    switch (colour) {
        case 0:
            channels = 1;
            break;
        case 2:
            channels = 3;
            break;
        case 3:
            channels = 1;
            break;
        case 4:
            channels = 2;
            break;
        case 6:
            channels = 4;
            break;
        default:
            return std::nullopt;
    }
    // Depths 1, 2 and 4 are accepted only for grey and palette images, and a palette must hold
    // whole RGB triples.
    const bool depthOk = depth == 8 || depth == 16 ||
                         ((colour == 0 || colour == 3) && (depth == 1 || depth == 2 || depth == 4));
    if (!depthOk || (colour == 3 && (palette.empty() || palette.size() % 3 != 0))) return std::nullopt;
    const std::size_t bitsPerPixel = static_cast<std::size_t>(channels) * depth;
    // Rows round up to whole bytes: 3 pixels of 1-bit grey take 1 byte, and 3 pixels of 8-bit RGB
    // take 9.
    const std::size_t rowBytes = (width * bitsPerPixel + 7) / 8;
    const std::size_t step = bitsPerPixel >= 8 ? bitsPerPixel / 8 : 1;
    // Exactly one filter byte plus rowBytes per row must come out; output of any other size is
    // refused.
    std::vector<std::uint8_t> data(height * (rowBytes + 1));
    uLongf size = static_cast<uLongf>(data.size());
    if (uncompress(data.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        size != data.size() || !Unfilter(data, height, rowBytes, step))
        return std::nullopt;

    ImagePixels image;
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    // The largest sample value: 1, 3, 15 or 255. Sixteen-bit samples are read by their high byte,
    // so they also use 255.
    const unsigned maxSample = (1u << (depth > 8 ? 8 : depth)) - 1;
    for (unsigned y = 0; y < height; ++y) {
        const std::uint8_t* line = data.data() + y * (rowBytes + 1) + 1;
        // Sample i of the row, scaled to eight bits (16-bit samples keep their high byte).
        auto sample = [&](std::size_t i) -> unsigned {
            if (depth == 16) return line[i * 2];
            if (depth == 8) return line[i];
            const std::size_t bit = i * depth;
            // Sub-byte samples are packed from the high bit: at depth 2, sample 3 starts at bit 6,
            // so it is line[0] shifted right by 0 and masked with 3.
            return (line[bit / 8] >> (8 - depth - bit % 8)) & maxSample;
        };
        for (unsigned x = 0; x < width; ++x) {
            std::uint8_t* out = image.rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
            const std::size_t first = static_cast<std::size_t>(x) * channels;
            if (colour == 3) {
                const unsigned index = sample(first);
                if (index * 3 + 2 >= palette.size()) return std::nullopt;
                for (int k = 0; k < 3; ++k)
                    out[k] = static_cast<std::uint8_t>(palette[index * 3 + static_cast<unsigned>(k)]);
                // tRNS is read only for palette images, as one alpha byte per index; indices past
                // its end are opaque.
                out[3] = index < paletteAlpha.size() ? static_cast<std::uint8_t>(paletteAlpha[index]) : 255;
                continue;
            }
            // Low-depth grey is stretched to 0-255: at depth 2 the scale is 85, so sample 3
            // becomes 255; depth 4 uses 17.
            const unsigned scale = depth < 8 ? 255 / maxSample : 1;
            if (colour == 0 || colour == 4) {
                const auto grey = static_cast<std::uint8_t>(sample(first) * scale);
                out[0] = out[1] = out[2] = grey;
                out[3] = colour == 4 ? static_cast<std::uint8_t>(sample(first + 1)) : 255;
            } else {
                for (unsigned k = 0; k < 3; ++k) out[k] = static_cast<std::uint8_t>(sample(first + k));
                out[3] = colour == 6 ? static_cast<std::uint8_t>(sample(first + 3)) : 255;
            }
        }
    }
    return image;
}

// Uncompressed 24- and 32-bit bitmaps, bottom-up or top-down.
std::optional<ImagePixels> DecodeBmp(std::string_view b) {
    // The 14-byte file header and at least a 40-byte info header must be present; offset 10 holds
    // where the pixel rows start.
    if (b.size() < 14 + 40) return std::nullopt;
    const std::uint32_t bits = Le(b, 10, 4);
    const std::uint32_t headerSize = Le(b, 14, 4);
    if (headerSize < 40 || headerSize > b.size() - 14) return std::nullopt;
    const auto width = static_cast<std::int32_t>(Le(b, 18, 4));
    const auto rawHeight = static_cast<std::int32_t>(Le(b, 22, 4));
    const std::uint32_t bpp = Le(b, 28, 2), compression = Le(b, 30, 4);
    if ((bpp != 24 && bpp != 32) || compression != 0 || width <= 0 || rawHeight == 0) return std::nullopt;
    const bool topDown = rawHeight < 0;
    const auto height =
        static_cast<std::uint32_t>(topDown ? -static_cast<std::int64_t>(rawHeight) : rawHeight);
    if (static_cast<unsigned>(width) > kLargestSide || height > kLargestSide ||
        static_cast<std::uint64_t>(width) * height > kLargestArea)
        return std::nullopt;
    // Rows are padded to four bytes: 3 pixels at 24 bits need 9 bytes and are stored in 12.
    const std::size_t stride = (static_cast<std::size_t>(width) * bpp + 31) / 32 * 4;
    if (bits > b.size() || b.size() - bits < stride * height) return std::nullopt;
    ImagePixels image;
    image.width = static_cast<unsigned>(width);
    image.height = height;
    image.rgba.resize(static_cast<std::size_t>(width) * height * 4);
    for (std::uint32_t y = 0; y < height; ++y) {
        // Bottom-up files store the last image row first, so output row y reads file row
        // height-1-y.
        const std::size_t row = bits + (topDown ? y : height - 1 - y) * stride;
        for (std::int32_t x = 0; x < width; ++x) {
            const std::size_t at = row + static_cast<std::size_t>(x) * (bpp / 8);
            std::uint8_t* out = image.rgba.data() +
                                (static_cast<std::size_t>(y) * image.width + static_cast<unsigned>(x)) * 4;
            out[0] = static_cast<std::uint8_t>(b[at + 2]);
            out[1] = static_cast<std::uint8_t>(b[at + 1]);
            out[2] = static_cast<std::uint8_t>(b[at]);
            out[3] = 255;  // a 32-bit bitmap's fourth byte is unused
        }
    }
    return image;
}

}  // namespace

std::optional<ImagePixels> DecodeImagePixels(std::string_view bytes) {
    static constexpr char kPng[] = "\x89PNG\r\n\x1a\n";
    // A PNG must match the full eight-byte signature; a BMP is recognised by "BM" alone, and
    // DecodeBmp checks the rest.
    if (bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view(kPng, 8)) return DecodePng(bytes);
    if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return DecodeBmp(bytes);
    return std::nullopt;
}

}  // namespace platform
