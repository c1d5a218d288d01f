// Small helpers for the BINARY and STRING tests: the bytes of a buffer as std::string, and
// readable gtest output for the library's types.
#pragma once

#include <ostream>
#include <string>

#include "vostel/core/string.h"

inline std::string Bytes(const BINARY& b) {
    return b.IsNull() ? std::string() : std::string(b.Buffer, b.StrLen);
}

inline void PrintTo(const BINARY& b, std::ostream* os) {
    if (b.IsNull())
        *os << "<null>";
    else
        *os << '"' << Bytes(b) << '"';
}
inline void PrintTo(const STRING& s, std::ostream* os) {
    PrintTo(static_cast<const BINARY&>(s), os);
}

// Counts how often the area of a growing buffer is replaced.
struct GrowthCounter {
    int last = 0;
    int reallocations = 0;
    void See(const BINARY& b) {
        if (last != 0 && b.BufLen != last) ++reallocations;
        last = b.BufLen;
    }
};
