// LISTBOX: a list box or a combo box (the window class decides), with its items by index.
// SelectItem tells the parent as a person's choice would (WM_COMMAND, code 1).
#pragma once

#include "vostel/core/stringarray.h"
#include "vostel/ui/control.h"

class LISTBOX : public CONTROL {
public:
    LISTBOX() = default;
    LISTBOX(HWND parent, int controlId);
    LISTBOX(const WINDOW& parent, int controlId) : LISTBOX(parent.hWnd, controlId) {}

    // Each returns the new item's index, or -1.
    int AddItem(const char* text);
    int InsertItem(int pos, const char* text);
    // All items of the array / of a list separated by delims, appended in order; the count added.
    int InsertItems(const STRINGARRAY& items);
    int InsertItemList(const char* list, const char* delims = "|");
    void DeleteItem(int pos);
    void DeleteAllItems();
    // Index of the first item beginning with text (case ignored), -1 if none.
    int FindString(const char* text) const;
    int GetItemCount() const;
    int NumItems() const { return GetItemCount(); }
    STRING GetItemText(int pos) const;
    // The index of the n-th selected item (from 0), -1 when there are fewer.
    int GetSelectedItem(int n = 0) const;
    STRING GetSelectedItemText(int n = 0) const;
    int IsItemSelected(int pos) const;
    // Selects the item (added to a multiple or extended selection) and tells the parent.
    void SelectItem(int pos);

    int IsListbox() const { return IsList; }

private:
    int IsList = 0;  // 1: list box, 0: combo box
    UINT Msg(UINT listMessage, UINT comboMessage) const { return IsList ? listMessage : comboMessage; }
    DWORD Style() const;
};
