// Data flows from the archive window straight into zlib (or, stored, straight into write), and
// from one large output buffer into the file: no copy of the compressed bytes and one write per
// megabyte. The CRC is computed on the bytes as they are written.
#include "setup/services/entry_extractor.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/system_error.h"
#include "setup/services/crc32.h"
#include "setup/services/unzip_codes.h"
#include "setup/services/unzip_console.h"

namespace unzip {
namespace {

// One output buffer of 1 MiB, allocated at the first inflate and kept for later entries, so each
// file gets one write per full megabyte.
constexpr std::size_t kOutputSize = 1 << 20;
// Upper limit on a symbolic link's stored text, checked before any of it is decoded.
constexpr std::size_t kMaxLinkText = 4096;
// Deflate expands at most about 1032 to 1; an entry that claims more is lying.
constexpr std::uint64_t kMaxRatio = 1100;

const char* Shown(const ZipEntry& z) {
    return z.name.c_str();
}

std::string ErrorText() {
    return platform::ErrorText(platform::LastError());
}

}  // namespace

// Owns the zlib stream. inflateEnd runs only after inflateInit2 succeeded, so a failed init is
// never torn down.
struct EntryExtractor::Inflater {
    z_stream stream{};
    bool ready = false;
    ~Inflater() {
        if (ready) inflateEnd(&stream);
    }
};

EntryExtractor::EntryExtractor() = default;
EntryExtractor::~EntryExtractor() = default;

// Decodes one entry's data, starting at archive offset at, and hands each chunk to sink, keeping
// the CRC of exactly the bytes handed over. Stored entries pass window bytes straight through;
// deflated ones go through the reused inflater into out_. Data faults return an unzip code with
// why set. A false from sink gives kWriteError and leaves why untouched.
template <class Sink>
int EntryExtractor::Decode(ArchiveWindow& window, const ZipEntry& z, std::uint64_t at, std::uint32_t& crc,
                           std::string& why, Sink&& sink) {
    crc = 0;
    std::uint64_t remaining = z.compressedSize;
    std::uint64_t produced = 0;
    // Stored data is fetched up to the window's capacity at a time. A fetch of 0 or less before
    // compressedSize bytes have arrived means the archive ended early.
    if (z.method == 0) {
        while (remaining > 0) {
            const std::uint8_t* p = nullptr;
            const long long got = window.Fetch(
                at, static_cast<std::size_t>(std::min<std::uint64_t>(remaining, window.Capacity())), p);
            if (got <= 0) {
                why = "unexpected end of the archive";
                return kUnexpectedEnd;
            }
            const auto n = static_cast<std::size_t>(got);
            crc = Crc32(crc, p, n);
            if (!sink(p, n)) return kWriteError;
            at += n;
            remaining -= n;
        }
        return kOk;
    }

    if (!inflater_) inflater_ = std::make_unique<Inflater>();
    z_stream& zs = inflater_->stream;
    if (!inflater_->ready) {
        // Negative window bits select raw deflate with no zlib header, the form ZIP entries store.
        if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) {
            why = "out of memory for decompression";
            return kNoMemory;
        }
        inflater_->ready = true;
    } else {
        // Later entries reuse the stream, reset rather than initialised again.
        inflateReset(&zs);
    }
    if (!out_) {
        out_.reset(new std::uint8_t[kOutputSize]);
        outSize_ = kOutputSize;
    }
    // Drops any input left over from a previous entry, so the first pass fetches fresh bytes.
    zs.avail_in = 0;
    for (;;) {
        if (zs.avail_in == 0 && remaining > 0) {
            const std::uint8_t* p = nullptr;
            const std::size_t want = static_cast<std::size_t>(
                std::min<std::uint64_t>({remaining, window.Capacity(), std::uint64_t{0xFFFFFFFF}}));
            const long long got = window.Fetch(at, want, p);
            if (got <= 0) {
                why = "unexpected end of the archive";
                return kUnexpectedEnd;
            }
            zs.next_in = const_cast<Bytef*>(p);
            zs.avail_in = static_cast<uInt>(got);
            at += static_cast<std::uint64_t>(got);
            remaining -= static_cast<std::uint64_t>(got);
        }
        zs.next_out = out_.get();
        zs.avail_out = static_cast<uInt>(outSize_);
        // The whole output buffer is offered each time and emptied into sink before the next call.
        const int ret = inflate(&zs, Z_NO_FLUSH);
        const std::size_t have = outSize_ - zs.avail_out;
        if (have > 0) {
            // Checked before the bytes go out, so a stream that would exceed z.size stops without
            // writing the excess.
            if (have > z.size - produced) {
                why = "holds more data than its declared size";
                return kDataError;
            }
            crc = Crc32(crc, out_.get(), have);
            if (!sink(out_.get(), have)) return kWriteError;
            produced += have;
        }
        if (ret == Z_STREAM_END) break;
        if (ret == Z_MEM_ERROR) {
            why = "out of memory for decompression";
            return kNoMemory;
        }
        // Z_BUF_ERROR only means no progress was possible on this call; the end-of-input check
        // below decides whether that is fatal.
        if (ret != Z_OK && ret != Z_BUF_ERROR) {
            why = "invalid compressed data";
            return kDataError;
        }
        // With no input left, none to fetch and output room unused, the stream cannot go on and
        // never reached its end marker. A stream cut off halfway lands here after its last fetch.
        if (zs.avail_in == 0 && remaining == 0 && zs.avail_out != 0) {
            why = "compressed data ends early";
            return kDataError;
        }
    }
    // Reaching Z_STREAM_END short of z.size is also a fault; together with the check inside the
    // loop, this enforces the exact declared size.
    if (produced != z.size) {
        why = "holds less data than its declared size";
        return kDataError;
    }
    return kOk;
}

