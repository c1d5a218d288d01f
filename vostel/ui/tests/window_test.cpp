// WINDOW and DIALOG beyond message order: ids of dialogs ("IDW#" and 1091), the owner enabled
// again on every way out of Process, nested loops, places in the registry, subclassing, timers,
// and the message-serving wait of MUTEXSEM and DYNARRAY.
#include "vostel/ui/window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "vostel/core/stringarray.h"
#include "vostel/os/mutexsem.h"
#include "vostel/os/registry.h"
#include "vostel/ui/control.h"
#include "vostel/ui/dialog.h"
#include "vostel/ui/tests/data/ui_tests_ids.h"
#include "vostel/ui/tests/ui_test_support.h"

namespace {

using namespace uitest;

// Windows made by MakeWindow belong to the test's thread, so only that thread can serve messages
// sent to them.
class WindowTest : public UiTest {
protected:
    // A plain top-level window of an application class, answering 1091 with 4711.
    static LRESULT AnswersId(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
        // wParam must be non-zero because the answer is written through it as an int pointer; with
        // wParam 0 the message falls through to DefWindowProc, as the WinObtain test relies on.
        if (msg == WM_WINDOW_GETID && wParam) {
            *reinterpret_cast<int*>(wParam) = 4711;
            return 1;
        }
        return DefWindowProc(window, msg, wParam, lParam);
    }
    HWND MakeWindow(const char* text = "Plain") {
        // Registered on every call, since each case of IdOfAWindowWithoutControlId makes a new
        // window of this class.
        WINDOW::RegClass("UiTestWindow", &AnswersId);
        HWND window = CreateWindowEx(0, "UiTestWindow", text, WS_OVERLAPPEDWINDOW, 10, 10, 300, 200, nullptr,
                                     nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        return window;
    }
};

// An "IDW#" child whose text is a number that fits gives the id. Every other form (no child, no
// digits, trailing letters, too many digits, another prefix) falls back to asking the window,
// which answers 4711.
TEST_F(WindowTest, IdOfAWindowWithoutControlId) {
    const struct {
        const char* idwText;  // null: no "IDW#" child
        int id;
    } cases[] = {
        {"IDW#77", 77},
        {nullptr, 4711},                                       // asked with 1091
        {"IDW#", 4711},                                        // no number
        {"IDW#12ab", 4711},                                    // not only a number
        {"IDW#99999999999999999999999999999999999999", 4711},  // beyond any id, and longer than read
        {"XYZ#5", 4711},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.idwText ? c.idwText : "(none)");
        HWND window = MakeWindow();
        // The child gets the id IDW_DIALOGID, so it is this id and not the text alone that marks
        // the child for GetId.
        if (c.idwText)
            CreateWindowEx(0, WC_STATIC, c.idwText, WS_CHILD, 0, 0, 10, 10, window,
                           reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(IDW_DIALOGID)), nullptr, nullptr);
        EXPECT_EQ(WINDOW(window).GetId(), c.id);
        DestroyWindow(window);
    }
    // A control's id is its own.
    DIALOG dialog(IDD_SMALL, nullptr);
    // A control has a control id of its own, so GetId returns it without looking for an "IDW#"
    // child.
    EXPECT_EQ(WINDOW(GetDlgItem(dialog.hWnd, IDCANCEL)).GetId(), IDCANCEL);
    EXPECT_EQ(dialog.SubWin(IDCANCEL).GetText(), STRING("Cancel"));
}

