// HASH: the library's table of text values under keys compared without regard to case, kept in
// key order. Its text form (key=value lines with backslash escapes, "#Handle" and "#Key") is the
// configuration file format of the whole system; Load and Save move it to and from disk.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vostel/core/string.h"
#include "vostel/core/stringarray.h"
#include "vostel/os/mutexsem.h"
#include "vostel/stores/key_order.h"
#include "vostel/stores/value_pool.h"

class HASHLIST;

class HASH {
public:
    std::uint32_t Handle = 0;  // the owner's number for this table; "#Handle" in the text form
    void* UserData = nullptr;  // the owner's pointer, never interpreted

    HASH();
    // The table that the text form holds.
    explicit HASH(const STRING& text);
    HASH(const HASH& other);
    HASH& operator=(const HASH& other);
    virtual ~HASH();

    // The value under key. A missing key is inserted with a null value, after the report
    // "!this->LockTable" when new keys are locked out. The reference stays valid until the key
    // is deleted or the table is assigned or loaded.
    STRING& operator[](const char* key);
    STRING& operator[](const STRING& key) { return (*this)[key.CStr()]; }
    // Read-only lookup: a missing key is reported ("rcidx!=-1") and yields a null value.
    const STRING& operator[](const char* key) const;
    const STRING& operator[](const STRING& key) const { return (*this)[key.CStr()]; }

    int CheckKey(const char* key) const;
    int CheckKey(const STRING& key) const { return CheckKey(key.CStr()); }

    // Sets whether new keys may be added; returns 1 if they had been locked out.
    int AllowNewKeys(int allow);

    // Removes the first entry under key; 1 if one was removed.
    int DeleteItem(const char* key);
    int DeleteKey(const char* key) { return DeleteItem(key); }
    // Moves the value of the first entry under oldKey to newKey; 0 if oldKey does not exist.
    int RenameItem(const char* oldKey, const char* newKey);
    int RenameeKey(const char* oldKey, const char* newKey) { return RenameItem(oldKey, newKey); }

    STRINGARRAY EnumKeys() const;
    // Sets this[key] = other[key] for every key of other, in other's order.
    void Append(const HASH& other);

    void SetHandle(unsigned long handle) { Handle = static_cast<std::uint32_t>(handle); }
    void SetUserData(void* data) { UserData = data; }
    void SetKeyString(const char* text);

    STRING AsString() const;
    // Writes the text form (CR LF line ends) through a temporary file, so the old file survives
    // any failure. 1 if the whole file was written.
    int Save(const char* path) const;
    // Replaces the table with the file's content; 0 and the table unchanged if the file cannot be
    // read. The key string stays when the file has none.
    int Load(const char* path);

protected:
    int KeyIndex(const char* key) const;
    STRING& ItemByIndex(int i);
    const char* GetKeyString() const { return KeyString.Buffer; }
    void Sort();

    int LockTable = 0;  // non-zero: new keys may not be added
    STRING KeyString;   // the owner's text for this table; "#Key" in the text form

private:
    friend class HASHLIST;

    struct Row {
        halvo::stores::KeyHead head;  // see key_order.h
        std::string key;
        bool keyNull = false;     // created from a null key pointer; reads as "<NULL>", matches nothing
        STRING* value = nullptr;  // in the table's pool
    };

    // What a text holds, ready to become a table.
    struct Parsed {
        std::vector<Row> rows;
        halvo::stores::ValuePool pool;
        std::uint32_t handle = 0;
        bool hasKeyString = false;
        STRING keyString;
    };

    static Parsed Parse(std::string_view text);
    static void SortRows(std::vector<Row>& rows);
    // The text form; sectioned: for a list file, where a line that begins with "[" is taken
    // for a section line.
    void AppendText(STRING& out, bool sectioned) const;
    void Adopt(Parsed&& parsed, bool keepKeyString);

    std::size_t LowerBound(const halvo::stores::KeyHead& head, std::string_view key) const;
    int FindIndex(const char* key) const;   // -1 if absent
    int FirstMatch(const char* key) const;  // the null-aware match of DeleteItem and RenameItem
    STRING& Insert(std::size_t pos, const char* key);

    std::vector<Row> rows_;
    halvo::stores::ValuePool pool_;
    std::unique_ptr<MUTEXSEM> lock_;
};
