// HASH's table operations. Rows stay in key order at all times, so a lookup is a binary search
// that lands where a scan from the front would stop: at the first key not less than the one
// sought. Values live in the table's pool, so references handed out survive insertions.
#include "vostel/stores/hash.h"

#include <algorithm>
#include <utility>

#include "vostel/core/dynarray.h"
#include "vostel/os/assert.h"
#include "vostel/stores/key_order.h"

namespace {

constexpr const char* kTag = "hash";
// The stored key text of rows made from a null key pointer; keyNull keeps such rows apart from a
// real "<NULL>" key.
constexpr const char* kNullKey = "<NULL>";

// Holds a table's lock for one member call.
class Guard {
public:
    // Obtains the lock on construction and releases it on destruction, so every return path of a
    // member call releases it.
    explicit Guard(MUTEXSEM* lock) : lock_(lock) { lock_->Obtain(-1); }
    ~Guard() { lock_->Release(); }
    // A copy would release the same lock twice.
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    MUTEXSEM* lock_;
};

}  // namespace

// Every table has its own lock; copies and assignments make a new one and never share it.
HASH::HASH() : lock_(std::make_unique<MUTEXSEM>()) {}

// A null Buffer is read as empty text. keepKeyString false means the key string comes only from
// the text, and stays null if the text has no "#Key".
HASH::HASH(const STRING& text) : HASH() {
    const std::string_view view(text.Buffer != nullptr ? text.Buffer : "",
                                static_cast<std::size_t>(text.Length()));
    Adopt(Parse(view), false);
}

// Only the other table's lock is held. Each value is copied into this table's own pool, so
// references into the copy never reach the other table's values.
HASH::HASH(const HASH& other) : lock_(std::make_unique<MUTEXSEM>()) {
    Guard guard(other.lock_.get());
    Handle = other.Handle;
    UserData = other.UserData;
    LockTable = other.LockTable;
    KeyString = other.KeyString;
    rows_.reserve(other.rows_.size());
    pool_.Reserve(other.rows_.size());
    for (const Row& r : other.rows_) {
        STRING* value = pool_.New();
        *value = *r.value;
        // keyNull is carried along, so rows made from a null key still match no lookup in the
        // copy.
        rows_.push_back(Row{r.head, r.key, r.keyNull, value});
    }
}

HASH& HASH::operator=(const HASH& other) {
    if (&other == this) return *this;
    // Copy under the other table's lock, then swap in under ours: never both locks at once.
    HASH copy(other);
    Guard guard(lock_.get());
    Handle = copy.Handle;
    UserData = copy.UserData;
    LockTable = copy.LockTable;
    KeyString = copy.KeyString;
    // The old rows and pool end up in copy and are destroyed with it on return.
    rows_.swap(copy.rows_);
    pool_.Swap(copy.pool_);
    return *this;
}

HASH::~HASH() = default;

// Needs rows_ in key order. Binary search for the first row whose key is not less than the one
// sought; for rows "a" and "c" and key "b" it returns 1, and for key "d" it returns rows_.size().
std::size_t HASH::LowerBound(const halvo::stores::KeyHead& head, std::string_view key) const {
    const auto it =
        std::lower_bound(rows_.begin(), rows_.end(), key, [&head](const Row& r, std::string_view k) {
            return halvo::stores::CompareKeys(r.head, r.key, head, k) < 0;
        });
    return static_cast<std::size_t>(it - rows_.begin());
}

// Equal keys sit next to each other in order, so a match can only be at the lower bound; otherwise
// the result is -1.
int HASH::FindIndex(const char* key) const {
    key = BINARY::NULLCHECK(key, "HASH key");
    const auto head = halvo::stores::KeyHead::Of(key);
    const std::size_t pos = LowerBound(head, key);
    if (pos < rows_.size() && halvo::stores::CompareKeys(rows_[pos].head, rows_[pos].key, head, key) == 0)
        return static_cast<int>(pos);
    return -1;
}

// Walks the run of rows with equal keys and skips those made from a null key, so a lookup of
// "<NULL>" never hits a keyNull row. A null key itself gives -1.
int HASH::FirstMatch(const char* key) const {
    if (key == nullptr) return -1;
    const auto head = halvo::stores::KeyHead::Of(key);
    for (std::size_t pos = LowerBound(head, key); pos < rows_.size(); ++pos) {
        const Row& r = rows_[pos];
        if (halvo::stores::CompareKeys(r.head, r.key, head, key) != 0) break;
        if (!r.keyNull) return static_cast<int>(pos);
    }
    return -1;
}

// pos must come from LowerBound for the same key text, or the key order breaks. A null key is
// stored as "<NULL>" with keyNull set.
STRING& HASH::Insert(std::size_t pos, const char* key) {
    Row row;
    row.keyNull = key == nullptr;
    row.key = key != nullptr ? key : kNullKey;
    row.head = halvo::stores::KeyHead::Of(row.key);
    row.value = pool_.New();
    // Taken from the pool pointer, which rows_.insert does not move even when it shifts or
    // reallocates the rows.
    STRING& value = *row.value;
    rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(pos), std::move(row));
    return value;
}

// The lookup uses the checked text, but Insert gets the original pointer, so a null key always
// makes a new keyNull row.
STRING& HASH::operator[](const char* key) {
    Guard guard(lock_.get());
    const char* text = BINARY::NULLCHECK(key, "HASH key");
    const auto head = halvo::stores::KeyHead::Of(text);
    const std::size_t pos = LowerBound(head, text);
    if (pos < rows_.size() && halvo::stores::CompareKeys(rows_[pos].head, rows_[pos].key, head, text) == 0)
        return *rows_[pos].value;
    // Locked tables still get the key after the report.
    AssertMsg(!LockTable, "!this->LockTable", kTag, __LINE__, text, 0);
    return Insert(pos, key);
}

