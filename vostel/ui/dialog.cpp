/*
 * Creates a dialog window from a template resource or a template record, ties it to its DIALOG
 * object and runs a modal loop for it. CreateDialogParam and CreateDialogIndirectParam pass the
 * object to DialogProcedure, which stores it in DWLP_USER at WM_INITDIALOG, forwards each later
 * message to the virtual DlgProc, and clears the link at WM_DESTROY. Process pumps the thread's
 * messages until the WM_DIALOG_DISMISS that Dismiss posts arrives for this window, or until the
 * window is gone. When nobody can answer, AnswerForNobody clicks the default button before the
 * loop starts. The destructor unlinks the object before destroying the window.
 */
#include "vostel/ui/dialog.h"

#include <string>

#include "platform/winsys/winsys.h"
#include "vostel/os/assert.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/ui/ui_start.h"

// Automation finds a message box by its text control: no dialog may carry that id for anything else.
static_assert(winsys::kMessageBoxTextId != IDW_DIALOGID && winsys::kMessageBoxTextId != 0xFFFF,
              "a message box's text control shares its id with a dialog's hidden or label controls");

DIALOG::DIALOG(int templateId, HWND parent, HINSTANCE module) {
    halvo::ui::StartWindowSystem();
    id = templateId;
    if (templateId == 0) return;
    // A null module falls back to the application's resources. The object goes along as lParam so
    // that DialogProcedure can link the window to it at WM_INITDIALOG.
    module = HALVOAPP::ResourceModule(module ? module : HINSTANCE_APPRES);
    hWnd = CreateDialogParam(module, MAKEINTRESOURCE(static_cast<unsigned>(templateId)), parent,
                             &DialogProcedure, reinterpret_cast<LPARAM>(this));
    Finish(parent, templateId);
}

DIALOG::DIALOG(int templateId, const platform::DialogTemplate& dialogTemplate, HWND parent,
               HINSTANCE module) {
    // Unlike the resource constructor, this one has no templateId 0 shortcut. The id only labels
    // the window and feeds the hidden static.
    halvo::ui::StartWindowSystem();
    id = templateId;
    hWnd =
        CreateDialogIndirectParam(HALVOAPP::ResourceModule(module ? module : HINSTANCE_APPRES),
                                  &dialogTemplate, parent, &DialogProcedure, reinterpret_cast<LPARAM>(this));
    Finish(parent, templateId);
}

void DIALOG::Finish(HWND parent, int templateId) {
    // A failed creation is reported with the template number, and Finish then stops before it
    // centres the window or adds the static.
    AssertMsg(hWnd != nullptr, "this->hWnd", "windows", __LINE__, STRING(templateId).CStr(), 0);
    if (!hWnd) return;
    CenterOver(parent);
    if (GetDlgCtrlID(hWnd) == 0) {
        // A dialog has no control id of its own: a hidden static child carries the template number.
        RECT size{0, 0, 90, 12};
        // 90 by 12 dialog units, converted to pixels in the dialog's own font. WS_CHILD without
        // WS_VISIBLE keeps the static hidden.
        MapDialogRect(hWnd, &size);
        STRING text;
        text.Format("IDW#%d", templateId);
        CreateWindowEx(0, WC_STATIC, text.CStr(), WS_CHILD, 0, 0, size.right, size.bottom, hWnd,
                       reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(IDW_DIALOGID)), nullptr, nullptr);
        // Checks that WINDOW's GetId now yields the template number for this dialog.
        AssertMsg(WINDOW(hWnd).GetId() == id, "WINDOW(this->hWnd).GetId()==id", "windows", __LINE__,
                  STRING(templateId).CStr(), 0);
    }
}

DIALOG::~DIALOG() {
    if (hWnd && IsWindow(hWnd)) {
        HWND window = hWnd;
        // DWLP_USER is cleared before DestroyWindow. The messages sent while the window is
        // destroyed then find no object and get FALSE, and DlgProc never runs for them. Nulling
        // hWnd lets a running Process loop see that the window is gone.
        SetWindowLongPtr(window, DWLP_USER, 0);
        hWnd = nullptr;
        DestroyWindow(window);
    }
}

