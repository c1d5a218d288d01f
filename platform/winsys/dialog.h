// The dialog manager: a dialog template (platform::DialogTemplate) becomes a dialog window and one
// child window per control, placed in dialog units converted through the dialog font's metrics.
// It gives the keyboard of a dialog (Tab and Shift+Tab through WS_TABSTOP controls, arrow keys
// within a WS_GROUP group, Enter for the default push button or IDOK, Escape for IDCANCEL),
// DefDlgProc, and modal loops that nest.
#pragma once

#include <string>
#include <utility>

#include "platform/resources.h"
#include "platform/winsys/win_constants.h"
#include "platform/winsys/win_defs.h"

namespace winsys {
// One visible control of a template made in code (the model's own questions, tests): position and
// size in dialog units.
inline platform::DialogControl TemplateControl(const char* cls, std::string text, int id, DWORD style, int x,
                                               int y, int cx, int cy) {
    platform::DialogControl c;
    c.className = cls;
    c.text = std::move(text);
    c.id = id;
    c.style = style | WS_VISIBLE;
    c.x = x, c.y = y, c.cx = cx, c.cy = cy;
    return c;
}
}  // namespace winsys

// Modeless dialogs. templateName: MAKEINTRESOURCE(id) or a name, from module's resources. A
// template with an unknown class, or a control id used twice, is reported; an unknown class
// fails the creation (null) unless the template has DS_NOFAILCREATE.
HWND CreateDialogParam(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam);
HWND CreateDialogIndirectParam(HINSTANCE module, const platform::DialogTemplate* dialogTemplate, HWND parent,
                               DLGPROC proc, LPARAM initParam);
// Modal dialogs: the owner is disabled while the dialog runs its own loop; returns EndDialog's
// result, -1 when the dialog could not be made. Nobody to answer (null driver, no automation):
// see common_questions.h.
INT_PTR DialogBoxParam(HINSTANCE module, LPCSTR templateName, HWND parent, DLGPROC proc, LPARAM initParam);
INT_PTR DialogBoxIndirectParam(HINSTANCE module, const platform::DialogTemplate* dialogTemplate, HWND parent,
                               DLGPROC proc, LPARAM initParam);
BOOL EndDialog(HWND dialog, INT_PTR result);

namespace winsys {
// Marks a modal loop that a dialog class runs itself, from before its loop until its dialog is
// hidden. Leaving the thread's outermost modal loop tells automation that the input which ended it
// was taken (the thread may now work or end without reading its queue).
class ModalLoopScope {
public:
    ModalLoopScope();
    ~ModalLoopScope();
    ModalLoopScope(const ModalLoopScope&) = delete;
    ModalLoopScope& operator=(const ModalLoopScope&) = delete;
};

// Disables the owner of a modal window for the guard's life and enables it again however the
// loop ends; an owner that was disabled already (by an outer modal window) is left as it is.
class OwnerDisabled {
public:
    explicit OwnerDisabled(HWND owner);
    ~OwnerDisabled();
    OwnerDisabled(const OwnerDisabled&) = delete;
    OwnerDisabled& operator=(const OwnerDisabled&) = delete;

private:
    HWND owner_;
};
}  // namespace winsys

// The dialog class's procedure: calls the dialog procedure (DWLP_DLGPROC), answers with
// DWLP_MSGRESULT where the procedure handled the message, and does the default handling.
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);
// The dialog's keyboard: Tab, arrows, Enter, Escape, mnemonics. TRUE when the message was used.
BOOL IsDialogMessage(HWND dialog, MSG* msg);

// Items
BOOL SetDlgItemText(HWND dialog, int id, LPCSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPSTR buffer, int bufferSize);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);

// Dialog units: x * base width / 4, y * base height / 8, from the dialog's font.
BOOL MapDialogRect(HWND dialog, RECT* rect);
LONG GetDialogBaseUnits();  // of the system font: MAKELONG(width, height)

