// Fuzz target for the text decoders and token editing of BINARY and STRING: unquoting in both
// modes, Base64 and quoted-printable decoding, UTF-8 decoding, and the token operations, with
// round trips that must give back what went in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vostel/core/string.h"
#include "vostel/os/assert.h"

namespace {

std::string Bytes(const BINARY& b) {
    return b.IsNull() ? std::string() : std::string(b.Buffer, b.StrLen);
}

void Require(bool ok) {
    if (!ok) std::abort();
}

// A zero-terminated piece of the input (the library's string arguments stop at a zero byte).
std::string Piece(const uint8_t*& data, std::size_t& size, std::size_t max) {
    std::string s;
    while (size > 0 && s.size() < max) {
        const char c = static_cast<char>(*data++);
        --size;
        if (c == 0) break;
        s.push_back(c);
    }
    return s;
}

void Decoders(const BINARY& input) {
    input.UnQuoted(0);
    input.UnQuoted(1);
    input.UnMime();
    input.UnMimeQuotedPrintable();
    input.UnHex();
    STRING(input).UtfDecode();

    Require(Bytes(input.Quoted("=;|").UnQuoted(0)) == Bytes(input));
    Require(Bytes(input.AsMime(0).UnMime()) == Bytes(input));
    Require(Bytes(input.AsMime(1).UnMime()) == Bytes(input));
    Require(Bytes(input.AsHex().UnHex()) == Bytes(input));
}

void Tokens(const uint8_t* data, std::size_t size) {
    const int n = size > 0 ? data[0] % 8 : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    const std::string delims = Piece(data, size, 3);
    const std::string text = Piece(data, size, 16);
    const std::string from = Piece(data, size, 4);
    const STRING list(BINARY(reinterpret_cast<const char*>(data), static_cast<int>(size)));

    const int count = list.NumTokens(delims.c_str());
    for (int i = 0; i <= count && i < 64; ++i) {
        const STRING token = list.Token(i, delims.c_str());
        list.Token(i, delims.c_str(), STRING::TOKEN_REST | STRING::TOKEN_NONNULL);
        if (!token.IsNull()) Require(list.FindToken(token.CStr(), delims.c_str()) <= i);
    }
    const std::string delim = delims.substr(0, 1);
    STRING(list).ReplaceToken(n, delim.c_str(), text.c_str());
    STRING(list).InsertToken(n, delim.c_str(), text.c_str());
    STRING(list).DeleteToken(n, delim.c_str());
    STRING(list).DeleteToken(n, delims.c_str());
    STRING(list).Replace(from.c_str(), text.c_str(), 1);
    STRING(list).Replace(from.c_str(), text.c_str(), 0);
    STRING(list).Trim('B', delims.c_str());
    STRING(list).Insert(text.c_str(), n);
    list.Substr(n, delims.c_str());
    list.iPos(from.c_str(), n);

    const BINARY back = list.AsShuffle(text.c_str()).UnShuffle(text.c_str());
    Require(Bytes(back) == Bytes(list));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    // Reports are expected here; the counter keeps them out of the logs.
    halvo::AssertCounter reports;
    Decoders(BINARY(reinterpret_cast<const char*>(data), static_cast<int>(size)));
    Tokens(data, size);
    return 0;
}
