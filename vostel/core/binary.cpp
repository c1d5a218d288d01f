// BINARY: growth, the mechanical members, comparisons, the null check and whole-file transfer.
// The encodings live in encodings.cpp, the area cache in block_cache.cpp.
#include "vostel/core/binary.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/file.h"
#include "platform/system_error.h"
#include "vostel/core/block_cache.h"
#include "vostel/core/crc.h"
#include "vostel/core/string.h"
#include "vostel/core/strings_detail.h"
#include "vostel/os/logit.h"

using halvo::strings::Check;
using halvo::strings::CheckF;

namespace {

// Upper limit for the adaptive block size; once BlockSize reaches it, Make stops using fixed steps
// and grows the area by half of itself at least.
constexpr int kDynaBlockCap = 0x20000;
// NULLCHECK hands this text out for a null pointer unless switch bit 1 asks for an empty string;
// MEMCMP limits a comparison with a null to this array's size, terminator included.
constexpr const char kNullText[] = "<NULL>";

// Bits read from HALVOFAILONNULL: bit 1 gives an empty string instead of "<NULL>", bit 2 reports a
// failed check.
std::atomic<int> nullCheckSwitch{0};

// True if p points into the area [base, base + size).
bool Inside(const char* p, const char* base, int size) {
    // std::less and std::less_equal give a total order even for pointers into unrelated arrays,
    // where the built-in comparisons are unspecified; a null base or pointer counts as outside.
    return base != nullptr && p != nullptr && std::less_equal<>()(base, p) && std::less<>()(p, base + size);
}

}  // namespace

// ---- construction -------------------------------------------------------------------------

BINARY::BINARY(int blockSize) : BlockSize(blockSize > 0 ? blockSize : DefaultBlockSize) {}

// A negative len counts as zero; null data leaves the buffer null, while non-null data of length
// zero yields an allocated empty buffer.
BINARY::BINARY(const char* data, int len, int blockSize) : BINARY(blockSize) {
    if (data != nullptr) Make(std::max(len, 0), data);
}

// A null source stays null; otherwise the copy gets its own area, sized by the copied BlockSize.
BINARY::BINARY(const BINARY& other) : BlockSize(other.BlockSize), Flags(other.Flags) {
    if (other.Buffer != nullptr) Make(other.StrLen, other.Buffer);
}

BINARY::BINARY(BINARY&& other) noexcept
    : Buffer(other.Buffer),
      StrLen(other.StrLen),
      BufLen(other.BufLen),
      BlockSize(other.BlockSize),
      Flags(other.Flags) {
    other.Buffer = nullptr;
    other.StrLen = other.BufLen = 0;
}

// Keeps this object's BlockSize; a null source frees the area, otherwise Make copies the bytes and
// reuses the current area when it is large enough.
BINARY& BINARY::operator=(const BINARY& other) {
    if (this == &other) return *this;
    Flags = other.Flags;
    if (other.Buffer == nullptr)
        Kill();
    else
        Make(other.StrLen, other.Buffer);
    return *this;
}

// The own area is freed first; the source's area changes owner and the source ends null.
BINARY& BINARY::operator=(BINARY&& other) noexcept {
    if (this == &other) return *this;
    Kill();
    Buffer = other.Buffer;
    StrLen = other.StrLen;
    BufLen = other.BufLen;
    BlockSize = other.BlockSize;
    Flags = other.Flags;
    other.Buffer = nullptr;
    other.StrLen = other.BufLen = 0;
    return *this;
}

BINARY::~BINARY() {
    Kill();
}

// Delete gets the area's size along with the pointer, as the block cache functions take both.
void BINARY::Kill() {
    if (Buffer != nullptr) Delete(Buffer, BufLen);
    Buffer = nullptr;
    StrLen = BufLen = 0;
}

// ---- growth ---------------------------------------------------------------------------------

char* BINARY::New(int size) {
    return halvo::BlockNew(size);
}

void BINARY::Delete(char* p, int size) {
    halvo::BlockDelete(p, size);
}

void BINARY::FlushCache() {
    halvo::BlockCacheFlush();
}

