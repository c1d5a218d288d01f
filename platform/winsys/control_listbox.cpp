// The ListBox class: single, multiple (LBS_MULTIPLESEL) and extended (LBS_EXTENDEDSEL) selection,
// sorted or in insertion order. Messages give the original results (LB_ERR -1); a person's
// selection tells the parent with LBN_SELCHANGE when the box has LBS_NOTIFY, a change by
// message never does.

#include "platform/winsys/item_list.h"
#include "platform/winsys/text_copy.h"

namespace winsys {
namespace {

// Implements a list box window: ListBoxProc handles mouse, key, character and scroll input itself
// and passes every other message to OnMessage, which answers the LB_* messages. Both reach a
// ListBoxState, installed at WM_NCCREATE, only through WithState. The state holds the item list, a
// current index, an anchor for Shift ranges, the top visible row and a copy of the window style
// that WM_STYLECHANGED refreshes. Input runs through Pick, which applies the click and key rules
// of the selection mode and reports whether anything changed; Changed then refreshes the driver
// and may notify the parent. After LB_* messages that alter items, selection or scrolling,
// ListBoxProc refreshes the driver without notifying.
struct ListBoxState : ControlState {
    ItemList items;
    int current = -1;  // the selection of a single-selection box; the caret of the others
    // Index that a Shift range in an extended-selection box starts from, or -1 when none. Plain
    // and Ctrl picks, LB_SETSEL with a non-zero wParam and LB_SETANCHORINDEX move it.
    int anchor = -1;
    // Index of the first visible row; clicks and LB_GETITEMRECT add or subtract it to map between
    // rows on screen and item indices.
    int top = 0;
    // Copy of the window style, taken at WM_NCCREATE and WM_STYLECHANGED; Multi and Pick read this
    // copy, while Changed and the double-click notice read the live style through StyleOf.
    DWORD style = 0;

    // True for both multi modes; only then do the per-entry selected flags matter, and a
    // single-selection box keeps its selection in current alone.
    bool Multi() const { return style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL); }
    std::vector<std::string> Items() const override { return items.Texts(); }
    // A single-selection box yields current alone, or nothing when it is -1 or out of range; a
    // multi box scans its entries in order, so flags on items 1 and 3 give {1, 3}.
    std::vector<int> Selection() const override {
        std::vector<int> out;
        if (!Multi()) {
            if (items.ValidInt(current)) out.push_back(current);
            return out;
        }
        for (int i = 0; i < items.Count(); ++i) {
            if (items.At(static_cast<std::size_t>(i)).selected) out.push_back(i);
        }
        return out;
    }
};

// Always refreshes the driver; LBN_SELCHANGE is sent only when the caller asks for it and the live
// style has LBS_NOTIFY.
void Changed(HWND hwnd, bool notify) {
    Driver().StateChanged(hwnd);
    if (notify && (StyleOf(hwnd) & LBS_NOTIFY)) NotifyParentCommand(hwnd, LBN_SELCHANGE);
}

// A person picks index with the mouse or the keyboard; returns whether the selection changed.
bool Pick(ListBoxState& s, int index, bool control, bool shift, bool toggle) {
    // An index out of range, such as -1 or a click below the last item, changes nothing and
    // reports no change.
    if (!s.items.ValidInt(index)) return false;
    auto& entries = s.items.Entries();
    // Single selection only moves current; the result is true only when the index differs from the
    // old one.
    if (!s.Multi()) {
        bool changed = s.current != index;
        s.current = index;
        return changed;
    }
    // Snapshots every flag so that the result reflects real flag changes rather than which branch
    // ran.
    std::vector<bool> before;
    for (auto& e : entries) before.push_back(e.selected);
    // LBS_MULTIPLESEL toggles the item only when toggle is set (clicks and Space); this branch
    // leaves the anchor where it is.
    if (s.style & LBS_MULTIPLESEL) {
        if (toggle)
            entries[static_cast<std::size_t>(index)].selected =
                !entries[static_cast<std::size_t>(index)].selected;
    } else if (shift && s.items.ValidInt(s.anchor)) {
        // An extended-selection Shift pick needs a valid anchor; without Ctrl the old selection is
        // cleared first, with Ctrl the range is added to it.
        if (!control)
            for (auto& e : entries) e.selected = false;
        // The range is inclusive in either direction: anchor 5 and index 2 select items 2 through
        // 5, and the anchor stays so that later Shift picks extend from the same point.
        for (int i = std::min(s.anchor, index); i <= std::max(s.anchor, index); ++i)
            entries[static_cast<std::size_t>(i)].selected = true;
    } else if (control) {
        // Ctrl alone flips one item and makes it the new anchor.
        entries[static_cast<std::size_t>(index)].selected =
            !entries[static_cast<std::size_t>(index)].selected;
        s.anchor = index;
    } else {
        // A plain pick leaves exactly this item selected and moves the anchor to it.
        for (auto& e : entries) e.selected = false;
        entries[static_cast<std::size_t>(index)].selected = true;
        s.anchor = index;
    }
    // The caret follows the pick in every multi-selection branch.
    s.current = index;
    // Stops at the first flag that differs from the snapshot; a plain pick on the item that was
    // already the only one selected moves the anchor but reports false.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].selected != before[i]) return true;
    }
    return false;
}

