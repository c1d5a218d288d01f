// The switch into VT52 mode and back: every byte after it is read by the mode it selected, wherever
// the blocks of received data begin and end, and leaving VT52 mode returns to the emulation that
// entered it. DEL, a fill character, is never shown.

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

using namespace plavantest;

namespace {

const std::string kVt220Attributes = "\x1b[?62;1;2;6;7;8;9c";

// Text, the switch, a VT52 screen (ESC Y addresses the cursor, ESC [ means nothing, so "c" is
// text), the way back, and an ANSI screen with a query only an ANSI terminal answers.
const std::string kRoundTrip =
    std::string("ab\x1b[?2l") + "\x1bY%%X\x1b[c\x1b" + "A\x1b" + "DY" + "\x1b<" + "\x1b[3;1HZ\x1b[c";

void ExpectRoundTrip(vekhost::Terminal& t, const std::string& how) {
    EXPECT_EQ(t.Screen().Row(0), "ab") << how;
    EXPECT_EQ(t.Screen().Row(4), "      Y") << how;
    EXPECT_EQ(t.Screen().Row(5), "     Xc") << how;
    EXPECT_EQ(t.Screen().Row(2), "Z") << how;
    EXPECT_EQ(t.Sent(), kVt220Attributes) << how;
    EXPECT_EQ(t.EmulationNumber(), 3) << how;
    EXPECT_EQ(t.Profile().emulation, 3) << how;
    EXPECT_EQ(t.EmulationSwitches(), 2) << how;
}

TEST(Vt52Mode, SwitchTakesEffectInsideTheBlock) {
    for (std::size_t chunk : {0, 1}) {
        auto t = Open(3);
        t->Feed(std::string("\x1b[?2l\x1bY%%X"));
        if (chunk) {
            t = Open(3);
            FeedInChunks(*t, "\x1b[?2l\x1bY%%X", chunk);
        }
        EXPECT_EQ(t->Screen().Row(5), "     X") << "chunk " << chunk;
        EXPECT_EQ(CursorOf(*t), (CURSOR{6, 5})) << "chunk " << chunk;
    }
}

TEST(Vt52Mode, RoundTripSplitAtEveryPosition) {
    for (std::size_t split = 0; split <= kRoundTrip.size(); ++split) {
        auto t = Open(3);
        t->Feed(kRoundTrip.substr(0, split));
        t->Feed(kRoundTrip.substr(split));
        ExpectRoundTrip(*t, "split at " + std::to_string(split));
    }
    auto t = Open(3);
    FeedInChunks(*t, kRoundTrip, 1);
    ExpectRoundTrip(*t, "byte by byte");
}

// The switch at every place of one block: text of every length in front of it.
TEST(Vt52Mode, SwitchAtEveryPlaceOfABlock) {
    for (int before = 0; before < 79; ++before) {
        auto t = Open(3);
        t->Feed(std::string(static_cast<std::size_t>(before), '.') + "\x1b[?2l\x1bY''V\x1b<\x1b[5n");
        const std::string how = std::to_string(before) + " before";
        EXPECT_EQ(t->Screen().Row(7), "       V") << how;
        EXPECT_EQ(t->Sent(), "\x1b[0n") << how;
        EXPECT_EQ(t->EmulationNumber(), 3) << how;
    }
}

// Each emulation comes back as itself, and answers as itself.
TEST(Vt52Mode, ReturnsToTheEmulationThatEnteredIt) {
    struct RETURNCASE {
        int number;
        std::string attributes;
    };
    for (const RETURNCASE& c :
         {RETURNCASE{2, "\x1b[?6c"}, RETURNCASE{5, "\x1b[?6c"}, RETURNCASE{3, kVt220Attributes},
          RETURNCASE{14, kVt220Attributes}, RETURNCASE{15, kVt220Attributes}, RETURNCASE{13, ""}}) {
        auto t = Open(c.number);
        t->Feed("\x1b[?2l\x1b[c\x1bZ");
        EXPECT_EQ(t->EmulationNumber(), 4) << c.number;
        EXPECT_EQ(t->Sent(), "") << c.number;
        t->Feed("\x1b<\x1b[c");
        EXPECT_EQ(t->EmulationNumber(), c.number);
        EXPECT_EQ(t->Profile().emulation, c.number);
        EXPECT_EQ(t->Sent(), c.attributes) << c.number;
    }
}

TEST(Vt52Mode, CreatedAsVt52ReturnsToVt102) {
    auto t = Open(4);
    t->Feed("\x1b<\x1b[c\x1b[?2l\x1b[c\x1b<");
    EXPECT_EQ(t->EmulationNumber(), 2);
    EXPECT_EQ(t->Sent(), "\x1b[?6c");
    EXPECT_EQ(t->Screen().Row(0), "c");
}

TEST(Vt52Mode, ResetInVt52ModeKeepsTheWayBack) {
    auto t = Open(3);
    t->Feed("\x1b[?2l");
    t->Call([](EmulatorBase& e) { return e.Reset(nullptr); });
    t->Feed("\x1b<");
    EXPECT_EQ(t->EmulationNumber(), 3);
}

// DEL is a fill character: dropped in every emulation and never moves the cursor.
TEST(Del, IgnoredInEveryEmulation) {
    for (const int number : {2, 5, 3, 4, 14, 13, 15}) {
        for (std::size_t chunk : {0, 1}) {
            auto t = Open(number);
            FeedInChunks(*t,
                         "\x7f"
                         "a\x7f\x7f"
                         "b\xe9\x7f\xe8\x7f",
                         chunk);
            EXPECT_EQ(CursorOf(*t), (CURSOR{4, 0})) << number << " chunk " << chunk;
            EXPECT_EQ(t->Screen().Row(0).substr(0, 2), "ab") << number;
            EXPECT_EQ(t->Screen().Cell(2, 0).ch != 0x7f && t->Screen().Cell(3, 0).ch != 0x7f, true) << number;
        }
    }
}

TEST(Del, PrintedInPrinterControllerMode) {
    auto t = Open(3);
    t->Feed(
        "\x1b[5ia\x7f"
        "b\x1b[4i\x7f");
    ASSERT_EQ(t->PrinterJobs().size(), 1u);
    EXPECT_EQ(t->PrinterJobs()[0].data,
              "a\x7f"
              "b");
    EXPECT_EQ(t->Screen().Row(0), "");
}

}  // namespace
