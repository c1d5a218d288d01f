// The reference host on its own: module loading, code pages, the screen buffer and received
// bytes. Everything the plug-in's tests conclude rests on these being right.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/codepages.h"
#include "host/plugin_module.h"
#include "host/screen_buffer.h"
#include "host/scroll_back.h"
#include "host/terminal.h"
#include "platform/module.h"

using namespace vekhost;

namespace {

// Loads the module from the path the build supplies, then checks that two exports resolve while an
// unknown name gives null. The module's path must end in the file name "plavan.so".
TEST(ModuleLoader, LoadsByPathAndFindsTheExports) {
    HINSTANCE module = platform::LoadModule(PLAVAN_MODULE_PATH);
    ASSERT_NE(module, nullptr) << platform::ModuleError();
    EXPECT_NE(platform::FindSymbol(module, "emu_Intro"), nullptr);
    EXPECT_NE(platform::FindSymbol(module, "emu_Initialize"), nullptr);
    // The failed lookup must leave a reason in ModuleError(), which the next line checks.
    EXPECT_EQ(platform::FindSymbol(module, "emu_Nothing"), nullptr);
    EXPECT_FALSE(platform::ModuleError().empty());
    const std::string path = platform::ModulePath(module);
    // If the path had no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole path is
    // compared.
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "plavan.so");
    platform::FreeModule(module);
}

TEST(ModuleLoader, PathWithoutSuffixGetsIt) {
    std::string path = PLAVAN_MODULE_PATH;
    // Cuts the three characters of ".so" off the end, so LoadModule has to add the suffix itself
    // to find the file.
    path.resize(path.size() - 3);  // without ".so"
    HINSTANCE module = platform::LoadModule(path.c_str());
    EXPECT_NE(module, nullptr) << platform::ModuleError();
    platform::FreeModule(module);
}

TEST(ModuleLoader, MissingModulesFailWithAReason) {
    // The empty name and the null pointer are included, so each kind of bad input must fail with a
    // reason rather than crash.
    for (const char* name :
         {"no_such_module_anywhere", "/no/such/folder/plavan", "", static_cast<const char*>(nullptr)}) {
        EXPECT_EQ(platform::LoadModule(name), nullptr);
        EXPECT_FALSE(platform::ModuleError().empty());
    }
    std::string error;
    // PluginModule::Load reports its failure through the string it is given, not through
    // ModuleError().
    EXPECT_EQ(PluginModule::Load("no_such_module_anywhere", &error), nullptr);
    EXPECT_FALSE(error.empty());
}

TEST(ModuleLoader, ProgramPathForNull) {
    // A null module stands for the running program, and the test binary's name contains
    // "host_tests".
    EXPECT_NE(platform::ModulePath(nullptr).find("host_tests"), std::string::npos);
}

TEST(CodePages, KnownCharacters) {
    struct CASE {
        int codepage;
        unsigned char byte;
        unsigned short wide;
    };
    // Each case is a code page, a byte and the 16-bit character expected for it. The last case
    // uses a code page outside the three tables and expects the byte to come back unchanged.
    const CASE cases[] = {
        {437, 0x41, 'A'},     {437, 0x04, 0x2666},  {437, 0x14, 0x00B6},  {437, 0x7F, 0x2302},
        {437, 0x9E, 0x20A7},  {437, 0xB3, 0x2502},  {437, 0xC4, 0x2500},  {437, 0xE1, 0x00DF},
        {437, 0xF9, 0x2219},  {437, 0xFF, 0x00A0},  {850, 0x8E, 0x00C4},  {850, 0x9B, 0x00F8},
        {850, 0x9E, 0x00D7},  {850, 0xD5, 0x0131},  {850, 0xEE, 0x00AF},  {850, 0xF2, 0x2017},
        {1252, 0x80, 0x20AC}, {1252, 0x81, 0x0081}, {1252, 0x88, 0x02C6}, {1252, 0x9F, 0x0178},
        {1252, 0xC4, 0x00C4}, {1252, 0x07, 0x0007}, {1252, 0xE9, 0x00E9}, {1234, 0xE9, 0x00E9},
    };
    for (const CASE& c : cases)
        EXPECT_EQ(ByteToWide(c.codepage, c.byte), c.wide) << c.codepage << " " << int(c.byte);
}