// Three ways out of Process. Dismiss(7) before the loop returns 7. A quit message returns 0 and
// leaves WM_QUIT in the queue. Destroying the dialog from its own procedure returns 0. In each
// case the owner, disabled during the loop, is enabled again.
TEST_F(WindowTest, ProcessEnablesTheOwnerOnEveryWayOut) {
    au::Session session(kSessionMs);  // someone is there: the loops wait for what the test sends them
    HWND owner = MakeWindow("Owner");
    const struct {
        const char* name;
        std::function<void(DIALOG&)> before;  // on the dialog's thread, before Process
        int result;
    } ways[] = {
        {"dismissed", [](DIALOG& d) { d.Dismiss(7); }, 7},
        {"quit message", [](DIALOG&) { PostQuitMessage(3); }, 0},
        {"dialog destroyed", [](DIALOG& d) { PostMessage(d.hWnd, WM_USER + 77, 0, 0); }, 0},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        struct DESTROYING : DIALOG {
            using DIALOG::DIALOG;
            bool sawDisabledOwner = false;
            INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override {
                // Records at WM_DIALOG_INITDONE whether the owner is disabled, which shows that
                // Process disabled it before the loop ran.
                if (message == WM_DIALOG_INITDONE)
                    sawDisabledOwner = !IsWindowEnabled(GetWindow(hWnd, GW_OWNER));
                if (message == WM_USER + 77) {
                    // Destroys the window from inside its procedure, so the loop ends without any
                    // dismissal and the result is 0.
                    DestroyWindow(hWnd);
                    return TRUE;
                }
                return DIALOG::DlgProc(message, wParam, lParam);
            }
        } dialog(IDD_SMALL, owner);
        // Runs before Process on the same thread, so posted messages wait in the queue until
        // Process's loop takes them.
        way.before(dialog);
        EXPECT_EQ(dialog.Process(1), way.result);
        EXPECT_TRUE(dialog.sawDisabledOwner);
        EXPECT_TRUE(IsWindowEnabled(owner));
        // The quit request stays for the thread's own loop.
        MSG msg;
        // Only the quit case may leave WM_QUIT behind; finding it in the other cases would mean a
        // stray quit request had been posted.
        EXPECT_EQ(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != 0,
                  std::string(way.name) == "quit message");
    }
    DestroyWindow(owner);
}

// Inside the running loop, a second Process for the same dialog returns 0 at once and reports
// "!this->InLoop". Dismiss(5) then ends the outer loop, which returns 5.
TEST_F(WindowTest, ASecondLoopForTheSameDialogIsRefused) {
    struct NESTING : DIALOG {
        using DIALOG::DIALOG;
        int inner = -1;
        INT_PTR DlgProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            if (message == WM_USER + 1) {
                inner = Process(1);
                Dismiss(5);
                return TRUE;
            }
            return DIALOG::DlgProc(message, wParam, lParam);
        }
    } dialog(IDD_SMALL, nullptr);
    au::Session session(kSessionMs);
    halvo::AssertCounter reports;
    PostMessage(dialog.hWnd, WM_USER + 1, 0, 0);
    EXPECT_EQ(dialog.Process(1), 5);
    EXPECT_EQ(dialog.inner, 0);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "!this->InLoop");
}

// The missing template 9999 gives no window and a report with condition "this->hWnd" and info
// "9999"; Process on it returns 0. Template 0 is silent.
TEST_F(WindowTest, AMissingTemplateIsReported) {
    halvo::AssertCounter reports;
    DIALOG dialog(9999, nullptr);
    EXPECT_EQ(dialog.hWnd, nullptr);
    ASSERT_GE(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "this->hWnd");
    EXPECT_EQ(reports.Last().info, "9999");
    EXPECT_EQ(dialog.Process(0), 0);
    // Template 0 makes no window and says nothing.
    halvo::AssertCounter none;
    DIALOG page(0, nullptr);
    EXPECT_EQ(page.hWnd, nullptr);
    EXPECT_EQ(none.Count(), 0);
}

