// BINARY: the mechanical members, growth and the block cache, comparisons and the null check.
#include "vostel/core/binary.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "vostel/core/block_cache.h"
#include "vostel/core/string.h"
#include "vostel/core/tests/strings_support.h"
#include "vostel/os/assert.h"

namespace {

// Keeps embedded NULs by passing the length.
BINARY Bin(const std::string& s) {
    return BINARY(s.data(), static_cast<int>(s.size()));
}

// The default BlockSize is 96 and a negative request falls back to it. A null pointer with a
// length still gives null, while ("", 0) gives an empty buffer with its terminator.
TEST(BinaryTest, NullEmptyAndConstruction) {
    BINARY null;
    EXPECT_TRUE(null.IsNull());
    EXPECT_TRUE(null.IsEmpty());
    EXPECT_EQ(null.Length(), 0);
    EXPECT_EQ(null.BlockSize, 96);
    EXPECT_EQ(BINARY(-5).BlockSize, 96);
    EXPECT_EQ(BINARY(200).BlockSize, 200);
    EXPECT_TRUE(BINARY(nullptr, 5).IsNull());

    BINARY empty("", 0);
    EXPECT_TRUE(empty.NotNull());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(empty.Buffer[0], 0);

    const BINARY zeros = Bin(std::string("a\0b", 3));
    EXPECT_EQ(zeros.Length(), 3);
    EXPECT_EQ(zeros.Buffer[3], 0);

    BINARY b = Bin("abc");
    // Assigning a null BINARY makes the target null, and Kill on a null buffer leaves it null.
    b = null;
    EXPECT_TRUE(b.IsNull());
    b.Kill();
    EXPECT_TRUE(b.IsNull());
}

// The copy constructor takes BlockSize and flags; assignment takes content and flags but keeps the
// target's BlockSize (300, not 500).
TEST(BinaryTest, CopyTakesBlockSizeAndFlagsAssignmentOnlyFlags) {
    BINARY a("xyz", 3, 500);
    a.SetFlag(8);
    const BINARY copy(a);
    EXPECT_EQ(copy.BlockSize, 500);
    EXPECT_EQ(copy.CheckFlag(8), 1);
    BINARY assigned(300);
    assigned = a;
    EXPECT_EQ(assigned.BlockSize, 300);
    EXPECT_EQ(assigned.CheckFlag(8), 1);
    EXPECT_EQ(Bytes(assigned), "xyz");
    assigned = assigned;  // NOLINT: self-assignment keeps the content
    EXPECT_EQ(Bytes(assigned), "xyz");

    BINARY other("q", 1, 123);
    other.SetFlag(16);
    // Swap exchanges content and BlockSize, but each object keeps its own flags.
    a.Swap(other);
    EXPECT_EQ(Bytes(a), "q");
    EXPECT_EQ(a.BlockSize, 123);
    EXPECT_EQ(a.CheckFlag(8), 1);  // flags stay where they were
    EXPECT_EQ(a.CheckFlag(16), 0);
    EXPECT_EQ(Bytes(other), "xyz");
}

TEST(BinaryTest, SubstrLeftRight) {
    struct Case {
        int pos, len;
        std::string want;
    };
    // Substr clamps: a start past the end gives "", a negative start counts from 0 (-3, 2 gives
    // "ab"), and a too-long length stops at the end; the result is never null, even from a null
    // source.
    const Case cases[] = {
        {0, -1, "abcdef"}, {2, 2, "cd"}, {4, 10, "ef"}, {6, 1, ""}, {9, -1, ""}, {-3, 2, "ab"}, {1, 0, ""},
    };
    const BINARY b = Bin("abcdef");
    for (const Case& c : cases) {
        const BINARY sub = b.Substr(c.pos, c.len);
        EXPECT_TRUE(sub.NotNull());
        EXPECT_EQ(Bytes(sub), c.want) << c.pos << "," << c.len;
    }
    EXPECT_EQ(Bytes(b.Left(2)), "ab");
    EXPECT_EQ(Bytes(b.Left(20)), "abcdef");
    EXPECT_EQ(Bytes(b.Right(2)), "ef");
    EXPECT_EQ(Bytes(b.Right(20)), "abcdef");
    EXPECT_TRUE(BINARY().Substr(0).NotNull());
}

// LeftChar and RightChar return the byte as unsigned (0xFF, not -1) and -1 out of range;
// RightChar(1) is the last byte, so RightChar(0) is out of range.
TEST(BinaryTest, CharsAndPositions) {
    const BINARY b = Bin("ab\xff");
    EXPECT_EQ(b.LeftChar(0), 'a');
    EXPECT_EQ(b.LeftChar(2), 0xff);
    EXPECT_EQ(b.LeftChar(3), -1);
    EXPECT_EQ(b.LeftChar(-1), -1);
    EXPECT_EQ(b.RightChar(1), 0xff);
    EXPECT_EQ(b.RightChar(3), 'a');
    EXPECT_EQ(b.RightChar(4), -1);
    EXPECT_EQ(b.RightChar(0), -1);
    EXPECT_EQ(b.Pos('b'), 1);
    EXPECT_EQ(b.Pos('z'), -1);
    EXPECT_EQ(Bin(std::string("a\0b", 3)).Pos('b'), 2);
    EXPECT_EQ(BINARY().Pos('a'), -1);
}

// An out-of-range index returns a scratch byte, zeroed on each call, so writing through it never
// changes the buffer; each such call reports once, with the index, length and text in info.
TEST(BinaryTest, IndexOutOfRangeHitsOnlyTheScratchByte) {
    BINARY b = Bin("abc");
    b[1] = 'X';
    EXPECT_EQ(Bytes(b), "aXc");
    halvo::AssertCounter reports;
    for (int i : {3, -1, INT_MAX, INT_MIN}) {
        char& c = b[i];
        EXPECT_EQ(c, 0);
        c = 'Z';
    }
    EXPECT_EQ(reports.Count(), 4);
    EXPECT_EQ(reports.Last().condition, "i>=0 && i<this->StrLen");
    EXPECT_EQ(reports.Last().source, "strings");
    EXPECT_EQ(reports.Last().info, "i= -2147483648, len= 3, buf= aXc");
    EXPECT_EQ(Bytes(b), "aXc");
    EXPECT_EQ(b[5], 0);  // the scratch byte is reset before each return
    BINARY null;
    EXPECT_EQ(null[0], 0);
}

TEST(BinaryTest, CuttingAndShifting) {
    struct Case {
        const char* what;
        void (*op)(BINARY&);
        std::string want;
        int reports;
    };
    // On "abcdef": Cut(n) keeps the first n, CutLeft and CutRight drop n from their end,
    // ShiftLeft(n, pos) removes n bytes at pos (2, 1 gives "adef"), and ShiftRight(n, pos, c)
    // inserts n copies of c (2, 1 gives "a--bcdef"). Over-long counts are clamped silently;
    // negative counts and INT_MAX report once and change nothing.
    const Case cases[] = {
        {"Cut(2)", [](BINARY& b) { b.Cut(2); }, "ab", 0},
        {"Cut(9)", [](BINARY& b) { b.Cut(9); }, "abcdef", 0},
        {"Cut(-1)", [](BINARY& b) { b.Cut(-1); }, "abcdef", 1},
        {"CutLeft(2)", [](BINARY& b) { b.CutLeft(2); }, "cdef", 0},
        {"CutLeft(6)", [](BINARY& b) { b.CutLeft(6); }, "", 0},
        {"CutLeft(-1)", [](BINARY& b) { b.CutLeft(-1); }, "abcdef", 1},
        {"CutRight(2)", [](BINARY& b) { b.CutRight(2); }, "abcd", 0},
        {"CutRight(7)", [](BINARY& b) { b.CutRight(7); }, "", 0},
        {"ShiftLeft(2,1)", [](BINARY& b) { b.ShiftLeft(2, 1); }, "adef", 0},
        {"ShiftLeft(9,4)", [](BINARY& b) { b.ShiftLeft(9, 4); }, "abcd", 0},
        {"ShiftLeft(1,6)", [](BINARY& b) { b.ShiftLeft(1, 6); }, "abcdef", 0},
        {"ShiftRight(2,1,'-')", [](BINARY& b) { b.ShiftRight(2, 1, '-'); }, "a--bcdef", 0},
        {"ShiftRight(2,6,'-')", [](BINARY& b) { b.ShiftRight(2, 6, '-'); }, "abcdef", 0},
        {"ShiftRight(INT_MAX,0,'-')", [](BINARY& b) { b.ShiftRight(INT_MAX, 0, '-'); }, "abcdef", 1},
    };
    for (const Case& c : cases) {
        halvo::AssertCounter reports;
        BINARY b = Bin("abcdef");
        c.op(b);
        EXPECT_EQ(Bytes(b), c.want) << c.what;
        // Every operation must leave the terminator at StrLen.
        EXPECT_EQ(b.Buffer[b.StrLen], 0) << c.what;
        EXPECT_EQ(reports.Count(), c.reports) << c.what;
    }
}

TEST(BinaryTest, AppendAlsoFromItsOwnBytes) {
    BINARY b;
    b.Append("ab", 2).Append('c').Append(Bin("de"));
    EXPECT_EQ(Bytes(b), "abcde");
    BINARY empty;
    // Appending zero bytes to a null buffer makes it an empty non-null one.
    empty.Append("", 0);
    EXPECT_TRUE(empty.NotNull());
    // The source is this buffer and the append moves it to a bigger area.
    BINARY self = Bin(std::string(90, 'x') + "END");
    // 96 bytes no longer fit the 96-byte area (the growth test shows 94 do), so the area moves
    // while the source still points into the old one.
    self.Append(self.Buffer + 90, 3);
    EXPECT_EQ(Bytes(self), std::string(90, 'x') + "ENDEND");
    // Appending itself doubles 96 to 192 bytes.
    self.Append(self);
    EXPECT_EQ(self.Length(), 192);
    EXPECT_EQ(Bytes(self).substr(186), "ENDEND");
}

// Conversions read leading digits, the int one stops at INT_MAX, and a null buffer reads as 0.
TEST(BinaryTest, NumbersFromText) {
    EXPECT_EQ(static_cast<int>(Bin("42abc")), 42);
    EXPECT_EQ(static_cast<int>(Bin("-7")), -7);
    EXPECT_EQ(static_cast<int>(Bin("99999999999")), INT_MAX);
    EXPECT_EQ(static_cast<unsigned long>(Bin("123")), 123ul);
    EXPECT_EQ(static_cast<long long>(Bin("-9223372036854775807")), -9223372036854775807LL);
    EXPECT_DOUBLE_EQ(static_cast<double>(Bin("2.5e1")), 25.0);
    EXPECT_EQ(static_cast<int>(BINARY()), 0);
    EXPECT_EQ(static_cast<double>(BINARY()), 0.0);
}

// Order is by bytes, so case and NUL bytes count; null equals null but differs from empty.
TEST(BinaryTest, Comparisons) {
    EXPECT_TRUE(Bin("ab") < Bin("abc"));
    EXPECT_TRUE(Bin("ab") == Bin("ab"));
    EXPECT_TRUE(Bin("ab") != Bin("aB"));  // bytes, not text rules
    EXPECT_TRUE(Bin("b") > Bin("abc"));
    EXPECT_TRUE(Bin("ab") <= Bin("ab"));
    EXPECT_TRUE(Bin("abc") >= Bin("ab"));
    EXPECT_TRUE(Bin(std::string("a\0b", 3)) < Bin(std::string("a\0c", 3)));
    EXPECT_TRUE(BINARY() == BINARY());
    EXPECT_TRUE(BINARY() != Bin(""));
    // With a third argument of 0 a null pointer compares equal to "<null>" without regard to case;
    // with 1, nullptr against "" gives 1.
    EXPECT_EQ(BINARY::STRICMP("ABC", "abc", 0), 0);
    EXPECT_EQ(BINARY::STRICMP(nullptr, nullptr, 1), 0);
    EXPECT_EQ(BINARY::STRICMP(nullptr, "", 1), 1);
    EXPECT_EQ(BINARY::STRICMP(nullptr, "<null>", 0), 0);
    EXPECT_LT(BINARY::STRICMP("a", "B", 0), 0);
    EXPECT_EQ(BINARY::MEMCMP(nullptr, "<NULL>", 100), 0);
}

TEST(BinaryTest, NullCheckSwitch) {
    EXPECT_STREQ(BINARY::NULLCHECK(nullptr, "t"), "<NULL>");
    const char* text = "x";
    EXPECT_EQ(BINARY::NULLCHECK(text, "t"), text);
    {
        halvo::AssertCounter reports;
        setenv("HALVOFAILONNULL", "3", 1);
        EXPECT_STREQ(BINARY::NULLCHECK(nullptr, nullptr), "");
        EXPECT_EQ(reports.Count(), 1);
        EXPECT_EQ(reports.Last().condition, "p!=NULL");
        EXPECT_EQ(reports.Last().info, "<none>");
        // The switch sticks until the variable gives another value.
        unsetenv("HALVOFAILONNULL");
        BINARY::NULLCHECK(nullptr, "tag");
        EXPECT_EQ(reports.Count(), 2);
        EXPECT_EQ(reports.Last().info, "tag");
        setenv("HALVOFAILONNULL", "0", 1);
        EXPECT_STREQ(BINARY::NULLCHECK(nullptr, "tag"), "<NULL>");
        EXPECT_EQ(reports.Count(), 2);
    }
    unsetenv("HALVOFAILONNULL");
}

// A null and an empty buffer both give 0.
TEST(BinaryTest, Crc) {
    EXPECT_EQ(Bin("123456789").Crc(), 0x2DFD2D88ul);
    EXPECT_EQ(BINARY().Crc(), 0ul);
    EXPECT_EQ(Bin("").Crc(), 0ul);
}

// ---- growth and the block cache -------------------------------------------------------------

TEST(BinaryGrowthTest, SmallStringsLiveInOneArea) {
    // The first area is 96 bytes and holds 94 appended bytes; the 95th causes the only
    // reallocation, to 192, while BlockSize stays 96.
    BINARY b;
    GrowthCounter growth;
    for (int i = 0; i < 94; ++i) {
        b.Append('x');
        growth.See(b);
    }
    EXPECT_EQ(b.BufLen, 96);
    b.Append('x');  // the 95th
    growth.See(b);
    EXPECT_EQ(growth.reallocations, 1);
    EXPECT_EQ(b.BufLen, 192);
    EXPECT_EQ(b.BlockSize, 96);
}

// Growing one byte at a time to 40000 steps BlockSize through the listed sizes and sets
// STRINGFLAG_DYNABLOCK.
TEST(BinaryGrowthTest, BlockSizeAdaptsAndLargeBuffersSwitchToDynablock) {
    BINARY b;
    std::vector<int> blockSizes;
    for (int i = 0; i < 40000; ++i) {
        b.Append('x');
        if (blockSizes.empty() || blockSizes.back() != b.BlockSize) blockSizes.push_back(b.BlockSize);
    }
    EXPECT_EQ(b.CheckFlag(STRINGFLAG_DYNABLOCK), 1);
    EXPECT_EQ(blockSizes, (std::vector<int>{96, 1024, 2048, 4096, 16382, 24576}));
    EXPECT_EQ(b.Length(), 40000);
    EXPECT_EQ(b.Buffer[40000], 0);
}

TEST(BinaryGrowthTest, LargeGrowthIsGeometric) {
    // Past the capped block size of 128 KiB the area grows by half of itself, so 16 MiB need a
    // few dozen areas rather than the 128 that fixed 128 KiB steps would take.
    BINARY b;
    GrowthCounter growth;
    const int total = 16 << 20;
    for (int i = 0; i < total; ++i) {
        b.Append(static_cast<char>(i));
        growth.See(b);
    }
    EXPECT_EQ(b.Length(), total);
    EXPECT_EQ(b.BlockSize, 0x20000);
    EXPECT_LT(growth.reallocations, 45);
    // The area may exceed the content by at most half of it plus one 128 KiB block.
    EXPECT_LE(b.BufLen, total + total / 2 + 0x20000);
    EXPECT_EQ(b.Buffer[total - 1], static_cast<char>(total - 1));
}

// Exposes the protected Make so the test can ask for sizes directly.
struct Maker : BINARY {
    using BINARY::Make;
};

// Sizes near INT_MAX are refused with a report and -1 is refused silently; both leave "abc" in
// place, so there are 2 reports in all.
TEST(BinaryGrowthTest, OversizeIsRefused) {
    halvo::AssertCounter reports;
    Maker b;
    b.Append("abc", 3);
    for (int len : {INT_MAX - 1, INT_MAX}) {
        EXPECT_FALSE(b.Make(len));
        EXPECT_EQ(reports.Last().condition, "size<=INT_MAX");
        EXPECT_EQ(Bytes(b), "abc");
    }
    EXPECT_FALSE(b.Make(-1));
    EXPECT_EQ(Bytes(b), "abc");
    EXPECT_EQ(reports.Count(), 2);
}

// Freeing 200 small buffers fills the cache only up to kMaxCachedBlocks; a new small buffer takes
// the last area put back, while the 500-byte one does not come from the cache, so the count stays
// one below the limit.
TEST(BinaryCacheTest, ReleasedSmallAreasAreReused) {
    {
        std::vector<BINARY> many;
        for (int i = 0; i < 200; ++i) many.push_back(Bin("small"));
    }
    EXPECT_EQ(halvo::BlockCacheCount(), halvo::kMaxCachedBlocks);
    const char* cached;
    {
        BINARY one = Bin("x");
        cached = one.Buffer;
        EXPECT_EQ(halvo::BlockCacheCount(), halvo::kMaxCachedBlocks - 1);
    }
    EXPECT_EQ(halvo::BlockCacheCount(), halvo::kMaxCachedBlocks);
    BINARY again = Bin("y");
    EXPECT_EQ(again.Buffer, cached);  // last in, first out
    BINARY big = Bin(std::string(500, 'b'));
    EXPECT_EQ(halvo::BlockCacheCount(), halvo::kMaxCachedBlocks - 1);
}

// Four threads allocate, copy and free small buffers at once; afterwards the cache must still be
// within its limit.
TEST(BinaryCacheTest, SharedByThreads) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 20000; ++i) {
                BINARY a = Bin("thread");
                a.Append(static_cast<char>('0' + t));
                BINARY b(a);
                ASSERT_EQ(Bytes(b), std::string("thread") + static_cast<char>('0' + t));
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_LE(halvo::BlockCacheCount(), halvo::kMaxCachedBlocks);
}

TEST(BinaryCacheTest, FlushSwitchesTheCacheOffForGood) {
    // Flushing is for good, so it runs in a child process.
    EXPECT_EXIT(
        {
            { BINARY warm = Bin("warm"); }
            BINARY::FlushCache();
            bool ok = halvo::BlockCacheCount() == 0;
            { BINARY after = Bin("after"); }
            ok = ok && halvo::BlockCacheCount() == 0;
            BINARY::FlushCache();
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
