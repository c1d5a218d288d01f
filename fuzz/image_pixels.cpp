// Image files to pixels on arbitrary bytes: never a crash, and a decoded image always holds
// exactly four bytes for each of its pixels within the size limits.
#include "platform/image_pixels.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto image =
        platform::DecodeImagePixels(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!image) return 0;
    if (image->width == 0 || image->height == 0 || image->width > 16384 || image->height > 16384 ||
        static_cast<std::size_t>(image->width) * image->height > (1u << 22))
        std::abort();
    if (image->rgba.size() != static_cast<std::size_t>(image->width) * image->height * 4) std::abort();
    return 0;
}
