/*
 * Drives a tree-view control through its messages, as records that each carry a text and an LPARAM
 * of the caller's. Both insert methods go through one helper, which maps a null parent to the root
 * and a null after to the end. FindRecord builds on EnumRecords, which walks the tree depth first
 * with Next. Most methods return null, 0 or an empty STRING when there is no window or no record.
 */
#include "vostel/ui/treeview.h"

#include <string>
#include <vector>

#include "platform/winsys/winsys.h"

namespace {

HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, const char* text, LPARAM data) {
    if (!tree) return nullptr;
    TVINSERTSTRUCT insert;
    insert.hParent = parent ? parent : TVI_ROOT;
    insert.hInsertAfter = after ? after : TVI_LAST;
    // pszText is not const, so the text goes through a writable copy that lives until the
    // synchronous SendMessage returns.
    std::string copy(text ? text : "");
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = copy.data();
    insert.item.lParam = data;
    // TVM_INSERTITEM answers with the new item's handle, or null when the insert fails.
    return reinterpret_cast<HTREEITEM>(
        SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
}

}  // namespace

HTREEITEM TREEVIEW::Next(HTREEITEM record, UINT how) const {
    return reinterpret_cast<HTREEITEM>(
        SendMessage(hWnd, TVM_GETNEXTITEM, how, reinterpret_cast<LPARAM>(record)));
}

HTREEITEM TREEVIEW::InsertRecord(const char* text, LPARAM data, HTREEITEM after) {
    return Insert(hWnd, nullptr, after, text, data);
}

HTREEITEM TREEVIEW::InsertChildRecord(HTREEITEM parent, const char* text, LPARAM data, HTREEITEM after) {
    return Insert(hWnd, parent, after, text, data);
}

void TREEVIEW::DeleteRecord(HTREEITEM record) {
    if (hWnd && record) SendMessage(hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(record));
}

void TREEVIEW::DeleteAllRecords() {
    // Deleting TVI_ROOT removes every record in the control.
    if (hWnd) SendMessage(hWnd, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

void TREEVIEW::SelectRecord(HTREEITEM record) {
    if (hWnd) SendMessage(hWnd, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(record));
}

HTREEITEM TREEVIEW::GetSelectedRecord() const {
    // TVGN_CARET with no start item gives the selected item, or null when none is selected.
    return hWnd ? Next(nullptr, TVGN_CARET) : nullptr;
}

HTREEITEM TREEVIEW::FindRecord(LPARAM data) const {
    struct Search {
        LPARAM data;
        HTREEITEM found = nullptr;
    } search{data};
    EnumRecords(
        [](HTREEITEM record, LPARAM value, void* context) {
            auto* s = static_cast<Search*>(context);
            if (value != s->data) return 1;
            s->found = record;
            return 0;
        },
        &search);
    return search.found;
}

void TREEVIEW::ExpandRecord(HTREEITEM record, int expand) {
    if (hWnd && record)
        SendMessage(hWnd, TVM_EXPAND, expand ? TVE_EXPAND : TVE_COLLAPSE, reinterpret_cast<LPARAM>(record));
}

void TREEVIEW::SortRecords(HTREEITEM parent) {
    if (hWnd) SendMessage(hWnd, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(parent ? parent : TVI_ROOT));
}

void TREEVIEW::UpdateRecord(HTREEITEM record, const char* text) {
    if (!hWnd || !record) return;
    TVITEM item;
    item.mask = TVIF_TEXT;
    item.hItem = record;
    std::string copy(text ? text : "");
    item.pszText = copy.data();
    SendMessage(hWnd, TVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
}

STRING TREEVIEW::GetRecordText(HTREEITEM record) const {
    if (!hWnd || !record) return STRING();
    char text[1024] = {};
    TVITEM item;
    item.mask = TVIF_TEXT;
    item.hItem = record;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    // Failure gives an empty STRING. Text longer than the buffer is cut, and the last byte is set
    // to zero so the result ends within the buffer.
    if (!SendMessage(hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item))) return STRING();
    text[sizeof text - 1] = 0;
    return STRING(text);
}

LPARAM TREEVIEW::GetRecordData(HTREEITEM record) const {
    if (!hWnd || !record) return 0;
    TVITEM item;
    item.mask = TVIF_PARAM;
    item.hItem = record;
    // Failure gives 0, the same as a record whose data is 0.
    return SendMessage(hWnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)) ? item.lParam : 0;
}

int TREEVIEW::EnumRecords(VISITOR visit, void* context) const {
    if (!hWnd || !visit) return 0;
    int visited = 0;
    std::vector<HTREEITEM> pending;
    if (HTREEITEM first = Next(nullptr, TVGN_ROOT)) pending.push_back(first);
    // Depth first without recursion: the next sibling waits while the children go first.
    while (!pending.empty()) {
        HTREEITEM record = pending.back();
        pending.pop_back();
        ++visited;
        // The record whose visit returns 0 is still counted.
        if (!visit(record, GetRecordData(record), context)) break;
        if (HTREEITEM sibling = Next(record, TVGN_NEXT)) pending.push_back(sibling);
        // The child is pushed after the sibling, so it is popped first. Root A, with children A1
        // and A2 and sibling B, is visited A, A1, A2, B.
        if (HTREEITEM child = Next(record, TVGN_CHILD)) pending.push_back(child);
    }
    return visited;
}

void TREEVIEW::Format(int withLines) {
    // The three styles switch together, so lines and buttons come and go as one.
    constexpr DWORD kLines = TVS_HASLINES | TVS_LINESATROOT | TVS_HASBUTTONS;
    if (withLines) {
        AddStyle(kLines);
    } else {
        RemoveStyle(kLines);
    }
}
