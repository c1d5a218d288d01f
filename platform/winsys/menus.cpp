// Menus as state and TrackPopupMenu as a modal pick from a list.

#include "platform/winsys/menus.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/winsys/common_questions.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/display_driver.h"
#include "platform/winsys/text_copy.h"

namespace winsys {
namespace {

// An item of a menu. Its flags keep the MF_* state bits; Insert strips MF_BYPOSITION, and a
// separator always keeps an empty text.
struct MenuItem {
    UINT flags = 0;
    // With MF_POPUP set, this is the table key of the inner menu, so FindLocked, Collect and
    // DestroyLocked follow it as an HMENU.
    UINT_PTR id = 0;  // or the popup's handle value
    std::string text;
};

// Every menu lives here, keyed by its handle value. The mutex guards both the map and next, and
// each helper named ...Locked expects the caller to hold it.
struct MenuTable {
    std::mutex mutex;
    std::map<std::uintptr_t, std::vector<MenuItem>> menus;
    std::uintptr_t next = 1;
};

// The table is allocated once and never deleted, so it is not destroyed at program exit.
MenuTable& Menus() {
    static auto* table = new MenuTable;
    return *table;
}

std::vector<MenuItem>* ItemsLocked(HMENU menu) {
    auto found = Menus().menus.find(reinterpret_cast<std::uintptr_t>(menu));
    return found == Menus().menus.end() ? nullptr : &found->second;
}

HMENU Make() {
    std::lock_guard<std::mutex> lock(Menus().mutex);
    // The counter is shifted left four bits and 0xB is set in the low bits: counter 1 gives 0x1B
    // and counter 2 gives 0x2B, so a handle is never null. Indexing the map creates the empty item
    // list that makes the handle a live menu.
    std::uintptr_t value = (Menus().next++ << 4) | 0xB;
    Menus().menus[value];
    return reinterpret_cast<HMENU>(value);
}

// The item a position or command names, searching popups for commands.
MenuItem* FindLocked(HMENU menu, UINT item, UINT flags, std::vector<MenuItem>** owner = nullptr,
                     std::size_t* index = nullptr) {
    // By position, only this menu's own items count. By command, the search is depth-first, so a
    // popup is searched before the items after it. Owner and index report the vector that really
    // holds the match, which may belong to a popup, so Take erases from the right list.
    std::vector<MenuItem>* items = ItemsLocked(menu);
    if (!items) return nullptr;
    if (flags & MF_BYPOSITION) {
        if (item >= items->size()) return nullptr;
        if (owner) *owner = items;
        if (index) *index = item;
        return &(*items)[item];
    }
    for (std::size_t i = 0; i < items->size(); ++i) {
        MenuItem& entry = (*items)[i];
        if (entry.flags & MF_POPUP) {
            // A popup whose handle is no longer in the table yields null here, and the search goes
            // on with the next item.
            if (MenuItem* inner = FindLocked(reinterpret_cast<HMENU>(entry.id), item, flags, owner, index))
                return inner;
        } else if (!(entry.flags & MF_SEPARATOR) && entry.id == item) {
            if (owner) *owner = items;
            if (index) *index = i;
            return &entry;
        }
    }
    return nullptr;
}

// The items are moved out and the entry erased before recursing, so no iterator into the map is
// held while nested popups are erased. A handle already gone simply returns.
void DestroyLocked(std::uintptr_t value) {
    auto found = Menus().menus.find(value);
    if (found == Menus().menus.end()) return;
    std::vector<MenuItem> items = std::move(found->second);
    Menus().menus.erase(found);
    for (const MenuItem& item : items) {
        if (item.flags & MF_POPUP) DestroyLocked(item.id);
    }
}

// A null at appends. A popup is accepted only if its handle is already a live menu, and a null
// text becomes empty.
BOOL Insert(HMENU menu, std::size_t* at, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    std::lock_guard<std::mutex> lock(Menus().mutex);
    std::vector<MenuItem>* items = ItemsLocked(menu);
    if (!items) return FALSE;
    if ((flags & MF_POPUP) && !ItemsLocked(reinterpret_cast<HMENU>(idOrPopup))) return FALSE;
    MenuItem item{flags & ~MF_BYPOSITION, idOrPopup, (flags & MF_SEPARATOR) || !text ? "" : text};
    // A position past the end clamps to an append: with 3 items, *at of 7 (or InsertMenu's -1)
    // gives place 3.
    std::size_t place = at ? std::min(*at, items->size()) : items->size();
    items->insert(items->begin() + static_cast<long>(place), item);
    return TRUE;
}

// Command entries of a popup for the pick list: "Popup/Item" for nested ones.
void Collect(HMENU menu, const std::string& prefix, std::vector<std::pair<std::string, UINT_PTR>>& out) {
    // The items are copied under the lock, and the lock is released before recursing, because
    // std::mutex is not recursive and each nested Collect locks again.
    std::vector<MenuItem> items;
    {
        std::lock_guard<std::mutex> lock(Menus().mutex);
        if (std::vector<MenuItem>* found = ItemsLocked(menu)) items = *found;
    }
    for (const MenuItem& item : items) {
        std::string text;
        // Every ampersand is dropped, so "&Open" inside "&File" is listed as "File/Open".
        for (char c : item.text) {
            if (c != '&') text += c;
        }
        if (item.flags & MF_SEPARATOR) continue;
        // Popups are walked whatever their own flags say, but grayed or disabled commands are left
        // out of the pick list.
        if (item.flags & MF_POPUP) {
            Collect(reinterpret_cast<HMENU>(item.id), prefix + text + "/", out);
        } else if (!(item.flags & (MF_GRAYED | MF_DISABLED))) {
            out.emplace_back(prefix + text, item.id);
        }
    }
}

// A selection change ends the popup with that entry's item data, which is the command id. Cancel
// ends it with 0.
INT_PTR PickProc(HWND popup, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg != WM_COMMAND) return FALSE;
    if (LOWORD(wParam) == kPopupMenuListId && HIWORD(wParam) == LBN_SELCHANGE) {
        LRESULT index = SendDlgItemMessage(popup, kPopupMenuListId, LB_GETCURSEL, 0, 0);
        // LB_GETCURSEL is negative when nothing is selected, which ends the popup with 0.
        EndDialog(popup, index >= 0 ? SendDlgItemMessage(popup, kPopupMenuListId, LB_GETITEMDATA,
                                                         static_cast<WPARAM>(index), 0)
                                    : 0);
        return TRUE;
    }
    if (LOWORD(wParam) == IDCANCEL) {
        EndDialog(popup, 0);
        return TRUE;
    }
    return FALSE;
}

}  // namespace
}  // namespace winsys

