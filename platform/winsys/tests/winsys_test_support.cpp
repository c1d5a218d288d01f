// Test support for the window system (see the header).

#include "winsys_test_support.h"

#include <cstdio>
#include <map>

namespace winsys_test {
namespace {

// Guards g_reports, because CatchReport and the ReportCatcher readers may run on different
// threads.
std::mutex g_reportsMutex;
std::vector<std::pair<winsys::ReportKind, std::string>> g_reports;

// The report sink that ReportCatcher installs; it keeps every report with its kind.
void CatchReport(winsys::ReportKind kind, const std::string& text) {
    std::lock_guard<std::mutex> lock(g_reportsMutex);
    g_reports.emplace_back(kind, text);
}

// Formats one recorded message, such as "sent WM_SETTEXT w=0x0 l=0x…"; only a WM_NOTIFY gets its
// notification code appended.
std::string Show(const Seen& s) {
    char text[160];
    std::snprintf(text, sizeof text, "%s %s w=0x%llx l=0x%llx", s.posted ? "posted" : "sent",
                  MessageName(s.msg), static_cast<unsigned long long>(s.wParam),
                  static_cast<unsigned long long>(s.lParam));
    return std::string(text) +
           (s.msg == WM_NOTIFY ? " code " + std::to_string(static_cast<int>(s.code)) : "");
}

// Prints only the fields the expectation constrains. "(maybe) " marks an optional entry, and a How
// other than Posted or Sent prints no mode.
std::string Show(const Expect& e) {
    std::string out = std::string(e.optional ? "(maybe) " : "") +
                      (e.how == How::Posted ? "posted "
                       : e.how == How::Sent ? "sent "
                                            : "") +
                      MessageName(e.msg);
    char text[64];
    if (e.wParam)
        std::snprintf(text, sizeof text, " w=0x%llx", static_cast<unsigned long long>(*e.wParam)),
            out += text;
    if (e.lParam)
        std::snprintf(text, sizeof text, " l=0x%llx", static_cast<unsigned long long>(*e.lParam)),
            out += text;
    if (e.code) out += " code " + std::to_string(static_cast<int>(*e.code));
    return out;
}

// The message must always match. Sent or posted is checked only when how names one, and unset
// wParam, lParam and code accept any value.
bool Fits(const Seen& s, const Expect& e) {
    if (s.msg != e.msg) return false;
    if (e.how == How::Sent && s.posted) return false;
    if (e.how == How::Posted && !s.posted) return false;
    if (e.wParam && s.wParam != *e.wParam) return false;
    if (e.lParam && s.lParam != *e.lParam) return false;
    if (e.code && s.code != *e.code) return false;
    return true;
}

}  // namespace

// Unlisted messages are printed as hex, for example 0x0401 for WM_USER + 1, into a thread_local
// buffer that the next such call on the same thread overwrites.
const char* MessageName(UINT msg) {
    switch (msg) {
        case WM_CREATE:
            return "WM_CREATE";
        case WM_DESTROY:
            return "WM_DESTROY";
        case WM_SETFOCUS:
            return "WM_SETFOCUS";
        case WM_KILLFOCUS:
            return "WM_KILLFOCUS";
        case WM_SETTEXT:
            return "WM_SETTEXT";
        case WM_CLOSE:
            return "WM_CLOSE";
        case WM_SHOWWINDOW:
            return "WM_SHOWWINDOW";
        case WM_ACTIVATE:
            return "WM_ACTIVATE";
        case WM_SETFONT:
            return "WM_SETFONT";
        case WM_NOTIFY:
            return "WM_NOTIFY";
        case WM_HELP:
            return "WM_HELP";
        case WM_NCCREATE:
            return "WM_NCCREATE";
        case WM_NCDESTROY:
            return "WM_NCDESTROY";
        case WM_KEYDOWN:
            return "WM_KEYDOWN";
        case WM_KEYUP:
            return "WM_KEYUP";
        case WM_CHAR:
            return "WM_CHAR";
        case WM_INITDIALOG:
            return "WM_INITDIALOG";
        case WM_COMMAND:
            return "WM_COMMAND";
        case WM_SYSCOMMAND:
            return "WM_SYSCOMMAND";
        case WM_TIMER:
            return "WM_TIMER";
        case WM_VSCROLL:
            return "WM_VSCROLL";
        case WM_LBUTTONDOWN:
            return "WM_LBUTTONDOWN";
        case WM_LBUTTONUP:
            return "WM_LBUTTONUP";
        case WM_USER:
            return "WM_USER";
        default: {
            static thread_local char text[16];
            std::snprintf(text, sizeof text, "0x%04x", msg);
            return text;
        }
    }
}

// True only for the set-focus and kill-focus notification codes of edit, combo box, list box and
// button controls; a null handle or any other class gives false.
bool Recorder::IsFocusNote(HWND control, UINT code) {
    char name[32] = "";
    if (!control || !GetClassName(control, name, sizeof name)) return false;
    std::string cls = name;
    if (cls == WC_EDIT) return code == EN_SETFOCUS || code == EN_KILLFOCUS;
    if (cls == WC_COMBOBOX) return code == CBN_SETFOCUS || code == CBN_KILLFOCUS;
    if (cls == WC_LISTBOX) return code == LBN_SETFOCUS || code == LBN_KILLFOCUS;
    if (cls == WC_BUTTON) return code == BN_SETFOCUS || code == BN_KILLFOCUS;
    return false;
}

::testing::AssertionResult Recorder::Matches(HWND hwnd, const std::vector<Expect>& expected,
                                             bool withFocusNotes) const {
    std::vector<UINT> wanted;
    for (const Expect& e : expected) wanted.push_back(e.msg);
    // Only the recorded messages of hwnd whose types appear among the expectations are compared.
    std::vector<Seen> seen = Of(hwnd, wanted, withFocusNotes);
    std::size_t at = 0;
    std::string problem;
    // One cursor walks the recorded list. A fitting expectation consumes one message, a
    // non-fitting optional one is skipped without consuming, and a non-fitting required one fails.
    // For example, {WM_CREATE, maybe WM_SHOWWINDOW, WM_DESTROY} against a record of CREATE,
    // DESTROY succeeds.
    for (const Expect& e : expected) {
        if (at < seen.size() && Fits(seen[at], e)) {
            ++at;
        } else if (!e.optional) {
            problem =
                "expected " + Show(e) + (at < seen.size() ? ", got " + Show(seen[at]) : ", got nothing more");
            break;
        }
    }
    // Recorded messages left after all expectations also fail.
    if (problem.empty() && at < seen.size()) problem = "more than expected: " + Show(seen[at]);
    if (problem.empty()) return ::testing::AssertionSuccess();
    // A failure lists every compared message to show the whole sequence.
    std::string all;
    for (const Seen& s : seen) all += "\n  " + Show(s);
    return ::testing::AssertionFailure() << problem << "; recorded:" << all;
}

Recorder& TheRecorder() {
    // A single recorder, shared by every thread and test.
    static Recorder recorder;
    return recorder;
}

LRESULT RecordingWindowProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    TheRecorder().Add(hwnd, msg, w, l);
    return DefWindowProc(hwnd, msg, w, l);
}

