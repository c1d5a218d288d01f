// Folder contents for the file questions and the folder browser.

#include "platform/winsys/folder_listing.h"

#include <algorithm>
#include <filesystem>

#include "platform/dirscan.h"
#include "platform/winsys/controls.h"

namespace winsys {
namespace {

namespace fs = std::filesystem;

void SortNoCase(std::vector<std::string>& names) {
    // Orders by CompareNoCase instead of by byte value.
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return CompareNoCase(a, b) < 0; });
}

}  // namespace

std::vector<std::string> SubFolders(const std::string& folder) {
    std::vector<std::string> out;
    std::error_code error;
    // Listing stops quietly at the first error, so a folder that cannot be opened yields no names;
    // an entry whose type cannot be read counts as no folder.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (it->is_directory(kind)) out.push_back(it->path().filename().string());
    }
    SortNoCase(out);
    // ".." is added after sorting so it stays first, and is left out only for "/".
    if (folder != "/") out.insert(out.begin(), "..");
    return out;
}

std::vector<std::string> FilesMatching(const std::string& folder, const std::string& patterns) {
    std::vector<std::string> wanted;
    std::size_t start = 0;
    // Splits at ';' and drops leading spaces: "*.txt; *.log" gives "*.txt" and "*.log"; an empty
    // or all-space piece, as after a trailing ';', is cleared by erase(0, npos) and skipped.
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(';', start);
        if (end == std::string::npos) end = patterns.size();
        std::string pattern = patterns.substr(start, end - start);
        pattern.erase(0, pattern.find_first_not_of(' '));
        if (!pattern.empty()) wanted.push_back(pattern);
        start = end + 1;
    }
    // With no usable pattern every file matches.
    if (wanted.empty()) wanted.push_back("*");
    std::vector<std::string> out;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::error_code kind;
        if (it->is_directory(kind)) continue;
        std::string name = it->path().filename().string();
        for (const std::string& pattern : wanted) {
            if (platform::WildcardMatch(pattern, name)) {
                out.push_back(name);
                // A name that fits several patterns is still added only once.
                break;
            }
        }
    }
    SortNoCase(out);
    return out;
}

std::string NormalFolder(const std::string& path) {
    std::error_code error;
    // An empty path means the current folder; if absolute() fails, the path stays relative.
    fs::path base = path.empty() ? fs::path(".") : fs::path(path);
    fs::path absolute = fs::absolute(base, error);
    if (error) absolute = base;
    std::string out = absolute.lexically_normal().string();
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
    // ("/home/b", "..") gives "/home"; an empty name gives the folder itself.
    if (!name.empty() && name.front() == '/') return NormalFolder(name);
    return NormalFolder(folder + "/" + name);
}

bool IsFolderPath(const std::string& path) {
    std::error_code error;
    return fs::is_directory(path, error);
}

bool IsFilePath(const std::string& path) {
    std::error_code error;
    // Errors count as false, so a path that cannot be examined is neither a file nor a folder.
    return fs::exists(path, error) && !fs::is_directory(path, error);
}

}  // namespace winsys
