// FILEFIND over the platform's folder scan; the pattern's name part filters the entries.
#include "vostel/os/filefind.h"

#include <string>

#include "platform/dirscan.h"
#include "platform/paths.h"

// Held through a shared_ptr, so copies of a FILEFIND share one scan, and FindNext on any copy
// moves them all.
struct FILEFIND::State {
    std::unique_ptr<platform::DirScan> scan;
    std::string mask;
    platform::DirEntryInfo entry;
    bool found = false;

    // Reads entries until one matches the mask. found stays false when the scan ends or there is
    // no scan.
    void Advance() {
        found = false;
        if (!scan) return;
        while (scan->Next(entry)) {
            if (platform::WildcardMatch(mask, entry.name)) {
                found = true;
                return;
            }
        }
    }
};

FILEFIND::FILEFIND(const char* pattern, STRING* name) : state_(std::make_shared<State>()), name_(name) {
    if (pattern) {
        const std::string text(pattern);
        const auto cut = text.rfind(platform::kPathSeparator);
        std::string dir = ".";
        if (cut != std::string::npos) dir = cut == 0 ? platform::kPathSeparatorText : text.substr(0, cut);
        state_->mask = cut == std::string::npos ? text : text.substr(cut + 1);
        // An empty name part matches nothing, as with the original.
        if (!state_->mask.empty()) state_->scan = std::make_unique<platform::DirScan>(dir);
    }
    // The first match is read at once, so IsFound is meaningful straight after construction.
    state_->Advance();
    if (name_) *name_ = state_->found ? STRING(state_->entry.name.c_str()) : STRING();
}

FILEFIND::~FILEFIND() = default;

int FILEFIND::IsFound() const {
    return state_->found ? 1 : 0;
}

int FILEFIND::FindNext() {
    // Once the walk has ended it stays ended; nothing restarts the scan.
    if (state_->found) state_->Advance();
    if (name_) *name_ = state_->found ? STRING(state_->entry.name.c_str()) : STRING();
    return IsFound();
}

unsigned long FILEFIND::GetAttributes() const {
    return state_->found ? state_->entry.attributes : 0;
}

FILETIME FILEFIND::GetModTime() const {
    const std::uint64_t time = state_->found ? state_->entry.modTime : 0;
    // Splits the 64-bit time into its low and high 32-bit halves; 0 when there is no current
    // entry.
    return FILETIME{static_cast<std::uint32_t>(time), static_cast<std::uint32_t>(time >> 32)};
}
