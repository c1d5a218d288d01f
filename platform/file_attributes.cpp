// Folder creation goes through the seam's mkdir and stat, so tests can make a level fail.
#include "platform/file_attributes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/syscalls.h"
#include "platform/system_error.h"

namespace platform {

bool IsFolder(const std::string& path) {
    struct stat st {};
    return !path.empty() && Sys().stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool CreateFolderPath(const std::string& path) {
    if (path.empty()) {
        SetLastError(ENOENT);
        return false;
    }
    if (IsFolder(path)) return true;
    // Each prefix ending before a separator, then the whole path; the root needs no creation.
    for (std::size_t i = 1; i <= path.size(); ++i) {
        if (i < path.size() && path[i] != '/') continue;
        if (path[i - 1] == '/') continue;
        const std::string prefix = path.substr(0, i);
        if (Sys().mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) {
            SetLastError(errno);
            return false;
        }
    }
    if (IsFolder(path)) return true;
    SetLastError(ENOTDIR);
    return false;
}

bool SetFileModTime(const std::string& path, long long unixSeconds) {
    const timespec times[2] = {{static_cast<time_t>(unixSeconds), 0}, {static_cast<time_t>(unixSeconds), 0}};
    if (::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0) return true;
    SetLastError(errno);
    return false;
}

bool SetPermissionBits(const std::string& path, unsigned bits) {
    if (::chmod(path.c_str(), static_cast<mode_t>(bits & 07777)) == 0) return true;
    SetLastError(errno);
    return false;
}

}  // namespace platform
