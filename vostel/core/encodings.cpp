// The encodings of BINARY: hexadecimal, Base64, quoted-printable decoding, backslash quoting
// and the scrambling of short secrets. The codecs are table-driven and write straight into the
// result's area, since configuration values and mail bodies pass through them in bulk.
#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "vostel/core/binary.h"
#include "vostel/core/crc.h"
#include "vostel/core/string.h"
#include "vostel/core/strings_detail.h"

using halvo::strings::Check;
using halvo::strings::CheckF;

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr int kMimeLineBytes = 57;  // 76 characters a line

// Two Base64 characters for each 12-bit value.
constexpr auto kBase64Pairs = [] {
    std::array<std::array<char, 2>, 4096> t{};
    for (int v = 0; v < 4096; ++v) t[v] = {kBase64[v >> 6], kBase64[v & 63]};
    return t;
}();

// Decoding classes: 0-63 the value, kSkip for characters between the groups, kPad for "=".
constexpr std::uint8_t kSkip = 0x40;
constexpr std::uint8_t kPad = 0x80;
constexpr auto kBase64Values = [] {
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = kSkip;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kBase64[i])] = static_cast<std::uint8_t>(i);
    t['='] = kPad;
    return t;
}();

// 0-15 for a hexadecimal digit (either case), 0xFF otherwise.
constexpr auto kHexValues = [] {
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = 0xFF;
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<std::uint8_t>(i);
    for (int i = 0; i < 6; ++i) {
        t['a' + i] = static_cast<std::uint8_t>(10 + i);
        t['A' + i] = static_cast<std::uint8_t>(10 + i);
    }
    return t;
}();

constexpr auto kHexPairs = [] {
    std::array<std::array<char, 2>, 256> t{};
    for (int v = 0; v < 256; ++v) t[v] = {kHexDigits[v >> 4], kHexDigits[v & 15]};
    return t;
}();

bool IsHex(unsigned char c) {
    return kHexValues[c] != 0xFF;
}

// Base64 of n bytes into out (4 characters per started group); returns the characters written.
std::size_t EncodeBase64(const unsigned char* in, std::size_t n, char* out) {
    char* o = out;
    std::size_t i = 0;
    // Six bytes give two 24-bit groups, four table lookups and one 8-byte store.
    for (; i + 6 <= n; i += 6, o += 8) {
        const std::uint32_t a = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        const std::uint32_t b =
            (std::uint32_t{in[i + 3]} << 16) | (std::uint32_t{in[i + 4]} << 8) | in[i + 5];
        char group[8];
        std::memcpy(group, kBase64Pairs[a >> 12].data(), 2);
        std::memcpy(group + 2, kBase64Pairs[a & 0xFFF].data(), 2);
        std::memcpy(group + 4, kBase64Pairs[b >> 12].data(), 2);
        std::memcpy(group + 6, kBase64Pairs[b & 0xFFF].data(), 2);
        std::memcpy(o, group, 8);
    }
    for (; i + 3 <= n; i += 3, o += 4) {
        const std::uint32_t a = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        std::memcpy(o, kBase64Pairs[a >> 12].data(), 2);
        std::memcpy(o + 2, kBase64Pairs[a & 0xFFF].data(), 2);
    }
    if (i < n) {
        const std::uint32_t a =
            (std::uint32_t{in[i]} << 16) | (i + 1 < n ? std::uint32_t{in[i + 1]} << 8 : 0);
        o[0] = kBase64[a >> 18];
        o[1] = kBase64[(a >> 12) & 63];
        o[2] = i + 1 < n ? kBase64[(a >> 6) & 63] : '=';
        o[3] = '=';
        o += 4;
    }
    return static_cast<std::size_t>(o - out);
}

// Base64 decoding tables for the group fast path: each character's six bits already shifted to
// their place in the 24-bit group, kBadGroup for anything else, so one OR tells a clean group.
constexpr std::uint32_t kBadGroup = 0x01000000;
constexpr auto MakeShifted(int shift) {
    std::array<std::uint32_t, 256> t{};
    for (int c = 0; c < 256; ++c) {
        const std::uint8_t v = kBase64Values[c];
        t[c] = v < 64 ? std::uint32_t{v} << shift : kBadGroup;
    }
    return t;
}
constexpr auto kShift18 = MakeShifted(18);
constexpr auto kShift12 = MakeShifted(12);
constexpr auto kShift6 = MakeShifted(6);
constexpr auto kShift0 = MakeShifted(0);

