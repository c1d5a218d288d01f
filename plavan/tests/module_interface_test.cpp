// The module's boundary towards the host: the exports, the instance's table of operations, the
// options string and the reset.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "harness.h"
#include "vostel/os/assert.h"

using namespace plavantest;
using vekhost::Terminal;

namespace {

// Only the low 16 bits of the version are compared, so 0x70000548 passes like 0x548 and 0x5480
// fails. On failure the list of numbers ends at once with -1 and no name is written.
TEST(EmuIntro, VersionCheckUsesLowSixteenBits) {
    struct CASE {
        int version;
        int result;
    };
    for (const CASE& c : {CASE{0x548, 7}, CASE{0x70000548, 7}, CASE{0x549, 0}, CASE{0, 0}, CASE{0x5480, 0}}) {
        char names[VEK_NAMESMAX];
        std::memset(names, 'x', sizeof names);
        // The numbers are preset to 9 so that any entry the call writes shows.
        int numbers[VEK_MAXEMULATIONS] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(Module().Intro(c.version, names, numbers), c.result) << std::hex << c.version;
        if (c.result == 0) {
            EXPECT_EQ(numbers[0], -1);
            EXPECT_EQ(numbers[1], 9);
            EXPECT_EQ(names[0], 'x') << "nothing is written for a wrong version";
        }
    }
}

// The names are NUL-separated and end with a second NUL. sizeof expected includes the literal's
// own NUL, so both final NULs are compared and the next byte must still be 'x'.
TEST(EmuIntro, ListsSevenEmulationsWithDoubleNul) {
    char names[VEK_NAMESMAX];
    std::memset(names, 'x', sizeof names);
    int numbers[VEK_MAXEMULATIONS] = {};
    ASSERT_EQ(Module().Intro(VEK_INTERFACE_VERSION, names, numbers), 7);
    const char expected[] = "VT102\0VT100\0VT220\0VT52\0Sun CDE\0Linux\0SNI97801\0";  // + the literal's NUL
    EXPECT_EQ(std::string(names, sizeof expected), std::string(expected, sizeof expected));
    EXPECT_EQ(names[sizeof expected], 'x');
    // The numbers come in the same order as the names.
    const int wanted[] = {2, 5, 3, 4, 14, 13, 15};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(numbers[i], wanted[i]) << i;
}

// Indexes outside the list report "FALSE" and return nullptr. A null host array or a null record
// also returns nullptr; the assertions for those two are counted but not checked.
TEST(EmuInitialize, BadIndexReportsFalseAndReturnsNull) {
    VekPublic vek{};
    // The host passes an array whose first entry is its VekPublic record.
    void* host[2] = {&vek, nullptr};
    for (int index : {-1, 7, 18, 1000}) {
        halvo::AssertCounter asserts;
        EXPECT_EQ(Module().Initialize(host, index), nullptr) << index;
        ASSERT_EQ(asserts.Count(), 1) << index;
        EXPECT_EQ(asserts.Last().condition, "FALSE");
    }
    halvo::AssertCounter asserts;
    EXPECT_EQ(Module().Initialize(nullptr, 0), nullptr);
    void* noRecord[2] = {nullptr, nullptr};
    EXPECT_EQ(Module().Initialize(noRecord, 0), nullptr);
}

// Each emulation reports its name, a single terminal type at index 0 and "[n]*" as its default
// options. Index 1 returns 0 and leaves the buffer untouched.
TEST(Instance, DescribesEachEmulation) {
    struct CASE {
        int number;
        const char* name;
        const char* type;
    };
    const CASE cases[] = {{2, "VT102", "vt102"},    {5, "VT100", "vt100"},     {3, "VT220", "vt220"},
                          {4, "VT52", "vt52"},      {14, "Sun CDE", "dtterm"}, {13, "Linux", "linux"},
                          {15, "SNI97801", "97801"}};
    for (const CASE& c : cases) {
        auto t = Open(c.number);
        ASSERT_TRUE(t->HasInstance()) << c.number;
        char out[VEK_TEXTMAX];
        t->Call([&](EmulatorBase& e) {
            e.GetName(out);
            return 0;
        });
        EXPECT_STREQ(out, c.name);
        EXPECT_EQ(t->Call([&](EmulatorBase& e) { return e.GetTerminalType(0, out); }), 1);
        EXPECT_STREQ(out, c.type);
        t->Call([&](EmulatorBase& e) {
            e.GetDefaultOptions(out);
            return 0;
        });
        EXPECT_EQ(out, "[" + std::to_string(c.number) + "]*");

        std::strcpy(out, "untouched");
        EXPECT_EQ(t->Call([&](EmulatorBase& e) { return e.GetTerminalType(1, out); }), 0);
        EXPECT_STREQ(out, "untouched");
    }
}

// SetOptions returns 0 when it accepts the string and 1 when it refuses it. Options are accepted
// only when the bracketed number is the emulation's own. After a refusal or nullptr, GetOptions
// gives "[n]*", and text after the '*' is dropped.
TEST(Instance, SetOptionsOnlyForItsOwnNumber) {
    struct CASE {
        int number;
        const char* options;
        int result;
        const char* stored;  // GetOptions afterwards
    };
    const CASE cases[] = {
        {5, "[5]{csrgraph}*", 0, "[5]{csrgraph}*"},
        {2, "[5]{csrgraph}*", 1, "[2]*"},
        {5, nullptr, 1, "[5]*"},
        {3, "[3]{nrc:K}{csrlatin}{meta}* and the rest", 0, "[3]{nrc:K}{csrlatin}{meta}*"},
        {13, "[1]{meta}*", 1, "[13]*"},
        {13, "[13]{csribm}{utf8}*", 0, "[13]{csribm}{utf8}*"},
    };
    for (const CASE& c : cases) {
        auto t = Open(c.number);
        EXPECT_EQ(t->Call([&](EmulatorBase& e) { return e.SetOptions(c.options); }), c.result)
            << c.number << " " << (c.options ? c.options : "null");
        char out[VEK_TEXTMAX];
        t->Call([&](EmulatorBase& e) {
            e.GetOptions(out);
            return 0;
        });
        EXPECT_STREQ(out, c.stored);
    }
}

// A 1003-character string is accepted, and only its first 258 characters are kept.
TEST(Instance, OverlongOptionsAreCutToTheBuffer) {
    auto t = Open(3);
    const std::string options = "[3]" + std::string(1000, 'x');
    EXPECT_EQ(t->Call([&](EmulatorBase& e) { return e.SetOptions(options.c_str()); }), 0);
    char out[VEK_TEXTMAX];
    t->Call([&](EmulatorBase& e) {
        e.GetOptions(out);
        return 0;
    });
    EXPECT_EQ(std::string(out), "[3]" + std::string(255, 'x'));
}

// The result is ANDed with the mask. VT220 reports 0x40 without options, and {utf8} or {csrutf8}
// makes it 0x64; with mask 0x04 that gives 0x04. VT102 shows 0x40 only with {utf8}.
TEST(Instance, CapabilitiesFollowUtf8Options) {
    struct CASE {
        int number;
        const char* options;
        int mask;
        int result;
    };
    const CASE cases[] = {{3, "[3]*", 0xFF, 0x40},
                          {3, "[3]{utf8}*", 0xFF, 0x64},
                          {13, "[13]{csrutf8}*", 0xFF, 0x64},
                          {13, "[13]{csrutf8}*", 0x04, 0x04},
                          {2, "[2]*", 0x3F, 0x00},
                          {2, "[2]{utf8}*", 0x40, 0x40}};
    for (const CASE& c : cases) {
        auto t = Open(c.number, {}, c.options);
        EXPECT_EQ(t->Call([&](EmulatorBase& e) { return e.GetCapabilities(c.mask); }), c.result) << c.options;
    }
}

// Reset with another emulation's options falls back to the defaults, which also drops the earlier
// {meta}.
TEST(Instance, ResetFallsBackToDefaultsForOtherNumbers) {
    auto t = Open(3, {}, "[3]{meta}*");
    char out[VEK_TEXTMAX];
    t->Call([&](EmulatorBase& e) { return e.Reset("[5]{del}*"); });
    t->Call([&](EmulatorBase& e) {
        e.GetOptions(out);
        return 0;
    });
    EXPECT_STREQ(out, "[3]*");
    t->Call([&](EmulatorBase& e) { return e.Reset("[3]{del}*"); });
    t->Call([&](EmulatorBase& e) {
        e.GetOptions(out);
        return 0;
    });
    EXPECT_STREQ(out, "[3]{del}*");
}

// A wrong record size is reported once, from "vt", and the reset still finishes. ESC[3;4H then
// places "ok" at row index 2, column 3.
TEST(Instance, ResetReportsAWrongRecordSizeAndGoesOn) {
    auto t = Open(2);
    t->Profile().sizeof_opts = 1000;
    halvo::AssertCounter asserts;
    t->Call([](EmulatorBase& e) { return e.Reset(nullptr); });
    ASSERT_EQ(asserts.Count(), 1);
    EXPECT_EQ(asserts.Last().condition, "this->VekPublic->popts->sizeof_opts==sizeof(SESSIONPROFILEDATA)");
    EXPECT_EQ(asserts.Last().source, "vt");
    t->Feed("\x1b[3;4Hok");
    EXPECT_EQ(t->Screen().Row(2), "   ok");
}

// After the resize, positions beyond the screen are clamped to (39, 9). 'x' fills the last column,
// and the line feed scrolls it up to row 8. The emulator asks for no cell outside the new size.
TEST(Instance, ResizeKeepsCursorAndRegionOnTheScreen) {
    auto t = Open(2);
    t->Feed("\x1b[24;80H");
    EXPECT_EQ(t->Call([](EmulatorBase& e) { return e.Resize(40, 10); }), 1);
    EXPECT_EQ(t->Screen().Columns(), 40);
    EXPECT_EQ(t->Screen().Rows(), 10);
    t->Feed("\x1b[99;99H");
    EXPECT_EQ(CursorOf(*t), (CURSOR{39, 9}));
    // The bottom margin follows the new last row: a line feed there scrolls.
    t->Feed("x\n");
    EXPECT_EQ(t->Screen().Row(8), std::string(39, ' ') + "x");
    EXPECT_EQ(t->Screen().OffScreenRequests(), 0);
}

// SendData passes its 16-bit units on as bytes. ReceiveString reads up to the 0 terminator, and
// ESC[C moves the cursor one place right, which leaves a blank between "hi" and "!".
TEST(Instance, SendDataAndReceiveString) {
    auto t = Open(3);
    const unsigned short data[] = {'l', 's', '\r'};
    EXPECT_EQ(t->Call([&](EmulatorBase& e) { return e.SendData(data, 3); }), 1);
    EXPECT_EQ(t->Sent(), "ls\r");
    const unsigned short text[] = {'h', 'i', 0x1B, '[', 'C', '!', 0};
    t->Call([&](EmulatorBase& e) { return e.ReceiveString(text); });
    EXPECT_EQ(t->Screen().Row(0), "hi !");
}

// Slot of a virtual member function in its table (Itanium C++ ABI: offset in bytes + 1).
template <class M>
std::ptrdiff_t Slot(M member) {
    // For a virtual member, the first word of the member pointer holds the byte offset in the
    // table plus 1. Example: raw 49 on a 64-bit target gives (49 - 1) / 8 = 6.
    std::ptrdiff_t raw;
    // This ensures the copy reads only bytes that belong to the member pointer.
    static_assert(sizeof(member) >= sizeof raw);
    std::memcpy(&raw, &member, sizeof raw);
    return (raw - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

TEST(TablesOfOperations, OperationsSitAtTheirNumbers) {
    // Each host operation must sit at the number the binary interface fixes, so declaring one out
    // of order would move these values.
    EXPECT_EQ(Slot(&VekScreen::GetRowText), 6);
    EXPECT_EQ(Slot(&VekScreen::GetCursor), 9);
    EXPECT_EQ(Slot(&VekScreen::SetCodePage), 11);
    EXPECT_EQ(Slot(&VekScreen::SetCursor), 12);
    EXPECT_EQ(Slot(&VekScreen::SetReverse), 13);
    EXPECT_EQ(Slot(&VekScreen::SetAttribute), 14);
    EXPECT_EQ(Slot(&VekScreen::SizeChanged), 15);
    EXPECT_EQ(Slot(&VekScreen::ScrollRect), 17);
    EXPECT_EQ(Slot(&VekScreen::MoveChars), 18);
    EXPECT_EQ(Slot(&VekScreen::FillChars), 20);
    EXPECT_EQ(Slot(&VekScreen::BlankChars), 21);
    EXPECT_EQ(Slot(&VekScreen::WriteText), 24);
    EXPECT_EQ(Slot(&VekScreen::SetLineAttribute), 28);
    EXPECT_EQ(Slot(&VekScreen::ShowCursor), 31);
    EXPECT_EQ(Slot(&VekScreen::SetCursorSize), 32);
    EXPECT_EQ(Slot(&VekScreen::SetColors), 33);
    EXPECT_EQ(Slot(&VekOutput::MetaAllowed), 27);
    EXPECT_EQ(Slot(&VekOutput::Transmit), 34);
    EXPECT_EQ(Slot(&VekSession::AdvanceSequence), 27);
    EXPECT_EQ(Slot(&VekSession::SetScreenSize), 43);
    EXPECT_EQ(Slot(&VekSession::PrinterControl), 48);
    EXPECT_EQ(Slot(&VekCodePages::ToWide), 0);

    // The destructor takes the first place (two entries in this ABI); the rest count from 1.
    const std::ptrdiff_t one = Slot(&EmulatorBase::SetOptions);
    // Indexes are counted relative to SetOptions, which is numbered 1. If SetOptions sits at raw
    // index 2, GetOptions at raw index 3 gives 3 - 2 + 1 = 2.
    auto slot = [&](auto member) { return Slot(member) - one + 1; };
    EXPECT_EQ(slot(&EmulatorBase::GetOptions), 2);
    EXPECT_EQ(slot(&EmulatorBase::GetDefaultOptions), 3);
    EXPECT_EQ(slot(&EmulatorBase::GetName), 4);
    EXPECT_EQ(slot(&EmulatorBase::OptionsDlgProc), 7);
    EXPECT_EQ(slot(&EmulatorBase::SetOptionsBuffer), 8);
    EXPECT_EQ(slot(&EmulatorBase::Reset), 9);
    EXPECT_EQ(slot(&EmulatorBase::Idle), 10);
    EXPECT_EQ(slot(&EmulatorBase::Receive), 11);
    EXPECT_EQ(slot(&EmulatorBase::IsSequence), 12);
    EXPECT_EQ(slot(&EmulatorBase::GetTerminalType), 13);
    EXPECT_EQ(slot(&EmulatorBase::OnKey), 14);
    EXPECT_EQ(slot(&EmulatorBase::GetCapabilities), 15);
    // Unused24 and Unused32 hold their places so that the members after them keep their numbers.
    EXPECT_EQ(slot(&EmulatorBase::Unused24), 24);
    EXPECT_EQ(slot(&EmulatorBase::Resize), 27);
    EXPECT_EQ(slot(&EmulatorBase::SendKey), 28);
    EXPECT_EQ(slot(&EmulatorBase::ReceiveString), 29);
    EXPECT_EQ(slot(&EmulatorBase::SendData), 30);
    EXPECT_EQ(slot(&EmulatorBase::Unused32), 32);
}

}  // namespace