// Round trip: byte to character, back to byte, then to a character again. It compares characters,
// not bytes, so a table where two bytes give the same character still passes.
TEST(CodePages, EveryCharacterHasItsByte) {
    for (int codepage : {437, 850, 1252})
        for (int b = 0; b < 256; ++b)
            EXPECT_EQ(
                ByteToWide(codepage, static_cast<unsigned char>(WideToByte(
                                         codepage, ByteToWide(codepage, static_cast<unsigned char>(b))))),
                ByteToWide(codepage, static_cast<unsigned char>(b)))
                << codepage << " " << b;
    // A character the code page has no byte for gives -1.
    EXPECT_EQ(WideToByte(1252, 0x263A), -1);
}

// Traced on the 4x2 screen: "abcd" fills row 0 and "efgh" fills row 1. 'i' then overwrites the
// last cell without scrolling. BS moves from column 3 to 2, and 'j' lands there, leaving "efji"
// with the cursor at column 3.
TEST(ScreenBuffer, WritesWrapAndStopAtTheLastCell) {
    ScreenBuffer s(4, 2);
    const unsigned short text[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 0x08, 'j'};
    s.Write(text, 11);
    EXPECT_EQ(s.Text(), "abcd\nefji");
    EXPECT_EQ(s.CursorX(), 3);
    EXPECT_EQ(s.CursorY(), 1);
    EXPECT_EQ(s.OffScreenRequests(), 0);
}

TEST(ScreenBuffer, WritesRunsOfAnyLengthWithABackspaceAnywhere) {
    // Runs are written several cells at a time: every length around those steps, with a BS at
    // every place or none, must give the cells a character-by-character write gives.
    for (int length = 0; length <= 34; ++length) {
        // bs == -1 means the run has no backspace. Starting at column 5, a 34-character run
        // reaches column 38, so the cursor stays on the 40-column row.
        for (int bs = -1; bs < length; ++bs) {
            ScreenBuffer s(40, 2);
            s.SetAttribute(1);
            s.SetColors(4, 3);
            std::vector<unsigned short> text;
            std::vector<unsigned short> expected(40, ' ');
            int x = 5;
            s.SetCursor(x, 1);
            for (int i = 0; i < length; ++i) {
                // Characters from 0x100 up, so nothing in this test depends on a code page.
                const unsigned short ch = i == bs ? 0x08 : static_cast<unsigned short>(0x100 + 'a' + i);
                text.push_back(ch);
                if (ch == 0x08)
                    x = std::max(0, x - 1);
                else
                    expected[static_cast<std::size_t>(x++)] = ch;
            }
            s.Write(text.data(), length);
            ASSERT_EQ(s.CursorX(), x) << length << " " << bs;
            for (int c = 0; c < 40; ++c) {
                const CELL& cell = s.Cell(c, 1);
                ASSERT_EQ(cell.ch, expected[static_cast<std::size_t>(c)]) << length << " " << bs << " " << c;
                if (cell.ch != ' ') {
                    // The expected values show that attribute number 1 sets bit 1 and that
                    // SetColors(4, 3) gives background 4 and foreground 3.
                    EXPECT_EQ(cell.attr, 1 << 1);
                    EXPECT_EQ(cell.fg, 3);
                    EXPECT_EQ(cell.bg, 4);
                }
            }
            // Row 0 was never written, and Row() drops trailing blanks, so it reads as empty.
            EXPECT_EQ(s.Row(0), "");
        }
    }
}

