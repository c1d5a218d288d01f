// A window's state and place: shown or hidden, enabled, focus and activation of its thread,
// rectangles and moves. Changes made from another thread run on the window's own thread, so
// its procedure sees the messages there.

#include <algorithm>
#include <atomic>

#include "platform/winsys/message_queue.h"
#include "platform/winsys/model.h"
#include "platform/winsys/report.h"
#include "platform/winsys/thread_queue.h"
#include "platform/winsys/window.h"

namespace winsys {
namespace {

// Shared by every thread, unlike focus and activation, which are kept per queue. The handle may go
// stale, so GetForegroundWindow checks it before returning it.
std::atomic<HWND> g_foreground{nullptr};

// TRUE for show commands that also activate: SW_SHOW gives TRUE, while SW_SHOWNA and SW_HIDE give
// FALSE.
bool ActivatesOnShow(int cmd) {
    return cmd != SW_HIDE && cmd != SW_SHOWNA && cmd != SW_SHOWNOACTIVATE && cmd != SW_SHOWMINNOACTIVE &&
           cmd != SW_MINIMIZE;
}

// Runs on the window's own thread and returns whether the window was visible before. The messages
// are sent only when visibility actually changes. Activation and focus handling run on every call,
// so showing an already visible window with SW_SHOW still activates it.
BOOL ShowOnOwner(HWND hwnd, int cmd) {
    bool wasVisible = false, child = false;
    HWND owner = nullptr;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) return FALSE;
        wasVisible = record->style & WS_VISIBLE;
        child = record->style & WS_CHILD;
        owner = record->owner;
    }
    bool show = cmd != SW_HIDE;
    if (show != wasVisible) {
        // Order: WM_SHOWWINDOW, then WM_WINDOWPOSCHANGING, then the style bit flips, then
        // WM_WINDOWPOSCHANGED, then the driver notice.
        CallProcedure(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        WINDOWPOS pos{hwnd,
                      nullptr,
                      0,
                      0,
                      0,
                      0,
                      (show ? SWP_SHOWWINDOW : SWP_HIDEWINDOW) | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER |
                          (ActivatesOnShow(cmd) ? 0u : SWP_NOACTIVATE)};
        CallProcedure(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        {
            ModelLock lock(ModelMutex());
            WindowRecord* record = Lookup(hwnd);
            // If a handler destroyed the window, the old visibility is returned and the rest of
            // the work is skipped.
            if (!record) return wasVisible;
            if (show) {
                record->style |= WS_VISIBLE;
            } else {
                record->style &= ~WS_VISIBLE;
            }
        }
        CallProcedure(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
        Driver().WindowShown(hwnd, show);
    }
    std::shared_ptr<ThreadQueue> me = CurrentQueue();
    if (!child) {
        if (show && ActivatesOnShow(cmd)) {
            SetActiveWindow(hwnd);
        } else if (!show && me->active.load() == hwnd) {
            me->active.store(nullptr);
            if (owner && IsWindowEnabled(owner) && IsWindowVisible(owner)) SetActiveWindow(owner);
        }
        // TopLevelShown runs only on a change from hidden to shown, not on repeated shows.
        if (show && !wasVisible) TopLevelShown(hwnd);
    } else if (!show) {
        HWND focus = me->focus.load();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
    }
    return wasVisible ? TRUE : FALSE;
}

// Returns TRUE when the window was disabled before the call. If nothing changes, it returns at
// once with no WM_ENABLE: enabling a window that is already enabled gives wasDisabled false and
// !enable false, so it returns FALSE.
BOOL EnableOnOwner(HWND hwnd, BOOL enable) {
    bool wasDisabled = false;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) return FALSE;
        wasDisabled = record->style & WS_DISABLED;
        if (wasDisabled == !enable) return wasDisabled;
        if (enable) {
            record->style &= ~WS_DISABLED;
        } else {
            record->style |= WS_DISABLED;
        }
    }
    // Focus leaves a window before it is disabled and before WM_ENABLE is sent.
    if (!enable) {
        HWND focus = CurrentQueue()->focus.load();
        if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
    }
    CallProcedure(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
    Driver().StateChanged(hwnd);
    return wasDisabled ? TRUE : FALSE;
}

// The WM_WINDOWPOSCHANGING handler may edit pos, and its edited flags, position and size are the
// ones applied. The z-order target is taken from the original argument.
BOOL PlaceOnOwner(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    WINDOWPOS pos{hwnd, insertAfter, x, y, cx, cy, flags};
    CallProcedure(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
    RECT screen;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) return FALSE;
        RECT& rect = record->rect;
        if (!(pos.flags & SWP_NOMOVE)) {
            // A move keeps the size: the rectangle (10,10)-(110,60) moved to (50,20) becomes
            // (50,20)-(150,70).
            LONG width = rect.right - rect.left, height = rect.bottom - rect.top;
            rect = RECT{pos.x, pos.y, pos.x + width, pos.y + height};
        }
        if (!(pos.flags & SWP_NOSIZE)) {
            // A resize is measured from the left and top just set, with a negative size clamped to
            // zero.
            rect.right = rect.left + std::max(pos.cx, 0);
            rect.bottom = rect.top + std::max(pos.cy, 0);
        }
        if (!(pos.flags & SWP_NOZORDER)) {
            // Only HWND_TOPMOST and HWND_NOTOPMOST change stored state. Any other insertAfter
            // value leaves the window as it was.
            if (insertAfter == HWND_TOPMOST) record->exStyle |= WS_EX_TOPMOST;
            if (insertAfter == HWND_NOTOPMOST) record->exStyle &= ~WS_EX_TOPMOST;
        }
        screen = ScreenRectLocked(*record);
    }
    CallProcedure(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
    if (!(pos.flags & (SWP_NOMOVE)) || !(pos.flags & SWP_NOSIZE)) Driver().WindowMoved(hwnd, screen);
    // Show and hide flags go through ShowOnOwner after WM_WINDOWPOSCHANGED. A SWP_SHOWWINDOW call
    // therefore sends a second WINDOWPOS pair, along with WM_SHOWWINDOW.
    if (pos.flags & SWP_SHOWWINDOW) ShowOnOwner(hwnd, (pos.flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
    if (pos.flags & SWP_HIDEWINDOW) ShowOnOwner(hwnd, SW_HIDE);
    return TRUE;
}

// RunOnOwner runs the task on the window's thread. If it cannot (ok left false), a fault naming
// the caller and the handle is reported and FALSE is returned.
BOOL OnOwner(const char* what, HWND hwnd, const std::function<LRESULT()>& task) {
    bool ok = false;
    LRESULT result = RunOnOwner(hwnd, task, &ok);
    if (!ok) {
        Report(ReportKind::Fault, std::string(what) + ": " + HandleText(hwnd));
        return FALSE;
    }
    return static_cast<BOOL>(result);
}

}  // namespace
}  // namespace winsys

using namespace winsys;

BOOL ShowWindow(HWND hwnd, int cmd) {
    return OnOwner("ShowWindow", hwnd, [&] { return ShowOnOwner(hwnd, cmd); });
}

BOOL IsWindowVisible(HWND hwnd) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    // Visible only if the window and every parent up to its top-level window have WS_VISIBLE.
    return record && IsVisibleLocked(*record) ? TRUE : FALSE;
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    return OnOwner("EnableWindow", hwnd, [&] { return EnableOnOwner(hwnd, enable); });
}

BOOL IsWindowEnabled(HWND hwnd) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    return record && !(record->style & WS_DISABLED) ? TRUE : FALSE;
}

