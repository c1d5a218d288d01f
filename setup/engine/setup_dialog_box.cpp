#include "setup/engine/setup_dialog_box.h"

#include <cstdint>

#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/engine/setup_state.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/ui/ui_start.h"
#include "vostel/ui/windc.h"

namespace setup {

namespace {

constexpr const char* kHline3DClass = "HalvoWinClassHline3D";
constexpr int kLineTop = 100;
constexpr int kLineBottom = 101;
std::atomic<bool> driven{false};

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

RECT ChildRect(HWND frame, int id) {
    RECT r{};
    HWND child = GetDlgItem(frame, id);
    if (!child) return r;
    GetWindowRect(child, &r);
    POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    MapWindowPoints(nullptr, frame, corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

SETUPDIALOGBOX* FromFrame(HWND hwnd) {
    return reinterpret_cast<SETUPDIALOGBOX*>(GetWindowLongPtr(hwnd, DWLP_USER));
}

}  // namespace

void RegisterHline3D() {
    WNDCLASS existing;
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
    : subtitleFontSize_(subtitleFontSize),
      caption_(caption ? caption : ""),
      cancelQuestion_(cancelQuestion ? cancelQuestion : "") {
    halvo::ui::StartWindowSystem();
    RegisterHline3D();
    frame_ = CreateDialogParam(Startup().resourceLibrary, MAKEINTRESOURCE(IDD_WIZARD), nullptr, FrameProc,
                               reinterpret_cast<LPARAM>(this));
    AssertMsg(frame_ != nullptr, "this->hWnd", "setupdialog", __LINE__, nullptr, 0);
    if (!frame_) return;
    SetWindowText(frame_, caption_.c_str());
    ShowWindow(GetDlgItem(frame_, IDC_PLACEHOLDER), SW_HIDE);
    line1_ = CreateWindowEx(0, kHline3DClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 2, frame_,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kLineTop)), nullptr, nullptr);
    line2_ =
        CreateWindowEx(0, kHline3DClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 2, frame_,
                       reinterpret_cast<HMENU>(static_cast<std::intptr_t>(kLineBottom)), nullptr, nullptr);
    PlaceLines();
}

SETUPDIALOGBOX::~SETUPDIALOGBOX() {
    if (frame_) DestroyWindow(frame_);
    if (titleFont_) DeleteObject(titleFont_);
    if (subtitleFont_) DeleteObject(subtitleFont_);
    if (whiteBrush_) DeleteObject(whiteBrush_);
}

void SETUPDIALOGBOX::PlaceLines() {
    const RECT header = ChildRect(frame_, IDC_HEADER_AREA);
    const RECT page = ChildRect(frame_, IDC_PAGE_AREA);
    const RECT back = ChildRect(frame_, IDC_BACK);
    const int width = header.right - header.left;
    MoveWindow(line1_, header.left, header.bottom - 1, width, 2, TRUE);
    MoveWindow(line2_, header.left, page.bottom + (back.top - page.bottom) / 4, width, 2, TRUE);
}

void SETUPDIALOGBOX::SetTitle(const std::string& text) {
    if (!titleFont_) titleFont_ = CreatePointFont("Arial", 9, FW_BOLD, FALSE);
    HWND title = GetDlgItem(frame_, IDC_PAGE_TITLE);
    SendMessage(title, WM_SETFONT, reinterpret_cast<WPARAM>(titleFont_), TRUE);
    SetWindowText(title, text.c_str());
}

void SETUPDIALOGBOX::SetSubtitle(const std::string& text) {
    HWND subtitle = GetDlgItem(frame_, IDC_PAGE_SUBTITLE);
    if (subtitleFontSize_ != -1) {
        if (!subtitleFont_) subtitleFont_ = CreatePointFont("Arial", subtitleFontSize_, FW_BOLD, FALSE);
        SendMessage(subtitle, WM_SETFONT, reinterpret_cast<WPARAM>(subtitleFont_), TRUE);
    }
    SetWindowText(subtitle, text.c_str());
}

INT_PTR SETUPDIALOGBOX::FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtr(hwnd, DWLP_USER, lParam);
        return TRUE;
    }
    SETUPDIALOGBOX* self = FromFrame(hwnd);
    if (!self) return FALSE;
    switch (msg) {
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            if (id == IDOK) id = IDC_NEXT;  // Enter means Next
            if (id == IDC_BACK || id == IDC_NEXT) {
                if (IsWindowEnabled(GetDlgItem(hwnd, id)) && IsWindowVisible(GetDlgItem(hwnd, id)))
                    self->EndPage(id);
                return TRUE;
            }
            if (id == IDCANCEL) {
                if (IsWindowEnabled(GetDlgItem(hwnd, IDCANCEL))) self->EndPage(kResultCancel);
                return TRUE;
            }
            return FALSE;
        }
        case WM_CLOSE:
            if (IsWindowEnabled(GetDlgItem(hwnd, IDCANCEL))) self->EndPage(kResultCancel);
            return TRUE;
        case WM_SETUP_FOCUS: {
            HWND target = GetDlgItem(hwnd, static_cast<int>(wParam));
            if (!target && self->Page()) target = GetDlgItem(self->Page(), static_cast<int>(wParam));
            if (target) SetFocus(target);
            return TRUE;
        }
        case WM_SETUP_ENDPAGE:
            self->ended_ = static_cast<int>(wParam);
            return TRUE;
        case WM_CTLCOLORSTATIC: {
            // The header is white: its area, title, subtitle and icon.
            const int id = GetDlgCtrlID(reinterpret_cast<HWND>(lParam));
            if (id != IDC_HEADER_AREA && id != IDC_PAGE_TITLE && id != IDC_PAGE_SUBTITLE &&
                id != IDC_HEADER_ICON)
                return FALSE;
            if (!self->whiteBrush_) self->whiteBrush_ = CreateSolidBrush(RGB(255, 255, 255));
            return reinterpret_cast<INT_PTR>(self->whiteBrush_);
        }
        default:
            return FALSE;
    }
}