int EntryExtractor::Extract(const ZipArchive& archive, ArchiveWindow& window, std::size_t index,
                            platform::SafeFolder& dest, const ExtractSettings& settings,
                            std::vector<FolderStamp>& stamps) {
    const ZipEntry& z = archive.Entries()[index];
    std::string name;
    const platform::NameCheck check = platform::NormaliseName(z.name, name);
    // A folder entry "./" (or ".") names the destination itself, which is there already: some
    // archivers write one at the head of every archive.
    if (check == platform::NameCheck::Empty && z.IsFolderLike() && !z.name.empty()) return kOk;
    // Any other name problem, including an empty name on a non-folder entry, skips the entry as a
    // data error.
    if (check != platform::NameCheck::Ok) {
        Say("error:  skipping \"%s\": unsafe name (%s)\n", Shown(z), platform::NameCheckText(check));
        return kDataError;
    }

    // Folders are made along the cleaned name. A symbolic link in the path yields Unsafe and the
    // entry is skipped instead of following the link.
    if (z.IsFolder()) {
        const platform::Beneath made = dest.MakeFolders(name);
        if (made == platform::Beneath::Unsafe) {
            Say("error:  skipping \"%s\": a symbolic link stands in its path\n", Shown(z));
            return kDataError;
        }
        if (made != platform::Beneath::Ok) {
            Say("error:  cannot create folder %s: %s\n", Shown(z), ErrorText().c_str());
            return kWriteError;
        }
        if (settings.quiet == 0) Say("   creating: %s\n", Shown(z));
        // Owner access stays, so that later entries and a later removal can get in.
        const unsigned mode = z.UnixMode();
        // The stamp goes back to the caller with the folder's name, time and mode; mode -1 means
        // no Unix mode was stored. Example: mode 0555 becomes 0755.
        stamps.push_back({name, z.ModTime(), mode != 0 ? static_cast<int>((mode & 0777) | 0700) : -1});
        return kOk;
    }
    if (z.IsEncrypted()) {
        Say("   skipping: %s  encrypted (not supported)\n", Shown(z));
        return kWarning;
    }
    // Only stored (0) and deflate (8) are decoded; encrypted entries and other methods are skipped
    // with a warning rather than an error.
    if (z.method != 0 && z.method != 8) {
        Say("   skipping: %s  unsupported compression method %u\n", Shown(z),
            static_cast<unsigned>(z.method));
        return kWarning;
    }

    // Never skips any existing file. Freshen writes only over an existing older file. Update
    // writes when the file is missing or older. When Examine does not answer Ok, the entry is
    // extracted anyway.
    if (settings.overwrite != Overwrite::Always) {
        platform::EntryState state;
        if (dest.Examine(name, state) == platform::Beneath::Ok) {
            const bool exists = state.type != platform::EntryType::Missing;
            const bool older = exists && state.modTime < z.ModTime();
            if ((settings.overwrite == Overwrite::Never && exists) ||
                (settings.overwrite == Overwrite::Freshen && !older) ||
                (settings.overwrite == Overwrite::Update && exists && !older))
                return kOk;
        }
    }

    std::uint64_t dataOffset = 0;
    std::string why;
    // Finds the offset of the entry's data in the archive; its failure code goes straight back to
    // the caller.
    const int located = archive.LocateData(index, window, dataOffset, why);
    if (located != kOk) {
        Say("error:  %s: %s\n", Shown(z), why.c_str());
        return located;
    }
    // A stored entry must keep its size. A deflated one may claim at most kMaxRatio times its
    // compressed size plus 1024. Example: 2000000 compressed bytes allow about 2.2 GB, so a claim
    // of 3 GB is refused.
    if ((z.method == 0 && z.size != z.compressedSize) ||
        (z.method == 8 && z.size / kMaxRatio > z.compressedSize + 1024)) {
        Say("error:  %s: declared sizes are impossible (%llu from %llu bytes)\n", Shown(z),
            static_cast<unsigned long long>(z.size), static_cast<unsigned long long>(z.compressedSize));
        return kDataError;
    }
    // Links are decoded into memory and created as links; every other entry is written as a file.
    if (z.IsLink()) return WriteLink(window, z, name, dataOffset, dest);
    return WriteFile(window, z, name, dataOffset, dest, settings);
}

