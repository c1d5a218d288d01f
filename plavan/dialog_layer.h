// The dialog calls of the options page and of the unknown-key box, over the window system: a
// message filter, the default dialog procedure, dismissing a page, the control manager for check
// boxes and combo boxes, finding a control and the message box.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace plavan {

// Control-manager operations.
enum class CONTROLOP {
    SetCheck,     // value: 0 or 1
    GetCheck,     // result: 0 or 1
    AddItem,      // text: the entry's text; result: its index
    SelectItem,   // value: the index
    GetSelected,  // result: the selected index, -1 when none or no such list
};

// The message the page acts on; this layer passes the window system's messages through as they are.
unsigned _os_TranslateMsg(HWND page, unsigned message, std::uintptr_t word, std::intptr_t data);
// "Not handled": the dialog manager's own handling runs.
std::intptr_t _os_DefDlgProc(HWND page, unsigned message, std::uintptr_t word, std::intptr_t data);
// Ends the page's modal loop with the result.
int _os_DismissDlg(HWND page, std::intptr_t result);
std::intptr_t _os_ContrlMgr(HWND page, int id, CONTROLOP operation, std::intptr_t value = 0,
                            const char* text = nullptr);
HWND _os_GetSubWindow(HWND page, int id);
// The button pressed (IDOK, IDYES, ...), 0 when the box could not be shown.
int _os_MessageBox(HWND owner, const char* text, const char* caption, unsigned style);

}  // namespace plavan