using namespace winsys;

HMENU CreateMenu() {
    return Make();
}

HMENU CreatePopupMenu() {
    return Make();
}

BOOL DestroyMenu(HMENU menu) {
    std::lock_guard<std::mutex> lock(Menus().mutex);
    if (!ItemsLocked(menu)) return FALSE;
    // The lock is already held, so the recursive helper is called directly.
    DestroyLocked(reinterpret_cast<std::uintptr_t>(menu));
    return TRUE;
}

BOOL IsMenu(HMENU menu) {
    std::lock_guard<std::mutex> lock(Menus().mutex);
    return ItemsLocked(menu) ? TRUE : FALSE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    return Insert(menu, nullptr, flags, idOrPopup, text);
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
    std::size_t at = position;
    // By command, the position is a command id. Its item must sit directly in this menu; otherwise
    // at becomes -1, which Insert clamps to an append. The lock is released before Insert takes it
    // again.
    if (!(flags & MF_BYPOSITION)) {
        std::lock_guard<std::mutex> lock(Menus().mutex);
        std::vector<MenuItem>* owner = nullptr;
        std::size_t index = 0;
        if (!FindLocked(menu, position, flags, &owner, &index) || owner != ItemsLocked(menu))
            at = static_cast<std::size_t>(-1);
        else
            at = index;
    }
    return Insert(menu, &at, flags, idOrPopup, text);
}

