// The pixels of an image file as resources carry them (PNG or BMP), for code that changes pixels
// before an image is shown: colours mapped to the system's, for one. Forms a resource image
// rarely takes (interlaced PNG, compressed or 16-bit BMP) are refused rather than guessed.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace platform {

struct ImagePixels {
    unsigned width = 0, height = 0;
    // Rows top-down, four bytes a pixel: red, green, blue, alpha.
    std::vector<std::uint8_t> rgba;
};

// The image's pixels, or nothing when the bytes are no PNG or BMP of a supported form, are cut
// off or name an image wider or higher than 16384 pixels or of more than four million pixels.
std::optional<ImagePixels> DecodeImagePixels(std::string_view bytes);

}  // namespace platform
