// The checkpoint works on descriptors: every component is opened relative to its parent with
// O_NOFOLLOW, and the leaf is created relative to its folder's descriptor, so nothing between the
// check and the change can redirect a write out of the base.
#include "platform/safe_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/syscalls.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// Deeper names are refused rather than holding one descriptor per level.
constexpr std::size_t kMaxDepth = 256;

// In outside names and link targets a backslash separates components just as a slash does.
bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Sets errno as well as the last error, so a caller that receives Failed can still test errno, as
// Examine does for ENOENT and ENOTDIR.
Beneath FailWith(int code) {
    SetLastError(code);
    errno = code;
    return Beneath::Failed;
}

Beneath FailFromErrno() {
    return FailWith(errno);
}

// O_NOFOLLOW makes the open fail rather than enter a folder through a symbolic link, and
// O_DIRECTORY makes it fail on anything that is not a folder.
int OpenFolderAt(int parent, const char* name) {
    return RetryOnEintr(
        [&] { return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC); });
}

void CloseFd(int fd) {
    if (fd >= 0) (void)Sys().close(fd);
}

}  // namespace

// Example: "a\\./b//c" yields "a/b/c" and Ok. "./" yields Empty because every component drops out.
// "x/../y" yields Parent with out cleared, since ".." is refused outright rather than resolved.
NameCheck NormaliseName(std::string_view name, std::string& out) {
    out.clear();
    if (name.empty()) return NameCheck::Empty;
    if (name.find('\0') != std::string_view::npos) return NameCheck::Nul;
    if (IsSeparator(name[0])) return NameCheck::Absolute;
    // Only the first two characters are tested, so "C:" is refused at the start while "dir/C:x"
    // passes as an ordinary component.
    if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') return NameCheck::Drive;
    std::size_t i = 0;
    while (i < name.size()) {
        std::size_t end = i;
        while (end < name.size() && !IsSeparator(name[end])) ++end;
        const std::string_view part = name.substr(i, end - i);
        if (part == "..") {
            out.clear();
            return NameCheck::Parent;
        }
        if (!part.empty() && part != ".") {
            if (!out.empty()) out += '/';
            out.append(part);
        }
        i = end + 1;
    }
    // Empty here covers names such as "." or "./." whose components all drop out.
    return out.empty() ? NameCheck::Empty : NameCheck::Ok;
}

const char* NameCheckText(NameCheck check) {
    switch (check) {
        case NameCheck::Ok:
            return "ok";
        case NameCheck::Empty:
            return "empty name";
        case NameCheck::Absolute:
            return "absolute path";
        case NameCheck::Drive:
            return "drive prefix";
        case NameCheck::Parent:
            return "\"..\" component";
        case NameCheck::Nul:
            return "NUL character";
    }
    // Reached only for a value outside the listed enumerators.
    return "refused";
}

bool LinkStaysBeneath(std::string_view link, std::string_view target) {
    if (target.empty() || IsSeparator(target[0])) return false;
    if (target.size() >= 2 && IsLetter(target[0]) && target[1] == ':') return false;
    if (target.find('\0') != std::string_view::npos || target.find('\\') != std::string_view::npos)
        return false;
    // Example: "a/b/l" has two slashes, so the link sits two folders below the base and at most
    // two leading ".." may be climbed.
    std::size_t depth = 0;  // folders above the link, below the base
    for (char c : link) depth += c == '/' ? 1 : 0;
    std::size_t climbs = 0;
    bool descended = false;
    std::size_t i = 0;
    // With <= a target ending in "/" still yields its trailing empty part, and the loop ends once
    // i passes the size.
    while (i <= target.size()) {
        std::size_t end = target.find('/', i);
        if (end == std::string_view::npos) end = target.size();
        const std::string_view part = target.substr(i, end - i);
        if (part == "..") {
            // A ".." after an ordinary component could climb back through a component that is
            // itself a link, so "x/../y" is refused even though its text stays in place.
            if (descended) return false;
            ++climbs;
        } else if (!part.empty() && part != ".") {
            descended = true;
        }
        i = end + 1;
    }
    // Example for the link "a/b/l": "../../x" climbs 2, which is at most 2, so true; "../../../x"
    // climbs 3, so false.
    return climbs <= depth;
}

// ---- SafeFile

SafeFile::~SafeFile() {
    CloseFd(fd_);
}