bool BINARY::Make(int len, const char* src) {
    // A negative length is refused before anything changes.
    if (len < 0) return false;
    if (BlockSize <= 0) BlockSize = DefaultBlockSize;  // the field is public
    // Two zero bytes always follow the data (the 16-bit terminator of WSTRING), so a string of up
    // to 94 bytes lives in one 96-byte area.
    if (static_cast<long long>(BufLen) < static_cast<long long>(len) + 2) {
        // Rounds len + 1 up past the next multiple of BlockSize: with 96, len 94 needs 95 and gets
        // 96, len 95 needs 96 and gets 192, so both trailing zero bytes always fit.
        const long long need = static_cast<long long>(len) + 1;
        long long size = static_cast<long long>(BlockSize) * (need / BlockSize + 1);
        // At the capped block size the steps stop growing; past it the area grows by half of
        // itself at least, so appending stays linear in the length rather than quadratic.
        if ((Flags & STRINGFLAG_DYNABLOCK) != 0 && BlockSize >= kDynaBlockCap && BufLen > 0) {
            // Example: for a len of 999,999 at a block size of 131072 the fixed step gives
            // 1,048,576, but a BufLen of 1,000,000 gives 1,500,000, rounded up to 1,572,864, which
            // wins.
            const long long half = static_cast<long long>(BufLen) + BufLen / 2;
            const long long geometric = (half + BlockSize - 1) / BlockSize * BlockSize;
            size = std::max(size, std::min<long long>(geometric, INT_MAX));
        }
        // On refusal Buffer, StrLen and BufLen stay as they were.
        if (!CheckF(size <= INT_MAX, "size<=INT_MAX", __LINE__, "len= %d, blocksize= %d", len, BlockSize)) {
            return false;
        }
        const int newSize = static_cast<int>(size);
        char* area;
        // Only growth without a source, of an existing area, qualifies, and only when neither the
        // old nor the new size is the cache's block size.
        if (src == nullptr && Buffer != nullptr && BufLen != halvo::kCachedBlockSize &&
            newSize != halvo::kCachedBlockSize) {
            // Areas other than the cached size are plain heap blocks (see block_cache.h), so large
            // ones grow in place where the heap can, without a copy.
            area = static_cast<char*>(std::realloc(Buffer, static_cast<std::size_t>(newSize)));
            if (!Check(area != nullptr, "buffer", __LINE__)) return false;
            // realloc leaves the new part uninitialised; zeroing from StrLen on gives the same
            // zero-filled tail as New, which the trailing zero bytes rely on.
            std::memset(area + StrLen, 0, static_cast<std::size_t>(newSize - StrLen));
        } else {
            area = New(newSize);
            if (!Check(area != nullptr, "buffer", __LINE__)) return false;
            // New gives the area zero-filled; the old bytes (or the source) go over the start.
            const int keep = src != nullptr ? len : (Buffer != nullptr ? StrLen : 0);
            if (keep > 0) std::memcpy(area, src != nullptr ? src : Buffer, static_cast<std::size_t>(keep));
            if (Buffer != nullptr) Delete(Buffer, BufLen);
        }
        Buffer = area;
        BufLen = newSize;

        // The block size adapts to the new size.
        if ((Flags & STRINGFLAG_DYNABLOCK) != 0) {
            // Example: a new area of 40,000 bytes gives 20,000, rounded up to 20,480; 300,000
            // gives the cap of 131072; a half below 4096 is used as it is.
            int block = newSize / 2;
            if (block >= kDynaBlockCap)
                block = kDynaBlockCap;
            else if (block >= 4096)
                block = (block + 1023) / 1024 * 1024;
            if (block != BlockSize) {
                BlockSize = block;
                LOGIT("STRING::Make STRINGFLAG_DYNABLOCK new blocksize %d\n", block);
            }
        } else if (newSize >= 32768) {
            // A buffer reaching 32768 bytes switches to the adaptive mode for all later growth;
            // the smaller thresholds below only raise BlockSize in the fixed mode.
            Flags |= STRINGFLAG_DYNABLOCK;
            BlockSize = 16382;
            LOGIT("STRING::Make Upgrade String to STRINGFLAG_DYNABLOCK\n");
        } else if (newSize >= 8192) {
            BlockSize = 4096;
        } else if (newSize >= 4096) {
            BlockSize = 2048;
        } else if (newSize >= 1024) {
            BlockSize = 1024;
        }
    } else if (src != nullptr && src != Buffer) {
        // memmove because src may overlap this area; when src equals Buffer the bytes are already
        // in place.
        std::memmove(Buffer, src, static_cast<std::size_t>(len));
    }
    StrLen = len;
    Buffer[len] = 0;
    // Both indexes lie inside the area because every path above leaves BufLen >= len + 2.
    Buffer[len + 1] = 0;
    return true;
}