inline std::uint32_t Group(const unsigned char* p) {
    return kShift18[p[0]] | kShift12[p[1]] | kShift6[p[2]] | kShift0[p[3]];
}

// Writes the bytes of two 24-bit groups, first byte first, as one 8-byte store.
inline void StoreSix(char* o, std::uint32_t a, std::uint32_t b) {
    std::uint64_t word = (std::uint64_t{a} << 40) | (std::uint64_t{b} << 16);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    std::memcpy(o, &word, 8);
}

// Base64 decoding of n characters into out, which must have room for 3 * (n / 4) + 4 bytes;
// returns the count.
std::size_t DecodeBase64(const unsigned char* in, std::size_t n, char* out) {
    char* o = out;
    std::uint32_t acc = 0;
    int count = 0;
    std::size_t i = 0;
    while (i < n) {
        if (count == 0) {
            // Whole groups of four alphabet characters: the common case between line breaks.
            // Two groups make six bytes, stored as one 8-byte word; the two spare bytes are
            // overwritten by the next store or lie in the slack behind the result.
            while (i + 8 <= n) {
                const std::uint32_t a = Group(in + i), b = Group(in + i + 4);
                if (((a | b) & kBadGroup) != 0) break;
                StoreSix(o, a, b);
                o += 6;
                i += 8;
            }
            if (i >= n) break;
        }
        const std::uint32_t v = kBase64Values[in[i++]];
        if (v < 64) {
            acc = (acc << 6) | v;
            if (++count == 4) {
                *o++ = static_cast<char>(acc >> 16);
                *o++ = static_cast<char>(acc >> 8);
                *o++ = static_cast<char>(acc);
                acc = 0;
                count = 0;
            }
        } else if (v == kPad) {
            // The padding ends the text; the bytes its group completed come out.
            if (count == 2) {
                *o++ = static_cast<char>(acc >> 4);
            } else if (count == 3) {
                *o++ = static_cast<char>(acc >> 10);
                *o++ = static_cast<char>(acc >> 2);
            }
            break;
        }
    }
    return static_cast<std::size_t>(o - out);
}

const unsigned char* Bytes(const BINARY& b) {
    return reinterpret_cast<const unsigned char*>(b.Buffer != nullptr ? b.Buffer : "");
}

// The key text of the scrambling. The password template's conversions are paired with the
// arguments in order; where a conversion does not fit its argument (the original handed texts to
// %o and %i and a number to %27s), the argument's text is written in the conversion's place with
// its field width, and %49p shows its number as a pointer of the original 32-bit platform.
std::string ShuffleKey(const char* password, int n) {
    const int front = 99 - n % 100;
    const int back = n % 100;
    char text[128];
    if (password == nullptr) {
        std::snprintf(text, sizeof text, "^[%02d]\\Qv\tzk/(%02d)$", front, back);
        return text;
    }
    CRC crc;
    crc.UpdateCrc(password, -1);
    const BINARY pw(password, static_cast<int>(std::strlen(password)));
    const STRING mime = pw.AsMime(0);
    char pointer[16];
    std::snprintf(pointer, sizeof pointer, "%08X", static_cast<unsigned>(front));
    std::snprintf(text, sizeof text, "^[%49s]\r%lx\nGkcmh\\%sk(%27d)$", pointer, crc.Value(), mime.CStr(),
                  back);
    return text;  // at most 127 characters, as the original's area allowed
}

// The bit swaps of the scrambling; each is its own inverse.
unsigned char SwapBits(unsigned char c, std::size_t i) {
    if (i % 2 == 0) return static_cast<unsigned char>(((c & 0x55) << 1) | ((c & 0xAA) >> 1));
    return static_cast<unsigned char>(((c & 0x33) << 2) | ((c & 0xCC) >> 2));
}

}  // namespace

