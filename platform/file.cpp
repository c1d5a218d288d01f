// File over the system-call seam, with its own buffers so that text-mode conversion, line reads
// and small writes cost no system call each.
#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/syscalls.h"

namespace platform {
namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
// Text mode treats this byte as the end of the data.
constexpr char kCtrlZ = 0x1A;

struct ParsedMode {
    int flags = 0;
    bool truncate = false;
    bool text = true;
};

// Example: "a+b" gives O_RDWR | O_CREAT | O_APPEND with text off; "w" gives O_WRONLY | O_CREAT and
// leaves the emptying to Open through truncate. "x" adds O_EXCL only to modes that create, so "rx"
// ignores it.
bool ParseMode(const char* mode, ParsedMode& out) {
    if (mode == nullptr) return false;
    bool plus = false, exclusive = false;
    for (const char* p = mode + 1; *p; ++p) {
        if (*p == '+')
            plus = true;
        else if (*p == 'b')
            out.text = false;
        else if (*p == 't')
            out.text = true;
        else if (*p == 'x')
            exclusive = true;
        // Other letters (the original's 'c', 'n', 'S', ...) are hints without meaning here.
    }
    const int access = plus ? O_RDWR : 0;
    switch (mode[0]) {
        case 'r':
            out.flags = plus ? O_RDWR : O_RDONLY;
            break;
        case 'w':
            out.flags = (plus ? access : O_WRONLY) | O_CREAT;
            out.truncate = true;
            break;
        case 'a':
            out.flags = (plus ? access : O_WRONLY) | O_CREAT | O_APPEND;
            break;
        default:
            return false;
    }
    if (exclusive && (out.flags & O_CREAT)) out.flags |= O_EXCL;
    out.flags |= O_CLOEXEC;
    return true;
}

}  // namespace

std::unique_ptr<File> File::Open(const char* path, const char* mode, Share share) {
    ParsedMode pm;
    if (path == nullptr || !ParseMode(mode, pm)) {
        errno = EINVAL;
        return nullptr;
    }
    const Syscalls& sys = Sys();
    // Never truncate before the lock is ours: a denied open must leave the file alone.
    const int fd = RetryOnEintr([&] { return sys.open(path, pm.flags | O_NONBLOCK, 0666); });
    if (fd < 0) return nullptr;
    // fail(errno) reads errno before the close runs, so the error reported is the one that ended
    // the open.
    auto fail = [&](int code) -> std::unique_ptr<File> {
        sys.close(fd);
        errno = code;
        return nullptr;
    };
    struct stat st {};
    if (sys.fstat(fd, &st) != 0) return fail(errno);
    if (S_ISDIR(st.st_mode)) return fail(EISDIR);
    // Reads and writes wait as usual once the file is open.
    const int fl = ::fcntl(fd, F_GETFL);
    if (fl == -1 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) == -1) return fail(errno);
    if (share != Share::DenyNone) {
        // Example: DenyWrite takes LOCK_SH, so two DenyWrite openers coexist, but a DenyReadWrite
        // opener gets EWOULDBLOCK, turned into EACCES. LOCK_NB keeps the open from waiting.
        const int op = (share == Share::DenyReadWrite ? LOCK_EX : LOCK_SH) | LOCK_NB;
        if (RetryOnEintr([&] { return sys.flock(fd, op); }) != 0) {
            // A file system without locks cannot share-check; anything else is a conflict.
            if (errno == EWOULDBLOCK) return fail(EACCES);
            if (errno != ENOLCK && errno != EINVAL && errno != EOPNOTSUPP) return fail(errno);
        }
    }
    if (pm.truncate && RetryOnEintr([&] { return sys.ftruncate(fd, 0); }) != 0) return fail(errno);
    return std::unique_ptr<File>(new File(fd, pm.text, S_ISREG(st.st_mode)));
}

File::File(int fd, bool text, bool regular) : fd_(fd), text_(text), regular_(regular) {}

File::~File() {
    if (fd_ >= 0) Close();
}

void File::Fail(int code) {
    // Only the first error is kept, so Close reports the cause rather than a later consequence.
    if (error_ == 0) error_ = code;
    errno = code;
}

bool File::Fill() {
    // Buffered writes go out first so the read sees them in their place.
    if (!Flush()) return false;
    if (in_.size() < kBufferSize) in_.resize(kBufferSize);
    // Unread bytes move to the front, so a CR left at the end of the buffer stays just before the
    // bytes read next.
    if (inPos_ > 0) {
        std::memmove(in_.data(), in_.data() + inPos_, inEnd_ - inPos_);
        inEnd_ -= inPos_;
        inPos_ = 0;
    }
    const Syscalls& sys = Sys();
    const long n = RetryOnEintr([&] { return sys.read(fd_, in_.data() + inEnd_, in_.size() - inEnd_); });
    if (n < 0) {
        Fail(errno);
        return false;
    }
    if (n == 0) {
        eof_ = true;
        return false;
    }
    inEnd_ += static_cast<std::size_t>(n);
    return true;
}

bool File::DropReadAhead() {
    if (inPos_ == inEnd_) {
        inPos_ = inEnd_ = 0;
        return true;
    }
    // Example: Fill read 100 bytes and 30 were consumed; the descriptor sits at 100 and seeks back
    // 70, to 30, where the next write must land.
    const long long back = static_cast<long long>(inEnd_ - inPos_);
    inPos_ = inEnd_ = 0;
    if (Sys().lseek(fd_, -back, SEEK_CUR) < 0) {
        Fail(errno);
        return false;
    }
    return true;
}