BINARY& BINARY::Append(const char* data, int len) {
    // Bad arguments turn into an empty append, which still runs Make, so appending nothing to a
    // null buffer allocates an empty one.
    if (len < 0 || (data == nullptr && len > 0)) len = 0;
    const int old = Buffer != nullptr ? StrLen : 0;
    // Keeps old + len + 2 within int, for the two trailing zero bytes.
    if (!Check(len <= INT_MAX - 2 - old, "size<=INT_MAX", __LINE__)) return *this;
    // The data may be part of this buffer, which Make may move.
    const bool own = Inside(data, Buffer, BufLen);
    // The offset is taken before Make, which may replace the area, and turns back into a pointer
    // after it.
    const std::ptrdiff_t offset = own ? data - Buffer : 0;
    if (!Make(old + len)) return *this;
    if (len > 0) std::memmove(Buffer + old, own ? Buffer + offset : data, static_cast<std::size_t>(len));
    return *this;
}

BINARY& BINARY::Append(const BINARY& other) {
    return Append(other.Buffer, other.Buffer ? other.StrLen : 0);
}

// Reached when the area is null or lacks room for the byte plus two zeros; Make keeps the old
// bytes and writes the terminators behind the added byte.
BINARY& BINARY::AppendSlow(char ch) {
    const int old = Buffer != nullptr ? StrLen : 0;
    if (!Check(old < INT_MAX - 2, "size<=INT_MAX", __LINE__)) return *this;
    if (Make(old + 1)) Buffer[old] = ch;
    return *this;
}

// Flags are not exchanged; Load copies the fresh buffer's flags back separately after its swap.
void BINARY::Swap(BINARY& other) {
    std::swap(Buffer, other.Buffer);
    std::swap(StrLen, other.StrLen);
    std::swap(BufLen, other.BufLen);
    std::swap(BlockSize, other.BlockSize);
}

// ---- access ---------------------------------------------------------------------------------

char& BINARY::operator[](int i) {
    // An index out of range or a null buffer reports the failed check and returns a zeroed
    // per-thread byte, so a write through it touches no buffer.
    thread_local char scratch;
    if (!CheckF(Buffer != nullptr && i >= 0 && i < StrLen, "i>=0 && i<this->StrLen", __LINE__,
                "i= %d, len= %d, buf= %s", i, StrLen, NULLCHECK(Buffer, "operator[]"))) {
        scratch = 0;
        return scratch;
    }
    return Buffer[i];
}

int BINARY::LeftChar(int pos) const {
    if (Buffer == nullptr || pos < 0 || pos >= StrLen) return -1;
    return static_cast<unsigned char>(Buffer[pos]);
}

// Counts from the end: n of 1 is the last byte; -1 when n is not in 1..StrLen.
int BINARY::RightChar(int n) const {
    if (Buffer == nullptr || n <= 0 || n > StrLen) return -1;
    return static_cast<unsigned char>(Buffer[StrLen - n]);
}

// Example: "hello".Substr(3, 10) clamps len to the 2 remaining bytes, giving "lo". A null source
// yields an allocated empty buffer, not a null one.
BINARY BINARY::Substr(int pos, int len) const {
    const int length = Length();
    pos = std::clamp(pos, 0, length);
    const int rest = length - pos;
    if (len < 0 || len > rest) len = rest;
    return BINARY(Buffer != nullptr ? Buffer + pos : "", len);
}

BINARY BINARY::Left(int n) const {
    return Substr(0, n);
}

// Right(2) of "hello" starts at 3 and gives "lo"; an n past the length starts at 0 and takes
// everything; a negative n gives an empty result.
BINARY BINARY::Right(int n) const {
    if (n < 0) return Substr(Length());
    return Substr(std::max(Length() - n, 0), n);
}

// Offset of the first ch within the data, embedded zero bytes included; -1 when absent or empty.
int BINARY::Pos(char ch) const {
    if (Buffer == nullptr || StrLen <= 0) return -1;
    const void* hit = std::memchr(Buffer, ch, static_cast<std::size_t>(StrLen));
    return hit != nullptr ? static_cast<int>(static_cast<const char*>(hit) - Buffer) : -1;
}

// ---- shortening and shifting ----------------------------------------------------------------

void BINARY::Cut(int newLength) {
    // Only shortens: a length at or beyond StrLen changes nothing, and the area stays allocated.
    if (!Check(newLength >= 0, "newlength>=0", __LINE__)) return;
    if (Buffer != nullptr && newLength < StrLen) {
        StrLen = newLength;
        Buffer[StrLen] = 0;
    }
}

