// What the extraction engine keeps between runs: the last archive it read, so that a caller that
// extracts entry after entry (UNZIPPER) doesn't parse the central directory each time, and the
// extractor with its buffers. A changed or replaced archive file is read anew.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "setup/services/entry_extractor.h"
#include "setup/services/zip_reader.h"

namespace unzip {

struct EngineState {
    std::mutex run;  // one engine run at a time
    std::string path;
    std::shared_ptr<ZipArchive> archive;
    EntryExtractor extractor;
};

EngineState& Engine();

// The archive at path, from the cache when the file is unchanged. Returns a code of
// unzip_codes.h; message as for ZipArchive::Open (only when the file was read now).
int OpenArchive(const std::string& path, std::shared_ptr<ZipArchive>& out, std::string& message);

// Drops the cached archive and closes its file.
void ForgetArchive();

}  // namespace unzip
