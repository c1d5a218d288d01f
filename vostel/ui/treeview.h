// TREEVIEW: a tree of records, each a text with a number of the caller's (its data).
#pragma once

#include "vostel/ui/control.h"

class TREEVIEW : public CONTROL {
public:
    using CONTROL::CONTROL;

    // A record at the top level / below parent, after the given sibling (TVI_LAST: at the end).
    HTREEITEM InsertRecord(const char* text, LPARAM data = 0, HTREEITEM after = nullptr);
    HTREEITEM InsertChildRecord(HTREEITEM parent, const char* text, LPARAM data = 0,
                                HTREEITEM after = nullptr);
    void DeleteRecord(HTREEITEM record);
    void DeleteAllRecords();
    void SelectRecord(HTREEITEM record);
    HTREEITEM GetSelectedRecord() const;
    // The first record (depth first) whose data is data, or null.
    HTREEITEM FindRecord(LPARAM data) const;
    void ExpandRecord(HTREEITEM record, int expand = 1);
    // Sorts the children of parent (null: the top level) by text.
    void SortRecords(HTREEITEM parent = nullptr);
    void UpdateRecord(HTREEITEM record, const char* text);
    STRING GetRecordText(HTREEITEM record) const;
    LPARAM GetRecordData(HTREEITEM record) const;
    // Calls visit for every record, depth first, until it returns 0; the number visited.
    using VISITOR = int (*)(HTREEITEM record, LPARAM data, void* context);
    int EnumRecords(VISITOR visit, void* context) const;
    // Lines and buttons on (1) or off (0).
    void Format(int withLines);

private:
    HTREEITEM Next(HTREEITEM record, UINT how) const;
};