// Accepts only windows on the calling thread's queue. If the window's root is not active, it is
// activated first. The activation handlers may move focus themselves, so focus is read again
// afterwards.
HWND SetFocus(HWND hwnd) {
    std::shared_ptr<ThreadQueue> me = CurrentQueue();
    if (hwnd) {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record || record->queue != me) {
            Report(ReportKind::Fault,
                   "SetFocus: " + HandleTextLocked(hwnd) + (record ? " belongs to another thread" : ""));
            return nullptr;
        }
    }
    HWND previous = me->focus.load();
    // Setting focus to the window that already has it sends no messages.
    if (previous == hwnd) return previous;
    if (hwnd) {
        HWND top = GetAncestor(hwnd, GA_ROOT);
        if (me->active.load() != top) {
            SetActiveWindow(top);
            previous = me->focus.load();
            if (previous == hwnd) return previous;
        }
    }
    if (previous && IsWindow(previous)) {
        // Focus is cleared before WM_KILLFOCUS, so GetFocus inside that handler returns null.
        me->focus.store(nullptr);
        CallProcedure(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    }
    if (hwnd && IsWindow(hwnd)) {
        // The new focus is stored before WM_SETFOCUS, and that message carries the window that had
        // focus before.
        me->focus.store(hwnd);
        Driver().FocusChanged(hwnd);
        CallProcedure(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    } else if (previous) {
        Driver().FocusChanged(nullptr);
    }
    return previous;
}

HWND GetFocus() {
    return CurrentQueue()->focus.load();
}

HWND GetActiveWindow() {
    return CurrentQueue()->active.load();
}

HWND SetActiveWindow(HWND hwnd) {
    std::shared_ptr<ThreadQueue> me = CurrentQueue();
    if (hwnd) {
        // Any window is mapped to its top-level window, so activating a child activates its root.
        // A window of another thread leaves activation unchanged and returns null.
        hwnd = GetAncestor(hwnd, GA_ROOT);
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record || record->queue != me) return nullptr;
    }
    HWND previous = me->active.load();
    if (previous == hwnd) return previous;
    // The new active window is stored before either WM_ACTIVATE, so handlers of both messages see
    // it from GetActiveWindow.
    me->active.store(hwnd);
    if (previous && IsWindow(previous)) {
        CallProcedure(previous, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), reinterpret_cast<LPARAM>(hwnd));
    }
    if (hwnd && IsWindow(hwnd)) {
        g_foreground.store(hwnd);
        CallProcedure(hwnd, WM_ACTIVATE, MAKEWPARAM(WA_ACTIVE, 0), reinterpret_cast<LPARAM>(previous));
    }
    return previous;
}

