// Property sheets: pages made when first shown, turning asks the page being left, OK applies
// every page made and a page may keep the sheet open, Cancel resets, Help goes to the page.

#include <future>

#include "winsys_test_support.h"

namespace winsys_test {
namespace {

namespace au = winsys::automation;

// Records, in order, every WM_NOTIFY that either page procedure receives as a (page number,
// notification code) pair; refuseApplyOnce makes page 2 reject only the first PSN_APPLY it sees.
struct PageLog {
    std::vector<std::pair<int, UINT>> notes;  // page number, PSN code
    bool refuseApplyOnce = false;
};
// The sheet runs on a std::async thread and writes here; the test reads the log only after
// result.get() or cancelled.get() has returned.
PageLog g_pages;

INT_PTR PageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
    if (msg == WM_INITDIALOG) {
        // WM_INITDIALOG's lParam points at the PROPSHEETPAGE, so its lParam (1 or 2) is kept in
        // DWLP_USER and every later notification from this page is tagged with that number.
        SetWindowLongPtr(page, DWLP_USER, reinterpret_cast<const PROPSHEETPAGE*>(lParam)->lParam);
        return TRUE;
    }
    if (msg != WM_NOTIFY) return FALSE;
    int number = static_cast<int>(GetWindowLongPtr(page, DWLP_USER));
    UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
    g_pages.notes.emplace_back(number, code);
    // The flag is cleared before refusing, so the second OK applies normally. PSNRET_INVALID goes
    // back through DWLP_MSGRESULT, and returning TRUE tells the sheet that the result was set.
    if (code == PSN_APPLY && number == 2 && g_pages.refuseApplyOnce) {
        g_pages.refuseApplyOnce = false;
        SetWindowLongPtr(page, DWLP_MSGRESULT, PSNRET_INVALID);
        return TRUE;
    }
    return FALSE;
}

TEST(PropertySheets, PagesTurnApplyAndCancel) {
    au::Session session(5000);
    g_pages = PageLog{};
    // Set after the log is reset, because the assignment on the line before clears it.
    g_pages.refuseApplyOnce = true;
    platform::DialogTemplate first = Template("First", {Control(WC_EDIT, "", 100, WS_TABSTOP)});
    platform::DialogTemplate second =
        Template("Second", {Control(WC_BUTTON, "Flag", 101, BS_AUTOCHECKBOX | WS_TABSTOP)});
    PROPSHEETPAGE pages[2];
    pages[0].dwFlags = PSP_DLGINDIRECT | PSP_USETITLE | PSP_HASHELP;
    pages[0].pResource = &first;
    pages[0].pszTitle = "General";
    pages[0].pfnDlgProc = PageProc;
    pages[0].lParam = 1;
    pages[1].dwFlags = PSP_DLGINDIRECT;
    pages[1].pResource = &second;
    pages[1].pfnDlgProc = PageProc;
    pages[1].lParam = 2;
    PROPSHEETHEADER header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.pszCaption = "Options";
    header.nPages = 2;
    header.ppsp = pages;
    // PropertySheet is modal and blocks until the sheet closes, so it runs on another thread while
    // this thread drives it through automation.
    auto result = std::async(std::launch::async, [&] { return PropertySheet(&header); });
    au::Found sheet = au::WaitForWindow({au::Match::Text("Options")});
    ASSERT_TRUE(sheet) << sheet.message;
    HWND tab = au::FindIn(sheet.hwnd, {au::Match::Class(WC_TABCONTROL)}).hwnd;
    // Page 2 has no PSP_USETITLE, so its tab shows the caption of its template, "Second".
    EXPECT_EQ(au::Items(tab), (std::vector<std::string>{"General", "Second"}));
    EXPECT_FALSE(
        au::Find({au::Match::Text("Options"), au::Match::Id(101)}));  // the second page is not made yet
    ASSERT_TRUE(au::Select(tab, "Second"));
    ASSERT_TRUE(au::Find({au::Match::Text("Options"), au::Match::Id(101)}));
    ASSERT_TRUE(au::Click(au::FindIn(sheet.hwnd, {au::Match::Text("Help")}).hwnd));
    ASSERT_TRUE(au::Click(GetDlgItem(sheet.hwnd, IDOK)));  // page 2 refuses once
    EXPECT_TRUE(IsWindowVisible(sheet.hwnd));
    ASSERT_TRUE(au::Click(GetDlgItem(sheet.hwnd, IDOK)));
    EXPECT_EQ(result.get(), 1);
    // Trace: page 1 is active, then is left for page 2. Help goes to page 2, the current page. The
    // first OK asks page 2 to give up the page, then applies 1 and 2. Page 2 refuses, so it is
    // made active again. The second OK repeats kill, apply 1 and apply 2.
    std::vector<std::pair<int, UINT>> expected{{1, PSN_SETACTIVE}, {1, PSN_KILLACTIVE}, {2, PSN_SETACTIVE},
                                               {2, PSN_HELP},      {2, PSN_KILLACTIVE}, {1, PSN_APPLY},
                                               {2, PSN_APPLY},     {2, PSN_SETACTIVE},  {2, PSN_KILLACTIVE},
                                               {1, PSN_APPLY},     {2, PSN_APPLY}};
    EXPECT_EQ(g_pages.notes, expected);

    // A fresh log leaves refuseApplyOnce false. Only page 1 has been made on this run, so it is
    // the only page asked about cancel and then reset, and the sheet returns 0.
    g_pages = PageLog{};
    auto cancelled = std::async(std::launch::async, [&] { return PropertySheet(&header); });
    sheet = au::WaitForWindow({au::Match::Text("Options")});
    ASSERT_TRUE(sheet) << sheet.message;
    ASSERT_TRUE(au::PressKey(sheet.hwnd, VK_ESCAPE));
    EXPECT_EQ(cancelled.get(), 0);
    EXPECT_EQ(g_pages.notes,
              (std::vector<std::pair<int, UINT>>{{1, PSN_SETACTIVE}, {1, PSN_QUERYCANCEL}, {1, PSN_RESET}}));
}

}  // namespace
}  // namespace winsys_test