const STRING& HASH::operator[](const char* key) const {
    Guard guard(lock_.get());
    const int i = FindIndex(key);
    if (i >= 0) return *rows_[static_cast<std::size_t>(i)].value;
    AssertMsg(0, "rcidx!=-1", kTag, __LINE__, BINARY::NULLCHECK(key, "HASH key"), 0);
    // A fresh null value for every miss, so nothing written through a cast-away const lingers.
    thread_local STRING missing;
    missing = STRING();
    return missing;
}

int HASH::CheckKey(const char* key) const {
    Guard guard(lock_.get());
    return FindIndex(key) >= 0 ? 1 : 0;
}

int HASH::KeyIndex(const char* key) const {
    Guard guard(lock_.get());
    return FindIndex(key);
}

STRING& HASH::ItemByIndex(int i) {
    Guard guard(lock_.get());
    // An index outside 0..rows_.size()-1 is reported with its value and gives a per-thread null
    // value instead.
    if (halvo::detail::CheckIndex(i >= 0 && static_cast<std::size_t>(i) < rows_.size(),
                                  "i>=0 && i<this->ItemCount", __LINE__, "i==%d", i))
        return *rows_[static_cast<std::size_t>(i)].value;
    thread_local STRING missing;
    missing = STRING();
    return missing;
}

int HASH::AllowNewKeys(int allow) {
    Guard guard(lock_.get());
    const int previous = LockTable;
    // allow 0 sets LockTable to 1, and any non-zero allow clears it.
    LockTable = !allow;
    return previous;
}

int HASH::DeleteItem(const char* key) {
    Guard guard(lock_.get());
    const int i = FirstMatch(key);
    if (i < 0) return 0;
    // The value goes back to the pool, so any reference to it becomes invalid.
    pool_.Free(rows_[static_cast<std::size_t>(i)].value);
    rows_.erase(rows_.begin() + i);
    return 1;
}

int HASH::RenameItem(const char* oldKey, const char* newKey) {
    Guard guard(lock_.get());
    const int i = FirstMatch(oldKey);
    if (i < 0) return 0;
    STRING* value = rows_[static_cast<std::size_t>(i)].value;
    // The row is erased first, so the new position is computed among the remaining rows and cannot
    // land beside the row being moved.
    rows_.erase(rows_.begin() + i);
    const int locked = LockTable;
    // Lifted so the rename can always insert; restored below.
    LockTable = 0;
    const char* text = BINARY::NULLCHECK(newKey, "HASH key");
    const auto head = halvo::stores::KeyHead::Of(text);
    const std::size_t pos = LowerBound(head, text);
    // If newKey already exists, its value object receives the moved text and the detached object
    // is freed, so references to the old key's value become invalid.
    if (pos < rows_.size() && halvo::stores::CompareKeys(rows_[pos].head, rows_[pos].key, head, text) == 0) {
        *rows_[pos].value = std::move(*value);
        pool_.Free(value);
    } else {
        // The value object moves with its key, so references to it stay valid.
        STRING* fresh = &Insert(pos, newKey);
        rows_[pos].value = value;
        pool_.Free(fresh);
    }
    LockTable = locked;
    return 1;
}

STRINGARRAY HASH::EnumKeys() const {
    STRINGARRAY keys;
    Guard guard(lock_.get());
    for (const Row& r : rows_) {
        if (r.keyNull) {
            // Rows made from a null key are listed as null texts.
            keys.AppendItem(STRING());
        } else {
            STRING key;
            // Appended with an explicit length, so the whole key is copied.
            key.BINARY::Append(r.key.data(), static_cast<int>(r.key.size()));
            keys.AppendItem(key);
        }
    }
    return keys;
}

void HASH::Append(const HASH& other) {
    // A snapshot of the other table first, so two tables appended to each other on two threads
    // cannot deadlock.
    const HASH copy(other);
    Guard guard(lock_.get());
    // keyNull rows are passed as nullptr, so they arrive here as new keyNull rows too.
    for (const Row& r : copy.rows_) (*this)[r.keyNull ? nullptr : r.key.c_str()] = *r.value;
}

void HASH::SetKeyString(const char* text) {
    Guard guard(lock_.get());
    KeyString = STRING(text);
}

void HASH::Sort() {
    Guard guard(lock_.get());
    SortRows(rows_);
}

void HASH::SortRows(std::vector<Row>& rows) {
    auto less = [](const Row& a, const Row& b) {
        return halvo::stores::CompareKeys(a.head, a.key, b.head, b.key) < 0;
    };
    // An already ordered vector is left alone.
    if (std::is_sorted(rows.begin(), rows.end(), less)) return;
    std::vector<halvo::stores::KeySlot> slots(rows.size());
    // Sorts small records of key head and row index, and moves each row only once, in slot order,
    // afterwards.
    for (std::size_t i = 0; i < rows.size(); ++i) slots[i] = {rows[i].head, static_cast<std::uint32_t>(i)};
    halvo::stores::SortByKey(
        slots, [&rows](const halvo::stores::KeySlot& s) { return std::string_view(rows[s.index].key); });
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (const auto& slot : slots) sorted.push_back(std::move(rows[slot.index]));
    rows.swap(sorted);
}
