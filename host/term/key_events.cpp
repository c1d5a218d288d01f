/*
 * Turns a Qt key press into the instance's KEYEVENT and, for keys the instance declines, into
 * default terminal bytes. MakeKeyEvent first sorts the key into a function key, an entry of
 * kSpecials or a character key, choosing a host key code and a PC scan code. It then maps any
 * character through code pages 1252 and 850, and at the end packs flags, character byte, host key
 * and scan code into the event's two words. DefaultKeyBytes works on its own from the Qt key,
 * modifiers and text.
 */
#include "host/term/key_events.h"

#include "host/codepages.h"

namespace halvoterm {

namespace {

// Host key codes the instance knows.
enum HOSTKEY {
    HK_BACKSPACE = 5,
    HK_TAB = 6,
    HK_ALT = 11,
    HK_NUMLOCK = 13,
    HK_ESC = 15,
    HK_PGUP = 17,
    HK_PGDOWN = 18,
    HK_END = 19,
    HK_HOME = 20,
    HK_LEFT = 21,
    HK_UP = 22,
    HK_RIGHT = 23,
    HK_DOWN = 24,
    HK_INSERT = 26,
    HK_DELETE = 27,
    HK_ENTER = 30,
    HK_F1 = 32,
};

// ev.flags holds these bits, the character's 1252 byte in bits 8-15 and the scan code in bits
// 24-31; ev.key holds the character byte in its low 16 bits and the host key above them.
constexpr int FLAG_CHAR = 1 << 0, FLAG_SPECIAL = 1 << 1, FLAG_SHIFT = 1 << 3, FLAG_CTRL = 1 << 4,
              FLAG_ALT = 1 << 5;

// An entry with hostKey 0, such as Clear, gets no FLAG_SPECIAL; the arrows have a scan code only
// on the keypad.
struct SPECIAL {
    int qtKey;
    int hostKey;
    int scan;        // PC scan code, 0 for none
    int keypadScan;  // the same key on the keypad (NumLock off)
};

// Editing keys carry the scan codes of the editing block, so that the VT220 class sees them as
// Find, Insert, Remove, Select, Prev and Next.
constexpr SPECIAL kSpecials[] = {
    {Qt::Key_Backspace, HK_BACKSPACE, 0x0E, 0},
    {Qt::Key_Tab, HK_TAB, 0x0F, 0},
    {Qt::Key_Backtab, HK_TAB, 0x0F, 0},
    {Qt::Key_Alt, HK_ALT, 0x38, 0},
    {Qt::Key_NumLock, HK_NUMLOCK, 0x45, 0},
    {Qt::Key_Escape, HK_ESC, 0x01, 0},
    {Qt::Key_PageUp, HK_PGUP, 0x62, 0x49},
    {Qt::Key_PageDown, HK_PGDOWN, 0x67, 0x51},
    {Qt::Key_End, HK_END, 0x65, 0x4F},
    {Qt::Key_Home, HK_HOME, 0x60, 0x47},
    {Qt::Key_Left, HK_LEFT, 0, 0x4B},
    {Qt::Key_Up, HK_UP, 0, 0x48},
    {Qt::Key_Right, HK_RIGHT, 0, 0x4D},
    {Qt::Key_Down, HK_DOWN, 0, 0x50},
    {Qt::Key_Insert, HK_INSERT, 0x68, 0x52},
    {Qt::Key_Delete, HK_DELETE, 0x69, 0x53},
    {Qt::Key_Return, HK_ENTER, 0x1C, 0},
    {Qt::Key_Enter, HK_ENTER, 0x1C, 0x5A},
    {Qt::Key_Clear, 0, 0, 0x4C},
};

// Scan codes of the keypad's character keys.
int KeypadScan(int qtKey) {
    // Comma gets the same code as Period; keys not on the keypad give 0.
    switch (qtKey) {
        case Qt::Key_7:
            return 0x47;
        case Qt::Key_8:
            return 0x48;
        case Qt::Key_9:
            return 0x49;
        case Qt::Key_Minus:
            return 0x4A;
        case Qt::Key_4:
            return 0x4B;
        case Qt::Key_5:
            return 0x4C;
        case Qt::Key_6:
            return 0x4D;
        case Qt::Key_Plus:
            return 0x4E;
        case Qt::Key_1:
            return 0x4F;
        case Qt::Key_2:
            return 0x50;
        case Qt::Key_3:
            return 0x51;
        case Qt::Key_0:
            return 0x52;
        case Qt::Key_Period:
        case Qt::Key_Comma:
            return 0x53;
        case Qt::Key_Asterisk:
            return 0x37;
        case Qt::Key_Slash:
            return 0x5C;
        default:
            return 0;
    }
}

int FunctionScan(int n) {  // F1-F12
    // E.g. F1 gives 0x3B, F10 0x44, F11 0x57 and F12 0x58.
    return n <= 10 ? 0x3A + n : 0x56 + (n - 10);
}

}  // namespace

KEYEVENT MakeKeyEvent(const KEYINPUT& in) {
    KEYEVENT ev{};
    int flags = 0;
    const Qt::KeyboardModifiers m = in.modifiers;
    if (m & Qt::ShiftModifier) flags |= FLAG_SHIFT;
    if (m & Qt::ControlModifier) flags |= FLAG_CTRL;
    // Pressing Alt itself also sets FLAG_ALT.
    if ((m & Qt::AltModifier) || in.key == Qt::Key_Alt) flags |= FLAG_ALT;
    const bool keypad = (m & Qt::KeypadModifier) != 0;

    int scan = 0, hostKey = 0, character = -1;
    if (in.key >= Qt::Key_F1 && in.key <= Qt::Key_F12) {
        const int n = in.key - Qt::Key_F1 + 1;
        // F1 to F12 become host keys 32 to 43.
        hostKey = HK_F1 + n - 1;
        scan = FunctionScan(n);
        flags |= FLAG_SPECIAL;
    } else if (const SPECIAL* s = [&]() -> const SPECIAL* {
                   for (const SPECIAL& sp : kSpecials)
                       if (sp.qtKey == in.key) return &sp;
                   return nullptr;
               }()) {
        hostKey = s->hostKey;
        // The keypad code is used only with KeypadModifier and where the entry has one: Home on
        // the keypad gives 0x47, otherwise 0x60.
        scan = keypad && s->keypadScan ? s->keypadScan : s->scan;
        if (hostKey) flags |= FLAG_SPECIAL;
        // Backtab reaches the instance as Tab with Shift.
        if (in.key == Qt::Key_Backtab) flags |= FLAG_SHIFT;
    } else {
        // A character key. With Ctrl the key's own character decides, not the control code the
        // window system made of it.
        char32_t c = 0;
        // Qt reports letters as upper-case key codes, so Ctrl+A yields 'a'. Text of more than one
        // unit leaves c at 0, and so no character.
        if ((m & Qt::ControlModifier) && in.key >= 0x20 && in.key < 0x7F)
            c = static_cast<char32_t>(in.key >= 'A' && in.key <= 'Z' ? in.key + 0x20 : in.key);
        else if (in.text.size() == 1)
            c = in.text.at(0).unicode();
        else if (in.text.isEmpty() && in.key >= 0x20 && in.key < 0x7F)
            c = static_cast<char32_t>(in.key);
        // Control codes and DEL carry no character.
        if (c >= 0x20 && c != 0x7F) {
            flags |= FLAG_CHAR;
            character = static_cast<int>(c);
        }
        if (keypad) scan = KeypadScan(in.key);
    }
    if (character >= 0) {
        const int latin = vekhost::WideToByte(1252, static_cast<unsigned short>(character));
        const int pc = vekhost::WideToByte(850, static_cast<unsigned short>(character));
        // The 1252 byte goes into bits 8-15; ev.key takes the 850 byte, else the character when it
        // is ASCII, else 0.
        if (character <= 0xFFFF && latin >= 0) flags |= latin << 8;
        ev.key = character <= 0xFFFF && pc >= 0 ? pc : (character < 0x80 ? character : 0);
        // A character outside both pages is the host's to send.
        if (character > 0xFFFF || latin < 0) flags &= ~FLAG_CHAR;
    }
    flags |= (scan & 0xFF) << 24;
    ev.flags = flags;
    ev.key |= hostKey << 16;
    return ev;
}

std::string DefaultKeyBytes(const KEYINPUT& in) {
    const bool ctrl = (in.modifiers & Qt::ControlModifier) != 0;
    switch (in.key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return "\r";
        case Qt::Key_Backspace:
            // Backspace sends DEL; Ctrl+Backspace sends BS.
            return ctrl ? "\x08" : "\x7f";
        case Qt::Key_Tab:
            return "\t";
        case Qt::Key_Backtab:
            return "\x1b[Z";
        case Qt::Key_Escape:
            return "\x1b";
        case Qt::Key_Up:
            return "\x1b[A";
        case Qt::Key_Down:
            return "\x1b[B";
        case Qt::Key_Right:
            return "\x1b[C";
        case Qt::Key_Left:
            return "\x1b[D";
        case Qt::Key_Home:
            return "\x1b[1~";
        case Qt::Key_Insert:
            return "\x1b[2~";
        case Qt::Key_Delete:
            return "\x1b[3~";
        case Qt::Key_End:
            return "\x1b[4~";
        case Qt::Key_PageUp:
            return "\x1b[5~";
        case Qt::Key_PageDown:
            return "\x1b[6~";
        default:
            break;
    }
    // Ctrl+A to Ctrl+Z give codes 1 to 26, e.g. Ctrl+C sends 0x03. These return before the Alt
    // prefix below, so Ctrl+Alt+letter gets no ESC.
    if (ctrl && in.key >= Qt::Key_A && in.key <= Qt::Key_Z)
        return std::string(1, static_cast<char>(in.key - Qt::Key_A + 1));
    if (ctrl && in.key == Qt::Key_Space) return std::string(1, '\0');
    std::string bytes = in.text.toStdString();  // UTF-8
    // Alt sends its key behind ESC, as terminals do where Meta is not handled by the emulation.
    if ((in.modifiers & Qt::AltModifier) && !bytes.empty()) bytes.insert(0, 1, '\x1b');
    return bytes;
}

}  // namespace halvoterm
