// Window-system keys through MakeKeyEvent and the instance's OnKey, with the host's default for
// keys it declines: the bytes that reach the line.

#include "host/term/key_events.h"

#include <gtest/gtest.h>

#include "host/plugin_module.h"
#include "host/terminal.h"

using namespace halvoterm;

namespace {

// Builds a fresh terminal for the emulation and starts it with the options. The line is set to
// UTF-8 when capability 0x20 is nonzero, then the mode text is fed. Each key becomes a KEYEVENT
// for OnKey; when OnKey returns zero, the host's DefaultKeyBytes are appended, followed by
// whatever the instance sent.
std::string Typed(int emulation, const char* options, const std::vector<KEYINPUT>& keys,
                  const char* modes = "") {
    // The module is loaded once per process and shared by every call; each call still gets its own
    // Terminal, so modes never carry over between cases.
    static const auto module = vekhost::PluginModule::Load(PLAVAN_MODULE_PATH);
    vekhost::Terminal t(*module, emulation);
    t.Start(options);
    t.SetLineUtf8(t.Call([](EmulatorBase& e) { return e.GetCapabilities(0x20); }) != 0);
    t.Feed(modes);
    // Bytes sent in answer to Start or to the modes are dropped, so the result holds only what the
    // keys produced.
    t.TakeSent();
    std::string line;
    for (const KEYINPUT& k : keys) {
        const KEYEVENT ev = MakeKeyEvent(k);
        if (!t.Call([&](EmulatorBase& e) { return e.OnKey(&ev); })) line += DefaultKeyBytes(k);
        line += t.TakeSent();
    }
    return line;
}

// Keys that type nothing, such as cursor and function keys, leave the text empty.
KEYINPUT K(int key, QString text = {}, Qt::KeyboardModifiers m = Qt::NoModifier) {
    return KEYINPUT{key, m, text};
}

// The modes string goes in before any key; for example, "\x1b[20h" turns Enter's "\r" into "\r\n".
// The same key can differ by emulation: Backspace gives DEL under 3 and BS under 5.
TEST(KeyEvents, BytesOnTheLine) {
    const auto kp = Qt::KeypadModifier;
    struct CASE {
        const char* label;
        int emulation;
        const char* options;
        const char* modes;
        std::vector<KEYINPUT> keys;
        std::string bytes;
    };
    const CASE cases[] = {
        {"letters", 3, "[3]*", "", {K(Qt::Key_A, "a"), K(Qt::Key_B, "B", Qt::ShiftModifier)}, "aB"},
        {"enter", 3, "[3]*", "", {K(Qt::Key_Return, "\r")}, "\r"},
        {"enter in new-line mode", 3, "[3]*", "\x1b[20h", {K(Qt::Key_Return, "\r")}, "\r\n"},
        {"vt220 backspace", 3, "[3]*", "", {K(Qt::Key_Backspace, "\b")}, "\x7f"},
        {"vt100 backspace", 5, "[5]*", "", {K(Qt::Key_Backspace, "\b")}, "\b"},
        {"cursor keys", 3, "[3]*", "", {K(Qt::Key_Up), K(Qt::Key_Left)}, "\x1b[A\x1b[D"},
        {"cursor key mode", 3, "[3]*", "\x1b[?1h", {K(Qt::Key_Up)}, "\x1bOA"},
        {"vt52 cursor",
         4,
         "[4]*",
         "",
         {K(Qt::Key_Down)},
         "\x1b"
         "B"},
        {"function keys", 3, "[3]*", "", {K(Qt::Key_F1), K(Qt::Key_F5)}, "\x1bOP\x1b[17~"},
        {"linux F3", 13, "[13]*", "", {K(Qt::Key_F3)}, "\x1b[[C"},
        {"vt220 editing keys",
         3,
         "[3]*",
         "",
         {K(Qt::Key_Home), K(Qt::Key_Insert), K(Qt::Key_Delete), K(Qt::Key_End), K(Qt::Key_PageUp),
          K(Qt::Key_PageDown)},
         "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~"},
        {"linux home and end", 13, "[13]*", "", {K(Qt::Key_Home), K(Qt::Key_End)}, "\x1b[1~\x1b[4~"},
        {"keypad numeric", 3, "[3]*", "", {K(Qt::Key_5, "5", kp)}, "5"},
        {"keypad application",
         3,
         "[3]*",
         "\x1b=",
         {K(Qt::Key_5, "5", kp), K(Qt::Key_Enter, "\r", kp)},
         "\x1bOu\x1bOM"},
        {"tab and back tab",
         3,
         "[3]*",
         "",
         {K(Qt::Key_Tab, "\t"), K(Qt::Key_Backtab, {}, Qt::ShiftModifier)},
         "\t\x1b[Z"},
        {"ctrl letters by default", 3, "[3]*", "", {K(Qt::Key_C, "\x03", Qt::ControlModifier)}, "\x03"},
        {"ctrl-2 is NUL", 3, "[3]*", "", {K(Qt::Key_2, "2", Qt::ControlModifier)}, std::string(1, '\0')},
        {"ctrl-space is NUL",
         3,
         "[3]*",
         "",
         {K(Qt::Key_Space, " ", Qt::ControlModifier)},
         std::string(1, '\0')},
        {"meta",
         3,
         "[3]{meta}*",
         "",
         {K(Qt::Key_Alt, {}, Qt::AltModifier), K(Qt::Key_X, "x", Qt::AltModifier),
          K(Qt::Key_Y, "y", Qt::AltModifier)},
         "\x1bx\x1by"},
        {"alt without meta", 3, "[3]*", "", {K(Qt::Key_X, "x", Qt::AltModifier)}, "\x1bx"},
        {"latin typed on vt220", 3, "[3]*", "", {K(0xE9, QString(QChar(0xE9)))}, "\xe9"},
        {"utf8 typed",
         13,
         "[13]{utf8}*",
         "",
         {K(0xE9, QString(QChar(0xE9))), K(0, QString(QChar(0x20AC)))},
         "\xc3\xa9\xe2\x82\xac"},
        {"escape", 3, "[3]*", "", {K(Qt::Key_Escape, "\x1b")}, "\x1b"},
    };
    // The label is printed with any mismatch, so a failing case is named.
    for (const CASE& c : cases) EXPECT_EQ(Typed(c.emulation, c.options, c.keys, c.modes), c.bytes) << c.label;
}

// The low two flag bits give the kind: 2 for a special key, 1 for a character. Function keys carry
// a per-key byte in the top byte of flags, and Shift+F12 must set bit 3. A character's code goes
// into the key's low byte and the second flags byte, each in the code page named in its message.
TEST(KeyEvents, EventFields) {
    const KEYEVENT f1 = MakeKeyEvent(K(Qt::Key_F1));
    EXPECT_EQ(f1.flags & 3, 2) << "special key";
    EXPECT_EQ((f1.flags >> 24) & 0xFF, 0x3B);
    EXPECT_EQ(f1.key >> 16, 32);
    const KEYEVENT f12 = MakeKeyEvent(K(Qt::Key_F12, {}, Qt::ShiftModifier));
    EXPECT_EQ((f12.flags >> 24) & 0xFF, 0x58);
    EXPECT_TRUE(f12.flags & (1 << 3));
    const KEYEVENT a = MakeKeyEvent(K(Qt::Key_A, "a"));
    EXPECT_EQ(a.flags & 3, 1) << "character key";
    EXPECT_EQ(a.key & 0xFF, 'a');
    EXPECT_EQ((a.flags >> 8) & 0xFF, 'a');
    const KEYEVENT ae = MakeKeyEvent(K(0xC4, QString(QChar(0xC4))));
    EXPECT_EQ(ae.key & 0xFF, 0x8E) << "code page 850";
    EXPECT_EQ((ae.flags >> 8) & 0xFF, 0xC4) << "code page 1252";
    const KEYEVENT han = MakeKeyEvent(K(0, QString(QChar(0x4E2D))));
    // A character outside both pages must leave flags bit 0 clear.
    EXPECT_EQ(han.flags & 1, 0) << "outside both pages: the host's to send";
}

}  // namespace
