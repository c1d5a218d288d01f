// Blowfish in CBC mode with an all-zero IV, through OpenSSL's EVP interface. OpenSSL 3 keeps
// Blowfish in its "legacy" provider; it is loaded into a library context of our own, so the
// process's default providers stay as they are. Without that provider the cipher cannot be set up
// and says why.
#pragma once

#include <string>

namespace blowfish {

// Whether the cipher can be used here; *why explains when it cannot.
bool Available(std::string* why);

// One direction of a CBC run over whole 8-byte blocks, fed in pieces that continue the chain.
class CbcStream {
public:
    CbcStream(bool encrypt, const unsigned char* key, int keyLength);
    ~CbcStream();
    CbcStream(const CbcStream&) = delete;
    CbcStream& operator=(const CbcStream&) = delete;

    bool Ok() const { return ctx_ != nullptr; }
    // length must be a multiple of 8; in and out may be the same.
    bool Update(const unsigned char* in, unsigned char* out, long length);

private:
    void* ctx_ = nullptr;
};

}  // namespace blowfish
