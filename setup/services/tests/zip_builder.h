// Hand-made ZIP archives for the engine's tests: entries with chosen methods, hosts and attributes,
// and with chosen lies (sizes, CRCs, local headers, offsets) to show how the engine meets each fault.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ziptest {

// data is the uncompressed content. name goes into the central record, and into the local header
// too unless localName is set.
struct Entry {
    std::string name;
    std::string data;
    std::uint16_t method = 0;  // 0 stored, 8 deflated (built here); other values store data as is
    std::uint16_t flags = 0;
    int host = 3;                                      // Unix
    // Unix mode 0100644 (a regular file) sits in the high 16 bits, as ZIP stores it for host 3.
    std::uint32_t attributes = 0100644u << 16;         // external attributes
    std::uint16_t dosTime = 0x6000, dosDate = 0x5a21;  // 2025-01-01 12:00:00
    // Lies told by the central record (the local header follows unless local* says otherwise).
    std::optional<std::uint32_t> crc, compressedSize, size;
    // Replaces the local-header position that the central record points to.
    std::optional<std::uint64_t> offset;
    std::optional<std::string> localName;
    std::optional<std::uint16_t> localMethod;
    std::optional<std::uint32_t> localCrc;
    std::string extra;   // central extra fields
    bool zip64 = false;  // sizes and offset through ZIP64 extra fields
};

struct Options {
    std::string comment;
    std::string prefix;                  // bytes in front of the archive (offsets not corrected)
    bool zip64End = false;               // ZIP64 end record and locator
    std::optional<std::uint16_t> disk;   // disk number in the end record
    std::optional<std::uint16_t> count;  // entry count in the end record
    std::optional<std::uint32_t> directorySize;
};

// Little-endian, as every ZIP field is; Put32 and Put64 build on Put16, low half first.
inline void Put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v) {
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}
inline void Put64(std::string& s, std::uint64_t v) {
    Put32(s, static_cast<std::uint32_t>(v));
    Put32(s, static_cast<std::uint32_t>(v >> 32));
}

