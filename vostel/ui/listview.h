// LISTVIEW: a report list of rows and columns. LOGITKEY is the place to pass its notifications
// so the logging hot keys work in it.
#pragma once

#include "vostel/ui/control.h"

class LISTVIEW : public CONTROL {
public:
    using CONTROL::CONTROL;

    int InsertColumn(int column, const char* title, int width, int format = 0);
    // The new row's index, or -1.
    int InsertItem(int row, const char* text, LPARAM data = 0);
    int AddItem(const char* text, LPARAM data = 0) { return InsertItem(GetItemCount(), text, data); }
    void SetItemText(int row, int column, const char* text);
    STRING GetItemText(int row, int column = 0) const;
    LPARAM GetItemData(int row) const;
    int GetItemCount() const;
    void DeleteItem(int row);
    void DeleteAllItems();
    // The first selected row after start (-1: from the top), -1 if none.
    int GetSelectedItem(int start = -1) const;
    void SelectItem(int row, int select = 1);
    // The row whose text is text (case ignored), -1 if none.
    int FindItem(const char* text) const;
};
