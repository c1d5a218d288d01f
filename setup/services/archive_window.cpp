/*
 * Serves reads from a single buffer over a read-only file. The buffer is refilled from the
 * requested offset whenever the requested range lies outside it, and ReadExact loops over Fetch to
 * assemble larger reads.
 */
#include "setup/services/archive_window.h"

#include <algorithm>
#include <cstring>

namespace unzip {

// A small archive gets a window of its own size.
ArchiveWindow::ArchiveWindow(std::unique_ptr<platform::ReadOnlyFile> file, std::size_t size)
    : file_(std::move(file)),
      buffer_(static_cast<std::size_t>(
          std::min<long long>(static_cast<long long>(size), std::max(file_->Size(), 4096LL)))) {}

long long ArchiveWindow::Fetch(std::uint64_t offset, std::size_t n, const std::uint8_t*& data) {
    data = nullptr;
    const auto fileSize = static_cast<std::uint64_t>(file_->Size());
    if (offset >= fileSize) return 0;
    n = std::min(n, buffer_.size());
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, fileSize - offset));
    // Cached bytes are reused only if the whole range lies inside them. For example, with start 0,
    // length 4096 and a request of 200 bytes at 4000, the end is 4200 > 4096, so the window is
    // refilled from 4000.
    if (offset < start_ || offset + n > start_ + length_) {
        const long long got = file_->ReadAt(static_cast<long long>(offset), buffer_.data(),
                                            static_cast<long long>(buffer_.size()));
        if (got < 0) {
            // Emptying the window makes the next call read again instead of trusting stale bytes.
            length_ = 0;
            return -1;
        }
        start_ = offset;
        length_ = static_cast<std::size_t>(got);
        n = std::min(n, length_);  // the file may have shrunk since it was opened
    }
    data = buffer_.data() + (offset - start_);
    return static_cast<long long>(n);
}

// Loops because Fetch returns at most one window. A zero count means end of file and ends the read
// with false. An n of 0 succeeds with out empty.
bool ArchiveWindow::ReadExact(std::uint64_t offset, std::size_t n, std::vector<std::uint8_t>& out) {
    out.resize(n);
    std::size_t done = 0;
    while (done < n) {
        const std::uint8_t* p = nullptr;
        const long long got = Fetch(offset + done, n - done, p);
        if (got <= 0) return false;
        std::memcpy(out.data() + done, p, static_cast<std::size_t>(got));
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace unzip
