/*
 * Implements STRINGARRAY's text work: splitting a text into items, comparing items for sorting,
 * finding one, joining them, and saving and loading line files. The helpers in the anonymous
 * namespace fold case for ASCII only and read numbers with a saturating atoi, so results do not
 * depend on the locale. Items are heap STRINGs built by NewLine and handed to InsertOwned; when
 * that fails the caller deletes them. Members that touch ppItems hold an ArrayGuard on pLock; Load
 * reads the whole file before taking it, while Save holds it through its writes and the close.
 */
#include "vostel/core/stringarray.h"

#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"
#include "platform/system_error.h"
#include "vostel/os/logit.h"

namespace {

using halvo::detail::ArrayGuard;

// One constant serves both as Load's read size and as the size at which Save flushes its buffer.
constexpr std::size_t kReadBlock = 1 << 16;

// Only A-Z are folded; bytes 128 and above stay as they are.
inline unsigned char Fold(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

// Decimal value as the run-time library's atoi reads it (blanks, sign, digits); out-of-range
// values stop at the int limits instead of wrapping.
int Atoi(const char* s) {
    while (*s == ' ' || (*s >= '\t' && *s <= '\r')) ++s;
    bool negative = false;
    if (*s == '-' || *s == '+') negative = *s++ == '-';
    long long value = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        value = value * 10 + (*s - '0');
        // Capping at INT_MAX+1 and stopping keeps long digit runs from overflowing and lets
        // "-2147483648" give INT_MIN exactly, while "99999999999" stops at 2147483648 and is
        // clamped to INT_MAX at the return.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;
            break;
        }
    }
    // value is at most INT_MAX+1, so -value is at least INT_MIN and fits.
    if (negative) return static_cast<int>(-value);
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

// Unsigned byte order up to the first terminator: "ab" against "abc" returns 0 - 'c', a negative
// number, and 0xFF sorts after every ASCII byte.
int CompareBytes(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && *x == *y) ++x, ++y;
    return static_cast<int>(*x) - static_cast<int>(*y);
}

// Same with both sides folded: "ABC" against "abd" gives 'c' - 'd' = -1.
int CompareNoCase(const char* a, const char* b) {
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    while (*x != 0 && Fold(*x) == Fold(*y)) ++x, ++y;
    return static_cast<int>(Fold(*x)) - static_cast<int>(Fold(*y));
}