// ---- Property sheets: a dialog with a tab control and one page dialog per tab, OK, Cancel,
// Apply and Help. Pages get WM_NOTIFY with the PSN_* codes below.
inline constexpr DWORD PSP_DEFAULT = 0x0000;
inline constexpr DWORD PSP_DLGINDIRECT = 0x0001;
inline constexpr DWORD PSP_USETITLE = 0x0008;
inline constexpr DWORD PSP_HASHELP = 0x0020;
inline constexpr DWORD PSP_USECALLBACK = 0x0080;
inline constexpr DWORD PSP_PREMATURE = 0x0400;
inline constexpr DWORD PSH_DEFAULT = 0x0000;
inline constexpr DWORD PSH_PROPTITLE = 0x0001;
inline constexpr DWORD PSH_USEICONID = 0x0004;
inline constexpr DWORD PSH_PROPSHEETPAGE = 0x0008;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x0080;
inline constexpr DWORD PSH_HASHELP = 0x0200;
inline constexpr DWORD PSH_MODELESS = 0x0400;
inline constexpr DWORD PSH_NOCONTEXTHELP = 0x02000000;
inline constexpr UINT PSN_SETACTIVE = static_cast<UINT>(-200);
inline constexpr UINT PSN_KILLACTIVE = static_cast<UINT>(-201);
inline constexpr UINT PSN_APPLY = static_cast<UINT>(-202);
inline constexpr UINT PSN_RESET = static_cast<UINT>(-203);
inline constexpr UINT PSN_HELP = static_cast<UINT>(-205);
inline constexpr UINT PSN_QUERYCANCEL = static_cast<UINT>(-209);
inline constexpr UINT PSM_SETCURSEL = WM_USER + 101;
inline constexpr UINT PSM_PRESSBUTTON = WM_USER + 113;
inline constexpr UINT PSM_GETCURRENTPAGEHWND = WM_USER + 118;
inline constexpr UINT PSM_GETTABCONTROL = WM_USER + 116;
inline constexpr UINT PSPCB_CREATE = 2;
inline constexpr UINT PSPCB_RELEASE = 1;
inline constexpr LRESULT PSNRET_NOERROR = 0;
inline constexpr LRESULT PSNRET_INVALID = 1;
inline constexpr int PSBTN_OK = 1;
inline constexpr int PSBTN_CANCEL = 5;
inline constexpr int ID_PSRESTARTWINDOWS = 2;

struct PROPSHEETPAGE;
using LPFNPSPCALLBACK = UINT (*)(HWND, UINT, PROPSHEETPAGE*);
struct PROPSHEETPAGE {
    DWORD dwSize = sizeof(PROPSHEETPAGE);
    DWORD dwFlags = 0;
    HINSTANCE hInstance = nullptr;
    LPCSTR pszTemplate = nullptr;                         // or MAKEINTRESOURCE(id)
    const platform::DialogTemplate* pResource = nullptr;  // with PSP_DLGINDIRECT
    LPCSTR pszTitle = nullptr;                            // with PSP_USETITLE
    DLGPROC pfnDlgProc = nullptr;
    LPARAM lParam = 0;  // WM_INITDIALOG's lParam is a pointer to this record
    LPFNPSPCALLBACK pfnCallback = nullptr;
};

struct PROPSHEETHEADER {
    DWORD dwSize = sizeof(PROPSHEETHEADER);
    DWORD dwFlags = 0;
    HWND hwndParent = nullptr;
    HINSTANCE hInstance = nullptr;
    LPCSTR pszCaption = nullptr;
    UINT nPages = 0;
    UINT nStartPage = 0;
    PROPSHEETPAGE* ppsp = nullptr;  // with PSH_PROPSHEETPAGE: nPages records
};

// Runs the sheet modally: 1 (or ID_PSRESTARTWINDOWS) when closed with OK, 0 with Cancel, -1 on failure.
INT_PTR PropertySheet(const PROPSHEETHEADER* header);
