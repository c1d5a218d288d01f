/*
 * Builds the wizard frame, which hosts one page dialog at a time in its page area under a white
 * header, with two etched lines and Back, Next and Cancel buttons. Run walks the step table: for
 * each step it creates the page, sets up the buttons, calls the hook with 5 before and 6 after,
 * and runs either the step's own page function or PageLoop. PageLoop pumps messages until a
 * WM_SETUP_ENDPAGE posted by EndPage carries the button that ended the page. SetDriven tells
 * PageLoop that a driver thread will answer even when nobody can see the wizard. StartWorkerPage
 * and ServeUntilWorkerDone keep the frame painting while a worker runs with the buttons disabled.
 */
#include "setup/engine/setup_dialog_box.h"

#include <cstdint>
#include <memory>

#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/engine/setup_state.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/ui/datadialog_push.h"
#include "vostel/ui/ui_start.h"
#include "vostel/ui/windc.h"
#include "vostel/ui/window.h"

namespace setup {

namespace {

constexpr const char* kHline3DClass = "HalvoWinClassHline3D";
// Control ids of the two etched lines.
constexpr int kLineTop = 100;
constexpr int kLineBottom = 101;
// Written through SetDriven from any thread; PageLoop reads it before waiting for a click.
std::atomic<bool> driven{false};

// Every message except WM_PAINT goes to the default procedure.
LRESULT Hline3DProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, wParam, lParam);
    // An etched line: a row in the shadow colour over a row in the highlight colour.
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    RECT client{};
    GetClientRect(hwnd, &client);
    WINDC dc(paint.hdc, hwnd);
    dc.FillRect(RECT{0, 0, client.right, 1}, GetSysColor(COLOR_BTNSHADOW));
    dc.FillRect(RECT{0, 1, client.right, 2}, GetSysColor(COLOR_BTNHIGHLIGHT));
    EndPaint(hwnd, &paint);
    return 0;
}

// A page of the wizard: a data-bound dialog whose Enter means Next, whose Cancel is the frame's,
// and whose own buttons never end it (a bound push item runs, any other push button does nothing).
class SETUPPAGE : public DATADIALOG {
public:
    SETUPPAGE(SETUPDIALOGBOX& wizard, int templateId, HINSTANCE module)
        : DATADIALOG(templateId, wizard.Frame(), module), wizard_(wizard) {}

    INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message != WM_COMMAND) return DATADIALOG::DlgProc(message, wParam, lParam);
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            // Enter is Next only while the frame's Next button is there to press.
            SendMessage(wizard_.Frame(), WM_COMMAND, IDOK, 0);
            return TRUE;
        }
        if (id == IDCANCEL) {
            SendMessage(wizard_.Frame(), WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        }
        if (HIWORD(wParam) != BN_CLICKED) return DATADIALOG::DlgProc(message, wParam, lParam);
        // For a control notification lParam is the control's handle; without one the control is
        // looked up by id.
        HWND sender = lParam ? reinterpret_cast<HWND>(lParam) : GetDlgItem(hWnd, id);
        // Check boxes and radio buttons update the rules that depend on them; a push button
        // without an item must not dismiss the page.
        if (BoundPushItem(id) || !WINDOW(sender).IsPushbutton()) DATADIALOG::DlgProc(message, wParam, lParam);
        return TRUE;
    }

private:
    // True only when an item of the page with this id is a PUSHDATADIALOGITEM.
    bool BoundPushItem(int id) const {
        for (int i = 0; i < NumItems(); ++i) {
            if (GetItem(i)->GetId() == id && dynamic_cast<PUSHDATADIALOGITEM*>(GetItem(i))) return true;
        }
        return false;
    }

    SETUPDIALOGBOX& wizard_;
};

