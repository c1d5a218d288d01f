// The real system calls behind the seam, and the switch for tests.
#include "platform/syscalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

// The entries are positional and must follow the field order of Syscalls exactly.
const Syscalls kReal = {
    [](const char* path, int flags, int mode) { return ::open(path, flags, static_cast<mode_t>(mode)); },
    [](int fd, void* buf, std::size_t n) -> long { return ::read(fd, buf, n); },
    [](int fd, const void* buf, std::size_t n) -> long { return ::write(fd, buf, n); },
    [](int fd) { return ::close(fd); },
    [](int fd) { return ::fsync(fd); },
    [](int fd, long long length) { return ::ftruncate(fd, static_cast<off_t>(length)); },
    [](int fd, long long offset, int whence) -> long long {
        return ::lseek(fd, static_cast<off_t>(offset), whence);
    },
    [](int fd, struct stat* st) { return ::fstat(fd, st); },
    [](const char* path, struct stat* st) { return ::stat(path, st); },
    [](const char* from, const char* to) { return std::rename(from, to); },
    [](const char* path) { return ::unlink(path); },
    [](int fd, int operation) { return ::flock(fd, operation); },
    [](const char* path, int mode) { return ::mkdir(path, static_cast<mode_t>(mode)); },
    [](const char* path, int mode) { return ::access(path, mode); },
};

// Atomic, so a thread calling Sys() sees either the old table or the new one, never half a swap.
std::atomic<const Syscalls*> current{&kReal};

}  // namespace

const Syscalls& RealSyscalls() {
    return kReal;
}

const Syscalls& Sys() {
    return *current.load(std::memory_order_acquire);
}

ScopedSyscalls::ScopedSyscalls(const Syscalls& table)
    : table_(table), previous_(current.exchange(&table_, std::memory_order_acq_rel)) {}

ScopedSyscalls::~ScopedSyscalls() {
    // Restores what the constructor found, so nested scopes must end in reverse order.
    current.store(previous_, std::memory_order_release);
}

bool WriteAll(int fd, const char* data, std::size_t n) {
    // The table is read once, so a single WriteAll uses one table throughout.
    const Syscalls& sys = Sys();
    while (n > 0) {
        const long written = RetryOnEintr([&] { return sys.write(fd, data, n); });
        if (written <= 0) {
            // A write of zero bytes would loop forever; it is reported as EIO.
            if (written == 0) errno = EIO;
            return false;
        }
        data += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace platform
