// Record layouts follow the ZIP application note; all numbers are little-endian. The reader trusts
// no field: each one is checked against the file size and the other records before it is used.
#include "setup/services/zip_reader.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <new>

#include "setup/services/entry_name.h"
#include "setup/services/unzip_codes.h"

namespace unzip {
namespace {

// Record signatures, compared with values read by U32 from the file's little-endian bytes.
constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::uint32_t kCentralSig = 0x02014b50;
constexpr std::uint32_t kEndSig = 0x06054b50;
constexpr std::uint32_t kEnd64Sig = 0x06064b50;
constexpr std::uint32_t kLocator64Sig = 0x07064b50;
// Fixed sizes of each record, not counting its variable-length name, extra and comment parts.
constexpr std::size_t kLocalSize = 30;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kEnd64Size = 56;
constexpr std::size_t kLocatorSize = 20;
// A 32-bit size or offset with this value means the real value is in the ZIP64 extra field.
constexpr std::uint32_t kMax32 = 0xFFFFFFFF;

// Little-endian readers. The caller must have checked that 2, 4 or 8 bytes are in range. For
// example, bytes 0x34, 0x12 give 0x1234.
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t U32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

std::uint64_t U64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(U32(p)) | (static_cast<std::uint64_t>(U32(p + 4)) << 32);
}

}  // namespace

// Treats the DOS date and time as local time and lets mktime decide daylight saving. The seconds
// field counts two-second steps, so 29 gives 58. A value mktime rejects gives 0.
long long DosToUnix(std::uint16_t date, std::uint16_t time) {
    std::tm tm{};
    tm.tm_year = 80 + (date >> 9);
    // DOS months run from 1 to 12; tm months run from 0 to 11.
    tm.tm_mon = ((date >> 5) & 15) - 1;
    tm.tm_mday = date & 31;
    tm.tm_hour = time >> 11;
    tm.tm_min = (time >> 5) & 63;
    tm.tm_sec = (time & 31) * 2;
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    return t == static_cast<std::time_t>(-1) ? 0 : static_cast<long long>(t);
}

namespace {

// Formats a message holding up to two numbers; longer text is cut to 159 characters.
std::string Printf(const char* fmt, unsigned long long a, unsigned long long b = 0) {
    char text[160];
    std::snprintf(text, sizeof text, fmt, a, b);
    return text;
}

// What the extra fields of a central record add to it.
struct Extras {
    bool haveUnixTime = false;
    long long unixTime = 0;
    bool haveNtfsTime = false;
    long long ntfsTime = 0;
    std::string unicodePath;
};

// Walks the extra-field list of a central record, where each field is a 16-bit id, a 16-bit size
// and the data. ZIP64 values go straight into e; the rest go into x for the caller to choose from.
void ReadExtras(const std::uint8_t* p, std::size_t len, ZipEntry& e, Extras& x) {
    std::size_t pos = 0;
    while (pos + 4 <= len) {
        const std::uint16_t id = U16(p + pos);
        const std::size_t size = U16(p + pos + 2);
        const std::uint8_t* d = p + pos + 4;
        if (pos + 4 + size > len) break;  // a damaged field ends the list; the record stays usable
        if (id == 0x0001) {
            // ZIP64: only the fields whose 32-bit (16-bit) form is saturated are present, in order.
            std::size_t at = 0;
            // The order is fixed, so at moves past present fields only. An entry whose offset
            // alone is saturated reads the offset from d + 0.
            if (e.size == kMax32 && at + 8 <= size) e.size = U64(d + at), at += 8;
            if (e.compressedSize == kMax32 && at + 8 <= size) e.compressedSize = U64(d + at), at += 8;
            if (e.localOffset == kMax32 && at + 8 <= size) e.localOffset = U64(d + at), at += 8;
        } else if (id == 0x5455 && size >= 5 && (d[0] & 1)) {
            x.haveUnixTime = true;
            // Bit 0 of the flags byte says a modification time follows, stored as a signed 32-bit
            // count of seconds.
            x.unixTime = static_cast<std::int32_t>(U32(d + 1));
        } else if (id == 0x000a && size >= 32) {
            // The NTFS field starts with 4 reserved bytes, followed by tagged attributes. Tag 1
            // holds three 8-byte times, with the modification time first.
            std::size_t at = 4;
            while (at + 4 <= size) {
                const std::uint16_t tag = U16(d + at);
                const std::size_t tagSize = U16(d + at + 2);
                if (at + 4 + tagSize > size) break;
                if (tag == 1 && tagSize >= 24) {
                    const std::uint64_t ft = U64(d + at + 4);
                    x.haveNtfsTime = true;
                    // FILETIME counts 100-nanosecond steps from the year 1601. Dividing by
                    // 10,000,000 gives seconds, and subtracting 11,644,473,600 moves the origin to
                    // 1970.
                    x.ntfsTime = static_cast<long long>(ft / 10000000ULL) - 11644473600LL;
                }
                at += 4 + tagSize;
            }
        } else if (id == 0x7075 && size >= 5 && d[0] == 1) {
            // The Unicode path is used only when its stored CRC-32 matches the header's raw name
            // bytes. A name changed after the field was written therefore falls back to the stored
            // name.
            const auto crc = static_cast<std::uint32_t>(crc32(
                0L, reinterpret_cast<const Bytef*>(e.stored.data()), static_cast<uInt>(e.stored.size())));
            if (crc == U32(d + 1)) x.unicodePath.assign(reinterpret_cast<const char*>(d + 5), size - 5);
        }
        pos += 4 + size;
    }
}

}  // namespace

