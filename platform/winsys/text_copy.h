// Copying a text into a caller's buffer the way the window system's messages do: at most
// size - 1 bytes, never half a UTF-8 character, always terminated.
#pragma once

#include <cstring>
#include <string_view>

namespace winsys {

inline int CopyText(std::string_view text, char* buffer, long long size) {
    if (!buffer || size <= 0) return 0;
    std::size_t length = text.size();
    if (length > static_cast<std::size_t>(size - 1)) {
        length = static_cast<std::size_t>(size - 1);
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = 0;
    return static_cast<int>(length);
}

}  // namespace winsys
