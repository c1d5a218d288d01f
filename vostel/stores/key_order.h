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

namespace detail {

// Byte `depth` (0..15) of a folded key head.
inline unsigned HeadByte(const KeyHead& h, int depth) {
    const std::uint64_t word = depth < 8 ? h.first : h.second;
    return static_cast<unsigned>(word >> (56 - 8 * (depth & 7))) & 0xFF;
}

// Sorts [begin, end), whose heads agree on their first `depth` bytes: most-significant-byte
// radix passes in place over the heads (a pass over records that all share the next byte only
// counts), handing small ranges and ranges whose heads are used up to the comparison sort.
template <class Record, class Less>
void RadixSortHeads(Record* begin, Record* end, int depth, const Less& less) {
    constexpr std::ptrdiff_t kSmall = 48;
    while (end - begin > kSmall && depth < 16) {
        std::array<std::size_t, 256> count{};
        for (const Record* r = begin; r != end; ++r) ++count[HeadByte(r->head, depth)];
        const auto n = static_cast<std::size_t>(end - begin);
        if (count[HeadByte(begin->head, depth)] == n) {
            // One bucket: nothing to move. A zero byte means every key here ended: equal keys.
            if (HeadByte(begin->head, depth) == 0) break;
            ++depth;
            continue;
        }
        std::array<std::size_t, 256> next;  // each bucket's next free place
        for (std::size_t b = 0, at = 0; b < 256; at += count[b], ++b) next[b] = at;
        // Each record goes straight to its bucket's next free place, taking the record there
        // along to its own place in turn.
        for (std::size_t b = 0, at = 0; b < 256; at += count[b], ++b) {
            const std::size_t bucketEnd = at + count[b];
            while (next[b] < bucketEnd) {
                Record carried = std::move(begin[next[b]]);
                unsigned d = HeadByte(carried.head, depth);
                while (d != b) {
                    std::swap(carried, begin[next[d]++]);
                    d = HeadByte(carried.head, depth);
                }
                begin[next[b]++] = std::move(carried);
            }
        }
        for (std::size_t b = 1, at = count[0]; b < 256; at += count[b], ++b)
            if (count[b] > 1) RadixSortHeads(begin + at, begin + at + count[b], depth + 1, less);
        // Bucket 0: keys that end here, all equal; only their positions are left to order.
        end = begin + count[0];
        depth = 16;
    }
    std::sort(begin, end, less);
}

}  // namespace detail

// Sorts records that carry a key head and a position (`head`, `index`) by key; equal keys keep
// the order of their positions, so the result is that of a stable sort, without the stable
// sort's buffer. keyOf(record) gives the key's text; it is asked for only when two heads tie.
template <class Record, class KeyOf>
void SortByKey(std::vector<Record>& records, KeyOf keyOf) {
    const auto less = [&keyOf](const Record& a, const Record& b) {
        if (a.head.first != b.head.first) return a.head.first < b.head.first;
        if (a.head.second != b.head.second) return a.head.second < b.head.second;
        if (!a.head.Whole()) {
            const int c = CompareKeyView(keyOf(a), keyOf(b), 16);
            if (c != 0) return c < 0;
        }
        return a.index < b.index;
    };
    detail::RadixSortHeads(records.data(), records.data() + records.size(), 0, less);
}

}  // namespace halvo::stores
