// platform::LockFile: an exclusive lock that several processes share through a file. The system
// drops the lock when the holder closes the file or dies, so a crashed owner never leaves the
// lock taken. Named mutexes and the single-instance marker are built on it.
#pragma once

#include <string>

namespace platform {

class LockFile {
public:
    // Opens (creating if need be) the lock file for name in the temporary folder. The name may
    // hold any characters; those unsafe in a file name are encoded. IsOpen() tells whether it
    // worked.
    explicit LockFile(const std::string& name);
    ~LockFile();  // closes the file and so gives up the lock
    LockFile(const LockFile&) = delete;
    LockFile& operator=(const LockFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    // 1 once the lock is taken, 0 when timeoutMs (-1: without limit) passed first, -1 on an error.
    // The lock is not recursive: one holder per lock file at a time, across all processes and
    // all LockFile objects.
    int Lock(int timeoutMs);
    bool Unlock();

    // The path used for name.
    static std::string PathFor(const std::string& name);

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace platform