// Raw deflate, as ZIP method 8 stores it: negative window bits mean no zlib header or trailer. The
// buffer is deflateBound plus slack, so one Z_FINISH call finishes the stream and total_out is its
// length.
inline std::string RawDeflate(const std::string& data, int level = 6) {
    z_stream zs{};
    deflateInit2(&zs, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&zs, data.size()) + 16, '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// CRC-32 of the uncompressed data, the value ZIP records.
inline std::uint32_t Crc(const std::string& data) {
    return static_cast<std::uint32_t>(
        crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

// The Unix time field (0x5455) with a modification time.
inline std::string UnixTimeField(std::uint32_t t) {
    // Header id 0x5455. The data length of 5 is one flags byte (1: modification time present) plus
    // the 4-byte time.
    std::string s;
    Put16(s, 0x5455);
    Put16(s, 5);
    s += '\1';
    Put32(s, t);
    return s;
}

inline std::string Build(const std::vector<Entry>& entries, const Options& o = {}) {
    std::string zip = o.prefix;
    // Offsets are counted from the end of the prefix, so with a prefix they fall short of the real
    // positions.
    const std::size_t base = o.prefix.size();
    std::string central;
    for (const Entry& e : entries) {
        const std::string packed = e.method == 8 ? RawDeflate(e.data) : e.data;
        const std::uint32_t crc = Crc(e.data);
        // Where this entry's local header starts, before any override from offset.
        const std::uint64_t offset = zip.size() - base;
        const std::string localName = e.localName.value_or(e.name);
        const std::uint32_t csize = e.compressedSize.value_or(static_cast<std::uint32_t>(packed.size()));
        const std::uint32_t usize = e.size.value_or(static_cast<std::uint32_t>(e.data.size()));
        // The local CRC follows a central CRC lie unless localCrc says otherwise. A compressedSize
        // or size lie goes into both headers.
        const std::uint32_t lcrc = e.localCrc.value_or(e.crc.value_or(crc));
        // local header
        std::string localExtra;
        // ZIP64 local extra field (id 1) holding the two sizes in 16 bytes; the 32-bit size fields
        // then hold 0xFFFFFFFF.
        if (e.zip64) {
            Put16(localExtra, 1);
            Put16(localExtra, 16);
            Put64(localExtra, usize);
            Put64(localExtra, csize);
        }
        // Local file header signature. The version needed is 45 with ZIP64 and 20 otherwise.
        Put32(zip, 0x04034b50);
        Put16(zip, e.zip64 ? 45 : 20);
        Put16(zip, e.flags);
        Put16(zip, e.localMethod.value_or(e.method));
        Put16(zip, e.dosTime);
        Put16(zip, e.dosDate);
        Put32(zip, lcrc);
        Put32(zip, e.zip64 ? 0xFFFFFFFF : csize);
        Put32(zip, e.zip64 ? 0xFFFFFFFF : usize);
        Put16(zip, static_cast<std::uint32_t>(localName.size()));
        Put16(zip, static_cast<std::uint32_t>(localExtra.size()));
        zip += localName;
        zip += localExtra;
        zip += packed;
        // central record
        std::string extra = e.extra;
        // The central ZIP64 field adds the 8-byte offset, hence 24 bytes.
        if (e.zip64) {
            Put16(extra, 1);
            Put16(extra, 24);
            Put64(extra, usize);
            Put64(extra, csize);
            Put64(extra, e.offset.value_or(offset));
        }
        Put32(central, 0x02014b50);
        // Version made by: the host in the high byte, 30 in the low byte.
        Put16(central, static_cast<std::uint32_t>((e.host << 8) | 30));
        Put16(central, e.zip64 ? 45 : 20);
        Put16(central, e.flags);
        Put16(central, e.method);
        Put16(central, e.dosTime);
        Put16(central, e.dosDate);
        Put32(central, e.crc.value_or(crc));
        Put32(central, e.zip64 ? 0xFFFFFFFF : csize);
        Put32(central, e.zip64 ? 0xFFFFFFFF : usize);
        Put16(central, static_cast<std::uint32_t>(e.name.size()));
        Put16(central, static_cast<std::uint32_t>(extra.size()));
        // File comment length, start disk and internal attributes, all 0.
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put32(central, e.attributes);
        Put32(central, e.zip64 ? 0xFFFFFFFF : static_cast<std::uint32_t>(e.offset.value_or(offset)));
        central += e.name;
        central += extra;
    }
    const std::uint64_t cdOffset = zip.size() - base;
    zip += central;
    // The defaults are cut to the widths of the end-record fields, 32 and 16 bits.
    const std::uint64_t cdSize = o.directorySize.value_or(static_cast<std::uint32_t>(central.size()));
    const std::uint64_t count = o.count.value_or(static_cast<std::uint16_t>(entries.size()));
    // ZIP64 end record, whose 44 counts the bytes after its size field, then its locator, whose 1
    // is the total disk count. This record always uses the true entry count, while the classic end
    // record after it holds 0xFFFF and 0xFFFFFFFF.
    if (o.zip64End) {
        const std::uint64_t end64 = zip.size() - base;
        Put32(zip, 0x06064b50);
        Put64(zip, 44);
        Put16(zip, 45);
        Put16(zip, 45);
        Put32(zip, 0);
        Put32(zip, 0);
        Put64(zip, entries.size());
        Put64(zip, entries.size());
        Put64(zip, cdSize);
        Put64(zip, cdOffset);
        Put32(zip, 0x07064b50);
        Put32(zip, 0);
        Put64(zip, end64);
        Put32(zip, 1);
    }
    Put32(zip, 0x06054b50);
    // The disk override fills both the disk number and the disk where the central directory
    // starts.
    Put16(zip, o.disk.value_or(0));
    Put16(zip, o.disk.value_or(0));
    Put16(zip, o.zip64End ? 0xFFFF : static_cast<std::uint32_t>(count));
    Put16(zip, o.zip64End ? 0xFFFF : static_cast<std::uint32_t>(count));
    Put32(zip, o.zip64End ? 0xFFFFFFFF : static_cast<std::uint32_t>(cdSize));
    Put32(zip, o.zip64End ? 0xFFFFFFFF : static_cast<std::uint32_t>(cdOffset));
    Put16(zip, static_cast<std::uint32_t>(o.comment.size()));
    zip += o.comment;
    return zip;
}

}  // namespace ziptest
