/*
 * Decodes UTF-8 into 16-bit characters and watches the byte stream for CSI ? 2004 h and l. Decode
 * keeps an unfinished sequence in partial_, missing_ and length_ between calls, so a sequence
 * split across reads is completed by the next call; with nothing pending, an all-ASCII read is
 * passed back untouched. PasteModeWatch::Scan keeps the last bytes of each read in tail_ and scans
 * them joined to the start of the next read, so a request split between reads is still found.
 */
#include "host/term/utf8_decoder.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace halvoterm {

namespace {

bool AllAscii(const char* p, std::size_t n) {
    std::size_t i = 0;
#if defined(__SSE2__)
    // movemask collects the top bit of each of 16 bytes, so a nonzero value means some byte is
    // 0x80 or above; the last bytes are checked one at a time.
    for (; i + 16 <= n; i += 16)
        if (_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))) return false;
#endif
    for (; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    return true;
}

constexpr char16_t kReplacement = 0xFFFD;

}  // namespace

bool Utf8Decoder::Decode(std::string_view bytes, std::u16string& out) {
    if (missing_ == 0 && AllAscii(bytes.data(), bytes.size())) return false;
    out.clear();
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (missing_ > 0) {
            if ((b & 0xC0) == 0x80) {
                partial_ = (partial_ << 6) | (b & 0x3F);
                if (--missing_ == 0) {
                    // For example, E0 80 AF gives partial_ = 0x2F, below 0x800, so it is overlong;
                    // a four-byte sequence above 0xFFFF is replaced by the check that follows.
                    const bool overlong =
                        (length_ == 2 && partial_ < 0x80) || (length_ == 3 && partial_ < 0x800);
                    const bool surrogate = partial_ >= 0xD800 && partial_ <= 0xDFFF;
                    out += overlong || surrogate || partial_ > 0xFFFF ? kReplacement
                                                                      : static_cast<char16_t>(partial_);
                }
                continue;
            }
            // A sequence cut short: its bytes are one bad character, this byte starts afresh.
            out += kReplacement;
            missing_ = 0;
        }
        if (b < 0x80) {
            out += static_cast<char16_t>(b);
        } else if (b >= 0xC2 && b <= 0xDF) {
            partial_ = b & 0x1F, missing_ = 1, length_ = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            partial_ = b & 0x0F, missing_ = 2, length_ = 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            partial_ = b & 0x07, missing_ = 3, length_ = 4;
        } else {
            out += kReplacement;
        }
    }
    return true;
}

void PasteModeWatch::Scan(std::string_view bytes) {
    static constexpr std::string_view kRequest = "\x1b[?2004";
    // The tail joins the start of this read, so that a request split between reads is found.
    const std::size_t head = std::min(bytes.size(), kRequest.size());
    std::string joined = tail_;
    joined.append(bytes.substr(0, head));
    const auto look = [&](std::string_view text) {
        for (std::size_t at = text.find(kRequest); at != std::string_view::npos;
             at = text.find(kRequest, at + 1)) {
            // A request whose final byte has not arrived yet is skipped; after the next read it
            // lies in joined.
            if (at + kRequest.size() >= text.size()) break;
            const char final = text[at + kRequest.size()];
            if (final == 'h') on_ = true;
            if (final == 'l') on_ = false;
        }
    };
    look(joined);
    // bytes is scanned last, so the latest request in this read decides on_.
    look(bytes);
    // The last bytes of tail and read together: a short read keeps part of the older tail.
    if (bytes.size() >= kRequest.size()) {
        tail_.assign(bytes.substr(bytes.size() - kRequest.size()));
    } else {
        tail_.append(bytes);
        // For example, a 3-byte read after a 7-byte tail makes 10 bytes, and the first 3 are
        // trimmed off.
        if (tail_.size() > kRequest.size()) tail_.erase(0, tail_.size() - kRequest.size());
    }
}

}  // namespace halvoterm
