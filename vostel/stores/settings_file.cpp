// Settings files: the checks before a load, the clean-up before a save.
#include "vostel/stores/settings_file.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/atomic_file.h"
#include "platform/syscalls.h"
#include "platform/system_error.h"
#include "vostel/os/logit.h"

namespace halvo::stores {

int LoadSettingsFile(const char* path, STRING& content) {
    if (path == nullptr) return 0;
    struct stat st {};
    // A path that cannot be examined is left to the load, which reports why.
    if (platform::Sys().stat(path, &st) == 0 && !S_ISDIR(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) {
            LOGIT("settings file %s is not a regular file (a FIFO, device or socket): not read\n", path);
            platform::SetLastError(EINVAL);
            return 0;
        }
        if (st.st_size > platform::kMaxStoredFileSize) {
            LOGIT("settings file %s holds %lld bytes, more than a settings file may: not read\n", path,
                  static_cast<long long>(st.st_size));
            platform::SetLastError(EFBIG);
            return 0;
        }
    }
    return content.Load(path, "r");
}

bool SaveSettingsFile(const char* path, std::string_view text, platform::Share share) {
    platform::RemoveStaleTemporaries(path, false);
    return platform::WriteFileAtomic(path, text, true, share);
}

}  // namespace halvo::stores
