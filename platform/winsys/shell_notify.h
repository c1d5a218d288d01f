// Icons in the notification area as state: each has its window, id, callback message, icon, tip
// and balloon. A driver shows them; automation reads them and clicks one (the callback message
// with the mouse message in lParam goes to its window, as a person's click would).
#pragma once

#include <string>
#include <vector>

#include "platform/winsys/win_defs.h"

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;
inline constexpr DWORD NIM_SETFOCUS = 3;
inline constexpr DWORD NIM_SETVERSION = 4;
inline constexpr UINT NIF_MESSAGE = 0x01;
inline constexpr UINT NIF_ICON = 0x02;
inline constexpr UINT NIF_TIP = 0x04;
inline constexpr UINT NIF_STATE = 0x08;
inline constexpr UINT NIF_INFO = 0x10;
inline constexpr DWORD NIIF_NONE = 0;
inline constexpr DWORD NIIF_INFO = 1;
inline constexpr DWORD NIIF_WARNING = 2;
inline constexpr DWORD NIIF_ERROR = 3;
// The callback's lParam when a person clicks the balloon.
inline constexpr UINT NIN_BALLOONUSERCLICK = 0x0405;

struct NOTIFYICONDATA {
    DWORD cbSize = sizeof(NOTIFYICONDATA);
    HWND hWnd = nullptr;
    UINT uID = 0;
    UINT uFlags = 0;
    UINT uCallbackMessage = 0;
    HICON hIcon = nullptr;
    char szTip[128] = {};
    DWORD dwState = 0;
    DWORD dwStateMask = 0;
    char szInfo[256] = {};
    UINT uTimeout = 0;  // also uVersion
    char szInfoTitle[64] = {};
    DWORD dwInfoFlags = 0;
};

// NIM_ADD fails for an icon that exists, NIM_MODIFY and NIM_DELETE for one that does not.
BOOL Shell_NotifyIcon(DWORD message, NOTIFYICONDATA* data);

namespace winsys {

struct NotifyIcon {
    HWND hwnd = nullptr;
    UINT id = 0;
    UINT callbackMessage = 0;
    HICON icon = nullptr;
    std::string tip;
    std::string balloonTitle;
    std::string balloonText;
    DWORD balloonFlags = 0;
};

std::vector<NotifyIcon> NotifyIcons();
// A person's click on the icon: callbackMessage(id, mouseMessage) posted to its window.
bool ClickNotifyIcon(HWND hwnd, UINT id, UINT mouseMessage);

}  // namespace winsys
