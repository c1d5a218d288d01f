// MENU: a menu or popup menu, its items addressed by command id (positions where named so).
// A MENU made here is destroyed with it; one built on a handle is not.
#pragma once

#include "platform/winsys/menus.h"
#include "platform/winsys/win_defs.h"
#include "vostel/core/string.h"

class MENU {
public:
    MENU();  // a new popup menu
    explicit MENU(HMENU menu) : hMenu(menu) {}
    ~MENU();
    MENU(const MENU&) = delete;
    MENU& operator=(const MENU&) = delete;
    MENU(MENU&& other) noexcept : hMenu(other.hMenu), owned(other.owned) { other.owned = false; }

    // Before position pos (-1: at the end); 1 when added.
    int InsertItem(int pos, UINT id, const char* text);
    int InsertSeparator(int pos);
    void CheckMenuItem(UINT id, int check = 1);
    void EnableMenuItem(UINT id, int enable = 1);
    void DisableMenuItem(UINT id) { EnableMenuItem(id, 0); }
    void DeleteMenuItem(UINT id);
    STRING GetMenuItemText(UINT id) const;
    // The popup at pos, not owned by the returned object.
    MENU GetSubmenuFromPos(int pos) const;
    // Shows the menu at the screen point for owner; the chosen command id, 0 for none.
    UINT Popup(HWND owner, int x, int y) const;

    int GetItemCount() const;
    UINT GetItemId(int pos) const;
    int IsItemChecked(UINT id) const;
    int IsItemEnabled(UINT id) const;
    HMENU GetHandle() const { return hMenu; }

private:
    HMENU hMenu = nullptr;
    bool owned = false;
};
