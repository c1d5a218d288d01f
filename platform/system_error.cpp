// Error codes are errno values on this platform.
#include "platform/system_error.h"

#include <cerrno>
#include <cstring>

namespace platform {

int LastError() {
    return errno;
}

void SetLastError(int code) {
    errno = code;
}

std::string ErrorText(int code) {
    char buf[256];
    // The GNU strerror_r may return a static text instead of filling buf.
    return ::strerror_r(code, buf, sizeof buf);
}

}  // namespace platform