void DIALOG::Dismiss(int result) {
    // Posted rather than sent, so the message being handled finishes first. With no window the
    // result is dropped.
    if (hWnd) PostMessage(hWnd, WM_DIALOG_DISMISS, static_cast<WPARAM>(result), 0);
}

bool DIALOG::DismissPending() const {
    MSG msg;
    // PM_NOREMOVE leaves the dismiss in the queue, where Process will take it and read the result.
    return hWnd && PeekMessage(&msg, hWnd, WM_DIALOG_DISMISS, WM_DIALOG_DISMISS, PM_NOREMOVE);
}

bool DIALOG::AnswerForNobody() {
    // True means Process should run its loop: either a dismiss is already queued or winsys reports
    // someone able to answer the dialog.
    if (DismissPending()) return true;
    const std::string caption = GetWindowTextString(hWnd);
    if (winsys::SomeoneToAnswer(caption)) return true;
    // Nobody can see the dialog: its default button answers, as Enter would; a dialog that does
    // not end on that is closed. The loop only runs when an answer is on its way.
    const LRESULT defId = SendMessage(hWnd, DM_GETDEFID, 0, 0);
    // DM_GETDEFID returns the default id in the low word, with DC_HASDEFID (0x534B) in the high
    // word when there is one. For example, 0x534B0001 picks button 1; without a default, IDOK is
    // used.
    const int button =
        HIWORD(static_cast<DWORD_PTR>(defId)) == DC_HASDEFID ? LOWORD(static_cast<DWORD_PTR>(defId)) : IDOK;
    HWND buttonWindow = GetDlgItem(hWnd, button);
    winsys::NobodyToAnswer("dialog", caption, "",
                           buttonWindow ? GetWindowTextString(buttonWindow) : std::to_string(button));
    // The click goes through DlgProc like a real one. For a push button other than Help it posts a
    // dismiss.
    SendMessage(hWnd, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(button), BN_CLICKED),
                reinterpret_cast<LPARAM>(buttonWindow));
    // The click may have destroyed the window, so hWnd is checked first. WM_CLOSE makes the
    // default DlgProc dismiss with IDCANCEL.
    if (hWnd && !DismissPending()) SendMessage(hWnd, WM_CLOSE, 0, 0);
    return DismissPending();
}

