// The tree of windows: parents and children in z-order (creation order: a dialog's first control
// comes first), owners of top-level windows, and the walks over them.

#include <algorithm>

#include "platform/process.h"
#include "platform/winsys/model.h"
#include "platform/winsys/report.h"
#include "platform/winsys/window.h"

namespace winsys {
namespace {

// Top-level windows in creation order.
std::vector<HWND> TopLevelsLocked(DWORD threadId = 0) {
    // LiveRecords comes in slot order, and sorting by generation turns it into creation order.
    std::vector<WindowRecord*> records = LiveRecords();
    std::sort(records.begin(), records.end(),
              [](const WindowRecord* a, const WindowRecord* b) { return a->generation < b->generation; });
    std::vector<HWND> out;
    for (WindowRecord* record : records) {
        if (record->style & WS_CHILD) continue;
        // A threadId of 0 means windows of every thread.
        if (threadId && record->threadId != threadId) continue;
        out.push_back(record->self);
    }
    return out;
}

// Depth first and pre-order: each child is followed by all of its descendants before its next
// sibling.
void CollectDescendants(HWND hwnd, std::vector<HWND>& out) {
    WindowRecord* record = Lookup(hwnd);
    if (!record) return;
    for (HWND child : record->children) {
        out.push_back(child);
        CollectDescendants(child, out);
    }
}

}  // namespace
}  // namespace winsys

using namespace winsys;

BOOL IsWindow(HWND hwnd) {
    ModelLock lock(ModelMutex());
    return Lookup(hwnd) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    if (!record) return nullptr;
    // For a child this returns the parent, and for a top-level window it returns the owner.
    return (record->style & WS_CHILD) ? record->parent : record->owner;
}

HWND SetParent(HWND child, HWND newParent) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(child);
    WindowRecord* parent = newParent ? Lookup(newParent) : nullptr;
    if (!record || (newParent && !parent)) {
        // Reports whichever handle failed: the child if it is unknown, otherwise the new parent.
        Report(ReportKind::Fault, "SetParent: " + HandleTextLocked(record ? newParent : child));
        return nullptr;
    }
    // Walks up from the new parent through the chain of children. If it meets the window being
    // moved, the move would make a cycle and is refused.
    for (WindowRecord* up = parent; up; up = (up->style & WS_CHILD) ? Lookup(up->parent) : nullptr) {
        if (up->self == child) {
            Report(ReportKind::Fault,
                   "SetParent: " + HandleTextLocked(child) + " cannot become its own descendant");
            return nullptr;
        }
    }
    // The stored parent field is returned, which is null for a top-level window.
    HWND old = record->parent;
    if (WindowRecord* oldParent = Lookup(old)) {
        auto& siblings = oldParent->children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), child), siblings.end());
    }
    if (parent) {
        record->parent = newParent;
        // Becoming a child sets WS_CHILD and clears WS_POPUP. No messages are sent and the stored
        // rect is kept, so it is now read relative to the new parent's client area.
        record->style |= WS_CHILD;
        record->style &= ~WS_POPUP;
        parent->children.push_back(child);
    } else {
        record->parent = nullptr;
        // With a null parent the window becomes top-level, and its owner is left as it was.
        record->style &= ~WS_CHILD;
    }
    return old;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    if (!record) return nullptr;
    switch (flags) {
        case GA_PARENT:
            return (record->style & WS_CHILD) ? record->parent : nullptr;
        case GA_ROOT:
            return TopLevelLocked(hwnd);
        // Goes from the root up through the owners of top-level windows, and stops at the first
        // window whose owner is missing or dead.
        case GA_ROOTOWNER: {
            HWND root = TopLevelLocked(hwnd);
            while (WindowRecord* top = Lookup(root)) {
                if (!top->owner || !Lookup(top->owner)) break;
                root = TopLevelLocked(top->owner);
            }
            return root;
        }
        default:
            return nullptr;
    }
}

