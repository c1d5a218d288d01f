// Character sets through the reference host: designation, invocation into GL and GR, single
// shifts, the national, graphics, supplemental and PC sets, and the code page the screen is told.

#include "plavan/charsets.h"

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

using namespace plavantest;

namespace {

struct CHARSETCASE {
    const char* name;
    int number;
    const char* options;  // null: the defaults
    std::string input;
    std::string row;  // row 0 as UTF-8
    int codepage;     // the code page the screen was told last
    int sessionCodePage = 1252;
};

class Charsets : public ::testing::TestWithParam<CHARSETCASE> {};

TEST_P(Charsets, ShowsTheTranslatedText) {
    const CHARSETCASE& c = GetParam();
    for (std::size_t chunk : {0, 1, 3}) {
        auto t = Open(c.number, {.codepage = c.sessionCodePage}, c.options);
        FeedInChunks(*t, c.input, chunk);
        EXPECT_EQ(t->Screen().Row(0), c.row) << "chunk " << chunk;
        EXPECT_EQ(t->Screen().codepage, c.codepage) << "chunk " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Translation, Charsets,
    ::testing::Values(
        CHARSETCASE{"GermanDesignatedIntoG0", 3, nullptr, "\x1b(K#@[\\]^`{|}~", "#§ÄÖÜˆ`äöüß", 1252},
        CHARSETCASE{"NationalSetFromTheOptions", 3, "[3]{nrc:K}*", "a[b", "aÄb", 1252},
        CHARSETCASE{"UnknownDesignatorKeepsTheSet", 3, nullptr, "\x1b(K\x1b(3[", "Ä", 1252},
        CHARSETCASE{"SwissDesignatorOfTheOptionsPageNamesNoSet", 3, "[3]{nrc:*}*", "[", "[", 1252},
        CHARSETCASE{"AlternateDesignator", 3, nullptr, "\x1b(6[", "Æ", 1252},
        CHARSETCASE{"Vt100GraphicsInG1ThroughShiftOut", 5, nullptr, "q\x0eq\x0fq", "q─q", 1252},
        CHARSETCASE{"Vt100BoxDrawing", 2, nullptr, "\x1b(0lqqk\x1b(B ok", "┌──┐ ok", 1252},
        // DEL is a fill character: never shown, whatever set is in GL.
        CHARSETCASE{"Vt100GraphicsEdges", 2, nullptr, "\x1b(0^_`afg~\x7f", "^ ♦░°±∙", 437},
        CHARSETCASE{"Vt100AsciiOption", 5, "[5]{csrasc}*", "\x0eq", "q", 1252},
        CHARSETCASE{"Vt100GraphicsThroughGr", 5, nullptr, "\xf1\xf8", "─│", 437},
        CHARSETCASE{"Vt220SupplementalThroughGr", 3, nullptr, "caf\xe9", "café", 1252},
        CHARSETCASE{"SupplementalShownIn1252OnA437Session", 3, nullptr, "a\xe9", "aé", 1252, 437},
        CHARSETCASE{"NationalThroughGrLosesBitSeven", 3, nullptr, "\x1b)K\x1b~\xdb\xe1", "Äa", 1252},
        CHARSETCASE{"G2IntoGl", 3, nullptr, "\x1b*0\x1bnq\x0fq", "─q", 1252},
        CHARSETCASE{"G3IntoGr", 3, nullptr, "\x1b+0\x1b|\xf1", "─", 437},
        CHARSETCASE{"SingleShiftTakesOneCharacter", 3, nullptr, "\x1bNab", "áb", 1252},
        CHARSETCASE{"SingleShiftThreeFromGraphics", 3, nullptr, "\x1b+0\x1bOqq", "─q", 1252},
        CHARSETCASE{"RepeatedSingleShiftStillTakesOne", 3, nullptr, "\x1bN\x1bNab", "áb", 1252},
        CHARSETCASE{"EightBitSingleShift", 3, nullptr, std::string("\x8e") + "ab", "áb", 1252},
        CHARSETCASE{"SniGraphics", 15, nullptr, "\x1b(0`abcA\x7f", "│─┌┐─", 437},
        CHARSETCASE{"SniGraphicsInG1", 15, nullptr, "\x0e`\x0f`", "│`", 1252},
        CHARSETCASE{"LinuxPcSet", 13, nullptr, "\x1b[11m\xb3\xc4", "│─", 437},
        CHARSETCASE{"LinuxLatinSet", 13, nullptr, "\x1b[11m\x1b[10m\xb3", "³", 1252},
        CHARSETCASE{"LinuxPcSetFromTheOptions", 13, "[13]{csribm}*", "\xb3", "│", 437},
        CHARSETCASE{"LinuxLatinIsDefault", 13, "[13]{csrlatin}*", "\xb3", "³", 1252},
        CHARSETCASE{"Vt52ShowsBytesAsTheyCome", 4, nullptr, "\x0eq\xe9", "\x0eqé", 0}),
    [](const ::testing::TestParamInfo<CHARSETCASE>& info) { return info.param.name; });

TEST(Charsets, WideCharactersPassUnchanged) {
    auto t = Open(5);
    t->Feed("\x0e");
    t->Feed(std::u16string(u"q\u263Aq\u2500"));
    EXPECT_EQ(t->Screen().Row(0), "─☺──");
}

TEST(Charsets, ResetReturnsToTheDefaultSets) {
    auto t = Open(3);
    t->Feed(
        "\x1b(0\x1b)0\x0e\x1b|q\x1b"
        "c"
        "q\xe9");
    EXPECT_EQ(t->Screen().Row(0), "─qé");
}

TEST(Charsets, RestoreBringsBackG0Only) {
    auto t = Open(3);
    t->Feed(
        "\x1b(K\x1b)0\x1b"
        "7\x1b(B\x1b)B\x1b[1;5H[\x1b"
        "8[\x0eq");
    EXPECT_EQ(t->Screen().Row(0), "Äq  [");
}

TEST(Charsets, TypedCharactersGoBackThroughTheNationalSet) {
    using plavan::TranslateTypedChar;
    constexpr int German = plavan::CharsetByDesignator('K');
    constexpr int Dutch = plavan::CharsetByDesignator('4');
    // The host delivers Ä as the PC byte 0x8E; its Latin-1 character is the one whose PC byte that is.
    int latin = 0;
    for (int i = 0; i < 96; ++i)
        if (plavan::kLatinToPc[static_cast<std::size_t>(i)] == 0x8E) latin = 0xA0 + i;
    EXPECT_EQ(latin, 0xC4);
    EXPECT_EQ(TranslateTypedChar(German, latin), '[');
    EXPECT_EQ(TranslateTypedChar(German, 0xDF), '~');
    EXPECT_EQ(TranslateTypedChar(German, 'a'), 'a');
    EXPECT_EQ(TranslateTypedChar(plavan::CS_ASCII, 0xC4), 0xC4);
    // The Dutch row shows "|" as a plain "f"; a typed "f" must still send "f".
    EXPECT_EQ(TranslateTypedChar(Dutch, 'f'), 'f');
    EXPECT_EQ(TranslateTypedChar(Dutch, 0xBE), '@');
}

}  // namespace