// out receives the archive only on kOk. On failure message gives the reason; on success it may
// carry a warning. A folder gives kArchiveIsFolder, an unopenable path gives kNoArchive, and an
// allocation failure gives kNoMemory.
int ZipArchive::Open(const std::string& path, std::unique_ptr<ZipArchive>& out, std::string& message) {
    out.reset();
    message.clear();
    platform::ReadOnlyFile::OpenResult why;
    auto file = platform::ReadOnlyFile::Open(path.c_str(), &why);
    if (!file) {
        if (why == platform::ReadOnlyFile::OpenResult::IsFolder) {
            message = "is a folder, not an archive";
            return kArchiveIsFolder;
        }
        message = "cannot find or open the archive";
        return kNoArchive;
    }
    try {
        std::unique_ptr<ZipArchive> archive(new ZipArchive(path, std::move(file)));
        const int code = archive->ReadDirectory(message);
        if (code == kOk) out = std::move(archive);
        return code;
    } catch (const std::bad_alloc&) {
        message = "out of memory while reading the central directory";
        return kNoMemory;
    }
}

// Finds the end record, follows a ZIP64 locator if one is present, and places the central
// directory, allowing for data in front of the archive. It then parses every central record and
// builds localStarts_ for LocateData's bounds checks.
int ZipArchive::ReadDirectory(std::string& message) {
    const auto fileSize = static_cast<std::uint64_t>(window_.FileSize());
    if (fileSize < kEndSize) {
        message = "no end-of-central-directory record: not a ZIP archive, or a truncated one";
        return kNoArchive;
    }

    // The end record lies behind the central directory, followed only by the archive comment.
    const std::size_t tailSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(fileSize, kEndSize + 0xFFFF));
    // A comment holds at most 65,535 bytes, so the end record starts within the last 22 + 65,535
    // bytes. A smaller file is read whole.
    const std::uint64_t tailStart = fileSize - tailSize;
    std::vector<std::uint8_t> tail;
    if (!window_.ReadExact(tailStart, tailSize, tail)) {
        message = "cannot read the archive";
        return kNoArchive;
    }
    std::size_t found = tailSize, fallback = tailSize;
    // Scans backwards from the last place a 22-byte record fits. The first signature whose comment
    // ends exactly at the file end wins. Otherwise the fallback is the signature nearest the end
    // whose comment ends inside the file.
    for (std::size_t i = tailSize - kEndSize + 1; i-- > 0;) {
        if (U32(&tail[i]) != kEndSig) continue;
        const std::size_t end = i + kEndSize + U16(&tail[i + 20]);
        if (end == tailSize) {
            found = i;
            break;
        }
        if (end < tailSize && fallback == tailSize) fallback = i;
    }
    if (found == tailSize) found = fallback;
    if (found == tailSize) {
        message = "no end-of-central-directory record: not a ZIP archive, or a truncated one";
        return kNoArchive;
    }
    const std::uint8_t* e = &tail[found];
    const std::uint64_t endPos = tailStart + found;
    // The check above ensures that found + 22 + the comment length never exceeds tailSize.
    comment_.assign(reinterpret_cast<const char*>(e + kEndSize), U16(e + 20));
    std::uint32_t disk = U16(e + 4), directoryDisk = U16(e + 6);
    std::uint64_t entriesHere = U16(e + 8), entries = U16(e + 10);
    std::uint64_t directorySize = U32(e + 12), directoryOffset = U32(e + 16);
    std::uint64_t directoryEnd = endPos;
    bool zip64 = false;

    // A ZIP64 locator, when present, sits directly before the end record.
    if (endPos >= kLocatorSize) {
        std::vector<std::uint8_t> loc;
        if (window_.ReadExact(endPos - kLocatorSize, kLocatorSize, loc) && U32(loc.data()) == kLocator64Sig) {
            zip64 = true;
            // The locator's disk number must be 0 and its disk count at most 1.
            if (U32(loc.data() + 4) != 0 || U32(loc.data() + 16) > 1) {
                message = "archive is part of a multi-disk set";
                return kMultiDisk;
            }
            const std::uint64_t locatorPos = endPos - kLocatorSize;
            std::uint64_t end64 = U64(loc.data() + 8);
            std::vector<std::uint8_t> rec;
            const auto tryAt = [&](std::uint64_t pos) {
                return pos + kEnd64Size <= locatorPos && window_.ReadExact(pos, kEnd64Size, rec) &&
                       U32(rec.data()) == kEnd64Sig;
            };
            // With data in front of the archive the stated offset is short by its length.
            if (!tryAt(end64) && !(locatorPos >= kEnd64Size && tryAt(end64 = locatorPos - kEnd64Size))) {
                message = "ZIP64 end-of-central-directory record not found";
                return kSevereError;
            }
            disk = U32(rec.data() + 16);
            directoryDisk = U32(rec.data() + 20);
            entriesHere = U64(rec.data() + 24);
            entries = U64(rec.data() + 32);
            directorySize = U64(rec.data() + 40);
            directoryOffset = U64(rec.data() + 48);
            directoryEnd = end64;
        }
    }
    // entriesHere differing from entries also means that other disks hold entries.
    if (disk != 0 || directoryDisk != 0 || entriesHere != entries) {
        message = "archive is part of a multi-disk set";
        return kMultiDisk;
    }

    // Find the directory: where the end record says, or (data in front) right before that record.
    std::uint64_t delta = 0;
    const auto centralAt = [&](std::uint64_t pos) {
        std::vector<std::uint8_t> sig;
        return window_.ReadExact(pos, 4, sig) && U32(sig.data()) == kCentralSig;
    };
    // directoryEnd is where the end record (or ZIP64 end record) begins, so the directory must fit
    // before it.
    if (directorySize > directoryEnd) {
        message = Printf("central directory (%llu bytes) larger than the archive", directorySize);
        return kSevereError;
    }
    const std::uint64_t actualStart = directoryEnd - directorySize;
    // An empty archive ignores the stated offset.
    if (entries == 0) {
        directoryOffset = actualStart;
    } else if (directoryOffset == actualStart) {
        // the usual case
    } else if (directoryOffset < actualStart && centralAt(actualStart)) {
        // Example: a stated offset of 1000 and a central signature at the actual start of 1512
        // give a delta of 512, which is added to every local offset below.
        delta = actualStart - directoryOffset;
        message = Printf("warning:  %llu extra bytes at beginning or within the archive", delta);
    } else if (directoryOffset < actualStart && centralAt(directoryOffset)) {
        // A gap between the directory and its end record: tolerated.
    } else {
        message =
            Printf("central directory not found (offset %llu, size %llu)", directoryOffset, directorySize);
        return kSevereError;
    }
    directoryStart_ = directoryOffset + delta;
    // Reads up to the smaller of directorySize and the bytes before directoryEnd, so a tolerated
    // gap is not read as directory.
    const std::uint64_t directoryBytes = std::min(directorySize, directoryEnd - directoryStart_);
    // Every central record needs at least 46 bytes. A count that can't fit is rejected before
    // reserve, so a bogus count can't force a huge allocation.
    if (entries > directoryBytes / kCentralSize) {
        message = Printf("central directory too small for %llu entries", entries);
        return kSevereError;
    }

    std::vector<std::uint8_t> dir;
    if (!window_.ReadExact(directoryStart_, static_cast<std::size_t>(directoryBytes), dir)) {
        message = "cannot read the central directory";
        return kUnexpectedEnd;
    }
    entries_.reserve(static_cast<std::size_t>(entries));
    std::size_t pos = 0;
    // Parsing stops at the first bytes that are not a central signature. The count check below
    // then catches a short directory.
    while (pos + 4 <= dir.size() && U32(&dir[pos]) == kCentralSig) {
        if (pos + kCentralSize > dir.size()) break;
        const std::uint8_t* c = &dir[pos];
        const std::size_t nameLen = U16(c + 28), extraLen = U16(c + 30), commentLen = U16(c + 32);
        if (pos + kCentralSize + nameLen + extraLen + commentLen > dir.size()) {
            message = Printf("central directory truncated in entry %llu", entries_.size() + 1);
            return kSevereError;
        }
        ZipEntry z;
        z.host = c[5];
        z.flags = U16(c + 8);
        z.method = U16(c + 10);
        z.dosTime = U16(c + 12);
        z.dosDate = U16(c + 14);
        z.crc = U32(c + 16);
        z.compressedSize = U32(c + 20);
        z.size = U32(c + 24);
        z.externalAttributes = U32(c + 38);
        z.localOffset = U32(c + 42);
        z.stored.assign(reinterpret_cast<const char*>(c + kCentralSize), nameLen);
        Extras x;
        ReadExtras(c + kCentralSize + nameLen, extraLen, z, x);
        // The name comes from the stored bytes, the host, the UTF-8 flag (bit 11) and any verified
        // Unicode path.
        z.name = EntryName(z.stored, z.host, (z.flags & 0x800) != 0, x.unicodePath);
        z.ignoreCase = LowerCaseHost(z.host);
        // Worked out here, on one thread: mktime's time-zone state is process-wide.
        z.modTime = x.haveUnixTime   ? x.unixTime
                    : x.haveNtfsTime ? x.ntfsTime
                                     : DosToUnix(z.dosDate, z.dosTime);
        // ReadExtras has already run, so ZIP64 offsets are shifted by delta too.
        z.localOffset += delta;
        entries_.push_back(std::move(z));
        pos += kCentralSize + nameLen + extraLen + commentLen;
    }
    // Without ZIP64 the 16-bit count wraps in archives of 65,536 entries or more.
    const std::uint64_t counted = zip64 ? entries_.size() : entries_.size() % 0x10000;
    if (counted != entries) {
        message = Printf("central directory holds %llu entries, the end record says %llu", entries_.size(),
                         entries);
        return kSevereError;
    }

    // Entries in the order of their local headers: one pass over runs of equal offsets finds
    // every shared header, so a hostile directory costs n log n, not n squared.
    std::vector<std::pair<std::uint64_t, std::size_t>> byOffset;
    byOffset.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) byOffset.emplace_back(entries_[i].localOffset, i);
    std::sort(byOffset.begin(), byOffset.end());
    localStarts_.reserve(entries_.size() + 1);
    for (std::size_t i = 0; i < byOffset.size(); ++i) {
        localStarts_.push_back(byOffset[i].first);
        // Both neighbours are checked, so every member of a run of equal offsets is flagged, the
        // first one included.
        if ((i > 0 && byOffset[i - 1].first == byOffset[i].first) ||
            (i + 1 < byOffset.size() && byOffset[i + 1].first == byOffset[i].first))
            entries_[byOffset[i].second].overlaps = true;
    }
    // localStarts_ stays sorted, keeps duplicates, and ends with the directory start as the last
    // bound.
    localStarts_.push_back(directoryStart_);
    return kOk;
}

