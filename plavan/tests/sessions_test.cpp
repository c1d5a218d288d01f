// Whole sessions as a host receives them: a shell with colours, a full-screen editor redrawing
// through a scrolling region, a menu drawn with line-drawing characters and a VT52 application.
// Each stream is fed whole and in pieces of several sizes; the screen must come out the same.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

using namespace plavantest;

namespace {

std::string Padded(std::string text, std::size_t width) {
    text.resize(width, ' ');
    return text;
}

std::string At(int row, int column) {
    char text[32];
    std::snprintf(text, sizeof text, "\x1b[%d;%dH", row, column);
    return text;
}

// Blocks as they arrive from the line; each is fed in pieces of the given size.
std::unique_ptr<vekhost::Terminal> Play(int number, const std::vector<std::string>& blocks,
                                        std::size_t chunk) {
    auto t = Open(number);
    for (const std::string& block : blocks) FeedInChunks(*t, block, chunk);
    EXPECT_EQ(t->Screen().OffScreenRequests(), 0);
    return t;
}

const std::size_t kChunks[] = {0, 1, 7, 13, 4096};

TEST(Sessions, ShellWithColours) {
    const std::string prompt = "\x1b[01;32muser@host\x1b[00m:\x1b[01;34m~\x1b[00m$ ";
    const std::string digits = "0123456789";
    std::string stream = prompt + "cat long.txt\r\n";
    for (int i = 0; i < 10; ++i) stream += digits;
    stream += "\r\n";
    for (int i = 1; i <= 19; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "line %02d\r\n", i);
        stream += line;
    }
    // Typing with a correction: the shell rubs out the "x" with BS and erase to the end of line.
    stream += prompt + "lsx\b\x1b[K --color\r\n";
    stream += "\x1b[0m\x1b[01;34mbin\x1b[0m  \x1b[01;32mrun.sh\x1b[0m  notes.txt\r\n";
    stream += prompt;

    // One line scrolled off the top: the long line's two rows come first.
    std::string expected;
    for (int i = 0; i < 8; ++i) expected += digits;
    expected += "\n" + digits + digits;
    for (int i = 1; i <= 19; ++i) {
        char line[16];
        std::snprintf(line, sizeof line, "\nline %02d", i);
        expected += line;
    }
    expected += "\nuser@host:~$ ls --color\nbin  run.sh  notes.txt\nuser@host:~$";

    for (std::size_t chunk : kChunks) {
        auto t = Play(13, {stream}, chunk);
        EXPECT_EQ(t->Screen().Text(), expected) << "chunk " << chunk;
        EXPECT_EQ(CursorOf(*t), (CURSOR{13, 23})) << "chunk " << chunk;
        EXPECT_EQ(Renditions(*t, 21, 16), "BBBBBBBBB.B.....") << "chunk " << chunk;
        EXPECT_EQ(Colours(*t, 21, 16), "2222222227477777") << "chunk " << chunk;
        EXPECT_EQ(Renditions(*t, 22, 22), "BBB..BBBBBB...........") << "chunk " << chunk;
        EXPECT_EQ(Colours(*t, 22, 22), "4447722222277777777777") << "chunk " << chunk;
        EXPECT_EQ(Renditions(*t, 23, 14), "BBBBBBBBB.B...") << "chunk " << chunk;
    }
}

