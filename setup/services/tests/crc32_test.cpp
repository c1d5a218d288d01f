// The folded CRC-32 against zlib's at every length around its block sizes, at every alignment,
// chained, and on a large buffer.
#include "setup/services/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <vector>

namespace {

TEST(Crc32, AgreesWithZlib) {
    std::mt19937 rng(5);
    std::vector<std::uint8_t> data(1 << 20);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    const auto zlib = [](std::uint32_t crc, const std::uint8_t* p, std::size_t n) {
        return static_cast<std::uint32_t>(crc32_z(crc, p, n));
    };
    // Sixteen start offsets and every length from 0 to 300 cover unaligned heads and tails on both
    // sides of the routine's block sizes. Every third case starts from 0, and the others start
    // from a random running value.
    for (std::size_t offset = 0; offset < 16; ++offset) {
        for (std::size_t n = 0; n <= 300; ++n) {
            const std::uint32_t start = n % 3 == 0 ? 0 : static_cast<std::uint32_t>(rng());
            ASSERT_EQ(unzip::Crc32(start, data.data() + offset, n), zlib(start, data.data() + offset, n))
                << "offset " << offset << " length " << n;
        }
    }
    EXPECT_EQ(unzip::Crc32(0, data.data(), data.size()), zlib(0, data.data(), data.size()));
    // Pieces of 4099 bytes, an odd length, are chained through the running value and must give the
    // CRC of the whole buffer: 255 full pieces, then a last one of 1048576 - 1045245 = 3331 bytes.
    std::uint32_t chained = 0;
    for (std::size_t at = 0; at < data.size(); at += 4099)
        chained = unzip::Crc32(chained, data.data() + at, std::min<std::size_t>(4099, data.size() - at));
    EXPECT_EQ(chained, zlib(0, data.data(), data.size()));
    const std::uint8_t check[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    // 0xCBF43926 is the standard CRC-32 check value for the nine ASCII digits.
    EXPECT_EQ(unzip::Crc32(0, check, sizeof check), 0xCBF43926u);
}

}  // namespace
