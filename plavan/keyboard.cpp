// Keys: OnKey turns a key event into what the emulated terminal sends (characters of its own, or a
// key name whose characters SendKey looks up), or leaves the key to the host's default handling.

#include <cstdio>
#include <cstring>

#include "plavan/charsets.h"
#include "plavan/emulations.h"
#include "plavan/key_tables.h"
#include "plavan/plavan.h"
#include "plavan/window_layer.h"

using namespace plavan;

namespace {

// Flags of a key event.
constexpr int kCharacterKey = 1 << 0, kSpecialKey = 1 << 1, kShift = 1 << 3, kCtrl = 1 << 4, kAlt = 1 << 5,
              kLeaveAlone = 1 << 6;

// Host key codes.
constexpr int KEY_BACKSPACE = 5, KEY_TAB = 6, KEY_ALT = 11, KEY_ESC = 15, KEY_PGUP = 17, KEY_PGDOWN = 18,
              KEY_END = 19, KEY_HOME = 20, KEY_LEFT = 21, KEY_UP = 22, KEY_RIGHT = 23, KEY_DOWN = 24,
              KEY_INSERT = 26, KEY_DELETE = 27, KEY_ENTER = 30, KEY_F1 = 32, KEY_F12 = 43;

// Scan codes.
constexpr int SCAN_TAB = 0x0F, SCAN_F1 = 0x3B, SCAN_F10 = 0x44, SCAN_F11 = 0x57, SCAN_F12 = 0x58,
              SCAN_NUMLOCK = 0x45, SCAN_SLASH = 0x5C, SCAN_STAR = 0x37, SCAN_MINUS = 0x4A, SCAN_POINT = 0x53;

// The keypad's keys in application mode, by scan code.
const char* KeypadName(int scan) {
    // Scan code 0x4A is also PF4 in PfRowName, which OnKey asks first, so with {pfrow} keypad
    // minus sends PF4 instead of AuxMinus.
    switch (scan) {
        case 0x47:
            return "Aux7";
        case 0x48:
            return "Aux8";
        case 0x49:
            return "Aux9";
        case 0x4A:
            return "AuxMinus";
        case 0x4B:
            return "Aux4";
        case 0x4C:
            return "Aux5";
        case 0x4D:
            return "Aux6";
        case 0x4E:
            return "AuxPlus";
        case 0x4F:
            return "Aux1";
        case 0x50:
            return "Aux2";
        case 0x51:
            return "Aux3";
        case 0x52:
            return "Aux0";
        case 0x53:
            return "AuxDot";
        case 0x5A:
            return "AuxEnter";
        default:
            return nullptr;
    }
}

// The top row of the keypad as PF1-PF4.
const char* PfRowName(int scan) {
    // The names are upper case while the tables hold lower case; LookupKey compares without case,
    // so "PF1" finds "pf1".
    switch (scan) {
        case SCAN_NUMLOCK:
            return "PF1";
        case SCAN_SLASH:
            return "PF2";
        case SCAN_STAR:
            return "PF3";
        case SCAN_MINUS:
            return "PF4";
        default:
            return nullptr;
    }
}

// OnKey asks this only for the VT220 class; other emulations never reach these names.
const char* EditingKeyName(int scan) {
    switch (scan) {
        case 0x65:
            return "select";
        case 0x68:
            return "insert";
        case 0x69:
            return "remove";
        case 0x60:
            return "find";
        case 0x62:
            return "prev";
        case 0x67:
            return "next";
        default:
            return nullptr;
    }
}

// The control character that Ctrl with a character sends, or -1.
int CtrlCode(int c) {
    // Only the characters listed produce a control code; any other, letters included, gives -1 and
    // OnKey leaves the key to the host. Example: Ctrl+2 and Ctrl+Space both give 0x00.
    switch (c) {
        case ' ':
        case '2':
            return 0x00;
        case '3':
        case '[':
            return 0x1B;
        case '4':
        case '/':
            return 0x1C;
        case '5':
        case ']':
            return 0x1D;
        case '6':
        case '~':
            return 0x1E;
        case '7':
        case '?':
            return 0x1F;
        case '8':
            return 0x7F;
        default:
            return -1;
    }
}

// F11 and F12 have scan codes apart from the F1–F10 run, so they are tested one by one.
bool IsFunctionKeyScan(int scan) {
    return (scan >= SCAN_F1 && scan <= SCAN_F10) || scan == SCAN_F11 || scan == SCAN_F12;
}

}  // namespace

