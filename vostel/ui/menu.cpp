/*
 * Wraps a Win32 menu handle. Each member first checks hMenu; when the handle is missing it returns
 * 0, an empty STRING, a null MENU or (UINT)-1, and otherwise calls the matching menu function.
 * Items are addressed by command id (MF_BYCOMMAND), except inserts, submenus and GetItemId, which
 * take positions. A default-made MENU owns its new popup and destroys it; a MENU made from a
 * handle, such as the one GetSubmenuFromPos returns, leaves the handle alone.
 */
#include "vostel/ui/menu.h"

#include <string>

#include "platform/winsys/winsys.h"

MENU::MENU() : hMenu(CreatePopupMenu()), owned(true) {}

MENU::~MENU() {
    // Only an owning object destroys the menu. A move clears owned on the source, so the handle is
    // destroyed once.
    if (owned && hMenu) DestroyMenu(hMenu);
}

int MENU::InsertItem(int pos, UINT id, const char* text) {
    if (!hMenu) return 0;
    // A negative pos appends. A null text becomes an empty label, so the item is still added.
    if (pos < 0) return AppendMenu(hMenu, MF_STRING, id, text ? text : "") ? 1 : 0;
    return InsertMenu(hMenu, static_cast<UINT>(pos), MF_BYPOSITION | MF_STRING, id, text ? text : "") ? 1 : 0;
}

int MENU::InsertSeparator(int pos) {
    if (!hMenu) return 0;
    if (pos < 0) return AppendMenu(hMenu, MF_SEPARATOR, 0, nullptr) ? 1 : 0;
    return InsertMenu(hMenu, static_cast<UINT>(pos), MF_BYPOSITION | MF_SEPARATOR, 0, nullptr) ? 1 : 0;
}

void MENU::CheckMenuItem(UINT id, int check) {
    if (hMenu) ::CheckMenuItem(hMenu, id, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
}

void MENU::EnableMenuItem(UINT id, int enable) {
    if (hMenu) ::EnableMenuItem(hMenu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void MENU::DeleteMenuItem(UINT id) {
    if (hMenu) DeleteMenu(hMenu, id, MF_BYCOMMAND);
}

STRING MENU::GetMenuItemText(UINT id) const {
    if (!hMenu) return STRING();
    char text[256] = {};
    // Texts longer than 255 characters are cut to fit the buffer. A result of 0 (no such id, or
    // empty text) gives an empty STRING.
    if (GetMenuString(hMenu, id, text, sizeof text, MF_BYCOMMAND) <= 0) return STRING();
    return STRING(text);
}

MENU MENU::GetSubmenuFromPos(int pos) const {
    // Built through the handle constructor, so the returned object never destroys the submenu.
    return MENU(hMenu ? GetSubMenu(hMenu, pos) : nullptr);
}

UINT MENU::Popup(HWND owner, int x, int y) const {
    if (!hMenu) return 0;
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND to owner. It
    // returns 0 when the menu is dismissed.
    return static_cast<UINT>(TrackPopupMenu(hMenu, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, owner, nullptr));
}

int MENU::GetItemCount() const {
    return hMenu ? GetMenuItemCount(hMenu) : 0;
}

UINT MENU::GetItemId(int pos) const {
    return hMenu ? GetMenuItemID(hMenu, pos) : static_cast<UINT>(-1);
}

int MENU::IsItemChecked(UINT id) const {
    // GetMenuState returns -1 for an unknown id. The same value is used for a missing handle, so
    // both cases read as not checked.
    const UINT state = hMenu ? GetMenuState(hMenu, id, MF_BYCOMMAND) : static_cast<UINT>(-1);
    return state != static_cast<UINT>(-1) && (state & MF_CHECKED) ? 1 : 0;
}

int MENU::IsItemEnabled(UINT id) const {
    const UINT state = hMenu ? GetMenuState(hMenu, id, MF_BYCOMMAND) : static_cast<UINT>(-1);
    // An item counts as enabled only when it is neither grayed nor disabled. An unknown id reads
    // as 0.
    return state != static_cast<UINT>(-1) && !(state & (MF_GRAYED | MF_DISABLED)) ? 1 : 0;
}