TEST_F(WindowTest, WindowPlacesInTheRegistry) {
    HWND window = MakeWindow();
    WINDOW w(window);
    // The arguments are left, top, width and height, and they are stored as left, top, right,
    // bottom: 100 + 400 = 500 and 120 + 300 = 420.
    w.Move(100, 120, 400, 300);
    EXPECT_EQ(w.StoreWindowPos("UiTest", "Main"), 1);
    REGISTRY key(HKEY_CURRENT_USER, "Software\\Halvo", "UiTest", REGISTRY_READ);
    EXPECT_EQ(STRING(key.Read("Main")), STRING("100,120,500,420"));
    w.Move(0, 0, 50, 50);
    EXPECT_EQ(w.RestoreWindowPos("UiTest", "Main"), 1);
    const RECT r = w.GetRect();
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.bottom, 420);
    EXPECT_EQ(w.GetSize().cx, 400);

    // Stored places that are damaged, empty or off the screen leave the window where it is.
    REGISTRY writable(HKEY_CURRENT_USER, "Software\\Halvo", "UiTest", REGISTRY_CREATE);
    // A wrong field count, non-numbers, right less than left, a place off the screen and a number
    // too large are each refused with 0, and the window keeps its left edge of 100.
    for (const char* bad :
         {"1,2,3", "a,b,c,d", "10,10,5,5", "5000,5000,5100,5100", "1,2,3,4,5", "0,0,99999999999,9"}) {
        SCOPED_TRACE(bad);
        writable.Write("Main", bad);
        EXPECT_EQ(w.RestoreWindowPos("UiTest", "Main"), 0);
        EXPECT_EQ(w.GetRect().left, 100);
    }
    EXPECT_EQ(w.RestoreWindowPos("UiTest", "Missing"), 0);
    DestroyWindow(window);
}

TEST_F(WindowTest, StylesTextsAndState) {
    HWND window = MakeWindow("Caption");
    WINDOW w(window);
    w.AddStyle(WS_VSCROLL);
    EXPECT_TRUE(GetWindowLongPtr(window, GWL_STYLE) & WS_VSCROLL);
    w.RemoveStyle(WS_VSCROLL);
    EXPECT_FALSE(GetWindowLongPtr(window, GWL_STYLE) & WS_VSCROLL);
    w.AddStyleEx(WS_EX_TOOLWINDOW);
    EXPECT_TRUE(GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW);
    w.SetTopmost(1);
    EXPECT_TRUE(GetWindowLongPtr(window, GWL_EXSTYLE) & WS_EX_TOPMOST);
    w.SetText("Other");
    EXPECT_EQ(w.GetText(), STRING("Other"));
    w.Show();
    EXPECT_TRUE(w.IsVisible());
    w.Disable();
    EXPECT_FALSE(w.IsEnabled());
    w.Enable();
    EXPECT_TRUE(w.IsEnabled());
    // The class was registered as "UiTestWindow", so this passing check shows that IsClass ignores
    // case.
    EXPECT_TRUE(w.IsClass("uitestwindow"));
    EXPECT_FALSE(w.IsPushbutton());
    DIALOG dialog(IDD_CONTROLS, window);
    EXPECT_TRUE(dialog.SubWin(IDOK).IsPushbutton());
    EXPECT_TRUE(dialog.SubWin(IDC_OTHER).IsPushbutton());
    EXPECT_FALSE(dialog.SubWin(IDC_CHECK).IsPushbutton());
    EXPECT_TRUE(dialog.SubWin(IDC_RADIO1).IsRadiobutton());
    EXPECT_EQ(dialog.GetOwner(), w);
    EXPECT_EQ(dialog.SubWin(IDOK).GetParent(), WINDOW(dialog.hWnd));
    EXPECT_EQ(WINDOW(window).GetParent().hWnd, nullptr);
    // Centred over its owner.
    const RECT over = w.GetRect(), r = dialog.GetRect();
    // The dialog's centre must lie within half its width, plus 1, of the owner's centre, clamped
    // at 0. For an owner from 10 to 310 that centre is 160.
    EXPECT_NEAR((r.left + r.right) / 2, std::max<int>(0, (over.left + over.right) / 2),
                (r.right - r.left) / 2 + 1);
    DestroyWindow(window);
}

