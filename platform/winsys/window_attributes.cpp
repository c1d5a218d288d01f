// A window's long values (style, id, user data, procedure, extra bytes, a dialog's DWLP_*) and
// its text.

#include <cstring>

#include "platform/winsys/message_queue.h"
#include "platform/winsys/model.h"
#include "platform/winsys/report.h"
#include "platform/winsys/text_copy.h"
#include "platform/winsys/thread_queue.h"
#include "platform/winsys/window.h"

namespace winsys {
namespace {

// The read succeeds only when all sizeof(LONG_PTR) bytes lie inside the window's extra storage;
// with 16 bytes and 8-byte values, offset 8 is accepted while offset 9 and any negative offset
// fail with ok false and a result of 0.
LONG_PTR ReadExtra(WindowRecord& record, int index, bool* ok) {
    LONG_PTR value = 0;
    if (index < 0 || static_cast<std::size_t>(index) + sizeof value > record.extra.size()) {
        *ok = false;
        return 0;
    }
    std::memcpy(&value, record.extra.data() + index, sizeof value);
    *ok = true;
    return value;
}

// No bounds check is made here, so callers must first have had ReadExtra accept the same offset,
// as SetWindowLongPtr does.
void WriteExtra(WindowRecord& record, int index, LONG_PTR value) {
    std::memcpy(record.extra.data() + index, &value, sizeof value);
}

// SetStyle runs on the window's own thread and returns the old style word, or 0 when the window is
// gone. The model lock is held only while reading and writing, never around the two procedure
// calls, so a procedure can call back into the model.
LONG_PTR SetStyle(HWND hwnd, int index, LONG_PTR value) {
    STYLESTRUCT change;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) return 0;
        change.styleOld = index == GWL_STYLE ? record->style : record->exStyle;
    }
    // The procedure receives a pointer to change, so any edit it makes to styleNew during
    // WM_STYLECHANGING is the value that gets stored.
    change.styleNew = static_cast<DWORD>(value);
    CallProcedure(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    {
        ModelLock lock(ModelMutex());
        // The window is looked up again because the procedure may have destroyed it during
        // WM_STYLECHANGING; in that case nothing is stored and no WM_STYLECHANGED is sent.
        WindowRecord* record = Lookup(hwnd);
        if (!record) return 0;
        DWORD& place = index == GWL_STYLE ? record->style : record->exStyle;
        if (index == GWL_STYLE) {  // the tree decides WS_CHILD, not the style word
            // For example, a child window given a style without WS_CHILD keeps WS_CHILD, and a
            // top-level window cannot gain WS_CHILD through this path.
            change.styleNew = (change.styleNew & ~WS_CHILD) | (record->style & WS_CHILD);
        }
        place = change.styleNew;
    }
    CallProcedure(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
    Driver().StateChanged(hwnd);
    return static_cast<LONG_PTR>(change.styleOld);
}

}  // namespace
}  // namespace winsys

using namespace winsys;

