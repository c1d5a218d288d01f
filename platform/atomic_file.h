// Replacing a file's whole content so that a crash or a full disk never leaves it half written:
// the bytes go to a temporary file beside the target, are flushed to the disk, and the temporary
// file is renamed over the target. Settings files and the registry files are saved this way.
#pragma once

#include <string_view>

#include "platform/file.h"

namespace platform {

// Writes bytes to path, replacing the file that is there. text: write each LF as CR LF, as a
// text-mode write does. share: DenyReadWrite refuses (EACCES) while another opener holds a
// sharing lock on the existing file, as an exclusive open would; DenyNone does not look.
// The new file keeps the old one's permissions and, where the process may set them, its owner
// and group. Only a regular file is replaced: a folder is refused with EISDIR, anything else (a
// FIFO, a device) with EINVAL. Returns false with the error in errno when anything failed; then
// the old file is untouched and no temporary file is left behind. A symbolic link at path is
// written through.
bool WriteFileAtomic(const char* path, std::string_view bytes, bool text, Share share = Share::DenyNone);

// Removes the temporary files that writers of path left behind when they died before their
// rename ("<file>.<pid>-<n>.tmp" beside the file a link at path names). Only those of writers no
// longer running go, unless othersLockedOut says that the caller holds a lock that keeps every
// other writer of path away, so that all of them are left over.
void RemoveStaleTemporaries(const char* path, bool othersLockedOut);

}  // namespace platform
