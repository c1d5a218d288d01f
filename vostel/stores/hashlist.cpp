// HASHLIST: searches, the multi-key sort and the sectioned text form.
#include "vostel/stores/hashlist.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/file.h"
#include "platform/system_error.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/stores/key_order.h"
#include "vostel/stores/settings_file.h"

namespace {

constexpr const char* kTag = "hashlist";
// Returned by GetUniqueHandle when no record has a non-zero handle.
constexpr unsigned long kFirstHandle = 16534;

using halvo::detail::ArrayGuard;

// A null buffer gives an empty view rather than a view on a null pointer.
std::string_view View(const BINARY& b) {
    return {b.Buffer != nullptr ? b.Buffer : "", static_cast<std::size_t>(b.Length())};
}

// Holds one record's own lock.
class RecordGuard {
public:
    // The destructor releases the lock, so the early returns inside the search loops below release
    // the record lock too.
    explicit RecordGuard(MUTEXSEM* lock) : lock_(lock) { lock_->Obtain(-1); }
    ~RecordGuard() { lock_->Release(); }
    RecordGuard(const RecordGuard&) = delete;
    RecordGuard& operator=(const RecordGuard&) = delete;

private:
    MUTEXSEM* lock_;
};

// Whether value begins with prefix, without regard to case.
bool BeginsWithNoCase(const char* value, const char* prefix) {
    // An empty prefix matches any value; a shorter value ends with its zero byte, which differs
    // from any non-zero prefix byte, so reading stops there.
    for (; *prefix; ++value, ++prefix)
        if (halvo::stores::kFolded[static_cast<unsigned char>(*value)] !=
            halvo::stores::kFolded[static_cast<unsigned char>(*prefix)])
            return false;
    return true;
}

}  // namespace

HASHLIST::HASHLIST() : DYNARRAY<HASH>(64, 64) {}

HASHLIST::HASHLIST(const STRING& text) : HASHLIST() {
    if (text.IsEmpty()) return;
    // A text that reads as a non-zero number leaves the list empty after the report.
    if (static_cast<int>(text) != 0) {
        AssertMsg(0, "(int)data==0", kTag, __LINE__, text.CStr(), 0);
        return;
    }
    FromString(text);
}

HASHLIST::HASHLIST(const HASHLIST& other) : DYNARRAY<HASH>(other) {
    ArrayGuard guard(other.pLock);
    // Only the pointer array is copied; both lists then point to the same key texts.
    SetSortKeys(other.SortKeys, other.SortKeyCount);
}

HASHLIST& HASHLIST::operator=(const HASHLIST& other) {
    if (&other == this) return *this;
    DYNARRAY<HASH>::operator=(other);
    std::vector<const char*> keys;
    {
        // The keys are copied out under the other list's lock, and that lock is dropped before
        // this list's lock is taken, so the two are never held at once here.
        ArrayGuard guard(other.pLock);
        keys.assign(other.SortKeys, other.SortKeys + other.SortKeyCount);
    }
    ArrayGuard guard(pLock);
    SetSortKeys(keys.data(), static_cast<int>(keys.size()));
    return *this;
}

HASHLIST::~HASHLIST() = default;

// SortKeys points into sortKeyStore_, so the caller's array may go away after the call; the texts
// it points to must outlive any sort using them.
void HASHLIST::SetSortKeys(const char* const* keys, int count) {
    if (keys == nullptr || count < 0) count = 0;
    sortKeyStore_.assign(keys, keys + count);
    // With no keys SortKeys is null and CompareItems returns 0 for every pair.
    SortKeys = sortKeyStore_.empty() ? nullptr : sortKeyStore_.data();
    SortKeyCount = count;
}

int HASHLIST::CompareItems(const HASH* a, const HASH* b, unsigned long flags) {
    for (int k = 0; k < SortKeyCount; ++k) {
        const char* key = SortKeys[k];
        int c;
        // Example: values "9" and "10" give -1 with bit 0x01 (9 < 10), but a positive result
        // without it, as '9' sorts after '1'.
        if ((flags & 0x01) != 0) {
            // A null value reads as "<NULL>" and so as 0.
            const int x = static_cast<int>((*a)[key]);
            const int y = static_cast<int>((*b)[key]);
            c = x < y ? -1 : (x > y ? 1 : 0);
        } else {
            const std::string x((*a)[key].CStr());
            // Byte by byte with case, unlike the searches below, which ignore case.
            c = std::strcmp(x.c_str(), (*b)[key].CStr());
        }
        if (c != 0) return c;
    }
    return 0;
}

int HASHLIST::FindHandle(unsigned long handle) const {
    // A linear scan under the list lock; the first match in list order wins, and the handle is cut
    // to 32 bits before the compare.
    ArrayGuard guard(pLock);
    for (int i = 0; i < ItemCount; ++i)
        if (ppItems[i]->Handle == static_cast<std::uint32_t>(handle)) return i;
    return -1;
}

