// ExtractSelected: the extraction part of one engine run. Entries are extracted in central-directory
// order, or, for a large archive whose entries don't depend on each other (no two of one name, no
// file where another entry needs a folder, no links), in batches on several threads. Folder times
// and permissions are set at the end, deepest folders first.
#pragma once

#include <vector>

#include "platform/safe_path.h"
#include "setup/services/entry_extractor.h"
#include "setup/services/zip_reader.h"

namespace unzip {

// selected has one flag per entry. Returns the worst code of all entries.
int ExtractSelected(ZipArchive& zip, const std::vector<char>& selected, platform::SafeFolder& dest,
                    const ExtractSettings& settings, EntryExtractor& extractor);

}  // namespace unzip
