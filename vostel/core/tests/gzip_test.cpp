// GZIP: round trips at every level, streamed use in odd pieces, the reports for a bad level and
// for broken input, and gzip files exchanged with the real gzip program.
#include "vostel/core/gzip.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "vostel/core/binary.h"
#include "testing/scratch_folder.h"
#include "vostel/os/assert.h"

namespace {

std::string AsText(const BINARY& b) {
    return b.Length() > 0 ? std::string(b.Buffer, static_cast<std::size_t>(b.Length())) : "";
}
BINARY Bytes(const std::string& s) {
    return BINARY(s.data(), static_cast<int>(s.size()));
}

// Repetitive text mixed with noise: compressible, and long enough to fill many 4096-byte areas.
std::string Sample(std::size_t n) {
    std::string s;
    unsigned seed = 12345;
    while (s.size() < n) {
        seed = seed * 1103515245u + 12345u;
        if ((seed >> 16) % 3 == 0) s += "the quick brown fox ";
        s.push_back(static_cast<char>(seed >> 24));
    }
    s.resize(n);
    return s;
}

// What zlib itself makes of a zlib-format stream.
std::string ZlibUncompress(const BINARY& z, std::size_t size) {
    std::vector<unsigned char> out(size + 1);
    uLongf len = static_cast<uLongf>(out.size());
    if (uncompress(out.data(), &len, reinterpret_cast<const Bytef*>(z.Buffer),
                   static_cast<uLong>(z.Length())) != Z_OK)
        return "<uncompress failed>";
    return std::string(reinterpret_cast<char*>(out.data()), len);
}

TEST(GzipTest, RoundTripAtEveryLevel) {
    const std::string inputs[] = {"", "a", Sample(300000)};
    for (const std::string& x : inputs) {
        for (int level = 1; level <= 9; ++level) {
            halvo::AssertCounter reports;
            GZIP gz;
            const BINARY packed = gz.Deflate(Bytes(x), level);
            ASSERT_GE(packed.Length(), 6) << "level " << level;
            EXPECT_EQ(static_cast<unsigned char>(packed.Buffer[0]), 0x78);  // zlib header, not gzip
            EXPECT_EQ(ZlibUncompress(packed, x.size()), x) << "level " << level;
            EXPECT_EQ(AsText(gz.Inflate(packed)), x) << "level " << level << " size " << x.size();
            EXPECT_EQ(reports.Count(), 0);
        }
    }
}

TEST(GzipTest, BadLevelIsReportedAndGivesNothing) {
    for (int level : {0, 10, -1}) {
        halvo::AssertCounter reports;
        GZIP gz;
        EXPECT_TRUE(gz.Deflate(Bytes("data"), level).IsEmpty());
        ASSERT_EQ(reports.Count(), 1) << level;
        EXPECT_EQ(reports.Last().condition, "compresslevel>=1 && compresslevel<=9");
        EXPECT_EQ(reports.Last().source, "gzip");
    }
}

TEST(GzipTest, StreamedInOddPieces) {
    const std::string x = Sample(100000);
    GZIP gz;
    BINARY packed;
    ASSERT_EQ(gz.DeflateInit(6), 1);
    for (std::size_t at = 0; at < x.size(); at += 7777)
        EXPECT_EQ(gz.DeflateData(Bytes(x.substr(at, 7777)), packed), 1);
    EXPECT_EQ(gz.DeflateEnd(packed), 1);
    EXPECT_EQ(ZlibUncompress(packed, x.size()), x);

    // Inflating in pieces: every piece is used up, whether or not the stream has ended yet.
    const std::string z = AsText(packed);
    BINARY unpacked;
    ASSERT_EQ(gz.InflateInit(), 1);
    for (std::size_t at = 0; at < z.size(); at += 333)
        EXPECT_EQ(gz.InflateData(Bytes(z.substr(at, 333)), unpacked), 1) << at;
    EXPECT_EQ(gz.InflateEnd(), 1);
    EXPECT_EQ(AsText(unpacked), x);
}

TEST(GzipTest, BrokenInputIsReportedSilently) {
    const BINARY packed = GZIP().Deflate(Bytes(Sample(20000)), 9);
    std::string corrupt = AsText(packed);
    corrupt[0] = 0x12;  // bad header check

    halvo::AssertCounter reports;
    GZIP gz;
    BINARY out("kept", 4);
    ASSERT_EQ(gz.InflateInit(), 1);
    EXPECT_EQ(gz.InflateData(Bytes(corrupt), out), 0);
    gz.InflateEnd();
    ASSERT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "FALSE");
    EXPECT_EQ(reports.Last().source, "gzip");
    EXPECT_EQ(reports.Last().silent, 1);
    EXPECT_EQ(reports.Last().info.rfind("status= -3, avail_in= ", 0), 0u) << reports.Last().info;
    EXPECT_EQ(AsText(out), "kept");

    // Bytes behind the end of the stream were not decoded: no success for them.
    BINARY tail;
    ASSERT_EQ(gz.InflateInit(), 1);
    EXPECT_EQ(gz.InflateData(Bytes(AsText(packed) + "junk"), tail), 0);
    gz.InflateEnd();
    EXPECT_EQ(AsText(tail), Sample(20000));
}

TEST(GzipTest, StreamsLeftOpenAreReleased) {
    // Under the leak checker: the destructor ends both streams, a second Init drops the first.
    GZIP gz;
    BINARY out;
    ASSERT_EQ(gz.DeflateInit(1), 1);
    ASSERT_EQ(gz.DeflateInit(2), 1);
    gz.DeflateData(Bytes("abc"), out);
    ASSERT_EQ(gz.InflateInit(), 1);
    ASSERT_EQ(gz.InflateInit(), 1);
}

class GzipFileTest : public ScratchDirTest {
protected:
    int Run(const std::string& command) {
        return std::system(("cd '" + dir_.string() + "' && " + command).c_str());
    }
};

TEST_F(GzipFileTest, WrittenFilesAreGzipFiles) {
    for (const std::string& x : {std::string(), Sample(200000)}) {
        GZIP gz;
        ASSERT_EQ(gz.WriteFile(Path("out.gz").c_str(), Bytes(x)), 1);
        ASSERT_EQ(Run("gzip -dc out.gz > out.txt"), 0);
        EXPECT_EQ(Slurp(Path("out.txt")), x);
        EXPECT_EQ(AsText(gz.ReadFile(Path("out.gz").c_str())), x);
    }
}

TEST_F(GzipFileTest, ReadsGzipMadeAndPlainFiles) {
    const std::string x = Sample(150000);
    Put(Path("in.txt"), x);
    ASSERT_EQ(Run("gzip -9 -c in.txt > in.txt.gz"), 0);
    GZIP gz;
    EXPECT_EQ(AsText(gz.ReadFile(Path("in.txt.gz").c_str())), x);
    // A file in another format comes back as it is.
    EXPECT_EQ(AsText(gz.ReadFile(Path("in.txt").c_str())), x);
    EXPECT_TRUE(gz.ReadFile(Path("missing.gz").c_str()).IsEmpty());
    EXPECT_EQ(gz.WriteFile(Path("no/such/dir/x.gz").c_str(), Bytes(x)), 0);
    // The compressed bytes reach the device only when the file is closed.
    EXPECT_EQ(gz.WriteFile("/dev/full", Bytes("small")), 0);
}

}  // namespace
