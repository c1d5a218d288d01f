// UTF-8 of the line split at every place, and the bracketed-paste request split across reads.

#include "host/term/utf8_decoder.h"

#include <gtest/gtest.h>

using namespace halvoterm;

namespace {

// Decodes bytes in pieces of a fixed size with one decoder, so every sequence split across pieces
// must be completed by a later call. When Decode returns false the piece was plain ASCII and out
// was not filled, so the piece is copied one byte per character. The tests check that every case
// gives the same characters at every piece size, that ASCII leaves out untouched, and that
// PasteModeWatch follows the last bracketed-paste request wherever the stream is split.
std::u16string DecodeInPieces(const std::string& bytes, std::size_t piece) {
    Utf8Decoder d;
    std::u16string all, out;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::string_view part = std::string_view(bytes).substr(at, piece);
        if (d.Decode(part, out))
            all += out;
        else
            for (const char c : part) all += static_cast<char16_t>(c);
    }
    return all;
}

TEST(Utf8Decoder, SplitAnywhereGivesTheSameCharacters) {
    struct CASE {
        std::string bytes;
        std::u16string chars;
    };
    const CASE cases[] = {
        {"plain", u"plain"},
        {"a\xc3\xa9z", u"a\u00e9z"},
        {"\xe2\x82\xac 5", u"\u20ac 5"},
        {"\xe2\x94\x80\xe2\x94\x82", u"\u2500\u2502"},
        {"\xf0\x9f\x98\x80!", u"\ufffd!"},  // beyond 16 bits
        {"\xc0\xaf", u"\ufffd\ufffd"},      // overlong
        {"\xe0\x80\xaf", u"\ufffd"},        // overlong three bytes
        {"\xed\xa0\x80", u"\ufffd"},        // surrogate
        {"\xc3(", u"\ufffd("},              // cut short
        {"\x80\xbf", u"\ufffd\ufffd"},      // stray continuations
        {"\x1b[1m\xc3\xa4\x1b[m", u"\x1b[1m\u00e4\x1b[m"},
    };
    for (const CASE& c : cases)
        for (std::size_t piece = 1; piece <= c.bytes.size(); ++piece)
            EXPECT_EQ(DecodeInPieces(c.bytes, piece), c.chars) << c.bytes << " in pieces of " << piece;
}

TEST(Utf8Decoder, PlainAsciiIsLeftAsItStands) {
    Utf8Decoder d;
    std::u16string out = u"untouched";
    EXPECT_FALSE(d.Decode(std::string(100, 'x'), out));
    EXPECT_EQ(out, u"untouched");
    // A lone lead byte returns true with out empty, because the sequence is now pending.
    EXPECT_TRUE(d.Decode("\xc3", out));
    EXPECT_TRUE(d.Decode("\xa9", out)) << "a pending sequence needs the decoder";
    EXPECT_EQ(out, u"\u00e9");
}

TEST(PasteModeWatch, RequestsFoundAcrossReads) {
    // The last request in the stream is 'h', so every split must end with pastes bracketed.
    const std::string stream = "text\x1b[?2004hmore\x1b[?2004lend\x1b[?2004h";
    for (std::size_t piece = 1; piece <= stream.size(); ++piece) {
        PasteModeWatch w;
        for (std::size_t at = 0; at < stream.size(); at += piece)
            w.Scan(std::string_view(stream).substr(at, piece));
        EXPECT_TRUE(w.Bracketed()) << "pieces of " << piece;
    }
    PasteModeWatch w;
    w.Scan("\x1b[?2004h");
    EXPECT_TRUE(w.Bracketed());
    w.Scan("\x1b[?200");
    w.Scan("4l");
    EXPECT_FALSE(w.Bracketed());
    // "2005" is not the request, so the mode stays off.
    w.Scan("\x1b[?2005h");
    EXPECT_FALSE(w.Bracketed());
}

}  // namespace
