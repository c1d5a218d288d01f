// Lock files: flock on a file in the temporary folder. flock belongs to the open file, so the
// kernel drops it when the file is closed or the process ends, however that happens.
#include "platform/lockfile.h"

#include <fcntl.h>
#include <sys/file.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <thread>

#include "platform/paths.h"
#include "platform/syscalls.h"

namespace platform {

namespace {

// Keeps names readable where they are harmless and makes distinct names distinct files.
std::string EncodeName(const std::string& name) {
    std::string out;
    for (unsigned char c : name) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_' || c == '.') {
            out += static_cast<char>(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", c);
            out += buf;
        }
    }
    // File names are limited to 255 bytes; long names keep a prefix and a hash of the whole.
    if (out.size() > 200) {
        std::uint64_t hash = 1469598103934665603ull;
        for (unsigned char c : name) hash = (hash ^ c) * 1099511628211ull;
        char buf[20];
        std::snprintf(buf, sizeof buf, "-%016llx", static_cast<unsigned long long>(hash));
        out.resize(150);
        out += buf;
    }
    return out;
}

}  // namespace

std::string LockFile::PathFor(const std::string& name) {
    return TempDir() + kPathSeparatorText + "halvo-" + EncodeName(name) + ".lock";
}

LockFile::LockFile(const std::string& name) : path_(PathFor(name)) {
    // Never through a planted link; a file made by another account may be readable only, which
    // is enough for flock.
    fd_ = RetryOnEintr(
        [&] { return Sys().open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666); });
    if (fd_ < 0 && errno == EACCES) {
        fd_ = RetryOnEintr([&] { return Sys().open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW, 0); });
    }
}

LockFile::~LockFile() {
    if (fd_ >= 0) Sys().close(fd_);
}

int LockFile::Lock(int timeoutMs) {
    if (fd_ < 0) return -1;
    if (timeoutMs < 0) return RetryOnEintr([&] { return Sys().flock(fd_, LOCK_EX); }) == 0 ? 1 : -1;
    // flock has no timeout; poll with a growing pause that stays short enough to notice a release
    // soon.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (Sys().flock(fd_, LOCK_EX | LOCK_NB) == 0) return 1;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return -1;
        const auto now = Clock::now();
        if (now >= deadline) return 0;
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(10));
    }
}

bool LockFile::Unlock() {
    return fd_ >= 0 && RetryOnEintr([&] { return Sys().flock(fd_, LOCK_UN); }) == 0;
}

}  // namespace platform
