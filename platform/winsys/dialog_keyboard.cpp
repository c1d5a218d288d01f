// A dialog's keyboard: Tab and Shift+Tab through the WS_TABSTOP controls (into nested dialogs
// with WS_EX_CONTROLPARENT), arrow keys within a WS_GROUP group (an automatic radio button is
// clicked as the focus reaches it), Enter for the focused or default push button (else IDOK) and
// Escape for IDCANCEL. A control that asks for keys through WM_GETDLGCODE gets them.

#include "platform/winsys/controls.h"
#include "platform/winsys/dialog_internal.h"

namespace winsys {
namespace {

// Snapshot of one control taken by Flatten. The style is copied so later tests need no lock.
struct Item {
    HWND hwnd;
    DWORD style;
    bool usable;  // visible and enabled
};

// The dialog's controls in order, nested control parents opened up.
void Flatten(HWND parent, std::vector<Item>& out) {
    // The child list is copied under the lock and each child is looked up separately, so the lock
    // is not held across the recursion.
    std::vector<HWND> children;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(parent);
        if (!record) return;
        children = record->children;
    }
    for (HWND child : children) {
        DWORD style = 0, exStyle = 0;
        {
            ModelLock lock(ModelMutex());
            WindowRecord* record = Lookup(child);
            if (!record) continue;
            style = record->style;
            exStyle = record->exStyle;
        }
        bool usable = (style & WS_VISIBLE) && !(style & WS_DISABLED);
        // A WS_EX_CONTROLPARENT child never appears itself. Its children are spliced in at its
        // place, depth first, and only when it is visible and enabled.
        if (exStyle & WS_EX_CONTROLPARENT) {
            if (usable) Flatten(child, out);
            continue;
        }
        out.push_back(Item{child, style, usable});
    }
}

// For Enter, a focused push button is clicked directly. Otherwise DM_GETDEFID picks the id, or
// IDOK when the answer lacks DC_HASDEFID.
void PressDefault(HWND dialog) {
    HWND focus = GetFocus();
    if (focus && IsChild(dialog, focus)) {
        LRESULT code = SendMessage(focus, WM_GETDLGCODE, 0, 0);
        if (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) {
            SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(focus)), BN_CLICKED),
                        reinterpret_cast<LPARAM>(focus));
            return;
        }
    }
    LRESULT answer = SendMessage(dialog, DM_GETDEFID, 0, 0);
    int id =
        HIWORD(static_cast<DWORD_PTR>(answer)) == DC_HASDEFID ? LOWORD(static_cast<DWORD_PTR>(answer)) : IDOK;
    HWND button = GetDlgItem(dialog, id);
    // A disabled target only beeps. A missing target still gets its WM_COMMAND sent, with a null
    // lParam.
    if (button && !IsWindowEnabled(button)) {
        MessageBeep(MB_BEEP_SIMPLE);
        return;
    }
    SendMessage(dialog, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED),
                reinterpret_cast<LPARAM>(button));
}

}  // namespace
}  // namespace winsys

using namespace winsys;

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<Item> items;
    Flatten(dialog, items);
    int count = static_cast<int>(items.size());
    if (!count) return nullptr;
    // If control appears more than once, the last match wins. at stays -1 when control is not
    // found.
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (items[static_cast<std::size_t>(i)].hwnd == control) at = i;
    }
    int step = previous ? -1 : 1;
    // For an unknown control, the start sits at the last item (forward) or the first (backward),
    // so the first step lands on index 0 or on count-1.
    int start = at >= 0 ? at : (previous ? 0 : count - 1);
    for (int n = 1; n <= count; ++n) {
        // The double modulo keeps backward steps in range: with count 5, start 0 and going
        // backward, n 1 gives index 4.
        const Item& item = items[static_cast<std::size_t>(((start + step * n) % count + count) % count)];
        if (item.usable && (item.style & WS_TABSTOP)) return item.hwnd;
    }
    // n reaches count, so the control itself is the last candidate. When no item is usable with
    // WS_TABSTOP, control is returned as given, null included.
    return control;
}

HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous) {
    std::vector<Item> items;
    Flatten(dialog, items);
    int count = static_cast<int>(items.size());
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (items[static_cast<std::size_t>(i)].hwnd == control) at = i;
    }
    if (at < 0) return GetNextDlgTabItem(dialog, nullptr, previous);
    int first = at;
    while (first > 0 && !(items[static_cast<std::size_t>(first)].style & WS_GROUP)) --first;
    int last = at;
    while (last + 1 < count && !(items[static_cast<std::size_t>(last + 1)].style & WS_GROUP)) ++last;
    int size = last - first + 1;
    for (int n = 1; n <= size; ++n) {
        // Example: with WS_GROUP on items 2 and 5 and the control at 3, first is 2, last is 4 and
        // size is 3. Going forward, n 1 gives item 4 and n 2 wraps to item 2.
        int offset = ((at - first) + (previous ? -n : n)) % size;
        if (offset < 0) offset += size;
        const Item& item = items[static_cast<std::size_t>(first + offset)];
        if (item.usable) return item.hwnd;
    }
    return control;
}

BOOL IsDialogMessage(HWND dialog, MSG* msg) {
    // FALSE leaves messages for other windows to the caller.
    if (!msg || !dialog || !IsWindow(dialog)) return FALSE;
    if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        // The MSG goes with WM_GETDLGCODE so a control can ask for single keys. With
        // DLGC_WANTALLKEYS or DLGC_WANTMESSAGE, the key is dispatched untouched.
        LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE))) {
            int vk = static_cast<int>(msg->wParam);
            HWND focus = GetFocus();
            switch (vk) {
                case VK_TAB:
                    if (code & DLGC_WANTTAB) break;
                    if (HWND next = GetNextDlgTabItem(dialog, focus, ModifierDown(VK_SHIFT)))
                        SetDialogFocus(next);
                    return TRUE;
                case VK_LEFT:
                case VK_UP:
                case VK_RIGHT:
                case VK_DOWN: {
                    if (code & DLGC_WANTARROWS) break;
                    HWND next = GetNextDlgGroupItem(dialog, focus, vk == VK_LEFT || vk == VK_UP);
                    if (next && next != focus) {
                        SetDialogFocus(next);
                        // Only BS_AUTORADIOBUTTON controls are clicked as the focus reaches them.
                        // Other group members just receive the focus.
                        if ((SendMessage(next, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) &&
                            (StyleOf(next) & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
                            SendMessage(next, BM_CLICK, 0, 0);
                    }
                    return TRUE;
                }
                case VK_RETURN:
                    PressDefault(dialog);
                    return TRUE;
                case VK_ESCAPE: {
                    HWND cancel = GetDlgItem(dialog, IDCANCEL);
                    // A disabled IDCANCEL button swallows Escape. When there is no such button,
                    // IDCANCEL is still sent to the dialog, with a null lParam.
                    if (!cancel || IsWindowEnabled(cancel))
                        SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                    reinterpret_cast<LPARAM>(cancel));
                    return TRUE;
                }
                default:
                    break;
            }
        }
    } else if (msg->message == WM_CHAR &&
               (msg->wParam == '\t' || msg->wParam == '\r' || msg->wParam == 0x1B)) {
        LRESULT code = SendMessage(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        // The character form of Tab, Enter and Escape is dropped unless the control asks for it,
        // so only the key-down handling above acts on these keys.
        if (!(code & (DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | (msg->wParam == '\t' ? DLGC_WANTTAB : 0))))
            return TRUE;
    }
    // Everything else is translated and dispatched here. Every message for the dialog or its
    // descendants is therefore consumed, and TRUE is returned.
    TranslateMessage(msg);
    DispatchMessage(msg);
    return TRUE;
}
