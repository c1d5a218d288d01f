// Replies to the host computer through the reference host: bytes in, the exact bytes sent back and
// what the screen shows, per emulation and however the bytes are split; window operations, the
// answerback, and print screen and print line into the host's printer files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "testing/scratch_folder.h"

using namespace plavantest;

namespace {

// The reply every emulation of the VT220 class is expected to send to a primary or secondary
// attributes query; two queries in one input expect it twice, back to back.
const std::string kVt220Attributes = "\x1b[?62;1;2;6;7;8;9c";

// One parameterised case: the bytes fed to each listed emulation, the exact bytes expected back,
// and the text of the first row afterwards.
struct REPLYCASE {
    const char* name;
    std::vector<int> numbers;  // the emulations that behave alike
    const char* options;       // null: the defaults
    std::string input;
    std::string reply;
    std::string row0;  // what the first row shows afterwards
};

class Replies : public ::testing::TestWithParam<REPLYCASE> {};

// Every case runs for each listed emulation at chunk sizes 0, 1 and 3, so a query cut inside its
// parameters, such as ESC [ 5 | n, must still give the same reply.
TEST_P(Replies, SendsExactlyTheReply) {
    const REPLYCASE& c = GetParam();
    for (const int number : c.numbers) {
        for (std::size_t chunk : {0, 1, 3}) {
            // A fresh terminal for each emulation and chunk size, so Sent() holds only the reply
            // to this one feed.
            auto t = Open(number, {}, c.options);
            FeedInChunks(*t, c.input, chunk);
            // Sent() is compared whole, so an extra or doubled reply fails as surely as a missing
            // one.
            EXPECT_EQ(t->Sent(), c.reply) << "emulation " << number << " chunk " << chunk;
            // An empty first row shows that no byte of the query was left on screen; the VT52 case
            // instead expects the parts it cannot read to appear as text.
            EXPECT_EQ(t->Screen().Row(0), c.row0) << "emulation " << number << " chunk " << chunk;
        }
    }
}

// The emulations the module offers (xterm is not among them).
const std::vector<int> kVt100Class = {2, 5}, kVt220Class = {3, 14, 15}, kLinuxClass = {13},
                       kAnsi = {2, 5, 3, 14, 15, 13}, kXtermWindows = {2, 5, 3, 14, 13};

// Both ESC [ c and ESC [ 0 c ask for primary attributes. The VT100 class gives a shorter answer
// and ignores the secondary form, Linux answers no form, and only emulation 3 is fed the 8-bit CSI
// form.
INSTANTIATE_TEST_SUITE_P(
    DeviceAttributes, Replies,
    ::testing::Values(
        REPLYCASE{"Vt220Primary", kVt220Class, nullptr, "\x1b[c", kVt220Attributes, ""},
        REPLYCASE{"Vt220PrimaryWithZero", kVt220Class, nullptr, "\x1b[0c", kVt220Attributes, ""},
        REPLYCASE{"Vt220Secondary", kVt220Class, nullptr, "\x1b[>c\x1b[?0c",
                  kVt220Attributes + kVt220Attributes, ""},
        REPLYCASE{"Vt220EightBitIntroducer",
                  {3},
                  nullptr,
                  "\x9b"
                  "c",
                  kVt220Attributes,
                  ""},
        REPLYCASE{"Vt100Primary", kVt100Class, nullptr, "\x1b[c\x1b[0c", "\x1b[?6c\x1b[?6c", ""},
        REPLYCASE{"Vt100NoSecondary", kVt100Class, nullptr, "\x1b[>c", "", ""},
        REPLYCASE{"TerminalParameters", {2, 5, 3, 14, 15}, nullptr, "\x1b[3c", "\x1b[?1;2c", ""},
        REPLYCASE{"OtherParametersNoReply", {2, 3}, nullptr, "\x1b[1c\x1b[7c", "", ""},
        REPLYCASE{"LinuxDoesNotAnswer", kLinuxClass, nullptr, "\x1b[c\x1b[0c\x1b[3c", "", ""},
        REPLYCASE{"IdentifyAsVt220", {3, 14, 15, 13}, nullptr, "\x1bZ", kVt220Attributes, ""},
        REPLYCASE{"IdentifyVt100", kVt100Class, nullptr, "\x1bZ", "\x1b[?1;0c", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Positions are reported from 1, so home is 1;1. In CursorPosition the cursor goes to row 5,
// column 10, and two characters take it to column 12, giving 5;12R.
INSTANTIATE_TEST_SUITE_P(
    StatusReports, Replies,
    ::testing::Values(REPLYCASE{"Status", kAnsi, nullptr, "\x1b[5n", "\x1b[0n", ""},
                      REPLYCASE{"CursorAtHome", kAnsi, nullptr, "\x1b[6n", "\x1b[1;1R", ""},
                      REPLYCASE{"CursorPosition", kAnsi, nullptr, "\x1b[5;10Hab\x1b[6n", "\x1b[5;12R", ""},
                      REPLYCASE{"CursorOnTheLastCell", {3}, nullptr, "\x1b[24;80H\x1b[6n", "\x1b[24;80R", ""},
                      REPLYCASE{"Printer", kAnsi, nullptr, "\x1b[15n\x1b[?15n", "\x1b[?10n\x1b[?10n", ""},
                      REPLYCASE{"UserDefinedKeys", kAnsi, nullptr, "\x1b[25n", "\x1b[?21n", ""},
                      REPLYCASE{"Keyboard", kAnsi, nullptr, "\x1b[26n", "\x1b[?26;0n", ""},
                      REPLYCASE{"OtherNoReply", kAnsi, nullptr, "\x1b[0n\x1b[99n", "", ""},
                      // VT52 reads none of these: ESC [ is ignored and the rest is text.
                      REPLYCASE{
                          "NeverForVt52", {4}, nullptr, "\x1b[5n\x1b[6n\x1b[c\x1bZ\x1b[18t", "", "5n6nc18t"}),
    [](const auto& info) { return std::string(info.param.name); });

// Emulation 15 is left out of kXtermWindows: it answers only 2t, with a reply of a different form,
// and it disregards the noxterm option that silences 3 and 13.
INSTANTIATE_TEST_SUITE_P(
    WindowReports, Replies,
    ::testing::Values(REPLYCASE{"TextAreaSize", kXtermWindows, nullptr, "\x1b[18t", "\x1b[8;24;80t", ""},
                      REPLYCASE{"State", kXtermWindows, nullptr, "\x1b[11t", "\x1b[1t", ""},
                      REPLYCASE{"Position", kXtermWindows, nullptr, "\x1b[13t", "\x1b[3;30;20t", ""},
                      REPLYCASE{"SizeInPixels", kXtermWindows, nullptr, "\x1b[14t", "\x1b[4;400;640t", ""},
                      REPLYCASE{"Title", kXtermWindows, nullptr, "\x1b[21t\x1b[20t",
                                "\x1b]0;Terminal\x07\x1b]0;Terminal\x07", ""},
                      REPLYCASE{"UnknownNoReply", kXtermWindows, nullptr, "\x1b[4t\x1b[19t", "", ""},
                      REPLYCASE{"NoXtermOption", {3}, "[3]{noxterm}*", "\x1b[18t\x1b[21t", "", ""},
                      REPLYCASE{"NoXtermOptionLinux", {13}, "[13]{noxterm}*", "\x1b[11t", "", ""},
                      REPLYCASE{"SniAnswersOnlyTwo", {15}, nullptr, "\x1b[18t\x1b[2t", "\x1bPtA\x1b\\", ""},
                      REPLYCASE{"SniIgnoresNoXterm", {15}, "[15]{noxterm}*", "\x1b[2t", "\x1bPtA\x1b\\", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The window title goes back to the remote computer: no control character of it may go along, so
// that a title cannot end the reply early or plant a command there.
TEST(WindowReports, TitleWithoutControlCharacters) {
    // Emulation 13 answers 21t, as in the Title case above.
    auto t = Open(13);
    // The title mixes ESC, BEL, DEL and the C1 bytes 0x9b and 0x85 with plain text. All of these
    // are dropped, while 0xe9, which lies above the C1 range, is kept.
    t->Window().SetTitle(
        "a\x1b]2;x\x07y\x9b"
        "6n\x7f\x85z\xe9");
    t->Feed("\x1b[21t");
    // The reply is framed by ESC ] 0 ; and BEL, which is why neither may come from the title
    // itself.
    EXPECT_EQ(t->Sent(), "\x1b]0;a]2;xy6nz\xe9\x07");
}

// 2t minimises and 1t restores. The 11t report reads 2t while minimised and 1t otherwise, so the
// two reports in Sent() show the state before and after the restore.
TEST(WindowReports, MinimisedState) {
    auto t = Open(3);
    t->Feed("\x1b[2t");
    EXPECT_EQ(t->Window().minimized, 1);
    t->Feed("\x1b[11t\x1b[1t\x1b[11t");
    EXPECT_EQ(t->Window().minimized, 0);
    EXPECT_EQ(t->Sent(), "\x1b[2t\x1b[1t");
    // With more parameters neither acts.
    t->Feed("\x1b[2;1t");
    EXPECT_EQ(t->Window().minimized, 0);
}

// In 3;100;200t the third parameter goes into moveA and the second into moveB. 3;5t lacks a third
// parameter, so moveA keeps 200.
TEST(WindowReports, MoveTakesTheThirdParameterFirst) {
    auto t = Open(13);
    t->Feed("\x1b[3;100;200t");
    EXPECT_EQ(t->Window().moveA, 200);
    EXPECT_EQ(t->Window().moveB, 100);
    t->Feed("\x1b[3;5t");
    EXPECT_EQ(t->Window().moveA, 200);
}

// Accepted sizes here run from 11 up to 256 columns and 64 rows. A row count of 0 keeps the 24
// rows (8;0;132 gives 132x24). 70 rows, 10 or 257 columns, or a missing column count each leave
// the screen at 80x24.
TEST(WindowReports, ResizeWithinLimits) {
    struct RESIZE {
        std::string input;
        int columns, rows;
    };
    for (const RESIZE& r :
         {RESIZE{"\x1b[8;30;100t", 100, 30}, RESIZE{"\x1b[8;0;132t", 132, 24},
          RESIZE{"\x1b[8;64;256t", 256, 64}, RESIZE{"\x1b[8;11;11t", 11, 11},
          RESIZE{"\x1b[8;70;100t", 80, 24}, RESIZE{"\x1b[8;30;10t", 80, 24}, RESIZE{"\x1b[8;30;257t", 80, 24},
          RESIZE{"\x1b[8;30t", 80, 24}, RESIZE{"\x1b[8;24;80t", 80, 24}}) {
        auto t = Open(3);
        // Text, a region over rows 5 to 20 and the cursor at row 10, column 10 (9,9 counted from
        // zero), so that a resize can be told apart from none.
        t->Feed("text\x1b[5;20r\x1b[10;10H");
        t->Feed(r.input);
        EXPECT_EQ(t->Screen().Columns(), r.columns) << r.input.substr(1);
        EXPECT_EQ(t->Screen().Rows(), r.rows) << r.input.substr(1);
        // The profile must follow the screen, so the new width outlasts this screen.
        EXPECT_EQ(t->Profile().columns, r.columns) << r.input.substr(1);
        // 8;24;80t asks for the current size, so it counts as no resize and the text stays.
        const bool resized = r.columns != 80 || r.rows != 24;
        // A new size starts from a clear screen with the cursor at home and no region.
        EXPECT_EQ(t->Screen().Row(0), resized ? "" : "text") << r.input.substr(1);
        EXPECT_EQ(CursorOf(*t), resized ? (CURSOR{0, 0}) : (CURSOR{9, 9})) << r.input.substr(1);
        // Without a region the cursor goes down to the last row; the old region stops it at 20.
        t->ClearRecords();
        // 999B moves down as far as allowed. A resized 30-row screen reports 30;1R. Otherwise the
        // old region stops the cursor at row 20 and the report is 20;10R; 18t then reports the
        // size in effect.
        t->Feed("\x1b[999B\x1b[6n\x1b[18t");
        const std::string place = resized ? std::to_string(r.rows) + ";1R" : "20;10R";
        EXPECT_EQ(t->Sent(), "\x1b[" + place + "\x1b[8;" + std::to_string(r.rows) + ";" +
                                 std::to_string(r.columns) + "t")
            << r.input.substr(1);
    }
}

// With the answerback enabled and set, ENQ sends the text and shows nothing, so a and b end up
// next to each other.
TEST(Answerback, SentOnEnquiry) {
    auto t = Open(2);
    auto& profile = t->Profile();
    profile.answerback_enabled = 1;
    // snprintf cuts the text to the size of the profile's buffer.
    std::snprintf(profile.answerback, sizeof profile.answerback, "%s", "halvo\r");
    t->Feed(
        "a\x05"
        "b");
    EXPECT_EQ(t->Sent(), "halvo\r");
    EXPECT_EQ(t->Screen().Row(0), "ab");
}

// The disabled run sets a text that must stay unsent. The enabled run keeps the answerback as Open
// left it. Neither run sends anything, and ENQ stays on the row as a character.
TEST(Answerback, ShownWhenDisabledOrEmpty) {
    for (const int enabled : {0, 1}) {
        auto t = Open(3);
        t->Profile().answerback_enabled = enabled;
        if (!enabled) std::snprintf(t->Profile().answerback, sizeof t->Profile().answerback, "%s", "hidden");
        t->Feed("a\x05");
        EXPECT_EQ(t->Sent(), "");
        EXPECT_EQ(t->Screen().Row(0), "a\x05") << enabled;
    }
}

// The scratch folder fixture provides dir_ and Path(), and PrintToFolder sends the printer jobs
// into that folder.
class PrintScreen : public ScratchDirTest {};

TEST_F(PrintScreen, ScreenAndLineIntoTheirOwnJobs) {
    vekhost::Terminal::SETTINGS small;
    small.columns = 10;
    small.rows = 4;
    // A 10 by 4 screen, so each printed row comes out padded to 10 characters.
    auto t = Open(3, small);
    t->PrintToFolder(dir_.string());
    // The cursor ends on the second row, the one that print line sends.
    t->Feed("one\r\ntwo\r\nthree\r\nfour\x1b[2;3H");
    // ESC [ i prints the screen as job1, and ESC [ 1 i then prints the cursor's line as job2.
    t->Feed("\x1b[i");
    t->Feed("\x1b[1i");
    ASSERT_EQ(t->PrinterJobs().size(), 2u);
    // Each row in full, as wide as the screen.
    EXPECT_EQ(Slurp(Path("job1.prn")), "one       \r\ntwo       \r\nthree     \r\nfour      \r\n");
    EXPECT_EQ(Slurp(Path("job2.prn")), "two       \r\n");
    EXPECT_EQ(t->OpenJob(), 0) << "jobs opened for printing are closed again";
    EXPECT_FALSE(t->PrinterJobs()[0].open);
    // The screen stays as it was; the "?" forms are not supported.
    t->Feed("\x1b[?1i\x1b[?0i\x1b[2i");
    // None of the three sequences starts a job.
    EXPECT_EQ(t->PrinterJobs().size(), 2u);
    EXPECT_EQ(t->Screen().Row(3), "four");
}

// With ?19 reset, ESC [ 0 i prints only rows 2 to 3 of the region (b, c). With ?19 set it prints
// all four rows.
TEST_F(PrintScreen, RegionOnlyWithoutPrintExtent) {
    vekhost::Terminal::SETTINGS small;
    small.columns = 6;
    small.rows = 4;
    auto t = Open(2, small);
    t->PrintToFolder(dir_.string());
    t->Feed("a\r\nb\r\nc\r\nd\x1b[2;3r\x1b[?19l\x1b[0i\x1b[?19h\x1b[0i");
    ASSERT_EQ(t->PrinterJobs().size(), 2u);
    EXPECT_EQ(Slurp(Path("job1.prn")), "b     \r\nc     \r\n");
    EXPECT_EQ(Slurp(Path("job2.prn")), "a     \r\nb     \r\nc     \r\nd     \r\n");
}

// With the printer unavailable, both print requests create no job and leave the screen alone.
TEST_F(PrintScreen, NothingWithoutAPrinter) {
    auto t = Open(3);
    t->SetPrinterAvailable(false);
    t->Feed("x\x1b[i\x1b[1i");
    EXPECT_TRUE(t->PrinterJobs().empty());
    EXPECT_EQ(t->Screen().Row(0), "x");
}

// After 5i, every byte up to 4i goes into the file untouched, ESC [ 2 J and DEL included. Nothing
// is executed or shown, so only the text after 4i reaches row 0.
TEST_F(PrintScreen, PrinterControllerModeIntoTheFile) {
    auto t = Open(2);
    t->PrintToFolder(dir_.string());
    t->Feed("\x1b[5ihello\x1b[2J\x7f\r\n\x1b[4iseen");
    EXPECT_EQ(Slurp(Path("job1.prn")), "hello\x1b[2J\x7f\r\n");
    EXPECT_EQ(t->Screen().Row(0), "seen");
}

}  // namespace