STRING BINARY::AsHex() const {
    STRING out;
    const int n = Length();
    if (!Check(n <= (INT_MAX - 2) / 2, "size<=INT_MAX", __LINE__)) return out;
    char* o = out.Make(2 * n) ? out.Buffer : nullptr;
    if (o == nullptr) return out;
    const unsigned char* in = Bytes(*this);
    for (int i = 0; i < n; ++i, o += 2) std::memcpy(o, kHexPairs[in[i]].data(), 2);
    return out;
}

BINARY BINARY::UnHex() const {
    // A pair that is not hexadecimal reads as far as its digits go, like "%2x": "4g" gives 4,
    // "g4" gives 0.
    BINARY out;
    const int n = Length() / 2;
    char* o = out.Make(n) ? out.Buffer : nullptr;
    if (o == nullptr) return out;
    const unsigned char* in = Bytes(*this);
    int i = 0;
    // Eight clean pairs at a time; a block with a stray character is done again pair by pair.
    for (; i + 8 <= n; i += 8) {
        unsigned bad = 0;
        for (int j = i; j < i + 8; ++j) {
            const unsigned hi = kHexValues[in[2 * j]], lo = kHexValues[in[2 * j + 1]];
            bad |= hi | lo;
            o[j] = static_cast<char>((hi << 4) | lo);
        }
        if ((bad & 0xF0) != 0) break;
    }
    for (; i < n; ++i) {
        const unsigned hi = kHexValues[in[2 * i]], lo = kHexValues[in[2 * i + 1]];
        o[i] = static_cast<char>(hi == 0xFF ? 0 : (lo == 0xFF ? hi : hi * 16 + lo));
    }
    return out;
}

STRING BINARY::AsMime(int lineBreaks) const {
    STRING out;
    const long long n = Length();
    const long long groups = (n + 2) / 3;
    const long long lines = lineBreaks != 0 ? (n + kMimeLineBytes - 1) / kMimeLineBytes : 0;
    const long long size = 4 * groups + 2 * lines;
    if (!Check(size <= INT_MAX - 2, "size<=INT_MAX", __LINE__)) return out;
    char* o = out.Make(static_cast<int>(size)) ? out.Buffer : nullptr;
    if (o == nullptr) return out;
    const unsigned char* in = Bytes(*this);
    if (lineBreaks == 0) {
        EncodeBase64(in, static_cast<std::size_t>(n), o);
        return out;
    }
    for (long long done = 0; done < n; done += kMimeLineBytes) {
        o += EncodeBase64(in + done, static_cast<std::size_t>(std::min<long long>(kMimeLineBytes, n - done)),
                          o);
        *o++ = '\r';
        *o++ = '\n';
    }
    return out;
}

STRING BINARY::UnMime() const {
    STRING out;
    const int n = Length();
    char* o = out.Make(n / 4 * 3 + 4) ? out.Buffer : nullptr;
    if (o == nullptr) return out;
    out.Cut(static_cast<int>(DecodeBase64(Bytes(*this), static_cast<std::size_t>(n), o)));
    return out;
}

STRING BINARY::UnMimeQuotedPrintable() const {
    STRING out;
    const int n = Length();
    char* o = out.Make(n) ? out.Buffer : nullptr;
    if (o == nullptr) return out;
    const unsigned char* in = Bytes(*this);
    char* start = o;
    for (int i = 0; i < n; ++i) {
        if (in[i] == '=') {
            if (i + 1 < n && in[i + 1] == '\n') {
                ++i;
                continue;
            }
            if (i + 2 < n && in[i + 1] == '\r' && in[i + 2] == '\n') {
                i += 2;
                continue;
            }
            if (i + 2 < n && IsHex(in[i + 1]) && IsHex(in[i + 2])) {
                *o++ = static_cast<char>(kHexValues[in[i + 1]] * 16 + kHexValues[in[i + 2]]);
                i += 2;
                continue;
            }
        }
        *o++ = static_cast<char>(in[i]);
    }
    out.Cut(static_cast<int>(o - start));
    return out;
}

