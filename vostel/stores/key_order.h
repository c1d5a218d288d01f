// The order of HASH keys: byte by byte on the lower-case forms, up to the end of the key or a zero
// byte in it, as the run-time library's _stricmp compares (so "_" sorts before letters). A key also
// carries its first sixteen folded bytes as two numbers, so most comparisons in sorts and
// searches never leave the caller's own array.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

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

// _stricmp on keys given by extent, from byte `from` on; the end of a key reads as a zero byte.
inline int CompareKeyView(std::string_view a, std::string_view b, std::size_t from = 0) {
    for (std::size_t i = from;; ++i) {
        const int cx = i < a.size() ? kFolded[static_cast<unsigned char>(a[i])] : 0;
        const int cy = i < b.size() ? kFolded[static_cast<unsigned char>(b[i])] : 0;
        if (cx != cy || cx == 0) return cx - cy;
    }
}

// Eight folded bytes of key from `from` on, big-endian, zero-padded behind the key's end:
// comparing two such numbers gives the order of those bytes.
inline std::uint64_t FoldedWord(std::string_view key, std::size_t from) {
    std::uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        const unsigned char c =
            from + i < key.size() ? kFolded[static_cast<unsigned char>(key[from + i])] : 0;
        if (c == 0) return i == 0 ? 0 : p << (8 * (8 - i));
        p = (p << 8) | c;
    }
    return p;
}

// The first sixteen folded bytes of a key.
struct KeyHead {
    std::uint64_t first = 0;
    std::uint64_t second = 0;  // 0 when the key ends within the first eight bytes

    static KeyHead Of(std::string_view key) {
        KeyHead h;
        h.first = FoldedWord(key, 0);
        if ((h.first & 0xFF) != 0) h.second = FoldedWord(key, 8);
        return h;
    }
    // Equal heads that hold the key's end are equal keys.
    bool Whole() const { return (first & 0xFF) == 0 || (second & 0xFF) == 0; }
};

// Full comparison of two keys with their heads.
inline int CompareKeys(const KeyHead& ha, std::string_view a, const KeyHead& hb, std::string_view b) {
    if (ha.first != hb.first) return ha.first < hb.first ? -1 : 1;
    if (ha.second != hb.second) return ha.second < hb.second ? -1 : 1;
    return ha.Whole() ? 0 : CompareKeyView(a, b, 16);
}

// A key's head and its position in the caller's array.
struct KeySlot {
    KeyHead head;
    std::uint32_t index;
};

// Sorts records that carry a key head and a position (`head`, `index`) by key; equal keys keep
// the order of their positions, so the result is that of a stable sort, without the stable
// sort's buffer. keyOf(record) gives the key's text; it is asked for only when two heads tie.
template <class Record, class KeyOf>
void SortByKey(std::vector<Record>& records, KeyOf keyOf) {
    std::sort(records.begin(), records.end(), [&keyOf](const Record& a, const Record& b) {
        if (a.head.first != b.head.first) return a.head.first < b.head.first;
        if (a.head.second != b.head.second) return a.head.second < b.head.second;
        if (!a.head.Whole()) {
            const int c = CompareKeyView(keyOf(a), keyOf(b), 16);
            if (c != 0) return c < 0;
        }
        return a.index < b.index;
    });
}

}  // namespace halvo::stores
