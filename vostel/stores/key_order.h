// The order of HASH keys: byte by byte on the lower-case forms, up to the terminating zero, as the
// run-time library's _stricmp compares (so "_" sorts before letters). A key also carries its first
// sixteen folded bytes as two numbers, so most comparisons in sorts and searches never leave the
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

// Eight folded bytes, big-endian, zero-padded behind the terminator: comparing two such numbers
// gives the order of those bytes.
inline std::uint64_t FoldedWord(const char* text) {
    std::uint64_t p = 0;
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    for (int i = 0; i < 8; ++i) {
        const unsigned char c = kFolded[s[i]];
        if (c == 0) return i == 0 ? 0 : p << (8 * (8 - i));
        p = (p << 8) | c;
    }
    return p;
}

// The first sixteen folded bytes of a key.
struct KeyHead {
    std::uint64_t first = 0;
    std::uint64_t second = 0;  // 0 when the key ends within the first eight bytes

    static KeyHead Of(const char* key) {
        KeyHead h;
        h.first = FoldedWord(key);
        if ((h.first & 0xFF) != 0) h.second = FoldedWord(key + 8);
        return h;
    }
};

// Full comparison of two keys with their heads.
inline int CompareKeys(const KeyHead& ha, const char* a, const KeyHead& hb, const char* b) {
    if (ha.first != hb.first) return ha.first < hb.first ? -1 : 1;
    if (ha.second != hb.second) return ha.second < hb.second ? -1 : 1;
    // Equal heads that hold the terminator are equal keys; otherwise the rest decides.
    if ((ha.first & 0xFF) == 0 || (ha.second & 0xFF) == 0) return 0;
    return CompareKeyText(a + 16, b + 16);
}

}  // namespace halvo::stores