// Opens another handle on the same path for a separate reader. Returns null when the file at the
// path no longer has the Identity of the one parsed.
std::unique_ptr<ArchiveWindow> ZipArchive::OpenWindow() const {
    auto file = platform::ReadOnlyFile::Open(path_.c_str(), nullptr);
    if (!file || !(file->Identity() == window_.Identity())) return nullptr;
    return std::make_unique<ArchiveWindow>(std::move(file));
}

// Checks the entry's local header against its central record and against the file's bounds. On
// kOk, dataOffset receives the first byte of the compressed data; on any other code, why explains
// it.
int ZipArchive::LocateData(std::size_t index, ArchiveWindow& window, std::uint64_t& dataOffset,
                           std::string& why) const {
    const ZipEntry& z = entries_[index];
    const auto fileSize = static_cast<std::uint64_t>(window.FileSize());
    if (z.overlaps) {
        why = "shares its local header with another entry";
        return kDataError;
    }
    // Written as a subtraction so that a huge local offset can't wrap around.
    if (z.localOffset > fileSize || fileSize - z.localOffset < kLocalSize) {
        why = "local header lies past the end of the archive";
        return kUnexpectedEnd;
    }
    // After the check above, localOffset + 30 can't overflow.
    if (z.localOffset + kLocalSize > directoryStart_) {
        why = "local header lies inside the central directory";
        return kDataError;
    }
    const std::uint8_t* p = nullptr;
    if (window.Fetch(z.localOffset, kLocalSize, p) != static_cast<long long>(kLocalSize)) {
        why = "cannot read the local header";
        return kUnexpectedEnd;
    }
    if (U32(p) != kLocalSig) {
        why = "bad local header signature";
        return kDataError;
    }
    const std::uint16_t flags = U16(p + 6), method = U16(p + 8);
    const std::uint32_t crc = U32(p + 14), csize = U32(p + 18), usize = U32(p + 22);
    const std::size_t nameLen = U16(p + 26), extraLen = U16(p + 28);
    // Bit 0 of the flags is the encryption flag.
    if (method != z.method || (flags & 1) != (z.flags & 1)) {
        why = "local header disagrees with the central directory (method or encryption)";
        return kDataError;
    }
    // With bit 3 set, the CRC and sizes follow the data and are not compared. A saturated local
    // size defers to the central value.
    if ((flags & 8) == 0 && (crc != z.crc || (csize != kMax32 && csize != z.compressedSize) ||
                             (usize != kMax32 && usize != z.size))) {
        why = "local header disagrees with the central directory (CRC or sizes)";
        return kDataError;
    }
    if (nameLen != z.stored.size()) {
        why = "local header disagrees with the central directory (name)";
        return kDataError;
    }
    const std::uint64_t nameAt = z.localOffset + kLocalSize;
    if (nameLen > 0) {
        if (window.Fetch(nameAt, nameLen, p) != static_cast<long long>(nameLen)) {
            why = "local header lies past the end of the archive";
            return kUnexpectedEnd;
        }
        if (z.stored.compare(0, nameLen, reinterpret_cast<const char*>(p), nameLen) != 0) {
            why = "local header disagrees with the central directory (name)";
            return kDataError;
        }
    }
    // The local extra length may differ from the central one, so the data offset uses the local
    // length.
    dataOffset = nameAt + nameLen + extraLen;
    if (dataOffset > fileSize || z.compressedSize > fileSize - dataOffset) {
        why = "entry data runs past the end of the archive";
        return kUnexpectedEnd;
    }
    // upper_bound skips this entry's own offset and finds the next header start. Example: with
    // starts {0, 100, 400} and the directory at 900, the entry at 100 must end its data by 400.
    const auto next = std::upper_bound(localStarts_.begin(), localStarts_.end(), z.localOffset);
    const std::uint64_t limit = next == localStarts_.end() ? directoryStart_ : *next;
    if (dataOffset + z.compressedSize > limit) {
        why = "entry data overlaps the next entry or the central directory";
        return kDataError;
    }
    return kOk;
}

// found receives the sorted, distinct indices of entries named exactly name, plus those flagged
// ignoreCase whose name equals name in lower case. byName_ is built on first use and reused after
// that.
void ZipArchive::FindName(const std::string& name, std::vector<std::size_t>& found) {
    found.clear();
    if (byName_.empty() && !entries_.empty()) {
        byName_.reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) byName_.emplace_back(entries_[i].name, i);
        std::sort(byName_.begin(), byName_.end());
    }
    const auto collect = [&](const std::string& key, bool onlyIgnoringCase) {
        // The pair (key, 0) sorts before every pair with that name, so lower_bound lands on the
        // first one.
        auto it = std::lower_bound(byName_.begin(), byName_.end(), std::make_pair(key, std::size_t{0}));
        for (; it != byName_.end() && it->first == key; ++it)
            if (!onlyIgnoringCase || entries_[it->second].ignoreCase) found.push_back(it->second);
    };
    collect(name, false);
    std::string lower = name;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    // Skipped when lowering changes nothing, because the first pass already covered that key.
    if (lower != name) collect(lower, true);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
}

}  // namespace unzip