int DIALOG::Process(int showNot) {
    AssertMsg(hWnd != nullptr, "this->hWnd", "windows", __LINE__, "DIALOG::Process", 0);
    if (!hWnd) return 0;
    // A second loop for the same dialog would end both on one Dismiss: refuse it.
    AssertMsg(!inLoop_, "!this->InLoop", "windows", __LINE__, STRING(id).CStr(), 0);
    // Refuses a nested Process on the same object, which returns 0 without touching the dialog.
    if (inLoop_) return 0;
    inLoop_ = true;
    int result = 0;
    // Lives until the dialog is hidden: automation's wait for the input that dismissed it ends then.
    winsys::ModalLoopScope modal;
    {
        winsys::OwnerDisabled owner(GetWindow(hWnd, GW_OWNER));
        if (!showNot) {
            ShowWindow(hWnd, SW_SHOW);
            SetForegroundWindow(hWnd);
        }
        MSG msg;
        // This runs after the dialog is shown, so a dismiss posted by the default button is
        // already queued when the loop starts. A false result skips the loop, and Process returns
        // 0.
        const bool answerComing = AnswerForNobody();
        while (answerComing && hWnd) {
            // A null window filter takes every message of the thread, so other windows keep
            // working during the modal loop.
            const BOOL got = GetMessage(&msg, nullptr, 0, 0);
            if (got == 0) {
                // WM_QUIT belongs to the thread's outer loop: leave and let it see the message.
                PostQuitMessage(static_cast<int>(msg.wParam));
                break;
            }
            // A negative result is GetMessage's error value; the loop ends with result 0.
            if (got < 0) break;
            if (PreProcessMessage(&msg)) {
                if (!hWnd) break;
                continue;
            }
            // Only a dismiss aimed at this dialog ends the loop. Its wParam is the value Process
            // returns.
            if (msg.message == WM_DIALOG_DISMISS && msg.hwnd == hWnd && hWnd) {
                result = static_cast<int>(msg.wParam);
                break;
            }
            if (msg.message == WM_KEYDOWN && msg.wParam == static_cast<WPARAM>(VK_TAB) &&
                GetKeyState(VK_CONTROL) < 0 && hWnd) {
                // The redirection also keeps Ctrl+Tab out of IsDialogMessage, which would treat
                // Tab as moving the focus.
                msg.hwnd = hWnd;  // Ctrl+Tab belongs to the dialog (page switching)
            } else if (hWnd && IsDialogMessage(hWnd, &msg)) {
                if (!hWnd) break;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessage(&msg);
            // A dialog destroyed meanwhile can never be dismissed: the loop ends here.
            if (!hWnd) break;
        }
    }
    // Hides the dialog only if Process showed it and it still exists.
    if (!showNot && hWnd) ShowWindow(hWnd, SW_HIDE);
    inLoop_ = false;
    return result;
}

INT_PTR DIALOG::DialogProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DIALOG* self;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<DIALOG*>(lParam);
        SetWindowLongPtr(window, DWLP_USER, lParam);
        if (self) self->hWnd = window;
        // WM_INITDIALOG arrives while the DIALOG constructor is still running, so virtual calls
        // reach only DIALOG::DlgProc. The posted WM_DIALOG_INITDONE is handled after construction.
        // Its handler calls DlgProc(WM_INITDIALOG, 0, 0), which reaches a derived override, with
        // lParam 0 marking this second pass.
        PostMessage(window, WM_DIALOG_INITDONE, 0, 0);
    } else {
        self = reinterpret_cast<DIALOG*>(GetWindowLongPtr(window, DWLP_USER));
    }
    // Messages that come before WM_INITDIALOG, or after the link is cleared, get FALSE and the
    // dialog manager's default handling.
    if (!self) return FALSE;
    if (self->SubclassProc) {
        if (LRESULT handled = self->SubclassProc(window, message, wParam, lParam)) return handled;
    }
    LOGITKEY(message, wParam, static_cast<unsigned long>(lParam));
    const INT_PTR result = self->DlgProc(message, wParam, lParam);
    // The link is dropped after DlgProc has seen WM_DESTROY. The null hWnd ends Process's loop and
    // makes the destructor skip DestroyWindow.
    if (message == WM_DESTROY) {
        self->hWnd = nullptr;
        SetWindowLongPtr(window, DWLP_USER, 0);
    }
    return result;
}

INT_PTR DIALOG::DlgProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            Dismiss(IDCANCEL);
            return TRUE;
        case WM_INITDIALOG:
            // TRUE on the real WM_INITDIALOG, whose lParam is the object, lets the system set the
            // first focus. The second pass from WM_DIALOG_INITDONE returns FALSE.
            return lParam != 0 ? TRUE : FALSE;
        case WM_COMMAND: {
            if (HIWORD(wParam) != BN_CLICKED) break;
            const int control = LOWORD(wParam);
            // A click sent without a handle, such as AnswerForNobody's when the button is missing,
            // is resolved by looking the id up.
            HWND button = lParam ? reinterpret_cast<HWND>(lParam) : GetDlgItem(hWnd, control);
            // Clicks on check boxes, radio buttons and other non-push buttons are left to the
            // dialog manager.
            if (!WINDOW(button).IsPushbutton()) break;
            if (control == IDHELP) {
                HELPINFO info;
                info.iContextType = HELPINFO_WINDOW;
                info.iCtrlId = control;
                info.hItemHandle = button;
                SendMessage(hWnd, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
            } else {
                // Cancel dismisses with 0 and every other push button with its own id: OK (1)
                // gives 1, Cancel (2) gives 0. WM_CLOSE, in contrast, dismisses with IDCANCEL (2).
                Dismiss(control == IDCANCEL ? 0 : control);
            }
            return TRUE;
        }
        case WM_DIALOG_INITDONE:
            DlgProc(WM_INITDIALOG, 0, 0);
            return TRUE;
        case WM_WINDOW_GETID:
            // The id query goes to WINDOW's WinProc, and its result becomes the dialog procedure's
            // result.
            return WinProc(message, wParam, lParam);
        default:
            break;
    }
    return FALSE;
}
