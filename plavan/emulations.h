// The emulations the module knows, by number: display names, terminal-type answers, option pages,
// and the classes that decide how each behaves. Numbers are those of options strings and of the
// session record.
#pragma once

#include <array>
#include <string_view>

namespace plavan {

inline constexpr int EMU_VT102 = 2;
inline constexpr int EMU_VT220 = 3;
inline constexpr int EMU_VT52 = 4;
inline constexpr int EMU_VT100 = 5;
inline constexpr int EMU_LINUX = 13;
inline constexpr int EMU_SUNCDE = 14;
inline constexpr int EMU_SNI97801 = 15;
inline constexpr int EMU_XTERM = 18;

struct EMULATION {
    int number;
    std::string_view name;
    std::string_view termType;
    int optionsPage;  // dialog resource of the options page
};

// In the order emu_Intro lists them; xterm is handled everywhere but not offered.
inline constexpr std::array<EMULATION, 8> kEmulations{{
    {EMU_VT102, "VT102", "vt102", 2000},
    {EMU_VT100, "VT100", "vt100", 2001},
    {EMU_VT220, "VT220", "vt220", 2002},
    {EMU_VT52, "VT52", "vt52", 2003},
    {EMU_SUNCDE, "Sun CDE", "dtterm", 2004},
    {EMU_LINUX, "Linux", "linux", 2005},
    {EMU_SNI97801, "SNI97801", "97801", 2006},
    {EMU_XTERM, "xterm", "xterm", 2007},
}};
inline constexpr int kOfferedEmulations = 7;

constexpr const EMULATION* FindEmulation(int number) {
    for (const EMULATION& e : kEmulations)
        if (e.number == number) return &e;
    return nullptr;
}

constexpr std::string_view EmulationName(int number) {
    const EMULATION* e = FindEmulation(number);
    return e ? e->name : "#ERROR#";
}

constexpr std::string_view TerminalType(int number) {
    const EMULATION* e = FindEmulation(number);
    return e ? e->termType : "unknown";
}

constexpr bool IsVt100Class(int n) {
    return n == EMU_VT102 || n == EMU_VT100;
}
constexpr bool IsVt220Class(int n) {
    return n == EMU_VT220 || n == EMU_SUNCDE || n == EMU_SNI97801;
}
constexpr bool IsLinuxClass(int n) {
    return n == EMU_LINUX || n == EMU_XTERM;
}
constexpr bool IsAnsi(int n) {
    return n != EMU_VT52;
}

}  // namespace plavan
