#include "vostel/core/gzip.h"

#include <zlib.h>

#include <cstdio>

#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

namespace {

constexpr const char* kTag = "gzip";
constexpr int kScratch = 4096;

using ZlibStep = int (*)(z_streamp, int);

// Reports a zlib status that ends a step (silently: the assertion hook only); with a stream, the
// input it had left is part of the detail.
void ReportStatus(int line, int status, const z_stream* zs = nullptr) {
    char info[64];
    if (zs)
        std::snprintf(info, sizeof info, "status= %d, avail_in= %d", status, static_cast<int>(zs->avail_in));
    else
        std::snprintf(info, sizeof info, "status= %d", status);
    AssertMsg(0, "FALSE", kTag, line, info, 1);
}

// Runs one step function over all of in with partial flushes, collecting the output in 4096-byte
// pieces. No progress (Z_BUF_ERROR) ends the step, successfully when the input is used up.
int Drive(z_stream& zs, ZlibStep step, int line, const BINARY& in, BINARY& out) {
    zs.next_in = reinterpret_cast<Bytef*>(in.Buffer);
    zs.avail_in = static_cast<uInt>(in.Length());
    BINARY collected(kScratch);
    unsigned char scratch[kScratch];
    int ok = 1;
    int status = Z_OK;
    do {
        zs.next_out = scratch;
        zs.avail_out = kScratch;
        status = step(&zs, Z_PARTIAL_FLUSH);
        if (status == Z_BUF_ERROR) {
            ok = zs.avail_in == 0 ? 1 : 0;
            break;
        }
        if (status < 0 || status > Z_STREAM_END) {
            ReportStatus(line, status, &zs);
            ok = 0;
            break;
        }
        collected.Append(reinterpret_cast<const char*>(scratch), kScratch - static_cast<int>(zs.avail_out));
    } while (status == Z_OK);
    // A stream that ended before its input did leaves bytes nobody decoded.
    if (ok && status == Z_STREAM_END && zs.avail_in != 0) ok = 0;
    if (collected.Length() > 0) out.Append(collected);
    zs.next_in = nullptr;
    zs.avail_in = 0;
    return ok;
}

}  // namespace

struct GZIP::Streams {
    z_stream deflater{};
    z_stream inflater{};
};

GZIP::GZIP() : streams_(std::make_unique<Streams>()) {}

GZIP::~GZIP() {
    if (decompressing_) inflateEnd(&streams_->inflater);
    if (compressing_) deflateEnd(&streams_->deflater);
}

BINARY GZIP::Deflate(const BINARY& data, int level) {
    BINARY out;
    if (DeflateInit(level)) {
        DeflateData(data, out);
        DeflateEnd(out);
    }
    return out;
}

BINARY GZIP::Inflate(const BINARY& data) {
    BINARY out;
    if (InflateInit()) {
        InflateData(data, out);
        InflateEnd();
    }
    return out;
}

int GZIP::DeflateInit(int level) {
    const int levelOk = level >= 1 && level <= 9;
    AssertMsg(levelOk, "compresslevel>=1 && compresslevel<=9", kTag, __LINE__, nullptr, 0);
    if (!levelOk) return 0;
    // A stream left open is dropped rather than leaked.
    if (compressing_) deflateEnd(&streams_->deflater);
    compressing_ = 0;
    streams_->deflater = z_stream{};
    const int status = deflateInit(&streams_->deflater, level);
    if (status != Z_OK) {
        ReportStatus(__LINE__, status);
        return 0;
    }
    compressing_ = 1;
    return 1;
}

int GZIP::DeflateData(const BINARY& in, BINARY& out) {
    if (!compressing_) return 0;
    return Drive(streams_->deflater, &deflate, __LINE__, in, out);
}

int GZIP::DeflateEnd(BINARY& out) {
    if (!compressing_) return 0;
    z_stream& zs = streams_->deflater;
    zs.next_in = nullptr;
    zs.avail_in = 0;
    unsigned char scratch[kScratch];
    int status = Z_OK;
    // One round suffices after DeflateData's flush; the loop only guards against a longer tail.
    do {
        zs.next_out = scratch;
        zs.avail_out = kScratch;
        status = deflate(&zs, Z_FINISH);
        if (status != Z_OK && status != Z_STREAM_END) {
            ReportStatus(__LINE__, status, &zs);
            break;
        }
        out.Append(reinterpret_cast<const char*>(scratch), kScratch - static_cast<int>(zs.avail_out));
    } while (status == Z_OK && zs.avail_out == 0);
    deflateEnd(&zs);
    compressing_ = 0;
    return status == Z_STREAM_END ? 1 : 0;
}

int GZIP::InflateInit() {
    if (decompressing_) inflateEnd(&streams_->inflater);
    decompressing_ = 0;
    streams_->inflater = z_stream{};
    const int status = inflateInit(&streams_->inflater);
    if (status != Z_OK) {
        ReportStatus(__LINE__, status);
        return 0;
    }
    decompressing_ = 1;
    return 1;
}

int GZIP::InflateData(const BINARY& in, BINARY& out) {
    if (!decompressing_) return 0;
    return Drive(streams_->inflater, &inflate, __LINE__, in, out);
}

int GZIP::InflateEnd() {
    if (decompressing_) inflateEnd(&streams_->inflater);
    decompressing_ = 0;
    return 1;
}

BINARY GZIP::ReadFile(const char* path) {
    BINARY result;
    if (path == nullptr) return result;
    gzFile file = gzopen(path, "rb");
    if (file == nullptr) {
        LOGIT("GZIP::ReadFile cannot open %s\n", path);
        return result;
    }
    char piece[kScratch];
    int got = 0;
    while ((got = gzread(file, piece, sizeof piece)) > 0) result.Append(piece, got);
    if (got < 0) {
        int err = 0;
        LOGIT("GZIP::ReadFile %s: %s\n", path, gzerror(file, &err));
    }
    gzclose(file);
    return result;
}

int GZIP::WriteFile(const char* path, const BINARY& data) {
    if (path == nullptr) return 0;
    gzFile file = gzopen(path, "wb");
    if (file == nullptr) {
        LOGIT("GZIP::WriteFile cannot create %s\n", path);
        return 0;
    }
    const int len = data.Length();
    const int written = len > 0 ? gzwrite(file, data.Buffer, static_cast<unsigned>(len)) : 0;
    // The last compressed block reaches the disk only at close, so its failure counts too.
    const int closed = gzclose(file);
    const int ok = written == len && closed == Z_OK;
    if (!ok) LOGIT("GZIP::WriteFile %s: wrote %d of %d bytes, close status %d\n", path, written, len, closed);
    return ok ? 1 : 0;
}
