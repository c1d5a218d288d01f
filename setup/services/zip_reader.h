// ZipArchive: the reader of the ZIP format after the published application note: the
// end-of-central-directory record (also behind an archive comment), the ZIP64 records, the
// central directory, and each entry's local header checked against its central record. Every
// offset and size is checked against the file before it is used.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "setup/services/archive_window.h"

namespace unzip {

struct ZipEntry {
    std::string stored;  // the name bytes as the central directory holds them
    std::string name;    // the engine's name (see entry_name.h)
    int host = 0;        // high byte of "version made by"
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
    std::uint16_t dosTime = 0, dosDate = 0;
    std::uint32_t crc = 0;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0;
    std::uint64_t localOffset = 0;  // of the local header, corrected for data before the archive
    std::uint32_t externalAttributes = 0;
    long long modTime = 0;  // seconds since 1970 UTC: an extended time field's, else the DOS time's
    bool ignoreCase = false;
    bool overlaps = false;  // shares its local header with another entry

    bool IsFolder() const { return !name.empty() && name.back() == '/'; }
    // A folder by its name, its Unix mode or its DOS folder attribute.
    bool IsFolderLike() const {
        return IsFolder() || (UnixMode() & 0170000) == 0040000 || (externalAttributes & 0x10) != 0;
    }
    bool IsEncrypted() const { return (flags & 1) != 0; }
    // The Unix mode bits when a Unix-type host stored them, else 0.
    unsigned UnixMode() const { return host == 3 || host == 19 ? externalAttributes >> 16 : 0; }
    bool IsLink() const { return (UnixMode() & 0170000) == 0120000; }
    bool IsReadOnly() const { return (externalAttributes & 1) != 0; }
    long long ModTime() const { return modTime; }
};

// A DOS date and time, taken as local time as the archivers of the original platform store it.
long long DosToUnix(std::uint16_t date, std::uint16_t time);

class ZipArchive {
public:
    // Opens and reads the central directory. Returns a code of unzip_codes.h (kOk, kNoArchive,
    // kArchiveIsFolder, kSevereError, kMultiDisk, kUnexpectedEnd, kNoMemory); message says why
    // when it isn't kOk. A warning (data before the archive) comes back in message with kOk.
    static int Open(const std::string& path, std::unique_ptr<ZipArchive>& out, std::string& message);

    const std::vector<ZipEntry>& Entries() const { return entries_; }
    const std::string& Comment() const { return comment_; }
    const platform::FileIdentity& Identity() const { return window_.Identity(); }
    ArchiveWindow& Window() { return window_; }

    // A second window on the same file for another thread; nullptr when the file at the path is
    // no longer the one that was read.
    std::unique_ptr<ArchiveWindow> OpenWindow() const;

    // Checks the local header of entry index (read through window) against its central record and
    // finds its data, which must lie inside the file and end before the next entry's header.
    // Returns kOk with dataOffset, else kDataError or kUnexpectedEnd with why.
    int LocateData(std::size_t index, ArchiveWindow& window, std::uint64_t& dataOffset,
                   std::string& why) const;

    // The indexes of the entries whose name is exactly name, or (for entries matched without
    // case) equal to name ignoring case; in central-directory order.
    void FindName(const std::string& name, std::vector<std::size_t>& found);

private:
    ZipArchive(std::string path, std::unique_ptr<platform::ReadOnlyFile> file)
        : path_(std::move(path)), window_(std::move(file)) {}
    int ReadDirectory(std::string& message);

    std::string path_;
    ArchiveWindow window_;
    std::vector<ZipEntry> entries_;
    std::string comment_;
    std::uint64_t directoryStart_ = 0;        // where the central directory begins in the file
    std::vector<std::uint64_t> localStarts_;  // sorted local header offsets, the directory's last
    std::vector<std::pair<std::string, std::size_t>> byName_;  // sorted, built on first use
};

}  // namespace unzip
