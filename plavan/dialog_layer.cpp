/*
 * Forwards the dialog calls declared in dialog_layer.h to the window system. Messages pass through
 * unchanged, and the default procedure always reports "not handled". Dismissing a page ends its
 * modal loop, and the control manager turns each operation into one button or combo-box message
 * sent to the control with the given id.
 */
#include "plavan/dialog_layer.h"

#include "platform/winsys/winsys.h"

namespace plavan {

unsigned _os_TranslateMsg(HWND, unsigned message, std::uintptr_t, std::intptr_t) {
    return message;
}

std::intptr_t _os_DefDlgProc(HWND, unsigned, std::uintptr_t, std::intptr_t) {
    return FALSE;
}

int _os_DismissDlg(HWND page, std::intptr_t result) {
    return EndDialog(page, result);
}

std::intptr_t _os_ContrlMgr(HWND page, int id, CONTROLOP operation, std::intptr_t value, const char* text) {
    HWND control = GetDlgItem(page, id);
    // When the page has no control with this id, GetSelected answers -1, which a caller also gets
    // for an empty selection. Every other operation answers 0.
    if (!control) return operation == CONTROLOP::GetSelected ? -1 : 0;
    switch (operation) {
        case CONTROLOP::SetCheck:
            return SendMessage(control, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
        case CONTROLOP::GetCheck:
            return SendMessage(control, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
        case CONTROLOP::AddItem:
            // A null text is added as an empty entry, so the list's indices still line up with the
            // caller's count of AddItem calls.
            return SendMessage(control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
        case CONTROLOP::SelectItem:
            return SendMessage(control, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
        case CONTROLOP::GetSelected: {
            const LRESULT selected = SendMessage(control, CB_GETCURSEL, 0, 0);
            // CB_ERR, the answer when nothing is selected, becomes -1 as the header promises.
            return selected == CB_ERR ? -1 : selected;
        }
    }
    return 0;
}

HWND _os_GetSubWindow(HWND page, int id) {
    return GetDlgItem(page, id);
}

int _os_MessageBox(HWND owner, const char* text, const char* caption, unsigned style) {
    return MessageBox(owner, text, caption, style);
}

}  // namespace plavan
