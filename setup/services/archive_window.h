// ArchiveWindow: buffered reads of an archive at any offset. One large window serves the headers
// and data of many small entries with a single read and streams large entries piece by piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/read_only_file.h"

namespace unzip {

class ArchiveWindow {
public:
    static constexpr std::size_t kDefaultSize = 1 << 20;

    ArchiveWindow(std::unique_ptr<platform::ReadOnlyFile> file, std::size_t size = kDefaultSize);

    long long FileSize() const { return file_->Size(); }
    const platform::FileIdentity& Identity() const { return file_->Identity(); }
    std::size_t Capacity() const { return buffer_.size(); }

    // Points data at the bytes from offset on and returns how many are there: n, or fewer at the
    // end of the file or when n exceeds the window; -1 on a read error. data stays valid until the
    // next call.
    long long Fetch(std::uint64_t offset, std::size_t n, const std::uint8_t*& data);

    // Copies exactly n bytes at offset into out; false at the end of the file or on an error.
    bool ReadExact(std::uint64_t offset, std::size_t n, std::vector<std::uint8_t>& out);

private:
    std::unique_ptr<platform::ReadOnlyFile> file_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t start_ = 0;
    std::size_t length_ = 0;
};

}  // namespace unzip
