// The ComboBox class: simple, drop-down (an edit field over a list) and drop-down list (a choice
// only). A click on the field opens the list (CBN_DROPDOWN), a click on an entry picks it
// (CBN_SELENDOK, CBN_CLOSEUP, CBN_SELCHANGE); CB_SETCURSEL changes the choice silently.

#include "platform/winsys/item_list.h"
#include "platform/winsys/text_copy.h"

namespace winsys {
namespace {

// Implements the combo box window procedure over a per-window ComboState that keeps the item list,
// the chosen index, the open flag and edit-field details. The window text mirrors the chosen item
// through Choose. Clicks, keys and characters either open or close the list through SetDropped or
// pick an entry through Picked, and each of these notifies the parent. CB_ list messages in the
// contiguous CB_GETEDITSEL..CB_SETDROPPEDWIDTH range run inside a single state update in
// OnListMessage. Driver().TextChanged is called afterwards for those that can change the shown
// text. Typing into the editable field goes through TypeInField, which drops the choice because
// the text no longer matches an item.
struct ComboState : ControlState {
    ItemList items;
    int current = -1;
    bool dropped = false;
    bool editSelectedAll = false;
    // The typing limit in bytes; CB_LIMITTEXT with 0 restores this largest value.
    std::size_t limit = 0x7FFFFFFE;
    // A copy of the window style taken at creation, so helpers running inside WithState need no
    // model lookup.
    DWORD style = 0;
    std::vector<std::string> Items() const override { return items.Texts(); }
    std::vector<int> Selection() const override {
        if (items.ValidInt(current)) return {current};
        return {};
    }
};

DWORD Kind(DWORD style) {
    // The low two bits give the kind: CBS_SIMPLE (1), CBS_DROPDOWN (2) or CBS_DROPDOWNLIST (3).
    return style & 3;
}

constexpr int kArrowWidth = 16;

int FieldHeight(HWND hwnd) {
    // The field row is one text line plus 8 pixels; list rows start below it.
    return LineHeight(hwnd) + 8;
}

// Sets the choice and, for a drop-down list, the text it shows; returns whether it changed.
bool Choose(ComboState& s, WindowRecord& r, int index) {
    // The comparison uses the requested index before it is clamped. An invalid index leaves
    // current at -1 and the window text empty.
    bool changed = s.current != index;
    s.current = s.items.ValidInt(index) ? index : -1;
    r.text = s.current >= 0 ? s.items.At(static_cast<std::size_t>(s.current)).text : std::string();
    return changed;
}

void SetDropped(HWND hwnd, bool dropped) {
    bool changed = WithState<ComboState>(hwnd, [&](ComboState& s, WindowRecord&) {
        // A simple combo always shows its list, so it never opens or closes. Setting the same
        // state again sends nothing.
        if (s.dropped == dropped || Kind(s.style) == CBS_SIMPLE) return false;
        s.dropped = dropped;
        return true;
    });
    if (!changed) return;
    Driver().StateChanged(hwnd);
    NotifyParentCommand(hwnd, dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
}

// A person's choice: close the list and tell the parent.
void Picked(HWND hwnd, int index) {
    bool changed =
        WithState<ComboState>(hwnd, [&](ComboState& s, WindowRecord& r) { return Choose(s, r, index); });
    // The window text is passed to the driver after the state update has returned.
    Driver().TextChanged(hwnd, GetWindowTextString(hwnd));
    NotifyParentCommand(hwnd, CBN_SELENDOK);
    // The order is CBN_SELENDOK, then CBN_CLOSEUP from SetDropped (only if the list was open),
    // then CBN_SELCHANGE only when the index differs.
    SetDropped(hwnd, false);
    if (changed) NotifyParentCommand(hwnd, CBN_SELCHANGE);
}

void TypeInField(HWND hwnd, unsigned ch) {
    bool changed = WithState<ComboState>(hwnd, [&](ComboState& s, WindowRecord& r) {
        if (Kind(s.style) == CBS_DROPDOWNLIST) return false;
        // After focus or a field click selects everything, the next typed character replaces the
        // whole text.
        if (s.editSelectedAll) r.text.clear();
        s.editSelectedAll = false;
        if (ch == 8) {
            if (r.text.empty()) return false;
            r.text.pop_back();
            // Backspace drops the last byte and then any UTF-8 continuation bytes before it,
            // removing one whole code point.
            while (!r.text.empty() && (static_cast<unsigned char>(r.text.back()) & 0xC0) == 0x80)
                r.text.pop_back();
        } else if (ch >= 0x20 && r.text.size() < s.limit) {
            if (ch < 0x80) {
                r.text += static_cast<char>(ch);
            } else if (ch < 0x800) {
                r.text += static_cast<char>(0xC0 | (ch >> 6));
                r.text += static_cast<char>(0x80 | (ch & 0x3F));
            } else {
                r.text += static_cast<char>(0xE0 | ((ch >> 12) & 0x0F));
                r.text += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
                r.text += static_cast<char>(0x80 | (ch & 0x3F));
            }
        } else {
            return false;
        }
        // Edited text no longer matches an item, so the choice is dropped.
        s.current = -1;
        return true;
    });
    if (!changed) return;
    Driver().TextChanged(hwnd, GetWindowTextString(hwnd));
    NotifyParentCommand(hwnd, CBN_EDITUPDATE);
    NotifyParentCommand(hwnd, CBN_EDITCHANGE);
}

LRESULT OnListMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return WithState<ComboState>(hwnd, [&](ComboState& s, WindowRecord& r) -> LRESULT {
        switch (msg) {
            case CB_ADDSTRING: {
                int at = s.items.Add(TextParam(lParam), s.style & CBS_SORT);
                // Add returns the position used (sorted when CBS_SORT is set). An insert at or
                // before the choice shifts it, e.g. current 2 and an insert at 1 gives 3.
                if (s.current >= at) ++s.current;
                return at;
            }
            case CB_INSERTSTRING: {
                int at = s.items.Insert(static_cast<int>(wParam), TextParam(lParam));
                if (at >= 0 && s.current >= at) ++s.current;
                return at < 0 ? CB_ERR : at;
            }
            case CB_DELETESTRING: {
                if (!s.items.Delete(wParam)) return CB_ERR;
                int index = static_cast<int>(wParam);
                // Deleting the chosen item clears the choice and the shown text; deleting an
                // earlier one shifts the index down. The result is the remaining count.
                if (s.current == index)
                    Choose(s, r, -1);
                else if (s.current > index)
                    --s.current;
                return s.items.Count();
            }
            case CB_RESETCONTENT:
                s.items.Clear();
                s.current = -1;
                // Only the drop-down list's text mirrors items; an editable field keeps what was
                // typed.
                if (Kind(s.style) == CBS_DROPDOWNLIST) r.text.clear();
                return CB_OKAY;
            case CB_GETCOUNT:
                return s.items.Count();
            case CB_GETCURSEL:
                return s.items.ValidInt(s.current) ? s.current : CB_ERR;
            case CB_SETCURSEL: {
                int index = static_cast<int>(wParam);
                // An index of -1 is accepted and clears the choice, but still reports CB_ERR, as
                // it does for an out-of-range index.
                if (index != -1 && !s.items.ValidInt(index)) return CB_ERR;
                Choose(s, r, index);
                return index == -1 ? CB_ERR : index;
            }
            case CB_GETLBTEXT: {
                if (!s.items.Valid(wParam) || !lParam) return CB_ERR;
                const std::string& text = s.items.At(wParam).text;
                // The terminator is copied too, so the caller's buffer needs CB_GETLBTEXTLEN plus
                // one byte.
                std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(),
                            text.size() + 1);  // sized by CB_GETLBTEXTLEN
                return static_cast<LRESULT>(text.size());
            }
            case CB_GETLBTEXTLEN:
                return s.items.Valid(wParam) ? static_cast<LRESULT>(s.items.At(wParam).text.size()) : CB_ERR;
            case CB_FINDSTRING:
            case CB_FINDSTRINGEXACT: {
                int found =
                    s.items.Find(static_cast<int>(wParam), TextParam(lParam), msg == CB_FINDSTRINGEXACT);
                return found < 0 ? CB_ERR : found;
            }
            case CB_SELECTSTRING: {
                // A prefix search that, on success, makes the found item the choice.
                int found = s.items.Find(static_cast<int>(wParam), TextParam(lParam), false);
                if (found < 0) return CB_ERR;
                Choose(s, r, found);
                return found;
            }
            case CB_GETITEMDATA:
                return s.items.Valid(wParam) ? s.items.At(wParam).data : CB_ERR;
            case CB_SETITEMDATA:
                if (!s.items.Valid(wParam)) return CB_ERR;
                s.items.At(wParam).data = lParam;
                return CB_OKAY;
            case CB_GETDROPPEDSTATE:
                return s.dropped ? TRUE : FALSE;
            case CB_LIMITTEXT:
                s.limit = wParam ? wParam : 0x7FFFFFFE;
                return TRUE;
            case CB_GETEDITSEL:
                // Only the "everything selected" state is tracked: the result is start 0 and end
                // equal to the text length capped at 0xFFFF, or 0 when nothing is selected.
                return s.editSelectedAll
                           ? MAKELRESULT(0, static_cast<WORD>(std::min<std::size_t>(r.text.size(), 0xFFFF)))
                           : 0;
            case CB_SETEDITSEL:
                // A selection starting at offset 0 is taken to mean everything is selected; any
                // other start clears the flag.
                s.editSelectedAll = LOWORD(static_cast<DWORD_PTR>(lParam)) == 0;
                return TRUE;
            case CB_GETDROPPEDWIDTH:
                // Reports the combo window's own width.
                return r.rect.right - r.rect.left;
            case CB_SETDROPPEDWIDTH:
                return static_cast<LRESULT>(wParam);
            default:
                return 0;
        }
    });
}

}  // namespace

