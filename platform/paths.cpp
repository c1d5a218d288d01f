// The temporary folder from the environment.
#include "platform/paths.h"

#include <cstdlib>

namespace platform {

std::string TempDir() {
    // TEMP wins over TMPDIR. Trailing separators are stripped, but a lone "/" stays, so
    // "/var/tmp//" gives "/var/tmp".
    for (const char* var : {"TEMP", "TMPDIR"}) {
        const char* value = std::getenv(var);
        if (value && *value) {
            std::string dir(value);
            while (dir.size() > 1 && dir.back() == kPathSeparator) dir.pop_back();
            return dir;
        }
    }
    return "/tmp";
}

}  // namespace platform
