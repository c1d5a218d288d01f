// CRC: the register's values against a byte-wise reference, the Reset/complement route to the usual
// CRC-32, and feeding files with byte limits and text mode.
#include "vostel/core/crc.h"

#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <string>

#include "platform/syscalls.h"
#include "vostel/core/binary.h"
#include "testing/scratch_folder.h"

namespace {

// The register update written out byte by byte, as the checksum is defined.
unsigned long Reference(unsigned long reg, const std::string& bytes) {
    // Built once, on the first call; each entry is the register change for one byte value after
    // eight low-bit-first shifts, xoring in the constant whenever the bit shifted out is 1.
    static const auto table = [] {
        std::array<unsigned long, 256> t{};
        for (unsigned long i = 0; i < 256; ++i) {
            unsigned long c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320ul ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    // The byte is xored into the low 8 bits of the register to pick a table entry, and the
    // register shifted right by 8 takes that entry; no complement is applied before or after, so
    // this matches CRC's raw register.
    for (unsigned char b : bytes) reg = (reg >> 8) ^ table[(reg ^ b) & 0xFF];
    return reg;
}

std::string Pattern(std::size_t n) {
    std::string s(n, '\0');
    // Gives deterministic bytes that cover every value; for example, i=7 gives (917 + 1) & 0xFF =
    // 150.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
    return s;
}

TEST(CrcTest, CheckValues) {
    CRC fresh;
    // A fresh register starts at 0, and a length of -1 reads up to the terminator, so this is the
    // raw register over the nine digits rather than the usual check value.
    EXPECT_EQ(fresh.UpdateCrc("123456789", -1), 0x2DFD2D88ul);

    CRC usual;
    usual.Reset(0xFFFFFFFF);
    // Starting from all ones and complementing the result gives the standard CRC-32 check value;
    // the mask drops the bits above 32 that the complement sets when unsigned long is wider.
    EXPECT_EQ(~usual.UpdateCrc("123456789", 9) & 0xFFFFFFFFul, 0xCBF43926ul);

    // The BINARY overload must agree with the pointer-and-length one.
    EXPECT_EQ(CRC().UpdateCrc(BINARY("123456789", 9)), 0x2DFD2D88ul);
}

TEST(CrcTest, MatchesByteWiseUpdateFromAnyStart) {
    const std::string data = Pattern(5000);
    for (unsigned long start : {0ul, 1ul, 0x12345678ul, 0xFFFFFFFFul}) {
        for (std::size_t len : {std::size_t{1}, std::size_t{3}, std::size_t{1024}, data.size()}) {
            CRC crc;
            // 0xFFFFFFFF passes through an int cast, and the expected value still needs all 32
            // bits set after Reset.
            crc.Reset(static_cast<int>(start));
            const std::string part = data.substr(0, len);
            EXPECT_EQ(crc.UpdateCrc(part.data(), static_cast<int>(len)), Reference(start, part))
                << "start " << start << " len " << len;
        }
    }
}

TEST(CrcTest, ByteOverloadsAndLengthRules) {
    const std::string data = "a\x80z";
    CRC bytes, chars, block;
    for (char c : data) {
        bytes.UpdateCrc(static_cast<unsigned char>(c));
        chars.UpdateCrc(c);
    }
    block.UpdateCrc(data.data(), 3);
    // Feeding an empty block of length 0 changes nothing and returns the current register, so it
    // reads back what the single-byte calls built.
    EXPECT_EQ(bytes.UpdateCrc("", 0), Reference(0, data));
    EXPECT_EQ(chars.UpdateCrc("", 0), Reference(0, data));
    EXPECT_EQ(block.Value(), Reference(0, data));

    // -1 stops at the terminator; 0 and other negative lengths feed nothing.
    const char withNul[] = "ab\0cd";
    // A length of -1 stops at the embedded NUL, so only "ab" counts, while a length of 5 includes
    // the NUL and what follows it.
    EXPECT_EQ(CRC().UpdateCrc(withNul, -1), Reference(0, "ab"));
    EXPECT_EQ(CRC().UpdateCrc(withNul, 5), Reference(0, std::string(withNul, 5)));
    EXPECT_EQ(CRC().UpdateCrc(withNul, 0), 0ul);
    EXPECT_EQ(CRC().UpdateCrc(withNul, -2), 0ul);
    EXPECT_EQ(CRC().UpdateCrc(BINARY(withNul, 5)), Reference(0, std::string(withNul, 5)));
}

class CrcFileTest : public ScratchDirTest {};

TEST_F(CrcFileTest, UpdateFromFileLimits) {
    const std::string small = Pattern(50), big = Pattern(3000);
    Put(Path("small"), small);
    Put(Path("big"), big);
    struct Case {
        const char* file;
        unsigned long maxBytes;
        int result;
        std::string fed;
    };
    // Each case gives the byte limit, the expected return and the exact bytes that must reach the
    // register; a file shorter than the limit returns 0 but its bytes are still fed.
    const Case cases[] = {
        {"small", 100, 0, small},           // shorter than asked
        {"small", 0xFFFFFFFFul, 1, small},  // the whole file
        {"small", static_cast<unsigned long>(-1), 1, small},
        {"small", 50, 1, small},
        {"small", 20, 1, small.substr(0, 20)},
        {"small", 0, 1, ""},
        {"big", 2500, 1, big.substr(0, 2500)},  // over several 1024-byte pieces
        {"big", 2048, 1, big.substr(0, 2048)},  // ends on a piece boundary
        {"big", 0xFFFFFFFFul, 1, big},
    };
    for (const Case& c : cases) {
        CRC crc;
        EXPECT_EQ(crc.UpdateFromFile(Path(c.file).c_str(), c.maxBytes, "rb"), c.result)
            << c.file << " " << c.maxBytes;
        EXPECT_EQ(crc.Value(), Reference(0, c.fed)) << c.file << " " << c.maxBytes;
    }
}

TEST_F(CrcFileTest, MissingFileAndTextMode) {
    CRC crc;
    // A missing file returns 0 and leaves the register at its starting 0.
    EXPECT_EQ(crc.UpdateFromFile(Path("none").c_str(), 0xFFFFFFFFul, "rb"), 0);
    EXPECT_EQ(crc.Value(), 0ul);

    Put(Path("text"), "one\r\ntwo\r\n");
    CRC text, binary;
    EXPECT_EQ(text.UpdateFromFile(Path("text").c_str(), 0xFFFFFFFFul, "r"), 1);
    EXPECT_EQ(binary.UpdateFromFile(Path("text").c_str(), 0xFFFFFFFFul, "rb"), 1);
    // In "r" mode the expected register sees each CRLF pair as a single LF, while "rb" feeds the
    // bytes unchanged.
    EXPECT_EQ(text.Value(), Reference(0, "one\ntwo\n"));
    EXPECT_EQ(binary.Value(), Reference(0, "one\r\ntwo\r\n"));
}

TEST_F(CrcFileTest, ReadErrorIsNoSuccess) {
    Put(Path("file"), Pattern(5000));
    platform::Syscalls failing = platform::RealSyscalls();
    // Every read fails with EIO, so UpdateFromFile must return 0 rather than succeed on what it
    // has.
    failing.read = [](int, void*, std::size_t) -> long {
        errno = EIO;
        return -1;
    };
    platform::ScopedSyscalls scope(failing);
    CRC crc;
    EXPECT_EQ(crc.UpdateFromFile(Path("file").c_str(), 0xFFFFFFFFul, "rb"), 0);
}

}  // namespace
