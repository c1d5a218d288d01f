/*
 * Wraps standard window-system controls and drives them with messages. A CONTROL finds its window
 * by id in the parent dialog, and a missing parent leaves it without a window. Most methods then
 * do nothing, but the spin button, scroll bar and progress bar methods send their messages
 * regardless. Setting a check box or radio button from code also sends the parent the
 * WM_COMMAND/BN_CLICKED that a click would send, so the dialog's handler reacts the same way. The
 * status bar creates its own window when the dialog has no control with that id.
 */
#include "vostel/ui/control.h"

#include "platform/winsys/winsys.h"
#include "vostel/ui/ui_start.h"

// The window system is started before the lookup. A null parent leaves hWnd null, which the
// guarded methods treat as nothing to do.
CONTROL::CONTROL(HWND parent, int controlId) {
    halvo::ui::StartWindowSystem();
    id = controlId;
    hWnd = parent ? GetDlgItem(parent, controlId) : nullptr;
}

// Packs the id in the low word and the code in the high word, with the control's window as LPARAM.
// This is the form a dialog procedure gets from a real control.
void CONTROL::NotifyParent(UINT code) const {
    if (!hWnd) return;
    SendMessage(::GetParent(hWnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code)),
                reinterpret_cast<LPARAM>(hWnd));
}

// The dialog keeps one default id. If another button holds it, that button first goes back to a
// plain push style, so two buttons never both look like the default.
void CONTROL::MakeDefaultButton() {
    if (!hWnd) return;
    HWND dialog = ::GetParent(hWnd);
    const LRESULT current = SendMessage(dialog, DM_GETDEFID, 0, 0);
    if (HIWORD(static_cast<DWORD_PTR>(current)) == DC_HASDEFID &&
        LOWORD(static_cast<DWORD_PTR>(current)) != id) {
        if (HWND previous = GetDlgItem(dialog, LOWORD(static_cast<DWORD_PTR>(current))))
            SendMessage(previous, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
    }
    SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(id), 0);
    SendMessage(hWnd, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
}

void CONTROL::SetButtonStyle(DWORD style) {
    if (hWnd) SendMessage(hWnd, BM_SETSTYLE, style, TRUE);
}

void CONTROL::SetShieldSymbol(int on) {
    if (hWnd) SendMessage(hWnd, BCM_SETSHIELD, 0, on ? TRUE : FALSE);
}

void CHECKBOX::Check(int on) {
    if (!hWnd) return;
    SendMessage(hWnd, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    NotifyParent(BN_CLICKED);
}

int CHECKBOX::GetCheck() const {
    return hWnd && SendMessage(hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

// When turning on, the walk starts at this button and goes through its group. The group wraps
// around, so the loop ends on reaching hWnd again. Only radio buttons are cleared; other controls
// in the group are left alone.
void RADIOBUTTON::Check(int on) {
    if (!hWnd) return;
    if (on) {
        HWND dialog = ::GetParent(hWnd);
        // The group walk comes round to this button again; the bound only guards a broken walk.
        int guard = 0;
        for (HWND other = GetNextDlgGroupItem(dialog, hWnd, FALSE); other && other != hWnd && guard++ < 1024;
             other = GetNextDlgGroupItem(dialog, other, FALSE)) {
            if (WINDOW(other).IsRadiobutton()) SendMessage(other, BM_SETCHECK, BST_UNCHECKED, 0);
        }
    }
    SendMessage(hWnd, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
    NotifyParent(BN_CLICKED);
}

int RADIOBUTTON::GetCheck() const {
    return hWnd && SendMessage(hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED ? 1 : 0;
}

// A negative length becomes 0, which EM_LIMITTEXT takes as the system's maximum length rather than
// as no text.
void ENTRYFIELD::SetTextLength(int length) {
    if (hWnd) SendMessage(hWnd, EM_LIMITTEXT, static_cast<WPARAM>(length < 0 ? 0 : length), 0);
}

// The minimum goes in wParam and the maximum in lParam.
void SPINBUTTON::SetMinMax(int minimum, int maximum) {
    SendMessage(hWnd, UDM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
}

void SPINBUTTON::SetValue(int value) {
    SendMessage(hWnd, UDM_SETPOS32, 0, value);
}

int SPINBUTTON::GetValue() const {
    return static_cast<int>(SendMessage(hWnd, UDM_GETPOS32, 0, 0));
}

void SCROLLBAR::SetRange(int minimum, int maximum) {
    SendMessage(hWnd, SBM_SETRANGE, static_cast<WPARAM>(minimum), maximum);
}

void SCROLLBAR::SetPos(int pos) {
    SendMessage(hWnd, SBM_SETPOS, static_cast<WPARAM>(pos), TRUE);
}

int SCROLLBAR::GetPos() const {
    return static_cast<int>(SendMessage(hWnd, SBM_GETPOS, 0, 0));
}

void PROGRESSBAR::SetRange(int minimum, int maximum) {
    SendMessage(hWnd, PBM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
}

void PROGRESSBAR::SetPos(int pos) {
    SendMessage(hWnd, PBM_SETPOS, static_cast<WPARAM>(pos), 0);
}

int PROGRESSBAR::GetPos() const {
    return static_cast<int>(SendMessage(hWnd, PBM_GETPOS, 0, 0));
}

// Reuses a control with this id if the dialog has one. Otherwise it creates a bar with controlId
// as its child id and zero size; Resize then lets the bar size itself to the parent.
STATUSBAR::STATUSBAR(HWND parent, int controlId) : CONTROL(parent, controlId) {
    if (hWnd || !parent) return;
    hWnd = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, parent,
                          reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(controlId)), nullptr, nullptr);
    Resize();
}

// Counts outside 1..256, or a null array, are ignored. Each entry is the right edge of one part.
void STATUSBAR::SetParts(int count, const int* rightEdges) {
    if (!hWnd || count <= 0 || count > 256 || !rightEdges) return;
    SendMessage(hWnd, SB_SETPARTS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(rightEdges));
}

// Only the low byte is kept as the part index, so higher bits never reach the drawing-type field.
// Null text clears the part.
void STATUSBAR::SetText(int part, const char* text) {
    if (hWnd)
        SendMessage(hWnd, SB_SETTEXT, static_cast<WPARAM>(part & 0xFF),
                    reinterpret_cast<LPARAM>(text ? text : ""));
}

void STATUSBAR::Resize() {
    if (hWnd) SendMessage(hWnd, WM_SIZE, SIZE_RESTORED, 0);
}
