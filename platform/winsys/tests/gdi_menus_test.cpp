// Drawing state and what drawing leaves for the driver, icons, menus with TrackPopupMenu picked by
// automation, by nobody or by the driver's own menu, notification icons and the driver's hook,
// tones and layered windows.

#include <cstring>
#include <future>

#include "platform/winsys/display_driver.h"
#include "platform/winsys/drawing.h"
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
    // A new context starts with WHITE_BRUSH selected, and each SelectObject returns what it
    // replaced.
    EXPECT_EQ(SelectObject(dc, brush), GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(dc, GetStockObject(BLACK_BRUSH)), brush);
    // The text colour starts black; each call returns the colour it replaced.
    EXPECT_EQ(SetTextColor(dc, RGB(1, 2, 3)), RGB(0, 0, 0));
    EXPECT_EQ(SetTextColor(dc, RGB(4, 5, 6)), RGB(1, 2, 3));
    // The background mode starts OPAQUE.
    EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
    POINT was;
    // Passing null skips the old position. LineTo moves the current position to its end point, so
    // the later MoveToEx reports (7, 8).
    MoveToEx(dc, 5, 6, nullptr);
    LineTo(dc, 7, 8);
    MoveToEx(dc, 0, 0, &was);
    EXPECT_EQ(was.x, 7);
    // A second delete fails, and the dead handle no longer answers GetBrushColor.
    EXPECT_TRUE(DeleteObject(brush));
    EXPECT_FALSE(DeleteObject(brush));
    EXPECT_FALSE(GetBrushColor(brush, &colour));
    EXPECT_TRUE(DeleteDC(dc));
    // Drawing on a deleted context fails instead of recording anything.
    EXPECT_FALSE(TextOut(dc, 0, 0, "x", 1));
    HICON question = LoadIcon(nullptr, MAKEINTRESOURCE(IDI_QUESTION));
    SIZE size;
    unsigned id = 0;
    // A stock icon reports the id it was loaded by and a 32-pixel size.
    ASSERT_TRUE(GetIconSize(question, &size, &id));
    EXPECT_EQ(id, IDI_QUESTION);
    EXPECT_EQ(size.cx, 32);
    EXPECT_TRUE(DestroyIcon(question));
    // An id with no stock icon gives null.
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(4242)), nullptr);
}

TEST(Gdi, TonesLayeredWindowsAndNotificationIcons) {
    // TakeTones empties the record, so this first call drops tones left by earlier tests.
    winsys::TakeTones();
    EXPECT_TRUE(Beep(880, 100));
    // The 5 Hz tone is refused and not recorded, so exactly one tone is taken.
    EXPECT_FALSE(Beep(5, 100));
    std::vector<winsys::ToneRecord> tones = winsys::TakeTones();
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].frequencyHz, 880u);

    HWND hwnd =
        CreateWindowEx(0, WC_STATIC, "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    // The alpha of 128 set here is read back unchanged.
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
    // A second NIM_ADD for the same window and uID is refused.
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &icon));
    // The modify sets only the balloon; the tip from the add is kept, as the checks below show.
    icon.uFlags = NIF_INFO;
    std::strcpy(icon.szInfoTitle, "Done");
    std::strcpy(icon.szInfo, "All copied");
    EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &icon));
    std::vector<winsys::NotifyIcon> icons = winsys::NotifyIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].tip, "Terminal");
    EXPECT_EQ(icons[0].balloonText, "All copied");
    // The click arrives as the icon's uCallbackMessage, with the mouse message carried in lParam.
    ASSERT_TRUE(winsys::ClickNotifyIcon(hwnd, 3, WM_LBUTTONUP));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, hwnd, WM_APP + 1, WM_APP + 1, PM_REMOVE));
    EXPECT_EQ(msg.lParam, static_cast<LPARAM>(WM_LBUTTONUP));
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &icon));
    // Once the icon is deleted, modifying it fails.
    EXPECT_FALSE(Shell_NotifyIcon(NIM_MODIFY, &icon));
    DestroyWindow(hwnd);
}

