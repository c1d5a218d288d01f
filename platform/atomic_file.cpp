// WriteFileAtomic over the system-call seam: temporary file, write, fsync, close, rename, and
// the folder synced so that the rename itself survives a crash.
#include "platform/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/syscalls.h"

namespace platform {
namespace {

// Closes a descriptor through the seam when the scope ends, keeping errno as it was.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { Reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd_; }
    void Take(int fd) {
        Reset();
        fd_ = fd;
    }
    // Closes now; false if the close failed (errno tells why).
    bool Close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || Sys().close(fd) == 0 || errno == EINTR;
    }
    void Reset() {
        const int saved = errno;
        Close();
        errno = saved;
    }

private:
    int fd_;
};

std::string WithCrLf(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 16);
    for (const char c : bytes) {
        if (c == '\n') out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

// The file a link at path finally names; path itself when it is no link or cannot be resolved.
std::string ResolveLink(const char* path) {
    struct stat st {};
    if (::lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char real[PATH_MAX];
    if (::realpath(path, real) == nullptr) return path;
    return real;
}

std::string Folder(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Takes the sharing lock on the file that is there, so a writer respects the same sharing as an
// open of the old file would. Returns false with EACCES on a conflict.
bool LockOld(const std::string& target, Share share, Fd& holder) {
    if (share == Share::DenyNone) return true;
    const Syscalls& sys = Sys();
    const int fd = RetryOnEintr([&] { return sys.open(target.c_str(), O_RDONLY | O_CLOEXEC, 0); });
    if (fd < 0) return errno == ENOENT;  // nothing there to share
    holder.Take(fd);
    const int op = (share == Share::DenyReadWrite ? LOCK_EX : LOCK_SH) | LOCK_NB;
    if (RetryOnEintr([&] { return sys.flock(fd, op); }) == 0) return true;
    if (errno == EWOULDBLOCK) {
        errno = EACCES;
        return false;
    }
    // A file system without locks cannot share-check.
    return errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP;
}

std::atomic<unsigned> tempCounter{0};

// The temporary files' names: "<file>.<pid>-<counter>.tmp".
std::string TemporaryName(const std::string& target) {
    return target + "." + std::to_string(::getpid()) + "-" + std::to_string(tempCounter++) + ".tmp";
}

// The writer's process id when name is a temporary file of the file called base, else 0.
pid_t WriterOf(std::string_view name, std::string_view base) {
    constexpr std::string_view kSuffix = ".tmp";
    if (name.size() <= base.size() + 1 + kSuffix.size() || !name.starts_with(base) ||
        name[base.size()] != '.' || !name.ends_with(kSuffix))
        return 0;
    const std::string_view middle =
        name.substr(base.size() + 1, name.size() - base.size() - 1 - kSuffix.size());
    const auto dash = middle.find('-');
    auto digits = [](std::string_view s, std::size_t most) {
        return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dash == std::string_view::npos || !digits(middle.substr(0, dash), 9) ||
        !digits(middle.substr(dash + 1), 20))
        return 0;
    return static_cast<pid_t>(std::stol(std::string(middle.substr(0, dash))));
}

bool Running(pid_t pid) {
    return pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH;
}

}  // namespace

void RemoveStaleTemporaries(const char* path, bool othersLockedOut) {
    if (path == nullptr || *path == 0) return;
    const std::string target = ResolveLink(path);
    const std::string folder = Folder(target);
    const auto slash = target.rfind('/');
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const int saved = errno;
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        errno = saved;
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t writer = WriterOf(entry->d_name, base);
        if (writer <= 0 || (!othersLockedOut && Running(writer))) continue;
        Sys().unlink((folder + "/" + entry->d_name).c_str());
    }
    ::closedir(dir);
    errno = saved;
}

bool WriteFileAtomic(const char* path, std::string_view bytes, bool text, Share share) {
    if (path == nullptr || *path == 0) {
        errno = EINVAL;
        return false;
    }
    const Syscalls& sys = Sys();
    const std::string target = ResolveLink(path);

    Fd old;
    if (!LockOld(target, share, old)) return false;

    // The new file keeps the permissions of the one it replaces.
    struct stat st {};
    const bool existed = sys.stat(target.c_str(), &st) == 0;
    if (existed && !S_ISREG(st.st_mode)) {
        // A FIFO or a device is no file to be replaced by a copy.
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    const int mode = existed ? static_cast<int>(st.st_mode & 07777) : 0666;

    std::string temp;
    Fd fd;
    for (int attempt = 0; attempt < 100 && fd.Get() < 0; ++attempt) {
        temp = TemporaryName(target);
        const int f = RetryOnEintr(
            [&] { return sys.open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode); });
        if (f >= 0) {
            fd.Take(f);
        } else if (errno != EEXIST) {
            return false;
        }
    }
    if (fd.Get() < 0) return false;
    if (existed) {
        // A write by another account (root with the user's HOME) must not take the file from its
        // owner. Without the right to give it away, the group alone may still be kept.
        if ((st.st_uid != ::geteuid() || st.st_gid != ::getegid()) &&
            ::fchown(fd.Get(), st.st_uid, st.st_gid) != 0)
            (void)::fchown(fd.Get(), static_cast<uid_t>(-1), st.st_gid);
        // Undoes the umask; after fchown, which clears the set-id bits.
        (void)::fchmod(fd.Get(), static_cast<mode_t>(mode));
    }

    auto fail = [&] {
        const int saved = errno;
        fd.Reset();
        sys.unlink(temp.c_str());
        errno = saved;
        return false;
    };
    const std::string converted = text ? WithCrLf(bytes) : std::string();
    const std::string_view out = text ? std::string_view(converted) : bytes;
    if (!WriteAll(fd.Get(), out.data(), out.size())) return fail();
    if (RetryOnEintr([&] { return sys.fsync(fd.Get()); }) != 0) return fail();
    if (!fd.Close()) return fail();
    if (sys.rename(temp.c_str(), target.c_str()) != 0) return fail();

    // Best effort: without it the rename may be lost in a crash, but the old or the new file
    // is there either way.
    const int dir =
        RetryOnEintr([&] { return sys.open(Folder(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
    if (dir >= 0) {
        sys.fsync(dir);
        sys.close(dir);
    }
    return true;
}

}  // namespace platform
