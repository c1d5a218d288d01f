// platform::SafeFolder: the one checkpoint for names taken from outside (archive entries, setup
// descriptions, uninstall records) and for the entries of trees that are copied or removed. A name
// is normalised first (no absolute path, drive prefix or ".." component), then reached beneath the
// base folder one component at a time without following symbolic links, so nothing it names can
// lie outside the base.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Why a name was refused; Ok when it was accepted.
enum class NameCheck { Ok, Empty, Absolute, Drive, Parent, Nul };

// Normalises a relative name: "/" and "\" both separate components, empty and "." components are
// dropped. Refuses a leading separator, a drive prefix ("C:"), any ".." component and NUL bytes.
// out receives the components joined by "/", without a trailing separator.
NameCheck NormaliseName(std::string_view name, std::string& out);

// A short text for a refusal, for diagnostics ("absolute path", ...).
const char* NameCheckText(NameCheck check);

// Whether a symbolic link at the normalised name link with the text target would point beneath
// the base: target is relative, leading ".." components climb no higher than the link's folder,
// and no ".." follows an ordinary component (which might itself be a link).
bool LinkStaysBeneath(std::string_view link, std::string_view target);

// The outcome of an operation beneath the base. Unsafe: the name was refused or a symbolic link
// stands where a folder was needed. Failed: the system refused (a file where a folder should be
// included); LastError() has why.
enum class Beneath { Ok, Unsafe, Exists, Failed };

enum class EntryType { Missing, File, Folder, Link, Other };

// How a SafeFolder reads the names it is given. Outside: a name taken from outside, normalised by
// NormaliseName. Local: a name read from the disk itself (a tree being copied or removed), where
// only "/" separates components, so a "\" or "C:" is part of a file name; empty, "." and ".."
// components, a leading "/" and NUL bytes are still refused.
enum class NameRule { Outside, Local };

struct EntryState {
    EntryType type = EntryType::Missing;
    long long size = 0;
    long long modTime = 0;  // seconds since 1970-01-01 UTC
    unsigned permissions = 0;
};

// A file created beneath a SafeFolder, open for writing. Writes go through the system-call seam.
class SafeFile {
public:
    SafeFile() = default;
    ~SafeFile();
    SafeFile(SafeFile&& other) noexcept;
    SafeFile& operator=(SafeFile&& other) noexcept;
    SafeFile(const SafeFile&) = delete;
    SafeFile& operator=(const SafeFile&) = delete;

    bool IsOpen() const { return fd_ >= 0; }
    // Writes all n bytes; false on an error (LastError()).
    bool Write(const void* data, std::size_t n);
    // Modification (and access) time in seconds since 1970 UTC.
    bool SetModTime(long long unixSeconds);
    // Permission bits (rwx for owner, group, others), set exactly, regardless of the umask.
    bool SetPermissions(unsigned bits);
    // Takes the write permission away from everyone (a read-only file of the original platform).
    bool RemoveWriteBits();
    // False if the close failed (a late write error).
    bool Close();

private:
    friend class SafeFolder;
    explicit SafeFile(int fd) : fd_(fd) {}
    int fd_ = -1;
};

class SafeFolder {
public:
    // Opens base, which must be an existing folder (links on the way to it are the caller's own
    // choice and are followed). nullptr on failure, with LastError() set.
    static std::unique_ptr<SafeFolder> Open(const std::string& base, NameRule rule = NameRule::Outside);
    ~SafeFolder();
    SafeFolder(const SafeFolder&) = delete;
    SafeFolder& operator=(const SafeFolder&) = delete;

    const std::string& Base() const { return base_; }

    // Another SafeFolder on the very same base folder, for another thread (each keeps its own
    // chain of open folders). nullptr on failure.
    std::unique_ptr<SafeFolder> Clone() const;

    // Creates every missing folder of name, name itself included.
    Beneath MakeFolders(std::string_view name);

    // Creates the file name (and the folders before it). An existing file or link at that place
    // is removed first when replace is set, so that neither a link nor a hard link is written
    // through; otherwise the answer is Exists. A folder there fails (EISDIR).
    Beneath CreateFile(std::string_view name, bool replace, SafeFile& file);

    // Creates a symbolic link name with the text target; Unsafe unless LinkStaysBeneath.
    Beneath CreateLink(std::string_view name, std::string_view target, bool replace);

    // What name is, without following a link at its end. A missing entry (or a missing folder on
    // the way) is Ok with the type Missing.
    Beneath Examine(std::string_view name, EntryState& state);

    // Sets the modification time (if modTime >= 0) and the permission bits (if permissions >= 0)
    // of the folder name.
    Beneath SetFolderAttributes(std::string_view name, long long modTime, int permissions);

    // Removes the file, link or (with folder set) empty folder name. A link is removed itself;
    // what it points to stays.
    Beneath Remove(std::string_view name, bool folder);

    // Copies the entry name beneath from to name beneath this base, whose folder must exist: a
    // file with its bytes, permission bits and access and modification times; a symbolic link as
    // a link with the same text. With failIfExists an existing entry fails (EEXIST); otherwise an
    // existing file is overwritten and an existing link replaced. A link at the target is never
    // written through. from must be another SafeFolder.
    Beneath CopyFrom(SafeFolder& from, std::string_view name, bool failIfExists);

private:
    SafeFolder(std::string base, int fd, NameRule rule) : base_(std::move(base)), baseFd_(fd), rule_(rule) {}
    // The checked, "/"-joined form of name under this folder's rule; false if it is refused.
    bool Check(std::string_view name, std::string& norm) const;
    // Walks to the folder holding the last component of the normalised name (the whole name when
    // whole is set); on Ok, dirFd and leaf describe it. The chain of open folders is kept, so
    // entries of one folder cost no walk.
    Beneath Walk(const std::string& norm, bool create, bool whole, int& dirFd, std::string& leaf);
    void TrimChain(std::size_t depth);

    std::string base_;
    int baseFd_;
    NameRule rule_;
    struct Link {
        std::string name;
        int fd;
    };
    std::vector<Link> chain_;  // open folders from the base downwards
    std::string scratch_;
};

}  // namespace platform