INT_PTR RecordingDialogProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    TheRecorder().Add(hwnd, msg, w, l);
    if (msg == WM_INITDIALOG) return TRUE;
    // IDOK, IDCANCEL or any push button, recognised by its WM_GETDLGCODE flags, ends the dialog
    // with the button's id as the result.
    if (msg == WM_COMMAND && HIWORD(w) == BN_CLICKED) {
        int id = LOWORD(w);
        HWND button = reinterpret_cast<HWND>(l);
        bool push = button &&
                    (SendMessage(button, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
        if (id == IDOK || id == IDCANCEL || push) {
            EndDialog(hwnd, id);
            return TRUE;
        }
    }
    return FALSE;
}

namespace {
std::mutex g_subclassMutex;
// The procedure each subclassed control had before RecordControl replaced it.
std::map<HWND, WNDPROC> g_originals;

LRESULT RecordingSubclass(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    TheRecorder().Add(hwnd, msg, w, l);
    WNDPROC original;
    {
        std::lock_guard<std::mutex> lock(g_subclassMutex);
        // Copied under the lock and called outside it, because the original procedure may send
        // messages that re-enter this subclass on the same thread, and std::mutex is not
        // recursive.
        original = g_originals[hwnd];
    }
    return CallWindowProc(original, hwnd, msg, w, l);
}
}  // namespace

void RecordControl(HWND control) {
    std::lock_guard<std::mutex> lock(g_subclassMutex);
    // SetWindowLongPtr returns the previous procedure, which is kept so that RecordingSubclass can
    // forward to it.
    g_originals[control] = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(RecordingSubclass)));
}

platform::DialogControl Control(const char* cls, const char* text, int id, DWORD style, int x, int y, int cx,
                                int cy) {
    return winsys::TemplateControl(cls, text, id, style, x, y, cx, cy);
}

// Every template is 200 by 120 dialog units, and the font fields take effect only when style
// includes DS_SETFONT.
platform::DialogTemplate Template(const char* caption, std::vector<platform::DialogControl> controls,
                                  DWORD style) {
    platform::DialogTemplate t;
    t.style = style;
    t.hasCaption = true;
    t.caption = caption;
    t.hasFont = (style & DS_SETFONT) != 0;
    t.fontName = "MS Shell Dlg";
    t.pointSize = 8;
    t.cx = 200, t.cy = 120;
    t.controls = std::move(controls);
    return t;
}

ReportCatcher::ReportCatcher() {
    {
        std::lock_guard<std::mutex> lock(g_reportsMutex);
        // Clears earlier reports, so Faults and Logs show only what arrives after construction.
        g_reports.clear();
    }
    // The previous sink is kept and put back by the destructor.
    previous_ = winsys::SetReportSink(CatchReport);
}

ReportCatcher::~ReportCatcher() {
    winsys::SetReportSink(previous_);
}

std::vector<std::string> ReportCatcher::Faults() const {
    std::lock_guard<std::mutex> lock(g_reportsMutex);
    std::vector<std::string> out;
    for (auto& [kind, text] : g_reports)
        if (kind == winsys::ReportKind::Fault) out.push_back(text);
    return out;
}

std::vector<std::string> ReportCatcher::Logs() const {
    std::lock_guard<std::mutex> lock(g_reportsMutex);
    std::vector<std::string> out;
    for (auto& [kind, text] : g_reports)
        if (kind == winsys::ReportKind::Log) out.push_back(text);
    return out;
}

// A substring match against each fault collected so far.
bool ReportCatcher::FaultContains(const std::string& part) const {
    for (const std::string& fault : Faults()) {
        if (fault.find(part) != std::string::npos) return true;
    }
    return false;
}

// Drains the queue without blocking. When a dialog is given, IsDialogMessage handles its keyboard
// navigation, and messages it takes are neither translated nor dispatched.
void RunPending(HWND dialog) {
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (dialog && IsDialogMessage(dialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

}  // namespace winsys_test
