// Small services on paths that the caller chose itself (no names from outside: those go through
// SafeFolder): making a folder path, a file's modification time and its permission bits.
#pragma once

#include <string>

namespace platform {

// Creates every missing folder on path from the left, like "mkdir -p". True when path is a folder
// at the end; false with LastError() otherwise.
bool CreateFolderPath(const std::string& path);

// Whether path names a folder (a link to a folder counts).
bool IsFolder(const std::string& path);

// Modification (and access) time in seconds since 1970-01-01 UTC; follows links.
bool SetFileModTime(const std::string& path, long long unixSeconds);

// Permission bits (rwx for owner, group, others and the set-id bits), exactly, regardless of the
// umask.
bool SetPermissionBits(const std::string& path, unsigned bits);

}  // namespace platform
