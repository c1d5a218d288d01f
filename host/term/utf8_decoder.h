// Received bytes as 16-bit characters for an emulation that takes UTF-8: sequences split across
// reads are completed by the next read, anything malformed or beyond 16 bits becomes U+FFFD.
#pragma once

#include <string>
#include <string_view>

namespace halvoterm {

class Utf8Decoder {
public:
    // False when the bytes are plain ASCII and nothing is pending: they can be taken as they
    // stand and `out` is left alone. Otherwise `out` holds the characters completed so far.
    bool Decode(std::string_view bytes, std::u16string& out);

private:
    char32_t partial_ = 0;
    int missing_ = 0;  // continuation bytes still expected
    int length_ = 0;   // of the sequence being completed
};

// Watches the received bytes for an application's request for bracketed pastes (CSI ? 2004 h and
// l), also when a request is split across reads.
class PasteModeWatch {
public:
    void Scan(std::string_view bytes);
    bool Bracketed() const { return on_; }

private:
    std::string tail_;  // the last bytes of the previous read
    bool on_ = false;
};

}  // namespace halvoterm