LRESULT ComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            InstallState<ComboState>(hwnd);
            // The style is copied before DefWindowProc so ComboState.style is set from the start.
            WithState<ComboState>(hwnd, [](ComboState& s, WindowRecord& r) { s.style = r.style; });
            DefWindowProc(hwnd, msg, wParam, lParam);
            if (Kind(StyleOf(hwnd)) == CBS_DROPDOWNLIST) {
                ModelLock lock(ModelMutex());
                // Any text set during creation is removed for a drop-down list, which shows only a
                // chosen item.
                if (WindowRecord* record = Lookup(hwnd)) record->text.clear();
            }
            return TRUE;
        case WM_GETDLGCODE: {
            bool dropped =
                WithState<ComboState>(hwnd, [](ComboState& s, WindowRecord&) { return s.dropped; });
            // While the list is open all keys are requested, so Enter and Escape reach WM_KEYDOWN
            // and close the list instead of going to the dialog.
            return DLGC_WANTARROWS | DLGC_WANTCHARS | (dropped ? DLGC_WANTALLKEYS : 0);
        }
        case WM_SETTEXT: {
            if (Kind(StyleOf(hwnd)) != CBS_DROPDOWNLIST) {
                LRESULT result = DefWindowProc(hwnd, msg, wParam, lParam);
                // Text set from outside an editable field drops the choice, like typing does.
                WithState<ComboState>(hwnd, [](ComboState& s, WindowRecord&) { s.current = -1; });
                return result;
            }
            LRESULT found = WithState<ComboState>(hwnd, [&](ComboState& s, WindowRecord& r) -> LRESULT {
                // A drop-down list accepts only the exact text of an existing item; otherwise the
                // text and the choice stay unchanged and CB_ERR is returned.
                int index = s.items.Find(-1, TextParam(lParam), true);
                if (index < 0) return CB_ERR;
                Choose(s, r, index);
                return TRUE;
            });
            Driver().TextChanged(hwnd, GetWindowTextString(hwnd));
            return found;
        }
        case WM_SETFOCUS:
            WithState<ComboState>(hwnd, [](ComboState& s, WindowRecord&) { s.editSelectedAll = true; });
            NotifyParentCommand(hwnd, CBN_SETFOCUS);
            return 0;
        case WM_KILLFOCUS:
            SetDropped(hwnd, false);
            NotifyParentCommand(hwnd, CBN_KILLFOCUS);
            return 0;
        case WM_LBUTTONDOWN: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            int y = GET_Y_LPARAM(lParam), field = FieldHeight(hwnd);
            bool dropped =
                WithState<ComboState>(hwnd, [](ComboState& s, WindowRecord&) { return s.dropped; });
            bool simple = Kind(StyleOf(hwnd)) == CBS_SIMPLE;
            // The field covers y below LineHeight+8; a line height of 16 gives a 24-pixel field.
            if (y < field) {
                // The field of a drop-down combo is an edit field; only its arrow opens the list.
                bool inEdit = Kind(StyleOf(hwnd)) != CBS_DROPDOWNLIST &&
                              GET_X_LPARAM(lParam) < ClientSize(hwnd).cx - kArrowWidth;
                if (inEdit) {
                    WithState<ComboState>(hwnd,
                                          [](ComboState& s, WindowRecord&) { s.editSelectedAll = true; });
                } else if (!simple) {
                    SetDropped(hwnd, !dropped);
                }
                return 0;
            }
            if (dropped || simple) {
                // Rows are one line high below the field: with a line height of 16, y=60 gives
                // (60-24)/16 = 2, the third entry. max(1,...) keeps a zero line height from
                // dividing by zero.
                int index = (y - field) / std::max(1, LineHeight(hwnd));
                int count = static_cast<int>(SendMessage(hwnd, CB_GETCOUNT, 0, 0));
                if (index < count) Picked(hwnd, index);
            }
            return 0;
        }
        case WM_KEYDOWN: {
            int vk = static_cast<int>(wParam);
            bool dropped =
                WithState<ComboState>(hwnd, [](ComboState& s, WindowRecord&) { return s.dropped; });
            if (vk == VK_F4) {
                SetDropped(hwnd, !dropped);
            } else if (vk == VK_RETURN && dropped) {
                // Enter confirms the current choice without changing it; Escape sends
                // CBN_SELENDCANCEL instead. Both then close the list.
                NotifyParentCommand(hwnd, CBN_SELENDOK);
                SetDropped(hwnd, false);
            } else if (vk == VK_ESCAPE && dropped) {
                NotifyParentCommand(hwnd, CBN_SELENDCANCEL);
                SetDropped(hwnd, false);
            } else if (vk == VK_UP || vk == VK_DOWN || vk == VK_HOME || vk == VK_END) {
                int next = WithState<ComboState>(hwnd, [&](ComboState& s, WindowRecord&) {
                    int count = s.items.Count();
                    if (!count) return -1;
                    int at = s.current;
                    // Arrow keys work with the list open or closed. With no choice (-1), Down
                    // gives 0 and Up gives max(-2,0) = 0.
                    if (vk == VK_UP) at = std::max(at - 1, 0);
                    if (vk == VK_DOWN) at = std::min(at + 1, count - 1);
                    if (vk == VK_HOME) at = 0;
                    if (vk == VK_END) at = count - 1;
                    // -1 means nothing moved, so no CBN_SELCHANGE is sent when already at the
                    // first or last entry.
                    return at == s.current ? -1 : at;
                });
                if (next >= 0) {
                    // A second state update applies the move; between the two updates the lock is
                    // not held.
                    WithState<ComboState>(hwnd, [&](ComboState& s, WindowRecord& r) { Choose(s, r, next); });
                    Driver().TextChanged(hwnd, GetWindowTextString(hwnd));
                    NotifyParentCommand(hwnd, CBN_SELCHANGE);
                }
            }
            return 0;
        }
        case WM_CHAR: {
            if (Kind(StyleOf(hwnd)) == CBS_DROPDOWNLIST) {
                // Control characters are ignored in a drop-down list.
                if (wParam < 0x20) return 0;
                // Only the low byte of the character is used as a one-character prefix for the
                // search, which starts at the current choice.
                char typed[2] = {static_cast<char>(wParam), 0};
                int found = WithState<ComboState>(hwnd, [&](ComboState& s, WindowRecord&) {
                    return s.items.Find(s.current, typed, false);
                });
                if (found >= 0 && found != static_cast<int>(SendMessage(hwnd, CB_GETCURSEL, 0, 0))) {
                    WithState<ComboState>(hwnd, [&](ComboState& s, WindowRecord& r) { Choose(s, r, found); });
                    Driver().TextChanged(hwnd, GetWindowTextString(hwnd));
                    NotifyParentCommand(hwnd, CBN_SELCHANGE);
                }
                return 0;
            }
            TypeInField(hwnd, static_cast<unsigned>(wParam));
            return 0;
        }
        case CB_SHOWDROPDOWN:
            SetDropped(hwnd, wParam != 0);
            return TRUE;
        default:
            // CB_ messages in the contiguous range go to OnListMessage; those with no case there
            // return 0.
            if (msg >= CB_GETEDITSEL && msg <= CB_SETDROPPEDWIDTH) {
                LRESULT result = OnListMessage(hwnd, msg, wParam, lParam);
                // These messages may change the chosen item and so the window text, so the driver
                // gets the new text after the state update.
                if (msg == CB_SETCURSEL || msg == CB_SELECTSTRING || msg == CB_RESETCONTENT ||
                    msg == CB_DELETESTRING)
                    Driver().TextChanged(hwnd, GetWindowTextString(hwnd));
                return result;
            }
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace winsys
