// The thin wrappers: drawing contexts and off-screen bitmaps, icons, menus, the notification-area
// icon, fonts and transparency, over the model's objects.
#include <gtest/gtest.h>

#include "platform/winsys/display_driver.h"
#include "vostel/ui/dialog.h"
#include "vostel/ui/fonts.h"
#include "vostel/ui/icon.h"
#include "vostel/ui/menu.h"
#include "vostel/ui/taskbaricon.h"
#include "vostel/ui/tests/data/ui_tests_ids.h"
#include "vostel/ui/tests/ui_test_support.h"
#include "vostel/ui/windc.h"

namespace {

using namespace uitest;

class ThinClassesTest : public UiTest {};

TEST_F(ThinClassesTest, DrawingKeepsItsState) {
    DIALOG dialog(IDD_SMALL, nullptr);
    WINDC dc(dialog.hWnd);
    ASSERT_NE(dc.GetHandle(), nullptr);
    // SetTextColor returns the colour it replaces: first the starting black, then the colour set
    // before it.
    EXPECT_EQ(dc.SetTextColor(RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(dc.SetTextColor(RGB(4, 5, 6)), RGB(1, 2, 3));
    dc.SetBkMode(TRANSPARENT);
    // SetBkMode also returns the previous mode.
    EXPECT_EQ(dc.SetBkMode(OPAQUE), TRANSPARENT);
    dc.Line(0, 0, 10, 10);
    dc.DrawRect(RECT{1, 1, 5, 5});
    dc.Fill(RGB(255, 255, 255));
    dc.StringOut(2, 2, "text");
    MEMORYBITMAP bitmap(dc.GetHandle(), 40, 20);
    EXPECT_EQ(bitmap.Width(), 40);
    // A zero width is refused with 0; the later resize to 80 by 30 succeeds and sets the height to
    // 30.
    EXPECT_EQ(bitmap.Resize(0, 5), 0);
    EXPECT_EQ(bitmap.Resize(80, 30), 1);
    EXPECT_EQ(bitmap.Height(), 30);
    bitmap.Draw(dc.GetHandle(), 0, 0);
    dc.Release();
    // Release clears the handle, so the context cannot be used afterwards.
    EXPECT_EQ(dc.GetHandle(), nullptr);
}

TEST_F(ThinClassesTest, MenusByCommand) {
    MENU menu;
    // Position -1 appends; position 0 below inserts in front, so item 0 becomes command 11.
    EXPECT_EQ(menu.InsertItem(-1, 10, "&Open"), 1);
    EXPECT_EQ(menu.InsertSeparator(-1), 1);
    EXPECT_EQ(menu.InsertItem(0, 11, "New"), 1);
    EXPECT_EQ(menu.GetItemCount(), 3);
    EXPECT_EQ(menu.GetItemId(0), 11u);
    EXPECT_EQ(menu.GetMenuItemText(10), STRING("&Open"));
    // Checking, enabling and deleting address items by command id, not by position.
    menu.CheckMenuItem(10);
    EXPECT_EQ(menu.IsItemChecked(10), 1);
    menu.DisableMenuItem(11);
    EXPECT_EQ(menu.IsItemEnabled(11), 0);
    menu.EnableMenuItem(11);
    EXPECT_EQ(menu.IsItemEnabled(11), 1);
    menu.DeleteMenuItem(11);
    EXPECT_EQ(menu.GetItemCount(), 2);
    // Text asked for a deleted command comes back as a null string.
    EXPECT_TRUE(menu.GetMenuItemText(11).IsNull());
    // Nobody to pick: no command.
    EXPECT_EQ(menu.Popup(nullptr, 10, 10), 0u);
}

TEST_F(ThinClassesTest, IconsFontsAndTransparency) {
    DIALOG dialog(IDD_SMALL, nullptr);
    FICON icon;
    EXPECT_EQ(icon.Load(4711, nullptr), 0);  // not in the program's resources
    EXPECT_EQ(icon.GetHandle(), nullptr);
    SIZE size;
    unsigned id = 0;
    HICON handle = LoadIcon(nullptr, MAKEINTRESOURCE(IDI_QUESTION));
    ASSERT_NE(handle, nullptr);
    // Besides the size, GetIconSize gives the id the system icon was loaded by.
    ASSERT_TRUE(GetIconSize(handle, &size, &id));
    EXPECT_EQ(id, IDI_QUESTION);

    DIALOGITEMFONT font(dialog.hWnd, IDOK, "Arial", 14, FW_BOLD);
    ASSERT_NE(font.GetHandle(), nullptr);
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessage(GetDlgItem(dialog.hWnd, IDOK), WM_GETFONT, 0, 0)),
              font.GetHandle());
    // The dialog has no item 4711, so no font is set and 0 comes back.
    EXPECT_EQ(font.SetFont(dialog.hWnd, 4711, "Arial", 10), 0);

    dialog.SetTransparency(300);
    // Only the layered style is checked here, not the opacity the call applied.
    EXPECT_TRUE(GetWindowLongPtr(dialog.hWnd, GWL_EXSTYLE) & WS_EX_LAYERED);
}

TEST_F(ThinClassesTest, NotificationAreaIcon) {
    DIALOG dialog(IDD_SMALL, nullptr);
    HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(IDI_APPLICATION));
    {
        TASKBARICON tray(dialog.hWnd, 1, WM_USER + 5);
        // The icon is not up until an image is set.
        EXPECT_EQ(tray.IsUpAndRunning(), 0);
        EXPECT_EQ(tray.SetIcon(icon), 1);
        EXPECT_EQ(tray.IsUpAndRunning(), 1);
        EXPECT_EQ(tray.SetTooltip(std::string(300, 't').c_str()), 1);  // cut to the field's size
        EXPECT_EQ(tray.SetBalloon("Title", "Text"), 1);
        // RebuildIfNecessary returns 1 both while the icon is up and after Destroy has taken it
        // down.
        EXPECT_EQ(tray.RebuildIfNecessary(), 1);
        tray.Destroy();
        EXPECT_EQ(tray.IsUpAndRunning(), 0);
        EXPECT_EQ(tray.RebuildIfNecessary(), 1);
    }
}

}  // namespace
