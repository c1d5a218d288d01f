// EMAIL::Encrypt: the order's body enciphered with Blowfish, as lower-case hex lines between two
// marker lines, checked by deciphering it again before the body is replaced.
#include <cstring>
#include <string>
#include <vector>

#include "setup/services/blowfish.h"
#include "setup/services/email.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

namespace {

constexpr int kBytesPerLine = 30;

void AppendHexLines(std::string& out, const unsigned char* data, std::size_t length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    out.reserve(out.size() + length * 2 + length / kBytesPerLine * 2 + 64);
    for (std::size_t i = 0; i < length; ++i) {
        out += kDigits[data[i] >> 4];
        out += kDigits[data[i] & 15];
        if ((i + 1) % kBytesPerLine == 0 || i + 1 == length) out += "\r\n";
    }
}

}  // namespace

int EMAIL::Encrypt(const char* key, const char* attachmentName) {
    const int keyLength = key != nullptr ? static_cast<int>(std::strlen(key)) : 0;
    AssertMsg(keyLength % 8 == 0, "len%8==0", "email", __LINE__, nullptr, 0);
    std::string why;
    if (!blowfish::Available(&why)) {
        LOGIT("EMAIL::Encrypt failed: %s\n", why.c_str());
        return 0;
    }
    const std::size_t bodyLength = static_cast<std::size_t>(Body.Length());
    // One to eight "@" always follow the text, up to the next multiple of 8.
    const std::size_t padded = (bodyLength / 8 + 1) * 8;
    std::vector<unsigned char> plain(padded, '@');
    if (bodyLength > 0) std::memcpy(plain.data(), Body.Buffer, bodyLength);
    std::vector<unsigned char> cipher(padded), check(padded);
    const auto* k = reinterpret_cast<const unsigned char*>(key != nullptr ? key : "");
    if (!blowfish::CbcEncrypt(k, keyLength, plain.data(), cipher.data(), static_cast<long>(padded)) ||
        !blowfish::CbcDecrypt(k, keyLength, cipher.data(), check.data(), static_cast<long>(padded)) ||
        std::memcmp(check.data(), Body.Buffer != nullptr ? Body.Buffer : "", bodyLength) != 0) {
        LOGIT("EMAIL::Encrypt: the enciphered body does not decipher to the original\n");
        return 0;
    }
    std::string text = "\r\nHALVO ENCRYPTED EMAIL -- BEGIN\r\n";
    AppendHexLines(text, cipher.data(), padded);
    text += "HALVO ENCRYPTED EMAIL -- END";
    STRING body;
    body.BINARY::Append(text.data(), static_cast<int>(text.size()));
    Body = body;
    if (attachmentName != nullptr && *attachmentName)
        AddAttachment("application/octet-stream", attachmentName, Body);
    return 1;
}
