/*
 * Maps key names to the characters a terminal key sends, for three groups of emulations. TableFor
 * picks one of three tables, each ending with a null entry, by emulation number. LookupKey walks
 * that table with a case-insensitive comparison, stops at the first matching name and copies that
 * entry's characters into the caller's buffer. When 8-bit controls are on for the xterm emulation,
 * an entry starting with ESC [ is shortened by one byte to a leading 0x9B. A failed lookup, an
 * emulation without a table or a buffer too small for the result returns 0.
 */
#include "plavan/key_tables.h"

#include <strings.h>

#include <cstring>

#include "plavan/emulations.h"
#include "vostel/os/assert.h"

namespace plavan {

namespace {

struct KEYENTRY {
    const char* name;
    const char* chars;
};

// First match wins; each table ends with an empty entry.
constexpr KEYENTRY kVt52Keys[] = {
    {"esc", "\x1b"},
    // With "{meta}" the Esc key sends its name doubled; VT52 programs get the two ESC as well.
    {"EscEsc", "\x1b\x1b"},
    {"enter", "\r"},
    {"return", "\r"},
    {"pf1", "\x1bP"},
    {"pf2", "\x1bQ"},
    {"pf3", "\x1bR"},
    {"pf4", "\x1bS"},
    {"Aux0", "\x1b?p"},
    {"Aux1", "\x1b?q"},
    {"Aux2", "\x1b?r"},
    {"Aux3", "\x1b?s"},
    {"Aux4", "\x1b?t"},
    {"Aux5", "\x1b?u"},
    {"Aux6", "\x1b?v"},
    {"Aux7", "\x1b?w"},
    {"Aux8", "\x1b?x"},
    {"Aux9", "\x1b?y"},
    {"AuxDot", "\x1b?n"},
    {"AuxMinus", "\x1b?m"},
    {"AuxPlus", "\x1b?l"},
    {"AuxEnter", "\x1b?M"},
    {"tab", "\t"},
    {"backspace", "\b"},
    {"del", "\x7f"},
    {"delete", "\x7f"},
    {"Up",
     "\x1b"
     "A"},
    {"Down",
     "\x1b"
     "B"},
    {"Right",
     "\x1b"
     "C"},
    {"Left",
     "\x1b"
     "D"},
    {nullptr, nullptr},
};

// Shared by the VT100 and VT220 classes. Some names carry the same characters (pf1 and f1, help
// and f15), so several names reach one sequence. Names that differ only in case match alike, so
// "F8" is found as "f8".
constexpr KEYENTRY kVtKeys[] = {
    {"esc", "\x1b"},        {"EscEsc", "\x1b\x1b"}, {"backtab", "\x1b[Z"},  {"f5", "\x1b[15~"},
    {"f6", "\x1b[17~"},     {"f7", "\x1b[18~"},     {"F8", "\x1b[19~"},     {"f9", "\x1b[20~"},
    {"f10", "\x1b[21~"},    {"f11", "\x1b[23~"},    {"f12", "\x1b[24~"},    {"f13", "\x1b[25~"},
    {"f14", "\x1b[26~"},    {"f15", "\x1b[28~"},    {"f16", "\x1b[29~"},    {"f17", "\x1b[31~"},
    {"f18", "\x1b[32~"},    {"f19", "\x1b[33~"},    {"f20", "\x1b[34~"},    {"help", "\x1b[28~"},
    {"do", "\x1b[29~"},     {"find", "\x1b[1~"},    {"insert", "\x1b[2~"},  {"remove", "\x1b[3~"},
    {"select", "\x1b[4~"},  {"prev", "\x1b[5~"},    {"next", "\x1b[6~"},    {"Aux0", "\x1bOp"},
    {"Aux1", "\x1bOq"},     {"Aux2", "\x1bOr"},     {"Aux3", "\x1bOs"},     {"Aux4", "\x1bOt"},
    {"Aux5", "\x1bOu"},     {"Aux6", "\x1bOv"},     {"Aux7", "\x1bOw"},     {"Aux8", "\x1bOx"},
    {"Aux9", "\x1bOy"},     {"AuxDot", "\x1bOn"},   {"AuxMinus", "\x1bOm"}, {"AuxPlus", "\x1bOl"},
    {"AuxEnter", "\x1bOM"}, {"f1", "\x1bOP"},       {"f2", "\x1bOQ"},       {"f3", "\x1bOR"},
    {"f4", "\x1bOS"},       {"kf1", "\x1b[11~"},    {"kf2", "\x1b[12~"},    {"kf3", "\x1b[13~"},
    {"kf4", "\x1b[14~"},    {"pf1", "\x1bOP"},      {"pf2", "\x1bOQ"},      {"pf3", "\x1bOR"},
    {"pf4", "\x1bOS"},      {"pf5", "\x1bOt"},      {"pf6", "\x1bOu"},      {"pf7", "\x1bOv"},
    {"pf8", "\x1bOl"},      {"pf9", "\x1bOw"},      {"pf10", "\x1bOx"},     {"pf11", "\x1bOy"},
    {"pf12", "\x1bOz"},     {"enter", "\r"},        {"return", "\r"},       {"crlf", "\r\n"},
    {"tab", "\t"},          {"backspace", "\b"},    {"del", "\x7f"},        {"delete", "\x7f"},
    {"Up", "\x1b[A"},       {"Down", "\x1b[B"},     {"Right", "\x1b[C"},    {"Left", "\x1b[D"},
    {"ModUp", "\x1bOA"},    {"ModDown", "\x1bOB"},  {"ModRight", "\x1bOC"}, {"ModLeft", "\x1bOD"},
    {nullptr, nullptr},
};

// Used for the Linux class; its names are in mixed case, but LookupKey ignores case, so
// "backspace" finds "BackSpace".
constexpr KEYENTRY kLinuxKeys[] = {
    {"Up", "\x1b[A"},      {"Down", "\x1b[B"},    {"Right", "\x1b[C"},   {"Left", "\x1b[D"},
    {"Enter", "\r"},       {"Return", "\r"},      {"Esc", "\x1b"},       {"EscEsc", "\x1b\x1b"},
    {"Tab", "\t"},         {"BackTab", "\x1b[Z"}, {"BackSpace", "\x7f"}, {"Home", "\x1b[1~"},
    {"End", "\x1b[4~"},    {"PgDown", "\x1b[6~"}, {"PgUp", "\x1b[5~"},   {"Insert", "\x1b[2~"},
    {"Delete", "\x1b[3~"}, {"F1", "\x1b[[A"},     {"F2", "\x1b[[B"},     {"F3", "\x1b[[C"},
    {"F4", "\x1b[[D"},     {"F5", "\x1b[[E"},     {"F6", "\x1b[17~"},    {"F7", "\x1b[18~"},
    {"F8", "\x1b[19~"},    {"F9", "\x1b[20~"},    {"F10", "\x1b[21~"},   {"F11", "\x1b[23~"},
    {"F12", "\x1b[24~"},   {"F13", "\x1b[25~"},   {"F14", "\x1b[26~"},   {"F15", "\x1b[28~"},
    {"F16", "\x1b[29~"},   {"F17", "\x1b[31~"},   {"F18", "\x1b[32~"},   {"F19", "\x1b[33~"},
    {"F20", "\x1b[34~"},   {nullptr, nullptr},
};

// VT52 is tested first, so it gets its own table whatever the class tests say of it; any emulation
// outside the three groups yields nullptr, which LookupKey treats as an error.
const KEYENTRY* TableFor(int emulation) {
    if (emulation == EMU_VT52) return kVt52Keys;
    if (IsVt100Class(emulation) || IsVt220Class(emulation)) return kVtKeys;
    if (IsLinuxClass(emulation)) return kLinuxKeys;
    return nullptr;
}

}  // namespace

int LookupKey(int emulation, const char* name, char* out, int capacity, bool controls8Bit) {
    const KEYENTRY* entry = TableFor(emulation);
    if (!entry) {
        AssertMsg(0, "FALSE", "vt", __LINE__, "PLAVAN::LookupKey", 0);
        return 0;
    }
    // The table is checked before the arguments, so an emulation without a table raises the
    // assertion even when name or out is null.
    if (!name || !out) return 0;
    for (; entry->name; ++entry)
        if (strcasecmp(entry->name, name) == 0) break;
    // Reaching the empty end entry means no name matched; out has not been touched.
    if (!entry->name) return 0;

    const char* chars = entry->chars;
    // chars[1] is read only after chars[0] proved to be ESC, so even a one-byte entry has its NUL
    // there to compare. Example: "Up" is ESC [ A, three bytes; shortened it needs two.
    const bool shorten = controls8Bit && emulation == EMU_XTERM && chars[0] == '\x1b' && chars[1] == '[';
    // The length counts output bytes without the NUL, so a result of length 2 needs a capacity of
    // at least 3.
    const int length = static_cast<int>(std::strlen(chars)) - (shorten ? 1 : 0);
    // The room is checked before anything is written.
    if (length >= capacity) {
        AssertMsg(0, "(int)strlen(obuf) < obufmax", "vt", __LINE__, "PLAVAN::LookupKey", 0);
        return 0;
    }
    // For ESC [ A: out[0] gets 0x9B and the copy takes 'A' and the NUL from chars + 2, two bytes,
    // leaving out as 0x9B 'A' NUL.
    if (shorten) {
        out[0] = static_cast<char>(0x9B);
        std::memcpy(out + 1, chars + 2, static_cast<std::size_t>(length));  // the NUL included
    } else {
        std::memcpy(out, chars, static_cast<std::size_t>(length) + 1);
    }
    return length;
}

}  // namespace plavan
