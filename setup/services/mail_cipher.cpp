// EMAIL::Encrypt: the order's body enciphered with Blowfish, as lower-case hex lines between two
// marker lines, checked by deciphering it again before the body is replaced. The check runs on a
// second thread a piece behind the enciphering, so it costs little time of its own.
#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "setup/services/blowfish.h"
#include "setup/services/email.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

namespace {

constexpr long kBytesPerLine = 30;
constexpr long kPiece = 1 << 20;  // multiple of 8
constexpr char kBegin[] = "\r\nHALVO ENCRYPTED EMAIL -- BEGIN\r\n";
constexpr char kEnd[] = "HALVO ENCRYPTED EMAIL -- END";

// Deciphers the ciphertext piece by piece as it becomes ready and compares it with the text.
class Check {
public:
    Check(const unsigned char* key, int keyLength, const unsigned char* cipher, const char* text,
          long textLength, long total)
        : stream_(false, key, keyLength),
          cipher_(cipher),
          text_(text),
          textLength_(textLength),
          total_(total) {}

    void Ready(long upTo) {
        ready_.store(upTo);
        ready_.notify_one();
    }
    void Abandon() {
        abandoned_ = true;
        Ready(total_);
    }
    void Run() {
        auto plain = std::make_unique<unsigned char[]>(static_cast<std::size_t>(std::min(kPiece, total_)));
        for (long at = 0; at < total_ && ok_;) {
            long upTo = ready_.load();
            while (upTo <= at) {
                ready_.wait(upTo);
                upTo = ready_.load();
            }
            if (abandoned_) {
                ok_ = false;
                break;
            }
            const long n = std::min(kPiece, upTo - at);
            ok_ = stream_.Update(cipher_ + at, plain.get(), n);
            const long compare = std::clamp(textLength_ - at, 0L, n);
            if (ok_ && compare > 0)
                ok_ = std::memcmp(plain.get(), text_ + at, static_cast<std::size_t>(compare)) == 0;
            at += n;
        }
    }
    bool Ok() const { return ok_; }

private:
    blowfish::CbcStream stream_;
    const unsigned char* cipher_;
    const char* text_;
    long textLength_;
    long total_;
    std::atomic<long> ready_{0};
    std::atomic<bool> abandoned_{false};
    bool ok_ = true;
};

// A STRING of a given length to write into, so the large hex body is made in place.
class SizedText : public STRING {
public:
    char* Resize(long length) {
        if (length > INT_MAX - 2 || !Make(static_cast<int>(length))) return nullptr;
        return Buffer;
    }
};

// The hex lines: 60 digits and CR LF for every 30 bytes, and a shorter last line. False when the
// text would be too long for a STRING.
bool HexBody(const unsigned char* data, long length, SizedText* out) {
    static constexpr auto kPairs = [] {
        std::array<char, 512> pairs{};
        constexpr char kDigits[] = "0123456789abcdef";
        for (int b = 0; b < 256; ++b) {
            pairs[static_cast<std::size_t>(2 * b)] = kDigits[b >> 4];
            pairs[static_cast<std::size_t>(2 * b + 1)] = kDigits[b & 15];
        }
        return pairs;
    }();
    const long lines = (length + kBytesPerLine - 1) / kBytesPerLine;
    char* p = out->Resize(static_cast<long>(sizeof kBegin - 1) + length * 2 + lines * 2 +
                          static_cast<long>(sizeof kEnd - 1));
    if (p == nullptr) return false;
    p = std::copy_n(kBegin, sizeof kBegin - 1, p);
    for (long at = 0; at < length; at += kBytesPerLine) {
        const long end = std::min(length, at + kBytesPerLine);
        for (long i = at; i < end; ++i, p += 2) std::memcpy(p, &kPairs[2u * data[i]], 2);
        *p++ = '\r';
        *p++ = '\n';
    }
    std::copy_n(kEnd, sizeof kEnd - 1, p);
    return true;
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
    const auto* k = reinterpret_cast<const unsigned char*>(key != nullptr ? key : "");
    const long bodyLength = Body.Length();
    // One to eight "@" always follow the text, up to the next multiple of 8.
    const long padded = (bodyLength / 8 + 1) * 8;
    auto cipher = std::make_unique<unsigned char[]>(static_cast<std::size_t>(padded));
    if (bodyLength > 0) std::memcpy(cipher.get(), Body.Buffer, static_cast<std::size_t>(bodyLength));
    std::memset(cipher.get() + bodyLength, '@', static_cast<std::size_t>(padded - bodyLength));

    blowfish::CbcStream encrypt(true, k, keyLength);
    Check check(k, keyLength, cipher.get(), Body.Buffer != nullptr ? Body.Buffer : "", bodyLength, padded);
    std::thread checker;
    try {
        checker = std::thread([&check] { check.Run(); });
    } catch (...) {
        // No second thread: the check runs after the enciphering instead.
    }
    bool ok = encrypt.Ok();
    for (long at = 0; ok && at < padded; at += kPiece) {
        const long n = std::min(kPiece, padded - at);
        ok = encrypt.Update(cipher.get() + at, cipher.get() + at, n);
        if (ok) check.Ready(at + n);
    }
    if (!ok) check.Abandon();
    SizedText text;
    if (ok && !HexBody(cipher.get(), padded, &text)) {
        LOGIT("EMAIL::Encrypt: the enciphered body is too long\n");
        ok = false;
    }
    if (checker.joinable())
        checker.join();
    else
        check.Run();
    if (!ok || !check.Ok()) {
        LOGIT("EMAIL::Encrypt: the enciphered body does not decipher to the original\n");
        return 0;
    }
    Body = std::move(static_cast<STRING&>(text));
    if (attachmentName != nullptr && *attachmentName)
        AddAttachment("application/octet-stream", attachmentName, Body);
    return 1;
}