// Where the page's focus goes first: the first enabled tab stop that is not an automatic radio
// button, or the first checked box or button, whichever comes first.
HWND FirstFocus(HWND page) {
    // Children are checked in the order GetWindow returns them; hidden or disabled ones are
    // skipped. An auto radio button counts only when it is checked, so focus lands on a group's
    // chosen button rather than its first one.
    for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        if (!IsWindowVisible(child) || !IsWindowEnabled(child)) continue;
        const auto style = static_cast<DWORD>(GetWindowLongPtr(child, GWL_STYLE));
        const bool button = WINDOW(child).IsClass(WC_BUTTON);
        const bool autoRadio = button && (style & 0x0F) == BS_AUTORADIOBUTTON;
        if ((style & WS_TABSTOP) && !autoRadio) return child;
        if (button && SendMessage(child, BM_GETCHECK, 0, 0) == BST_CHECKED) return child;
    }
    // With nothing found PageLoop keeps the focus Run gave the default button.
    return nullptr;
}

}  // namespace

void RegisterHline3D() {
    WNDCLASS existing;
    // Registers the class once per process; later calls find it and return.
    if (GetClassInfo(nullptr, kHline3DClass, &existing)) return;
    WNDCLASS wc;
    wc.lpfnWndProc = Hline3DProc;
    wc.lpszClassName = kHline3DClass;
    RegisterClass(&wc);
}

void SETUPDIALOGBOX::SetDriven(bool value) {
    driven.store(value);
}

SETUPDIALOGBOX::SETUPDIALOGBOX(const char* caption, const char* cancelQuestion, int subtitleFontSize)
    : DATADIALOGBOX(IDD_WIZARD, nullptr, Startup().resourceLibrary),
      subtitleFontSize_(subtitleFontSize),
      caption_(caption ? caption : ""),
      cancelQuestion_(cancelQuestion ? cancelQuestion : "") {
    // If the template failed to load nothing else is set up, and Run then returns 0.
    if (!hWnd) return;
    RegisterHline3D();
    SetWindowText(hWnd, caption_.c_str());
    ShowWindow(GetDlgItem(hWnd, IDC_PLACEHOLDER), SW_HIDE);
    // Both lines start at 100 by 2 pixels and get their real place from PlaceLines.
    line1_ = CreateWindowEx(0, kHline3DClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 2, hWnd,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kLineTop)), nullptr, nullptr);
    line2_ =
        CreateWindowEx(0, kHline3DClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 2, hWnd,
                       reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kLineBottom)), nullptr, nullptr);
    PlaceLines();
}

SETUPDIALOGBOX::~SETUPDIALOGBOX() {
    // The frame goes before the fonts and the brush its controls still use.
    if (hWnd && IsWindow(hWnd)) {
        HWND frame = hWnd;
        // Clearing the user pointer and hWnd first detaches this object from the window being
        // destroyed.
        SetWindowLongPtr(frame, DWLP_USER, 0);
        hWnd = nullptr;
        DestroyWindow(frame);
    }
    if (titleFont_) DeleteObject(titleFont_);
    if (subtitleFont_) DeleteObject(subtitleFont_);
    if (whiteBrush_) DeleteObject(whiteBrush_);
}

void SETUPDIALOGBOX::PlaceLines() {
    const RECT header = halvo::ui::ClientRectOf(hWnd, GetDlgItem(hWnd, IDC_HEADER_AREA));
    const RECT page = halvo::ui::ClientRectOf(hWnd, GetDlgItem(hWnd, IDC_PAGE_AREA));
    const RECT back = halvo::ui::ClientRectOf(hWnd, GetDlgItem(hWnd, IDC_BACK));
    const int width = header.right - header.left;
    MoveWindow(line1_, header.left, header.bottom - 1, width, 2, TRUE);
    // The second line sits a quarter of the gap below the page area: with the page ending at 300
    // and Back starting at 320 it is drawn at 305.
    MoveWindow(line2_, header.left, page.bottom + (back.top - page.bottom) / 4, width, 2, TRUE);
}

void SETUPDIALOGBOX::SetTitle(const std::string& text) {
    // Created on first use and kept until the destructor deletes it.
    if (!titleFont_) titleFont_ = CreatePointFont("Arial", 9, FW_BOLD, FALSE);
    HWND title = GetDlgItem(hWnd, IDC_PAGE_TITLE);
    SendMessage(title, WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_), TRUE);
    SetWindowText(title, text.c_str());
}