int EntryExtractor::WriteFile(ArchiveWindow& window, const ZipEntry& z, const std::string& name,
                              std::uint64_t dataOffset, platform::SafeFolder& dest,
                              const ExtractSettings& settings) {
    platform::SafeFile file;
    const platform::Beneath created = dest.CreateFile(name, true, file);
    if (created == platform::Beneath::Unsafe) {
        Say("error:  skipping \"%s\": a symbolic link stands in its path\n", Shown(z));
        return kDataError;
    }
    if (created != platform::Beneath::Ok) {
        Say("error:  cannot create %s: %s\n", Shown(z), ErrorText().c_str());
        return kWriteError;
    }
    if (settings.quiet == 0) Say(z.method == 8 ? "  inflating: %s\n" : " extracting: %s\n", Shown(z));

    std::uint32_t crc = 0;
    std::string why;
    int writeError = 0;
    // The sink keeps the system error of a failed write, because later calls could change
    // LastError before the message is shown.
    int code = Decode(window, z, dataOffset, crc, why, [&](const std::uint8_t* p, std::size_t n) {
        if (file.Write(p, n)) return true;
        writeError = platform::LastError();
        return false;
    });
    if (code == kWriteError) {
        Say("error:  %s: write error (disk full?): %s\n", Shown(z), platform::ErrorText(writeError).c_str());
    } else if (code != kOk) {
        Say("error:  %s: %s\n", Shown(z), why.c_str());
    } else if (crc != z.crc) {
        // The file stays as written; the result tells the caller not to trust it.
        Say("error:  %s: bad CRC %08x (should be %08x)\n", Shown(z), crc, z.crc);
        code = kDataError;
    }

    // Metadata is set whatever the outcome: a stored Unix mode wins, otherwise a read-only flag
    // drops the write bits. Failures here are ignored.
    const unsigned mode = z.UnixMode();
    if (mode != 0)
        (void)file.SetPermissions(mode & 0777);
    else if (z.IsReadOnly())
        (void)file.RemoveWriteBits();
    (void)file.SetModTime(z.ModTime());
    // A failed Close turns an otherwise good result into a write error; any earlier error stays as
    // the code.
    if (!file.Close() && code == kOk) {
        Say("error:  %s: write error (disk full?): %s\n", Shown(z), ErrorText().c_str());
        code = kWriteError;
    }
    return code;
}

int EntryExtractor::WriteLink(ArchiveWindow& window, const ZipEntry& z, const std::string& name,
                              std::uint64_t dataOffset, platform::SafeFolder& dest) {
    // Decode never yields more than z.size bytes, so the target collected below stays within
    // kMaxLinkText.
    if (z.size > kMaxLinkText) {
        Say("error:  %s: symbolic link text too long\n", Shown(z));
        return kDataError;
    }
    std::string target;
    std::uint32_t crc = 0;
    std::string why;
    const int code = Decode(window, z, dataOffset, crc, why, [&](const std::uint8_t* p, std::size_t n) {
        target.append(reinterpret_cast<const char*>(p), n);
        return true;
    });
    if (code != kOk) {
        Say("error:  %s: %s\n", Shown(z), why.c_str());
        return code;
    }
    // The link is created only after its CRC matches, unlike a file, which stays in place after a
    // bad CRC.
    if (crc != z.crc) {
        Say("error:  %s: bad CRC %08x (should be %08x)\n", Shown(z), crc, z.crc);
        return kDataError;
    }
    // Unsafe here means the target would lead outside the destination.
    const platform::Beneath made = dest.CreateLink(name, target, true);
    if (made == platform::Beneath::Unsafe) {
        Say("error:  skipping \"%s\": symbolic link to \"%s\" would lead outside the destination\n", Shown(z),
            target.c_str());
        return kDataError;
    }
    if (made != platform::Beneath::Ok) {
        Say("error:  cannot create %s: %s\n", Shown(z), ErrorText().c_str());
        return kWriteError;
    }
    return kOk;
}

}  // namespace unzip