// A driver that records its hooks; `person` says whether someone sits at its screen.
class HookDriver : public winsys::DisplayDriver {
public:
    bool person = false;
    // One entry per WindowDrawn call, so two paints of one window show up as two entries.
    std::vector<HWND> drawn;
    // One entry per NotifyIconChanged call: the icon id, with " balloon" added when a balloon was
    // asked for.
    std::vector<std::string> icons;
    // Counts TrackMenu calls, so the test can tell when automation answered instead of this
    // driver.
    int menusShown = 0;
    // The menu test sets this to true before it expects TrackMenu to be used.
    bool CanShowToPerson() const override { return person; }
    void WindowDrawn(HWND hwnd) override { drawn.push_back(hwnd); }
    void NotifyIconChanged(HWND, UINT id, bool balloonAsked) override {
        icons.push_back(std::to_string(id) + (balloonAsked ? " balloon" : ""));
    }
    // The pick is the x of the point: x 20 picks command 20, and x 0 cancels.
    winsys::NativeAnswer TrackMenu(HMENU, POINT at, HWND, UINT_PTR* picked) override {
        ++menusShown;
        *picked = static_cast<UINT_PTR>(at.x);  // the test says what the person picks through x
        return at.x ? winsys::NativeAnswer::Chosen : winsys::NativeAnswer::Cancelled;
    }
};

// Installs a HookDriver for the test and puts the previous driver back.
class WithHookDriver {
public:
    // SetDisplayDriver returns the driver it replaces, which is kept until the destructor.
    WithHookDriver() : previous_(winsys::SetDisplayDriver(std::make_unique<HookDriver>())) {}
    // Destroying the installed HookDriver and putting back the earlier driver ends the test's
    // hooks.
    ~WithHookDriver() { winsys::SetDisplayDriver(std::move(previous_)); }
    // The cast holds only while this object's HookDriver is still the installed driver.
    HookDriver& operator*() { return static_cast<HookDriver&>(winsys::Driver()); }
    HookDriver* operator->() { return &**this; }

private:
    std::unique_ptr<winsys::DisplayDriver> previous_;
};

// On WM_PAINT it draws a rectangle, a line of text and a copy from an off-screen bitmap. It
// deletes every object before EndPaint, which lets the test check that the recorded drawing does
// not depend on them.
LRESULT PaintingProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, w, l);
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd, &paint);
    HPEN pen = CreatePen(PS_SOLID, 2, RGB(200, 0, 0));
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 200));
    // Both pen and brush are selected before Rectangle, so the recorded rectangle carries the
    // pen's colour and width and the brush's fill.
    SelectObject(dc, pen);
    SelectObject(dc, brush);
    Rectangle(dc, 1, 2, 30, 20);
    // Face, colour and background mode are all set before TextOut, and the Text record keeps each
    // of them.
    HFONT font = CreatePointFont("Arial", 12, FW_BOLD, FALSE);
    SelectObject(dc, font);
    SetTextColor(dc, RGB(0, 128, 0));
    SetBkMode(dc, TRANSPARENT);
    TextOut(dc, 5, 25, "Hello", 5);
    // A picture drawn off screen, copied in from its (10, 10) on.
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 40, 40);
    SelectObject(memory, bitmap);
    // This line goes into the bitmap's own picture, not into the window's drawing.
    MoveToEx(memory, 10, 10, nullptr);
    LineTo(memory, 30, 10);
    // A 20 x 20 copy to (50, 0) covers 50 to 70, taken from the source from (10, 10) on.
    BitBlt(dc, 50, 0, 20, 20, memory, 10, 10, SRCCOPY);
    DeleteDC(memory);
    // The bitmap is deleted after the copy; the Image record keeps its picture.
    DeleteObject(bitmap);
    DeleteObject(pen);
    DeleteObject(brush);
    DeleteObject(font);
    EndPaint(hwnd, &paint);
    return 0;
}

