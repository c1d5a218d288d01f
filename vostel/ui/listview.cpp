/*
 * Wraps a list-view control by row and column index. Texts are copied into local buffers because
 * LVCOLUMN and LVITEM take non-const pointers. Each row can carry an LPARAM that InsertItem stores
 * and GetItemData reads back.
 */
#include "vostel/ui/listview.h"

#include <string>

#include "platform/winsys/winsys.h"

int LISTVIEW::InsertColumn(int column, const char* title, int width, int format) {
    if (!hWnd) return -1;
    LVCOLUMN col;
    col.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    col.fmt = format;
    col.cx = width;
    std::string copy(title ? title : "");
    // The copy outlives SendMessage, which is all the control needs, since it keeps its own copy
    // of the text.
    col.pszText = copy.data();
    col.iSubItem = column;
    // Returns the new column's index, or -1.
    return static_cast<int>(
        SendMessage(hWnd, LVM_INSERTCOLUMN, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&col)));
}

int LISTVIEW::InsertItem(int row, const char* text, LPARAM data) {
    if (!hWnd) return -1;
    LVITEM item;
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = row;
    std::string copy(text ? text : "");
    item.pszText = copy.data();
    item.lParam = data;
    // Returns the index the row actually got, which for a sorted view may differ from row; -1 on
    // failure.
    return static_cast<int>(SendMessage(hWnd, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)));
}

void LISTVIEW::SetItemText(int row, int column, const char* text) {
    if (!hWnd) return;
    LVITEM item;
    item.iSubItem = column;
    std::string copy(text ? text : "");
    item.pszText = copy.data();
    SendMessage(hWnd, LVM_SETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

STRING LISTVIEW::GetItemText(int row, int column) const {
    if (!hWnd) return STRING();
    // Text longer than 1023 characters is cut; setting the last byte to 0 keeps the result
    // terminated.
    char text[1024] = {};
    LVITEM item;
    item.iSubItem = column;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    SendMessage(hWnd, LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    text[sizeof text - 1] = 0;
    return STRING(text);
}

LPARAM LISTVIEW::GetItemData(int row) const {
    if (!hWnd) return 0;
    LVITEM item;
    item.mask = LVIF_PARAM;
    item.iItem = row;
    // An unknown row or a missing window gives 0, which looks the same as data stored as 0.
    return SendMessage(hWnd, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : 0;
}

int LISTVIEW::GetItemCount() const {
    return hWnd ? static_cast<int>(SendMessage(hWnd, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

void LISTVIEW::DeleteItem(int row) {
    if (hWnd) SendMessage(hWnd, LVM_DELETEITEM, static_cast<WPARAM>(row), 0);
}

void LISTVIEW::DeleteAllItems() {
    if (hWnd) SendMessage(hWnd, LVM_DELETEALLITEMS, 0, 0);
}

int LISTVIEW::GetSelectedItem(int start) const {
    if (!hWnd) return -1;
    // Start -1 finds the first selected row; passing a previous result finds the next one. With
    // rows 3 and 8 selected, -1 gives 3, 3 gives 8, and 8 gives -1.
    return static_cast<int>(
        SendMessage(hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(start), MAKELPARAM(LVNI_SELECTED, 0)));
}

void LISTVIEW::SelectItem(int row, int select) {
    if (!hWnd) return;
    LVITEM item;
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    // Selecting also gives the row the focus; deselecting clears both flags.
    item.state = select ? LVIS_SELECTED | LVIS_FOCUSED : 0;
    SendMessage(hWnd, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

int LISTVIEW::FindItem(const char* text) const {
    if (!hWnd || !text) return -1;
    LVFINDINFO find;
    find.flags = LVFI_STRING;
    find.psz = text;
    // LVFI_STRING looks for an exact match of the whole text, ignoring case, starting from the
    // top. The result is -1 when no row matches.
    return static_cast<int>(
        SendMessage(hWnd, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}
