/*
 * Wraps a list box or a combo box behind one interface. At construction the window class decides
 * IsList, and Msg then picks the LB_ or the CB_ form of each message. Selection queries branch
 * further on the list box's multiple- or extended-selection styles, since those keep a set of
 * selected items rather than one current item.
 */
#include "vostel/ui/listbox.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/winsys/winsys.h"

LISTBOX::LISTBOX(HWND parent, int controlId) : CONTROL(parent, controlId) {
    // Any class other than "Listbox" is treated as a combo box.
    IsList = IsClass("Listbox");
}

DWORD LISTBOX::Style() const {
    return static_cast<DWORD>(GetWindowLongPtr(hWnd, GWL_STYLE));
}

int LISTBOX::AddItem(const char* text) {
    if (!hWnd) return -1;
    // Null text is added as an empty string. A negative result from the control comes back
    // unchanged.
    return static_cast<int>(
        SendMessage(hWnd, Msg(LB_ADDSTRING, CB_ADDSTRING), 0, reinterpret_cast<LPARAM>(text ? text : "")));
}

int LISTBOX::InsertItem(int pos, const char* text) {
    if (!hWnd) return -1;
    return static_cast<int>(SendMessage(hWnd, Msg(LB_INSERTSTRING, CB_INSERTSTRING), static_cast<WPARAM>(pos),
                                        reinterpret_cast<LPARAM>(text ? text : "")));
}

int LISTBOX::InsertItems(const STRINGARRAY& items) {
    int added = 0;
    for (int i = 0; i < items.NumItems(); ++i)
        added += AddItem(items[i].IsNull() ? "" : items[i].CStr()) >= 0;
    return added;
}

int LISTBOX::InsertItemList(const char* list, const char* delims) {
    if (!list || !*list) return 0;
    // STRINGARRAY splits the list at the delimiters; a null delims means "|".
    return InsertItems(STRINGARRAY(STRING(list), delims ? delims : "|"));
}

void LISTBOX::DeleteItem(int pos) {
    if (hWnd) SendMessage(hWnd, Msg(LB_DELETESTRING, CB_DELETESTRING), static_cast<WPARAM>(pos), 0);
}

void LISTBOX::DeleteAllItems() {
    if (hWnd) SendMessage(hWnd, Msg(LB_RESETCONTENT, CB_RESETCONTENT), 0, 0);
}

int LISTBOX::FindString(const char* text) const {
    if (!hWnd || !text) return -1;
    // Starting index -1 searches the whole list from the top. Any negative reply becomes -1.
    const LRESULT found = SendMessage(hWnd, Msg(LB_FINDSTRING, CB_FINDSTRING), static_cast<WPARAM>(-1),
                                      reinterpret_cast<LPARAM>(text));
    return found < 0 ? -1 : static_cast<int>(found);
}

int LISTBOX::GetItemCount() const {
    if (!hWnd) return 0;
    const LRESULT count = SendMessage(hWnd, Msg(LB_GETCOUNT, CB_GETCOUNT), 0, 0);
    return count < 0 ? 0 : static_cast<int>(count);
}

STRING LISTBOX::GetItemText(int pos) const {
    if (!hWnd) return STRING();
    const LRESULT length =
        SendMessage(hWnd, Msg(LB_GETTEXTLEN, CB_GETLBTEXTLEN), static_cast<WPARAM>(pos), 0);
    if (length < 0) return STRING();
    // One extra character leaves room for the terminator. The resize to the smaller of got and
    // length then trims the terminator and anything beyond the length first reported.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const LRESULT got = SendMessage(hWnd, Msg(LB_GETTEXT, CB_GETLBTEXT), static_cast<WPARAM>(pos),
                                    reinterpret_cast<LPARAM>(text.data()));
    if (got < 0) return STRING();
    text.resize(static_cast<std::size_t>(std::min<LRESULT>(got, length)));
    return STRING(text.c_str());
}

int LISTBOX::GetSelectedItem(int n) const {
    if (!hWnd || n < 0) return -1;
    // For multiple or extended selection the selected indexes are fetched in order. With {2, 5, 7}
    // selected, n = 1 gives 5, and n = 3 gives -1 because the count, 3, is not above n.
    if (IsList && (Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL))) {
        const LRESULT count = SendMessage(hWnd, LB_GETSELCOUNT, 0, 0);
        if (count <= n) return -1;
        std::vector<int> selected(static_cast<std::size_t>(count));
        const LRESULT got = SendMessage(hWnd, LB_GETSELITEMS, static_cast<WPARAM>(count),
                                        reinterpret_cast<LPARAM>(selected.data()));
        return got > n ? selected[static_cast<std::size_t>(n)] : -1;
    }
    // Single-selection list boxes and combo boxes have at most one selected item, so any n above 0
    // gives -1.
    if (n > 0) return -1;
    const LRESULT current = SendMessage(hWnd, Msg(LB_GETCURSEL, CB_GETCURSEL), 0, 0);
    return current < 0 ? -1 : static_cast<int>(current);
}

STRING LISTBOX::GetSelectedItemText(int n) const {
    const int pos = GetSelectedItem(n);
    return pos < 0 ? STRING() : GetItemText(pos);
}

int LISTBOX::IsItemSelected(int pos) const {
    if (!hWnd || pos < 0) return 0;
    if (IsList && (Style() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)))
        return SendMessage(hWnd, LB_GETSEL, static_cast<WPARAM>(pos), 0) > 0 ? 1 : 0;
    return GetSelectedItem(0) == pos ? 1 : 0;
}

void LISTBOX::SelectItem(int pos) {
    if (!hWnd) return;
    if (!IsList) {
        SendMessage(hWnd, CB_SETCURSEL, static_cast<WPARAM>(pos), 0);
    } else if (Style() & LBS_EXTENDEDSEL) {
        // With first and last both set to pos, LB_SELITEMRANGEEX selects just that item and keeps
        // the rest of the selection.
        SendMessage(hWnd, LB_SELITEMRANGEEX, static_cast<WPARAM>(pos), pos);
    } else if (Style() & LBS_MULTIPLESEL) {
        SendMessage(hWnd, LB_SETSEL, TRUE, pos);
    } else {
        SendMessage(hWnd, LB_SETCURSEL, static_cast<WPARAM>(pos), 0);
    }
    // Sent on every call, whether or not the selection changed. LBN_SELCHANGE and CBN_SELCHANGE
    // share the code 1, so one code serves both kinds of control.
    NotifyParent(LBN_SELCHANGE);
}