TEST(Sessions, EditorRedrawsThroughAScrollingRegion) {
    auto line = [](int n) {
        char text[16];
        std::snprintf(text, sizeof text, "line %02d", n);
        return std::string(text);
    };
    // The first screen: 22 text rows, a status line in reverse video, an empty command row.
    std::string draw = "\x1b[?1049h\x1b[?1h\x1b=\x1b[H\x1b[2J";
    for (int r = 1; r <= 22; ++r) draw += At(r, 1) + line(r);
    draw += At(23, 1) + "\x1b[7m" + Padded("file.txt", 80) + "\x1b[27m" + At(1, 1);
    // Three lines scroll in at the bottom of the text region; the status line stays.
    std::string scroll = "\x1b[1;22r" + At(22, 1) + "\n\n\n";
    for (int n = 23; n <= 25; ++n) scroll += At(n - 3, 1) + line(n);
    scroll += "\x1b[r";
    // Two lines deleted in the middle, two new ones drawn at the bottom.
    std::string remove =
        "\x1b[1;22r" + At(10, 1) + "\x1b[2M" + At(21, 1) + line(26) + At(22, 1) + line(27) + "\x1b[r";
    // Insert mode typing in the middle of a line, then the message row.
    std::string edit =
        At(3, 5) + "\x1b[4hNEW \x1b[4l" + At(24, 1) + "\"file.txt\" 27L written\x1b[K" + At(5, 3);

    std::vector<std::string> rows;
    for (int n = 4; n <= 12; ++n) rows.push_back(line(n));
    for (int n = 15; n <= 27; ++n) rows.push_back(line(n));
    rows[2] = "lineNEW  06";
    rows.push_back("file.txt");
    rows.push_back("\"file.txt\" 27L written");
    std::string expected;
    for (const std::string& r : rows) expected += (expected.empty() ? "" : "\n") + r;

    for (std::size_t chunk : kChunks) {
        auto t = Play(3, {draw, scroll, remove, edit}, chunk);
        EXPECT_EQ(t->Screen().Text(), expected) << "chunk " << chunk;
        EXPECT_EQ(CursorOf(*t), (CURSOR{2, 4})) << "chunk " << chunk;
        EXPECT_EQ(Renditions(*t, 22, 80), std::string(80, 'R')) << "chunk " << chunk;
        EXPECT_EQ(Renditions(*t, 21, 80), std::string(80, '.')) << "chunk " << chunk;
        EXPECT_EQ(Renditions(*t, 23, 80), std::string(80, '.')) << "chunk " << chunk;
    }
}

TEST(Sessions, MenuDrawnWithLineGraphics) {
    const std::string stream =
        "\x1b[H\x1b[2J"
        "\x1b(0lqqqqqqqqqqk\x1b(B\r\n"
        "\x1b(0x\x1b(B \x1b[1mMenu\x1b[m     \x1b(0x\x1b(B\r\n"
        "\x1b(0tqqqqqqqqqqu\x1b(B\r\n"
        "\x0ex\x0f 1 Open   \x0ex\x0f\r\n"
        "\x0ex\x0f 2 Quit   \x0ex\x0f\r\n"
        "\x0emqqqqwqqqqqj\x0f\r\n"
        "\x1b(0    x\x1b(B\r\n"
        "status: ok";
    const std::string expected =
        "┌──────────┐\n"
        "│ Menu     │\n"
        "├──────────┤\n"
        "│ 1 Open   │\n"
        "│ 2 Quit   │\n"
        "└────┬─────┘\n"
        "    │\n"
        "status: ok";
    for (std::size_t chunk : kChunks) {
        auto t = Play(5, {stream}, chunk);
        EXPECT_EQ(t->Screen().Text(), expected) << "chunk " << chunk;
        EXPECT_EQ(Renditions(*t, 1, 12), "..BBBB......") << "chunk " << chunk;
        EXPECT_EQ(t->Screen().codepage, 1252) << "text after the drawing is shown in the session's page";
    }
}

TEST(Sessions, Vt52Application) {
    const std::vector<std::string> blocks = {
        "$ vt52app\r\n\x1b[?2l",
        // Home and clear, a title, two items, a partial erase, the graphics switch that VT52 mode
        // here ignores, a prompt on the last row and a reverse line feed on the top row.
        "\x1bH\x1bJ\x1bY  Title\x1bY\"$Item one\x1bY#$Item two\x1bY#(\x1bK\x1b"
        "D\x1b"
        "DX\x1b"
        "F"
        "\x1bY7 > \x1b"
        "A\x1b"
        "A!\x1bH\x1bItop",
        "\x1b<",
        At(24, 1) + "$ \x1b[1mdone\x1b[m",
    };
    std::string expected = "top\nTitle\n\n    Item one\n    ItXm";
    for (int r = 5; r <= 21; ++r) expected += "\n";
    expected += "\n  !\n$ done";
    for (std::size_t chunk : kChunks) {
        auto t = Play(2, blocks, chunk);
        EXPECT_EQ(t->EmulationNumber(), 2) << "chunk " << chunk;
        EXPECT_EQ(t->EmulationSwitches(), 2) << "chunk " << chunk;
        EXPECT_EQ(t->Screen().Text(), expected) << "chunk " << chunk;
        EXPECT_EQ(Renditions(*t, 23, 6), "..BBBB") << "chunk " << chunk;
        EXPECT_EQ(CursorOf(*t), (CURSOR{6, 23})) << "chunk " << chunk;
    }
}

}  // namespace