namespace {
BOOL Take(HMENU menu, UINT position, UINT flags, bool destroyPopup) {
    std::lock_guard<std::mutex> lock(Menus().mutex);
    std::vector<MenuItem>* owner = nullptr;
    std::size_t index = 0;
    MenuItem* item = FindLocked(menu, position, flags, &owner, &index);
    if (!item) return FALSE;
    // The item is copied before the erase, because erasing invalidates the pointer.
    MenuItem taken = *item;
    owner->erase(owner->begin() + static_cast<long>(index));
    // DeleteMenu destroys a popup together with its item; RemoveMenu leaves the popup a live menu
    // that the caller still holds.
    if (destroyPopup && (taken.flags & MF_POPUP)) DestroyLocked(taken.id);
    return TRUE;
}
}  // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
    return Take(menu, position, flags, true);
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
    return Take(menu, position, flags, false);
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::mutex> lock(Menus().mutex);
    MenuItem* entry = FindLocked(menu, item, flags);
    if (!entry) return 0xFFFFFFFF;
    // Only the MF_CHECKED bit of flags is applied. The return is 0 or MF_CHECKED (8).
    DWORD previous = entry->flags & MF_CHECKED;
    entry->flags = (entry->flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

BOOL EnableMenuItem(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::mutex> lock(Menus().mutex);
    MenuItem* entry = FindLocked(menu, item, flags);
    if (!entry) return -1;
    // Only the MF_GRAYED and MF_DISABLED bits are applied. The return is those previous bits, 0 to
    // 3.
    BOOL previous = static_cast<BOOL>(entry->flags & (MF_GRAYED | MF_DISABLED));
    entry->flags = (entry->flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int bufferSize, UINT flags) {
    std::lock_guard<std::mutex> lock(Menus().mutex);
    MenuItem* entry = FindLocked(menu, item, flags);
    if (!entry) return 0;
    // With no buffer or a non-positive size, the call only reports the text's length and copies
    // nothing.
    if (!buffer || bufferSize <= 0) return static_cast<int>(entry->text.size());
    return CopyText(entry->text, buffer, bufferSize);
}

HMENU GetSubMenu(HMENU menu, int position) {
    std::lock_guard<std::mutex> lock(Menus().mutex);
    std::vector<MenuItem>* items = ItemsLocked(menu);
    if (!items || position < 0 || static_cast<std::size_t>(position) >= items->size()) return nullptr;
    const MenuItem& item = (*items)[static_cast<std::size_t>(position)];
    return (item.flags & MF_POPUP) ? reinterpret_cast<HMENU>(item.id) : nullptr;
}

int GetMenuItemCount(HMENU menu) {
    std::lock_guard<std::mutex> lock(Menus().mutex);
    std::vector<MenuItem>* items = ItemsLocked(menu);
    return items ? static_cast<int>(items->size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position) {
    std::lock_guard<std::mutex> lock(Menus().mutex);
    std::vector<MenuItem>* items = ItemsLocked(menu);
    if (!items || position < 0 || static_cast<std::size_t>(position) >= items->size()) return 0xFFFFFFFF;
    const MenuItem& item = (*items)[static_cast<std::size_t>(position)];
    return (item.flags & MF_POPUP) ? 0xFFFFFFFF : static_cast<UINT>(item.id);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
    std::lock_guard<std::mutex> lock(Menus().mutex);
    MenuItem* entry = FindLocked(menu, item, flags);
    if (!entry) return 0xFFFFFFFF;
    // For a popup, the inner menu's item count is shifted into bits 8 and up: a popup with 3 items
    // returns its flags with MF_POPUP and 0x300 set.
    UINT state = entry->flags & ~MF_POPUP;
    if (entry->flags & MF_POPUP) {
        std::vector<MenuItem>* inner = ItemsLocked(reinterpret_cast<HMENU>(entry->id));
        state |= MF_POPUP | (static_cast<UINT>(inner ? inner->size() : 0) << 8);
    }
    return state;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
    // The popup is flattened into a pick list, and one path is chosen: the driver's native menu, a
    // report to NobodyToAnswer, or a modal list box.
    if (!IsMenu(menu)) return FALSE;
    std::vector<std::pair<std::string, UINT_PTR>> entries;
    Collect(menu, "", entries);
    std::string list;
    // The entries are joined with ", " only for the NobodyToAnswer report.
    for (const auto& entry : entries) list += (list.empty() ? "" : ", ") + entry.first;
    UINT_PTR chosen = 0;
    // A person at the screen gets the driver's own menu; automation gets the pick list.
    NativeAnswer native = OnlyAPersonAnswers("") ? Driver().TrackMenu(menu, POINT{x, y}, owner, &chosen)
                                                 : NativeAnswer::NotShown;
    // A shown native menu that ends in anything other than Chosen counts as nothing picked.
    if (native != NativeAnswer::NotShown) {
        if (native != NativeAnswer::Chosen) chosen = 0;
    } else if (!SomeoneToAnswer("")) {
        // With nobody to answer, the menu is reported and chosen stays 0.
        NobodyToAnswer("menu", owner ? GetWindowTextString(owner) : "", list, "nothing");
    } else {
        platform::DialogTemplate t;
        t.className = kPopupMenuClass;
        t.style = WS_POPUP | WS_BORDER | DS_SETFONT;
        t.hasFont = true;
        t.pointSize = 8;
        t.cx = 120;
        // The popup is 10 dialog units per entry plus 4, so 3 entries give a height of 34.
        t.cy = static_cast<int>(entries.size()) * 10 + 4;
        platform::DialogControl pick;
        pick.className = WC_LISTBOX;
        pick.id = kPopupMenuListId;
        pick.style = WS_VISIBLE | LBS_NOTIFY | WS_TABSTOP;
        pick.cx = 120, pick.cy = t.cy;
        t.controls.push_back(pick);
        // The entries go into the list when the popup is made, before anyone can pick.
        static thread_local std::vector<std::pair<std::string, UINT_PTR>>* t_entries = nullptr;
        // The entries reach the captureless dialog procedure through this thread-local pointer. It
        // is set only for the modal call.
        t_entries = &entries;
        INT_PTR result = DialogBoxIndirectParam(
            nullptr, &t, owner,
            [](HWND popup, UINT msg, WPARAM w, LPARAM l) -> INT_PTR {
                if (msg == WM_INITDIALOG && t_entries) {
                    for (const auto& entry : *t_entries) {
                        LRESULT at = SendDlgItemMessage(popup, kPopupMenuListId, LB_ADDSTRING, 0,
                                                        reinterpret_cast<LPARAM>(entry.first.c_str()));
                        SendDlgItemMessage(popup, kPopupMenuListId, LB_SETITEMDATA, static_cast<WPARAM>(at),
                                           static_cast<LPARAM>(entry.second));
                    }
                }
                return PickProc(popup, msg, w, l);
            },
            0);
        // Clearing the pointer keeps a later popup on this thread from reading a list that no
        // longer exists.
        t_entries = nullptr;
        // A result of 0 or less means nothing was picked, so a command id of 0 cannot be told
        // apart from no choice.
        chosen = result > 0 ? static_cast<UINT_PTR>(result) : 0;
    }
    // With TPM_RETURNCMD, the command id (0 when none) is returned and no message is posted.
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    // Otherwise the owner gets WM_COMMAND with the id cut to 16 bits in the low word, unless
    // TPM_NONOTIFY is set. TRUE is returned even when nothing was chosen.
    if (chosen && owner && !(flags & TPM_NONOTIFY))
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(chosen), 0), 0);
    return TRUE;
}