void BINARY::CutLeft(int n) {
    if (!Check(n >= 0, "howmany>=0", __LINE__) || Buffer == nullptr) return;
    if (n >= StrLen) {
        Cut(0);
        return;
    }
    std::memmove(Buffer, Buffer + n, static_cast<std::size_t>(StrLen - n));
    StrLen -= n;
    Buffer[StrLen] = 0;
}

void BINARY::CutRight(int n) {
    if (!Check(n >= 0, "howmany>=0", __LINE__) || Buffer == nullptr) return;
    Cut(n >= StrLen ? 0 : StrLen - n);
}

// Removes n bytes starting at pos and closes the gap; pos must lie inside the data, and a count
// reaching past the end cuts at pos.
void BINARY::ShiftLeft(int n, int pos) {
    if (Buffer == nullptr || n <= 0 || pos < 0 || pos >= StrLen) return;
    if (n >= StrLen - pos) {
        Cut(pos);
        return;
    }
    std::memmove(Buffer + pos, Buffer + pos + n, static_cast<std::size_t>(StrLen - pos - n));
    StrLen -= n;
    Buffer[StrLen] = 0;
}

// Inserts n copies of fill before pos; pos must lie inside the data, so this cannot add bytes at
// the end.
void BINARY::ShiftRight(int n, int pos, char fill) {
    if (Buffer == nullptr || n <= 0 || pos < 0 || pos >= StrLen) return;
    if (!Check(n <= INT_MAX - 2 - StrLen, "size<=INT_MAX", __LINE__)) return;
    const int old = StrLen;
    // Make keeps the old bytes and writes the terminators at old + n before the tail moves up.
    if (!Make(old + n)) return;
    std::memmove(Buffer + pos + n, Buffer + pos, static_cast<std::size_t>(old - pos));
    std::memset(Buffer + pos, fill, static_cast<std::size_t>(n));
}

// ---- numbers --------------------------------------------------------------------------------

