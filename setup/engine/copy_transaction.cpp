#include "setup/engine/copy_transaction.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

#include "platform/file_attributes.h"
#include "platform/syscalls.h"
#include "vostel/os/logit.h"

namespace setup {

namespace {

std::string Join(const std::string& folder, const std::string& norm) {
    return folder + "/" + norm;
}

// The journal as read back: its lines in order and whether the commit mark was reached.
struct JournalLines {
    std::vector<std::pair<char, std::string>> entries;
    bool committed = false;
    bool createdFolder = false;
};

bool ReadJournal(const std::string& path, JournalLines& out) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::string text;
    char buffer[65536];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    std::fclose(file);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        // A line cut by the end of the file was never finished: what it announces never happened.
        if (end == std::string::npos) break;
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line == "COMMIT") {
            out.committed = true;
        } else if (line == "T") {
            out.createdFolder = true;
        } else if (line.size() > 2 && line[1] == ' ' &&
                   (line[0] == 'C' || line[0] == 'A' || line[0] == 'D')) {
            out.entries.emplace_back(line[0], line.substr(2));
        }
    }
    return true;
}

// Whether name can be reached beneath base without a link on the way; its state in state.
bool Reachable(platform::SafeFolder& base, const std::string& name, platform::EntryState& state) {
    return base.Examine(name, state) == platform::Beneath::Ok;
}

void Undo(const std::string& folder, const JournalLines& journal) {
    auto base = platform::SafeFolder::Open(folder);
    if (!base) return;
    for (auto it = journal.entries.rbegin(); it != journal.entries.rend(); ++it) {
        const auto& [kind, name] = *it;
        std::string norm;
        if (platform::NormaliseName(name, norm) != platform::NameCheck::Ok) continue;
        platform::EntryState state;
        if (kind == 'C') {
            if (Reachable(*base, norm, state) &&
                (state.type == platform::EntryType::File || state.type == platform::EntryType::Link))
                base->Remove(norm, false);
        } else if (kind == 'A') {
            platform::EntryState aside;
            if (Reachable(*base, norm + kAsideSuffix, aside) && aside.type != platform::EntryType::Missing &&
                Reachable(*base, norm, state)) {
                const std::string asidePath = Join(folder, norm + kAsideSuffix);
                const std::string path = Join(folder, norm);
                // Still the same file under both names (the copy never got to it): rename would
                // do nothing and leave the aside name behind.
                struct stat a {
                }, b{};
                if (::lstat(asidePath.c_str(), &a) == 0 && ::lstat(path.c_str(), &b) == 0 &&
                    a.st_dev == b.st_dev && a.st_ino == b.st_ino) {
                    platform::Sys().unlink(asidePath.c_str());
                } else if (platform::Sys().rename(asidePath.c_str(), path.c_str()) != 0) {
                    LOGIT("SETUP::Rollback could not put back %s\n", norm.c_str());
                }
            }
        } else if (kind == 'D') {
            if (Reachable(*base, norm, state) && state.type == platform::EntryType::Folder)
                base->Remove(norm, true);
        }
    }
}

void DropAsides(const std::string& folder, const JournalLines& journal) {
    auto base = platform::SafeFolder::Open(folder);
    if (!base) return;
    for (const auto& [kind, name] : journal.entries) {
        if (kind != 'A') continue;
        std::string norm;
        if (platform::NormaliseName(name, norm) != platform::NameCheck::Ok) continue;
        base->Remove(norm + kAsideSuffix, false);
    }
}

}  // namespace

CopyTransaction::~CopyTransaction() {
    if (Active()) Rollback();
}

CopyTransaction::Recovered CopyTransaction::Recover(const std::string& folder) {
    const std::string path = Join(folder, kJournalName);
    JournalLines journal;
    if (!ReadJournal(path, journal)) return Recovered::Nothing;
    if (journal.committed) {
        DropAsides(folder, journal);
    } else {
        Undo(folder, journal);
    }
    platform::Sys().unlink(path.c_str());
    if (!journal.committed && journal.createdFolder) ::rmdir(folder.c_str());
    LOGIT("SETUP::Recover %s: an interrupted copy was %s\n", folder.c_str(),
          journal.committed ? "finished" : "rolled back");
    return journal.committed ? Recovered::Finished : Recovered::RolledBack;
}

