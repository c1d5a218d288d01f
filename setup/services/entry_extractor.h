// EntryExtractor: writes one archive entry beneath the destination folder: folders, stored and
// deflated files (raw inflate), symbolic links that stay inside; then checks the CRC-32 and size
// and applies the entry's modification time and permissions. Names pass the platform's path
// checkpoint, so no entry is written outside the destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/safe_path.h"
#include "setup/services/zip_reader.h"

namespace unzip {

enum class Overwrite {
    Always,   // replace existing files without asking (the default)
    Never,    // leave existing files alone
    Freshen,  // only replace existing files that are older than the entry
    Update,   // create missing files and replace older ones
};

struct ExtractSettings {
    Overwrite overwrite = Overwrite::Always;
    int quiet = 0;  // 0 names each entry; 1 and more say only what went wrong
};

// A folder whose time and permissions are set after the run, when nothing more is written into it.
struct FolderStamp {
    std::string name;
    long long modTime = 0;
    int permissions = -1;
};

class EntryExtractor {
public:
    EntryExtractor();
    ~EntryExtractor();
    EntryExtractor(const EntryExtractor&) = delete;
    EntryExtractor& operator=(const EntryExtractor&) = delete;

    // Extracts entry index, reading through window; returns a code of unzip_codes.h and tells the
    // console why when it isn't kOk. Folder entries add to stamps.
    int Extract(const ZipArchive& archive, ArchiveWindow& window, std::size_t index, platform::SafeFolder& dest,
                const ExtractSettings& settings, std::vector<FolderStamp>& stamps);

private:
    struct Inflater;
    int WriteFile(ArchiveWindow& window, const ZipEntry& z, const std::string& name, std::uint64_t dataOffset,
                  platform::SafeFolder& dest, const ExtractSettings& settings);
    int WriteLink(ArchiveWindow& window, const ZipEntry& z, const std::string& name, std::uint64_t dataOffset,
                  platform::SafeFolder& dest);
    template <class Sink>
    int Decode(ArchiveWindow& window, const ZipEntry& z, std::uint64_t at, std::uint32_t& crc,
               std::string& why, Sink&& sink);

    std::unique_ptr<Inflater> inflater_;
    std::unique_ptr<std::uint8_t[]> out_;  // left uninitialised: zeroing it would cost more than many entries
    std::size_t outSize_ = 0;
};

}  // namespace unzip
