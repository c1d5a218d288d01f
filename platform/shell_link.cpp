// The Shell Link Binary File Format writer: header, no item ID list (the format lets the link
// information or the relative path stand for it), link information for an absolute target, the
// string data in UTF-16, and the terminal block.
#include "platform/shell_link.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/file.h"

namespace platform {
namespace {

// LinkFlags bits of the header; ShellLinkBytes sets exactly one of kHasLinkInfo and
// kHasRelativePath, and each string bit only when its text is not empty.
constexpr std::uint32_t kHasLinkInfo = 0x2;
constexpr std::uint32_t kHasName = 0x4;
constexpr std::uint32_t kHasRelativePath = 0x8;
constexpr std::uint32_t kHasWorkingDir = 0x10;
constexpr std::uint32_t kHasArguments = 0x20;
constexpr std::uint32_t kHasIconLocation = 0x40;
constexpr std::uint32_t kIsUnicode = 0x80;

// File attribute, drive type and show-command values written into the header and the VolumeID.
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeArchive = 0x20;
constexpr std::uint32_t kDriveFixed = 3;
constexpr std::uint32_t kShowNormal = 1;
// Seconds from 1601-01-01 to the Unix epoch; FILETIME counts 100-nanosecond steps from 1601.
constexpr std::uint64_t kEpochTo1601 = 11644473600ull;

// {00021401-0000-0000-C000-000000000046} in its stored byte order.
constexpr unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Little-endian, low byte first; Put32 and Put64 build on it, so every number in the file has that
// byte order.
void Put16(std::string& out, std::uint32_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
void Put64(std::string& out, std::uint64_t v) {
    Put32(out, static_cast<std::uint32_t>(v));
    Put32(out, static_cast<std::uint32_t>(v >> 32));
}

// UTF-8 to UTF-16 code units; a byte that starts no valid sequence becomes U+FFFD.
std::u16string Utf16(const std::string& text) {
    std::u16string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (c < 0x80) {
            cp = c;
        } else if (c >= 0xC2 && c < 0xF5) {
            // The lead byte gives the length: C2 to DF two bytes, E0 to EF three, F0 to F4 four.
            // C0, C1 and F5 to FF are never leads and stay U+FFFD.
            len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            // Keeps the payload bits of the lead byte: 0x7F >> 2 = 0x1F for two bytes, 0x0F for
            // three, 0x07 for four.
            std::uint32_t v = c & (0x7F >> len);
            // A sequence cut off by the end of the text fails here before any byte past the end is
            // read.
            bool ok = i + len <= text.size();
            for (std::size_t k = 1; ok && k < len; ++k) {
                const unsigned char cc = static_cast<unsigned char>(text[i + k]);
                ok = (cc & 0xC0) == 0x80;
                v = (v << 6) | (cc & 0x3F);
            }
            // Rejects overlong forms: E0 80 80 decodes to 0, below 0x800, and so becomes U+FFFD.
            const std::uint32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
            if (ok && v >= minimum && v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF)) {
                cp = v;
            } else {
                // Only the bad lead byte is consumed, so the bytes after it are decoded again on
                // their own.
                len = 1;
            }
        }
        // Surrogate pair: U+1F600 - 0x10000 = 0xF600, high 0xD800 + 0x3D = 0xD83D, low 0xDC00 +
        // 0x200 = 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += len;
    }
    return out;
}

void PutUtf16(std::string& out, const std::u16string& text) {
    for (char16_t u : text) Put16(out, u);
}

// A StringData entry: a count of characters, then the characters without a terminator.
bool PutCountedString(std::string& out, const std::string& text) {
    const std::u16string wide = Utf16(text);
    // The count is 16 bits, so text of more than 65535 UTF-16 units cannot be stored; the failure
    // makes ShellLinkBytes return nothing.
    if (wide.size() > 0xFFFF) return false;
    Put16(out, static_cast<std::uint32_t>(wide.size()));
    PutUtf16(out, wide);
    return true;
}

std::uint64_t FileTimeOf(const timespec& t) {
    // Times before 1970 cannot be expressed here and are written as 0. tv_sec 1 gives (1 +
    // 11644473600) * 10^7 plus tv_nsec / 100.
    if (t.tv_sec < 0) return 0;
    return (static_cast<std::uint64_t>(t.tv_sec) + kEpochTo1601) * 10000000ull +
           static_cast<std::uint64_t>(t.tv_nsec) / 100;
}

// LinkInfo with a VolumeID and the local base path, in the 8-bit code page and in UTF-16.
std::string LinkInfo(const std::string& target, std::uint32_t serial) {
    // Nine 32-bit fields, matching the nine Put32 calls below.
    constexpr std::uint32_t kHeaderSize = 0x24;
    std::string volume;
    Put32(volume, 0);  // size, set below
    Put32(volume, kDriveFixed);
    Put32(volume, serial);
    Put32(volume, 0x10);  // the label follows at once
    volume += '\0';       // an empty label
    // The VolumeID is 4 * 4 + 1 = 17 bytes. Its size fits in the first byte, and the other three
    // size bytes are already zero.
    volume[0] = static_cast<char>(volume.size());

    const std::uint32_t volumeOffset = kHeaderSize;
    const std::uint32_t baseOffset = volumeOffset + static_cast<std::uint32_t>(volume.size());
    // Worked for target "/a": volume 36, base 53, suffix 53 + 2 + 1 = 56, Unicode base 57, Unicode
    // suffix 57 + 3 * 2 = 63, total 65.
    const std::uint32_t suffixOffset = baseOffset + static_cast<std::uint32_t>(target.size()) + 1;
    const std::uint32_t baseUnicodeOffset = suffixOffset + 1;
    const std::u16string wide = Utf16(target);
    const std::uint32_t suffixUnicodeOffset =
        baseUnicodeOffset + static_cast<std::uint32_t>(wide.size() + 1) * 2;
    const std::uint32_t total = suffixUnicodeOffset + 2;

    std::string info;
    Put32(info, total);
    Put32(info, kHeaderSize);
    Put32(info, 0x1);  // VolumeIDAndLocalBasePath
    Put32(info, volumeOffset);
    Put32(info, baseOffset);
    Put32(info, 0);  // no network location
    Put32(info, suffixOffset);
    Put32(info, baseUnicodeOffset);
    Put32(info, suffixUnicodeOffset);
    info += volume;
    // The 8-bit base path is the UTF-8 bytes as given, so its length is target.size() and not the
    // UTF-16 count.
    info += target;
    info += '\0';
    info += '\0';  // empty common path suffix
    PutUtf16(info, wide);
    Put16(info, 0);
    Put16(info, 0);  // empty common path suffix, UTF-16
    return info;
}

// Either the whole byte string ends up in the file, or the file is removed.
bool WriteWhole(const std::string& path, const std::string& bytes) {
    auto file = File::Open(path.c_str(), "wb");
    if (!file) return false;
    const bool ok = file->Write(bytes.data(), static_cast<long long>(bytes.size())) ==
                        static_cast<long long>(bytes.size()) &&
                    file->Close();
    if (!ok) {
        // unlink may change errno; it is restored so the caller sees the write or close error.
        const int error = errno;
        ::unlink(path.c_str());
        errno = error;
    }
    return ok;
}

}  // namespace