// This is a plain read under the model lock with no message sent, so any thread may call it; a
// stale handle reports a fault and returns 0.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    if (!record) {
        Report(ReportKind::Fault, "GetWindowLongPtr: " + HandleTextLocked(hwnd));
        return 0;
    }
    switch (index) {
        case GWL_STYLE:
            return static_cast<LONG_PTR>(record->style);
        case GWL_EXSTYLE:
            return static_cast<LONG_PTR>(record->exStyle);
        case GWLP_ID:
            return record->id;
        case GWLP_USERDATA:
            return record->userData;
        case GWLP_WNDPROC:
            return reinterpret_cast<LONG_PTR>(record->proc.load());
        case GWLP_HINSTANCE:
            return reinterpret_cast<LONG_PTR>(record->instance);
        case GWLP_HWNDPARENT:
            return reinterpret_cast<LONG_PTR>((record->style & WS_CHILD) ? record->parent : record->owner);
        // An index that matches none of the named cases, negative ones included, is treated as an
        // offset into the extra bytes, where an out-of-range offset reports a fault and yields 0.
        default: {
            bool ok = false;
            LONG_PTR value = ReadExtra(*record, index, &ok);
            if (!ok)
                Report(ReportKind::Fault, "GetWindowLongPtr: no place " + std::to_string(index) + " in " +
                                              HandleTextLocked(hwnd));
            return value;
        }
    }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    // Style changes must send WM_STYLECHANGING and WM_STYLECHANGED on the owner thread, so they
    // run through RunOnOwner; ok comes back false when the window or its thread is gone.
    if (index == GWL_STYLE || index == GWL_EXSTYLE) {
        bool ok = false;
        LONG_PTR old = RunOnOwner(
            hwnd, [&] { return SetStyle(hwnd, index, value); }, &ok);
        if (!ok) Report(ReportKind::Fault, "SetWindowLongPtr: " + HandleText(hwnd));
        return old;
    }
    // Every other index is changed directly under the model lock, from any thread, with no message
    // sent.
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    if (!record) {
        Report(ReportKind::Fault, "SetWindowLongPtr: " + HandleTextLocked(hwnd));
        return 0;
    }
    LONG_PTR old = 0;
    switch (index) {
        case GWLP_ID:
            old = record->id;
            record->id = value;
            return old;
        case GWLP_USERDATA:
            old = record->userData;
            record->userData = value;
            return old;
        case GWLP_WNDPROC:
            // The atomic exchange returns the previous procedure, which a subclassing caller keeps
            // so it can pass messages on through CallWindowProc.
            return reinterpret_cast<LONG_PTR>(record->proc.exchange(reinterpret_cast<WNDPROC>(value)));
        case GWLP_HINSTANCE:
            old = reinterpret_cast<LONG_PTR>(record->instance);
            record->instance = reinterpret_cast<HINSTANCE>(value);
            return old;
        case GWLP_HWNDPARENT:
            // For a child window this request is ignored and returns 0, because its parent comes
            // from the tree and not from this slot.
            if (record->style & WS_CHILD) return 0;
            old = reinterpret_cast<LONG_PTR>(record->owner);
            record->owner = reinterpret_cast<HWND>(value);
            return old;
        default: {
            bool ok = false;
            // The read both checks the offset and captures the old value that is returned after
            // the write.
            old = ReadExtra(*record, index, &ok);
            if (!ok) {
                Report(ReportKind::Fault, "SetWindowLongPtr: no place " + std::to_string(index) + " in " +
                                              HandleTextLocked(hwnd));
                return 0;
            }
            WriteExtra(*record, index, value);
            return old;
        }
    }
}

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
    if (!IsWindow(hwnd)) {
        Report(ReportKind::Fault, "SetWindowText: " + HandleText(hwnd));
        return FALSE;
    }
    // A null text is sent as an empty string, and any nonzero WM_SETTEXT result becomes TRUE.
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

namespace {
// OwnThread copies the stored caption under the lock, so a caller on another thread works from a
// snapshot; it returns false both for a foreign thread and for a window that vanished after the
// IsWindow check.
bool OwnThread(HWND hwnd, std::string* stored) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    if (!record) return false;
    *stored = record->text;
    return record->threadId == GetCurrentThreadId();
}
}  // namespace

int GetWindowText(HWND hwnd, LPSTR buffer, int bufferSize) {
    std::string stored;
    // Unlike SetWindowText, a stale handle here reports nothing; the buffer is only emptied.
    if (!IsWindow(hwnd)) {
        if (buffer && bufferSize > 0) buffer[0] = 0;
        return 0;
    }
    // On the owner thread, WM_GETTEXT is sent so that a class or subclass procedure decides what
    // text is returned.
    if (OwnThread(hwnd, &stored)) {
        return static_cast<int>(
            SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(bufferSize), reinterpret_cast<LPARAM>(buffer)));
    }
    // CopyText writes at most bufferSize - 1 bytes, never cuts a UTF-8 character in half and
    // always terminates the buffer.
    return CopyText(stored, buffer, bufferSize);
}

int GetWindowTextLength(HWND hwnd) {
    std::string stored;
    if (!IsWindow(hwnd)) return 0;
    if (OwnThread(hwnd, &stored)) return static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0));
    return static_cast<int>(stored.size());
}

// The length is measured first and the text fetched second, so a text of length 5 gets a 6-byte
// buffer; if the text grew in between, the result is cut to the first measured length.
std::string GetWindowTextString(HWND hwnd) {
    int length = GetWindowTextLength(hwnd);
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    int copied = GetWindowText(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(copied));
    return text;
}
