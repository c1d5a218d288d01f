/*
 * Reads whole files for the compiler, either from disk or from an in-memory map, and tidies the
 * slash-separated paths that scripts name.
 */
#include "tools/rc/files.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>

namespace rc {

std::optional<std::string> DiskFiles::Read(const std::string& path) {
    struct stat info {};
    // Only regular files pass, and the size is checked before any byte is read, so a folder or an
    // oversized file yields nothing.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    if (static_cast<std::size_t>(info.st_size) > kMaxFileSize) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

std::optional<std::string> MemoryFiles::Read(const std::string& path) {
    auto it = files_.find(path);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string NormalisePath(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '\\') c = '/';
        // Runs of separators shrink to one, so "a\\\\b" becomes "a/b".
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out += c;
    }
    return out;
}

}  // namespace rc