HWND GetWindow(HWND hwnd, UINT cmd) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    if (!record) return nullptr;
    // Children have no owner here.
    if (cmd == GW_OWNER) return (record->style & WS_CHILD) ? nullptr : record->owner;
    if (cmd == GW_CHILD) return record->children.empty() ? nullptr : record->children.front();
    std::vector<HWND> siblings;
    if (record->style & WS_CHILD) {
        if (WindowRecord* parent = Lookup(record->parent)) siblings = parent->children;
    } else {
        // The siblings of a top-level window are all top-level windows of every thread, in
        // creation order.
        siblings = TopLevelsLocked();
    }
    auto at = std::find(siblings.begin(), siblings.end(), hwnd);
    if (at == siblings.end()) return nullptr;
    switch (cmd) {
        case GW_HWNDFIRST:
            return siblings.front();
        case GW_HWNDLAST:
            return siblings.back();
        case GW_HWNDNEXT:
            return at + 1 == siblings.end() ? nullptr : *(at + 1);
        case GW_HWNDPREV:
            return at == siblings.begin() ? nullptr : *(at - 1);
        default:
            return nullptr;
    }
}

// With no window given, the first top-level window ever created that is still alive is returned.
HWND GetTopWindow(HWND hwnd) {
    if (hwnd) return GetWindow(hwnd, GW_CHILD);
    ModelLock lock(ModelMutex());
    std::vector<HWND> tops = TopLevelsLocked();
    return tops.empty() ? nullptr : tops.front();
}

BOOL IsChild(HWND parent, HWND hwnd) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    // TRUE only when parent is reached through a chain of child windows. A window is not its own
    // child, and owned windows are not children.
    while (record && (record->style & WS_CHILD)) {
        if (record->parent == parent) return TRUE;
        record = Lookup(record->parent);
    }
    return FALSE;
}

HWND GetDlgItem(HWND dialog, int id) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(dialog);
    if (!record) return nullptr;
    // Only direct children are searched, and the first one whose id matches wins.
    for (HWND child : record->children) {
        WindowRecord* item = Lookup(child);
        if (item && static_cast<int>(item->id) == id) return child;
    }
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    // Top-level windows and unknown handles give 0.
    return record && (record->style & WS_CHILD) ? static_cast<int>(record->id) : 0;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    std::vector<HWND> all;
    {
        // The list is taken under the lock and the callbacks run without it, so a callback may
        // create or destroy windows. Windows destroyed in the meantime are skipped. A null parent
        // lists the top-level windows instead.
        ModelLock lock(ModelMutex());
        if (parent) {
            CollectDescendants(parent, all);
        } else {
            all = TopLevelsLocked();
        }
    }
    for (HWND hwnd : all) {
        if (!IsWindow(hwnd)) continue;
        // A callback that returns FALSE stops the walk, and this then returns FALSE.
        if (!proc(hwnd, lParam)) return FALSE;
    }
    return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
    return EnumChildWindows(nullptr, proc, lParam);
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
    if (!proc) return FALSE;
    std::vector<HWND> tops;
    {
        ModelLock lock(ModelMutex());
        tops = TopLevelsLocked(threadId);
    }
    for (HWND hwnd : tops) {
        if (IsWindow(hwnd) && !proc(hwnd, lParam)) return FALSE;
    }
    return TRUE;
}

// Only top-level windows are searched, and the first match in creation order wins. A null class or
// name matches anything, an unknown class matches nothing, and the text must match exactly.
HWND FindWindow(LPCSTR className, LPCSTR windowName) {
    EnsureBuiltinClasses();
    ModelLock lock(ModelMutex());
    std::shared_ptr<const ClassRecord> cls = className ? FindClass(className) : nullptr;
    if (className && !cls) return nullptr;
    for (HWND hwnd : TopLevelsLocked()) {
        WindowRecord* record = Lookup(hwnd);
        if (cls && record->cls != cls) continue;
        if (windowName && record->text != windowName) continue;
        return hwnd;
    }
    return nullptr;
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* processId) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    // Any live window reports the current process id. An unknown handle gives 0 for both the
    // process and the thread.
    if (processId) *processId = record ? static_cast<DWORD>(platform::ProcessId()) : 0;
    return record ? record->threadId : 0;
}

DWORD GetCurrentThreadId() {
    return platform::ThreadId();
}
