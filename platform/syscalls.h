// The one seam between the platform layer and the kernel: every raw system call the layer makes
// goes through the table returned by Sys(). Tests swap in their own entries with ScopedSyscalls to
// make single calls fail (ENOSPC, EACCES, EINTR) and show how the callers cope.
#pragma once

#include <sys/stat.h>

#include <cerrno>
#include <cstddef>

namespace platform {

struct Syscalls {
    int (*open)(const char* path, int flags, int mode);
    long (*read)(int fd, void* buf, std::size_t n);
    long (*write)(int fd, const void* buf, std::size_t n);
    int (*close)(int fd);
    int (*fsync)(int fd);
    int (*ftruncate)(int fd, long long length);
    long long (*lseek)(int fd, long long offset, int whence);
    int (*fstat)(int fd, struct stat* st);
    int (*stat)(const char* path, struct stat* st);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
    int (*flock)(int fd, int operation);
    int (*mkdir)(const char* path, int mode);
    int (*access)(const char* path, int mode);
};

// The table of the real calls.
const Syscalls& RealSyscalls();

// The table in force; the real one unless a ScopedSyscalls is alive.
const Syscalls& Sys();

// Puts a replacement table in force for its lifetime (tests only). Start from RealSyscalls() and
// replace the entries that should fail. Scopes nest; each restores the table it found.
class ScopedSyscalls {
public:
    explicit ScopedSyscalls(const Syscalls& table);
    ~ScopedSyscalls();
    ScopedSyscalls(const ScopedSyscalls&) = delete;
    ScopedSyscalls& operator=(const ScopedSyscalls&) = delete;

private:
    Syscalls table_;
    const Syscalls* previous_;
};

// Calls f until it fails with anything but EINTR; a signal never turns into an error here.
template <class F>
auto RetryOnEintr(F f) {
    for (;;) {
        auto rc = f();
        if (rc == -1 && errno == EINTR) continue;
        return rc;
    }
}

// Writes all n bytes through Sys().write, retrying on EINTR. False with errno set on failure (EIO
// for a write that took nothing).
bool WriteAll(int fd, const char* data, std::size_t n);

}  // namespace platform