void SETUPDIALOGBOX::SetSubtitle(const std::string& text) {
    HWND subtitle = GetDlgItem(hWnd, IDC_PAGE_SUBTITLE);
    // -1 leaves the subtitle in the template's font, as the removal wizard asks.
    if (subtitleFontSize_ != -1) {
        if (!subtitleFont_) subtitleFont_ = CreatePointFont("Arial", subtitleFontSize_, FW_BOLD, FALSE);
        SendMessage(subtitle, WM_SETFONT, reinterpret_cast<WPARAM>(subtitleFont_), TRUE);
    }
    SetWindowText(subtitle, text.c_str());
}

INT_PTR SETUPDIALOGBOX::DlgProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            if (id == IDOK) id = IDC_NEXT;  // Enter means Next
            // Back and Next end the page only when enabled and visible, so Enter on the last page,
            // where Next is hidden, does nothing.
            if (id == IDC_BACK || id == IDC_NEXT) {
                if (IsWindowEnabled(GetDlgItem(hWnd, id)) && IsWindowVisible(GetDlgItem(hWnd, id)))
                    EndPage(id);
                return TRUE;
            }
            // Cancel is ignored while disabled, as during a worker page.
            if (id == IDCANCEL) {
                if (IsWindowEnabled(GetDlgItem(hWnd, IDCANCEL))) EndPage(kResultCancel);
                return TRUE;
            }
            // Enter on a focused button of the page reaches the frame's dialog handling: it is
            // the page's click, not a way out of the frame.
            HWND sender = reinterpret_cast<HWND>(lParam);
            if (sender && Page() && IsChild(Page(), sender)) {
                SendMessage(Page(), WM_COMMAND, wParam, lParam);
                return TRUE;
            }
            return DATADIALOGBOX::DlgProc(message, wParam, lParam);
        }
        // Closing the frame counts as Cancel, under the same enabled check.
        case WM_CLOSE:
            if (IsWindowEnabled(GetDlgItem(hWnd, IDCANCEL))) EndPage(kResultCancel);
            return TRUE;
        // wParam is a control id, looked up among the frame's controls first, then the page's.
        case WM_SETUP_FOCUS: {
            HWND target = GetDlgItem(hWnd, static_cast<int>(wParam));
            if (!target && Page()) target = GetDlgItem(Page(), static_cast<int>(wParam));
            if (target) SetFocus(target);
            return TRUE;
        }
        // Reached when the posted message is dispatched outside PageLoop's own check, as in a page
        // function's loop; storing it still ends PageLoop's wait.
        case WM_SETUP_ENDPAGE:
            ended_ = static_cast<int>(wParam);
            return TRUE;
        case WM_CTLCOLORSTATIC: {
            // The header is white: its area, title, subtitle and icon.
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            // Other static controls keep their default colours (FALSE).
            if (id != IDC_HEADER_AREA && id != IDC_PAGE_TITLE && id != IDC_PAGE_SUBTITLE &&
                id != IDC_HEADER_ICON)
                return FALSE;
            if (!whiteBrush_) whiteBrush_ = CreateSolidBrush(RGB(255, 255, 255));
            return reinterpret_cast<INT_PTR>(whiteBrush_);
        }
        default:
            return DATADIALOGBOX::DlgProc(message, wParam, lParam);
    }
}

void SETUPDIALOGBOX::EndPage(int button) {
    // Posted, not handled at once, so the page ends only after the current message finishes.
    PostMessage(hWnd, WM_SETUP_ENDPAGE, static_cast<WPARAM>(button), 0);
}

