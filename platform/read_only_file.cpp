// Positioned reads as lseek plus read through the seam; a read is repeated until it has all bytes
// or meets the end, so callers see short counts only at the end of the file.
#include "platform/read_only_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/syscalls.h"
#include "platform/system_error.h"

namespace platform {
namespace {

// Packs stat into an identity; the modification time becomes nanoseconds, so 5 s and 250 ns give
// 5000000250.
FileIdentity FromStat(const struct stat& st) {
    FileIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<long long>(st.st_size);
    id.modTimeNs = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return id;
}

}  // namespace

// why may be null, then the outcome goes to a local; ENOENT and ENOTDIR report NotFound, any other
// open error Failed.
std::unique_ptr<ReadOnlyFile> ReadOnlyFile::Open(const char* path, OpenResult* why) {
    OpenResult dummy;
    if (why == nullptr) why = &dummy;
    const int fd = RetryOnEintr([&] { return Sys().open(path, O_RDONLY | O_CLOEXEC, 0); });
    if (fd < 0) {
        SetLastError(errno);
        *why = errno == ENOENT || errno == ENOTDIR ? OpenResult::NotFound : OpenResult::Failed;
        return nullptr;
    }
    struct stat st {};
    if (Sys().fstat(fd, &st) != 0) {
        SetLastError(errno);
        (void)Sys().close(fd);
        *why = OpenResult::Failed;
        return nullptr;
    }
    // Opening a folder read-only can succeed on POSIX, so a folder is refused here, its descriptor
    // closed and EISDIR set.
    if (S_ISDIR(st.st_mode)) {
        (void)Sys().close(fd);
        SetLastError(EISDIR);
        *why = OpenResult::IsFolder;
        return nullptr;
    }
    *why = OpenResult::Ok;
    // The object owns the descriptor, which the destructor closes.
    return std::unique_ptr<ReadOnlyFile>(new ReadOnlyFile(fd, FromStat(st)));
}

ReadOnlyFile::~ReadOnlyFile() {
    (void)Sys().close(fd_);
}

// Negative offset or count fails with EINVAL; a count of 0 returns 0 after the seek, and for 100
// bytes with reads of 60 then 0 the result is 60.
long long ReadOnlyFile::ReadAt(long long offset, void* buf, long long n) {
    if (offset < 0 || n < 0) {
        SetLastError(EINVAL);
        return -1;
    }
    if (Sys().lseek(fd_, offset, SEEK_SET) < 0) {
        SetLastError(errno);
        return -1;
    }
    char* p = static_cast<char*>(buf);
    long long done = 0;
    while (done < n) {
        const long got =
            RetryOnEintr([&] { return Sys().read(fd_, p + done, static_cast<std::size_t>(n - done)); });
        if (got < 0) {
            SetLastError(errno);
            return -1;
        }
        if (got == 0) break;
        done += got;
    }
    return done;
}

// Takes the same identity fields by path without opening the file, so it can be compared with an
// open file's identity.
bool IdentityOf(const char* path, FileIdentity& id) {
    struct stat st {};
    if (Sys().stat(path, &st) != 0) {
        SetLastError(errno);
        return false;
    }
    id = FromStat(st);
    return true;
}

}  // namespace platform
