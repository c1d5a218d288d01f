// METAHASH: records found and created by their key string.
#include "vostel/stores/metahash.h"

#include "vostel/os/assert.h"

namespace {
constexpr const char* kTag = "metahash";
}  // namespace

HASH& METAHASH::operator[](const char* name) {
    name = BINARY::NULLCHECK(name, "METAHASH name");
    halvo::detail::ArrayGuard guard(pLock);
    // Search and append share one hold of the list lock, so callers going through it cannot append
    // the same name twice.
    int idx = FindKeyStringIdx(name);
    if (idx == -1) {
        AssertMsg(NewKeysAllowed, "this->NewKeysAllowed", kTag, __LINE__, name, 0);
        HASH record;
        record.SetKeyString(name);
        AppendItem(record);
        // The appended record is the last one while the lock is still held.
        idx = ItemCount - 1;
    }
    return *ppItems[idx];
}

HASH& METAHASH::operator[](int number) {
    // A number names a record by its decimal text, so 42 and "42" reach the same record.
    return (*this)[STRING(number).Buffer];
}

HASH& METAHASH::operator[](unsigned long number) {
    return (*this)[STRING(number).Buffer];
}

int METAHASH::DeleteItem(const char* name) {
    halvo::detail::ArrayGuard guard(pLock);
    const int idx = FindKeyStringIdx(name);
    if (idx == -1) {
        // Reported, yet still 1: callers of long standing read 0 as a failure to act on.
        AssertMsg(0, "idx!=-1", kTag, __LINE__, BINARY::NULLCHECK(name, "METAHASH name"), 0);
        return 1;
    }
    // Only the first record with that name, in list order, is removed.
    HASHLIST::DeleteItem(idx);
    return 1;
}

int METAHASH::DeleteItem(int number) {
    return DeleteItem(STRING(number).Buffer);
}

int METAHASH::DeleteItem(unsigned long number) {
    return DeleteItem(STRING(number).Buffer);
}

STRINGARRAY METAHASH::EnumKeys() const {
    STRINGARRAY names;
    halvo::detail::ArrayGuard guard(pLock);
    // Key strings are taken in list order under the list lock.
    for (int i = 0; i < ItemCount; ++i) names.AppendItem(RecordKeyString(*ppItems[i]));
    return names;
}

int METAHASH::AllowNewKeys(int allow) {
    halvo::detail::ArrayGuard guard(pLock);
    // Read and replaced under one hold of the lock.
    const int previous = NewKeysAllowed;
    NewKeysAllowed = allow;
    return previous;
}
