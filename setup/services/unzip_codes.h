// The extraction engine's result codes, as its callers (UNZIPPER, scripts) test them. A run that
// meets several problems returns the worst of them, the highest code.
#pragma once

namespace unzip {

enum Code : int {
    kOk = 0,
    kWarning = 1,         // an entry skipped (unknown method, encrypted) or a name matched nothing
    kDataError = 2,       // bad CRC, invalid compressed data, bad local header, unsafe name
    kSevereError = 3,     // central directory corrupt
    kNoBuffers = 4,       // "can't allocate unzip buffers"
    kNoMemory = 5,        // out of memory while decompressing
    kNoArchive = 9,       // archive not found, or no end-of-central-directory record in it
    kBadOptions = 10,     // the command line can't be understood
    kMultiDisk = 11,      // part of a multi-disk set
    kWriteError = 50,     // an output file or folder can't be created or written (disk full)
    kUnexpectedEnd = 51,  // the archive ends before an entry's data does
    kArchiveIsFolder = 76,
};

inline int Worse(int a, int b) {
    return a > b ? a : b;
}

}  // namespace unzip
