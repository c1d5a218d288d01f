/*
 * Sets up Blowfish-CBC once per process in a private OpenSSL library context, and wraps an EVP
 * cipher context for one direction of a zero-IV CBC run without padding. TheCipher loads the
 * legacy and default providers and fetches BF-CBC on its first call from any thread. Available and
 * every CbcStream read that shared result, so a failed load is reported through why and never
 * retried. A CbcStream whose setup failed stays not Ok, and its Update refuses all input.
 */
#include "setup/services/blowfish.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <mutex>

namespace blowfish {
namespace {

// The outcome of the one-time setup: cbc is null exactly when why holds a reason.
struct Cipher {
    OSSL_LIB_CTX* context = nullptr;
    EVP_CIPHER* cbc = nullptr;
    std::string why;
};

// Loaded once per process and kept for its life.
const Cipher& TheCipher() {
    static Cipher cipher;
    static std::once_flag once;
    std::call_once(once, [] {
        cipher.context = OSSL_LIB_CTX_new();
        if (cipher.context == nullptr || OSSL_PROVIDER_load(cipher.context, "legacy") == nullptr ||
            OSSL_PROVIDER_load(cipher.context, "default") == nullptr) {
            cipher.why = "Blowfish needs OpenSSL's legacy provider, which cannot be loaded";
            return;
        }
        // Fetched from the private context, where the legacy provider was loaded, not from the
        // process's default context.
        cipher.cbc = EVP_CIPHER_fetch(cipher.context, "BF-CBC", nullptr);
        if (cipher.cbc == nullptr) cipher.why = "OpenSSL's legacy provider offers no BF-CBC";
    });
    return cipher;
}

}  // namespace

bool Available(std::string* why) {
    const Cipher& c = TheCipher();
    if (why != nullptr) *why = c.why;
    return c.cbc != nullptr;
}

CbcStream::CbcStream(bool encrypt, const unsigned char* key, int keyLength) {
    const Cipher& c = TheCipher();
    // A missing cipher or a key length of 0 or less leaves ctx_ null, so Ok reports false.
    if (c.cbc == nullptr || keyLength <= 0) return;
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr) return;
    static const unsigned char kZeroIv[8] = {};
    const int mode = encrypt ? 1 : 0;
    // The cipher comes first, then the key length, then key and IV. Blowfish keys vary in length,
    // so the length must be set before the key is given. With padding off, the stream emits
    // exactly as many bytes as it takes and never adds a final block.
    if (EVP_CipherInit_ex2(ctx, c.cbc, nullptr, nullptr, mode, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_key_length(ctx, keyLength) == 1 &&
        EVP_CipherInit_ex2(ctx, nullptr, key, kZeroIv, mode, nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(ctx, 0) == 1)
        ctx_ = ctx;
    else
        EVP_CIPHER_CTX_free(ctx);
}

CbcStream::~CbcStream() {
    EVP_CIPHER_CTX_free(static_cast<EVP_CIPHER_CTX*>(ctx_));
}

bool CbcStream::Update(const unsigned char* in, unsigned char* out, long length) {
    // Only whole 8-byte blocks go in: with padding off, a partial block would be held back in the
    // context and written would fall short of n.
    if (ctx_ == nullptr || length % 8 != 0) return false;
    // EVP takes int lengths; long inputs go in pieces of whole blocks.
    constexpr long kPiece = 1L << 30;
    for (long done = 0; done < length;) {
        // A 3 GiB buffer goes in as three pieces of 1 GiB. Each piece is a multiple of 8, so the
        // CBC chain carries on across them.
        const int n = static_cast<int>(std::min(kPiece, length - done));
        int written = 0;
        if (EVP_CipherUpdate(static_cast<EVP_CIPHER_CTX*>(ctx_), out + done, &written, in + done, n) != 1 ||
            written != n)
            return false;
        done += n;
    }
    return true;
}

}  // namespace blowfish
