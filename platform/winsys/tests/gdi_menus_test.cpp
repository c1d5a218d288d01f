// Drawing state, icons, menus with TrackPopupMenu picked by automation or by nobody, notification
// icons, tones and layered windows.

#include <cstring>
#include <future>

#include "platform/winsys/display_driver.h"
#include "winsys_test_support.h"

namespace winsys_test {
namespace {

namespace au = winsys::automation;

TEST(Gdi, ObjectsRememberWhatWasAskedAndContextsWhatIsSelected) {
    HBRUSH brush = CreateSolidBrush(RGB(70, 100, 150));
    COLORREF colour = 0;
    ASSERT_TRUE(GetBrushColor(brush, &colour));
    EXPECT_EQ(colour, RGB(70, 100, 150));
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), brush);
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    POINT was;
    MoveToEx(dc, 5, 6, nullptr);
    LineTo(dc, 7, 8);
    MoveToEx(dc, 0, 0, &was);
    EXPECT_EQ(was.x, 7);
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(GetBrushColor(brush, &colour));
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_FALSE(TextOut(dc, 0, 0, "x", 1));
    HICON question = LoadIcon(nullptr, MAKEINTRESOURCE(IDI_QUESTION));
    SIZE size;
    unsigned id = 0;
    ASSERT_TRUE(GetIconSize(question, &size, &id));
    EXPECT_EQ(id, IDI_QUESTION);
    EXPECT_EQ(size.cx, 32);
    EXPECT_TRUE(DestroyIcon(question));
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(4242)), nullptr);
}

TEST(Gdi, TonesLayeredWindowsAndNotificationIcons) {
    winsys::TakeTones();
    EXPECT_TRUE(Beep(880, 100));
    EXPECT_FALSE(Beep(5, 100));
    std::vector<winsys::ToneRecord> tones = winsys::TakeTones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].frequencyHz, 880u);

    HWND hwnd =
        CreateWindowEx(0, WC_STATIC, "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(SetLayeredWindowAttributes(hwnd, 0, 128, LWA_ALPHA));
    BYTE alpha = 0;
    GetLayeredWindowAttributes(hwnd, nullptr, &alpha, nullptr);
    EXPECT_EQ(alpha, 128);

    NOTIFYICONDATA icon;
    icon.hWnd = hwnd;
    icon.uID = 3;
    icon.uFlags = NIF_MESSAGE | NIF_TIP;
    icon.uCallbackMessage = WM_APP + 1;
    std::strcpy(icon.szTip, "Terminal");
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &icon));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &icon));
    icon.uFlags = NIF_INFO;
    std::strcpy(icon.szInfoTitle, "Done");
    std::strcpy(icon.szInfo, "All copied");
    EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &icon));
    std::vector<winsys::NotifyIcon> icons = winsys::NotifyIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, "Terminal");
    EXPECT_EQ(icons[0].balloonText, "All copied");
    ASSERT_TRUE(winsys::ClickNotifyIcon(hwnd, 3, WM_LBUTTONUP));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, hwnd, WM_APP + 1, WM_APP + 1, PM_REMOVE));
    EXPECT_EQ(msg.lParam, static_cast<LPARAM>(WM_LBUTTONUP));
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &icon));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &icon));
    DestroyWindow(hwnd);
}

HMENU SampleMenu() {
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING, 10, "&Copy");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | MF_GRAYED, 11, "Paste");
    HMENU more = CreatePopupMenu();
    AppendMenu(more, MF_STRING, 20, "Log on");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "More");
    return menu;
}

TEST(Menus, ItemsAndTheirStates) {
    HMENU menu = SampleMenu();
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 10u);
    EXPECT_EQ(GetMenuItemID(menu, 3), 0xFFFFFFFFu);
    EXPECT_EQ(CheckMenuItem(menu, 20, MF_CHECKED), MF_UNCHECKED);  // found inside the popup
    EXPECT_EQ(GetMenuState(menu, 20, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(EnableMenuItem(menu, 11, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(EnableMenuItem(menu, 99, MF_ENABLED), -1);
    char text[16];
    EXPECT_EQ(GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION), 5);
    EXPECT_STREQ(text, "&Copy");
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION), MF_POPUP | (1u << 8));
    EXPECT_TRUE(InsertMenu(menu, 10, MF_BYCOMMAND | MF_STRING, 9, "Cut"));
    EXPECT_EQ(GetMenuItemID(menu, 0), 9u);
    HMENU more = GetSubMenu(menu, 4);
    EXPECT_TRUE(DeleteMenu(menu, 4, MF_BYPOSITION));
    EXPECT_FALSE(IsMenu(more));  // a deleted popup goes with its item
    EXPECT_TRUE(DestroyMenu(menu));
    EXPECT_FALSE(DestroyMenu(menu));
}

TEST(Menus, TrackPopupMenuIsPickedByAutomationOrByNobody) {
    HMENU menu = SampleMenu();
    {
        au::Session session(5000);
        auto chosen = std::async(std::launch::async, [menu] {
            return TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr);
        });
        au::Found popup = au::WaitForWindow({au::Match::Class(kPopupMenuClass)});
        ASSERT_TRUE(popup) << popup.message;
        HWND list = GetDlgItem(popup.hwnd, kPopupMenuListId);
        EXPECT_EQ(au::Items(list),
                  (std::vector<std::string>{"Copy", "More/Log on"}));  // grayed and separators left out
        ASSERT_TRUE(au::Select(list, "More/Log on"));
        EXPECT_EQ(chosen.get(), 20);
    }
    ReportCatcher reports;
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0);
    ASSERT_FALSE(reports.Logs().empty());
    EXPECT_NE(reports.Logs().back().find("Copy, More/Log on"), std::string::npos);
    DestroyMenu(menu);
}

}  // namespace
}  // namespace winsys_test
