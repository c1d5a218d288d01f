// GZIP: compresses and decompresses BINARY buffers through zlib, in one call or as a stream of
// calls (Init, Data..., End), and reads and writes gzip files. Streams use the zlib format;
// files use the gzip format, and plain files are read as they are.
#pragma once

#include <memory>

#include "vostel/core/binary.h"

class GZIP {
public:
    GZIP();
    ~GZIP();
    GZIP(const GZIP&) = delete;
    GZIP& operator=(const GZIP&) = delete;

    BINARY Deflate(const BINARY& data, int level);
    BINARY Inflate(const BINARY& data);

    // level 1 ... 9; returns 1 when the stream is open.
    int DeflateInit(int level);
    // Feeds all of in and appends what is ready (partially flushed) to out; 1 on success.
    int DeflateData(const BINARY& in, BINARY& out);
    // Finishes the stream, appends its last bytes to out and releases it; 1 if the stream ended.
    int DeflateEnd(BINARY& out);

    int InflateInit();
    // Feeds all of in and appends the decompressed bytes to out; 1 when all input was consumed
    // without an error, whether or not the stream has ended yet.
    int InflateData(const BINARY& in, BINARY& out);
    int InflateEnd();

    // The decompressed content of a gzip file; a file in another format comes back unchanged,
    // one that cannot be opened gives an empty result.
    BINARY ReadFile(const char* path);
    // Writes data as a gzip file; 1 if all bytes were written and the file was closed cleanly.
    int WriteFile(const char* path, const BINARY& data);

private:
    struct Streams;
    std::unique_ptr<Streams> streams_;
    int compressing_ = 0;
    int decompressing_ = 0;
};
