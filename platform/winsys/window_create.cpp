// Creating and destroying windows, with the messages the original sends on the way:
// WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE (and showing when WS_VISIBLE) on creation;
// WM_DESTROY parent first and WM_NCDESTROY children first on destruction.

#include <algorithm>

#include "platform/winsys/message_queue.h"
#include "platform/winsys/model.h"
#include "platform/winsys/report.h"
#include "platform/winsys/thread_queue.h"
#include "platform/winsys/window.h"

namespace winsys {
namespace {

void SendDestroy(HWND hwnd) {
    CallProcedure(hwnd, WM_DESTROY, 0, 0);
    std::vector<HWND> children;
    {
        ModelLock lock(ModelMutex());
        // The children are copied under the lock and the lock is let go before any procedure runs,
        // so a WM_DESTROY handler that adds or removes children cannot disturb this loop.
        if (WindowRecord* record = Lookup(hwnd)) children = record->children;
    }
    for (HWND child : children) {
        {
            ModelLock lock(ModelMutex());
            WindowRecord* record = Lookup(child);
            // A child that a handler has already destroyed no longer resolves and is skipped.
            if (!record) continue;
            // Marking the child as destroying before it gets WM_DESTROY makes a DestroyWindow call
            // on it from any handler return TRUE at once, so no second teardown starts.
            record->destroying = true;
        }
        SendDestroy(child);
    }
}

// Recurses into the children before handling hwnd itself, so WM_NCDESTROY and the release of each
// record run leaf first. Each parent is therefore still alive when its children unlink themselves
// from it.
void SendNcDestroy(HWND hwnd, ThreadQueue& queue) {
    std::vector<HWND> children;
    {
        ModelLock lock(ModelMutex());
        if (WindowRecord* record = Lookup(hwnd)) children = record->children;
    }
    for (HWND child : children) SendNcDestroy(child, queue);
    // A window released earlier in this walk, for example by a handler, gets no second
    // WM_NCDESTROY.
    if (!IsWindow(hwnd)) return;
    CallProcedure(hwnd, WM_NCDESTROY, 0, 0);
    {
        // Timers are kept under the queue's own mutex, not the model lock. Removing this window's
        // timers here means none fires with its handle once it is gone.
        std::lock_guard<std::mutex> lock(queue.mutex);
        queue.timers.erase(std::remove_if(queue.timers.begin(), queue.timers.end(),
                                          [&](const Timer& t) { return t.hwnd == hwnd; }),
                           queue.timers.end());
    }
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) return;
        if (WindowRecord* parent = Lookup(record->parent)) {
            auto& siblings = parent->children;
            siblings.erase(std::remove(siblings.begin(), siblings.end(), hwnd), siblings.end());
        }
        // From here Lookup returns null for hwnd, and IsWindow returns FALSE for it.
        ReleaseRecord(*record);
    }
    // Focus and activation are cleared without WM_KILLFOCUS or WM_ACTIVATE, so GetFocus and
    // GetActiveWindow never hand out the released handle.
    if (queue.focus.load() == hwnd) queue.focus.store(nullptr);
    if (queue.active.load() == hwnd) queue.active.store(nullptr);
    ForgetDrawing(hwnd);
    Driver().WindowDestroyed(hwnd);
}

}  // namespace
}  // namespace winsys

using namespace winsys;