int VisibleRows(HWND hwnd) {
    // Client height divided by line height, with a zero line height treated as 1 and at least one
    // row: 100 pixels at 16 per line give 6.
    return std::max(1, static_cast<int>(ClientSize(hwnd).cy) / std::max(1, LineHeight(hwnd)));
}

// Answers LB_* messages against the state; it neither refreshes nor notifies, since ListBoxProc
// refreshes after the messages that change something.
LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case LB_ADDSTRING:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                // Add returns the position the text took, which LBS_SORT can place before existing
                // items.
                int at = s.items.Add(TextParam(lParam), s.style & LBS_SORT);
                // In single selection current is shifted so that the same item stays selected:
                // current 3 with an item added at 1 becomes 4; multi boxes leave current as is.
                if (!s.Multi() && s.current >= at) ++s.current;
                return at;
            });
        case LB_INSERTSTRING:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                int at = s.items.Insert(static_cast<int>(wParam), TextParam(lParam));
                // A negative result from Insert means failure; then current is left alone and
                // LB_ERR is returned.
                if (at >= 0 && !s.Multi() && s.current >= at) ++s.current;
                return at < 0 ? LB_ERR : at;
            });
        case LB_DELETESTRING:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                // Deleting an index that isn't there answers LB_ERR and leaves current alone.
                if (!s.items.Delete(wParam)) return LB_ERR;
                int index = static_cast<int>(wParam);
                // Deleting the selected item clears the selection, and a later one moves down:
                // current 5 after deleting 2 becomes 4.
                if (s.current == index)
                    s.current = -1;
                else if (s.current > index)
                    --s.current;
                // Answers with the number of items left.
                return s.items.Count();
            });
        case LB_RESETCONTENT:
            WithState<ListBoxState>(hwnd, [](ListBoxState& s, WindowRecord&) {
                s.items.Clear();
                // Clearing resets current, anchor and scrolling together, so no index survives
                // into the empty list.
                s.current = s.anchor = -1;
                s.top = 0;
            });
            return 0;
        case LB_GETCOUNT:
            return WithState<ListBoxState>(
                hwnd, [](ListBoxState& s, WindowRecord&) -> LRESULT { return s.items.Count(); });
        case LB_GETTEXT:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                // Copies the text with its terminator and answers its length without it; a bad
                // index or a null buffer answers LB_ERR.
                if (!s.items.Valid(wParam) || !lParam) return LB_ERR;
                const std::string& text = s.items.At(wParam).text;
                std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(),
                            text.size() + 1);  // the caller sized it by LB_GETTEXTLEN
                return static_cast<LRESULT>(text.size());
            });
        case LB_GETTEXTLEN:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                // The length excludes the terminator, so a caller allocates one more char for
                // LB_GETTEXT.
                return s.items.Valid(wParam) ? static_cast<LRESULT>(s.items.At(wParam).text.size()) : LB_ERR;
            });
        case LB_SETCURSEL:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                int index = static_cast<int>(wParam);
                // Multi-selection boxes refuse LB_SETCURSEL outright.
                if (s.Multi()) return LB_ERR;
                // Clears the selection and still answers LB_ERR.
                if (index == -1) {
                    s.current = -1;
                    return LB_ERR;  // as the original: -1 clears and answers LB_ERR
                }
                // Any other out-of-range index keeps the old selection.
                if (!s.items.ValidInt(index)) return LB_ERR;
                s.current = index;
                return index;
            });
        case LB_GETCURSEL:
            return WithState<ListBoxState>(hwnd, [](ListBoxState& s, WindowRecord&) -> LRESULT {
                // A multi box answers its caret, with -1 shown as 0 while items exist; an empty
                // box answers LB_ERR.
                if (s.Multi()) return s.items.Count() ? std::max(s.current, 0) : LB_ERR;
                return s.items.ValidInt(s.current) ? s.current : LB_ERR;
            });
        case LB_SETSEL:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                // wParam is the select flag and lParam the index; single-selection boxes answer
                // LB_ERR.
                if (!s.Multi()) return LB_ERR;
                int index = static_cast<int>(lParam);
                // Index -1 selects or clears every item and leaves caret and anchor where they
                // are.
                if (index == -1) {
                    for (auto& e : s.items.Entries()) e.selected = wParam != 0;
                    return 0;
                }
                if (!s.items.ValidInt(index)) return LB_ERR;
                s.items.At(static_cast<std::size_t>(index)).selected = wParam != 0;
                // Selecting one item moves both anchor and caret to it; clearing one moves
                // neither.
                if (wParam) s.anchor = s.current = index;
                return 0;
            });
        case LB_GETSEL:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                if (!s.items.Valid(wParam)) return LB_ERR;
                // A single-selection box answers 1 only for current; a multi box reads the entry's
                // flag.
                if (!s.Multi()) return s.current == static_cast<int>(wParam) ? 1 : 0;
                return s.items.At(wParam).selected ? 1 : 0;
            });
        case LB_GETSELCOUNT:
            return WithState<ListBoxState>(hwnd, [](ListBoxState& s, WindowRecord&) -> LRESULT {
                if (!s.Multi()) return LB_ERR;
                return static_cast<LRESULT>(s.Selection().size());
            });
        case LB_GETSELITEMS:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                if (!s.Multi()) return LB_ERR;
                auto selected = s.Selection();
                auto* out = reinterpret_cast<int*>(lParam);
                // Writes at most wParam indices and answers that count, min(selected, wParam),
                // even when lParam is null and nothing is written.
                std::size_t n = std::min<std::size_t>(selected.size(), wParam);
                for (std::size_t i = 0; out && i < n; ++i) out[i] = selected[i];
                return static_cast<LRESULT>(n);
            });
        case LB_SELITEMRANGE:
        case LB_SELITEMRANGEEX:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                if (!s.Multi()) return LB_ERR;
                // LB_SELITEMRANGE packs first and last into the low and high words of lParam and
                // takes the select flag from wParam; LB_SELITEMRANGEEX takes first from wParam and
                // last from lParam.
                int first = msg == LB_SELITEMRANGE ? LOWORD(static_cast<DWORD_PTR>(lParam))
                                                   : static_cast<int>(wParam);
                int last = msg == LB_SELITEMRANGE ? HIWORD(static_cast<DWORD_PTR>(lParam))
                                                  : static_cast<int>(lParam);
                // For the EX form the order chooses the action: wParam 7 and lParam 3 clear items
                // 3 through 7.
                bool select = msg == LB_SELITEMRANGE ? wParam != 0 : first <= last;
                if (first > last) std::swap(first, last);
                // The range is clipped to existing items, and caret and anchor stay where they
                // were.
                for (int i = std::max(first, 0); i <= last && i < s.items.Count(); ++i)
                    s.items.At(static_cast<std::size_t>(i)).selected = select;
                return 0;
            });
        case LB_FINDSTRING:
        case LB_FINDSTRINGEXACT:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                int found =
                    s.items.Find(static_cast<int>(wParam), TextParam(lParam), msg == LB_FINDSTRINGEXACT);
                return found < 0 ? LB_ERR : found;
            });
        case LB_SELECTSTRING:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                // Single selection only; a prefix search moves current without sending
                // LBN_SELCHANGE.
                if (s.Multi()) return LB_ERR;
                int found = s.items.Find(static_cast<int>(wParam), TextParam(lParam), false);
                if (found < 0) return LB_ERR;
                s.current = found;
                return found;
            });
        case LB_GETITEMDATA:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                return s.items.Valid(wParam) ? s.items.At(wParam).data : LB_ERR;
            });
        case LB_SETITEMDATA:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                // Index -1 stores the value on every item.
                if (static_cast<int>(wParam) == -1) {
                    for (auto& e : s.items.Entries()) e.data = lParam;
                    return 0;
                }
                if (!s.items.Valid(wParam)) return LB_ERR;
                s.items.At(wParam).data = lParam;
                return 0;
            });
        case LB_GETTOPINDEX:
            return WithState<ListBoxState>(hwnd,
                                           [](ListBoxState& s, WindowRecord&) -> LRESULT { return s.top; });
        case LB_SETTOPINDEX:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                // Accepts a valid index, or 0 even in an empty box; no check keeps the last page
                // full.
                if (!s.items.Valid(wParam) && wParam != 0) return LB_ERR;
                s.top = static_cast<int>(wParam);
                return 0;
            });
        case LB_GETCARETINDEX:
            return WithState<ListBoxState>(
                hwnd, [](ListBoxState& s, WindowRecord&) -> LRESULT { return std::max(s.current, 0); });
        case LB_SETCARETINDEX:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                if (!s.items.Valid(wParam)) return LB_ERR;
                // The index is checked in every box, but only a multi box moves its caret; a
                // single-selection box answers 0 and changes nothing.
                if (s.Multi()) s.current = static_cast<int>(wParam);
                return 0;
            });
        case LB_GETANCHORINDEX:
            return WithState<ListBoxState>(
                hwnd, [](ListBoxState& s, WindowRecord&) -> LRESULT { return s.anchor; });
        case LB_SETANCHORINDEX:
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                if (!s.items.Valid(wParam)) return LB_ERR;
                s.anchor = static_cast<int>(wParam);
                return 0;
            });
        case LB_GETITEMHEIGHT:
            // Every item has the same height, the line height.
            return LineHeight(hwnd);
        case LB_SETITEMHEIGHT:
        case LB_SETTABSTOPS:
        case LB_INITSTORAGE:
            // Accepted without effect: LB_SETTABSTOPS answers TRUE, the other two 0.
            return msg == LB_SETTABSTOPS ? TRUE : 0;
        case LB_GETITEMRECT: {
            // Height and size are read before WithState is entered.
            int height = LineHeight(hwnd);
            SIZE size = ClientSize(hwnd);
            return WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) -> LRESULT {
                if (!s.items.Valid(wParam) || !lParam) return LB_ERR;
                // Rows count from the top index: item 5 with top 2 and height 16 gives y from 48
                // to 64, and items above the top get a negative y.
                LONG y = (static_cast<LONG>(wParam) - s.top) * height;
                *reinterpret_cast<RECT*>(lParam) = RECT{0, y, size.cx, y + height};
                return 1;
            });
        }
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace

