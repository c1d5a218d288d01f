// Crc32: the CRC-32 of ZIP entries (zlib's convention: start from 0, chain by passing the last
// value). Large buffers are folded with carry-less multiplication where the processor has it;
// the rest goes through zlib.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unzip {

std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t n);

}  // namespace unzip