STRING BINARY::Quoted(const char* extra) const {
    std::array<bool, 256> hexed{};
    for (int c = 0; c < 256; ++c) hexed[c] = c < 0x20 || c > 0x7F;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(NULLCHECK(extra, "Quoted extra"));
         *p; ++p) {
        hexed[*p] = true;
    }
    STRING out;
    const long long n = Length();
    if (!Check(4 * n <= INT_MAX - 2, "size<=INT_MAX", __LINE__)) return out;
    char* o = out.Make(static_cast<int>(4 * n)) ? out.Buffer : nullptr;
    if (o == nullptr) return out;
    char* start = o;
    const unsigned char* in = Bytes(*this);
    for (long long i = 0; i < n; ++i) {
        const unsigned char c = in[i];
        char escape = 0;
        switch (c) {
            case '\\':
                escape = '\\';
                break;
            case 0:
                escape = '0';
                break;
            case '\t':
                escape = 't';
                break;
            case '\n':
                escape = 'n';
                break;
            case '\r':
                escape = 'r';
                break;
            case 0x1A:
                escape = 'z';
                break;
            default:
                break;
        }
        if (escape != 0) {
            *o++ = '\\';
            *o++ = escape;
        } else if (hexed[c]) {
            *o++ = '\\';
            *o++ = 'x';
            std::memcpy(o, kHexPairs[c].data(), 2);
            o += 2;
        } else {
            *o++ = static_cast<char>(c);
        }
    }
    out.Cut(static_cast<int>(o - start));
    return out;
}

BINARY BINARY::UnQuoted(int lenient) const {
    BINARY out;
    const int n = Length();
    char* o = out.Make(n) ? out.Buffer : nullptr;
    if (o == nullptr) return out;
    char* start = o;
    const unsigned char* in = Bytes(*this);
    for (int i = 0; i < n; ++i) {
        if (in[i] != '\\') {
            *o++ = static_cast<char>(in[i]);
            continue;
        }
        // The escape character; a backslash at the very end has none.
        const int c = i + 1 < n ? in[i + 1] : -1;
        char plain = 0;
        switch (c) {
            case '\\':
                plain = '\\';
                break;
            case '0':
                plain = 0;
                break;
            case 't':
                plain = '\t';
                break;
            case 'n':
                plain = '\n';
                break;
            case 'r':
                plain = '\r';
                break;
            case 'z':
                plain = 0x1A;
                break;
            case 'x': {
                const bool d0 = i + 2 < n && IsHex(in[i + 2]);
                const bool d1 = d0 && i + 3 < n && IsHex(in[i + 3]);
                if (d0 && d1) {
                    *o++ = static_cast<char>(kHexValues[in[i + 2]] * 16 + kHexValues[in[i + 3]]);
                    i += 3;
                    continue;
                }
                // A broken "\x" escape is kept like an unknown one, and its digits are read again.
                Check(d0, "isxdigit(xdigit[0])", __LINE__);
                if (d0) Check(d1, "isxdigit(xdigit[1])", __LINE__);
                if (lenient != 0) *o++ = '\\';
                *o++ = 'x';
                ++i;
                continue;
            }
            default:
                if (lenient != 0) {
                    *o++ = '\\';
                } else {
                    CheckF(false, "FALSE", __LINE__, "%s", NULLCHECK(Buffer, "UnQuoted"));
                }
                if (c >= 0) *o++ = static_cast<char>(c);
                ++i;
                continue;
        }
        *o++ = plain;
        ++i;
    }
    out.Cut(static_cast<int>(o - start));
    return out;
}

STRING BINARY::AsShuffle(const char* password) const {
    const int n = Length();
    BINARY data(reinterpret_cast<const char*>(Bytes(*this)), n);
    const std::string key = ShuffleKey(password, n);
    const std::size_t k = key.size();
    unsigned char* d = reinterpret_cast<unsigned char*>(data.Buffer);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        d[i] = static_cast<unsigned char>(SwapBits(d[i], i) ^ static_cast<unsigned char>(key[i % k]) ^
                                          ((i % 16) * 4));
    }
    return data.AsMime(0);
}

BINARY BINARY::UnShuffle(const char* password) const {
    BINARY data = UnMime();
    const int n = data.Length();
    const std::string key = ShuffleKey(password, n);
    const std::size_t k = key.size();
    unsigned char* d = reinterpret_cast<unsigned char*>(data.Buffer);
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        d[i] = SwapBits(
            static_cast<unsigned char>(d[i] ^ static_cast<unsigned char>(key[i % k]) ^ ((i % 16) * 4)), i);
    }
    return data;
}
