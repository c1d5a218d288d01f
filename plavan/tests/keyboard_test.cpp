// Keys through the reference host: key events in, the bytes sent to the remote computer and
// whether the key was consumed, per emulation, options and modes; the key tables' lookup; the box
// for an unknown key name.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness.h"
#include "plavan/key_tables.h"
#include "testing/scratch_folder.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

using namespace plavantest;

namespace {

// Bit flags that are combined into KEY::flags. CHARACTER and SPECIAL may be set together, as in
// KeypadDigitWithKeyCode. SHIFT, CTRL and ALT are modifiers, and LEAVE makes the plug-in leave the
// key to the host.
constexpr int CHARACTER = 1, SPECIAL = 2, SHIFT = 8, CTRL = 16, ALT = 32, LEAVE = 64;

// One key press as the test describes it. Event packs its fields into the host's KEYEVENT.
struct KEY {
    int flags = 0;
    int character = 0;  // code page 850
    int code = 0;       // the host's key code
    int scan = 0;
    int ansi = 0;  // code page 1252
};

// Builds a KEYEVENT from a KEY. Example: Char('x', 0, ALT) gives flags 0x21 | 0x78 << 8 = 0x7821
// and key 0x78.
KEYEVENT Event(const KEY& k) {
    KEYEVENT e{};
    // The ANSI character goes into bits 8 to 15 and the scan code into bits 24 to 31. The scan
    // code is shifted as unsigned, so a value of 0x80 or more does not overflow a signed int.
    e.flags = k.flags | (k.ansi & 0xFF) << 8 | static_cast<int>(static_cast<unsigned>(k.scan) << 24);
    // The code page 850 character takes the low byte and the host key code starts at bit 16.
    e.key = (k.character & 0xFF) | k.code << 16;
    return e;
}

// ansi is set equal to the code page 850 character, which suits ASCII. Tests with other characters
// build KEY directly with different values, such as 0x84 and 0xE4.
KEY Char(int c, int scan = 0, int modifiers = 0) {
    return {CHARACTER | modifiers, c, 0, scan, c};
}
KEY Special(int code, int scan = 0, int modifiers = 0) {
    return {SPECIAL | modifiers, 0, code, scan, 0};
}
// This gives the same event as Char(c, scan). Only the scan code passed in marks the key as one on
// the keypad.
KEY Keypad(int c, int scan) {
    return {CHARACTER, c, 0, scan, c};
}
// n must run from 1 to 12. The host code is 31 + n and the scan code is scans[n - 1], so
// Function(5) gives code 36 and scan 0x3F.
KEY Function(int n, int modifiers = 0) {
    const int scans[] = {0x3B, 0x3C, 0x3D, 0x3E, 0x3F, 0x40, 0x41, 0x42, 0x43, 0x44, 0x57, 0x58};
    return Special(31 + n, scans[n - 1], modifiers);
}

// The host's key codes used with Special in the cases below.
constexpr int BACKSPACE = 5, TAB = 6, ALTKEY = 11, ESCKEY = 15, HOME = 20, LEFT = 21, UP = 22, DELETE = 27,
              ENTER = 30;

// One parameterised row. name becomes the test's suffix, number is the emulation number passed to
// Open, and options is nullptr for the defaults. consumed holds OnKey's result for each key, in
// order.
struct KEYCASE {
    const char* name;
    int number;
    const char* options;
    std::string setup;  // received first (modes)
    std::vector<KEY> keys;
    std::string sent;
    std::vector<int> consumed;
};

class Keys : public ::testing::TestWithParam<KEYCASE> {};

// Opens the emulation, feeds the setup, then sends each key through the instance. At the end it
// compares everything sent to the remote computer and every consumed flag.
TEST_P(Keys, SendsTheBytes) {
    const KEYCASE& c = GetParam();
    auto t = Open(c.number, {}, c.options);
    // The setup is received before any key, so sequences such as ESC = (keypad application mode)
    // or ESC [?1h (cursor key mode) are already in force.
    t->Feed(c.setup);
    std::vector<int> consumed;
    for (const KEY& k : c.keys) {
        const KEYEVENT e = Event(k);
        // The event lives on the loop's stack and is captured by reference. OnKey only sees it
        // during this call.
        consumed.push_back(t->Call([&](EmulatorBase& emulator) { return emulator.OnKey(&e); }));
    }
    EXPECT_EQ(t->Sent(), c.sent);
    EXPECT_EQ(consumed, c.consumed);
}

// This is a std::string so that ESC + ESC concatenates; two character literals could not be added
// this way.
const std::string ESC = "\x1b";

// VT220 ignores {nopad}, while VT100 with {nopad} leaves the application keypad to the host.
// {pfrow} turns the top keypad row into PF1 to PF4 even in numeric mode. Without {pfrow}, '/' is
// not consumed.
INSTANTIATE_TEST_SUITE_P(
    Keypad, Keys,
    ::testing::Values(
        KEYCASE{"Vt100Application", 5, nullptr, "\x1b=", {Keypad('5', 0x4C)}, "\x1bOu", {1}},
        KEYCASE{"Vt100NoPad", 5, "[5]{nopad}*", "\x1b=", {Keypad('5', 0x4C)}, "", {0}},
        KEYCASE{"Vt100Numeric", 2, nullptr, "", {Keypad('5', 0x4C), Keypad('.', 0x53)}, "", {0, 0}},
        KEYCASE{"Vt220NoPadIgnored", 3, "[3]{nopad}*", "\x1b=", {Keypad('0', 0x52)}, "\x1bOp", {1}},
        KEYCASE{"Vt52Application",
                4,
                nullptr,
                "\x1b=",
                {Keypad('5', 0x4C), Special(ENTER, 0x5A)},
                "\x1b?u\x1b?M",
                {1, 1}},
        KEYCASE{"AllApplicationKeys",
                3,
                nullptr,
                "\x1b=",
                {Keypad('7', 0x47), Keypad('8', 0x48), Keypad('9', 0x49), Keypad('-', 0x4A),
                 Keypad('4', 0x4B), Keypad('6', 0x4D), Keypad('+', 0x4E), Keypad('1', 0x4F),
                 Keypad('2', 0x50), Keypad('3', 0x51), Keypad('.', 0x53)},
                "\x1bOw\x1bOx\x1bOy\x1bOm\x1bOt\x1bOv\x1bOl\x1bOq\x1bOr\x1bOs\x1bOn",
                {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        KEYCASE{"PfRowInNumericMode",
                5,
                "[5]{pfrow}*",
                "",
                {Special(0, 0x45), Keypad('/', 0x5C), Keypad('*', 0x37), Keypad('-', 0x4A)},
                "\x1bOP\x1bOQ\x1bOR\x1bOS",
                {1, 1, 1, 1}},
        KEYCASE{"PfRowOnVt52", 4, "[4]{pfrow}*", "", {Special(0, 0x45)}, "\x1bP", {1}},
        KEYCASE{"NoPfRowWithoutOption", 5, nullptr, "", {Keypad('/', 0x5C)}, "", {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// VT220 sends F6's code for F5 unless {orig} is given, and Shift+F1 sends F12's code. VT100 has F5
// and above only with {vt100fk}. On VT52, F1 is consumed but F5 is not, so only F1's bytes appear.
INSTANTIATE_TEST_SUITE_P(
    FunctionKeys, Keys,
    ::testing::Values(
        KEYCASE{"Vt220F5IsF6", 3, nullptr, "", {Function(5)}, "\x1b[17~", {1}},
        KEYCASE{"Vt220Original", 3, "[3]{orig}*", "", {Function(5)}, "\x1b[15~", {1}},
        KEYCASE{"Vt220ShiftF10LeftToTheHost", 3, nullptr, "", {Function(10, SHIFT)}, "", {0}},
        KEYCASE{"Vt220ShiftF1IsF12", 3, nullptr, "", {Function(1, SHIFT)}, "\x1b[24~", {1}},
        KEYCASE{"Vt220F1", 3, nullptr, "", {Function(1)}, "\x1bOP", {1}},
        KEYCASE{"SunCdeF1", 14, nullptr, "", {Function(1), Function(5)}, "\x1b[11~\x1b[15~", {1, 1}},
        KEYCASE{"SniF4", 15, nullptr, "", {Function(4)}, "\x1b[14~", {1}},
        KEYCASE{"Vt102F1", 2, nullptr, "", {Function(1)}, "\x1bOP", {1}},
        KEYCASE{"Vt100F5WithoutOption", 5, nullptr, "", {Function(5)}, "", {0}},
        KEYCASE{
            "Vt100ExtendedKeys", 5, "[5]{vt100fk}*", "", {Function(5), Function(12)}, "\x1bOt\x1bOz", {1, 1}},
        KEYCASE{"Vt52F1", 4, nullptr, "", {Function(1), Function(5)}, "\x1bP", {1, 0}},
        KEYCASE{"LinuxF3", 13, nullptr, "", {Function(3)}, "\x1b[[C", {1}},
        KEYCASE{"LinuxShiftF3IsF13", 13, nullptr, "", {Function(3, SHIFT)}, "\x1b[25~", {1}},
        KEYCASE{"LinuxShiftF11IsLeftToTheHost", 13, nullptr, "", {Function(11, SHIFT)}, "", {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Literals such as "\x1b" "A" are split because "\x1bA" would read A as a further hex digit. {del}
// swaps what Backspace and Delete send. A VT52 back tab is consumed yet sends nothing. LEAVE,
// Shift with a cursor key, and a digit flagged as both character and special are all left to the
// host.
INSTANTIATE_TEST_SUITE_P(
    SpecialKeys, Keys,
    ::testing::Values(
        KEYCASE{
            "Vt220BackSpaceIsDel", 3, nullptr, "", {Special(BACKSPACE), Special(DELETE)}, "\x7f\x7f", {1, 1}},
        KEYCASE{"Vt220SwapDel", 3, "[3]{del}*", "", {Special(BACKSPACE), Special(DELETE)}, "\b\b", {1, 1}},
        KEYCASE{"Vt100BackSpace", 5, nullptr, "", {Special(BACKSPACE), Special(DELETE)}, "\b\x7f", {1, 1}},
        KEYCASE{"Vt100SwapDel", 5, "[5]{del}*", "", {Special(BACKSPACE), Special(DELETE)}, "\x7f\b", {1, 1}},
        KEYCASE{"Vt52SwapDel", 4, "[4]{del}*", "", {Special(BACKSPACE)}, "\x7f", {1}},
        KEYCASE{"CursorKeys", 3, nullptr, "", {Special(UP), Special(LEFT)}, "\x1b[A\x1b[D", {1, 1}},
        KEYCASE{
            "CursorKeyMode", 3, nullptr, "\x1b[?1h", {Special(UP), Special(LEFT)}, "\x1bOA\x1bOD", {1, 1}},
        KEYCASE{"CursorKeyModeVt102", 2, nullptr, "\x1b[?1h", {Special(UP)}, "\x1bOA", {1}},
        KEYCASE{"Vt52CursorKeys",
                4,
                nullptr,
                "",
                {Special(UP), Special(LEFT)},
                "\x1b"
                "A\x1b"
                "D",
                {1, 1}},
        KEYCASE{"Vt52ModeIgnoresCursorKeyMode",
                3,
                nullptr,
                "\x1b[?1h\x1b[?2l",
                {Special(UP)},
                "\x1b"
                "A",
                {1}},
        KEYCASE{"Enter", 3, nullptr, "", {Special(ENTER)}, "\r", {1}},
        KEYCASE{"EnterInNewLineMode", 5, nullptr, "\x1b[20h", {Special(ENTER)}, "\r\n", {1}},
        KEYCASE{"TabAndBackTab",
                5,
                nullptr,
                "",
                {Special(TAB, 0x0F), Char('\t', 0x0F, SHIFT)},
                "\t\x1b[Z",
                {1, 1}},
        KEYCASE{"Esc", 2, nullptr, "", {Special(ESCKEY)}, ESC, {1}},
        KEYCASE{"EscWithMeta", 3, "[3]{meta}*", "", {Special(ESCKEY)}, ESC + ESC, {1}},
        KEYCASE{"Vt52EscWithMeta", 4, "[4]{meta}*", "", {Special(ESCKEY)}, ESC + ESC, {1}},
        KEYCASE{"Vt52BackTabIsUnknown", 4, nullptr, "", {Special(TAB, 0x0F, SHIFT)}, "", {1}},
        KEYCASE{"HomeLeftToTheHost", 5, nullptr, "", {Special(HOME, 0x47)}, "", {0}},
        KEYCASE{"ShiftCursorLeftToTheHost", 3, nullptr, "", {Special(UP, 0, SHIFT)}, "", {0}},
        KEYCASE{
            "KeypadDigitWithKeyCode", 3, nullptr, "", {{CHARACTER | SPECIAL, '8', UP, 0x48, '8'}}, "", {0}},
        KEYCASE{"EditingKeys",
                3,
                nullptr,
                "",
                {Special(0, 0x60), Special(0, 0x65), Special(0, 0x67)},
                "\x1b[1~\x1b[4~\x1b[6~",
                {1, 1, 1}},
        KEYCASE{"EditingKeysOnlyVt220Class", 2, nullptr, "", {Special(0, 0x60)}, "", {0}},
        KEYCASE{"LinuxKeys",
                13,
                nullptr,
                "",
                {Special(BACKSPACE), Special(HOME), Special(DELETE), Special(TAB, 0x0F, SHIFT), Special(UP)},
                "\x7f\x1b[1~\x1b[3~\x1b[Z\x1b[A",
                {1, 1, 1, 1, 1}},
        KEYCASE{"LinuxEscWithMeta", 13, "[13]{meta}*", "", {Special(ESCKEY)}, ESC + ESC, {1}},
        KEYCASE{"LeaveAlone", 3, nullptr, "", {Special(UP, 0, LEAVE)}, "", {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// Ctrl with a symbol or digit maps to a control byte, so eight keys give seven bytes and Ctrl+a is
// left to the host. With {meta}, ESC is sent when Alt itself is pressed, so the next Alt+character
// goes out bare. In MetaAfterOtherKey this holds even with Up pressed in between, and in
// MetaPrefixesEsc 'y' gets an ESC of its own. With {nrc:K}, ä is sent as '{', and {utf8} sends the
// euro sign as UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Characters, Keys,
    ::testing::Values(
        KEYCASE{"CtrlTwoIsNul",
                5,
                nullptr,
                "",
                {Char('2', 0, CTRL), Char(' ', 0, CTRL)},
                std::string(2, '\0'),
                {1, 1}},
        KEYCASE{"CtrlTwoOnVt52", 4, nullptr, "", {Char('2', 0, CTRL)}, "", {0}},
        KEYCASE{"CtrlTable",
                13,
                nullptr,
                "",
                {Char('3', 0, CTRL), Char('[', 0, CTRL), Char('/', 0, CTRL), Char(']', 0, CTRL),
                 Char('~', 0, CTRL), Char('?', 0, CTRL), Char('8', 0, CTRL), Char('a', 0, CTRL)},
                "\x1b\x1b\x1c\x1d\x1e\x1f\x7f",
                {1, 1, 1, 1, 1, 1, 1, 0}},
        KEYCASE{"MetaPrefixesEsc",
                3,
                "[3]{meta}*",
                "",
                {Special(ALTKEY, 0x38, ALT), Char('x', 0, ALT), Char('y', 0, ALT)},
                "\x1bx\x1by",
                {1, 1, 1}},
        KEYCASE{"MetaAfterOtherKey",
                3,
                "[3]{meta}*",
                "",
                {Special(ALTKEY, 0x38, ALT), Special(UP), Char('x', 0, ALT)},
                "\x1b\x1b[Ax",
                {1, 1, 1}},
        KEYCASE{
            "AltWithoutMeta", 3, nullptr, "", {Special(ALTKEY, 0x38, ALT), Char('x', 0, ALT)}, "", {0, 0}},
        KEYCASE{"AltWithCtrl", 3, "[3]{meta}*", "", {Char('x', 0, ALT | CTRL)}, "", {0}},
        KEYCASE{"PlainLetterLeftToTheHost", 3, nullptr, "", {Char('a'), Char(' ')}, "", {0, 0}},
        // "ä" is 0x84 in code page 850.
        KEYCASE{"LatinCharacter", 3, nullptr, "", {{CHARACTER, 0x84, 0, 0, 0xE4}}, "\xe4", {1}},
        KEYCASE{"GermanNationalCharacter", 3, "[3]{nrc:K}*", "", {{CHARACTER, 0x84, 0, 0, 0xE4}}, "{", {1}},
        KEYCASE{"LatinOnlyVt220AndLinux", 5, nullptr, "", {{CHARACTER, 0x84, 0, 0, 0xE4}}, "", {0}},
        // The euro sign is 0x80 in code page 1252.
        KEYCASE{"Utf8", 13, "[13]{utf8}*", "", {{CHARACTER, 0xD5, 0, 0, 0x80}}, "€", {1}}),
    [](const auto& info) { return std::string(info.param.name); });

// Even with {meta}, Alt+x is not consumed and nothing is sent once the host withholds meta.
TEST(Keys, MetaNeedsTheHostsConsent) {
    auto t = Open(3, {}, "[3]{meta}*");
    t->SetMetaAllowed(false);
    const KEYEVENT e = Event(Char('x', 0, ALT));
    EXPECT_EQ(t->Call([&](EmulatorBase& emulator) { return emulator.OnKey(&e); }), 0);
    EXPECT_EQ(t->Sent(), "");
}

// SendKey returns the number of bytes it sent: 5 for "\x1b[34~", 2 for CR LF, and 5 for
// "\x1b[28~". Names match whatever their case.
TEST(SendKey, NamesWithoutRegardToCase) {
    auto t = Open(3);
    EXPECT_EQ(t->Call([](EmulatorBase& e) { return e.SendKey("F20"); }), 5);
    EXPECT_EQ(t->Call([](EmulatorBase& e) { return e.SendKey("crlf"); }), 2);
    EXPECT_EQ(t->Call([](EmulatorBase& e) { return e.SendKey("HELP"); }), 5);
    EXPECT_EQ(t->Sent(), "\x1b[34~\r\n\x1b[28~");
}

// The scratch folder holds the log file that the box's text is written to.
class UnknownKey : public ScratchDirTest {};

TEST_F(UnknownKey, BoxOverTheOwnerWindow) {
    auto t = Open(4);
    // Log output is sent to a file in the scratch folder, so the box's text can be read back once
    // the log is closed.
    ASSERT_EQ(LOGITARG(("/LOGIT:" + Path("log.txt")).c_str()), 1);
    // VT52 (number 4) has no BackTab, so SendKey returns less than 1.
    EXPECT_LT(t->Call([](EmulatorBase& e) { return e.SendKey("BackTab"); }), 1);
    LOGITARG("/LOGITCLOSE");
    char owner[64];
    // The expected line starts with the owner window's pointer formatted by %p and style 4. This
    // is how the box is tied to the host's window.
    std::snprintf(owner, sizeof owner, "owner %p style 4", t->OwnerWindow());
    const std::string log = Slurp(Path("log.txt"));
    EXPECT_NE(log.find(std::string(owner) + ": VEK: BackTab is an unknown key for this emulation!"),
              std::string::npos)
        << log;
    EXPECT_EQ(t->Sent(), "");
}

struct LOOKUPCASE {
    int number;
    const char* name;
    std::string chars;
};

TEST(LookupKey, Tables) {
    for (const LOOKUPCASE& c :
         {LOOKUPCASE{4, "AUX0", "\x1b?p"}, LOOKUPCASE{4, "enter", "\r"}, LOOKUPCASE{4, "f5", ""},
          LOOKUPCASE{2, "pf8", "\x1bOl"}, LOOKUPCASE{14, "Remove", "\x1b[3~"},
          LOOKUPCASE{15, "modright", "\x1bOC"}, LOOKUPCASE{13, "f6", "\x1b[17~"},
          LOOKUPCASE{13, "f5", "\x1b[[E"}, LOOKUPCASE{13, "pf1", ""}, LOOKUPCASE{18, "backspace", "\x7f"},
          LOOKUPCASE{3, "", ""}}) {
        // The buffer is pre-filled so that a lookup which writes nothing is seen as "unchanged".
        // An empty chars marks such a case, and the expected count is 0.
        char out[16] = "unchanged";
        // The last argument false asks for 7-bit sequences. VT52 F5, Linux PF1 and an empty name
        // all find nothing.
        const int n = plavan::LookupKey(c.number, c.name, out, sizeof out, false);
        EXPECT_EQ(n, static_cast<int>(c.chars.size())) << c.number << " " << c.name;
        EXPECT_EQ(std::string(out), c.chars.empty() ? "unchanged" : c.chars) << c.number << " " << c.name;
    }
}

TEST(LookupKey, XtermEightBitControls) {
    char out[16];
    // With true, number 18 sends the single byte 0x9B for ESC [, so Up takes 2 bytes, F1 takes 3
    // and Esc stays 1 byte. Number 13 still gives 3 bytes for Up.
    EXPECT_EQ(plavan::LookupKey(18, "Up", out, sizeof out, true), 2);
    EXPECT_EQ(std::string(out),
              "\x9b"
              "A");
    EXPECT_EQ(plavan::LookupKey(18, "F1", out, sizeof out, true), 3);
    EXPECT_EQ(std::string(out), "\x9b[A");
    EXPECT_EQ(plavan::LookupKey(18, "Esc", out, sizeof out, true), 1);
    // Only xterm has 8-bit key sequences.
    EXPECT_EQ(plavan::LookupKey(13, "Up", out, sizeof out, true), 3);
}

// The room is checked before anything is written: a result that does not fit leaves the buffer
// as it was.
TEST(LookupKey, CapacityCheckedFirst) {
    // Counts the assertion reports made while it exists.
    halvo::AssertCounter reports;
    char out[8] = "ABCDEFG";
    // The 5-byte sequence with room 5 is refused with one report, which means room for a
    // terminating NUL is required. Room 6 succeeds.
    EXPECT_EQ(plavan::LookupKey(3, "f20", out, 5, false), 0);
    EXPECT_EQ(std::string(out), "ABCDEFG");
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(plavan::LookupKey(3, "f20", out, 6, false), 5);
    EXPECT_EQ(std::string(out), "\x1b[34~");
}

TEST(LookupKey, NoTableForOtherNumbers) {
    halvo::AssertCounter reports;
    char out[8] = "ABCDEFG";
    // Number 7 has no key table, so the lookup returns 0 and reports the condition "FALSE".
    EXPECT_EQ(plavan::LookupKey(7, "Up", out, sizeof out, false), 0);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "FALSE");
}

}  // namespace
