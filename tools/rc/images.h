// Header checks for the image files of ICON and BITMAP resources. Images are embedded as they are
// and decoded later by the display; these checks only make a broken or foreign file fail the build
// with a clear message instead of failing on screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rc {

struct ImageInfo {
    std::uint32_t kind = 0;  // resfmt::kKindPng, kKindBmp or kKindIco
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t count = 1;  // images in an icon file
};

// Empty when the bytes are a sound PNG, BMP or ICO file (kind told by content, not by name);
// otherwise what is wrong with them.
std::string CheckImage(std::string_view bytes, ImageInfo& info);

}  // namespace rc