TEST(Gdi, DrawingIsKeptForTheDriverAndStartsAnewWithEachPaint) {
    WithHookDriver driver;
    WNDCLASS wc;
    wc.lpfnWndProc = PaintingProc;
    wc.lpszClassName = "GdiTestPainter";
    RegisterClass(&wc);
    HWND hwnd =
        CreateWindowEx(0, "GdiTestPainter", "", WS_POPUP, 0, 0, 100, 60, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(hwnd);
    // Sent directly, so each paint runs at once.
    SendMessage(hwnd, WM_PAINT, 0, 0);
    SendMessage(hwnd, WM_PAINT, 0, 0);  // a second paint replaces the first
    std::vector<winsys::DrawOp> ops = winsys::Drawing(hwnd);
    // Only the second paint's three records remain, and the line in the bitmap does not count
    // among them.
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0].kind, winsys::DrawOp::Kind::Rectangle);
    EXPECT_EQ(ops[0].rect.right, 30);
    EXPECT_EQ(ops[0].penColour, RGB(200, 0, 0));
    EXPECT_EQ(ops[0].penWidth, 2);
    EXPECT_TRUE(ops[0].filled);
    EXPECT_EQ(ops[0].fillColour, RGB(0, 0, 200));
    EXPECT_EQ(ops[1].kind, winsys::DrawOp::Kind::Text);
    EXPECT_EQ(ops[1].text, "Hello");
    EXPECT_EQ(ops[1].font.faceName, "Arial");
    EXPECT_EQ(ops[1].font.weight, FW_BOLD);
    EXPECT_EQ(ops[1].textColour, RGB(0, 128, 0));
    EXPECT_FALSE(ops[1].opaque);
    ASSERT_EQ(ops[2].kind, winsys::DrawOp::Kind::Image);
    EXPECT_EQ(ops[2].rect.left, 50);
    EXPECT_EQ(ops[2].rect.right, 70);
    EXPECT_EQ(ops[2].sourceX, 10);
    ASSERT_TRUE(ops[2].picture);  // the bitmap's drawing survives the bitmap
    ASSERT_EQ(ops[2].picture->size(), 1u);
    EXPECT_EQ((*ops[2].picture)[0].rect.right, 30);
    // The driver heard one WindowDrawn per paint.
    EXPECT_EQ(driver->drawn, (std::vector<HWND>{hwnd, hwnd}));

    // Drawing outside a paint adds to the picture and shows when the context is released.
    HDC dc = GetDC(hwnd);
    RECT corner{0, 0, 4, 4};
    FillRect(dc, &corner, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    // FillRect alone does not notify the driver; releasing the context does.
    EXPECT_EQ(driver->drawn.size(), 2u);
    ReleaseDC(hwnd, dc);
    EXPECT_EQ(driver->drawn.size(), 3u);
    ops = winsys::Drawing(hwnd);
    // The fill is added after the second paint's three records.
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[3].fillColour, RGB(0, 0, 0));
    DestroyWindow(hwnd);
    // Destroying the window drops its recorded drawing.
    EXPECT_TRUE(winsys::Drawing(hwnd).empty());
}

