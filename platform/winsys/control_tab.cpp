// The tab control (SysTabControl32): tabs with texts, images and data, one of them current. A
// click on a tab asks the parent first (WM_NOTIFY TCN_SELCHANGING; non-zero keeps the page), then
// turns and tells it (TCN_SELCHANGE); TCM_SETCURSEL turns silently. Keys are offered to the parent
// first (TCN_KEYDOWN).

#include "platform/winsys/controls.h"
#include "platform/winsys/text_copy.h"

namespace winsys {
namespace {

// image -1 means no image; param is the caller's data, returned as given.
struct Tab {
    std::string text;
    int image = -1;
    LPARAM param = 0;
};

struct TabState : ControlState {
    std::vector<Tab> tabs;
    // -1 means no tab; focus follows current on every turn and on TCM_SETCURSEL.
    int current = -1;
    int focus = -1;
    LPARAM imageList = 0;
    std::vector<std::string> Items() const override {
        std::vector<std::string> out;
        for (const Tab& tab : tabs) out.push_back(tab.text);
        return out;
    }
    std::vector<int> Selection() const override {
        if (current >= 0) return {current};
        return {};
    }
};

// Laid out as pt followed by flags, the shape TCM_HITTEST reads and writes through lParam.
struct HitTestInfo {
    POINT pt;
    UINT flags;
};

// One text line plus 8 pixels; tab rectangles and TCM_ADJUSTRECT both use it.
int HeaderHeight(HWND hwnd) {
    return LineHeight(hwnd) + 8;
}

// Lays all tabs in one row from (2, 2), each at least 40 pixels wide or its text width plus 12.
// Example: texts 20 and 60 pixels wide give widths 40 and 72, so spans 2..42 and 42..114. The
// texts are copied out of the state first and measured afterwards.
std::vector<RECT> TabRects(HWND hwnd) {
    std::vector<std::string> texts =
        WithState<TabState>(hwnd, [](TabState& s, WindowRecord&) { return s.Items(); });
    std::vector<RECT> rects;
    LONG x = 2, height = HeaderHeight(hwnd);
    for (const std::string& text : texts) {
        LONG width = std::max<LONG>(40, TextWidth(hwnd, text) + 12);
        rects.push_back(RECT{x, 2, x + width, 2 + height});
        x += width;
    }
    return rects;
}

// A person turns to tab index; returns whether it turned.
bool Turn(HWND hwnd, int index) {
    // An index outside the tabs, or equal to the current one, returns false with no notification.
    int count =
        WithState<TabState>(hwnd, [](TabState& s, WindowRecord&) { return static_cast<int>(s.tabs.size()); });
    int current = WithState<TabState>(hwnd, [](TabState& s, WindowRecord&) { return s.current; });
    if (index < 0 || index >= count || index == current) return false;
    NMHDR header;
    // A non-zero answer to TCN_SELCHANGING vetoes the turn and leaves current unchanged.
    if (NotifyParent(hwnd, header, TCN_SELCHANGING)) return false;
    // The new selection is stored and reported before TCN_SELCHANGE, so the parent finds the new
    // tab current during that notification.
    WithState<TabState>(hwnd, [&](TabState& s, WindowRecord&) { s.current = s.focus = index; });
    Driver().StateChanged(hwnd);
    NotifyParent(hwnd, header, TCN_SELCHANGE);
    return true;
}

// Fills only fields named in the mask; text goes through CopyText limited by cchTextMax.
void FillItem(const Tab& tab, TCITEM* item) {
    if (item->mask & TCIF_TEXT) CopyText(tab.text, item->pszText, item->cchTextMax);
    if (item->mask & TCIF_IMAGE) item->iImage = tab.image;
    if (item->mask & TCIF_PARAM) item->lParam = tab.param;
}

void ApplyItem(Tab& tab, const TCITEM* item) {
    // A TCIF_TEXT mask with a null pszText leaves the text unchanged.
    if ((item->mask & TCIF_TEXT) && item->pszText) tab.text = item->pszText;
    if (item->mask & TCIF_IMAGE) tab.image = item->iImage;
    if (item->mask & TCIF_PARAM) tab.param = item->lParam;
}

}  // namespace

LRESULT TabControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            InstallState<TabState>(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN: {
            POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            std::vector<RECT> rects = TabRects(hwnd);
            // The first rectangle holding the point wins; a click outside every tab does nothing.
            // Focus is taken unless TCS_FOCUSNEVER is set, even when Turn then refuses, as on the
            // current tab.
            for (std::size_t i = 0; i < rects.size(); ++i) {
                const RECT& r = rects[i];
                if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) {
                    if (!(StyleOf(hwnd) & TCS_FOCUSNEVER) && GetFocus() != hwnd) SetFocus(hwnd);
                    Turn(hwnd, static_cast<int>(i));
                    break;
                }
            }
            return 0;
        }
        case WM_KEYDOWN: {
            NMTCKEYDOWN key;
            key.wVKey = static_cast<WORD>(wParam);
            key.flags = static_cast<UINT>(lParam);
            // The parent sees the key first; the arrows below act whatever it answers.
            NotifyParent(hwnd, key.hdr, TCN_KEYDOWN);
            int current = WithState<TabState>(hwnd, [](TabState& s, WindowRecord&) { return s.current; });
            // Left and right move by one; past either end Turn refuses, so there is no wrap. With
            // no current tab, right turns to tab 0.
            if (wParam == VK_LEFT) Turn(hwnd, current - 1);
            if (wParam == VK_RIGHT) Turn(hwnd, current + 1);
            return 0;
        }
        case TCM_INSERTITEM: {
            auto* item = reinterpret_cast<const TCITEM*>(lParam);
            if (!item) return -1;
            LRESULT at = WithState<TabState>(hwnd, [&](TabState& s, WindowRecord&) -> LRESULT {
                int count = static_cast<int>(s.tabs.size());
                // wParam is clamped into 0..count, so a large index appends. With no current tab,
                // tab 0 becomes current; otherwise a current tab at or after the insert point
                // shifts up so it still names the same tab. Example: tabs A, B, C with B current
                // (1); inserting at 1 makes current 2, still B.
                int index = std::clamp(static_cast<int>(wParam), 0, count);
                Tab tab;
                ApplyItem(tab, item);
                s.tabs.insert(s.tabs.begin() + index, tab);
                if (s.current < 0)
                    s.current = 0;
                else if (s.current >= index && count > 0)
                    ++s.current;
                return index;
            });
            Driver().StateChanged(hwnd);
            return at;
        }
        case TCM_DELETEITEM: {
            LRESULT ok = WithState<TabState>(hwnd, [&](TabState& s, WindowRecord&) -> LRESULT {
                if (wParam >= s.tabs.size()) return FALSE;
                int index = static_cast<int>(wParam);
                s.tabs.erase(s.tabs.begin() + index);
                // Deleting the current tab leaves none current; a current tab after the removed
                // one shifts down by one.
                if (s.current == index)
                    s.current = -1;
                else if (s.current > index)
                    --s.current;
                return TRUE;
            });
            Driver().StateChanged(hwnd);
            return ok;
        }
        case TCM_DELETEALLITEMS:
            WithState<TabState>(hwnd, [](TabState& s, WindowRecord&) {
                s.tabs.clear();
                s.current = s.focus = -1;
            });
            Driver().StateChanged(hwnd);
            return TRUE;
        case TCM_GETITEMCOUNT:
            return WithState<TabState>(
                hwnd, [](TabState& s, WindowRecord&) { return static_cast<LRESULT>(s.tabs.size()); });
        case TCM_GETITEM:
            return WithState<TabState>(hwnd, [&](TabState& s, WindowRecord&) -> LRESULT {
                auto* item = reinterpret_cast<TCITEM*>(lParam);
                if (!item || wParam >= s.tabs.size()) return FALSE;
                FillItem(s.tabs[wParam], item);
                return TRUE;
            });
        case TCM_SETITEM: {
            LRESULT ok = WithState<TabState>(hwnd, [&](TabState& s, WindowRecord&) -> LRESULT {
                auto* item = reinterpret_cast<const TCITEM*>(lParam);
                if (!item || wParam >= s.tabs.size()) return FALSE;
                ApplyItem(s.tabs[wParam], item);
                return TRUE;
            });
            Driver().StateChanged(hwnd);
            return ok;
        }
        case TCM_GETCURSEL:
            return WithState<TabState>(hwnd, [](TabState& s, WindowRecord&) -> LRESULT { return s.current; });
        case TCM_SETCURSEL: {
            LRESULT old = WithState<TabState>(hwnd, [&](TabState& s, WindowRecord&) -> LRESULT {
                // Changes the selection with no TCN_SELCHANGING or TCN_SELCHANGE; returns the
                // previous index, or -1 with no change when wParam is out of range.
                if (wParam >= s.tabs.size()) return -1;
                LRESULT previous = s.current;
                s.current = s.focus = static_cast<int>(wParam);
                return previous;
            });
            Driver().StateChanged(hwnd);
            return old;
        }
        case TCM_GETCURFOCUS:
            return WithState<TabState>(hwnd, [](TabState& s, WindowRecord&) -> LRESULT {
                // With no focus tab set, the current tab is reported.
                return s.focus >= 0 ? s.focus : s.current;
            });
        case TCM_SETCURFOCUS:
            // Unlike TCM_SETCURSEL, this goes through Turn, so the parent is asked, can veto, and
            // is told.
            Turn(hwnd, static_cast<int>(wParam));
            return 0;
        case TCM_GETITEMRECT: {
            std::vector<RECT> rects = TabRects(hwnd);
            if (wParam >= rects.size() || !lParam) return FALSE;
            *reinterpret_cast<RECT*>(lParam) = rects[wParam];
            return TRUE;
        }
        case TCM_HITTEST: {
            auto* info = reinterpret_cast<HitTestInfo*>(lParam);
            if (!info) return -1;
            std::vector<RECT> rects = TabRects(hwnd);
            // Uses the same rectangles as clicks and returns the index of the first tab holding
            // the point.
            for (std::size_t i = 0; i < rects.size(); ++i) {
                const RECT& r = rects[i];
                if (info->pt.x >= r.left && info->pt.x < r.right && info->pt.y >= r.top &&
                    info->pt.y < r.bottom) {
                    info->flags = 6;  // on the item
                    return static_cast<LRESULT>(i);
                }
            }
            info->flags = 1;  // nowhere
            return -1;
        }
        case TCM_ADJUSTRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect) return 0;
            LONG header = HeaderHeight(hwnd) + 2, border = 2;
            // Non-zero wParam grows a display rectangle into the control's rectangle; zero shrinks
            // the control's rectangle to the display area. Example: a line height of 16 gives
            // header 26, so {0, 0, 200, 100} with wParam 0 becomes {2, 26, 198, 98}.
            if (wParam) {
                rect->left -= border, rect->right += border, rect->top -= header, rect->bottom += border;
            } else {
                rect->left += border, rect->right -= border, rect->top += header, rect->bottom -= border;
            }
            return 0;
        }
        case TCM_GETROWCOUNT:
            // Tabs are laid in a single row.
            return 1;
        case TCM_SETIMAGELIST:
            // Stores the new handle and returns the one it replaced.
            return WithState<TabState>(hwnd, [&](TabState& s, WindowRecord&) {
                LPARAM old = s.imageList;
                s.imageList = lParam;
                return static_cast<LRESULT>(old);
            });
        case TCM_GETIMAGELIST:
            return WithState<TabState>(
                hwnd, [](TabState& s, WindowRecord&) { return static_cast<LRESULT>(s.imageList); });
        case TCM_SETITEMSIZE:
        // Accepted and ignored; tab sizes come only from TabRects.
        case TCM_SETITEMEXTRA:
            return 0;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace winsys