int HASHLIST::FindUserData(void* data) const {
    ArrayGuard guard(pLock);
    for (int i = 0; i < ItemCount; ++i)
        if (ppItems[i]->UserData == data) return i;
    return -1;
}

int HASHLIST::FindKeyStringIdx(const char* text) const {
    if (text == nullptr) return -1;
    // The list lock is taken first, then each record's lock in turn; records with a null key
    // string are skipped.
    ArrayGuard guard(pLock);
    for (int i = 0; i < ItemCount; ++i) {
        const HASH& rec = *ppItems[i];
        RecordGuard rg(rec.lock_.get());
        if (rec.KeyString.NotNull() && halvo::stores::CompareKeyText(rec.KeyString.Buffer, text) == 0)
            return i;
    }
    return -1;
}

int HASHLIST::FindKeyLongIdx(unsigned long number) const {
    ArrayGuard guard(pLock);
    for (int i = 0; i < ItemCount; ++i) {
        const HASH& rec = *ppItems[i];
        RecordGuard rg(rec.lock_.get());
        // The key string's numeric conversion decides, not its text.
        if (static_cast<unsigned long>(rec.KeyString) == number) return i;
    }
    return -1;
}

int HASHLIST::FindItem(const char* key, const char* value, int exact) const {
    if (value == nullptr) return -1;
    ArrayGuard guard(pLock);
    for (int i = 0; i < ItemCount; ++i) {
        const HASH& rec = *ppItems[i];
        RecordGuard rg(rec.lock_.get());
        const int k = rec.FindIndex(key);
        if (k < 0) continue;
        const STRING& v = *rec.rows_[static_cast<std::size_t>(k)].value;
        if (v.IsNull()) continue;
        const bool hit = exact != 0 ? halvo::stores::CompareKeyText(v.Buffer, value) == 0
                                    : BeginsWithNoCase(v.Buffer, value);
        // Example: with "Apple" stored, "ap" hits when exact is 0 and misses otherwise; "APPLE"
        // hits either way.
        if (hit) return i;
    }
    return -1;
}

int HASHLIST::FindItem(const char* key, const STRING& value, int exact) const {
    return FindItem(key, value.Buffer, exact);
}

int HASHLIST::FindItem(const char* key, int value, int exact) const {
    // The temporary STRING lives to the end of the full expression, so its buffer stays valid for
    // the whole call.
    return FindItem(key, STRING(value).Buffer, exact);
}

int HASHLIST::FindItem(const char* key, unsigned long value, int exact) const {
    return FindItem(key, STRING(value).Buffer, exact);
}

void HASHLIST::Sort(const char* key, int softFlags) {
    // The parameter's address serves as a one-key array; SetSortKeys copies the pointer out before
    // this frame ends.
    Sort(&key, 1, softFlags);
}

void HASHLIST::Sort(const char* key1, const char* key2, int softFlags) {
    const char* keys[] = {key1, key2};
    Sort(keys, 2, softFlags);
}

void HASHLIST::Sort(const char** keys, int count, int softFlags) {
    {
        ArrayGuard guard(pLock);
        // The keys stay set after the sort, so a later SortItems call orders by the same keys.
        SetSortKeys(keys, count);
    }
    SortItems(softFlags);
}

unsigned long HASHLIST::GetUniqueHandle() const {
    // Nothing is reserved: two calls with no record taking the result in between return the same
    // handle.
    ArrayGuard guard(pLock);
    std::uint32_t largest = 0;
    // Example: handles 5 and 9 give 10; all handles 0 gives kFirstHandle.
    for (int i = 0; i < ItemCount; ++i) largest = std::max(largest, ppItems[i]->Handle);
    if (largest == 0) return kFirstHandle;
    if (largest != UINT32_MAX) return largest + 1;
    // Plus 1 would wrap to 0, the "no handle" value; the lowest free handle will do instead.
    std::vector<std::uint32_t> used;
    for (int i = 0; i < ItemCount; ++i) used.push_back(ppItems[i]->Handle);
    std::sort(used.begin(), used.end());
    std::uint32_t candidate = 1;
    // Example: used {0, 1, 2, 5, UINT32_MAX}: 1 and 2 raise the candidate to 3, and 5 ends the
    // walk, so 3 is returned.
    for (const std::uint32_t h : used) {
        if (h > candidate) break;
        if (h == candidate) ++candidate;
    }
    return candidate;
}

