/*
 * Flushes the stdio buffer, then fsyncs the descriptor beneath it.
 */
#include "platform/disk.h"

#include <unistd.h>

namespace platform {

bool FlushToDisk(std::FILE* file) {
    if (!file || std::fflush(file) != 0) return false;
    return fsync(fileno(file)) == 0;
}

}  // namespace platform