bool CopyTransaction::Begin(const std::string& folder) {
    Close(false);
    folder_ = folder;
    touched_.clear();
    knownFolders_.clear();
    Recover(folder);
    createdFolder_ = !platform::IsFolder(folder);
    if (createdFolder_ && !platform::CreateFolderPath(folder)) return false;
    base_ = platform::SafeFolder::Open(folder);
    if (!base_) return false;
    journalFd_ = platform::Sys().open(Join(folder, kJournalName).c_str(),
                                      O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (journalFd_ < 0) return false;
    if (createdFolder_ && !Journal('T', "")) {
        Rollback();
        return false;
    }
    return true;
}

bool CopyTransaction::Journal(char kind, const std::string& name) {
    std::string line(1, kind);
    if (!name.empty()) line += " " + name;
    line += "\n";
    std::string_view rest(line);
    while (!rest.empty()) {
        const long n = platform::Sys().write(journalFd_, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool CopyTransaction::EnsureFolders(const std::string& norm) {
    // Every folder on the way that is missing now is recorded before the copy makes it.
    std::size_t pos = 0;
    while ((pos = norm.find('/', pos)) != std::string::npos) {
        const std::string folder = norm.substr(0, pos++);
        if (knownFolders_.count(folder)) continue;
        platform::EntryState state;
        if (base_->Examine(folder, state) != platform::Beneath::Ok) return false;
        if (state.type == platform::EntryType::Missing && !Journal('D', folder)) return false;
        knownFolders_.insert(folder);
    }
    return true;
}

bool CopyTransaction::Touch(const std::string& name) {
    if (!Active()) return false;
    std::string norm;
    if (platform::NormaliseName(name, norm) != platform::NameCheck::Ok) return false;
    if (norm.find_first_of("\r\n") != std::string::npos) return false;
    if (!touched_.insert(norm).second) return true;
    const bool isFolder = !name.empty() && (name.back() == '/' || name.back() == '\\');
    if (!EnsureFolders(isFolder ? norm + "/" : norm)) return false;
    if (isFolder) return true;
    platform::EntryState state;
    if (base_->Examine(norm, state) != platform::Beneath::Ok) return false;
    switch (state.type) {
        case platform::EntryType::Missing:
            return Journal('C', norm);
        case platform::EntryType::File:
        case platform::EntryType::Link: {
            const std::string path = Join(folder_, norm);
            const std::string aside = path + kAsideSuffix;
            if (!Journal('A', norm)) return false;
            platform::Sys().unlink(aside.c_str());
            // A second name for the old file: the copy replaces the name (remove, then create), so
            // the old bytes stay untouched under the aside name.
            if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, aside.c_str(), 0) != 0) return false;
            return true;
        }
        default:
            return true;  // a folder or a device: the copy fails on it and says so
    }
}

bool CopyTransaction::Commit() {
    if (!Active()) return false;
    // The mark must be on the disk before any aside copy goes: after it, recovery finishes.
    static constexpr char kMark[] = "COMMIT\n";
    const long long end = platform::Sys().lseek(journalFd_, 0, SEEK_END);
    if (platform::Sys().write(journalFd_, kMark, sizeof kMark - 1) != static_cast<long>(sizeof kMark - 1) ||
        platform::Sys().fsync(journalFd_) != 0) {
        // Still open: the caller may try again or roll back. A cut mark must not stay behind.
        if (end >= 0) platform::Sys().ftruncate(journalFd_, end);
        return false;
    }
    Close(false);
    Recover(folder_);
    return true;
}

void CopyTransaction::Rollback() {
    if (!Active()) return;
    Close(false);
    Recover(folder_);
}

void CopyTransaction::Close(bool removeJournal) {
    if (journalFd_ >= 0) {
        platform::Sys().close(journalFd_);
        journalFd_ = -1;
    }
    base_.reset();
    if (removeJournal) platform::Sys().unlink(Join(folder_, kJournalName).c_str());
}

}  // namespace setup
