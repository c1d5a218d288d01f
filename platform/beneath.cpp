// Component-wise openat with O_NOFOLLOW below a base folder; the leaf is acted on relative to its
// parent's descriptor, so nothing between the check and the change can redirect it.
#include "platform/beneath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>
#include <vector>

#include "platform/syscalls.h"

namespace platform {
namespace {

// Owns one descriptor and closes it on destruction; moves hand ownership on, so each descriptor is
// closed once.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    // Swapping gives the old descriptor to other, which closes it when it goes; in OpenParent's
    // loop that temporary closes the parent once the child replaces it.
    Fd& operator=(Fd&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    // Gives up ownership without closing, so the caller can close it and check the result, as
    // CopyBeneath does.
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// The components of rel; false (EINVAL) for an absolute name or "." and ".." components.
bool SplitRel(const std::string& rel, std::vector<std::string>& parts) {
    parts.clear();
    if (rel.empty()) return true;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = rel.find('/', start);
        const std::string part =
            rel.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Empty parts come from a leading "/", a doubled "//" or a trailing "/": "a//b" fails at
        // its second part, so no form of rel can climb out or restart at the root.
        if (part.empty() || part == "." || part == "..") {
            errno = EINVAL;
            return false;
        }
        parts.push_back(part);
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

Fd OpenBase(const std::string& base) {
    return Fd(RetryOnEintr([&] { return ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
}

Fd OpenDirAt(int parent, const std::string& name) {
    // O_NOFOLLOW makes a link in place of a folder fail (ELOOP) instead of being entered, and
    // O_DIRECTORY makes a file there fail (ENOTDIR).
    return Fd(RetryOnEintr(
        [&] { return ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); }));
}

// Opens the folder that holds the last component of rel; leaf receives that component. With
// create, missing folders on the way are made. rel must not be empty.
Fd OpenParent(const std::string& base, const std::string& rel, std::string& leaf, bool create = false) {
    std::vector<std::string> parts;
    if (!SplitRel(rel, parts)) return Fd();
    if (parts.empty()) {
        errno = EINVAL;
        return Fd();
    }
    Fd dir = OpenBase(base);
    // Every component but the last must be a folder: for "a/b/c" the loop opens a, then b, and
    // leaves c to the caller. A failed open ends the loop with errno from openat.
    for (std::size_t i = 0; dir.ok() && i + 1 < parts.size(); ++i) {
        // EEXIST is accepted because the next step opens what is there without following links, so
        // an existing link or file still fails.
        if (create && ::mkdirat(dir.get(), parts[i].c_str(), 0777) != 0 && errno != EEXIST) return Fd();
        dir = OpenDirAt(dir.get(), parts[i]);
    }
    leaf = parts.back();
    return dir;
}

bool WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        const long written = RetryOnEintr([&] { return Sys().write(fd, data, n); });
        // A write of zero bytes would repeat forever, so it is reported as EIO.
        if (written <= 0) {
            if (written == 0) errno = EIO;
            return false;
        }
        data += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

bool CopyBytes(int from, int to) {
    std::vector<char> buf(64 * 1024);
    for (;;) {
        const long got = RetryOnEintr([&] { return Sys().read(from, buf.data(), buf.size()); });
        if (got < 0) return false;
        if (got == 0) return true;
        if (!WriteAll(to, buf.data(), static_cast<std::size_t>(got))) return false;
    }
}

bool CopyLink(int fromDir, int toDir, const std::string& leaf, bool failIfExists) {
    std::string text(4096, '\0');
    const ssize_t n = ::readlinkat(fromDir, leaf.c_str(), text.data(), text.size());
    if (n < 0) return false;
    // A result that fills the whole buffer may have been cut short, so it is refused rather than
    // copied as a shorter link.
    if (static_cast<std::size_t>(n) >= text.size()) {
        errno = ENAMETOOLONG;
        return false;
    }
    text.resize(static_cast<std::size_t>(n));
    if (::symlinkat(text.c_str(), toDir, leaf.c_str()) == 0) return true;
    // Without failIfExists an existing non-folder is removed and the link made again; a folder is
    // never removed here.
    if (errno != EEXIST || failIfExists) return false;
    struct stat st {};
    if (::fstatat(toDir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return false;
    }
    return ::unlinkat(toDir, leaf.c_str(), 0) == 0 && ::symlinkat(text.c_str(), toDir, leaf.c_str()) == 0;
}

}  // namespace

EntryKind KindBeneath(const std::string& base, const std::string& rel) {
    struct stat st {};
    // An empty rel examines base itself with lstat, so a link given as base is reported as Link.
    if (rel.empty()) {
        if (::lstat(base.c_str(), &st) != 0) return EntryKind::Missing;
    } else {
        std::string leaf;
        Fd dir = OpenParent(base, rel, leaf);
        // Any failure on the way, including a link or file in place of an inner folder, is
        // reported as Missing.
        if (!dir.ok() || ::fstatat(dir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return EntryKind::Missing;
    }
    if (S_ISLNK(st.st_mode)) return EntryKind::Link;
    if (S_ISDIR(st.st_mode)) return EntryKind::Directory;
    if (S_ISREG(st.st_mode)) return EntryKind::File;
    return EntryKind::Other;
}

bool RemoveBeneath(const std::string& base, const std::string& rel, bool directory) {
    std::string leaf;
    Fd dir = OpenParent(base, rel, leaf);
    if (!dir.ok()) return false;
    return ::unlinkat(dir.get(), leaf.c_str(), directory ? AT_REMOVEDIR : 0) == 0;
}

bool MakeDirsBeneath(const std::string& base, const std::string& rel) {
    if (rel.empty()) return OpenBase(base).ok();
    std::string leaf;
    Fd dir = OpenParent(base, rel, leaf, true);
    if (!dir.ok()) return false;
    if (::mkdirat(dir.get(), leaf.c_str(), 0777) == 0) return true;
    if (errno != EEXIST) return false;
    // Something is there already: only a real folder will do.
    return OpenDirAt(dir.get(), leaf).ok();
}

bool CopyBeneath(const std::string& fromBase, const std::string& toBase, const std::string& rel,
                 bool failIfExists) {
    std::string leaf;
    // Both parents are opened before anything is examined, so a missing target folder fails before
    // the source is read.
    Fd fromDir = OpenParent(fromBase, rel, leaf);
    if (!fromDir.ok()) return false;
    std::string toLeaf;
    Fd toDir = OpenParent(toBase, rel, toLeaf);
    if (!toDir.ok()) return false;

    struct stat st {};
    if (::fstatat(fromDir.get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    if (S_ISLNK(st.st_mode)) return CopyLink(fromDir.get(), toDir.get(), leaf, failIfExists);
    if (!S_ISREG(st.st_mode)) {
        errno = EINVAL;
        return false;
    }
    // Opened relative to the parent held since the fstatat and with O_NOFOLLOW, so a link swapped
    // in meanwhile fails rather than being read through.
    Fd in(RetryOnEintr(
        [&] { return ::openat(fromDir.get(), leaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); }));
    if (!in.ok()) return false;
    // O_NOFOLLOW makes a link at the target fail instead of being written through; O_EXCL gives
    // EEXIST under failIfExists, and O_TRUNC otherwise empties an existing file.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    // Created with 0600 so no wider mode exists while the bytes go in; fchmod below then gives it
    // the source's permission bits.
    Fd out(RetryOnEintr([&] { return ::openat(toDir.get(), leaf.c_str(), flags, 0600); }));
    if (!out.ok()) return false;
    if (!CopyBytes(in.get(), out.get())) return false;
    const timespec times[2] = {st.st_atim, st.st_mtim};
    ::fchmod(out.get(), st.st_mode & 07777);
    ::futimens(out.get(), times);
    // Released and closed here so that a failed close makes the copy fail.
    return Sys().close(out.release()) == 0;
}

}  // namespace platform
