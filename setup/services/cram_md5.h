// The client's answer to a CRAM-MD5 challenge: user, a blank and the HMAC-MD5 of the challenge
// keyed with the password as 32 lower-case hex digits, all in Base64 (one line).
#pragma once

#include "vostel/core/string.h"

STRING CramMd5Answer(const STRING& user, const STRING& password, const BINARY& challenge);
