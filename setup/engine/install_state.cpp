/*
 * Gives InstallState its description lookups and holds two helpers of the installation: a version
 * comparison, and the settling of the folder typed on the folder page. Both helpers take and
 * return plain strings and touch no shared state.
 */
#include "setup/engine/install_state.h"

#include <strings.h>

#include <cctype>
#include <vector>

#include "setup/engine/description.h"

namespace setup {

std::string InstallState::Text(const char* key, const char* fallback) {
    return DescriptionText(description, key, fallback).CStr();
}

int InstallState::Number(const char* key, const char* fallback) {
    return DescriptionNumber(description, key, fallback);
}

namespace {

// Splits "4.10.2" into 4, 10, 2. An empty text, a leading, trailing or doubled dot, or any other
// character fails, and the caller then compares as text.
bool DottedNumbers(const std::string& text, std::vector<unsigned long long>& parts) {
    if (text.empty()) return false;
    unsigned long long part = 0;
    bool digits = false;
    for (char c : text) {
        if (std::isdigit(static_cast<unsigned char>(c))) {
            // A part already above a thousand million that meets another digit rejects the whole
            // text, so a part cannot overflow.
            if (part > 1'000'000'000ULL) return false;
            part = part * 10 + static_cast<unsigned>(c - '0');
            digits = true;
        } else if (c == '.' && digits) {
            parts.push_back(part);
            part = 0;
            digits = false;
        } else {
            return false;
        }
    }
    if (!digits) return false;
    parts.push_back(part);
    return true;
}

std::string Trimmed(std::string path) {
    while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
    return path;
}

}  // namespace

int CompareVersions(const std::string& a, const std::string& b) {
    std::vector<unsigned long long> pa, pb;
    if (DottedNumbers(a, pa) && DottedNumbers(b, pb)) {
        const std::size_t n = pa.size() > pb.size() ? pa.size() : pb.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Missing parts count as zero, so "4.1" and "4.1.0" are equal.
            const unsigned long long x = i < pa.size() ? pa[i] : 0;
            const unsigned long long y = i < pb.size() ? pb[i] : 0;
            if (x != y) return x < y ? -1 : 1;
        }
        return 0;
    }
    const int c = strcasecmp(a.c_str(), b.c_str());
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string SettleTargetFolder(std::string folder, const std::string& appName, const std::string& home,
                               const std::string& programFiles) {
    folder = Trimmed(folder);
    // "C:\" trims to "C:", which is bare, so with AppName "Halvo" it becomes "C:/Halvo". Any
    // folder under five characters is bare too, and "/" becomes "/Halvo", not "//Halvo".
    const bool bare = folder.size() < 5 || folder == "/" || (folder.size() == 2 && folder[1] == ':') ||
                      folder == Trimmed(home) || folder == Trimmed(programFiles);
    if (bare) {
        if (folder == "/") folder.clear();
        folder += "/" + appName;
    }
    return folder;
}

}  // namespace setup
