// Folder enumeration over readdir, with each entry described by lstat.
#include "platform/dirscan.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cctype>

#include "platform/win_types.h"

namespace platform {

namespace {

constexpr std::uint64_t kEpochTo1601 = 11644473600ull;  // seconds from 1601 to 1970

// A link is only a reparse point, never a directory; read-only means the owner's write bit is
// clear and is never set on folders; hidden means a dot name other than "." and "..", so ".git" is
// hidden.
unsigned long AttributesOf(const std::string& name, const struct stat& st) {
    unsigned long attributes;
    if (S_ISLNK(st.st_mode)) {
        attributes = FILE_ATTRIBUTE_REPARSE_POINT;
    } else if (S_ISDIR(st.st_mode)) {
        attributes = FILE_ATTRIBUTE_DIRECTORY;
    } else if (S_ISREG(st.st_mode)) {
        attributes = FILE_ATTRIBUTE_ARCHIVE;
    } else {
        attributes = FILE_ATTRIBUTE_SYSTEM;  // devices, pipes, sockets
    }
    if (!S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR)) attributes |= FILE_ATTRIBUTE_READONLY;
    if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
    return attributes;
}

char Fold(char c) {
    // tolower gets an unsigned char value, since a negative char is outside its range.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// Iterative match with one backtrack point for the last "*": linear in practice, never
// exponential however many stars the pattern has.
bool Match(std::string_view pattern, std::string_view name) {
    // Trace "a*c" against "abbc": a matches; the star saves starP 1 and starN 1; c fails on b
    // twice, each time the star taking one more character; then c matches the last c and the
    // pattern ends.
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || Fold(pattern[p]) == Fold(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

}  // namespace

struct DirScan::Impl {
    DIR* dir = nullptr;
    std::string path;
};

DirScan::DirScan(const std::string& dir) : impl_(std::make_unique<Impl>()) {
    // An empty folder name means the current folder.
    impl_->path = dir.empty() ? "." : dir;
    impl_->dir = opendir(impl_->path.c_str());
}

DirScan::~DirScan() {
    if (impl_->dir) closedir(impl_->dir);
}

bool DirScan::IsOpen() const {
    return impl_->dir != nullptr;
}

bool DirScan::Next(DirEntryInfo& entry) {
    if (!impl_->dir) return false;
    // Each name is examined relative to the open folder's descriptor, not by joining it onto path,
    // and without following links.
    while (const dirent* d = readdir(impl_->dir)) {
        entry.name = d->d_name;
        struct stat st;
        // An entry removed since readdir saw it is skipped.
        if (fstatat(dirfd(impl_->dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        entry.attributes = AttributesOf(entry.name, st);
        // Example: an mtime of 1 s and 500 ns past 1970 gives (1 + 11644473600) × 10000000 + 5;
        // nanoseconds are cut to whole 100 ns units.
        entry.modTime = (static_cast<std::uint64_t>(st.st_mtim.tv_sec) + kEpochTo1601) * 10000000ull +
                        static_cast<std::uint64_t>(st.st_mtim.tv_nsec) / 100;
        return true;
    }
    return false;
}

bool WildcardMatch(std::string_view pattern, std::string_view name) {
    // "*.*" against "README": the first match fails for lack of a dot, then "*" alone matches.
    if (Match(pattern, name)) return true;
    return pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
           Match(pattern.substr(0, pattern.size() - 2), name);
}

}  // namespace platform
