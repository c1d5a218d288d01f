/*
 * Builds the CRAM-MD5 reply: the HMAC-MD5 digest of the challenge keyed with the password,
 * appended in hex to the user name after a blank, then Base64-encoded by AsMime(0).
 */
#include "setup/services/cram_md5.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

STRING CramMd5Answer(const STRING& user, const STRING& password, const BINARY& challenge) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    static const unsigned char kNothing = 0;
    // An empty text and a placeholder byte replace null buffers, so HMAC is never handed a null
    // pointer.
    HMAC(EVP_md5(), password.Buffer != nullptr ? password.Buffer : "", password.Length(),
         challenge.Buffer != nullptr ? reinterpret_cast<const unsigned char*>(challenge.Buffer) : &kNothing,
         static_cast<std::size_t>(challenge.Length()), digest, &length);
    STRING text(user);
    text << " " << BINARY(reinterpret_cast<const char*>(digest), static_cast<int>(length)).AsHex();
    return text.AsMime(0);
}