BINARY::operator int() const {
    // atoi as the original run-time library has it: out-of-range values saturate.
    const long long v = std::strtoll(NULLCHECK(Buffer, "operator int"), nullptr, 10);
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

BINARY::operator unsigned long() const {
    return static_cast<unsigned long>(std::strtol(NULLCHECK(Buffer, "operator unsigned long"), nullptr, 10));
}

BINARY::operator long long() const {
    return std::strtoll(NULLCHECK(Buffer, "operator __int64"), nullptr, 10);
}

BINARY::operator double() const {
    return std::atof(NULLCHECK(Buffer, "operator double"));
}

// ---- comparison and the null check ----------------------------------------------------------

int BINARY::MEMCMP(const char* a, const char* b, int len) {
    // A zero or negative length compares nothing and counts as equal.
    if (len <= 0) return 0;
    // The "<NULL>" stand-in is only seven bytes long.
    if (a == nullptr || b == nullptr) len = std::min(len, static_cast<int>(sizeof kNullText));
    return std::memcmp(NULLCHECK(a, "memcmp p1"), NULLCHECK(b, "memcmp p2"), static_cast<std::size_t>(len));
}

// With nullAware, two nulls are equal and a single null differs; without it, a null compares as
// the text NULLCHECK returns.
int BINARY::STRICMP(const char* a, const char* b, int nullAware) {
    if (nullAware != 0) {
        if (a == nullptr && b == nullptr) return 0;
        if (a == nullptr || b == nullptr) return 1;
    }
    return halvo::strings::CompareNoCase(NULLCHECK(a, "stricmp p1"), NULLCHECK(b, "stricmp p2"));
}

const char* BINARY::NULLCHECK(const char* p, const char* tag) {
    if (p != nullptr) return p;
    // The environment is read on each null seen, so the switch follows changes to the variable.
    if (const char* env = std::getenv("HALVOFAILONNULL")) nullCheckSwitch.store(std::atoi(env));
    const int sw = nullCheckSwitch.load();
    // Bit 2 only reports the failure through Check; the call still returns a string.
    if ((sw & 2) != 0) Check(false, "p!=NULL", __LINE__, tag != nullptr ? tag : "<none>");
    // Without the stand-in text the caller still gets a readable (empty) string, never a null.
    return (sw & 1) != 0 ? "" : kNullText;
}

bool operator==(const BINARY& a, const BINARY& b) {
    // Comparing one byte past the shorter length takes in its zero terminator, so "ab" against
    // "abc" compares "ab\0" with "abc" and finds it smaller.
    return BINARY::MEMCMP(a.Buffer, b.Buffer, std::min(a.StrLen, b.StrLen) + 1) == 0;
}
bool operator!=(const BINARY& a, const BINARY& b) {
    return !(a == b);
}
bool operator<(const BINARY& a, const BINARY& b) {
    return BINARY::MEMCMP(a.Buffer, b.Buffer, std::min(a.StrLen, b.StrLen) + 1) < 0;
}
bool operator<=(const BINARY& a, const BINARY& b) {
    return !(b < a);
}
bool operator>(const BINARY& a, const BINARY& b) {
    return b < a;
}
bool operator>=(const BINARY& a, const BINARY& b) {
    return !(a < b);
}

// ---- checksum -------------------------------------------------------------------------------

unsigned long BINARY::Crc() const {
    // An empty or null buffer gives the CRC's starting value without an update.
    CRC crc;
    if (Buffer != nullptr && StrLen > 0) crc.UpdateCrc(Buffer, StrLen);
    return crc.Value();
}

// ---- files ----------------------------------------------------------------------------------

int BINARY::Save(const char* path, const char* mode) const {
    LOGIT("BINARY::Save %s\n", NULLCHECK(path, "BINARY::Save path"));
    if (path == nullptr) return 0;  // never a file called "<NULL>"
    // Cleared so the log line below shows only an error from this save.
    platform::SetLastError(0);
    auto file =
        platform::File::Open(path, NULLCHECK(mode, "BINARY::Save mode"), platform::Share::DenyReadWrite);
    int written = -1;
    bool ok = false;
    if (file) {
        const char* data = NULLCHECK(Buffer, "STRING::Save");
        const int len = Buffer != nullptr ? StrLen : 0;
        const long long n = file->Write(data, len);
        // A full disk often shows only when the buffered data goes out on the close.
        const bool closed = file->Close();
        if (n == len && closed) {
            written = len;
            ok = true;
        }
    }
    LOGIT("BINARY::Save returns %08x, %d bytes, %s\n", file ? 1u : 0u, written,
          platform::ErrorText(platform::LastError()).c_str());
    return ok ? 1 : 0;
}

int BINARY::Load(const char* path, const char* mode) {
    // The size serves only for the log and the first allocation; the read loop decides the length.
    const long long size = path != nullptr ? platform::FileSize(path) : -1;
    LOGIT("BINARY::Load %s (%d bytes)\n", NULLCHECK(path, "BINARY::Load path"),
          size <= INT_MAX ? static_cast<int>(size) : -1);
    if (path == nullptr) return 0;
    platform::SetLastError(0);
    auto file = platform::File::Open(path, NULLCHECK(mode, "BINARY::Load mode"), platform::Share::DenyWrite);
    int total = -1;
    bool ok = false;
    if (file) {
        // Read into a fresh buffer so that a failing read leaves the content as it was.
        BINARY content(BlockSize);
        // Flags are copied so the fresh buffer grows under the same block rules.
        content.Flags = Flags;
        // An unknown size, or one of INT_MAX / 2 or more, starts from an empty allocation and
        // grows by appending.
        ok = content.Make(size > 0 && size < INT_MAX / 2 ? static_cast<int>(size) : 0);
        // Keeps the allocated area but sets the length to zero, so the appends fill it.
        content.Cut(0);
        // A FIFO or a device has no size and may never end (a link to /dev/zero): it is read up
        // to a limit, and a longer one is refused (EFBIG) rather than read until memory runs out.
        const bool unsized = !file->IsRegular();
        char chunk[8192];
        while (ok) {
            const long long n = file->Read(chunk, sizeof chunk);
            if (n < 0 || file->Error()) ok = false;
            if (n > 0) {
                const int before = content.StrLen;
                content.Append(chunk, static_cast<int>(n));
                // Append leaves the length unchanged when it refuses the size or Make fails.
                if (content.StrLen != before + n) ok = false;  // refused as too large
                if (unsized && content.StrLen > platform::kMaxUnsizedRead) {
                    platform::SetLastError(EFBIG);
                    ok = false;
                }
            }
            // A short read marks the end of data or an error; a full chunk means more may follow.
            if (n < static_cast<long long>(sizeof chunk)) break;
        }
        file->Close();
        if (ok) {
            total = content.StrLen;
            // This object gets the new area and block size; the old area goes to content and is
            // freed when it leaves scope. Swap leaves Flags alone, so the next line carries over a
            // DYNABLOCK switch Make may have set.
            Swap(content);
            Flags = content.Flags;
        }
    }
    LOGIT("BINARY::Load returns %8x, %d bytes, %s\n", file ? 1u : 0u, total,
          platform::ErrorText(platform::LastError()).c_str());
    // 1 on success; 0 on any failure, with the old content kept.
    return ok ? 1 : 0;
}
