#include "vostel/core/crc.h"

#include <zlib.h>

#include <cstring>
#include <memory>

#include "platform/file.h"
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
        Register =
            Feed(Register, reinterpret_cast<const unsigned char*>(data), static_cast<std::size_t>(len));
    return Register;
}

unsigned long CRC::UpdateCrc(const BINARY& b) {
    return UpdateCrc(b.Buffer, b.Length());
}

int CRC::UpdateFromFile(const char* path, unsigned long maxBytes, const char* mode) {
    if (path == nullptr || mode == nullptr) return 0;
    // Through the platform file so that "r" reads in text mode (CR LF as LF), as on the original.
    std::unique_ptr<platform::File> file = platform::File::Open(path, mode);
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
        const long long read = file->Read(piece, static_cast<long long>(want));
        const std::size_t got = read > 0 ? static_cast<std::size_t>(read) : 0;
        Register = Feed(Register, piece, got);
        fed += got;
        if (got < want) break;
    }
    // A read error is no end of file: the checksum covers only part of it.
    if (file->Error()) return 0;
    return (whole || fed == maxBytes) ? 1 : 0;
}