long long File::Read(void* buf, long long n) {
    if (fd_ < 0 || n <= 0) return 0;
    char* dst = static_cast<char*>(buf);
    long long got = 0;
    bool failed = false;
    // In text mode bytes are handled one at a time: CR LF becomes LF, a lone CR is kept, and 0x1A
    // discards the rest of the buffer and ends every later read.
    while (got < n) {
        if (inPos_ == inEnd_) {
            if (eof_) break;
            if (!Fill()) {
                failed = !eof_;
                break;
            }
        }
        if (!text_) {
            const std::size_t take =
                std::min<std::size_t>(inEnd_ - inPos_, static_cast<std::size_t>(n - got));
            std::memcpy(dst + got, in_.data() + inPos_, take);
            inPos_ += take;
            got += static_cast<long long>(take);
            continue;
        }
        const char c = in_[inPos_];
        if (c == kCtrlZ) {
            eof_ = true;
            inPos_ = inEnd_;
            break;
        }
        if (c == '\r') {
            // A CR at the end of the buffer needs the next byte to decide.
            if (inPos_ + 1 == inEnd_ && !eof_) Fill();
            if (inPos_ + 1 < inEnd_ && in_[inPos_ + 1] == '\n') {
                dst[got++] = '\n';
                inPos_ += 2;
                continue;
            }
        }
        dst[got++] = c;
        ++inPos_;
    }
    // Bytes read before an error come back as a short count; error_ keeps the failure.
    if (got == 0 && failed) return -1;
    return got;
}

int File::ReadLine(std::string& line, int maxLen) {
    line.clear();
    char c;
    // Each byte goes through Read, so lines get the same CR LF and 0x1A handling. Stopping at
    // maxLen leaves the rest of the line for the next call.
    while (static_cast<int>(line.size()) < maxLen) {
        const long long n = Read(&c, 1);
        if (n < 0) return line.empty() ? -1 : static_cast<int>(line.size());
        if (n == 0) break;
        line.push_back(c);
        if (c == '\n') break;
    }
    return static_cast<int>(line.size());
}

long long File::Write(const void* data, long long n) {
    if (fd_ < 0) {
        errno = EBADF;
        return -1;
    }
    if (n <= 0) return 0;
    // Reading ahead moved the descriptor past the caller's position; putting it back first makes
    // the write land where reading stopped.
    if (!DropReadAhead()) return -1;
    const char* src = static_cast<const char*>(data);
    if (!text_) {
        // Example: with 60 KiB buffered, an 8 KiB write flushes and is then buffered; a 100 KiB
        // write flushes and goes straight to the descriptor.
        if (out_.size() + static_cast<std::size_t>(n) > kBufferSize) {
            if (!Flush()) return -1;
            if (static_cast<std::size_t>(n) >= kBufferSize) {
                // Large blocks go straight out instead of through the buffer.
                return WriteOut(src, static_cast<std::size_t>(n)) ? n : -1;
            }
        }
        out_.append(src, static_cast<std::size_t>(n));
        return n;
    }
    // Each LF gains a CR before it, so the buffer may grow past n bytes, yet the return counts the
    // caller's bytes. The buffer is flushed as soon as it reaches 64 KiB.
    for (long long i = 0; i < n; ++i) {
        if (src[i] == '\n') out_.push_back('\r');
        out_.push_back(src[i]);
        if (out_.size() >= kBufferSize && !Flush()) return -1;
    }
    return n;
}

bool File::WriteOut(const char* data, std::size_t n) {
    const Syscalls& sys = Sys();
    std::size_t done = 0;
    while (done < n) {
        // A short write continues from where it stopped.
        const long rc = RetryOnEintr([&] { return sys.write(fd_, data + done, n - done); });
        if (rc < 0) {
            Fail(errno);
            return false;
        }
        done += static_cast<std::size_t>(rc);
    }
    return true;
}

bool File::Flush() {
    if (fd_ < 0) return false;
    const bool ok = WriteOut(out_.data(), out_.size());
    out_.clear();  // what failed is reported once, through the result and Close()
    return ok;
}

bool File::Sync() {
    if (!Flush()) return false;
    if (RetryOnEintr([&] { return Sys().fsync(fd_); }) != 0) {
        Fail(errno);
        return false;
    }
    return true;
}

bool File::Close() {
    if (fd_ < 0) {
        errno = EBADF;
        return false;
    }
    // A failed Flush has already recorded its error through WriteOut, so its result is seen below
    // through error_.
    Flush();
    // close() is not retried: the descriptor is gone even when it reports EINTR.
    if (Sys().close(fd_) != 0 && errno != EINTR) Fail(errno);
    fd_ = -1;
    if (error_ != 0) {
        errno = error_;
        return false;
    }
    return true;
}

long long File::Size() {
    // Flushing first makes buffered writes count in the size.
    if (fd_ < 0 || !Flush()) return -1;
    struct stat st {};
    if (Sys().fstat(fd_, &st) != 0) return -1;
    return static_cast<long long>(st.st_size);
}

long long FileSize(const char* path) {
    if (path == nullptr) return -1;
    struct stat st {};
    // stat follows links, so a link to a regular file reports that file's size.
    if (Sys().stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<long long>(st.st_size);
}

}  // namespace platform
