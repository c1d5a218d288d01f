// TASKBARICON: the program's icon in the notification area, with its tooltip and balloon; its
// owner window gets the callback message. Removed with the object.
#pragma once

#include "platform/winsys/shell_notify.h"
#include "platform/winsys/win_defs.h"

class TASKBARICON {
public:
    TASKBARICON(HWND owner, UINT id, UINT callbackMessage);
    ~TASKBARICON();
    TASKBARICON(const TASKBARICON&) = delete;
    TASKBARICON& operator=(const TASKBARICON&) = delete;

    // Each shows the icon (adding it when it is not there yet); 1 when done.
    int SetIcon(HICON icon);
    int SetTooltip(const char* text);
    // infoFlags: NIIF_INFO, NIIF_WARNING, NIIF_ERROR.
    int SetBalloon(const char* title, const char* text, DWORD infoFlags = NIIF_INFO);
    // Adds the icon again when the notification area lost it (restarted); 1 when it is there.
    int RebuildIfNecessary();
    int IsUpAndRunning() const { return Shown ? 1 : 0; }
    void Destroy();

private:
    int Apply(UINT flags);

    NOTIFYICONDATA Data;
    bool Shown = false;
};
