// Pushing buffered file data through to the disk, for logs whose lines must survive a crash.
#pragma once

#include <cstdio>

namespace platform {

// Flushes the stream and asks the system to write its data to the device; false on failure.
bool FlushToDisk(std::FILE* file);

}  // namespace platform
