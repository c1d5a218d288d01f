// The encodings of BINARY: exact outputs, round trips over every byte value, and OpenSSL's
// Base64 as the reference.
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <random>
#include <string>

#include "vostel/core/binary.h"
#include "vostel/core/string.h"
#include "vostel/core/tests/strings_support.h"
#include "vostel/os/assert.h"

namespace {

BINARY Bin(const std::string& s) {
    // Takes the size from the string, so embedded NULs survive.
    return BINARY(s.data(), static_cast<int>(s.size()));
}

std::string AllBytes() {
    std::string s;
    // All 256 byte values in order, for round trips.
    for (int c = 0; c < 256; ++c) s.push_back(static_cast<char>(c));
    return s;
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    // Seeded so that a failure repeats; each byte takes the low 8 bits of the generator's output.
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

TEST(HexTest, BothWays) {
    // Two lowercase digits per byte.
    EXPECT_EQ(Bytes(Bin(std::string("\x00\xff"
                                    "A\x0f",
                                    4))
                        .AsHex()),
              "00ff410f");
    EXPECT_EQ(Bytes(BINARY().AsHex()), "");
    struct Case {
        std::string hex, bytes;
    };
    // Decoding accepts either case and ignores an odd final digit; a pair containing a non-hex
    // character still yields a byte, and the "4g" and "g4" cases pin down which one.
    const Case cases[] = {
        {"00ff410f", std::string("\x00\xff"
                                 "A\x0f",
                                 4)},
        {"4A4b", "JK"},
        {"414", "A"},  // an odd last digit is ignored
        {"4g", "\x04"},
        {"g4", std::string("\0", 1)},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(Bin(c.hex).UnHex()), c.bytes) << c.hex;
    const std::string all = AllBytes();
    EXPECT_EQ(Bytes(Bin(all).AsHex().UnHex()), all);
}

TEST(MimeTest, ExactOutputs) {
    struct Case {
        std::string in;
        int breaks;
        std::string out;
    };
    const Case cases[] = {
        {"", 0, ""},       {"", 1, ""},        {"a", 0, "YQ=="},
        {"ab", 0, "YWI="}, {"abc", 0, "YWJj"}, {"abcd", 1, "YWJjZA==\r\n"},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(Bin(c.in).AsMime(c.breaks)), c.out) << c.in;
    // 57 bytes make 19 groups of 4, exactly 76 characters on one line.
    const std::string line57 = Bytes(Bin(std::string(57, 'x')).AsMime(0));
    ASSERT_EQ(line57.size(), 76u);
    EXPECT_EQ(Bytes(Bin(std::string(57, 'x')).AsMime(1)), line57 + "\r\n");
    const std::string two = Bytes(Bin(std::string(58, 'x')).AsMime(1));
    // 57 of the 58 bytes fill the first line; the single byte left over becomes a padded group on
    // a line of its own, also ended by CRLF.
    EXPECT_EQ(two, line57 + "\r\n" + "eA==\r\n");
    // Exactly two full lines give no empty third line.
    EXPECT_EQ(Bytes(Bin(std::string(114, 'x')).AsMime(1)), line57 + "\r\n" + line57 + "\r\n");
}

TEST(MimeTest, MatchesOpenSslAndRoundTrips) {
    // Steps of 1 up to 20 and then 7 cover every remainder of n modulo 3, so every padding case is
    // checked at small and large sizes.
    for (std::size_t n = 0; n < 300; n += (n < 20 ? 1 : 7)) {
        const std::string data = RandomBytes(n, static_cast<unsigned>(n));
        // EVP_EncodeBlock writes 4 characters per started 3-byte group and then a NUL, and it
        // returns the length without the NUL.
        std::string reference(4 * ((n + 2) / 3) + 1, '\0');
        const int len =
            EVP_EncodeBlock(reinterpret_cast<unsigned char*>(reference.data()),
                            reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(n));
        reference.resize(static_cast<std::size_t>(len));
        const STRING mime = Bin(data).AsMime(0);
        EXPECT_EQ(Bytes(mime), reference) << n;
        EXPECT_EQ(Bytes(mime.UnMime()), data) << n;
        // With line breaks, UnMime must skip the CRLFs to get the data back.
        EXPECT_EQ(Bytes(Bin(data).AsMime(1).UnMime()), data) << n;
    }
}

TEST(MimeTest, DecodingSkipsAndStops) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"YWJj", "abc"},
        {"YW Jj\r\nZA==", "abcd"},  // blanks and line breaks inside the text
        {"YQ==YWJj", "a"},          // the padding ends the decoding
        {"YWI=garbage", "ab"},
        {"YWJjZA", "abc"},      // an unfinished group without padding is dropped
        {"Y!W*J\x80j", "abc"},  // characters outside the alphabet are skipped
        {"=YWJj", ""},
        {"Y=", ""},
        {"", ""},
        {"YWJjYWJjYWJj\nYWJj", "abcabcabcabc"},
    };
    for (const Case& c : cases) {
        const STRING out = Bin(c.in).UnMime();
        // Even empty or broken input yields a non-null result.
        EXPECT_TRUE(out.NotNull());
        EXPECT_EQ(Bytes(out), c.out) << c.in;
    }
}

