/*
 * Keeps one page window per tab in the tab item's lParam and shows only the page of the selected
 * tab. Inserting, deleting and SetPageHwnd re-sync visibility. TurnToPage hides the old page
 * through PageChanging before TCM_SETCURSEL and shows the new one through PageChanged after it,
 * the same pair the owner calls around the selection notifications. ProcessKey cycles the tabs on
 * Ctrl+Tab. SetStdFormat lays every page over the control's display area.
 */
#include "vostel/ui/tabcontrol.h"

#include <algorithm>
#include <string>

#include "platform/winsys/winsys.h"

int TABCONTROL::InsertPage(int pos, const char* text, HWND page) {
    if (!hWnd) return -1;
    TCITEM item;
    item.mask = TCIF_TEXT | TCIF_PARAM;
    // TCITEM needs a writable pointer. The local copy lives until SendMessage returns.
    std::string copy(text ? text : "");
    item.pszText = copy.data();
    item.lParam = reinterpret_cast<LPARAM>(page);
    const int index = static_cast<int>(
        SendMessage(hWnd, TCM_INSERTITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(&item)));
    if (index >= 0 && page) {
        // If the new tab is the selected one (as the first tab inserted is), its page shows.
        // Otherwise it starts hidden.
        if (GetCurrentPage() == index) {
            ShowWindow(page, SW_SHOW);
        } else {
            ShowWindow(page, SW_HIDE);
        }
    }
    return index;
}

void TABCONTROL::DeletePage(int pos) {
    // The page is hidden first, because once the tab is gone its handle can no longer be read from
    // the item.
    if (HWND page = GetPageHwnd(pos)) ShowWindow(page, SW_HIDE);
    SendMessage(hWnd, TCM_DELETEITEM, static_cast<WPARAM>(pos), 0);
    // Deleting can move the selection, so visibility is re-synced afterwards.
    PageChanged();
}

void TABCONTROL::DeleteAllPages() {
    // Every page is hidden while the items still hold their handles. The windows themselves stay
    // alive.
    for (int i = 0; i < GetNumPages(); ++i) {
        if (HWND page = GetPageHwnd(i)) ShowWindow(page, SW_HIDE);
    }
    SendMessage(hWnd, TCM_DELETEALLITEMS, 0, 0);
}

void TABCONTROL::TurnToPage(int pos) {
    // Out-of-range positions are ignored, so neither the selection nor the pages change.
    if (pos < 0 || pos >= GetNumPages()) return;
    PageChanging();
    SendMessage(hWnd, TCM_SETCURSEL, static_cast<WPARAM>(pos), 0);
    PageChanged();
}

int TABCONTROL::GetCurrentPage() const {
    return hWnd ? static_cast<int>(SendMessage(hWnd, TCM_GETCURSEL, 0, 0)) : -1;
}

int TABCONTROL::GetNumPages() const {
    return hWnd ? static_cast<int>(SendMessage(hWnd, TCM_GETITEMCOUNT, 0, 0)) : 0;
}

void TABCONTROL::PageChanging() {
    if (HWND page = GetPageHwnd(GetCurrentPage())) ShowWindow(page, SW_HIDE);
}

void TABCONTROL::PageChanged() {
    const int current = GetCurrentPage();
    for (int i = 0; i < GetNumPages(); ++i) {
        if (HWND page = GetPageHwnd(i)) ShowWindow(page, i == current ? SW_SHOW : SW_HIDE);
    }
}

int TABCONTROL::ProcessKey(int virtualKey) {
    // GetKeyState is negative while the key is down. A non-negative value for Ctrl means Ctrl+Tab
    // was not pressed.
    if (virtualKey != VK_TAB || GetKeyState(VK_CONTROL) >= 0) return 0;
    const int count = GetNumPages();
    if (count <= 0) return 0;
    // Adding count-1 modulo count steps back one tab. With 3 tabs on tab 0, (0+2)%3 gives 2.
    const int step = GetKeyState(VK_SHIFT) < 0 ? count - 1 : 1;
    // std::max turns "no selection" (-1) into 0 before stepping.
    TurnToPage((std::max(GetCurrentPage(), 0) + step) % count);
    return 1;
}

void TABCONTROL::SetPageText(int pos, const char* text) {
    TCITEM item;
    item.mask = TCIF_TEXT;
    std::string copy(text ? text : "");
    item.pszText = copy.data();
    SendMessage(hWnd, TCM_SETITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(&item));
}

void TABCONTROL::SetPageImage(int pos, int image) {
    TCITEM item;
    item.mask = TCIF_IMAGE;
    item.iImage = image;
    SendMessage(hWnd, TCM_SETITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(&item));
}

void TABCONTROL::SetPageHwnd(int pos, HWND page) {
    TCITEM item;
    item.mask = TCIF_PARAM;
    item.lParam = reinterpret_cast<LPARAM>(page);
    SendMessage(hWnd, TCM_SETITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(&item));
    PageChanged();
}

HWND TABCONTROL::GetPageHwnd(int pos) const {
    // A negative pos, such as GetCurrentPage's -1, gives null without asking the control.
    if (!hWnd || pos < 0) return nullptr;
    TCITEM item;
    item.mask = TCIF_PARAM;
    if (!SendMessage(hWnd, TCM_GETITEM, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<HWND>(item.lParam);
}

HWND TABCONTROL::WindowFromPageid(int pageId) const {
    for (int i = 0; i < GetNumPages(); ++i) {
        HWND page = GetPageHwnd(i);
        if (page && WINDOW(page).GetId() == pageId) return page;
    }
    return nullptr;
}

void TABCONTROL::SetStdFormat() {
    if (!hWnd) return;
    RECT area = GetRect();
    // FALSE turns the window rectangle into the display area inside the tabs.
    SendMessage(hWnd, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    for (int i = 0; i < GetNumPages(); ++i) {
        HWND page = GetPageHwnd(i);
        if (!page) continue;
        POINT topLeft{area.left, area.top};
        // Child pages get the corner converted into their parent's client coordinates. Pages that
        // are not children use the rectangle as it is.
        if (GetWindowLongPtr(page, GWL_STYLE) & WS_CHILD) ScreenToClient(::GetParent(page), &topLeft);
        MoveWindow(page, topLeft.x, topLeft.y, area.right - area.left, area.bottom - area.top, TRUE);
    }
}