TEST(Gdi, TheDriverHearsOfEveryNotificationIconChange) {
    WithHookDriver driver;
    HWND hwnd =
        CreateWindowEx(0, WC_STATIC, "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    NOTIFYICONDATA icon;
    icon.hWnd = hwnd;
    icon.uID = 7;
    icon.uFlags = NIF_TIP;
    EXPECT_TRUE(Shell_NotifyIcon(NIM_ADD, &icon));
    EXPECT_FALSE(Shell_NotifyIcon(NIM_ADD, &icon));  // refused: nothing changed
    icon.uFlags = NIF_INFO;
    EXPECT_TRUE(Shell_NotifyIcon(NIM_MODIFY, &icon));
    EXPECT_TRUE(Shell_NotifyIcon(NIM_DELETE, &icon));
    // The driver heard the add, the modify with NIF_INFO (hence " balloon") and the delete; the
    // refused add does not appear.
    EXPECT_EQ(driver->icons, (std::vector<std::string>{"7", "7 balloon", "7"}));
    DestroyWindow(hwnd);
}

// The menu has four top-level items: Copy (10), a separator, Paste (11, grayed) and a popup "More"
// holding Log on (20).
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
    // The separator counts as an item.
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 10u);
    // Position 3 holds the popup, which has no command id, so the call gives 0xFFFFFFFF.
    EXPECT_EQ(GetMenuItemID(menu, 3), 0xFFFFFFFFu);
    EXPECT_EQ(CheckMenuItem(menu, 20, MF_CHECKED), MF_UNCHECKED);  // found inside the popup
    EXPECT_EQ(GetMenuState(menu, 20, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    // EnableMenuItem returns the state it replaced, here MF_GRAYED.
    EXPECT_EQ(EnableMenuItem(menu, 11, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    // An unknown command gives -1.
    EXPECT_EQ(EnableMenuItem(menu, 99, MF_ENABLED), -1);
    char text[16];
    // The count excludes the terminator and keeps the "&".
    EXPECT_EQ(GetMenuString(menu, 0, text, sizeof text, MF_BYPOSITION), 5);
    EXPECT_STREQ(text, "&Copy");
    // For a popup, the state holds MF_POPUP and, from bit 8 up, its item count: here 1.
    EXPECT_EQ(GetMenuState(menu, 3, MF_BYPOSITION), MF_POPUP | (1u << 8));
    // Inserting by command puts Cut before command 10. Cut becomes position 0 and the popup moves
    // to position 4.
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
        // TrackPopupMenu blocks until a pick is made, so it runs on another thread while this one
        // drives the pick list.
        auto chosen = std::async(std::launch::async, [menu] {
            return TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr);
        });
        au::Found popup = au::WaitForWindow({au::Match::Class(kPopupMenuClass)});
        ASSERT_TRUE(popup) << popup.message;
        HWND list = GetDlgItem(popup.hwnd, kPopupMenuListId);
        EXPECT_EQ(au::Items(list),
                  (std::vector<std::string>{"Copy", "More/Log on"}));  // grayed and separators left out
        ASSERT_TRUE(au::Select(list, "More/Log on"));
        // With TPM_RETURNCMD the picked command id is returned.
        EXPECT_EQ(chosen.get(), 20);
    }
    ReportCatcher reports;
    // Outside a session with no driver menu, the call returns 0 at once and logs the items it
    // would have offered.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, nullptr, nullptr), 0);
    ASSERT_FALSE(reports.Logs().empty());
    EXPECT_NE(reports.Logs().back().find("Copy, More/Log on"), std::string::npos);
    DestroyMenu(menu);
}

// With a person at the screen and no automation, the driver's own menu answers; its pick is
// returned, or sent to the owner as the same WM_COMMAND the pick list sends.
TEST(Menus, APersonPicksFromTheDriversOwnMenu) {
    HMENU menu = SampleMenu();
    HWND owner =
        CreateWindowEx(0, WC_STATIC, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    WithHookDriver driver;
    driver->person = true;
    // Passing x 20 makes HookDriver pick command 20, which is returned.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 20, 5, 0, owner, nullptr), 20);
    // Passing x 0 cancels, which gives 0.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 0, 5, 0, owner, nullptr), 0);
    // Without TPM_RETURNCMD the call returns nonzero, and pick 10 is posted to the owner with
    // notification code 0.
    EXPECT_TRUE(TrackPopupMenu(menu, 0, 10, 5, 0, owner, nullptr));
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(msg.wParam, MAKEWPARAM(10, 0));
    EXPECT_EQ(driver->menusShown, 3);
    {
        // Automation keeps the model's pick list, so tests can drive it.
        au::Session session(5000);
        auto chosen = std::async(std::launch::async, [menu] {
            return TrackPopupMenu(menu, TPM_RETURNCMD, 20, 5, 0, nullptr, nullptr);
        });
        au::Found popup = au::WaitForWindow({au::Match::Class(kPopupMenuClass)});
        ASSERT_TRUE(popup) << popup.message;
        ASSERT_TRUE(au::Select(GetDlgItem(popup.hwnd, kPopupMenuListId), "Copy"));
        EXPECT_EQ(chosen.get(), 10);
    }
    // The count is unchanged: inside a session the pick list answers, not the driver.
    EXPECT_EQ(driver->menusShown, 3);
    DestroyWindow(owner);
    DestroyMenu(menu);
}

}  // namespace
}  // namespace winsys_test