SafeFile::SafeFile(SafeFile&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

// The self check keeps x = std::move(x) from closing the descriptor it keeps.
SafeFile& SafeFile::operator=(SafeFile&& other) noexcept {
    if (this != &other) {
        CloseFd(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool SafeFile::Write(const void* data, std::size_t n) {
    const char* p = static_cast<const char*>(data);
    while (n > 0) {
        // A short write leaves the rest for the next pass. A write that returns 0 sets errno to
        // nothing useful, so it is recorded as ENOSPC.
        const long written = RetryOnEintr([&] { return Sys().write(fd_, p, n); });
        if (written <= 0) {
            SetLastError(written == 0 ? ENOSPC : errno);
            return false;
        }
        p += written;
        n -= static_cast<std::size_t>(written);
    }
    return true;
}

bool SafeFile::SetModTime(long long unixSeconds) {
    // Access and modification time both get the same whole second, with zero nanoseconds.
    const timespec times[2] = {{static_cast<time_t>(unixSeconds), 0}, {static_cast<time_t>(unixSeconds), 0}};
    if (::futimens(fd_, times) == 0) return true;
    SetLastError(errno);
    return false;
}

bool SafeFile::SetPermissions(unsigned bits) {
    // Set through the descriptor, so the umask does not apply. Only the low twelve bits pass: rwx
    // plus setuid, setgid and sticky.
    if (::fchmod(fd_, static_cast<mode_t>(bits & 07777)) == 0) return true;
    SetLastError(errno);
    return false;
}

bool SafeFile::RemoveWriteBits() {
    struct stat st {};
    // The mask 07555 clears each write bit and keeps the rest: 0644 becomes 0444, and 0755 becomes
    // 0555.
    if (Sys().fstat(fd_, &st) == 0 && ::fchmod(fd_, st.st_mode & 07555) == 0) return true;
    SetLastError(errno);
    return false;
}

bool SafeFile::Close() {
    const int fd = fd_;
    // fd_ is reset before closing, so the destructor never closes this descriptor a second time,
    // even when close fails.
    fd_ = -1;
    if (fd < 0) return true;
    if (Sys().close(fd) == 0) return true;
    SetLastError(errno);
    return false;
}

// ---- SafeFolder

std::unique_ptr<SafeFolder> SafeFolder::Open(const std::string& base, NameRule rule) {
    const int fd =
        RetryOnEintr([&] { return Sys().open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0); });
    if (fd < 0) {
        SetLastError(errno);
        return nullptr;
    }
    return std::unique_ptr<SafeFolder>(new SafeFolder(base, fd, rule));
}

std::unique_ptr<SafeFolder> SafeFolder::Clone() const {
    // The duplicate refers to the same open folder as baseFd_. The clone starts with an empty
    // chain.
    const int fd = ::fcntl(baseFd_, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        SetLastError(errno);
        return nullptr;
    }
    return std::unique_ptr<SafeFolder>(new SafeFolder(base_, fd, rule_));
}

SafeFolder::~SafeFolder() {
    // The chain's descriptors are closed before the base's.
    TrimChain(0);
    CloseFd(baseFd_);
}

bool SafeFolder::Check(std::string_view name, std::string& norm) const {
    // Outside names go through NormaliseName, which may rewrite them. Local names are only
    // verified, then copied as given.
    if (rule_ == NameRule::Outside) return NormaliseName(name, norm) == NameCheck::Ok;
    norm.clear();
    if (name.empty() || name.find('\0') != std::string_view::npos) return false;
    std::size_t i = 0;
    for (;;) {
        std::size_t end = name.find('/', i);
        if (end == std::string_view::npos) end = name.size();
        const std::string_view part = name.substr(i, end - i);
        // Local examples: "a\\b" is one component and is accepted. "a//b", "a/", "/a" and "a/./b"
        // are refused because each yields an empty or "." component.
        if (part.empty() || part == "." || part == "..") return false;
        if (end == name.size()) break;
        i = end + 1;
    }
    norm.assign(name);
    return true;
}

// Closes folders from the deepest upwards until depth remain; TrimChain(0) empties the chain.
void SafeFolder::TrimChain(std::size_t depth) {
    while (chain_.size() > depth) {
        CloseFd(chain_.back().fd);
        chain_.pop_back();
    }
}

// chain_[k] is the open folder at depth k of the last path walked, and its parent is chain_[k-1],
// because a mismatch at depth k trims everything from k on before opening. Example: after "a/b/c",
// walking "a/d/e" reuses "a", closes "b" and "c", and opens "d".
Beneath SafeFolder::Walk(const std::string& norm, bool create, bool whole, int& dirFd, std::string& leaf) {
    dirFd = baseFd_;
    leaf.clear();
    std::size_t depth = 0;
    std::size_t i = 0;
    for (;;) {
        std::size_t end = norm.find('/', i);
        const bool last = end == std::string::npos;
        if (last) end = norm.size();
        // With whole unset the last component is not opened. For "a/b/c", dirFd is the descriptor
        // of "a/b" and leaf is "c". With whole set, "c" is opened as a folder too and leaf stays
        // empty.
        if (last && !whole) {
            leaf.assign(norm, i, end - i);
            return Beneath::Ok;
        }
        const std::string_view part(norm.data() + i, end - i);
        if (depth < chain_.size() && chain_[depth].name == part) {
            dirFd = chain_[depth].fd;
        } else {
            // Counted only when a folder is newly opened, so the chain never holds more than
            // kMaxDepth descriptors.
            if (depth >= kMaxDepth) return FailWith(ENAMETOOLONG);
            TrimChain(depth);
            // part points into norm and is not NUL-terminated; scratch_ gives openat a terminated
            // copy.
            scratch_.assign(part);
            int fd = OpenFolderAt(dirFd, scratch_.c_str());
            if (fd < 0 && errno == ENOENT && create) {
                // EEXIST is tolerated because the entry may appear between the failed open and
                // mkdirat. The second open then decides whether it is a usable folder.
                if (::mkdirat(dirFd, scratch_.c_str(), 0777) != 0 && errno != EEXIST) return FailFromErrno();
                fd = OpenFolderAt(dirFd, scratch_.c_str());
            }
            if (fd < 0) {
                const int code = errno;
                struct stat st {};
                // With O_NOFOLLOW a link gives ELOOP, or ENOTDIR together with O_DIRECTORY. The
                // fstatat without following tells a link (Unsafe) from another entry in the way
                // (Failed).
                if ((code == ELOOP || code == ENOTDIR) &&
                    ::fstatat(dirFd, scratch_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISLNK(st.st_mode)) {
                    SetLastError(ELOOP);
                    errno = ELOOP;
                    return Beneath::Unsafe;
                }
                return FailWith(code);
            }
            // The new folder goes in at index depth, which TrimChain has just made the end of the
            // chain.
            chain_.push_back({scratch_, fd});
            dirFd = fd;
        }
        ++depth;
        if (last) return Beneath::Ok;
        i = end + 1;
    }
}

Beneath SafeFolder::MakeFolders(std::string_view name) {
    std::string norm;
    if (!Check(name, norm)) return Beneath::Unsafe;
    int dirFd = -1;
    std::string leaf;
    return Walk(norm, true, true, dirFd, leaf);
}

Beneath SafeFolder::CreateFile(std::string_view name, bool replace, SafeFile& file) {
    // Any file left from an earlier use of file is closed first, so on failure file is not open.
    file = SafeFile();
    std::string norm;
    if (!Check(name, norm)) return Beneath::Unsafe;
    int dirFd = -1;
    std::string leaf;
    const Beneath walked = Walk(norm, true, false, dirFd, leaf);
    if (walked != Beneath::Ok) return walked;
    // O_EXCL with O_CREAT refuses any existing entry, a dangling link included, so nothing already
    // there is opened and written through. The mode 0666 is narrowed by the umask.
    constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    // The first attempt meets EEXIST. When replace is set the entry is removed, and the second
    // attempt's error, if any, is returned.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = RetryOnEintr([&] { return ::openat(dirFd, leaf.c_str(), kFlags, 0666); });
        if (fd >= 0) {
            file = SafeFile(fd);
            return Beneath::Ok;
        }
        if (errno != EEXIST || attempt > 0) return FailFromErrno();
        if (!replace) return Beneath::Exists;
        struct stat st {};
        // A folder at the leaf is answered with EISDIR instead of being removed.
        if (::fstatat(dirFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            return FailWith(EISDIR);
        // ENOENT is accepted because the entry may vanish between the failed open and the unlink;
        // the retry then creates it.
        if (::unlinkat(dirFd, leaf.c_str(), 0) != 0 && errno != ENOENT) return FailFromErrno();
    }
    return FailWith(EEXIST);
}

Beneath SafeFolder::CreateLink(std::string_view name, std::string_view target, bool replace) {
    std::string norm;
    // The target is judged against the normalised name, whose slash count gives the link's depth
    // beneath the base.
    if (!Check(name, norm) || !LinkStaysBeneath(norm, target)) return Beneath::Unsafe;
    int dirFd = -1;
    std::string leaf;
    const Beneath walked = Walk(norm, true, false, dirFd, leaf);
    if (walked != Beneath::Ok) return walked;
    const std::string text(target);
    if (::symlinkat(text.c_str(), dirFd, leaf.c_str()) == 0) return Beneath::Ok;
    if (errno != EEXIST) return FailFromErrno();
    if (!replace) return Beneath::Exists;
    struct stat st {};
    if (::fstatat(dirFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        return FailWith(EISDIR);
    if (::unlinkat(dirFd, leaf.c_str(), 0) != 0 && errno != ENOENT) return FailFromErrno();
    // Only one replacement is tried. An entry that reappears before this call ends in Failed with
    // EEXIST.
    if (::symlinkat(text.c_str(), dirFd, leaf.c_str()) == 0) return Beneath::Ok;
    return FailFromErrno();
}

Beneath SafeFolder::Examine(std::string_view name, EntryState& state) {
    state = EntryState();
    std::string norm;
    if (!Check(name, norm)) return Beneath::Unsafe;
    int dirFd = -1;
    std::string leaf;
    const Beneath walked = Walk(norm, false, false, dirFd, leaf);
    // A missing folder on the way is reported like a missing entry: Ok, with state left Missing.
    if (walked == Beneath::Failed && (errno == ENOENT || errno == ENOTDIR)) return Beneath::Ok;
    if (walked != Beneath::Ok) return walked;
    struct stat st {};
    if (::fstatat(dirFd, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Beneath::Ok;
        return FailFromErrno();
    }
    // Because of AT_SYMLINK_NOFOLLOW, a link at the end reports as Link, not as the entry it
    // points to.
    if (S_ISREG(st.st_mode))
        state.type = EntryType::File;
    else if (S_ISDIR(st.st_mode))
        state.type = EntryType::Folder;
    else if (S_ISLNK(st.st_mode))
        state.type = EntryType::Link;
    else
        state.type = EntryType::Other;
    state.size = static_cast<long long>(st.st_size);
    state.modTime = static_cast<long long>(st.st_mtim.tv_sec);
    state.permissions = static_cast<unsigned>(st.st_mode & 07777);
    return Beneath::Ok;
}

Beneath SafeFolder::SetFolderAttributes(std::string_view name, long long modTime, int permissions) {
    std::string norm;
    if (!Check(name, norm)) return Beneath::Unsafe;
    int dirFd = -1;
    std::string leaf;
    // With whole set, dirFd is the named folder itself, so fchmod and futimens act on the
    // descriptor without another lookup by name.
    const Beneath walked = Walk(norm, false, true, dirFd, leaf);
    if (walked != Beneath::Ok) return walked;
    // A negative permissions or modTime skips that change.
    if (permissions >= 0 && ::fchmod(dirFd, static_cast<mode_t>(permissions & 07777)) != 0)
        return FailFromErrno();
    if (modTime >= 0) {
        const timespec times[2] = {{static_cast<time_t>(modTime), 0}, {static_cast<time_t>(modTime), 0}};
        if (::futimens(dirFd, times) != 0) return FailFromErrno();
    }
    return Beneath::Ok;
}

Beneath SafeFolder::Remove(std::string_view name, bool folder) {
    std::string norm;
    if (!Check(name, norm)) return Beneath::Unsafe;
    int dirFd = -1;
    std::string leaf;
    const Beneath walked = Walk(norm, false, false, dirFd, leaf);
    if (walked != Beneath::Ok) return walked;
    // unlinkat does not follow a link at the leaf, so the link itself is removed.
    if (::unlinkat(dirFd, leaf.c_str(), folder ? AT_REMOVEDIR : 0) != 0) return FailFromErrno();
    if (folder) {
        // A removed folder held open in the chain must not stand in for a later one of that name.
        std::size_t depth = 0;
        // The count of '/' is the chain index the removed folder would hold: removing "a/b"
        // concerns chain_[1]. Walk has just matched chain_[0..depth-1] to its parents, so a
        // matching name there is that same folder.
        for (char c : norm) depth += c == '/' ? 1 : 0;
        if (depth < chain_.size() && chain_[depth].name == leaf) TrimChain(depth);
    }
    return Beneath::Ok;
}

namespace {

bool CopyBytes(int from, int to) {
    std::vector<char> buf(64 * 1024);
    for (;;) {
        const long got = RetryOnEintr([&] { return Sys().read(from, buf.data(), buf.size()); });
        if (got < 0) return false;
        if (got == 0) return true;
        if (!WriteAll(to, buf.data(), static_cast<std::size_t>(got))) return false;
    }
}

Beneath CopyLinkAt(int fromDir, int toDir, const std::string& leaf, bool failIfExists) {
    std::string text(4096, '\0');
    const ssize_t n = ::readlinkat(fromDir, leaf.c_str(), text.data(), text.size());
    if (n < 0) return FailFromErrno();
    // readlinkat adds no NUL, and a result that fills all 4096 bytes may be cut short. It is
    // refused rather than copied truncated.
    if (static_cast<std::size_t>(n) >= text.size()) return FailWith(ENAMETOOLONG);
    text.resize(static_cast<std::size_t>(n));
    if (::symlinkat(text.c_str(), toDir, leaf.c_str()) == 0) return Beneath::Ok;
    // With failIfExists, an existing entry ends in Failed with errno EEXIST.
    if (errno != EEXIST || failIfExists) return FailFromErrno();
    struct stat st {};
    if (::fstatat(toDir, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FailFromErrno();
    if (S_ISDIR(st.st_mode)) return FailWith(EISDIR);
    // The existing file or link is unlinked and the link is made again; a failure of either step
    // returns Failed.
    if (::unlinkat(toDir, leaf.c_str(), 0) != 0 || ::symlinkat(text.c_str(), toDir, leaf.c_str()) != 0)
        return FailFromErrno();
    return Beneath::Ok;
}

}  // namespace

Beneath SafeFolder::CopyFrom(SafeFolder& from, std::string_view name, bool failIfExists) {
    std::string fromNorm;
    std::string norm;
    if (!from.Check(name, fromNorm) || !Check(name, norm)) return Beneath::Unsafe;
    if (&from == this) return FailWith(EINVAL);  // the two walks would share one chain
    int fromDir = -1;
    std::string fromLeaf;
    // Each SafeFolder walks its own chain, so fromDir stays open while this folder walks.
    Beneath walked = from.Walk(fromNorm, false, false, fromDir, fromLeaf);
    if (walked != Beneath::Ok) return walked;
    int toDir = -1;
    std::string leaf;
    walked = Walk(norm, false, false, toDir, leaf);
    if (walked != Beneath::Ok) return walked;

    struct stat st {};
    if (::fstatat(fromDir, fromLeaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return FailFromErrno();
    if (S_ISLNK(st.st_mode)) return CopyLinkAt(fromDir, toDir, fromLeaf, failIfExists);
    // Only regular files and links are copied; folders, devices and other types return EINVAL.
    if (!S_ISREG(st.st_mode)) return FailWith(EINVAL);
    const int in =
        RetryOnEintr([&] { return ::openat(fromDir, fromLeaf.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC); });
    if (in < 0) return FailFromErrno();
    // Without failIfExists an existing file is truncated in place, and O_NOFOLLOW makes the open
    // fail on a link at the leaf. Mode 0600 keeps a new file private until the source's bits are
    // applied.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (failIfExists ? O_EXCL : O_TRUNC);
    const int out = RetryOnEintr([&] { return ::openat(toDir, leaf.c_str(), flags, 0600); });
    if (out < 0) {
        const int code = errno;
        CloseFd(in);
        return FailWith(code);
    }
    const bool copied = CopyBytes(in, out);
    // errno is saved before the CloseFd calls can change it.
    const int code = errno;
    CloseFd(in);
    if (!copied) {
        CloseFd(out);
        return FailWith(code);
    }
    // The copy receives the source's access and modification times, nanoseconds included. fchmod
    // applies the source's bits regardless of the umask. Failures of these two calls are not
    // reported.
    const timespec times[2] = {st.st_atim, st.st_mtim};
    (void)::fchmod(out, st.st_mode & 07777);
    (void)::futimens(out, times);
    // close can report a late write error, so its result decides Ok.
    if (Sys().close(out) != 0) return FailFromErrno();
    return Beneath::Ok;
}

}  // namespace platform
