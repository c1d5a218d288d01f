// Bad templates and misuse get clear reports and nothing crashes; the dialog procedure's answer
// through DWLP_MSGRESULT; the null driver's fixed metrics and the choice of driver.

#include <cstdlib>

#include "platform/winsys/display_driver.h"
#include "winsys_test_support.h"

namespace winsys_test {
namespace {

// Without DS_NOFAILCREATE, one control with an unknown class fails both the modeless and the modal
// creation. The report counts controls from one, so the second template entry is "control 2". With
// the flag set, the dialog is built and only the bad control is missing.
TEST(DialogFaults, AnUnknownClassFailsTheDialogUnlessItMayGoWithout) {
    ReportCatcher reports;
    platform::DialogTemplate t = Template(
        "Broken", {Control(WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON), Control("NoSuchClass", "", 42, 0)});
    // The modeless form reports the failure as a null window.
    EXPECT_EQ(CreateDialogIndirectParam(nullptr, &t, nullptr, RecordingDialogProc, 0), nullptr);
    EXPECT_TRUE(reports.FaultContains("control 2 (id 42) names an unknown window class \"NoSuchClass\""))
        << reports.Faults().front();
    // The modal form reports it as -1, because its return value is otherwise the value given to
    // EndDialog.
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, RecordingDialogProc, 0), -1);
    // No window with the caption is left, so the controls and the dialog built before the failure
    // were torn down.
    EXPECT_EQ(FindWindow(nullptr, "Broken"), nullptr);  // nothing left behind
    // Only this flag changes between the failing calls and the one that succeeds.
    t.style |= DS_NOFAILCREATE;
    HWND dialog = CreateDialogIndirectParam(nullptr, &t, nullptr, RecordingDialogProc, 0);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(GetDlgItem(dialog, IDOK));
    // The control with the unknown class is skipped rather than left as an empty window, so its id
    // finds nothing.
    EXPECT_FALSE(GetDlgItem(dialog, 42));
    DestroyWindow(dialog);
}

// When two controls share an id, the later one is reported and GetDlgItem still finds the earlier
// one.
TEST(DialogFaults, AnIdUsedTwiceIsReportedAndTheFirstIsFound) {
    ReportCatcher reports;
    platform::DialogTemplate t =
        Template("Twice", {Control(WC_EDIT, "first", 7, 0), Control(WC_EDIT, "second", 7, 0),
                           Control(WC_STATIC, "a", -1, 0), Control(WC_STATIC, "b", -1, 0)});
    HWND dialog = CreateDialogIndirectParam(nullptr, &t, nullptr, RecordingDialogProc, 0);
    ASSERT_TRUE(dialog);
    EXPECT_EQ(GetWindowTextString(GetDlgItem(dialog, 7)), "first");
    // Both labels use id -1, yet only one fault is logged, so -1 is exempt from the duplicate
    // check and only the second 7 counts.
    ASSERT_EQ(reports.Faults().size(), 1u);  // the labels' -1 is no id
    EXPECT_NE(reports.Faults()[0].find("control 2 (id 7): the id is used twice"), std::string::npos);
    DestroyWindow(dialog);
}