TEST_F(WindowTest, SubclassedWindowsReachTheObject) {
    HWND window = MakeWindow();
    struct COUNTING : WINDOW {
        using WINDOW::WINDOW;
        int timers = 0;
        LRESULT WinProc(UINT message, WPARAM wParam, LPARAM lParam) override {
            // Timer id 5 is stopped on its third tick, so the count stays at exactly 3 even if the
            // pumping loop runs on.
            if (message == WM_TIMER && wParam == 5) {
                if (++timers == 3) StopTimer(5);
                return 0;
            }
            return WINDOW::WinProc(message, wParam, lParam);
        }
    } counting(window);
    ASSERT_EQ(counting.SubclassWindow(), 1);
    // The window's own procedure still answers what the object leaves alone.
    EXPECT_EQ(WINDOW(window).GetId(), 4711);
    ASSERT_EQ(counting.StartTimer(5, 1), 1);
    // The loop pumps for at most about 500 × 2 ms and stops as soon as three ticks have arrived.
    for (int i = 0; i < 500 && counting.timers < 3; ++i) {
        WINDOW::WinProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(counting.timers, 3);
    DestroyWindow(window);
    // Destroying the subclassed window clears the object's hWnd, so the object no longer names a
    // dead window.
    EXPECT_EQ(counting.hWnd, nullptr);
}

TEST_F(WindowTest, WinObtainAndWinLockKeepMessagesFlowing) {
    HWND window = MakeWindow();
    MUTEXSEM mutex;
    STRINGARRAY array;
    std::atomic<bool> held{false};
    std::atomic<int> answered{0};
    // The other thread takes both locks and then sends two messages to a window of this thread.
    // SendMessage blocks until this thread serves it, which can only happen while this thread
    // waits in WinObtain or WinLock.
    std::thread other([&] {
        mutex.Obtain(-1);
        array.Lock(-1);
        held = true;
        // Only a waiting thread that serves its messages answers these.
        answered += SendMessage(window, WM_WINDOW_GETID, 0, 0) == 0 ? 1 : 0;
        // Both sends yield 0: WM_WINDOW_GETID with wParam 0 falls to DefWindowProc, and so does
        // WM_NULL. answered therefore reaches 2 only if both were served during the waits.
        answered += SendMessage(window, WM_NULL, 0, 0) == 0 ? 1 : 0;
        array.UnLock();
        mutex.Release();
    });
    while (!held) std::this_thread::yield();
    // The spin on held ensures that the other thread owns both locks, so this call really waits
    // and serves messages before it returns 1.
    EXPECT_EQ(mutex.WinObtain(5000), 1);
    EXPECT_EQ(array.WinLock(5000), 1);
    EXPECT_EQ(answered, 2);
    array.UnLock();
    mutex.Release();
    other.join();
    // With the automatic form, a plain Obtain waits the same way.
    mutex.SetAutoWinObtain(1);
    // With the automatic form switched on, a plain Obtain on the now free mutex returns 1.
    EXPECT_EQ(mutex.Obtain(0), 1);
    mutex.Release();
    DestroyWindow(window);
}

TEST_F(WindowTest, NobodyToAnswerTakesTheDefaultButton) {
    // No session, no person, no scripted answer: the loop does not wait for ever.
    DIALOG dialog(IDD_SMALL, nullptr);
    // With nobody to answer, the loop ends with the default button, OK. Once Cancel is made the
    // default, the result is 0.
    EXPECT_EQ(dialog.Process(0), IDOK);
    CONTROL(dialog, IDCANCEL).MakeDefaultButton();
    EXPECT_EQ(dialog.Process(0), 0);
    // A result already on its way is taken as it is.
    dialog.Dismiss(9);
    // Dismiss(9) before Process leaves a result already pending, which the loop returns without
    // waiting.
    EXPECT_EQ(dialog.Process(0), 9);
}

TEST_F(WindowTest, ProcessMessagesLeavesTheQuitRequest) {
    PostQuitMessage(9);
    // WinProcessMessages returns 0 and does not consume WM_QUIT; the quit code 9 is still in the
    // queue for the thread's own loop.
    EXPECT_EQ(WINDOW::WinProcessMessages(), 0);
    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(msg.wParam, 9u);
}

}  // namespace