// Works on view lengths, not terminators, so an embedded NUL is compared like any other byte.
bool StartsNoCase(std::string_view item, std::string_view prefix) {
    if (prefix.size() > item.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (Fold(static_cast<unsigned char>(item[i])) != Fold(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// An empty part matches every item, so MATCH_SUBSTRING with "" returns index 0 when the array has
// items; the loop bound avoids size underflow when part is longer than item.
bool ContainsNoCase(std::string_view item, std::string_view part) {
    if (part.empty()) return true;
    for (std::size_t i = 0; i + part.size() <= item.size(); ++i)
        if (StartsNoCase(item.substr(i), part)) return true;
    return false;
}

// An item as C text; a null item reads as "<NULL>" like everywhere in the library.
inline const char* Text(const STRING* s) {
    return s != nullptr ? s->CStr() : "<NULL>";
}

// Returns a new item the caller owns; an empty line is always a non-null "" and never goes through
// UnQuoted.
STRING* NewLine(const char* data, std::size_t len, int unquote) {
    if (len == 0) return new STRING("");
    auto* line = new STRING();
    if (!unquote) {
        line->Append(data, static_cast<int>(len));
    } else {
        // Assigning through the BINARY base replaces the new item's content with the UnQuoted(0)
        // result of a temporary over the raw bytes.
        static_cast<BINARY&>(*line) = BINARY(data, static_cast<int>(len)).UnQuoted(0);
    }
    return line;
}

}  // namespace

STRINGARRAY::STRINGARRAY(const STRING& text, const char* delims) : DYNARRAY<STRING>(64, 64) {
    // A null text is reported and leaves the array empty.
    if (text.IsNull()) {
        AssertMsg(0, "source.NotNull()", halvo::detail::kDynarrayTag, __LINE__, nullptr, 0);
        return;
    }
    // The view takes Length(), so NUL bytes inside the text are item content rather than
    // terminators.
    const std::string_view all(text.Buffer, static_cast<std::size_t>(text.Length()));
    // A NUL is never a delimiter, even though strchr would find the terminator.
    const std::string_view set(delims != nullptr ? delims : "");
    std::vector<STRING*> items;
    std::size_t start = 0;
    // Running i up to size lets the end of the text close the last item: "a\nb" gives "a","b",
    // "a\n" gives "a","", and "" gives one empty item; with null delims the whole text is one
    // item.
    for (std::size_t i = 0; i <= all.size(); ++i) {
        if (i < all.size() && set.find(all[i]) == std::string_view::npos) continue;
        items.push_back(NewLine(all.data() + start, i - start, 0));
        start = i + 1;
    }
    // On failure the array did not take the pointers, so they are freed here.
    if (!InsertOwned(0, items.data(), static_cast<int>(items.size())))
        for (STRING* s : items) delete s;
}

// Null items compare as the text "<NULL>". SORT_NUMERIC is tested before SORT_NOCASE.
int STRINGARRAY::CompareItems(const STRING* a, const STRING* b, unsigned long flags) {
    const char* x = Text(a);
    const char* y = Text(b);
    if (flags & SORT_NUMERIC) {
        const int u = Atoi(x), v = Atoi(y);
        // Numeric order puts "9" before "10" (9 < 10), where byte order would put "10" first
        // because '1' < '9'.
        return u < v ? -1 : (u > v ? 1 : 0);
    }
    if (flags & SORT_NOCASE) return CompareNoCase(x, y);
    return CompareBytes(x, y);
}

int STRINGARRAY::FindItem(const char* text, MATCHMODE mode) const {
    // A null text returns -1 before the lock is taken.
    if (text == nullptr) return -1;
    ArrayGuard guard(pLock);
    const std::string_view wanted(text);
    // Parsed once outside the loop. Items without leading digits read as 0, so looking for "0" in
    // this mode matches an item such as "abc".
    const int wantedNumber = mode == MATCH_NUMBER ? Atoi(text) : 0;
    for (int i = 0; i < ItemCount; ++i) {
        // A null item reads as "<NULL>", so MATCH_EXACT with "<null>" finds it.
        const char* item = Text(ppItems[i]);
        bool match = false;
        switch (mode) {
            case MATCH_EXACT:
                match = CompareNoCase(item, text) == 0;
                break;
            case MATCH_LEFT:
                match = StartsNoCase(item, wanted);
                break;
            case MATCH_SUBSTRING:
                match = ContainsNoCase(item, wanted);
                break;
            case MATCH_NUMBER:
                match = Atoi(item) == wantedNumber;
                break;
        }
        if (match) return i;
    }
    return -1;
}

// Copies the items into a std::string under the lock and trims afterwards; a null item adds only
// its line feed. Items "a", "", "" give "a\n\n\n", trimmed to "a".
STRING STRINGARRAY::AsString() const {
    std::string joined;
    {
        ArrayGuard guard(pLock);
        for (int i = 0; i < ItemCount; ++i) {
            joined.append(ppItems[i]->Buffer != nullptr ? ppItems[i]->Buffer : "",
                          static_cast<std::size_t>(ppItems[i]->Length()));
            joined.push_back('\n');
        }
    }
    while (!joined.empty() && joined.back() == '\n') joined.pop_back();
    // Starting from "" keeps the result non-null even for an empty array.
    STRING result("");
    result.Append(joined.data(), static_cast<int>(joined.size()));
    return result;
}

int STRINGARRAY::Save(const char* path, int quote) const {
    LOGIT("STRINGARRAY::Save %s\n", path != nullptr ? path : "<NULL>");
    int written = 0;
    std::unique_ptr<platform::File> file =
        path != nullptr ? platform::File::Open(path, "w", platform::Share::DenyReadWrite) : nullptr;
    bool ok = file != nullptr;
    if (ok) {
        ArrayGuard guard(pLock);
        std::string block;
        for (int i = 0; i < ItemCount && ok; ++i) {
            const STRING& item = *ppItems[i];
            // A null item still gets its line feed and is counted, so it is saved as an empty
            // line.
            if (item.NotNull()) {
                if (quote) {
                    const STRING q = item.Quoted("");
                    block.append(q.Buffer != nullptr ? q.Buffer : "", static_cast<std::size_t>(q.Length()));
                } else {
                    block.append(item.Buffer, static_cast<std::size_t>(item.Length()));
                }
            }
            block.push_back('\n');
            ++written;
            // The block collects about 64 KiB of lines per Write call; once a Write fails, ok ends
            // the loop.
            if (block.size() >= kReadBlock) {
                ok = file->Write(block.data(), static_cast<long long>(block.size())) >= 0;
                block.clear();
            }
        }
        if (ok && !block.empty()) ok = file->Write(block.data(), static_cast<long long>(block.size())) >= 0;
        // Data that never reached the disk is not saved, whatever was handed to the buffer.
        ok = file->Close() && ok;
        if (!ok)
            LOGIT("STRINGARRAY::Save %s failed: %s\n", path,
                  platform::ErrorText(platform::LastError()).c_str());
    }
    // An empty array that was saved returns 1, so success never reads as the failure value 0.
    const int rc = !ok ? 0 : (written > 0 ? written : 1);
    LOGIT("STRINGARRAY::Save returns %d\n", rc);
    return rc;
}

int STRINGARRAY::Load(const char* path, int unquote) {
    if (path == nullptr) return 0;
    LOGIT("STRINGARRAY::Load %s (%d bytes)\n", path, static_cast<int>(platform::FileSize(path)));
    // The bytes are read as they are and the text-mode rules applied per line, which is the same
    // as reading in text mode but lets memchr find the line ends: a line runs to the next LF, a CR
    // right before that LF belongs to the line break, and a 0x1A byte ends the text.
    std::unique_ptr<platform::File> file = platform::File::Open(path, "rb", platform::Share::DenyWrite);
    if (!file) {
        LOGIT("STRINGARRAY::Load returns %d, %s\n", 0, platform::ErrorText(platform::LastError()).c_str());
        return 0;
    }
    std::vector<STRING*> lines;
    std::vector<char> block(kReadBlock);
    std::string pending;  // the start of a line that runs on into the next block
    auto take = [&](const char* data, std::size_t len) {
        // Only one CR right before the LF is dropped; "a\r\r\n" keeps one CR.
        if (len > 0 && data[len - 1] == '\r') --len;
        lines.push_back(NewLine(data, len, unquote));
    };
    bool ended = false;
    while (!ended) {
        const long long got = file->Read(block.data(), static_cast<long long>(block.size()));
        // A read of 0 or less ends the loop whether it is the end or an error; errors are looked
        // at after the loop.
        if (got <= 0) break;
        const char* p = block.data();
        const char* end = p + got;
        // Bytes from the 0x1A on are ignored and no further block is read.
        if (const void* eof = std::memchr(p, 0x1A, static_cast<std::size_t>(got))) {
            end = static_cast<const char*>(eof);
            ended = true;
        }
        while (p < end) {
            const char* nl =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            // A line with no LF yet waits in pending: a line split across blocks as "ab" and "c\n"
            // is stored as "abc".
            if (nl == nullptr) {
                pending.append(p, static_cast<std::size_t>(end - p));
                break;
            }
            // When nothing is pending, the line is taken straight from the block without copying.
            if (pending.empty()) {
                take(p, static_cast<std::size_t>(nl - p));
            } else {
                pending.append(p, static_cast<std::size_t>(nl - p));
                take(pending.data(), pending.size());
                pending.clear();
            }
            p = nl + 1;
        }
    }
    // A last line without a line feed counts; a CR at its end is no line break and stays.
    if (!pending.empty()) lines.push_back(NewLine(pending.data(), pending.size(), unquote));
    // A read error is only logged; the lines read before it are still inserted and counted.
    if (file->Error())
        LOGIT("STRINGARRAY::Load %s: read error after %d lines\n", path, static_cast<int>(lines.size()));
    // The file is closed before the lock is taken.
    file.reset();

    int count = static_cast<int>(lines.size());
    {
        ArrayGuard guard(pLock);
        // Index 0 puts the loaded lines in front of the items already in the array.
        if (!InsertOwned(0, lines.data(), count)) {
            for (STRING* s : lines) delete s;
            count = 0;
        }
    }
    LOGIT("STRINGARRAY::Load returns %d, %s\n", count, platform::ErrorText(platform::LastError()).c_str());
    return count;
}
