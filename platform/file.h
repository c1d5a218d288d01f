// platform::File: an open file with the C library's open modes and the original platform's
// sharing rules and text mode. Text mode (no 'b' in the mode) keeps CR LF on disk and LF in
// memory, and a 0x1A byte ends a text-mode read, so files match the original's byte for byte.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

// What other openers of the same file may do while this one holds it. Sharing is advisory:
// DenyReadWrite takes an exclusive lock, DenyWrite a shared one, DenyNone none. An open whose
// lock conflicts with a lock held elsewhere fails like a sharing violation (errno EACCES).
enum class Share { DenyNone, DenyWrite, DenyReadWrite };

// The most a settings or registry file may hold. Such files are read whole into memory; a larger
// one is refused unread.
inline constexpr long long kMaxStoredFileSize = 64ll << 20;

// The most read from a file without a size of its own (a FIFO, a device), which may never end.
inline constexpr long long kMaxUnsizedRead = 64ll << 20;

class File {
public:
    // mode as for fopen: "r", "w", "a", each optionally with "+" (read and write), "b" (bytes as
    // they are) or "t" (text, the default), and "x" (fail if the file exists). Returns nullptr
    // with the error in LastError() when the file cannot be opened. The open itself never waits:
    // a FIFO without a writer opens for reading (and then reads as empty), one without a reader
    // is refused for writing (ENXIO).
    static std::unique_ptr<File> Open(const char* path, const char* mode, Share share = Share::DenyNone);

    ~File();  // closes; errors are lost, call Close() to see them
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Reads up to n bytes; fewer only at the end of the file or on an error. Returns the count
    // (0 at the end), or -1 on an error with nothing read.
    long long Read(void* buf, long long n);

    // Reads one line into line: up to and including the next LF, at most maxLen characters.
    // Returns the length of line (0 at the end of the file), or -1 on an error with nothing read.
    int ReadLine(std::string& line, int maxLen);

    // Writes n bytes (buffered). Returns n, or -1 if the data could not be written.
    long long Write(const void* data, long long n);

    // Writes the buffered data out; Sync() also asks the system to put it on the disk.
    bool Flush();
    bool Sync();

    // Flushes and closes. False if any write since the open failed or the close failed;
    // LastError() then holds the first error.
    bool Close();

    // The size of the file in bytes, after writing out what is buffered; -1 if unknown.
    long long Size();

    // Whether the file is a regular one, with a size to go by (not a FIFO, device or socket).
    bool IsRegular() const { return regular_; }

    bool Eof() const { return eof_; }
    bool Error() const { return error_ != 0; }
    bool IsText() const { return text_; }

private:
    File(int fd, bool text, bool regular);
    bool Fill();           // reads more bytes behind the unread ones; false at the end or on an error
    bool DropReadAhead();  // puts the file position back behind the bytes consumed so far
    bool WriteOut(const char* data, std::size_t n);
    void Fail(int code);

    int fd_;
    bool text_;
    bool regular_;
    bool eof_ = false;  // end of the file or a text-mode 0x1A seen
    int error_ = 0;     // the first error since the open
    std::vector<char> in_;
    std::size_t inPos_ = 0, inEnd_ = 0;
    std::string out_;
};

// The size of the file at path in bytes; -1 if it cannot be examined or is no regular file.
long long FileSize(const char* path);

}  // namespace platform
