// Menus as state: items with texts, ids, check and enabled flags, and popups inside popups.
// TrackPopupMenu shows a popup as a modal window of class "#32768" whose list a person (or
// automation) picks from; with nobody to answer it picks nothing.
#pragma once

#include "platform/winsys/win_defs.h"

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_BYCOMMAND = 0x0000;
inline constexpr UINT MF_ENABLED = 0x0000;
inline constexpr UINT MF_UNCHECKED = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_CHECKED = 0x0008;
inline constexpr UINT MF_POPUP = 0x0010;
inline constexpr UINT MF_BYPOSITION = 0x0400;
inline constexpr UINT MF_SEPARATOR = 0x0800;
inline constexpr UINT MF_DEFAULT = 0x1000;
inline constexpr UINT TPM_LEFTALIGN = 0x0000;
inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_NONOTIFY = 0x0080;
inline constexpr UINT TPM_RETURNCMD = 0x0100;
inline constexpr const char* kPopupMenuClass = "#32768";
inline constexpr int kPopupMenuListId = 1;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);  // with its popups
BOOL IsMenu(HMENU menu);
// idOrPopup: the command id, or the popup's HMENU with MF_POPUP.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text);  // before position
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);  // a popup goes with it
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);  // a popup stays alive
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);  // the previous MF_CHECKED bit, -1 when missing
BOOL EnableMenuItem(HMENU menu, UINT item,
                    UINT flags);  // the previous MF_GRAYED|MF_DISABLED bits, -1 when missing
int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int bufferSize, UINT flags);
HMENU GetSubMenu(HMENU menu, int position);
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int position);          // -1 for a popup or a missing item
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // MF_* bits (a popup: item count in bits 8-15)
// Items by command are found in popups too (by position only in the menu itself).
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);