DATADIALOG* SETUPDIALOGBOX::CreatePage(const SETUPSTEP& step) {
    auto* page = new SETUPPAGE(*this, step.templateId, Startup().resourceLibrary);
    // A template that fails to load gives nullptr; Run then asserts and returns 0.
    if (!page->hWnd) {
        delete page;
        return nullptr;
    }
    halvo::ui::EmbedPage(page, hWnd);
    // The page's control id becomes its template id.
    SetWindowLongPtr(page->hWnd, GWLP_ID, step.templateId);
    const RECT area = halvo::ui::ClientRectOf(hWnd, GetDlgItem(hWnd, IDC_PAGE_AREA));
    MoveWindow(page->hWnd, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    ShowWindow(page->hWnd, SW_SHOW);
    return page;
}

int SETUPDIALOGBOX::PageLoop(DATADIALOG& page) {
    ShowWindow(hWnd, SW_SHOW);
    page.SetSave(1);
    // Values go into the controls and the rules are applied before the first focus is chosen, so
    // FirstFocus sees the final enabled state.
    page.ValuesToDialog();
    page.UpdateAllRules();
    if (HWND first = FirstFocus(page.hWnd)) SetFocus(first);
    // -2 means the page is still open.
    ended_ = -2;
    pageSerial_.fetch_add(1);
    if (!driven.load() && !winsys::SomeoneToAnswer(caption_)) {
        // Nobody sees the wizard and nobody drives it: never wait for a click that can't come.
        winsys::NobodyToAnswer("wizard page", caption_, GetWindowTextString(GetDlgItem(hWnd, IDC_PAGE_TITLE)),
                               "Cancel");
        return kResultCancel;
    }
    // True only while the loop below waits for this page to end.
    inPageLoop_.store(true);
    MSG msg;
    // GetMessage returning 0 or -1 also ends the loop with ended_ still -2, which is returned as
    // Cancel.
    while (ended_ == -2 && GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_SETUP_ENDPAGE && msg.hwnd == hWnd) {
            ended_ = static_cast<int>(msg.wParam);
            break;
        }
        // IsDialogMessage gives the frame Tab and Enter handling; Enter reaches DlgProc as IDOK.
        if (!IsDialogMessage(hWnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    inPageLoop_.store(false);
    // The page's values are read back whichever button ended it, Back and Cancel included.
    page.DialogToValues();
    return ended_ == -2 ? kResultCancel : ended_;
}

// Returns 1 when Finish ends the last step and 0 on a confirmed cancel or a broken step table.
// Next moves one step on, Back one step back, and a refused cancel shows the same step again.
int SETUPDIALOGBOX::Run(SETUPSTEP* steps, int lastStep) {
    if (!hWnd) return 0;
    int i = 0;
    // A first step that skips goes forward, not back to a cancel.
    int previous = IDC_NEXT;
    for (;;) {
        SETUPSTEP& step = steps[i];
        // The end marker is step 9 with every other field 0; the order form has a real step 9.
        const bool endMarker = step.idstep == kStepEnd && step.templateId == 0 && step.page == nullptr;
        // Reaching idstep 0 or the end marker means Next ran past the table without reaching
        // lastStep.
        if (step.idstep == 0 || endMarker) {
            AssertMsg(0, "steps[step].idstep!=0", "setupdialog", __LINE__, nullptr, 0);
            return 0;
        }
        // The last step is found by its id, not its index.
        const bool last = step.idstep == lastStep;
        currentStep_.store(step.idstep);
        SetTitle(SetupString(static_cast<unsigned>(step.title)).CStr());
        SetSubtitle(SetupString(static_cast<unsigned>(step.subtitle)).CStr());
        std::unique_ptr<DATADIALOG> page(CreatePage(step));
        if (!page) {
            AssertMsg(0, "this->pSubDlg", "setupdialog", __LINE__, nullptr, 0);
            return 0;
        }
        page_.store(page->hWnd);
        HWND back = GetDlgItem(hWnd, IDC_BACK);
        HWND next = GetDlgItem(hWnd, IDC_NEXT);
        HWND cancel = GetDlgItem(hWnd, IDCANCEL);
        EnableWindow(back, TRUE);
        EnableWindow(next, TRUE);
        EnableWindow(cancel, TRUE);
        HWND goOn = next;
        if (last) {
            ShowWindow(back, SW_HIDE);
            ShowWindow(next, SW_HIDE);
            // On the last step Cancel becomes Finish and the default button; its result ends Run
            // with 1 below.
            SetWindowText(cancel, SetupString(IDS_FINISH_BUTTON).CStr());
            goOn = cancel;
        } else {
            ShowWindow(back, i == 0 ? SW_HIDE : SW_SHOW);
            ShowWindow(next, SW_SHOW);
            SendMessage(back, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            SendMessage(cancel, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        }
        SendMessage(goOn, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        SetFocus(goOn);

        // The step's page function pointer is handed to the hook as its data.
        auto* hookData = reinterpret_cast<void*>(reinterpret_cast<std::intptr_t>(step.page));
        if (hook_)
            hook_(5, step.idstep, reinterpret_cast<const char*>(hWnd),
                  reinterpret_cast<const char*>(page->hWnd), step.userData, hookData);
        // A step with its own page function runs it instead of PageLoop, and its result is read
        // the same way.
        int result = step.page ? step.page(*this, *page) : PageLoop(*page);
        if (hook_)
            hook_(6, step.idstep, reinterpret_cast<const char*>(hWnd),
                  reinterpret_cast<const char*>(page->hWnd), result, hookData);
        page_.store(nullptr);
        page.reset();

        // A skipping step repeats the previous direction: step 2 ends with Next and step 3 skips,
        // so step 4 comes next; Back from step 4 makes step 3 skip back to step 2.
        if (result == kResultSkip) result = previous;
        if (result == IDC_BACK) {
            if (i == 0) {
                AssertMsg(0, "FALSE", "setupdialog", __LINE__, nullptr, 0);
            } else {
                --i;
            }
        } else if (result == kResultCancel) {
            // On the last step Cancel is Finish, and Run ends as completed without asking.
            if (last) return 1;
            // A No shows the same step again.
            if (YesNoMsgBox(caption_.c_str(), cancelQuestion_.c_str())) return 0;
        } else if (result == IDC_NEXT) {
            ++i;
        }
        // previous keeps Skip's substitute, so a row of skipping steps keeps one direction.
        previous = result;
    }
}

// Replaces the page's placeholder with a 0 to 100 progress bar of the same place and id, then
// disables all three frame buttons; the page's own code decides when they come back.
HWND StartWorkerPage(HWND frame, HWND page) {
    HWND placeholder = GetDlgItem(page, IDC_PLACEHOLDER);
    const RECT place = halvo::ui::ClientRectOf(page, placeholder);
    // The placeholder goes first so GetDlgItem with its id then finds the bar.
    DestroyWindow(placeholder);
    HWND progress = CreateWindowEx(0, PROGRESS_CLASS, "", WS_CHILD | WS_VISIBLE, place.left, place.top,
                                   place.right - place.left, place.bottom - place.top, page,
                                   reinterpret_cast<HMENU>(static_cast<std::intptr_t>(IDC_PLACEHOLDER)),
                                   nullptr, nullptr);
    SendMessage(progress, PBM_SETRANGE, 0, MAKELPARAM(0, 100));
    SetFocus(GetDlgItem(frame, IDCANCEL));
    for (int id : {IDC_BACK, IDC_NEXT, IDCANCEL}) EnableWindow(GetDlgItem(frame, id), FALSE);
    return progress;
}

// Keeps serving the message queue until the worker sets finished, waiting briefly when the queue
// is empty rather than spinning.
void ServeUntilWorkerDone(HWND frame, const std::atomic<bool>& finished) {
    while (!finished.load()) {
        MSG msg;
        while (!finished.load() && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Page ends and frame commands are dropped while the worker runs, so no click or key
            // ends the page mid-work.
            if (msg.message == WM_SETUP_ENDPAGE || (msg.message == WM_COMMAND && msg.hwnd == frame)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (!finished.load()) MsgWaitForInput(10);
    }
}

}  // namespace setup