TEST(ScreenBuffer, ScrollsRectanglesBothWays) {
    ScreenBuffer s(3, 4);
    for (int r = 0; r < 4; ++r) s.Fill(static_cast<unsigned short>('a' + r), 3, 0, r);
    // Direction 8 moves only columns 1–2 up one row: row 0 becomes "a"+"bb" and row 3 keeps just
    // its "d". Next, direction 2 moves rows 1–3 down by two, so old row 1 ("bcc") ends on row 3.
    s.Scroll(1, 0, 2, 3, 1, 8);
    EXPECT_EQ(s.Text(), "abb\nbcc\ncdd\nd");
    s.Scroll(0, 1, 2, 3, 2, 2);
    EXPECT_EQ(s.Text(), "abb\n\n\nbcc");
    EXPECT_EQ(s.Scrolls(), 2);
}

TEST(ScreenBuffer, WholeRowScrollsCarryLineSizesAndKeepTheCells) {
    ScreenBuffer s(3, 4);
    for (int r = 0; r < 4; ++r) {
        s.Fill(static_cast<unsigned short>('a' + r), 3, 0, r);
        // Rows get line sizes 3, 4, 5 and 6.
        s.SetLineSize(r, 3 + r);
    }
    // Whole-width rows 1–3 move up one, so each moved row brings its line size along (5, then 6).
    s.Scroll(0, 1, 2, 3, 1, 8);
    EXPECT_EQ(s.Text(), "aaa\nccc\nddd");
    EXPECT_EQ(s.LineSize(1), 5);
    EXPECT_EQ(s.LineSize(2), 6);
    EXPECT_EQ(s.LineSize(3), 0) << "the freed row is single size";
    s.Scroll(0, 0, 2, 3, 9, 2);
    EXPECT_EQ(s.Text(), "") << "a count beyond the rectangle frees it all";
    // Many scrolls later the rows still hold what was written to them.
    for (int i = 0; i < 10; ++i) {
        s.Fill(static_cast<unsigned short>('0' + i), 3, 0, 3);
        // After ten fill-and-scroll rounds, rows 0–2 hold the last three digits. Reused row
        // storage must not mix them up.
        s.Scroll(0, 0, 2, 3, 1, 8);
    }
    EXPECT_EQ(s.Text(), "777\n888\n999");
    // Widens to 4 columns and cuts to 3 rows. Row 3 was blank, so the text is kept.
    s.Resize(4, 3);
    EXPECT_EQ(s.Text(), "777\n888\n999");
}

TEST(ScreenBuffer, FillsAndBlanksRunOnAcrossRows) {
    ScreenBuffer s(3, 3);
    s.Fill('E', 9, 0, 0);
    EXPECT_EQ(s.Text(), "EEE\nEEE\nEEE");
    // Five cells from (2,0): one on row 0, all of row 1, and the first cell of row 2.
    s.Blank(2, 0, 5, false, ' ');
    EXPECT_EQ(s.Text(), "EE\n\n EE");
    EXPECT_EQ(s.OffScreenRequests(), 0);
    // Four cells from (1,2): two fit on the last row, and the overflow counts as one off-screen
    // request.
    s.Fill('x', 4, 1, 2);
    EXPECT_EQ(s.Row(2), " xx");
    EXPECT_EQ(s.OffScreenRequests(), 1);
}

TEST(ScreenBuffer, MovesOverlappingRangesWithinARow) {
    ScreenBuffer s(6, 1);
    const unsigned short text[] = {'a', 'b', 'c', 'd', 'e', 'f'};
    s.Write(text, 6);
    // The source and target overlap. Copying "abcd" to column 2 must use the original cells, which
    // gives "ababcd".
    s.Move(0, 0, 2, 0, 4);
    EXPECT_EQ(s.Row(0), "ababcd");
    s.Move(2, 0, 0, 0, 4);
    EXPECT_EQ(s.Row(0), "abcdcd");
}