std::string ShellLinkBytes(const ShellLink& link) {
    // Only a leading '/' makes the target absolute; an empty or relative target goes into the
    // relative-path string.
    const bool absolute = !link.target.empty() && link.target[0] == '/';
    std::uint32_t flags = kIsUnicode | (absolute ? kHasLinkInfo : kHasRelativePath);
    if (!link.description.empty()) flags |= kHasName;
    if (!link.workDir.empty()) flags |= kHasWorkingDir;
    if (!link.arguments.empty()) flags |= kHasArguments;
    if (!link.iconFile.empty()) flags |= kHasIconLocation;

    // When stat fails, the attributes, times, size and volume serial are all written as zero.
    struct stat st {};
    const bool known = ::stat(link.target.c_str(), &st) == 0;

    std::string out;
    // 0x4C = 76 is the header size; the fields written from here through the two reserved Put32
    // calls add up to exactly 76 bytes.
    Put32(out, 0x4C);
    out.append(reinterpret_cast<const char*>(kLinkClsid), sizeof kLinkClsid);
    Put32(out, flags);
    Put32(out, known ? (S_ISDIR(st.st_mode) ? kAttributeDirectory : kAttributeArchive) : 0);
    Put64(out, known ? FileTimeOf(st.st_ctim) : 0);
    Put64(out, known ? FileTimeOf(st.st_atim) : 0);
    Put64(out, known ? FileTimeOf(st.st_mtim) : 0);
    // The size is stored only for regular files; a directory records 0.
    Put32(out, known && S_ISREG(st.st_mode) ? static_cast<std::uint32_t>(st.st_size) : 0);
    // A negative icon index is stored as its two's-complement 32-bit value.
    Put32(out, static_cast<std::uint32_t>(link.iconIndex));
    Put32(out, kShowNormal);
    Put16(out, 0);  // no hot key
    Put16(out, 0);
    Put32(out, 0);
    Put32(out, 0);

    // The device number stands in for the volume serial.
    if (absolute) out += LinkInfo(link.target, known ? static_cast<std::uint32_t>(st.st_dev) : 0);
    bool ok = true;
    // The format fixes this order of the string entries. After the first failure the && skips the
    // rest.
    if (flags & kHasName) ok = ok && PutCountedString(out, link.description);
    if (flags & kHasRelativePath) ok = ok && PutCountedString(out, link.target);
    if (flags & kHasWorkingDir) ok = ok && PutCountedString(out, link.workDir);
    if (flags & kHasArguments) ok = ok && PutCountedString(out, link.arguments);
    if (flags & kHasIconLocation) ok = ok && PutCountedString(out, link.iconFile);
    // An empty result means failure; a successful link is never empty, since the header alone is
    // 76 bytes.
    if (!ok) return {};
    Put32(out, 0);  // terminal block
    return out;
}

bool WriteShellLink(const std::string& path, const ShellLink& link) {
    const std::string bytes = ShellLinkBytes(link);
    if (bytes.empty()) {
        // The only way ShellLinkBytes fails is a text too long for a counted string, so the error
        // is EINVAL.
        errno = EINVAL;
        return false;
    }
    return WriteWhole(path, bytes);
}

std::string InternetShortcutText(const std::string& url) {
    return "[InternetShortcut]\r\nURL=" + url + "\r\n";
}

bool WriteInternetShortcut(const std::string& path, const std::string& url) {
    // Either CR or LF is refused, because it would end the URL line early.
    if (url.find_first_of("\r\n") != std::string::npos) {
        errno = EINVAL;
        return false;
    }
    return WriteWhole(path, InternetShortcutText(url));
}

}  // namespace platform