// Sends one 16-bit character; the result of SendInput is passed back as it is.
int PLAVAN::SendChar(unsigned short c) {
    return VekPublic->SendInput(&c, 1);
}

int PLAVAN::OnKey(const KEYEVENT* key) {
    if (!key) return 0;
    const int flags = key->flags;
    const int character = key->key & 0xFF;
    // The key word holds the character in its low byte and the host key code in its upper 16 bits;
    // the flags hold the scan code in their top byte, e.g. flags 0x3B000002 give scan 0x3B (F1) on
    // a special key.
    int code = static_cast<int>(static_cast<unsigned>(key->key) >> 16);
    const int scan = static_cast<int>(static_cast<unsigned>(flags) >> 24);
    bool characterKey = flags & kCharacterKey;
    bool specialKey = flags & kSpecialKey;
    const bool shift = flags & kShift;
    const bool meta = HasOption("{meta}");
    const int n = EmulationNumber;
    int consumed = 0;

    // Alt as Meta: a pressed Alt sends ESC once; characters typed under it follow, each after an
    // ESC of its own once the first has gone.
    if (flags & kAlt) {
        // Without {meta}, or when the output refuses meta, every Alt event returns 0 and the host
        // handles it.
        if (!meta || !VekPublic->Output->MetaAllowed()) return 0;
        // MetaState runs 0, 1, 2: pressing Alt sends ESC and sets 1; the first character then goes
        // out alone and sets 2; each later one gets its own ESC first. Example: Alt, x, y sends
        // ESC x ESC y.
        if (specialKey && code == KEY_ALT && !(flags & kLeaveAlone)) {
            if (MetaState == 0) {
                SendChar(ESC);
                MetaState = 1;
            }
            consumed = 1;
        }
        // Alt with Ctrl or Shift sends no character; the result only tells whether the Alt press
        // itself was used.
        if (flags & (kCtrl | kShift)) return consumed;
        if (characterKey) {
            if (MetaState == 2) SendChar(ESC);
            SendChar(static_cast<unsigned short>(character));
            MetaState = 2;
            return 1;
        }
        return consumed;
    }

    // Any event without Alt resets the sequence, so the next Alt press sends its ESC again.
    MetaState = 0;
    if (flags & kLeaveAlone) return 0;
    // Tab is recognised by scan code and forced to the special key KEY_TAB, so it goes out by key
    // name (Tab or BackTab) and never as a plain character.
    if (scan == SCAN_TAB) {
        specialKey = true;
        characterKey = false;
        code = KEY_TAB;
    }

    // Ctrl is handled before every later branch; an emulation outside the three classes, or a
    // character CtrlCode doesn't list, leaves the key to the host.
    if (flags & kCtrl) {
        if (!IsVt100Class(n) && !IsVt220Class(n) && !IsLinuxClass(n)) return 0;
        const int control = CtrlCode(character);
        if (control < 0) return 0;
        SendChar(static_cast<unsigned short>(control));
        return 1;
    }

    // Shift on a non-character key is left to the host except for Tab and F1–F10, whose shifted
    // forms become numbers 11–20 below; shifted F11 and F12 are not taken.
    if (shift && !characterKey && scan != SCAN_TAB && !(scan >= SCAN_F1 && scan <= SCAN_F10)) return 0;

    // National and Latin characters as the host computer expects them.
    if ((IsVt220Class(n) || IsLinuxClass(n)) && characterKey && character != ' ') {
        // With a UTF-8 option the second byte of the flags is read as a code page 1252 character;
        // only results at 0x80 and above are sent here, lower ones fall through.
        if (HasOption("{utf8}") || HasOption("{csrutf8}")) {
            const unsigned short wide = VekPublic->CodePages->ToWide(1252, (flags >> 8) & 0xFF);
            if (wide >= 0x80) {
                SendChar(wide);
                return 1;
            }
        }
        // Position i in kLatinToPc stands for code 0xA0 + i: a match at i = 4 sends
        // TranslateTyped(0xA4). Characters not in the table fall through to the key handling.
        for (std::size_t i = 0; i < kLatinToPc.size(); ++i) {
            if (kLatinToPc[i] != character) continue;
            SendChar(static_cast<unsigned short>(TranslateTyped(static_cast<int>(0xA0 + i))));
            return 1;
        }
    }

    // The Linux class returns from this block in every case, so the keypad, function-key and
    // editing-key steps below never apply to it.
    if (IsLinuxClass(n)) {
        const char* name = nullptr;
        char function[8];
        switch (code) {
            case KEY_LEFT:
                name = "Left";
                break;
            case KEY_BACKSPACE:
                name = "BackSpace";
                break;
            case KEY_TAB:
                name = shift ? "BackTab" : "Tab";
                break;
            case KEY_ESC:
                name = meta ? "EscEsc" : "Esc";
                break;
            case KEY_PGUP:
                name = "PgUp";
                break;
            case KEY_PGDOWN:
                name = "PgDown";
                break;
            case KEY_END:
                name = "End";
                break;
            case KEY_HOME:
                name = "Home";
                break;
            case KEY_UP:
                name = "Up";
                break;
            case KEY_RIGHT:
                name = "Right";
                break;
            case KEY_DOWN:
                name = "Down";
                break;
            case KEY_INSERT:
                name = "Insert";
                break;
            case KEY_DELETE:
                name = "Delete";
                break;
            default:
                if (code >= KEY_F1 && code <= KEY_F12) {
                    // KEY_F1 is 32, so F1 gives 1 and F12 gives 12; Shift adds 10, so Shift+F5 is
                    // F15, while Shift+F11 and Shift+F12 exceed 20 and get no name.
                    const int number = code - 31 + (shift ? 10 : 0);
                    if (number <= 20) {
                        std::snprintf(function, sizeof function, "F%d", number);
                        name = function;
                    }
                }
                break;
        }
        // consumed is still 0 here, so a key without a Linux name goes back to the host.
        if (!name) return consumed;
        SendKey(name);
        return 1;
    }

    // The keypad.
    if (const char* pf = PfRowName(scan); pf && HasOption("{pfrow}") && code != 13) {
        SendKey(pf);
        return 1;
    }
    // In keypad application mode the keypad sends Aux names, except in the VT100 class with
    // {nopad}.
    if (const char* aux = KeypadName(scan); aux && KeypadMode && !(IsVt100Class(n) && HasOption("{nopad}"))) {
        SendKey(aux);
        return 1;
    }

    // Function keys.
    if (IsFunctionKeyScan(scan)) {
        // Numbered as in the Linux branch: F3 is 3, Shift+F1 is 11. Numbers 1–4 become PF1–PF4, or
        // KF1–KF4 for SUNCDE and SNI97801, which the case-free lookup finds as kf1–kf4.
        int number = code - 31 + (shift ? 10 : 0);
        char name[8] = "";
        if (number >= 1 && number <= 4) {
            std::snprintf(name, sizeof name, "%s%d", n == EMU_SUNCDE || n == EMU_SNI97801 ? "KF" : "PF",
                          number);
        } else if (IsVt100Class(n)) {
            // The VT100 class sends F5–F12 only with {vt100fk}, as pf5–pf12; e.g. Shift+F2 is 12
            // and sends pf12.
            if (HasOption("{vt100fk}") && number >= 5 && number <= 12)
                std::snprintf(name, sizeof name, "pf%d", number);
        } else if (IsVt220Class(n)) {
            // The VT220's F5 is the sixth key of its row: the PC's keys are moved up by one.
            if (!HasOption("{orig}") && n != EMU_SUNCDE && n != EMU_SNI97801) ++number;
            // F5 becomes 6 and sends f6, Shift+F5 (15) sends f16, and Shift+F10 reaches 21 and
            // gets no name. PF1–PF4 were chosen before the increment, so F4 stays PF4.
            if (number >= 5 && number <= 20) std::snprintf(name, sizeof name, "f%d", number);
        }
        // An empty name lets the key fall through to the later steps.
        if (name[0]) {
            SendKey(name);
            return 1;
        }
    }

    if (IsVt220Class(n)) {
        if (const char* name = EditingKeyName(scan)) {
            SendKey(name);
            return 1;
        }
    }

    // The remaining special keys. Keypad digits and the keypad point carry key codes of the
    // editing keys they double as; here they are plain characters.
    if (!specialKey) return 0;
    // Keypad digits and the point that no earlier step took go to the host as characters.
    if ((characterKey && character >= '0' && character <= '9') || scan == SCAN_POINT) return 0;
    const bool swap = HasOption("{del}");
    // The VT52 table has no Mod names, so cursor-key mode is ignored there and the plain arrows
    // are used.
    const bool cursorKeys = CursorKeyMode && n != EMU_VT52;
    const char* name = nullptr;
    switch (code) {
        case KEY_BACKSPACE:
            // By default the VT220 class sends del for Backspace and the others backspace; {del}
            // swaps both this key and Delete.
            if (IsVt220Class(n))
                name = swap ? "backspace" : "del";
            else
                name = swap ? "del" : "backspace";
            break;
        case KEY_DELETE:
            name = swap ? "backspace" : "del";
            break;
        case KEY_TAB:
            name = shift ? "BackTab" : "Tab";
            break;
        case KEY_ESC:
            name = meta ? "EscEsc" : "Esc";
            break;
        case KEY_LEFT:
            name = cursorKeys ? "ModLeft" : "Left";
            break;
        case KEY_UP:
            name = cursorKeys ? "ModUp" : "Up";
            break;
        case KEY_RIGHT:
            name = cursorKeys ? "ModRight" : "Right";
            break;
        case KEY_DOWN:
            name = cursorKeys ? "ModDown" : "Down";
            break;
        // VT52 has no new-line mode of its own; a session that entered it from an ANSI one keeps
        // the flag, but its Enter stays a CR.
        case KEY_ENTER:
            name = NewLineMode && n != EMU_VT52 ? "crlf" : "enter";
            break;
        default:
            return 0;
    }
    SendKey(name);
    return 1;
}

int PLAVAN::SendKey(const char* name) {
    if (!name) return 0;
    char chars[64];
    const int length = LookupKey(EmulationNumber, name, chars, sizeof chars, Controls8Bit != 0);
    // Any failed lookup, unknown name or too small a buffer, ends in a message box and sends
    // nothing.
    if (length < 1) {
        char text[160];
        std::snprintf(text, sizeof text, "%s is an unknown key for this emulation!", name);
        ShowMessageBox(VekPublic->OwnerWindow ? *VekPublic->OwnerWindow : nullptr, text, "VEK", 4);
        return 0;
    }
    // Byte for byte: CSI stays the one character 0x9B.
    unsigned short wide[64];
    // Going through unsigned char keeps 0x9B as 0x009B; a signed char would widen to 0xFF9B.
    for (int i = 0; i < length; ++i) wide[i] = static_cast<unsigned char>(chars[i]);
    VekPublic->SendInput(wide, length);
    return length;
}