// Checks the class and the parent and fills in the record under the model lock. The lock is then
// let go, and the creation messages go out in this order: WM_NCCREATE, WM_CREATE, the driver
// notice, WM_SIZE, WM_MOVE and an optional show. Any of these handlers may destroy the window, so
// the code checks IsWindow between the steps.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    EnsureBuiltinClasses();
    std::shared_ptr<ThreadQueue> me = CurrentQueue();
    HWND hwnd = nullptr;
    // An integer atom becomes "#" followed by its number, so atom 5 looks up the class "#5". A
    // null class pointer looks up the empty name.
    std::string name =
        className ? (IS_INTRESOURCE(className) ? "#" + std::to_string(reinterpret_cast<ULONG_PTR>(className))
                                               : className)
                  : "";
    {
        ModelLock lock(ModelMutex());
        std::shared_ptr<const ClassRecord> cls = FindClass(name);
        if (!cls) {
            Report(ReportKind::Fault, "CreateWindowEx: unknown window class \"" + name + "\"");
            return nullptr;
        }
        WindowRecord* parentRecord = parent ? Lookup(parent) : nullptr;
        if (parent && !parentRecord) {
            Report(ReportKind::Fault,
                   "CreateWindowEx \"" + name + "\": the parent is " + HandleTextLocked(parent));
            return nullptr;
        }
        // Only a child must have a parent. A top-level window may pass null.
        if ((style & WS_CHILD) && !parentRecord) {
            Report(ReportKind::Fault, "CreateWindowEx \"" + name + "\": a child window needs a parent");
            return nullptr;
        }
        bool child = (style & WS_CHILD) != 0;
        // The comma operator puts y under the same test as x. A top-level window at CW_USEDEFAULT
        // goes to (100, 100) and a child to (0, 0); any y that was passed is overwritten. The
        // width line works the same way, giving 400 by 300 for a top-level window and 0 by 0 for a
        // child.
        if (x == CW_USEDEFAULT) x = child ? 0 : 100, y = child ? 0 : 100;
        if (width == CW_USEDEFAULT) width = child ? 0 : 400, height = child ? 0 : 300;
        WindowRecord& record = AllocateRecord();
        record.cls = cls;
        record.proc.store(cls->proc);
        record.queue = me;
        record.threadId = me->threadId;
        // WS_VISIBLE is held back from the stored style. ShowWindow sets it after the creation
        // messages, so the usual show messages are sent.
        record.style = style & ~WS_VISIBLE;
        record.exStyle = exStyle;
        record.instance = instance;
        record.text = windowName && !IS_INTRESOURCE(windowName) ? windowName : "";
        // A negative width or height becomes zero, so the rectangle is never inverted.
        record.rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
        record.extra.assign(static_cast<std::size_t>(cls->cbWndExtra), 0);
        if (cls->builtin == BuiltinClass::Dialog) record.dialog = std::make_unique<DialogState>();
        if (child) {
            record.parent = parent;
            // For a child, the menu argument carries the control id.
            record.id = static_cast<LONG_PTR>(reinterpret_cast<ULONG_PTR>(menu));
            parentRecord->children.push_back(record.self);
        } else if (parentRecord) {
            // An owner is always a top-level window. If a child is passed as the parent of a
            // top-level window, the top-level window above that child becomes the owner.
            record.owner = TopLevelLocked(parent);
        }
        hwnd = record.self;
    }
    CREATESTRUCT cs;
    cs.lpCreateParams = param;
    cs.hInstance = instance;
    cs.hMenu = menu;
    cs.hwndParent = parent;
    cs.x = x, cs.y = y, cs.cx = width, cs.cy = height;
    cs.style = static_cast<LONG>(style);
    cs.lpszName = windowName;
    cs.lpszClass = className;
    cs.dwExStyle = exStyle;
    // If WM_NCCREATE returns 0, creation fails and the half-made window is destroyed.
    if (!CallProcedure(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    // A WM_CREATE result of -1 fails creation, and so does a window destroyed during WM_NCCREATE.
    // DestroyWindow is called only if the window still exists.
    if (!IsWindow(hwnd) || CallProcedure(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (IsWindow(hwnd)) DestroyWindow(hwnd);
        return nullptr;
    }
    WindowInfo info;
    RECT client;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) return nullptr;
        info.hwnd = hwnd;
        info.parent = record->parent;
        info.owner = record->owner;
        info.className = record->cls->name;
        info.text = record->text;
        info.style = record->style;
        info.exStyle = record->exStyle;
        info.id = static_cast<int>(record->id);
        info.screenRect = ScreenRectLocked(*record);
        client = ClientRectLocked(*record);
    }
    Driver().WindowCreated(info);
    // WM_SIZE carries the client size after the frame insets are taken off: width in the low word,
    // height in the high word, each cut to 16 bits.
    CallProcedure(hwnd, WM_SIZE, SIZE_RESTORED,
                  MAKELPARAM(static_cast<WORD>(client.right), static_cast<WORD>(client.bottom)));
    // WM_MOVE carries x and y after the default substitution, not screen coordinates.
    CallProcedure(hwnd, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
    // A child is shown with SW_SHOWNA, so creating a visible child does not change activation. A
    // top-level window is shown with SW_SHOW, which activates it.
    if ((style & WS_VISIBLE) && IsWindow(hwnd)) ShowWindow(hwnd, (style & WS_CHILD) ? SW_SHOWNA : SW_SHOW);
    return IsWindow(hwnd) ? hwnd : nullptr;
}

// Works only on the owning thread. Owned windows go first, then the window is taken out of focus,
// visibility and activation. After that come WM_DESTROY from the parent down and WM_NCDESTROY from
// the children up.
BOOL DestroyWindow(HWND hwnd) {
    std::vector<HWND> owned;
    std::shared_ptr<ThreadQueue> queue;
    HWND owner = nullptr;
    bool visible = false;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) {
            Report(ReportKind::Fault, "DestroyWindow: " + HandleTextLocked(hwnd));
            return FALSE;
        }
        if (record->threadId != GetCurrentThreadId()) {
            Report(ReportKind::Fault, "DestroyWindow: " + HandleTextLocked(hwnd) + " belongs to thread " +
                                          std::to_string(record->threadId) + ", not to the caller");
            return FALSE;
        }
        // This call is reentrant: a window already being destroyed returns TRUE without doing
        // anything more.
        if (record->destroying) return TRUE;
        record->destroying = true;
        queue = record->queue;
        owner = record->owner;
        visible = (record->style & WS_VISIBLE) != 0;
        // Owned windows are gathered under the lock and destroyed after it is let go, each through
        // a full DestroyWindow of its own.
        for (WindowRecord* other : LiveRecords()) {
            if (other->owner == hwnd && !other->destroying) owned.push_back(other->self);
        }
    }
    for (HWND window : owned) DestroyWindow(window);
    HWND focus = queue->focus.load();
    if (focus && (focus == hwnd || IsChild(hwnd, focus))) SetFocus(nullptr);
    // A visible window is hidden with only the WINDOWPOS pair and a driver notice. No
    // WM_SHOWWINDOW is sent.
    if (visible) {
        WINDOWPOS pos{hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER};
        CallProcedure(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
        {
            ModelLock lock(ModelMutex());
            if (WindowRecord* record = Lookup(hwnd)) record->style &= ~WS_VISIBLE;
        }
        CallProcedure(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
        Driver().WindowShown(hwnd, false);
    }
    if (queue->active.load() == hwnd) {
        queue->active.store(nullptr);
        // Activation passes to the owner only if the owner is still alive, enabled and visible.
        // Otherwise no window on this thread stays active.
        if (owner && IsWindow(owner) && IsWindowEnabled(owner) && IsWindowVisible(owner))
            SetActiveWindow(owner);
    }
    SendDestroy(hwnd);
    SendNcDestroy(hwnd, *queue);
    return TRUE;
}