// Window procedure of the list box; input is handled here and everything else goes to OnMessage.
LRESULT ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            // The state must exist before the style is copied into it and before any later message
            // reaches WithState.
            InstallState<ListBoxState>(hwnd);
            WithState<ListBoxState>(hwnd, [](ListBoxState& s, WindowRecord& r) { s.style = r.style; });
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_STYLECHANGED:
            // Keeps the style copy in step, so Multi and Pick follow later style changes.
            WithState<ListBoxState>(hwnd, [](ListBoxState& s, WindowRecord& r) { s.style = r.style; });
            return 0;
        case WM_GETDLGCODE:
            // Asks the dialog manager to hand arrow keys and characters to the box.
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // Row under the cursor, added to the top index: y 40 with 16-pixel lines and top 3
            // picks item 5; below the last item the index is invalid and Pick ignores it.
            int row = GET_Y_LPARAM(lParam) / std::max(1, LineHeight(hwnd));
            bool changed = WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) {
                // LBS_NOSEL stops selection by clicks, but a double click still sends LBN_DBLCLK
                // below.
                if (s.style & LBS_NOSEL) return false;
                // Toggle is passed as true, so LBS_MULTIPLESEL clicks flip the item; a double
                // click goes through Pick like a press.
                return Pick(s, s.top + row, wParam & MK_CONTROL, wParam & MK_SHIFT, true);
            });
            if (changed) Changed(hwnd, true);
            if (msg == WM_LBUTTONDBLCLK && (StyleOf(hwnd) & LBS_NOTIFY))
                NotifyParentCommand(hwnd, LBN_DBLCLK);
            return 0;
        }
        case WM_KEYDOWN: {
            // Counted before WithState is entered, because VisibleRows queries the window.
            int rows = VisibleRows(hwnd);
            bool changed = WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) {
                int count = s.items.Count();
                if (count == 0) return false;
                // Navigation starts from current, or from 0 when there is none.
                int at = std::max(s.current, 0);
                switch (static_cast<int>(wParam)) {
                    case VK_UP:
                        at -= 1;
                        break;
                    case VK_DOWN:
                        // Without a current item Down lands on item 0 rather than 1; Up from none
                        // becomes -1 and is clamped to 0.
                        at += s.current < 0 ? 0 : 1;
                        break;
                    case VK_PRIOR:
                        at -= rows;
                        break;
                    case VK_NEXT:
                        at += rows;
                        break;
                    case VK_HOME:
                        at = 0;
                        break;
                    case VK_END:
                        at = count - 1;
                        break;
                    case VK_SPACE:
                        // Space toggles the caret item only in LBS_MULTIPLESEL boxes and does
                        // nothing elsewhere.
                        return (s.style & LBS_MULTIPLESEL) ? Pick(s, at, false, false, true) : false;
                    default:
                        return false;
                }
                at = std::clamp(at, 0, count - 1);
                // In LBS_MULTIPLESEL boxes keys move only the caret; the selection and the top
                // index stay.
                if (s.style & LBS_MULTIPLESEL) {
                    s.current = at;
                    return false;
                }
                // Other modes pick with the live Shift state and no Ctrl, so Shift with arrows
                // extends from the anchor in extended selection.
                bool picked = Pick(s, at, false, ModifierDown(VK_SHIFT), false);
                if (at < s.top) s.top = at;
                // Scrolls just enough to show the item: top 0, 6 rows and item 7 give top 2.
                if (at >= s.top + rows) s.top = at - rows + 1;
                return picked;
            });
            if (changed) Changed(hwnd, true);
            return 0;
        }
        case WM_CHAR: {
            // Only printable ASCII characters search; others are swallowed.
            if (wParam < 0x20 || wParam > 0x7E) return 0;
            char typed[2] = {static_cast<char>(wParam), 0};
            bool changed = WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) {
                // Prefix search for the one typed character, starting from current;
                // LBS_MULTIPLESEL boxes find but do not pick.
                int found = s.items.Find(s.current, typed, false);
                return found >= 0 && !(s.style & LBS_MULTIPLESEL) && Pick(s, found, false, false, false);
            });
            if (changed) Changed(hwnd, true);
            return 0;
        }
        case WM_VSCROLL: {
            int rows = VisibleRows(hwnd);
            WithState<ListBoxState>(hwnd, [&](ListBoxState& s, WindowRecord&) {
                // Highest top that still fills a page: 20 items and 6 rows give 14, and 0 when all
                // items fit.
                int last = std::max(0, s.items.Count() - rows);
                switch (LOWORD(wParam)) {
                    case SB_LINEUP:
                        s.top -= 1;
                        break;
                    case SB_LINEDOWN:
                        s.top += 1;
                        break;
                    case SB_PAGEUP:
                        s.top -= rows;
                        break;
                    case SB_PAGEDOWN:
                        s.top += rows;
                        break;
                    case SB_THUMBPOSITION:
                    case SB_THUMBTRACK:
                        // Thumb messages carry the position in the high word; it is clamped below
                        // like the other cases.
                        s.top = HIWORD(wParam);
                        break;
                    case SB_TOP:
                        s.top = 0;
                        break;
                    case SB_BOTTOM:
                        s.top = last;
                        break;
                    default:
                        break;
                }
                s.top = std::clamp(s.top, 0, last);
            });
            // Scrolling refreshes the driver but never notifies the parent.
            Driver().StateChanged(hwnd);
            return 0;
        }
        default: {
            LRESULT result = OnMessage(hwnd, msg, wParam, lParam);
            // These messages change items, selection or scrolling, so the driver is refreshed; as
            // set by message they never send LBN_SELCHANGE, unlike input.
            switch (msg) {
                case LB_ADDSTRING:
                case LB_INSERTSTRING:
                case LB_DELETESTRING:
                case LB_RESETCONTENT:
                case LB_SETCURSEL:
                case LB_SETSEL:
                case LB_SELITEMRANGE:
                case LB_SELITEMRANGEEX:
                case LB_SELECTSTRING:
                case LB_SETTOPINDEX:
                    Driver().StateChanged(hwnd);
                    break;
                default:
                    break;
            }
            return result;
        }
    }
}

}  // namespace winsys
