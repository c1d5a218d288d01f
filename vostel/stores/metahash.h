// METAHASH: a HASHLIST used as a dictionary of records, each addressed by its key string
// ("#Key" in the text form). A record is created on first access.
#pragma once

#include "vostel/core/stringarray.h"
#include "vostel/stores/hashlist.h"

class METAHASH : public HASHLIST {
public:
    METAHASH() = default;

    // The record named name (case ignored). A missing one is appended, after the report
    // "this->NewKeysAllowed" when new names are locked out. Numbers name records by their
    // decimal text.
    HASH& operator[](const char* name);
    HASH& operator[](const STRING& name) { return (*this)[name.CStr()]; }
    HASH& operator[](int number);
    HASH& operator[](unsigned long number);

    int CheckKey(const char* name) const { return FindKeyStringIdx(name) != -1 ? 1 : 0; }
    int CheckKey(const STRING& name) const { return CheckKey(name.Buffer); }
    // Whether a record's key string has the decimal value number.
    int CheckKey(unsigned long number) const { return FindKeyLongIdx(number) != -1 ? 1 : 0; }

    // Removes the named record and returns 1; a missing name is reported ("idx!=-1") and
    // returns 1 as well.
    int DeleteItem(const char* name);
    int DeleteItem(int number);
    int DeleteItem(unsigned long number);
    void DeleteAllItems() { HASHLIST::DeleteAllItems(); }

    // The key strings of all records, in list order.
    STRINGARRAY EnumKeys() const;

    // Sets whether new names may be added; returns the previous setting (1: they were allowed).
    // The sense is opposite to HASH::AllowNewKeys, which returns whether they were locked out.
    int AllowNewKeys(int allow);

    int Load(const char* path) { return HASHLIST::Load(path); }
    int Save(const char* path) const { return HASHLIST::Save(path); }

protected:
    int NewKeysAllowed = 1;
};