STRING HASHLIST::AsString() const {
    STRING out("");
    ArrayGuard guard(pLock);
    for (int i = 0; i < ItemCount; ++i) {
        // ParseRecords checks only this line's shape and keeps text order, so the number is not
        // read back.
        out.FormatAppend("[#%d]\n", i);
        const HASH& rec = *ppItems[i];
        {
            RecordGuard rg(rec.lock_.get());
            rec.AppendText(out, true);
        }
        out.BINARY::Append('\n');
    }
    return out;
}

std::vector<std::unique_ptr<HASH>> HASHLIST::ParseRecords(std::string_view text) {
    std::vector<std::unique_ptr<HASH>> records;
    auto addRecord = [&records](std::string_view lines) {
        auto rec = std::make_unique<HASH>();
        rec->Adopt(HASH::Parse(lines), false);
        records.push_back(std::move(rec));
    };
    auto hasLines = [](std::string_view lines) {
        return lines.find_first_not_of('\n') != std::string_view::npos;
    };

    bool inSection = false;
    std::size_t start = 0;  // where the lines of the current section begin
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        // For a last line without a line end, next lies one past the text's end; the loop stops
        // and start is clamped.
        const std::size_t next = end + 1;
        // Any line starting with '[' ends a section, even one that fails the shape checks.
        if (!line.empty() && line[0] == '[') {
            const std::string detail(line);
            AssertMsg(line.size() >= 2 && line[1] == '#', "buf[1]=='#'", kTag, __LINE__, detail.c_str(), 0);
            AssertMsg(line.size() >= 2 && line.back() == ']', "buf[buf.Length()-2]==']'", kTag, __LINE__,
                      detail.c_str(), 0);
            const std::string_view lines = text.substr(start, pos - start);
            // Text before the first section line is reported and dropped when it holds anything
            // besides line ends.
            if (inSection)
                addRecord(lines);
            else if (hasLines(lines))
                AssertMsg(0, "Section.Length()==0", kTag, __LINE__, std::string(lines).c_str(), 0);
            inSection = true;
            start = std::min(next, text.size());
        }
        pos = next;
    }
    // The last section is a record even when it has no lines, so an empty record at the end
    // survives a round trip; text without any section line is one record if it has lines.
    const std::string_view rest = text.substr(std::min(start, text.size()));
    // Example: "[#0]\nx\n[#1]\n" gives two records, the second empty; "x\n" gives one; an empty
    // text gives none.
    if (inSection || hasLines(rest)) addRecord(rest);
    return records;
}

bool HASHLIST::InsertRecords(int pos, std::vector<std::unique_ptr<HASH>>& records) {
    std::vector<HASH*> raw;
    raw.reserve(records.size());
    for (const auto& r : records) raw.push_back(r.get());
    if (!InsertOwned(pos, raw.data(), static_cast<int>(raw.size()))) return false;
    // Ownership passes to the list only after a successful insert; on failure the unique_ptrs
    // still free the records.
    for (auto& r : records) (void)r.release();
    return true;
}

int HASHLIST::FromString(const STRING& text) {
    // Parsing runs before the lock is taken; clearing and inserting share one hold of it.
    auto records = ParseRecords(View(text));
    ArrayGuard guard(pLock);
    DeleteAllItems();
    return InsertRecords(0, records) ? static_cast<int>(records.size()) : 0;
}

int HASHLIST::Save(const char* path) const {
    LOGIT("HASHLIST::Save %s\n", BINARY::NULLCHECK(path, "HASHLIST::Save path"));
    // The lock is held across building and writing the text, so the count returned is that of the
    // records written.
    ArrayGuard guard(pLock);
    const STRING text = AsString();
    int rc = 0;
    if (halvo::stores::SaveSettingsFile(path, View(text), platform::Share::DenyReadWrite))
        rc = ItemCount > 0 ? ItemCount : 1;
    LOGIT("HASHLIST::Save returns rc %d\n", rc);
    return rc;
}

int HASHLIST::Load(const char* path) {
    // The size serves only the log line; a null path or a size above INT32_MAX logs -1.
    const long long size = path != nullptr ? platform::FileSize(path) : -1;
    LOGIT("HASHLIST::Load %s (%d bytes)\n", BINARY::NULLCHECK(path, "HASHLIST::Load path"),
          size <= INT32_MAX ? static_cast<int>(size) : -1);
    STRING content;
    const int ok = halvo::stores::LoadSettingsFile(path, content);
    const int error = platform::LastError();
    int count = 0;
    // A failed load leaves the list unchanged.
    if (ok != 0) {
        auto records = ParseRecords(View(content));
        ArrayGuard guard(pLock);
        // Unlike FromString, nothing is deleted first: the records go in front of the existing
        // ones.
        if (InsertRecords(0, records)) count = static_cast<int>(records.size());
    }
    LOGIT("HASHLIST::Load returns %d, %s\n", count, platform::ErrorText(error).c_str());
    return count;
}