// Each misuse returns its call's failure value and leaves a fault that names the problem; the
// window created in the middle is the target for the calls that need a real handle.
TEST(DialogFaults, MisuseIsRefusedWithAReport) {
    ReportCatcher reports;
    EXPECT_EQ(CreateWindowEx(0, "Nowhere", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_TRUE(reports.FaultContains("unknown window class \"Nowhere\""));
    // A WS_CHILD window with a null parent is refused.
    EXPECT_EQ(CreateWindowEx(0, WC_BUTTON, "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_TRUE(reports.FaultContains("a child window needs a parent"));
    HWND plain = CreateWindowEx(0, WC_STATIC, "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // EndDialog fails on a window that was not made as a dialog.
    EXPECT_FALSE(EndDialog(plain, 1));
    EXPECT_TRUE(reports.FaultContains("is no dialog"));
    WNDCLASS wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.lpszClassName = "button";  // taken by the built-in class, whatever the case
    // RegisterClass signals the clash with a zero atom.
    EXPECT_EQ(RegisterClass(&wc), 0);
    // 4000 is outside the window's extra space, so the read returns 0 and a fault names the
    // offset.
    EXPECT_EQ(GetWindowLongPtr(plain, 4000), 0);
    EXPECT_TRUE(reports.FaultContains("no place 4000"));
    // A window cannot be made its own parent.
    EXPECT_FALSE(SetParent(plain, plain));
    DestroyWindow(plain);
    // No template is registered under resource id 31999, so creation by resource fails and says
    // so.
    EXPECT_EQ(CreateDialogParam(nullptr, MAKEINTRESOURCE(31999), nullptr, RecordingDialogProc, 0), nullptr);
    EXPECT_TRUE(reports.FaultContains("no dialog template 31999"));
}

// For WM_USER + 5 it returns TRUE, meaning "handled", and puts the real answer, 4711, in
// DWLP_MSGRESULT. For WM_USER + 6 it returns FALSE, leaving the dialog's default handling to
// answer. It returns TRUE only for WM_INITDIALOG, so the dialog sets the default focus itself.
INT_PTR AnswersThroughMsgResult(HWND dialog, UINT msg, WPARAM, LPARAM) {
    if (msg == WM_USER + 5) {
        SetWindowLongPtr(dialog, DWLP_MSGRESULT, 4711);
        return TRUE;
    }
    if (msg == WM_USER + 6) return FALSE;
    return msg == WM_INITDIALOG;
}

TEST(DialogFaults, TheDialogProceduresAnswerGoesThroughDwlpMsgresult) {
    platform::DialogTemplate t = Template("Answers", {});
    HWND dialog = CreateDialogIndirectParam(nullptr, &t, nullptr, AnswersThroughMsgResult, 0);
    ASSERT_TRUE(dialog);
    // SendMessage yields the DWLP_MSGRESULT value, not the procedure's TRUE.
    EXPECT_EQ(SendMessage(dialog, WM_USER + 5, 0, 0), 4711);
    // An unhandled message falls to the default handling, which answers 0 here.
    EXPECT_EQ(SendMessage(dialog, WM_USER + 6, 0, 0), 0);
    // DWLP_USER keeps whatever the caller stores there.
    SetWindowLongPtr(dialog, DWLP_USER, 99);
    EXPECT_EQ(GetWindowLongPtr(dialog, DWLP_USER), 99);
    // DWLP_DLGPROC hands back the procedure given to CreateDialogIndirectParam.
    EXPECT_EQ(reinterpret_cast<DLGPROC>(GetWindowLongPtr(dialog, DWLP_DLGPROC)), AnswersThroughMsgResult);
    // With base units of 6 x 13, x maps as x * 6 / 4 and y as y * 13 / 8: 4 becomes 6, 8 becomes
    // 13, 40 becomes 60 and 16 becomes 26.
    RECT rect{4, 8, 40, 16};
    ASSERT_TRUE(MapDialogRect(dialog, &rect));
    EXPECT_EQ(rect.left, 6);
    EXPECT_EQ(rect.top, 13);
    EXPECT_EQ(rect.right, 60);
    EXPECT_EQ(rect.bottom, 26);
    DestroyWindow(dialog);
}

// The null driver measures every character of the default face as 6 wide and 13 high, so "abc" is
// 3 * 6 = 18 wide.
TEST(NullDriver, FixedMetricsTestsCanRelyOn) {
    winsys::DisplayDriver& driver = winsys::Driver();
    EXPECT_STREQ(driver.Name(), "null");
    winsys::FontFace dialogFont;
    EXPECT_EQ(driver.MeasureText(dialogFont, "abc").cx, 18);
    EXPECT_EQ(driver.MeasureText(dialogFont, "abc").cy, 13);
    // 12 is two characters at 6 each; counting the four bytes would give 24.
    EXPECT_EQ(driver.MeasureText(dialogFont, "\xC3\xA4\xC3\xB6").cx, 12);  // characters, not bytes
    // A 14-point bold face measures larger than the default face: 11 wide on average and 22 high.
    winsys::FontFace heading{"Arial", 14, FW_BOLD, false};
    EXPECT_EQ(driver.MeasureFont(heading).averageWidth, 11);
    EXPECT_EQ(driver.MeasureFont(heading).height, 22);
    RECT work;
    // The work area is a fixed 1920 by 1040.
    ASSERT_TRUE(SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_EQ(work.right, 1920);
    EXPECT_EQ(work.bottom, 1040);
    // The base units pack the default face's 6 into the low word and 13 into the high word.
    EXPECT_EQ(GetDialogBaseUnits(), MAKELPARAM(6, 13));
    HWND hwnd = CreateWindowEx(0, WC_STATIC, "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    HDC dc = GetDC(hwnd);
    // With a 10-point face selected, "Hello" measures 35 wide (7 per character) and 16 high.
    SelectObject(dc, CreatePointFont("Arial", 10, FW_NORMAL, FALSE));
    SIZE size;
    ASSERT_TRUE(GetTextExtentPoint32(dc, "Hello", 5, &size));
    EXPECT_EQ(size.cx, 35);
    EXPECT_EQ(size.cy, 16);
    // SelectObject returns the font it replaces, the one created above, so that font is deleted
    // only after the stock font has taken its place in the context.
    DeleteObject(SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT)));
    ReleaseDC(hwnd, dc);
    DestroyWindow(hwnd);
}

// The counters are static because the registry builds its own instance from the factory and the
// test never holds a pointer to it.
struct CountingDriver : winsys::DisplayDriver {
    const char* Name() const override { return "counting"; }
    void WindowCreated(const winsys::WindowInfo&) override { ++created; }
    void TextChanged(HWND, std::string_view) override { ++texts; }
    void WindowShown(HWND, bool) override { ++shown; }
    void WindowDestroyed(HWND) override { ++destroyed; }
    static inline int created = 0, texts = 0, shown = 0, destroyed = 0;
};

TEST(NullDriver, HalvoDisplayChoosesAndFallsBackToNullWithALogLine) {
    ReportCatcher reports;
    // The counters outlive each test, so they start from zero here.
    CountingDriver::created = CountingDriver::texts = CountingDriver::shown = CountingDriver::destroyed = 0;
    winsys::RegisterDisplayDriver("counting",
                                  [] { return std::unique_ptr<winsys::DisplayDriver>(new CountingDriver); });
    // "qt" names no registered driver, so the choice falls back to null and logs one line saying
    // so.
    setenv("HALVO_DISPLAY", "qt", 1);
    winsys::ChooseDisplayDriverFromEnvironment();
    EXPECT_STREQ(winsys::Driver().Name(), "null");
    ASSERT_FALSE(reports.Logs().empty());
    EXPECT_NE(
        reports.Logs().back().find("HALVO_DISPLAY=qt: no such display driver in this build; using null"),
        std::string::npos);
    setenv("HALVO_DISPLAY", "counting", 1);
    winsys::ChooseDisplayDriverFromEnvironment();
    EXPECT_STREQ(winsys::Driver().Name(), "counting");
    // One window is created visible, retitled and destroyed. WindowShown hears two calls for it,
    // and TextChanged hears only the SetWindowText, not the empty title given at creation.
    HWND hwnd = CreateWindowEx(0, WC_STATIC, "", WS_POPUP | WS_VISIBLE, 0, 0, 1, 1, nullptr, nullptr, nullptr,
                               nullptr);
    SetWindowText(hwnd, "changed");
    DestroyWindow(hwnd);
    EXPECT_EQ(CountingDriver::created, 1);
    EXPECT_EQ(CountingDriver::texts, 1);
    EXPECT_EQ(CountingDriver::shown, 2);
    EXPECT_EQ(CountingDriver::destroyed, 1);
    // The variable is cleared first so that it cannot pick the counting driver again later.
    unsetenv("HALVO_DISPLAY");
    // Passing null puts the null driver back, as the next line checks.
    winsys::SetDisplayDriver(nullptr);
    EXPECT_STREQ(winsys::Driver().Name(), "null");
}

}  // namespace
}  // namespace winsys_test