TEST(QuotedPrintableTest, Decoding) {
    struct Case {
        std::string in, out;
    };
    // An "=" followed by two hex digits of either case decodes to a byte, and an "=" before LF or
    // CRLF is a soft break that vanishes. A short or non-hex escape, or an "=" followed by a lone
    // CR, stays as written.
    const Case cases[] = {
        {"a=3Db", "a=b"},
        {"a=3db", "a=b"},
        {"soft=\r\nbreak", "softbreak"},
        {"soft=\nbreak", "softbreak"},
        {"=4", "=4"},
        {"=G1", "=G1"},
        {"end=", "end="},
        {"=\r", "=\r"},
        {"=E4=\r\n", "\xe4"},
        {"plain", "plain"},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(Bin(c.in).UnMimeQuotedPrintable()), c.out) << c.in;
}

TEST(QuotedTest, ExactOutputs) {
    struct Case {
        std::string in;
        const char* extra;
        std::string out;
    };
    // Control bytes, high bytes and the listed extra characters become \x with two lowercase
    // digits, except \0, \t, \n, \r and \z; the backslash is doubled, while 0x7f and space pass
    // unchanged.
    const Case cases[] = {
        {"\x41\x0a\x80\x5c", "", "A\\n\\x80\\\\"},
        {std::string("\0\t\r\x1a\x7f\x1f ", 7), "", "\\0\\t\\r\\z\x7f\\x1f "},
        {"a=b;c", "=;", "a\\x3db\\x3bc"},
        {"\xff", "", "\\xff"},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(Bin(c.in).Quoted(c.extra)), c.out) << c.in;
}

TEST(QuotedTest, UnquotingRoundTripsEveryByte) {
    // No input in this test may cause a report.
    halvo::AssertCounter reports;
    const std::string all = AllBytes();
    for (const char* extra : {"", "=;|", "\\"}) {
        // Both the strict (0) and the lenient (1) decoder must restore every byte.
        EXPECT_EQ(Bytes(Bin(all).Quoted(extra).UnQuoted(0)), all) << extra;
        EXPECT_EQ(Bytes(Bin(all).Quoted(extra).UnQuoted(1)), all) << extra;
    }
    EXPECT_EQ(Bytes(Bin("A\\n\\x80\\\\").UnQuoted(0)), "\x41\x0a\x80\x5c");
    EXPECT_EQ(reports.Count(), 0);
}