// Five requests, each counted once: cursor column 10, fill on row 5, a blank past the last cell, a
// scroll with top below bottom, and a move running past column 9.
TEST(ScreenBuffer, CountsRequestsOffTheScreen) {
    ScreenBuffer s(10, 5);
    s.SetCursor(10, 0);
    s.Fill('x', 1, 0, 5);
    s.Blank(5, 4, 6, false, ' ');
    s.Scroll(0, 3, 9, 2, 1, 8);
    s.Move(8, 0, 0, 0, 3);
    EXPECT_EQ(s.OffScreenRequests(), 5);
    EXPECT_EQ(s.CursorX(), 9) << "the cursor is clamped";
}

TEST(ScreenBuffer, SelectiveBlankSparesProtectedCells) {
    ScreenBuffer s(4, 1);
    // The expected results show that 9 marks cells protected and -9 clears the mark again.
    s.SetAttribute(9);
    s.Fill('p', 2, 0, 0);
    s.SetAttribute(-9);
    s.Fill('u', 2, 2, 0);
    // A selective blank leaves the protected 'p' cells. The plain blank on the next call clears
    // them too.
    s.Blank(0, 0, 4, true, ' ');
    EXPECT_EQ(s.Row(0), "pp");
    s.Blank(0, 0, 4, false, ' ');
    EXPECT_EQ(s.Row(0), "");
}

TEST(Terminal, BytesReachTheModuleZeroExtended) {
    std::string error;
    const auto module = PluginModule::Load(PLAVAN_MODULE_PATH, &error);
    ASSERT_NE(module, nullptr) << error;
    // Long enough for whole blocks of sixteen and a tail, with bytes on both sides of 0x80.
    std::string bytes;
    // 37 bytes make two blocks of sixteen and a tail of five. Odd positions hold bytes from 0xA1
    // up and even ones hold letters.
    for (int i = 0; i < 37; ++i) bytes += static_cast<char>(i % 2 ? 0xA0 + i : 'a' + i % 26);
    std::u16string zeroExtended;
    for (const char c : bytes) zeroExtended += static_cast<char16_t>(static_cast<unsigned char>(c));
    Terminal fromBytes(*module, 3), fromWide(*module, 3);
    fromBytes.Start();
    fromWide.Start();
    fromBytes.Feed(std::string_view(bytes));
    fromWide.Feed(std::u16string_view(zeroExtended));
    for (int column = 0; column < 40; ++column)
        EXPECT_EQ(fromBytes.Screen().Cell(column, 0).ch, fromWide.Screen().Cell(column, 0).ch) << column;
    // Every byte takes one column, so the cursor ends at column 37.
    EXPECT_EQ(fromBytes.Screen().CursorX(), 37);
}

TEST(ScrollBack, KeepsOnlyRowsLeavingTheTopOfTheWholeWidth) {
    ScreenBuffer s(3, 3);
    ScrollBack history(2);
    s.KeepScrolledRows(&history);
    const unsigned short text[] = {'a', 'a', 'a', 'b', 'b', 'b', 'c', 'c', 'c'};
    s.Write(text, 9);
    s.SetLineSize(0, 6);
    struct CASE {
        int left, top, right, bottom, count, direction;
        int kept;  // rows in the history afterwards
    };
    const CASE cases[] = {
        {0, 1, 2, 2, 1, 8, 0},  // a region below the top
        {0, 0, 1, 2, 1, 8, 0},  // not the whole width
        {0, 0, 2, 2, 1, 2, 0},  // downwards
        {0, 0, 2, 2, 1, 8, 1},  // the screen, upwards: the top row is kept
        {0, 0, 2, 1, 9, 8, 2},  // more lines than the region holds: its rows, and the ring is full
    };
    // Each case starts from the same three rows, the first with line size 6.
    const ScreenBuffer fresh = s;
    for (const CASE& c : cases) {
        s = fresh;
        history.Clear();
        s.Scroll(c.left, c.top, c.right, c.bottom, c.count, c.direction);
        EXPECT_EQ(history.Size(), c.kept) << c.left << c.top << c.right << c.bottom << c.count << c.direction;
    }
    // The last case kept "aaa" and "bbb", oldest first, with the first row's line size.
    ASSERT_EQ(history.Size(), 2);
    EXPECT_EQ(history.Cells(0)[0].ch, 'a');
    EXPECT_EQ(history.LineSize(0), 6);
    EXPECT_EQ(history.Cells(1)[2].ch, 'b');
    EXPECT_EQ(history.Columns(1), 3);
    // A full ring gives up its oldest row for each new one.
    const CELL row[3] = {{'c'}, {'c'}, {'c'}};
    // The ring holds two rows. Pushed() counts every row ever pushed across Clear(): none from the
    // first three cases, 1 from the fourth, 2 from the fifth, and 5 here.
    for (int i = 0; i < 5; ++i) history.Push(row, 3, 0);
    EXPECT_EQ(history.Size(), 2);
    EXPECT_EQ(history.Cells(0)[0].ch, 'c');
    EXPECT_EQ(history.Pushed(), 2 + 5 + 1);
}

