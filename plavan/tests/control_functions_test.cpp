// Control characters, escape sequences and control sequences through the reference host: the
// screen, cursor, renditions, colours and modes each leaves, however the bytes are split.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "vostel/os/assert.h"

using namespace plavantest;

namespace {

// Builds a row of n blanks to stand before expected text.
std::string Spaces(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// One scenario: an emulation number, the input bytes, the expected text of only the listed rows,
// and the final cursor as {column, row} counted from 0.
struct SCRIPT {
    const char* name;
    int number;
    std::string input;
    std::vector<std::pair<int, std::string>> rows;
    CURSOR cursor;
};

class Script : public ::testing::TestWithParam<SCRIPT> {};

// Each script runs on a fresh instance for chunk sizes 0, 1 and 5, so the result may not depend on
// where FeedInChunks splits a sequence. Each run also expects OffScreenRequests() to be 0.
TEST_P(Script, LeavesScreenAndCursor) {
    const SCRIPT& c = GetParam();
    for (std::size_t chunk : {0, 1, 5}) {
        auto t = Open(c.number);
        FeedInChunks(*t, c.input, chunk);
        for (const auto& [row, text] : c.rows)
            EXPECT_EQ(t->Screen().Row(row), text) << "row " << row << " chunk " << chunk;
        EXPECT_EQ(CursorOf(*t), c.cursor) << "chunk " << chunk;
        EXPECT_EQ(t->Screen().OffScreenRequests(), 0);
    }
}

// Five rows holding 1 to 5 on rows 0 to 4, ending with the cursor after the 5 on row 4.
const std::string k123 = "1\r\n2\r\n3\r\n4\r\n5";

// InsertLimitedToTheRow: a, b and c land in columns 77 to 79, the cursor goes to column 78, and 99
// inserted blanks push b and c off the row. InsertLinesInTheRegion: the region is rows 1 to 3 and
// the cursor is on row 2. The new blank row pushes 3 down to row 3 and 4 out past the bottom
// margin, while 5 on row 4 stays, and the cursor goes to column 0. InsertMode: XY goes in before
// abc, then with insert mode off Z overwrites a, giving XYZbc.
INSTANTIATE_TEST_SUITE_P(
    Editing, Script,
    ::testing::Values(
        SCRIPT{"InsertCharacters", 2, "abcdef\x1b[1;3H\x1b[2@", {{0, "ab  cdef"}}, {2, 0}},
        SCRIPT{
            "InsertLimitedToTheRow", 2, "\x1b[1;78Habc\x1b[1;79H\x1b[99@", {{0, Spaces(77) + "a"}}, {78, 0}},
        SCRIPT{"InsertDoesNothingOnVt100", 5, "abc\x1b[1;2H\x1b[32@", {{0, "abc"}}, {1, 0}},
        SCRIPT{"DeleteCharacters", 2, "abcdef\x1b[1;2H\x1b[2P", {{0, "adef"}}, {1, 0}},
        SCRIPT{"DeleteMoreThanTheRowHolds", 2, "abcdef\x1b[1;3H\x1b[999P", {{0, "ab"}}, {2, 0}},
        SCRIPT{"EraseCharacters", 2, "abcdef\x1b[1;2H\x1b[2X", {{0, "a  def"}}, {1, 0}},
        SCRIPT{"InsertMode", 2, "abc\r\x1b[4hXY\x1b[4lZ", {{0, "XYZbc"}}, {3, 0}},
        SCRIPT{"InsertLinesInTheRegion",
               2,
               k123 + "\x1b[2;4r\x1b[3;1H\x1b[L",
               {{0, "1"}, {1, "2"}, {2, ""}, {3, "3"}, {4, "5"}},
               {0, 2}},
        SCRIPT{"DeleteLinesInTheRegion",
               2,
               k123 + "\x1b[2;4r\x1b[3;5H\x1b[M",
               {{0, "1"}, {1, "2"}, {2, "4"}, {3, ""}, {4, "5"}},
               {0, 2}},
        SCRIPT{"InsertMoreLinesThanTheRegionHolds",
               2,
               k123 + "\x1b[2;4r\x1b[3;1H\x1b[99L",
               {{1, "2"}, {2, ""}, {3, ""}, {4, "5"}},
               {0, 2}},
        SCRIPT{"LinesOutsideTheRegionAreLeftAlone",
               2,
               k123 + "\x1b[2;3r\x1b[5;1H\x1b[L\x1b[M",
               {{4, "5"}},
               {0, 4}},
        SCRIPT{"ScrollUp",
               2,
               k123 + "\x1b[2;3r\x1b[2;1H\x1b[S",
               {{0, "1"}, {1, "3"}, {2, ""}, {3, "4"}},
               {0, 1}},
        SCRIPT{"ScrollDown",
               2,
               k123 + "\x1b[2;3r\x1b[2;1H\x1b[T",
               {{0, "1"}, {1, ""}, {2, "2"}, {3, "4"}},
               {0, 1}}));

// OneRowRegionIsIgnored: CSI 3;3r is refused, so rows 1 to 4 stay the region. The line feed after
// x on row 4 scrolls only them, moving x to row 3 and keeping top on row 0.
// OriginModeAddressesTheRegion: with rows 4 to 9 as the region, CSI 1;1H is row 4, and CSI 99;3H
// is held at row 9, column 2. TextOnTheBottomMarginWrapsIntoTheRegion: c wraps from the last
// column of row 2, the bottom margin, so rows 1 and 2 scroll and ab ends in row 1.
INSTANTIATE_TEST_SUITE_P(
    Regions, Script,
    ::testing::Values(
        // Were the region still rows 2-5, the line feed on row 5 would scroll it.
        SCRIPT{"RegionWithoutSemicolonIsTheWholeScreen",
               2,
               "top\x1b[2;5r\x1b[5r\x1b[5;1Hx\n",
               {{0, "top"}, {4, "x"}},
               {1, 5}},
        SCRIPT{"SemicolonAloneIsTheWholeScreen", 2, "top\x1b[2;5r\x1b[;r\x1b[5;1Hx\n", {{4, "x"}}, {1, 5}},
        SCRIPT{"OneRowRegionIsIgnored",
               2,
               "top\x1b[2;5r\x1b[3;3r\x1b[5;1Hx\n",
               {{0, "top"}, {3, "x"}, {4, ""}},
               {1, 4}},
        SCRIPT{"MissingBottomIsIgnored", 2, "top\x1b[2;5r\x1b[3;r\x1b[5;1Hx\n", {{3, "x"}}, {1, 4}},
        SCRIPT{"RegionHomesTheCursor", 2, "\x1b[9;9H\x1b[5;10rX", {{0, "X"}}, {1, 0}},
        SCRIPT{"RegionHomesToItsTopInOriginMode", 2, "\x1b[?6h\x1b[5;10rX", {{4, "X"}}, {1, 4}},
        SCRIPT{"OriginModeAddressesTheRegion",
               2,
               "\x1b[5;10r\x1b[?6h\x1b[1;1HA\x1b[99;3HB",
               {{4, "A"}, {9, "  B"}},
               {3, 9}},
        SCRIPT{"LineFeedOnTheBottomMarginScrollsTheRegion",
               2,
               k123 + "\x1b[2;3r\x1b[3;1H\nx",
               {{0, "1"}, {1, "3"}, {2, "x"}, {3, "4"}},
               {1, 2}},
        SCRIPT{"TextOnTheBottomMarginWrapsIntoTheRegion",
               2,
               "top\x1b[2;3r\x1b[3;79Habcd",
               {{0, "top"}, {1, Spaces(78) + "ab"}, {2, "cd"}},
               {2, 2}},
        SCRIPT{"ReverseIndexOnTheTopMarginScrollsTheRegion",
               2,
               k123 + "\x1b[2;3r\x1b[2;1H\x1bM",
               {{0, "1"}, {1, ""}, {2, "2"}, {3, "4"}},
               {0, 1}},
        SCRIPT{"ReverseIndexOnRowZeroOutsideTheRegionScrollsTheScreen",
               2,
               "1\x1b[3;5r\x1b[1;1H\x1bM",
               {{0, ""}, {1, "1"}},
               {0, 0}}));

// ZeroParametersMeanOne: CSI 5;5H goes to {4, 4}, and CSI 0A and CSI 0D each move one step, giving
// {3, 3}. ColonEndsAParameterButCountsNot: 3:5;7 reads as 3;5, so row 3 and column 5 give {4, 2}.
// TabClearAllThenSetOne: all stops are cleared and one is set at column 4. The first tab stops
// there, and the second, finding no stop, goes to the last column. NewLineMode: while mode 20 is
// set, a line feed also returns to column 0; after the mode is reset, x keeps column 2.
INSTANTIATE_TEST_SUITE_P(
    CursorMoves, Script,
    ::testing::Values(
        SCRIPT{"DownBelowTheRegionStopsAtTheLastRow", 2, "\x1b[2;5r\x1b[10;1H\x1b[100B", {}, {0, 23}},
        SCRIPT{"DownInTheRegionStopsAtItsBottom", 2, "\x1b[2;5r\x1b[3;1H\x1b[100B", {}, {0, 4}},
        SCRIPT{"UpInTheRegionStopsAtItsTop", 2, "\x1b[5;10r\x1b[8;1H\x1b[100A", {}, {0, 4}},
        SCRIPT{"UpAboveTheRegionStopsAtRowZero", 2, "\x1b[5;10r\x1b[3;1H\x1b[100A", {}, {0, 0}},
        SCRIPT{"UpWithAVerticalTabInside",
               2,
               "\x1b[10;1H\x1b[2\x0b"
               "A",
               {},
               {0, 8}},
        SCRIPT{"ForwardWithACarriageReturnInside", 2, "\x1b[1;10H\x1b[\r3C", {}, {3, 0}},
        SCRIPT{"ForwardStopsAtTheLastColumn", 2, "\x1b[300C", {}, {79, 0}},
        SCRIPT{"BackwardStopsAtColumnZero", 2, "\x1b[1;5H\x1b[300D", {}, {0, 0}},
        SCRIPT{"ToColumn", 2, "\x1b[5;5H\x1b[G\x1b[200G", {}, {79, 4}},
        SCRIPT{"LinePositionKeepsTheColumn", 2, "\x1b[5;5H\x1b[10d", {}, {4, 9}},
        SCRIPT{"HugeParametersStayOnTheScreen", 2, "\x1b[999999;99999999H", {}, {79, 23}},
        SCRIPT{"ZeroParametersMeanOne", 2, "\x1b[0;0H\x1b[5;5H\x1b[0A\x1b[0D", {}, {3, 3}},
        // Any character but a digit or white space ends a parameter; only the ";" are counted.
        SCRIPT{"ColonEndsAParameterButCountsNot", 2, "\x1b[3:5;7H", {}, {4, 2}},
        SCRIPT{"WhiteSpaceInParameters", 2, "\x1b[ 2 ; 3 H", {}, {2, 1}},
        SCRIPT{"EmptyRow", 2, "\x1b[;5H", {}, {4, 0}},
        SCRIPT{"EmptyColumn", 2, "\x1b[1;1H\x1b[5;H", {}, {0, 4}},
        SCRIPT{"RowAloneMeansColumnOne", 2, "\x1b[1;9H\x1b[5H", {}, {0, 4}},
        SCRIPT{"TabStopsEveryEightColumns", 2, "a\tb\tc", {{0, "a       b       c"}}, {17, 0}},
        SCRIPT{"TabStopsAtTheLastColumn", 2, "\x1b[1;75H\tX", {{0, Spaces(79) + "X"}}, {79, 0}},
        SCRIPT{"TabClearAllThenSetOne",
               2,
               "\x1b[3g\x1b[1;5H\x1bH\r\tX\tY",
               {{0, "    X" + Spaces(74) + "Y"}},
               {79, 0}},
        SCRIPT{"TabClearAtTheCursor", 2, "\x1b[1;9H\x1b[g\r\tX", {{0, Spaces(16) + "X"}}, {17, 0}},
        SCRIPT{"BackspaceAtColumnZeroStays", 2, "\bX", {{0, "X"}}, {1, 0}},
        SCRIPT{"VerticalTabAndFormFeedIndex",
               2,
               "a\x0b"
               "b\x0c"
               "c",
               {{0, "a"}, {1, " b"}, {2, "  c"}},
               {3, 2}},
        SCRIPT{"NewLineMode", 2, "\x1b[20hab\ncd\x1b[20l\nx", {{0, "ab"}, {1, "cd"}, {2, "  x"}}, {3, 2}},
        SCRIPT{"IndexAndNextLine",
               2,
               "ab\x1b"
               "Dc\x1b"
               "Ed",
               {{0, "ab"}, {1, "  c"}, {2, "d"}},
               {1, 2}},
        SCRIPT{"NextLineOnTheLastRowScrolls",
               2,
               "top\x1b[24;5Hx\x1b"
               "Ey",
               {{22, "    x"}, {23, "y"}},
               {1, 23}}));

// EraseAbove: from {1, 1}, CSI 1J erases row 0 and row 1 up to and including the cursor, leaving f
// at column 2. SniEraseLineTakesTheParameterModuloThree: on emulation 15, CSI 4K acts as CSI 1K.
// ScreenAlignment: ESC # 8 fills every row with E and leaves the cursor at {4, 4}.
INSTANTIATE_TEST_SUITE_P(
    Erasing, Script,
    ::testing::Values(
        SCRIPT{"EraseBelow", 2, "abc\r\ndef\r\nghi\x1b[2;2H\x1b[J", {{0, "abc"}, {1, "d"}, {2, ""}}, {1, 1}},
        SCRIPT{
            "EraseAbove", 2, "abc\r\ndef\r\nghi\x1b[2;2H\x1b[1J", {{0, ""}, {1, "  f"}, {2, "ghi"}}, {1, 1}},
        SCRIPT{"EraseAll", 2, "abc\r\ndef\r\nghi\x1b[2;2H\x1b[2J", {{0, ""}, {1, ""}, {2, ""}}, {1, 1}},
        SCRIPT{"EraseAllWithEightOnlyOnSni", 2, "abc\x1b[8J", {{0, "abc"}}, {3, 0}},
        SCRIPT{"SniEraseAllWithEight", 15, "abc\r\ndef\x1b[8J", {{0, ""}, {1, ""}}, {3, 1}},
        SCRIPT{"EraseLineRight", 2, "abcdef\x1b[1;3H\x1b[K", {{0, "ab"}}, {2, 0}},
        SCRIPT{"EraseLineLeft", 2, "abcdef\x1b[1;3H\x1b[1K", {{0, "   def"}}, {2, 0}},
        SCRIPT{"EraseLine", 2, "abcdef\x1b[1;3H\x1b[2K", {{0, ""}}, {2, 0}},
        SCRIPT{"SniEraseLineTakesTheParameterModuloThree",
               15,
               "abcdef\x1b[1;3H\x1b[4K",
               {{0, "   def"}},
               {2, 0}},
        SCRIPT{"ScreenAlignment",
               2,
               "\x1b[5;5H\x1b#8",
               {{0, std::string(80, 'E')}, {23, std::string(80, 'E')}},
               {4, 4}}));

// C1ControlsOnVt220: 0x84 indexes and 0x85 is a next line. 0x88 sets a tab stop at column 4 of row
// 3, and 0x8D reverse indexes back to row 2, where Y lands after d. FullResetByEscC and
// AnyFinalPResets: after the reset, insert mode, the region and origin mode are gone, so X
// overwrites a on row 0. On emulation 15, CSI p resets nothing, and X goes to the top of the
// region on row 4.
INSTANTIATE_TEST_SUITE_P(ControlCharactersAndResets, Script,
                         ::testing::Values(SCRIPT{"C1ControlsOnVt220",
                                                  3,
                                                  "ab\x84"
                                                  "c\x85"
                                                  "d\x1b[3g\x1b[4;5H\x88\r\tX\x8dY",
                                                  {{0, "ab"}, {1, "  c"}, {2, "d    Y"}, {3, "    X"}},
                                                  {6, 2}},
                                           SCRIPT{"OtherC1ShownAsCharactersOnVt220",
                                                  3,
                                                  "a\x90"
                                                  "b",
                                                  {{0, "a\u0090b"}},
                                                  {3, 0}},
                                           SCRIPT{"C1ShownAsTextOnLinux",
                                                  13,
                                                  "a\x85"
                                                  "b",
                                                  {{0, "a…b"}},
                                                  {3, 0}},
                                           SCRIPT{"C0ShownAsCharacters",
                                                  2,
                                                  "a\x01"
                                                  "b\x1a",
                                                  {{0,
                                                    "a\x01"
                                                    "b\x1a"}},
                                                  {4, 0}},
                                           SCRIPT{"Vt52ShowsVerticalTab",
                                                  4,
                                                  "a\x0b"
                                                  "b",
                                                  {{0,
                                                    "a\x0b"
                                                    "b"}},
                                                  {3, 0}},
                                           SCRIPT{"FullResetByEscC",
                                                  2,
                                                  "abc\r\x1b[4h\x1b[5;10r\x1b[?6h\x1b"
                                                  "c\x1b[1;1HX",
                                                  {{0, "Xbc"}},
                                                  {1, 0}},
                                           SCRIPT{"AnyFinalPResets",
                                                  2,
                                                  "abc\r\x1b[4h\x1b[5;10r\x1b[?6h\x1b[?5p\x1b[1;1HX",
                                                  {{0, "Xbc"}},
                                                  {1, 0}},
                                           SCRIPT{"SniDoesNotResetOnP",
                                                  15,
                                                  "abc\r\x1b[4h\x1b[5;10r\x1b[?6h\x1b[p\x1b[1;1HX",
                                                  {{0, "abc"}, {4, "X"}},
                                                  {1, 4}},
                                           SCRIPT{"ResetSetsTabStopsAgain",
                                                  2,
                                                  "\x1b[3g\x1b"
                                                  "ca\tb",
                                                  {{0, "a       b"}},
                                                  {9, 0}}));

// The 78 dashes fill columns 0 to 77 and a takes column 78. With autowrap off, b, c, d and e each
// overwrite column 79, so only e remains there and nothing reaches row 1.
TEST(Script, AutowrapOffKeepsTheLastCharacterInTheLastColumn) {
    const std::string input = "\x1b[?7l" + std::string(78, '-') + "abcde";
    for (std::size_t chunk : {0, 1, 3}) {
        auto t = Open(2);
        FeedInChunks(*t, input, chunk);
        EXPECT_EQ(t->Screen().Row(0), std::string(78, '-') + "ae") << "chunk " << chunk;
        EXPECT_EQ(t->Screen().Row(1), "");
        EXPECT_EQ(CursorOf(*t), (CURSOR{79, 0}));
    }
}

// On emulation 13, the byte 0x85 is shown as the character … and appears once in the captured
// text.
TEST(Script, C1ShownAsTextIsLoggedOnce) {
    auto t = Open(13);
    t->Feed(
        "a\x85"
        "b");
    EXPECT_EQ(t->Capture(), "a…b");
}

// Renditions and colours of the cells written after each sequence.
struct RENDITIONCASE {
    const char* name;
    int number;
    const char* options;
    std::string input;
    // renditions, foregrounds and backgrounds hold one character per cell, read from column 0 of
    // row 0 for as many cells as renditions has.
    std::string renditions;
    std::string foregrounds;
    std::string backgrounds;
};

class Renditions : public ::testing::TestWithParam<RENDITIONCASE> {};

TEST_P(Renditions, MarkTheWrittenCells) {
    const RENDITIONCASE& c = GetParam();
    for (std::size_t chunk : {0, 1}) {
        auto t = Open(c.number, {}, c.options);
        // The profile default colours 6 and 4 are set before feeding. SGR 39 and 49 pick them up,
        // while SGR 0 and a full reset give 7 and 0.
        t->Profile().default_foreground = 6;
        t->Profile().default_background = 4;
        FeedInChunks(*t, c.input, chunk);
        const int n = static_cast<int>(c.renditions.size());
        // The namespace is written out because inside the test the fixture class of the same name
        // would hide the function.
        EXPECT_EQ(plavantest::Renditions(*t, 0, n), c.renditions) << "chunk " << chunk;
        EXPECT_EQ(Colours(*t, 0, n), c.foregrounds) << "chunk " << chunk;
        EXPECT_EQ(Colours(*t, 0, n, true), c.backgrounds) << "chunk " << chunk;
    }
}

// Colours: 31;42 gives 1 on 2, and 39 and 49 bring back the profile defaults. 38 and 48, taken
// alone, set colour 0, and 0 gives 7 on 0. AtMostElevenParameters: twelve parameters keep only the
// first eleven, so the trailing 1 of the first sequence is lost, while all eleven of the second
// apply. ResetKeepsRenditionsButNotColours follows FullReset, which resets the colours but leaves
// the attribute set.
INSTANTIATE_TEST_SUITE_P(
    Sgr, Renditions,
    ::testing::Values(
        RENDITIONCASE{"OnAndOff", 2, nullptr, "\x1b[1mA\x1b[4mB\x1b[22mC\x1b[0mD", "B+U.", "7777", "0000"},
        RENDITIONCASE{"TwentyTwoActsAsTwentyOne", 2, nullptr, "\x1b[1;2mA\x1b[22mB", "+F", "77", "00"},
        RENDITIONCASE{"EachOffCode", 2, nullptr, "\x1b[7mA\x1b[27mB\x1b[5mC\x1b[25mD\x1b[8mE\x1b[mF",
                      "R.K.I.", "777777", "000000"},
        RENDITIONCASE{"ParametersAreNeverGrouped", 2, nullptr, "\x1b[38;5;1mA", "+", "0", "0"},
        RENDITIONCASE{"Colours", 2, nullptr, "\x1b[31;42mA\x1b[39mB\x1b[49mC\x1b[38mD\x1b[48;33mE\x1b[0mF",
                      "......", "166037", "224400"},
        RENDITIONCASE{"AtMostElevenParameters", 2, nullptr,
                      "\x1b[4;0;0;0;0;0;0;0;0;0;0;1mA\x1b[0;0;0;0;0;0;0;0;0;4;1mB", ".+", "77", "00"},
        RENDITIONCASE{"UnknownParametersAreIgnored", 2, nullptr, "\x1b[1;91;3;6;9mA\x1b[28;23mB", "BB", "77",
                      "00"},
        RENDITIONCASE{"ColourOptionOnVt220", 3, "[3]{color}*", "\x1b[1;31;44mA\x1b[39mB", "BB", "77", "00"},
        RENDITIONCASE{"ColourOptionNotOnSunCde", 14, "[14]{color}*", "\x1b[31;44mA", ".", "1", "4"},
        RENDITIONCASE{"PrivateFormsAreNoRenditions", 3, nullptr, "\x1b[>4;2mA\x1b[?1mB", "..", "77", "00"},
        RENDITIONCASE{"SaveAndRestore", 2, nullptr,
                      "A\x1b[1;31;44m\x1b"
                      "7\x1b[0m\x1b[HB\x1b"
                      "8C",
                      ".B", "71", "04"},
        RENDITIONCASE{"RestoreBringsInvisibleBack", 2, nullptr, "\x1b[C\x1b[4;8m\x1b[s\x1b[m\x1b[HA\x1b[uB",
                      ".+", "77", "00"},
        RENDITIONCASE{"ResetKeepsRenditionsButNotColours", 2, nullptr,
                      "\x1b[1;35;42m\x1b"
                      "cA",
                      "B", "7", "0"},
        RENDITIONCASE{"ProtectionOnVt220", 3, nullptr, "\x1b[1\"qA\x1b[0\"qB\x1b[2qC", "P..", "777", "000"}),
    [](const ::testing::TestParamInfo<RENDITIONCASE>& info) { return info.param.name; });

TEST(Modes, SelectiveEraseSparesProtectedCells) {
    auto t = Open(3);
    // CSI 1 " q protects A, B, G and H. CSI ? 2 J and CSI ? K erase around them in place, so GH
    // keeps columns 2 and 3, while a plain CSI 2 J clears protected cells too.
    t->Feed("\x1b[1\"qAB\x1b[0\"qCD\r\nEF\x1b[1\"qGH\x1b[0\"q\x1b[?2J");
    EXPECT_EQ(t->Screen().Row(0), "AB");
    EXPECT_EQ(t->Screen().Row(1), "  GH");
    t->Feed("\x1b[1;1H\x1b[?K");
    EXPECT_EQ(t->Screen().Row(0), "AB");
    t->Feed("\x1b[2J");
    EXPECT_EQ(t->Screen().Text(), "");
}

TEST(Modes, SaveAndRestoreBringBackThePendingWrapAndTheModes) {
    auto t = Open(2);
    // The 80 a's leave the cursor on the last column with a wrap pending. ESC 7 saves that state,
    // so after b at home and ESC 8, c wraps to row 1.
    t->Feed(std::string(80, 'a') +
            "\x1b"
            "7\x1b[Hb\x1b"
            "8c");
    EXPECT_EQ(t->Screen().Row(0), "b" + std::string(79, 'a'));
    EXPECT_EQ(t->Screen().Row(1), "c") << "the restored pending wrap happens";

    // Autowrap off, rows 4 to 9 as the region and origin mode are saved, then changed, then
    // restored. CSI 1;1H then lands on row 4, and all 85 x's stay on it.
    t->Feed(
        "\x1b[H\x1b[2J\x1b[?7l\x1b[5;10r\x1b[?6h\x1b"
        "7\x1b[?7h\x1b[?6l\x1b"
        "8\x1b[1;1H" +
        std::string(85, 'x'));
    EXPECT_EQ(t->Screen().Row(4), std::string(80, 'x')) << "origin mode and autowrap off came back";
    EXPECT_EQ(t->Screen().Row(5), "");
}

// ?5 sets reverse video and ?25 the cursor's visibility, and several modes in one sequence all
// apply. The unknown 18, 42 and 999 do not stop 5 from being reset. ?12 runs opposite to the
// profile field: reset gives steady_cursor 1, and set gives 0. ESC c shows the cursor again.
TEST(Modes, ScreenAndCursorModes) {
    auto t = Open(3);
    t->Feed("\x1b[?5h\x1b[?25l");
    EXPECT_EQ(t->Screen().reverse, 1);
    EXPECT_EQ(t->Screen().cursorVisible, 0);
    t->Feed("\x1b[?25;5h\x1b[?12l");
    EXPECT_EQ(t->Screen().reverse, 1);
    EXPECT_EQ(t->Screen().cursorVisible, 1);
    EXPECT_EQ(t->Profile().steady_cursor, 1);
    t->Feed("\x1b[?5;18;42;999l\x1b[?12h");
    EXPECT_EQ(t->Screen().reverse, 0);
    EXPECT_EQ(t->Profile().steady_cursor, 0);
    t->Feed(
        "\x1b"
        "c");
    EXPECT_EQ(t->Screen().cursorVisible, 1);
}

TEST(Modes, ColumnModeResizesClearsAndHomes) {
    auto t = Open(3);
    // Mode ?3 is set with the cursor at {6, 6} and rows 4 to 9 as the region. The screen and the
    // profile go to 132 columns, the text is cleared, the cursor homes, and the region becomes the
    // whole screen again.
    t->Feed("abc\x1b[5;10r\x1b[7;7H\x1b[?3h");
    EXPECT_EQ(t->Screen().Columns(), 132);
    EXPECT_EQ(t->Profile().columns, 132);
    EXPECT_EQ(t->Screen().Text(), "");
    EXPECT_EQ(CursorOf(*t), (CURSOR{0, 0}));
    // The region is the whole screen again: a line feed on row 10 does not scroll.
    t->Feed("\x1b[10;1Hx\n\x1b[1;130Hyz");
    EXPECT_EQ(t->Screen().Row(9), "x");
    EXPECT_EQ(t->Screen().Row(0), Spaces(129) + "yz");

    t->Feed("\x1b[?3h");
    EXPECT_EQ(t->Screen().Row(9), "x") << "already 132 columns: nothing happens";
    t->Feed("\x1b[?3l");
    EXPECT_EQ(t->Screen().Columns(), 80);
    EXPECT_EQ(t->Screen().Text(), "");
    EXPECT_EQ(t->Screen().OffScreenRequests(), 0);
}

TEST(Modes, LedsOnTheVt100Class) {
    auto t = Open(5);
    // CSI 1;3 q lights LEDs 0 and 2; CSI 0;4 q then shows 0 and 2 out and LED 3 lit.
    t->Feed("\x1b[1;3q");
    EXPECT_EQ(t->LedsShown(), 1);
    EXPECT_EQ(t->Led(0), 1);
    EXPECT_EQ(t->Led(1), 0);
    EXPECT_EQ(t->Led(2), 1);
    t->Feed("\x1b[0;4q");
    EXPECT_EQ(t->Led(0), 0);
    EXPECT_EQ(t->Led(2), 0);
    EXPECT_EQ(t->Led(3), 1);
    t->Feed(
        "\x1b"
        "c");
    // ESC c hides the LEDs again through the ShowLeds(0) call in FullReset.
    EXPECT_EQ(t->LedsShown(), 0);
}

TEST(Modes, Vt52ModeAndBack) {
    auto t = Open(3);
    // CSI ? 2 l switches to VT52: the instance and its profile become emulation 4, counted as one
    // switch.
    t->Feed("ansi\x1b[?2l");
    EXPECT_EQ(t->EmulationNumber(), 4);
    EXPECT_EQ(t->Profile().emulation, 4);
    EXPECT_EQ(t->EmulationSwitches(), 1);
    // Now ESC Y addresses the cursor, and ESC [ means nothing.
    t->Feed("\x1bY%%X\x1b[2J");
    // ESC Y % % puts X at row 5, column 5. ESC [ has no VT52 meaning and is dropped, so 2J is
    // printed as text after X.
    EXPECT_EQ(t->Screen().Row(5), "     X2J");
    EXPECT_EQ(t->Screen().Row(0), "ansi");
    // Back to the emulation that entered VT52 mode, not to a VT102.
    t->Feed("\x1b<");
    EXPECT_EQ(t->EmulationNumber(), 3);
    EXPECT_EQ(t->Profile().emulation, 3);
    // Back in ANSI mode, CSI 2J clears the screen and CSI 2;2H puts Z at row 1, column 1, giving a
    // blank first line.
    t->Feed("\x1b[2J\x1b[2;2HZ");
    EXPECT_EQ(t->Screen().Text(), "\n Z");
    EXPECT_EQ(t->EmulationSwitches(), 2);
}

TEST(Modes, LineSizes) {
    auto t = Open(2);
    t->Feed("\x1b#6\x1b[2;1H\x1b#3\x1b[3;1H\x1b#4\x1b[4;1H\x1b#5");
    // ESC # 6, 3, 4 and 5 were sent on rows 0 to 3, and each row keeps its digit as its line size.
    EXPECT_EQ(t->Screen().LineSize(0), 6);
    EXPECT_EQ(t->Screen().LineSize(1), 3);
    EXPECT_EQ(t->Screen().LineSize(2), 4);
    EXPECT_EQ(t->Screen().LineSize(3), 5);
    // Only rows erased in full lose their size.
    t->Feed("\x1b[2;2H\x1b[J");
    EXPECT_EQ(t->Screen().LineSize(0), 6);
    EXPECT_EQ(t->Screen().LineSize(1), 3);
    // CSI J from {1, 1} erases row 1 only in part, so it keeps size 3, while rows 2 and below are
    // erased in full and drop to 0.
    EXPECT_EQ(t->Screen().LineSize(2), 0);
    t->Feed("\x1b[2J");
    EXPECT_EQ(t->Screen().LineSize(0), 0);
    EXPECT_EQ(t->Screen().LineSize(1), 0);
}

TEST(Modes, SniWindowModes) {
    auto t = Open(15);
    // On emulation 15, CSI 7 p and CSI 6 p set the window's sniMode to 1 and 0 through
    // SetLineAttribute.
    t->Feed("\x1b[7p");
    EXPECT_EQ(t->Window().sniMode, 1);
    t->Feed("\x1b[6p");
    EXPECT_EQ(t->Window().sniMode, 0);
}

TEST(Modes, NoReportForOrdinaryStreams) {
    // Counts assertion failures; the test expects the count to stay 0.
    halvo::AssertCounter asserts;
    auto t = Open(3);
    // Origin mode and the region hold the cursor at {79, 9}. It is saved, then restored after CSI
    // r resets the region.
    t->Feed(
        "\x1b[5;10r\x1b[?6h\x1b[99;99H\x1b"
        "7\x1b[r\x1b"
        "8x");
    // Shrinking to 20 and 6 leaves the saved position outside the screen. Restoring it, addressing
    // 99;99 and setting rows 3 to 6 as the region must raise no assert and no OffScreenRequests().
    t->Call([](EmulatorBase& e) { return e.Resize(20, 6); });
    t->Feed(
        "\x1b"
        "8\x1b[99;99Hy\x1b[3;6rz");
    EXPECT_EQ(asserts.Count(), 0);
    EXPECT_EQ(t->Screen().OffScreenRequests(), 0);
}

}  // namespace
