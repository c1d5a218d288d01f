// HASHLIST: an ordered list of HASH records, found by handle, user data, key string or the value
// of a field, sorted by the values of several keys, and kept in a sectioned text form: one
// "[#n]" line before each record's own text form.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "vostel/core/dynarray.h"
#include "vostel/core/string.h"
#include "vostel/stores/hash.h"

class HASHLIST : public DYNARRAY<HASH> {
public:
    HASHLIST();
    // The records of the text form. A text that reads as a non-zero number is refused with the
    // report "(int)data==0": it is most likely a number passed by mistake.
    explicit HASHLIST(const STRING& text);
    HASHLIST(const HASHLIST& other);
    HASHLIST& operator=(const HASHLIST& other);
    ~HASHLIST() override;

    // Orders two records by the values of the sort keys: bit 0x01 of flags compares them as
    // decimal numbers, else byte by byte with case.
    int CompareItems(const HASH* a, const HASH* b, unsigned long flags) override;

    // Index of the first record with that handle / user data, -1 if none.
    int FindHandle(unsigned long handle) const;
    int FindUserData(void* data) const;
    // Index of the first record that has key and whose value equals value (exact non-zero) or
    // begins with it (exact 0), without regard to case; a null value never matches. -1 if none.
    int FindItem(const char* key, const char* value, int exact) const;
    int FindItem(const char* key, const STRING& value, int exact) const;
    int FindItem(const char* key, int value, int exact) const;
    int FindItem(const char* key, unsigned long value, int exact) const;

    // Sort by the values of the keys, the first key deciding first. Every record must have every
    // key. softFlags: 0x01 numeric, 0x08 descending.
    void Sort(const char* key, int softFlags);
    void Sort(const char* key1, const char* key2, int softFlags);
    void Sort(const char** keys, int count, int softFlags);

    // A handle that no record has: the largest one plus 1, 16534 for a list without handles.
    unsigned long GetUniqueHandle() const;

    STRING AsString() const;
    // Empties the list and reads the text form; returns the number of records.
    int FromString(const STRING& text);
    // Writes the text form (CR LF line ends) through a temporary file, so the old file survives
    // any failure. Returns the number of records written, 1 for an empty list, 0 on failure.
    int Save(const char* path) const;
    // Inserts the file's records at the front of the list, in file order; returns their number.
    int Load(const char* path);

protected:
    int FindKeyStringIdx(const char* text) const;
    int FindKeyLongIdx(unsigned long number) const;
    static const STRING& RecordKeyString(const HASH& record) { return record.KeyString; }

    const char** SortKeys = nullptr;  // the keys of the running sort; the caller owns the texts
    int SortKeyCount = 0;

private:
    // Parses the text form into new records, in text order.
    static std::vector<std::unique_ptr<HASH>> ParseRecords(std::string_view text);
    // Puts the records at pos, in their order; false (records kept by the caller) if no room.
    bool InsertRecords(int pos, std::vector<std::unique_ptr<HASH>>& records);
    void SetSortKeys(const char* const* keys, int count);

    std::vector<const char*> sortKeyStore_;
};