INT_PTR SETUPDIALOGBOX::PageProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        SetWindowLongPtr(hwnd, DWLP_USER, lParam);
        return TRUE;
    }
    SETUPDIALOGBOX* self = reinterpret_cast<SETUPDIALOGBOX*>(GetWindowLongPtr(hwnd, DWLP_USER));
    if (!self) return FALSE;
    if (msg == WM_COMMAND) {
        const int id = LOWORD(wParam);
        if (id == IDOK) {
            self->EndPage(IDC_NEXT);
            return TRUE;
        }
        if (id == IDCANCEL) {
            SendMessage(self->frame_, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        }
        if (HIWORD(wParam) == BN_CLICKED && self->pageCommand_) self->pageCommand_(id);
        return TRUE;
    }
    return FALSE;
}

void SETUPDIALOGBOX::EndPage(int button) {
    PostMessage(frame_, WM_SETUP_ENDPAGE, static_cast<WPARAM>(button), 0);
}

HWND SETUPDIALOGBOX::CreatePage(const SETUPSTEP& step) {
    HWND page =
        CreateDialogParam(Startup().resourceLibrary, MAKEINTRESOURCE(static_cast<unsigned>(step.templateId)),
                          frame_, PageProc, reinterpret_cast<LPARAM>(this));
    if (!page) return nullptr;
    SetWindowLongPtr(page, GWLP_ID, step.templateId);
    SetWindowLongPtr(page, GWL_EXSTYLE, GetWindowLongPtr(page, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    const RECT area = ChildRect(frame_, IDC_PAGE_AREA);
    MoveWindow(page, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    ShowWindow(page, SW_SHOW);
    return page;
}

int SETUPDIALOGBOX::PageLoop(HWND page) {
    ShowWindow(frame_, SW_SHOW);
    // Focus: the first enabled tab stop of the page, else the button the frame shows for going on.
    HWND first = GetNextDlgTabItem(page, nullptr, FALSE);
    if (first && IsWindowEnabled(first)) SetFocus(first);
    ended_ = -2;
    pageSerial_.fetch_add(1);
    if (!driven.load() && !winsys::SomeoneToAnswer(caption_)) {
        // Nobody sees the wizard and nobody drives it: never wait for a click that can't come.
        winsys::NobodyToAnswer("wizard page", caption_,
                               GetWindowTextString(GetDlgItem(frame_, IDC_PAGE_TITLE)), "Cancel");
        return kResultCancel;
    }
    inPageLoop_.store(true);
    MSG msg;
    while (ended_ == -2 && GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (msg.message == WM_SETUP_ENDPAGE && msg.hwnd == frame_) {
            ended_ = static_cast<int>(msg.wParam);
            break;
        }
        if (!IsDialogMessage(frame_, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
    inPageLoop_.store(false);
    return ended_ == -2 ? kResultCancel : ended_;
}

int SETUPDIALOGBOX::Run(SETUPSTEP* steps, int lastStep) {
    if (!frame_) return 0;
    int i = 0;
    // A first step that skips goes forward, not back to a cancel.
    int previous = IDC_NEXT;
    for (;;) {
        SETUPSTEP& step = steps[i];
        if (step.idstep == 0 || step.idstep == kStepEnd) {
            AssertMsg(0, "steps[step].idstep!=0", "setupdialog", __LINE__, nullptr, 0);
            return 0;
        }
        const bool last = step.idstep == lastStep;
        currentStep_.store(step.idstep);
        SetTitle(SetupString(static_cast<unsigned>(step.title)).CStr());
        SetSubtitle(SetupString(static_cast<unsigned>(step.subtitle)).CStr());
        HWND page = CreatePage(step);
        if (!page) {
            AssertMsg(0, "this->pSubDlg", "setupdialog", __LINE__, nullptr, 0);
            return 0;
        }
        page_.store(page);
        HWND back = GetDlgItem(frame_, IDC_BACK);
        HWND next = GetDlgItem(frame_, IDC_NEXT);
        HWND cancel = GetDlgItem(frame_, IDCANCEL);
        EnableWindow(back, TRUE);
        EnableWindow(next, TRUE);
        EnableWindow(cancel, TRUE);
        HWND goOn = next;
        if (last) {
            ShowWindow(back, SW_HIDE);
            ShowWindow(next, SW_HIDE);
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

        auto* hookData = reinterpret_cast<void*>(reinterpret_cast<std::intptr_t>(step.page));
        if (hook_)
            hook_(5, step.idstep, reinterpret_cast<const char*>(frame_), reinterpret_cast<const char*>(page),
                  step.userData, hookData);
        pageCommand_ = nullptr;
        int result = step.page ? step.page(*this, page) : PageLoop(page);
        if (hook_)
            hook_(6, step.idstep, reinterpret_cast<const char*>(frame_), reinterpret_cast<const char*>(page),
                  result, hookData);
        pageCommand_ = nullptr;
        page_.store(nullptr);
        DestroyWindow(page);

        if (result == kResultSkip) result = previous;
        if (result == IDC_BACK) {
            if (i == 0) {
                AssertMsg(0, "FALSE", "setupdialog", __LINE__, nullptr, 0);
            } else {
                --i;
            }
        } else if (result == kResultCancel) {
            if (last) return 1;
            if (YesNoMsgBox(caption_.c_str(), cancelQuestion_.c_str())) return 0;
        } else if (result == IDC_NEXT) {
            ++i;
        }
        previous = result;
    }
}

void ServeUntilWorkerDone(HWND frame, const std::atomic<bool>& finished) {
    while (!finished.load()) {
        MSG msg;
        while (!finished.load() && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_SETUP_ENDPAGE || (msg.message == WM_COMMAND && msg.hwnd == frame)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        if (!finished.load()) MsgWaitForInput(10);
    }
}

}  // namespace setup
