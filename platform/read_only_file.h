// platform::ReadOnlyFile: a file opened for reading at any position, as readers of indexed formats
// (ZIP archives) need it. Reads go through the system-call seam, so tests can make them fail.
#pragma once

#include <cstdint>
#include <memory>

namespace platform {

// What identifies one state of a file, so a cache of its parsed contents can tell when it changed.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    long long size = 0;
    long long modTimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

class ReadOnlyFile {
public:
    enum class OpenResult { Ok, NotFound, IsFolder, Failed };

    // nullptr with the reason in why (and LastError()) when the file can't be read.
    static std::unique_ptr<ReadOnlyFile> Open(const char* path, OpenResult* why);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    long long Size() const { return id_.size; }
    const FileIdentity& Identity() const { return id_; }

    // Reads up to n bytes at offset; fewer only at the end of the file. Returns the count, or -1
    // on an error (LastError()).
    long long ReadAt(long long offset, void* buf, long long n);

private:
    ReadOnlyFile(int fd, const FileIdentity& id) : fd_(fd), id_(id) {}
    int fd_;
    FileIdentity id_;
};

// The identity of the file at path; false when it can't be examined.
bool IdentityOf(const char* path, FileIdentity& id);

}  // namespace platform
