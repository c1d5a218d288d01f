// TABCONTROL: a tab control with one page window per tab (kept in the tab's item data); the page
// of the current tab is shown, the others hidden. The owner calls PageChanging and PageChanged
// from its TCN_SELCHANGING and TCN_SELCHANGE notifications, and ProcessKey for Ctrl+Tab.
#pragma once

#include "vostel/ui/control.h"

class TABCONTROL : public CONTROL {
public:
    using CONTROL::CONTROL;

    // The new tab's index, or -1. page may be null and given later (SetPageHwnd).
    int InsertPage(int pos, const char* text, HWND page = nullptr);
    void DeletePage(int pos);
    void DeleteAllPages();
    // Selects the tab and shows its page (hiding the one before).
    void TurnToPage(int pos);
    int GetCurrentPage() const;
    int GetNumPages() const;
    // Hides the current page (before the selection changes).
    void PageChanging();
    // Shows the page of the tab now selected, hides every other.
    void PageChanged();
    // Ctrl+Tab turns to the next page, Ctrl+Shift+Tab to the previous (both wrap). 1 when used.
    int ProcessKey(int virtualKey);
    void RenamePage(int pos, const char* text) { SetPageText(pos, text); }
    void SetPageText(int pos, const char* text);
    void SetPageImage(int pos, int image);
    void SetPageHwnd(int pos, HWND page);
    HWND GetPageHwnd(int pos) const;
    // The page window whose id is pageId, null if none.
    HWND WindowFromPageid(int pageId) const;
    // Places every page over the tab control's display area.
    void SetStdFormat();
};
