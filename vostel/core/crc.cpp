#include "vostel/core/crc.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "vostel/core/binary.h"

namespace {

// zlib keeps its register complemented on entry and exit; ours is not, so complement around it.
inline unsigned int Feed(unsigned int reg, const unsigned char* data, std::size_t len) {
    return ~static_cast<unsigned int>(crc32_z(~reg & 0xFFFFFFFFu, data, len)) & 0xFFFFFFFFu;
}

}  // namespace

unsigned long CRC::UpdateCrc(unsigned char byte) {
    Register = Feed(Register, &byte, 1);
    return Register;
}

unsigned long CRC::UpdateCrc(const char* data, int len) {
    if (data != nullptr && len == -1) len = static_cast<int>(std::strlen(data));
    if (data != nullptr && len > 0)
        Register = Feed(Register, reinterpret_cast<const unsigned char*>(data), static_cast<std::size_t>(len));
    return Register;
}

unsigned long CRC::UpdateCrc(const BINARY& b) { return UpdateCrc(b.Buffer, b.Length()); }

int CRC::UpdateFromFile(const char* path, unsigned long maxBytes, const char* mode) {
    if (path == nullptr || mode == nullptr) return 0;
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path, mode), &std::fclose);
    if (!file) return 0;
    const bool whole = (maxBytes & 0xFFFFFFFFul) == 0xFFFFFFFFul;
    unsigned long fed = 0;
    unsigned char piece[1024];
    for (;;) {
        std::size_t want = sizeof piece;
        if (!whole) {
            if (fed >= maxBytes) break;
            if (maxBytes - fed < want) want = maxBytes - fed;
        }
        const std::size_t got = std::fread(piece, 1, want, file.get());
        Register = Feed(Register, piece, got);
        fed += got;
        if (got < want) break;
    }
    return (whole || fed == maxBytes) ? 1 : 0;
}
