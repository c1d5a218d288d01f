// The recogniser through the reference host: how received blocks are cut into text runs, control
// characters and sequences, however they are split, and what reaches the capture log and the
// printer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"

using namespace plavantest;
using vekhost::Terminal;

namespace {

std::string Spaces(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// One call to IsSequence: the state passed in, the character, the expected return and the expected
// state afterwards.
struct STEP {
    int state;
    int character;
    int result;
    int after;
};

// Each step starts from its own given state, not from the state the step before left, so the steps
// are independent checks against one terminal.
void CheckSteps(int number, const std::vector<STEP>& steps) {
    auto t = Open(number);
    for (const STEP& s : steps) {
        int state = s.state;
        const int result = t->Call([&](EmulatorBase& e) { return e.IsSequence(&state, s.character); });
        EXPECT_EQ(result, s.result) << number << ": state " << s.state << " char " << s.character;
        EXPECT_EQ(state, s.after) << number << ": state " << s.state << " char " << s.character;
    }
}

TEST(IsSequence, AnsiRules) {
    // Read from the table: ESC moves 0 to 1 and '[' moves 1 to 3; in state 3 digits, ';', '~' and
    // ESC stay while 'H', '@', '{' and '!' end at 0; after ESC, '(', ')', '#', ' ', ']' and 0x80
    // stay in 1 waiting for one more character, while characters such as '8', 'c' and ESC end it;
    // a plain 'a' in state 0 returns 0.
    const std::vector<STEP> common = {
        {0, 'a', 0, 0},  {0, 0x1B, 1, 1}, {1, '[', 1, 3},  {3, '1', 1, 3},  {3, ';', 1, 3},
        {3, 'H', 1, 0},  {3, '@', 1, 0},  {3, '{', 1, 0},  {3, '!', 1, 0},  {3, '~', 1, 3},
        {3, 0x1B, 1, 3}, {1, '(', 1, 1},  {1, ')', 1, 1},  {1, '#', 1, 1},  {1, ' ', 1, 1},
        {1, ']', 1, 1},  {1, '8', 1, 0},  {1, 'c', 1, 0},  {1, '=', 1, 0},  {1, '\\', 1, 0},
        {1, '|', 1, 0},  {1, 0x07, 1, 0}, {1, 0x1B, 1, 0}, {1, 0x80, 1, 1}, {0x100, 'x', 1, 0},
    };
    // The same table holds for emulations 3 and 2.
    CheckSteps(3, common);
    CheckSteps(2, common);
    // CSI opens a control sequence on the VT220 and Linux classes only.
    CheckSteps(3, {{0, 0x9B, 1, 3}});
    CheckSteps(13, {{0, 0x9B, 1, 3}});
    CheckSteps(5, {{0, 0x9B, 0, 0}});
    CheckSteps(2, {{0, 0x9B, 0, 0}});
}

TEST(IsSequence, Vt52Rules) {
    // On emulation 4 ESC moves to 0x100, not 1; 'Y' then goes to 2 and each of the two address
    // characters counts down one (2 to 1, 1 to 0), while 'A' and '[' end at once and 0x9B is plain
    // text.
    CheckSteps(4, {{0, 'Y', 0, 0},
                   {0, 0x1B, 1, 0x100},
                   {0x100, 'Y', 1, 2},
                   {2, '!', 1, 1},
                   {1, '(', 1, 0},
                   {0x100, 'A', 1, 0},
                   {0x100, '[', 1, 0},
                   {0, 0x9B, 0, 0}});
}

// Each case gives the same screen, cursor and logged sequences however the bytes are split.
struct SPLITCASE {
    const char* name;
    int number;
    std::string input;
    std::vector<std::string> rows;  // the first rows of the screen
    // Column then row, counted from 0: after ESC[10;20H and X the first case expects {20, 9}.
    CURSOR cursor;
    std::vector<std::string> sequences;
};

class SplitSequences : public ::testing::TestWithParam<SPLITCASE> {};

TEST_P(SplitSequences, SameResultForEverySplit) {
    const SPLITCASE& c = GetParam();
    // Each split gets a fresh terminal, and all must agree on rows, cursor and logged sequences.
    for (std::size_t chunk : {0, 1, 2, 3, 5, 7}) {
        auto t = Open(c.number);
        FeedInChunks(*t, c.input, chunk);
        for (std::size_t r = 0; r < c.rows.size(); ++r)
            EXPECT_EQ(t->Screen().Row(static_cast<int>(r)), c.rows[r]) << "chunk " << chunk << " row " << r;
        EXPECT_EQ(CursorOf(*t), c.cursor) << "chunk " << chunk;
        EXPECT_EQ(t->LoggedSequences(), c.sequences) << "chunk " << chunk;
    }
}

// Traces: in BackspaceInsideSequence the backspace removes the '1', so "ESC[2H" is logged and 'c'
// lands at row 1, giving {1, 1}; in NulInsideIsCr a NUL after ESC is logged as CR and ends the
// sequence; in OscEndsAtFirstDigit the sequence stops at '0', so ";title" and 'z' are printed as
// text.
INSTANTIATE_TEST_SUITE_P(
    Recogniser, SplitSequences,
    ::testing::Values(
        SPLITCASE{"CursorPosition", 2, "\x1b[10;20HX", {"", ""}, {20, 9}, {"\x1b[10;20H"}},
        SPLITCASE{"BackspaceInsideSequence", 2, "ab\x1b[1\b2Hc", {"ab", "c"}, {1, 1}, {"\x1b[2H"}},
        SPLITCASE{"BackspaceNeverBeforeStart", 2, "\x1b\b\b\b[2Hc", {"c"}, {1, 0}, {"[2H"}},
        SPLITCASE{"NulInsideIsCr", 2, std::string("\x1b\0X", 3), {"X"}, {1, 0}, {"\x1b\r"}},
        SPLITCASE{"ControlAfterEscEndsIt", 2, "ab\x1b\ncd", {"abcd"}, {4, 0}, {"\x1b\n"}},
        SPLITCASE{"CsiOnVt220", 3, "\2335Cx", {"     x"}, {6, 0}, {"\2335C"}},
        SPLITCASE{"OscEndsAtFirstDigit", 2, "\x1b]0;title\x07z", {";titlez"}, {7, 0}, {"\x1b]0"}},
        SPLITCASE{"BangEndsControlSequence", 2, "\x1b[!p", {"p"}, {1, 0}, {"\x1b[!"}},
        SPLITCASE{"DesignationsAreOneSequence",
                  3,
                  "\x1b(B\x1b)0\x1b#3\0337\x1b=\x1b F.",
                  {"."},
                  {1, 0},
                  {"\x1b(B", "\x1b)0", "\x1b#3", "\0337", "\x1b=", "\x1b F"}},
        SPLITCASE{
            "LineFeedsAndText", 5, "one\r\ntwo\x1b[2;6Hx\r\n", {"one", "two  x", ""}, {0, 2}, {"\x1b[2;6H"}},
        SPLITCASE{"Vt52EscapeBracketIsIgnored", 4, "\x1b[2J", {"2J"}, {2, 0}, {"\x1b["}}),
    [](const ::testing::TestParamInfo<SPLITCASE>& info) { return info.param.name; });

TEST(Recogniser, CsiOnVt100IsAControlCharacterPrintedAsText) {
    auto t = Open(5);
    // Emulation 5 takes 0x9B as a single character; "5Cx" follows it as plain text and no sequence
    // is logged.
    t->Feed("\2335Cx");
    // Shown through GR, which is DEC graphics on a VT100: 0x9B is not a drawing character and
    // stays the byte of code page 437 (the cent sign).
    EXPECT_EQ(t->Screen().Cell(0, 0).ch, 0xA2);
    EXPECT_EQ(t->Screen().Row(0).substr(2), "5Cx");
    EXPECT_TRUE(t->LoggedSequences().empty());
    const std::vector<std::u16string> logged = {u"\u00a2", u"5Cx"};
    EXPECT_EQ(t->LoggedTexts(), logged) << "the C1 character is logged once";
}

TEST(Recogniser, OscTitleRingsAndIsShownAsText) {
    auto t = Open(3);
    // The sequence ends at '0': ";my title" is printed, the BEL rings once and the window title
    // stays "Terminal".
    t->Feed("\x1b]0;my title\x07");
    EXPECT_EQ(t->Screen().Row(0), ";my title");
    EXPECT_EQ(t->Beeps(), 1);
    EXPECT_EQ(t->Window().Title(), "Terminal");
}

TEST(Recogniser, RunsAreCutWhereBitSevenChanges) {
    // On a VT220 GR holds DEC supplemental, which shows these as they are.
    auto t = Open(3);
    // Bit 7 flips three times here, so four runs are logged: "Ab", the two accented letters, "z",
    // then "ÿ".
    t->Feed("Ab\xe9\xe8z\xff");
    const std::vector<std::u16string> runs = {u"Ab", u"\u00e9\u00e8", u"z", u"\u00ff"};
    EXPECT_EQ(t->LoggedTexts(), runs);
}

TEST(Recogniser, WideCharactersNeverOpenSequences) {
    // U+011B and U+019B carry the low bytes of ESC and CSI.
    auto t = Open(3);
    // Only the low bytes match ESC and CSI; characters above 0xFF are printed and start nothing.
    t->Feed(
        std::u16string(u"x\u011b[2Jy\u019b"
                       u"2Jz"));
    EXPECT_EQ(t->Screen().Row(0), "xě[2Jyƛ2Jz");
    EXPECT_TRUE(t->LoggedSequences().empty());
}

TEST(Recogniser, NulOutsideSequencesIsDropped) {
    auto t = Open(2);
    t->Feed(std::string("a\0b", 3));
    EXPECT_EQ(t->Screen().Row(0), "ab");
    EXPECT_EQ(t->Capture(), "ab");
}

TEST(Recogniser, SequenceFillingTheBufferIsCompletedThere) {
    auto t = Open(2);
    // 2000 semicolons exceed the sequence buffer: the first 1023 bytes are logged as one sequence,
    // the rest arrives as text that fills row 0, and the capture log still gets the whole flood.
    const std::string flood = "\x1b[" + std::string(2000, ';') + "H";
    for (std::size_t chunk : {0, 1, 333}) {
        // The terminal is reused across chunk sizes, so the screen is cleared and the records
        // reset twice, leaving only the flood's records to count.
        t->ClearRecords();
        t->Feed("\x1b[H\x1b[2J");
        t->ClearRecords();
        FeedInChunks(*t, flood, chunk);
        ASSERT_EQ(t->LoggedSequences().size(), 1u) << chunk;
        EXPECT_EQ(t->LoggedSequences()[0], flood.substr(0, 1023));
        // What did not fit is received as text.
        EXPECT_EQ(t->Screen().Row(0), std::string(80, ';'));
        EXPECT_EQ(t->Capture(), flood);
        // A normal sequence afterwards must land at row 5, column 5, proving the recogniser is
        // back in step.
        t->Feed("\x1b[2J\x1b[5;5Hok");
        EXPECT_EQ(t->Screen().Row(4), "    ok") << "the recogniser is in step again";
    }
}

TEST(Recogniser, EmptyReceiveCarriesOutAPendingWrap) {
    auto t = Open(2);
    // 80 characters leave the cursor on column 79 with the wrap pending; the empty receive then
    // carries it out to {0, 1}.
    t->Feed(std::string(80, 'a'));
    EXPECT_EQ(CursorOf(*t), (CURSOR{79, 0}));
    t->Feed("");
    EXPECT_EQ(CursorOf(*t), (CURSOR{0, 1}));
}

TEST(Recogniser, ReceiveCountMinusOneReadsUpToTheNul) {
    auto t = Open(2);
    const unsigned short text[] = {'a', 'b', 0, 'c'};
    t->Call([&](EmulatorBase& e) {
        // A count of -1 reads up to the NUL, so the 'c' after it is never shown.
        e.Receive(text, -1);
        return 0;
    });
    EXPECT_EQ(t->Screen().Row(0), "ab");
}

// Autowrap as the recogniser's text runs meet the end of a row.
struct WRAPCASE {
    const char* name;
    std::string input;
    std::vector<std::pair<int, std::string>> rows;
    CURSOR cursor;
};

class Autowrap : public ::testing::TestWithParam<WRAPCASE> {};

TEST_P(Autowrap, PlacesTextAndCursor) {
    const WRAPCASE& c = GetParam();
    for (std::size_t chunk : {0, 1, 7}) {
        auto t = Open(2);
        FeedInChunks(*t, c.input, chunk);
        for (const auto& [row, text] : c.rows) EXPECT_EQ(t->Screen().Row(row), text) << "chunk " << chunk;
        EXPECT_EQ(CursorOf(*t), c.cursor) << "chunk " << chunk;
        EXPECT_EQ(t->Screen().OffScreenRequests(), 0);
    }
}

// kLine fills one 80-column row exactly; kDigits is 82 characters, two more than a row.
const std::string kLine(80, '-');
const std::string kDigits =
    "0123456789012345678901234567890123456789012345678901234567890123456789012345678901";

// Traces: from row 24, 80 digits fill the last row, the 81st scrolls them up to row 22 and "01"
// lands on row 23 at {2, 23}; the long run of 80 + 82 + 3 characters scrolls twice and ends at {5,
// 23}; from column 75 six digits reach column 79 and "6789" wraps to row 5, leaving {4, 5}.
INSTANTIATE_TEST_SUITE_P(
    Recogniser, Autowrap,
    ::testing::Values(
        WRAPCASE{"ExactlyToTheLastColumn", kLine, {{0, kLine}, {1, ""}}, {79, 0}},
        WRAPCASE{"NextCharacterWraps", kLine + "x", {{0, kLine}, {1, "x"}}, {1, 1}},
        WRAPCASE{"BackspaceCancelsTheWrap", kLine + "\by", {{0, kLine.substr(0, 79) + "y"}}, {79, 0}},
        WRAPCASE{"CarriageReturnStaysOnTheRow", kLine + "\rx", {{0, "x" + kLine.substr(1)}}, {1, 0}},
        WRAPCASE{"BellKeepsThePosition", kLine + "\ax", {{0, kLine.substr(0, 79) + "x"}}, {79, 0}},
        WRAPCASE{"TwoMoreThanFitOnTheLastRow",
                 "\x1b[24;1H" + kDigits,
                 {{22, kDigits.substr(0, 80)}, {23, "01"}},
                 {2, 23}},
        WRAPCASE{"LongRunOnTheLastRowScrollsRowByRow",
                 "\x1b[24;1H" + kLine + kDigits + "xyz",
                 {{21, kLine}, {22, kDigits.substr(0, 80)}, {23, "01xyz"}},
                 {5, 23}},
        WRAPCASE{"MiddleOfTheScreenWrapsOnce",
                 "\x1b[5;75H" + kDigits.substr(0, 10),
                 {{4, Spaces(74) + "012345"}, {5, "6789"}},
                 {4, 5}}),
    [](const ::testing::TestParamInfo<WRAPCASE>& info) { return info.param.name; });

TEST(CaptureLog, RawSequencesWhenTheFilterIsOff) {
    auto t = Open(2);
    t->Feed("ab\x1b[3;1Hc\r\n\x1b[1m\x07");
    EXPECT_EQ(t->Capture(), "ab\x1b[3;1Hc\r\n\x1b[1m\x07");
}

TEST(CaptureLog, TextEquivalentsWhenTheFilterIsOn) {
    struct CASE {
        std::string input;
        std::string logged;
    };
    // With the filter on, a move down logs a single "\r\n" however many rows it moves, a move
    // within the row logs nothing, a move right logs a space, a move left logs one "\b" whatever
    // its count, and renditions, designations and line erases log nothing.
    const CASE cases[] = {
        {"\x1b[5;1H", "\r\n"},       {"\x1b[2;9H", ""},   {"\x1b[B", "\n"},  {"\x1b[C", " "},
        {"\x1b[2D", "\b"},           {"\x1b[2J", "\r\n"}, {"\033D", "\r\n"}, {"\033E", "\r\n"},
        {"\x1bM", "\r\n"},           {"\x1b[m", ""},      {"\x1b(B", ""},    {"\x1b[K", ""},
        {"ab\x1b[3;1Hc", "ab\r\nc"},
    };
    for (const CASE& c : cases) {
        auto t = Open(2, {.captureFilter = 1});
        // The cursor starts at row 2, column 5 so every case can move both ways; the records are
        // cleared so only c.input is logged.
        t->Feed("\x1b[2;5H");
        t->ClearRecords();
        t->Feed(c.input);
        EXPECT_EQ(t->Capture(), c.logged) << c.input.substr(1);
    }
}

TEST(Printer, ControllerModePassesEverythingToThePrinter) {
    for (std::size_t chunk : {0, 1, 3}) {
        auto t = Open(3);
        // The explicit length 12 keeps the embedded NUL in the printed bytes.
        const std::string printed = std::string("b\x1b[2J\r\nc\0\x1b(0", 12);
        // Everything between the start and end of printing, NUL and sequences included, goes to
        // the printer unchanged; the screen shows only 'a' and 'd', the job ends closed, and the
        // capture log keeps the two print sequences but not the printed data.
        FeedInChunks(*t, "a\x1b[5i" + printed + "\x1b[4id", chunk);
        ASSERT_EQ(t->PrinterJobs().size(), 1u);
        EXPECT_EQ(t->PrinterJobs()[0].data, printed) << chunk;
        EXPECT_FALSE(t->PrinterJobs()[0].open);
        EXPECT_EQ(t->Screen().Row(0), "ad");
        EXPECT_EQ(t->Capture(), "a\x1b[5i\x1b[4id") << "printed data is not logged";
    }
}

TEST(Printer, EightBitEndOfPrintingOnVt220) {
    auto t = Open(3);
    t->Feed("\2335ixy\2334iz");
    ASSERT_EQ(t->PrinterJobs().size(), 1u);
    EXPECT_EQ(t->PrinterJobs()[0].data, "xy");
    EXPECT_EQ(t->Screen().Row(0), "z");
}

TEST(Printer, Vt52SequencesGoToThePrinterToo) {
    // VT52 has no sequence that starts the mode; the host's user does.
    auto t = Open(4);
    // The job is opened directly, so everything after it, ESC Y included, goes to the printer; the
    // screen stays empty and the cursor stays at home.
    t->OpenPrinterJob();
    t->Feed("a\x1bY!!b\r");
    ASSERT_EQ(t->PrinterJobs().size(), 1u);
    EXPECT_EQ(t->PrinterJobs()[0].data, "a\x1bY!!b\r");
    EXPECT_EQ(t->Screen().Text(), "");
    EXPECT_EQ(CursorOf(*t), (CURSOR{0, 0}));
}

TEST(Printer, TextWithoutAJobIsShown) {
    auto t = Open(3);
    // With no printer available, ESC[5i opens no job and the text after it is shown on the screen.
    t->SetPrinterAvailable(false);
    t->Feed("\x1b[5ihello");
    EXPECT_TRUE(t->PrinterJobs().empty());
    EXPECT_EQ(t->Screen().Row(0), "hello");
}

// VT52 sequences are rewritten into their ANSI equivalents before they are carried out.
TEST(Vt52, SequencesAreRewritten) {
    struct CASE {
        const char* name;
        std::string input;
        std::vector<std::string> rows;
        CURSOR cursor;
    };
    // Address characters count from the space character: '!' is 1 and '(' is 8, so "ESC Y ! ("
    // puts the cursor at row 1, column 8 and X leaves it at {9, 1}; '&' is 6, and 0x01 below the
    // space character falls to row 0, column 0.
    const CASE cases[] = {
        {"DirectCursorAddress", "\x1bY!(X", {"", Spaces(8) + "X"}, {9, 1}},
        {"Up", "\x1bY&&\033A", {}, {6, 5}},
        {"Down", "\x1bY&&\033B", {}, {6, 7}},
        {"Right", "\x1bY&&\033C", {}, {7, 6}},
        {"Left", "\x1bY&&\033D", {}, {5, 6}},
        {"Home", "\x1bY&&\x1bH", {}, {0, 0}},
        {"ReverseIndexOnTopScrolls", "top\x1bH\x1bI", {"", "top"}, {0, 0}},
        {"EraseToEndOfScreen", "abc\r\ndef\x1bY !\x1bJ", {"a", ""}, {1, 0}},
        {"EraseToEndOfLine", "abc\r\ndef\x1bY !\x1bK", {"a", "def"}, {1, 0}},
        {"IgnoredSequences", "\033F\x1bG\x1bZ\0337x", {"x"}, {1, 0}},
        {"PositionBelowBlankMeansFirst", "\x1bY\x01\x01X", {"X"}, {1, 0}},
    };
    for (const CASE& c : cases) {
        for (std::size_t chunk : {0, 1}) {
            auto t = Open(4);
            FeedInChunks(*t, c.input, chunk);
            for (std::size_t r = 0; r < c.rows.size(); ++r)
                EXPECT_EQ(t->Screen().Row(static_cast<int>(r)), c.rows[r]) << c.name << " row " << r;
            EXPECT_EQ(CursorOf(*t), c.cursor) << c.name << " chunk " << chunk;
            EXPECT_EQ(t->Sent(), "") << c.name;
        }
    }
}

TEST(Vt52, CaptureLogKeepsTheVt52Form) {
    auto t = Open(4);
    t->Feed("\x1bY!(x");
    EXPECT_EQ(t->Capture(), "\x1bY!(x");
    auto filtered = Open(4, {.captureFilter = 1});
    // Filtered, the VT52 cursor address that moves down a row and the home sequence each log
    // "\r\n".
    filtered->Feed("\x1bY!(x\x1bHy");
    EXPECT_EQ(filtered->Capture(), "\r\nx\r\ny");
}

TEST(BatchScroll, ScrollsABurstOfLinesAtOnce) {
    struct CASE {
        const char* name;
        std::string block;
        int batchScrolls;  // scrolls the batch terminal makes
    };
    const CASE cases[] = {
        {"PlainLines", "1\n2\n3\n4\n", 1},
        {"HarmlessRendition", "1\x1b[1;33m\n2\x1b[0m\n3\x1b[5C\n", 1},
        {"BellStops", "1\n2\n3\a\n", 3},
        {"OneLineIsLeftAlone", "1\n", 1},
        {"OtherSequenceReducesTheCount", "1\n2\n3\n\x1b[Kx", 2},
        {"OtherSequenceTooEarly", "1\n\x1b[Kx\n", 2},
        {"MoreLinesThanRows", std::string(30, '\n') + "end", 1 + 7},
        {"AsManyLinesAsRows", std::string(24, '\n') + "end", 1 + 1},
    };
    for (const CASE& c : cases) {
        auto plain = Open(2);
        auto batch = Open(2, {.batchScroll = 1});
        for (Terminal* t : {plain.get(), batch.get()}) {
            // The cursor starts on the last row, so each line feed in the block scrolls the
            // screen.
            t->Feed("first\x1b[24;1H");
            t->Feed(c.block);
        }
        // The batch terminal must end with the same screen and cursor as the plain one; only its
        // count of scrolls differs, e.g. four plain line feeds make a single scroll, while a bell
        // among them brings the count back up to 3.
        EXPECT_EQ(batch->Screen().Text(), plain->Screen().Text()) << c.name;
        EXPECT_EQ(CursorOf(*batch), CursorOf(*plain)) << c.name;
        EXPECT_EQ(batch->Screen().Scrolls(), c.batchScrolls) << c.name;
        EXPECT_EQ(batch->Screen().OffScreenRequests(), 0) << c.name;
    }
}

TEST(BatchScroll, OnlyFromTheLastRowOfAFullScreenRegion) {
    auto t = Open(2, {.batchScroll = 1});
    // From row 10, three line feeds never reach the bottom row, so nothing scrolls and the cursor
    // ends at {3, 12}.
    t->Feed("\x1b[10;1H1\n2\n3\n");
    EXPECT_EQ(t->Screen().Scrolls(), 0);
    EXPECT_EQ(CursorOf(*t), (CURSOR{3, 12}));
}

}  // namespace