BOOL SetForegroundWindow(HWND hwnd) {
    if (!IsWindow(hwnd)) return FALSE;
    // The foreground is set on the calling thread right away. Activation then runs on the window's
    // own thread.
    g_foreground.store(GetAncestor(hwnd, GA_ROOT));
    return OnOwner("SetForegroundWindow", hwnd, [&] {
        SetActiveWindow(hwnd);
        return TRUE;
    });
}

HWND GetForegroundWindow() {
    HWND hwnd = g_foreground.load();
    return IsWindow(hwnd) ? hwnd : nullptr;
}

BOOL BringWindowToTop(HWND hwnd) {
    // Changes no order; it only reports whether the window exists.
    return IsWindow(hwnd);
}

BOOL InvalidateRect(HWND hwnd, const RECT*, BOOL) {
    // A null window returns TRUE without telling the driver.
    if (!hwnd) return TRUE;
    if (!IsWindow(hwnd)) return FALSE;
    Driver().StateChanged(hwnd);
    return TRUE;
}

BOOL UpdateWindow(HWND hwnd) {
    return IsWindow(hwnd);
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    if (!record || !rect) return FALSE;
    *rect = ScreenRectLocked(*record);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    if (!record || !rect) return FALSE;
    *rect = ClientRectLocked(*record);
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
    return OnOwner("SetWindowPos", hwnd,
                   [&] { return PlaceOnOwner(hwnd, insertAfter, x, y, cx, cy, flags); });
}

