// Notification-area icons as state.

#include "platform/winsys/shell_notify.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "platform/winsys/display_driver.h"
#include "platform/winsys/message_queue.h"
#include "platform/winsys/window.h"

namespace winsys {
namespace {

// The mutex is made with new and never deleted, so it stays usable during static destruction. Each
// function here that reads or changes the icon list holds it.
std::mutex& IconsMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

// Icons are kept in the order they were added and found by their (hwnd, id) pair. NIM_ADD refuses
// a pair that is already present, so each pair appears at most once.
std::vector<NotifyIcon>& Icons() {
    static auto* icons = new std::vector<NotifyIcon>;
    return *icons;
}

// The NOTIFYICONDATA char arrays may be full with no terminating zero. strnlen stops at size, so a
// 128-char szTip gives a 128-char string instead of reading past the array.
std::string Bounded(const char* text, std::size_t size) {
    return std::string(text, strnlen(text, size));
}

}  // namespace

// Returns a copy taken under the lock, so callers can read it while other threads add or remove
// icons.
std::vector<NotifyIcon> NotifyIcons() {
    std::lock_guard<std::mutex> lock(IconsMutex());
    return Icons();
}

// The callback is copied out and the lock released before posting, so PostMessage runs without the
// lock held. Returns false for an unknown icon, or for one whose callbackMessage is still 0
// because NIF_MESSAGE was never sent.
bool ClickNotifyIcon(HWND hwnd, UINT id, UINT mouseMessage) {
    UINT callback = 0;
    {
        std::lock_guard<std::mutex> lock(IconsMutex());
        auto found = std::find_if(Icons().begin(), Icons().end(),
                                  [&](const NotifyIcon& i) { return i.hwnd == hwnd && i.id == id; });
        if (found == Icons().end() || !found->callbackMessage) return false;
        callback = found->callbackMessage;
    }
    return PostMessage(hwnd, callback, id, static_cast<LPARAM>(mouseMessage)) != FALSE;
}

}  // namespace winsys

using namespace winsys;

namespace {
// NIM_ADD and NIM_MODIFY fall out of the switch to the flag copies below. NIM_DELETE,
// NIM_SETFOCUS, NIM_SETVERSION and unknown messages return before them.
BOOL ChangeIcons(DWORD message, NOTIFYICONDATA* data) {
    std::lock_guard<std::mutex> lock(IconsMutex());
    auto& icons = Icons();
    auto found = std::find_if(icons.begin(), icons.end(),
                              [&](const NotifyIcon& i) { return i.hwnd == data->hWnd && i.id == data->uID; });
    switch (message) {
        case NIM_ADD:
            if (found != icons.end() || !IsWindow(data->hWnd)) return FALSE;
            icons.emplace_back();
            icons.back().hwnd = data->hWnd;
            icons.back().id = data->uID;
            // emplace_back may reallocate, so the iterator from find_if is reset to the new last
            // element.
            found = icons.end() - 1;
            break;
        case NIM_MODIFY:
            if (found == icons.end()) return FALSE;
            break;
        case NIM_DELETE:
            if (found == icons.end()) return FALSE;
            icons.erase(found);
            return TRUE;
        case NIM_SETFOCUS:
        case NIM_SETVERSION:
            // These store nothing; they only report whether the icon exists.
            return found != icons.end();
        default:
            return FALSE;
    }
    // Only fields whose NIF_ flag is set are copied. NIF_STATE and the dwState fields are not
    // stored.
    if (data->uFlags & NIF_MESSAGE) found->callbackMessage = data->uCallbackMessage;
    if (data->uFlags & NIF_ICON) found->icon = data->hIcon;
    if (data->uFlags & NIF_TIP) found->tip = Bounded(data->szTip, sizeof data->szTip);
    // NIF_INFO replaces title, text and flags together, so an empty szInfo clears the balloon
    // text.
    if (data->uFlags & NIF_INFO) {
        found->balloonTitle = Bounded(data->szInfoTitle, sizeof data->szInfoTitle);
        found->balloonText = Bounded(data->szInfo, sizeof data->szInfo);
        found->balloonFlags = data->dwInfoFlags;
    }
    return TRUE;
}
}  // namespace

BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data) {
    if (!data) return FALSE;
    BOOL done = ChangeIcons(message, data);
    // The driver hears only of a successful add, modify or delete. Its last argument is true only
    // when an add or modify carried NIF_INFO.
    bool changes = message == NIM_ADD || message == NIM_MODIFY || message == NIM_DELETE;
    if (done && changes)
        Driver().NotifyIconChanged(data->hWnd, data->uID, message != NIM_DELETE && (data->uFlags & NIF_INFO));
    return done;
}
