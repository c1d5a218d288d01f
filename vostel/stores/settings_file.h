// The settings files of HASH and HASHLIST on the disk: read whole in text mode, and replaced
// whole through a temporary file. Only a regular file of a settings file's size is read, so that
// a FIFO or a device in its place (a link to /dev/zero) never hangs or fills memory, and every
// save clears the temporary files that earlier writers left behind when they died.
#pragma once

#include <string_view>

#include "platform/file.h"
#include "vostel/core/string.h"

namespace halvo::stores {

// STRING::Load(path, "r") of a regular file of at most platform::kMaxStoredFileSize bytes. Anything
// else is refused with a log line and 0: EINVAL for a FIFO, device or socket, EFBIG for a file
// too large. content is left as it was then.
int LoadSettingsFile(const char* path, STRING& content);

// Replaces the file with text (written in text mode) atomically, after removing the temporary
// files of writers of it that are no longer running. True on success, else false with errno set.
bool SaveSettingsFile(const char* path, std::string_view text, platform::Share share);

}  // namespace halvo::stores