namespace {
// The client origin in screen terms is the window's screen top-left plus its frame insets.
bool ClientOrigin(HWND hwnd, POINT* origin) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    if (!record) return false;
    RECT screen = ScreenRectLocked(*record);
    RECT insets = Driver().FrameInsets(record->style, record->exStyle);
    *origin = POINT{screen.left + insets.left, screen.top + insets.top};
    return true;
}
}  // namespace

BOOL ClientToScreen(HWND hwnd, POINT* point) {
    POINT origin;
    if (!point || !ClientOrigin(hwnd, &origin)) return FALSE;
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, POINT* point) {
    POINT origin;
    if (!point || !ClientOrigin(hwnd, &origin)) return FALSE;
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

// A null window stands for the screen, with origin (0, 0). From a client origin of (110,130) to
// one of (100,100), dx is 10 and dy is 30: each point moves by that much, and the return is 10 in
// the low word and 30 in the high word.
int MapWindowPoints(HWND from, HWND to, POINT* points, UINT count) {
    POINT a{0, 0}, b{0, 0};
    if (from && !ClientOrigin(from, &a)) return 0;
    if (to && !ClientOrigin(to, &b)) return 0;
    LONG dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    return static_cast<int>(MAKELPARAM(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

int GetSystemMetrics(int index) {
    SIZE screen = Driver().ScreenSize();
    switch (index) {
        case SM_CXSCREEN:
            return screen.cx;
        case SM_CYSCREEN:
            return screen.cy;
        case SM_CXICON:
        case SM_CYICON:
            // Icon metrics are a fixed 32, and any index not listed gives 0.
            return 32;
        default:
            return 0;
    }
}

BOOL SystemParametersInfo(UINT action, UINT, LPVOID pvParam, UINT) {
    if (action == SPI_GETWORKAREA && pvParam) {
        *static_cast<RECT*>(pvParam) = Driver().WorkArea();
        return TRUE;
    }
    return FALSE;
}

short GetKeyState(int virtualKey) {
    // The key index is masked to 0..255. Bit 0x80 of the stored state becomes 0x8000 (key down)
    // and bit 1 is kept (toggled), so a state of 0x81 gives 0x8001, which is negative as a short.
    unsigned char state = CurrentQueue()->keys[static_cast<unsigned>(virtualKey) & 0xFF].load();
    return static_cast<short>(((state & 0x80) ? 0x8000 : 0) | (state & 1));
}

short GetAsyncKeyState(int virtualKey) {
    // Reads the same per-thread key state as GetKeyState.
    return GetKeyState(virtualKey);
}

BOOL MessageBeep(UINT type) {
    Driver().Beep(type);
    return TRUE;
}

BOOL Beep(DWORD frequencyHz, DWORD durationMs) {
    // Frequencies outside 37..32767 Hz are refused without any sound.
    if (frequencyHz < 37 || frequencyHz > 32767) return FALSE;
    Driver().Tone(frequencyHz, durationMs);
    return TRUE;
}

BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF key, BYTE alpha, DWORD flags) {
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        // Child windows are refused and keep their attributes.
        if (!record || (record->style & WS_CHILD)) return FALSE;
        if (flags & LWA_ALPHA) record->alpha = alpha;
        if (flags & LWA_COLORKEY) record->colourKey = key;
        // Alpha and colour key change only for the flags that are set, so earlier values stay. The
        // flags themselves are replaced as a whole.
        record->layeredFlags = flags;
    }
    Driver().StateChanged(hwnd);
    return TRUE;
}

BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* key, BYTE* alpha, DWORD* flags) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    if (!record) return FALSE;
    if (key) *key = record->colourKey;
    if (alpha) *alpha = record->alpha;
    if (flags) *flags = record->layeredFlags;
    return TRUE;
}
