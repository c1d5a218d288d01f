/*
 * Keeps one NOTIFYICONDATA for the notification-area icon and sends each change with
 * Shell_NotifyIcon. Apply tries a modify while the icon is shown and falls back to adding it with
 * everything stored so far, so each setter works whether or not the icon exists. Shown records the
 * outcome; Destroy and the destructor remove the icon.
 */
#include "vostel/ui/taskbaricon.h"

#include <cstring>

#include "platform/winsys/winsys.h"

namespace {
template <std::size_t N>
void CopyBounded(char (&target)[N], const char* text) {
    // strncpy leaves no terminator when the text fills the buffer, so the last character is set to
    // 0 and longer texts are cut.
    std::strncpy(target, text ? text : "", N - 1);
    target[N - 1] = 0;
}
}  // namespace

TASKBARICON::TASKBARICON(HWND owner, UINT id, UINT callbackMessage) {
    Data.hWnd = owner;
    Data.uID = id;
    Data.uCallbackMessage = callbackMessage;
}

TASKBARICON::~TASKBARICON() {
    Destroy();
}

int TASKBARICON::Apply(UINT flags) {
    // NIF_MESSAGE is always included so the owner keeps getting the callback message.
    Data.uFlags = flags | NIF_MESSAGE;
    if (Shown && Shell_NotifyIcon(NIM_MODIFY, &Data)) return 1;
    // Not there (yet, or any more): everything known so far goes in with the new icon.
    Data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | flags;
    Shown = Shell_NotifyIcon(NIM_ADD, &Data) != 0;
    return Shown ? 1 : 0;
}

int TASKBARICON::SetIcon(HICON icon) {
    Data.hIcon = icon;
    return Apply(NIF_ICON);
}

int TASKBARICON::SetTooltip(const char* text) {
    CopyBounded(Data.szTip, text);
    return Apply(NIF_TIP);
}

int TASKBARICON::SetBalloon(const char* title, const char* text, DWORD infoFlags) {
    CopyBounded(Data.szInfoTitle, title);
    CopyBounded(Data.szInfo, text);
    Data.dwInfoFlags = infoFlags;
    return Apply(NIF_INFO);
}

int TASKBARICON::RebuildIfNecessary() {
    if (Shown && Shell_NotifyIcon(NIM_MODIFY, &Data)) return 1;
    Shown = false;
    // Clearing Shown makes Apply skip the modify and add the icon again with its stored icon and
    // tooltip.
    return Apply(0);
}

void TASKBARICON::Destroy() {
    if (Shown) Shell_NotifyIcon(NIM_DELETE, &Data);
    Shown = false;
}
