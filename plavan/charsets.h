// Character-set numbers, the designators that name them in ESC ( x and its relatives and in the
// "{nrc:" option, and the constant tables of the sets: national replacements, the two line-drawing
// sets and the Latin-to-PC table for typed characters.
#pragma once

#include <array>
#include <string_view>

namespace plavan {

inline constexpr int CS_NONE = 0;
inline constexpr int CS_ASCII = 1;
inline constexpr int CS_DECSUPPLEMENTAL = 2;
inline constexpr int CS_DECGRAPHICS = 3;
inline constexpr int CS_BRITISH = 4;
inline constexpr int CS_SWISS = 14;
inline constexpr int CS_IBMPC = 15;
inline constexpr int CS_COUNT = 16;

// Position n holds the designators of set n; a blank means none.
inline constexpr std::string_view kPrimaryDesignators = " B<0A4CRQKYEZH=";
inline constexpr std::string_view kAlternateDesignators = " 1 2  5    6 7 ";

// The set a designator names, or -1 when it names none.
constexpr int CharsetByDesignator(int designator) {
    if (designator == ' ' || designator <= 0 || designator > 0x7F) return -1;
    for (std::size_t n = 0; n < kPrimaryDesignators.size(); ++n)
        if (kPrimaryDesignators[n] == designator || kAlternateDesignators[n] == designator)
            return static_cast<int>(n);
    return -1;
}

constexpr bool IsNationalSet(int set) {
    return set >= CS_BRITISH && set <= CS_SWISS;
}

// The eleven 7-bit characters a national set replaces, and each set's bytes for them (code page
// 1252), in the same order.
inline constexpr std::string_view kNationalPlaces = "#@[\\]^`{|}~";
// clang-format off
inline constexpr std::array<std::array<unsigned char, 11>, 11> kNationalRows{{
    {0xA3, 0x40, 0x5B, 0x5C, 0x5D, 0x5E, 0x91, 0x7B, 0x7C, 0x7D, 0x7E},  // British
    {0xA3, 0xBE, 0xEF, 0xBD, 0x7C, 0x88, 0x91, 0xA8, 0x66, 0xBC, 0x92},  // Dutch
    {0x23, 0x40, 0xC4, 0xD6, 0xC5, 0xDC, 0xE9, 0xE4, 0xF6, 0xE5, 0xFC},  // Finnish
    {0xA3, 0xE0, 0xB0, 0xE7, 0xA7, 0x88, 0x60, 0xE9, 0xF9, 0xE8, 0xA8},  // French
    {0x23, 0xE0, 0xE2, 0xE7, 0xEA, 0xEE, 0xF4, 0xE9, 0xF9, 0xE8, 0xFB},  // French Canadian
    {0x23, 0xA7, 0xC4, 0xD6, 0xDC, 0x88, 0x60, 0xE4, 0xF6, 0xFC, 0xDF},  // German
    {0xA3, 0xA7, 0xBA, 0xE7, 0xE9, 0x88, 0xF9, 0xE0, 0xF2, 0xE8, 0xEC},  // Italian
    {0x23, 0xC4, 0xC6, 0xD8, 0xC5, 0xDC, 0xE4, 0xE6, 0xF8, 0xE5, 0xFC},  // Norwegian/Danish
    {0xA3, 0xA7, 0xA1, 0xD1, 0xBF, 0x88, 0x60, 0xBA, 0xF1, 0xE7, 0x98},  // Spanish
    {0x23, 0xC9, 0xC4, 0xD6, 0xC5, 0xDC, 0xE9, 0xE4, 0xF6, 0xE5, 0xFC},  // Swedish
    {0xF9, 0xE0, 0xE9, 0xE7, 0xEA, 0xEE, 0xF4, 0xE4, 0xF6, 0xFC, 0xFB},  // Swiss
}};

// Line drawing of every emulation but SNI97801: 7-bit values 0x5F-0x7E, as bytes of code page 437.
inline constexpr std::array<unsigned char, 32> kDecGraphics{{
    0x20, 0x04, 0xB0, 0xFE, 0xFE, 0xFE, 0xFE, 0xF8, 0xF1, 0x14, 0xFE, 0xD9, 0xBF, 0xDA, 0xC0, 0xC5,
    0xC4, 0xC4, 0xC4, 0xC4, 0xC4, 0xC3, 0xB4, 0xC1, 0xC2, 0xB3, 0xF3, 0xF2, 0xE3, 0xD8, 0x9C, 0xF9,
}};

// Line drawing of SNI97801: 7-bit values 0x60-0x7F (0x40-0x5F as the value 0x20 higher), code page 437.
inline constexpr std::array<unsigned char, 32> kSniGraphics{{
    0xB3, 0xC4, 0xDA, 0xBF, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1, 0xC5, 0xAF, 0xAE, 0xB3, 0xB3, 0xB3,
    0xB3, 0xE9, 0xDA, 0xBF, 0xC0, 0xD9, 0xC3, 0xB4, 0xC2, 0xC1, 0xC5, 0xC5, 0xB0, 0xB0, 0xB1, 0xB2,
}};

// Latin-1 0xA0-0xFF as bytes of code page 850 (0x20 where it has none), for typed characters.
inline constexpr std::array<unsigned char, 96> kLatinToPc{{
    0x20, 0xAD, 0xBD, 0x9C, 0x20, 0xBE, 0x20, 0x15, 0x0F, 0xB8, 0xA6, 0xAE, 0x20, 0x20, 0x20, 0x20,
    0xF8, 0xF1, 0xFD, 0xFC, 0x20, 0xE6, 0xF4, 0xFA, 0x20, 0xFB, 0xA7, 0xAF, 0xAC, 0xAB, 0x20, 0xA8,
    0xB7, 0xB5, 0xB6, 0xC7, 0x8E, 0x8F, 0x92, 0x87, 0xD4, 0x90, 0xD2, 0xD3, 0xDE, 0xD6, 0xD7, 0xD8,
    0x20, 0xA5, 0xE3, 0xE0, 0xE2, 0xE5, 0x99, 0xFE, 0x9D, 0xEB, 0xE9, 0xEA, 0x9A, 0x98, 0x20, 0xE1,
    0x85, 0xA0, 0x83, 0xC6, 0x84, 0xF8, 0x91, 0x80, 0x8A, 0x82, 0x88, 0x89, 0x8D, 0xA1, 0x8C, 0x8B,
    0x20, 0xA4, 0x95, 0xA2, 0x93, 0xE4, 0x94, 0xFE, 0x9B, 0x97, 0xA3, 0x96, 0x81, 0x98, 0x20, 0x20,
}};
// clang-format on

// The replacement row of a national set, or null for any other set.
constexpr const std::array<unsigned char, 11>* NationalRow(int set) {
    return IsNationalSet(set) ? &kNationalRows[static_cast<std::size_t>(set - CS_BRITISH)] : nullptr;
}

// One received character (its low byte) through a set; bit 7 says whether it came through GR.
// The result is a byte in the set's code page (CharsetCodePage).
constexpr unsigned char TranslateByte(int set, unsigned char c, bool sni) {
    const unsigned char v = c & 0x7F;
    switch (set) {
        case CS_ASCII:
        case CS_IBMPC:
            return c;
        case CS_DECSUPPLEMENTAL:
            return v >= 0x14 ? static_cast<unsigned char>(v | 0x80) : c;
        case CS_DECGRAPHICS:
            if (sni) {
                if (v >= 0x40) return kSniGraphics[static_cast<std::size_t>((v | 0x20) - 0x60)];
                return c;
            }
            if (v >= 0x5F && v <= 0x7E) return kDecGraphics[static_cast<std::size_t>(v - 0x5F)];
            return c;
        default:
            if (const auto* row = NationalRow(set)) {
                const std::size_t place = kNationalPlaces.find(static_cast<char>(v));
                if (place != std::string_view::npos) return (*row)[place];
            }
            return v;
    }
}

// The code page a set's bytes are shown in; 0 stands for the session's code page.
constexpr int CharsetCodePage(int set, int sessionCodePage) {
    switch (set) {
        case CS_NONE:
        case CS_ASCII:
            return 0;
        case CS_DECSUPPLEMENTAL:
            return sessionCodePage == 437 ? 1252 : 0;
        case CS_DECGRAPHICS:
        case CS_IBMPC:
            return 437;
        default:
            return 1252;
    }
}

// A typed character (code page 1252) back to the 7-bit character a national set shows it for.
// Some rows hold plain letters (Dutch shows "|" as "f"); a typed letter is still that letter.
constexpr int TranslateTypedChar(int set, int c) {
    if (c < 0x80 && kNationalPlaces.find(static_cast<char>(c)) == std::string_view::npos) return c;
    if (const auto* row = NationalRow(set))
        for (std::size_t i = 0; i < row->size(); ++i)
            if ((*row)[i] == c) return kNationalPlaces[i];
    return c;
}

}  // namespace plavan
