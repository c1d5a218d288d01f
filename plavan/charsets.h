// Character-set numbers and the designators that name them in ESC ( x and its relatives, and in
// the "{nrc:" option. Translation through the sets builds on these numbers.
#pragma once

#include <string_view>

namespace plavan {

inline constexpr int CS_NONE = 0;
inline constexpr int CS_ASCII = 1;
inline constexpr int CS_DECSUPPLEMENTAL = 2;
inline constexpr int CS_DECGRAPHICS = 3;
inline constexpr int CS_IBMPC = 15;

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

}  // namespace plavan