TEST(ScreenBuffer, CellsRememberTheirCodePage) {
    ScreenBuffer s(4, 1);
    const unsigned short c = 0xB3;
    // Written before any SetCodePage, so this cell records code page 0.
    s.Write(&c, 1);
    s.SetCodePage(437);
    s.Write(&c, 1);
    s.SetCodePage(1252);
    s.Fill(0xE9, 1, 2, 0);
    EXPECT_EQ(s.Cell(0, 0).codepage, 0);
    EXPECT_EQ(s.Cell(1, 0).codepage, 437);
    EXPECT_EQ(s.Cell(2, 0).codepage, 1252);
    EXPECT_EQ(s.codepage, 1252);
}

TEST(Terminal, LiveSessionsTakeWhatWasSentCapturedAndPrinted) {
    const auto module = PluginModule::Load(PLAVAN_MODULE_PATH);
    ASSERT_NE(module, nullptr);
    Terminal t(*module, 3);
    // KeepCallRecords(false) turns off only the per-call records; the line and the capture log
    // stay.
    t.Start("[3]*");
    t.KeepCallRecords(false);
    t.Feed("\x1b[c");
    // Take empties the record, so the second call finds nothing.
    EXPECT_FALSE(t.TakeSent().empty()) << "the reply";
    EXPECT_EQ(t.TakeSent(), "");
    // Characters the instance sends go as UTF-8 on a UTF-8 line, as bytes otherwise.
    const unsigned short e = 0xE9;
    for (const bool utf8 : {false, true}) {
        t.SetLineUtf8(utf8);
        t.Call([&](EmulatorBase& em) { return em.SendData(&e, 1); });
        EXPECT_EQ(t.TakeSent(), utf8 ? "\xc3\xa9" : "\xe9");
    }
    // Throws away what has been captured so far, so the next check sees only "logged".
    t.TakeCapture();
    t.Feed("logged");
    EXPECT_EQ(t.TakeCapture(), "logged");
    EXPECT_EQ(t.TakeCapture(), "");
    // The pair of sequences starts and ends printer-controller mode. The text between lands in job
    // 1, the first job opened.
    t.Feed("\x1b[5iprinted\x1b[4i");
    EXPECT_EQ(t.TakeJobData(1), "printed");
    EXPECT_EQ(t.TakeJobData(1), "");
    // Job 2 was never opened, and job numbers start at 1, so both of these give nothing.
    EXPECT_EQ(t.TakeJobData(2), "");
    EXPECT_EQ(t.TakeJobData(0), "");
    // The host can open a job on its own. Ending it leaves no job open.
    EXPECT_NE(t.OpenPrinterJob(), 0);
    t.EndPrinterJob();
    EXPECT_EQ(t.OpenJob(), 0);
}

}  // namespace
