// CopyTransaction: makes the installation's copy step all or nothing. Before the copy touches a
// name beneath the target folder, a journal line in that folder says what was there: nothing (the
// file is removed again on rollback), a file (kept aside under a hard link "<name>.setup-aside"
// and put back on rollback), or a missing folder (removed again when empty). Commit writes a
// mark, then drops the aside copies and the journal. A run that dies leaves the journal behind;
// the next run for the same folder finishes it (mark written) or rolls it back.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/safe_path.h"

namespace setup {

inline constexpr const char* kJournalName = ".setup-journal";
inline constexpr const char* kAsideSuffix = ".setup-aside";

class CopyTransaction {
public:
    CopyTransaction() = default;
    ~CopyTransaction();  // an open transaction that was neither committed nor rolled back rolls back
    CopyTransaction(const CopyTransaction&) = delete;
    CopyTransaction& operator=(const CopyTransaction&) = delete;

    // Finishes or rolls back what an earlier run left in folder, creates folder when missing and
    // opens the journal. False (errno set) when the folder or the journal can't be made.
    bool Begin(const std::string& folder);

    // Called before the copy writes name (relative, "/" or "\" separated; a trailing separator
    // names a folder). False when the name is refused or its old file can't be kept aside: the
    // copy must not write it then.
    bool Touch(const std::string& name);

    // False when the mark can't be written (a full disk): the transaction stays open.
    bool Commit();
    void Rollback();
    bool Active() const { return journalFd_ >= 0; }

    enum class Recovered { Nothing, Finished, RolledBack };
    // What an earlier run left in folder, finished or rolled back.
    static Recovered Recover(const std::string& folder);

private:
    bool Journal(char kind, const std::string& name);
    bool EnsureFolders(const std::string& norm);
    void Close(bool removeJournal);

    std::string folder_;
    std::unique_ptr<platform::SafeFolder> base_;
    int journalFd_ = -1;
    bool createdFolder_ = false;
    std::set<std::string> touched_;
    std::set<std::string> knownFolders_;
};

}  // namespace setup
