// STRINGARRAY: the array of STRING with text-specific additions: splitting a text into items,
// searching, sorting by text or number, and loading and saving line files (text mode, optionally
// with the library's quoting so that items may hold line breaks).
#pragma once

#include "vostel/core/dynarray.h"
#include "vostel/core/string.h"

// How FindItem compares an item with the text it looks for.
enum MATCHMODE {
    MATCH_EXACT = 0,      // equal, case ignored
    MATCH_LEFT = 1,       // begins with the text, case ignored
    MATCH_SUBSTRING = 2,  // contains the text, case ignored
    MATCH_NUMBER = 3,     // same decimal value (atoi)
};

// softFlags bits of Sort / SortItems.
inline constexpr int SORT_NUMERIC = 0x01;     // compare the items' decimal values
inline constexpr int SORT_DESCENDING = 0x08;  // reverse the order
inline constexpr int SORT_NOCASE = 0x10;      // compare text without regard to case

class STRINGARRAY : public DYNARRAY<STRING> {
public:
    STRINGARRAY() : DYNARRAY<STRING>(64, 64) {}
    // Splits text at every character of delims: each delimiter ends one item, so consecutive
    // delimiters give empty items and "a\n" gives "a" and "".
    STRINGARRAY(const STRING& text, const char* delims);
    STRINGARRAY(const STRINGARRAY&) = default;
    STRINGARRAY& operator=(const STRINGARRAY&) = default;
    ~STRINGARRAY() override = default;

    int CompareItems(const STRING* a, const STRING* b, unsigned long flags) override;

    // Index of the first matching item, -1 if none.
    int FindItem(const char* text, MATCHMODE mode) const;
    void Sort(int softFlags) { SortItems(softFlags); }
    // The items joined with "\n"; trailing line feeds (and so trailing empty items) are dropped.
    STRING AsString() const;

    // Writes one item per line in text mode, Quoted("") when quote is set. Returns the number of
    // items written (1 for an empty array), 0 if the file could not be opened or written.
    int Save(const char* path, int quote) const;
    // Inserts the file's lines at index 0, 1, 2, ... (before the items already present), each
    // UnQuoted(0) when unquote is set. Returns the number of lines, 0 if the file cannot be opened.
    int Load(const char* path, int unquote);
};