TEST(QuotedTest, UnknownAndBrokenEscapes) {
    struct Case {
        std::string in;
        int lenient;
        std::string out;
        const char* report;  // the last report's condition, or null for none
    };
    // Lenient mode keeps an unknown escape or a trailing backslash as written and reports nothing;
    // strict mode drops the backslash and reports FALSE. A broken \x is reported in both modes,
    // naming the digit that failed, and uppercase \X counts as unknown.
    const Case cases[] = {
        {"a\\qb", 1, "a\\qb", nullptr},
        {"a\\qb", 0, "aqb", "FALSE"},
        {"\\x4", 1, "\\x4", "isxdigit(xdigit[1])"},
        {"\\x4", 0, "x4", "isxdigit(xdigit[1])"},
        {"\\xg1", 1, "\\xg1", "isxdigit(xdigit[0])"},
        {"\\x", 0, "x", "isxdigit(xdigit[0])"},
        {"end\\", 1, "end\\", nullptr},
        {"end\\", 0, "end", "FALSE"},
        {"\\X41", 1, "\\X41", nullptr},
    };
    for (const Case& c : cases) {
        halvo::AssertCounter reports;
        EXPECT_EQ(Bytes(Bin(c.in).UnQuoted(c.lenient)), c.out) << c.in << " lenient " << c.lenient;
        if (c.report == nullptr) {
            EXPECT_EQ(reports.Count(), 0) << c.in;
        } else {
            ASSERT_EQ(reports.Count(), 1) << c.in;
            EXPECT_EQ(reports.Last().condition, c.report) << c.in;
        }
    }
    halvo::AssertCounter reports;
    Bin("x\\q").UnQuoted(0);
    // The report's info carries the whole input.
    EXPECT_EQ(reports.Last().info, "x\\q");
}

TEST(ShuffleTest, RoundTrips) {
    const std::string longPassword(300, 'p');
    // Covers a null, an empty, a non-ASCII and a long password.
    const char* passwords[] = {nullptr, "", "secret", "\xe4\xf6\xfc", longPassword.c_str()};
    const std::string data[] = {"", "a", "Hello, world!", AllBytes(), RandomBytes(1000, 7)};
    for (const char* pw : passwords) {
        for (const std::string& d : data) {
            const STRING scrambled = Bin(d).AsShuffle(pw);
            EXPECT_TRUE(scrambled.NotNull());
            const BINARY back = scrambled.UnShuffle(pw);
            EXPECT_TRUE(back.NotNull());
            EXPECT_EQ(Bytes(back), d) << (pw ? pw : "(null)") << " " << d.size();
            if (!d.empty()) {
                // The scrambled form must differ from the plain Base64 of the same data, even
                // without a password.
                EXPECT_NE(Bytes(scrambled), Bytes(Bin(d).AsMime(0)));
            }
        }
    }
    // Empty data scrambles to an empty string.
    EXPECT_EQ(Bytes(BINARY().AsShuffle("x")), "");
}

TEST(ShuffleTest, StoredFormIsStable) {
    // Scrambled secrets sit in configuration files, so the form must never change.
    const std::string fox = "The quick brown fox jumps over the lazy dog, 0123456789 times";
    struct Case {
        std::string data;
        const char* password;
        std::string stored;
    };
    // Encoding must reproduce each stored form exactly, and decoding it must restore the data; the
    // last two passwords differ only in case and give different forms.
    const Case cases[] = {
        {"Hello, world!", nullptr, "2sqsqdLLWbe2ht+SCg=="},
        {"Hello, world!", "secret", "2sk8e8+0IIIe7NLwHe=="},
        {fox, nullptr,
         "9s2htP+d3/a+3tLbh9+Ulb3F57+9nNqd5a3NnoXEHty9tUbEsfbzwOnNutVL2yLCAuwWm3DlFsHE48Cw+Q=="},
        {fox, "secret",
         "9s2yrILhrqCXhJnUj8mFnLm7nKyl4abss4SX1YrMCM20sTi/ou6OvJibk58QxDrEA/cEmCazSqqoho+NtQ=="},
        {fox, "Secret",
         "9s2yrILhrqCXhJnUj8mFnLm7nKyl4abss4SX1YrMCM20sTi/ou6OvJibk58QxDrEA/cEmCazT//7htWOsw=="},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Bytes(Bin(c.data).AsShuffle(c.password)), c.stored) << (c.password ? c.password : "(null)");
        EXPECT_EQ(Bytes(Bin(c.stored).UnShuffle(c.password)), c.data);
    }
}

}  // namespace
