// The order of HASH keys: byte by byte on the lower-case forms, up to the terminating zero, as the
// run-time library's _stricmp compares (so "_" sorts before letters). A key also carries its first
// eight folded bytes as one number, so most comparisons in sorts and searches never leave the
// table's own array.
#pragma once

#include <array>
#include <cstdint>

namespace halvo::stores {

inline constexpr auto kFolded = [] {
    std::array<unsigned char, 256> t{};
    for (int c = 0; c < 256; ++c)
        t[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
    return t;
}();

// _stricmp on zero-terminated texts: <0, 0 or >0.
inline int CompareKeyText(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    for (;; ++x, ++y) {
        const int cx = kFolded[*x], cy = kFolded[*y];
        if (cx != cy || cx == 0) return cx - cy;
    }
}

// The first eight folded bytes, big-endian, zero-padded behind the terminator: comparing two
// prefixes as numbers gives the order of those bytes.
inline std::uint64_t KeyPrefix(const char* key) {
    std::uint64_t p = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(key);
    for (int i = 0; i < 8; ++i) {
        const unsigned char c = kFolded[s[i]];
        if (c == 0) return i == 0 ? 0 : p << (8 * (8 - i));
        p = (p << 8) | c;
    }
    return p;
}

// Full comparison of two keys with their prefixes.
inline int CompareKeys(std::uint64_t pa, const char* a, std::uint64_t pb, const char* b) {
    if (pa != pb) return pa < pb ? -1 : 1;
    // Equal prefixes that hold the terminator are equal keys; otherwise the rest decides.
    if ((pa & 0xFF) == 0) return 0;
    return CompareKeyText(a + 8, b + 8);
}

}  // namespace halvo::stores
