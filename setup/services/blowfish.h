// Blowfish in CBC mode with an all-zero IV, through OpenSSL's EVP interface. OpenSSL 3 keeps
// Blowfish in its "legacy" provider; it is loaded into a library context of our own, so the
// process's default providers stay as they are. Without that provider every call fails and says
// so in the log.
#pragma once

#include <string>

namespace blowfish {

// Whether the cipher can be used here; *why explains when it cannot.
bool Available(std::string* why);

// Enciphers or deciphers whole 8-byte blocks (no padding); length must be a multiple of 8.
// False when the cipher is unavailable.
bool CbcEncrypt(const unsigned char* key, int keyLength, const unsigned char* in, unsigned char* out,
                long length);
bool CbcDecrypt(const unsigned char* key, int keyLength, const unsigned char* in, unsigned char* out,
                long length);

}  // namespace blowfish
