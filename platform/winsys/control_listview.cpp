// The list view (SysListView32), chiefly in report form: columns, rows with a text per column,
// data and states. State changes, by message or by a person, are offered to the parent first
// (LVN_ITEMCHANGING; non-zero refuses) and told after (LVN_ITEMCHANGED); keys go to the parent
// first (LVN_KEYDOWN), which is where the log's key switches listen.

#include "platform/winsys/controls.h"
#include "platform/winsys/text_copy.h"

namespace winsys {
namespace {

// Implements a list view, chiefly in report form: ListViewProc handles mouse and key input and
// LVM_* messages against a ListViewState installed at WM_NCCREATE, holding columns, rows with a
// text per column, a param, state bits and an image, plus the extended style, top row and image
// list values. Each change of row state bits goes through ChangeState, which reads the row under
// WithState, asks the parent outside it, then writes and tells the parent; PickRow builds plain
// and Ctrl selection from it, and LVM_SETITEMSTATE, LVM_SETITEM and key handling use both. Row
// insertion, deletion and sorting have their own helpers, which send their notices and refresh the
// driver. Items and Selection expose rows as tab-joined lines and selected indices.
struct Column {
    std::string text;
    // Width used when LVCF_WIDTH is absent at insertion.
    int width = 50;
    int format = LVCFMT_LEFT;
};

struct Row {
    // Starts with one empty text for column 0; SetText only grows the vector and column deletion
    // never erases index 0, so texts[0] always exists for sorting and FindRow.
    std::vector<std::string> texts{""};
    LPARAM param = 0;
    // LVIS_* bits; changed through ChangeState so the parent can veto.
    UINT state = 0;
    int image = 0;
};

struct ListViewState : ControlState {
    std::vector<Column> columns;
    std::vector<Row> rows;
    DWORD extended = 0;
    int top = 0;
    // Four slots indexed by LVM_SETIMAGELIST's wParam, kept as plain values and handed back
    // unchanged.
    LPARAM imageLists[4] = {};
    // One line per row with column texts joined by tabs, at least one column wide; missing texts
    // are blank, so three columns and texts {"a"} give "a\t\t".
    std::vector<std::string> Items() const override {
        std::vector<std::string> out;
        std::size_t width = std::max<std::size_t>(columns.size(), 1);
        for (const Row& row : rows) {
            std::string line;
            for (std::size_t i = 0; i < width; ++i) {
                if (i) line += '\t';
                if (i < row.texts.size()) line += row.texts[i];
            }
            out.push_back(line);
        }
        return out;
    }
    // Indices of rows with LVIS_SELECTED, in ascending order.
    std::vector<int> Selection() const override {
        std::vector<int> out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].state & LVIS_SELECTED) out.push_back(static_cast<int>(i));
        }
        return out;
    }
};

// Takes long long so that int indices and WPARAM casts both fit; negatives fail.
bool ValidRow(const ListViewState& s, long long index) {
    return index >= 0 && static_cast<std::size_t>(index) < s.rows.size();
}

int RowHeight(HWND hwnd) {
    return LineHeight(hwnd) + 2;
}

// A header exists only in report form without LVS_NOCOLUMNHEADER; hit tests and item rectangles
// are offset by this height.
int HeaderHeight(HWND hwnd) {
    DWORD style = StyleOf(hwnd);
    return (style & LVS_TYPEMASK) == LVS_REPORT && !(style & LVS_NOCOLUMNHEADER) ? LineHeight(hwnd) + 8 : 0;
}

// Changes the state bits of one row, asking and telling the parent; returns whether it changed.
bool ChangeState(HWND hwnd, int index, UINT state, UINT mask) {
    NMLISTVIEW change;
    // Only the masked bits come from state: a row with SELECTED|FOCUSED, mask SELECTED and state 0
    // becomes FOCUSED alone.
    bool differs = WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) {
        if (!ValidRow(s, index)) return false;
        const Row& row = s.rows[static_cast<std::size_t>(index)];
        UINT next = (row.state & ~mask) | (state & mask);
        // No real change means no notices and a false result.
        if (next == row.state) return false;
        change.iItem = index;
        change.uOldState = row.state;
        change.uNewState = next;
        change.uChanged = LVIF_STATE;
        change.lParam = row.param;
        return true;
    });
    if (!differs) return false;
    // A non-zero answer to LVN_ITEMCHANGING vetoes the change; the row keeps its state.
    if (NotifyParent(hwnd, change.hdr, LVN_ITEMCHANGING)) return false;
    // The index is checked again because the rows can change while the parent handles the notice;
    // the state computed earlier is written as it stands.
    WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) {
        if (ValidRow(s, index)) s.rows[static_cast<std::size_t>(index)].state = change.uNewState;
    });
    // Refreshes before LVN_ITEMCHANGED, so the parent sees the new state on screen when told.
    Driver().StateChanged(hwnd);
    NotifyParent(hwnd, change.hdr, LVN_ITEMCHANGED);
    return true;
}

int RowCount(HWND hwnd) {
    return WithState<ListViewState>(
        hwnd, [](ListViewState& s, WindowRecord&) { return static_cast<int>(s.rows.size()); });
}

UINT RowState(HWND hwnd, int index) {
    return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> UINT {
        // An invalid row reports state 0.
        return ValidRow(s, index) ? s.rows[static_cast<std::size_t>(index)].state : 0;
    });
}

// Selects one row alone (or adds/removes it with Ctrl in a multiple-selection view) and focuses it.
void PickRow(HWND hwnd, int index, bool control) {
    // Style is read live for each pick.
    bool single = StyleOf(hwnd) & LVS_SINGLESEL;
    int count = RowCount(hwnd);
    // Ctrl in a multi-selection view flips the row's selected bit and focuses it, leaving other
    // rows alone.
    if (control && !single) {
        UINT selected = RowState(hwnd, index) & LVIS_SELECTED;
        ChangeState(hwnd, index, (selected ? 0 : LVIS_SELECTED) | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        return;
    }
    // Otherwise every other selected or focused row is cleared one by one, each with its own
    // notices, before the target is set.
    for (int i = 0; i < count; ++i) {
        if (i != index && (RowState(hwnd, i) & (LVIS_SELECTED | LVIS_FOCUSED)))
            ChangeState(hwnd, i, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Index -1, a click on empty space, only clears.
    if (index >= 0) ChangeState(hwnd, index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// The caller must have validated iItem; a sub-item past the row's texts yields an empty string, a
// negative one is treated as 0, and state is limited to stateMask.
void FillItem(const ListViewState& s, LVITEM& item) {
    const Row& row = s.rows[static_cast<std::size_t>(item.iItem)];
    if (item.mask & LVIF_TEXT) {
        std::size_t column = static_cast<std::size_t>(std::max(item.iSubItem, 0));
        CopyText(column < row.texts.size() ? row.texts[column] : std::string(), item.pszText,
                 item.cchTextMax);
    }
    if (item.mask & LVIF_PARAM) item.lParam = row.param;
    if (item.mask & LVIF_STATE) item.state = row.state & item.stateMask;
    if (item.mask & LVIF_IMAGE) item.iImage = row.image;
}

void SetText(Row& row, int column, const char* text) {
    // Negative columns are ignored; missing columns are filled with empty texts, so column 3 on
    // {"a"} gives {"a", "", "", text}, and a null text is stored as empty.
    if (column < 0) return;
    if (row.texts.size() <= static_cast<std::size_t>(column))
        row.texts.resize(static_cast<std::size_t>(column) + 1);
    row.texts[static_cast<std::size_t>(column)] = text ? text : "";
}

LRESULT InsertRow(HWND hwnd, const LVITEM* item) {
    // Sub-item texts can't be inserted as rows; -1 means failure.
    if (!item || item->iSubItem != 0) return -1;
    DWORD style = StyleOf(hwnd);
    int index = WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> int {
        Row row;
        if (item->mask & LVIF_TEXT) SetText(row, 0, item->pszText);
        if (item->mask & LVIF_PARAM) row.param = item->lParam;
        if (item->mask & LVIF_IMAGE) row.image = item->iImage;
        if (item->mask & LVIF_STATE) row.state = item->state & item->stateMask;
        // The requested position is clamped: 99 with 4 rows becomes 4, a negative one 0.
        std::size_t at =
            static_cast<std::size_t>(std::clamp(item->iItem, 0, static_cast<int>(s.rows.size())));
        // Sorted styles ignore the position and compare column 0 without case: ascending goes
        // before the first greater text, so "b" into "a","c" lands at 1 and equal texts go after
        // existing ones.
        if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
            bool down = style & LVS_SORTDESCENDING;
            at = 0;
            while (at < s.rows.size()) {
                int order = CompareNoCase(s.rows[at].texts[0], row.texts[0]);
                if (down ? order < 0 : order > 0) break;
                ++at;
            }
        }
        s.rows.insert(s.rows.begin() + static_cast<long>(at), row);
        return static_cast<int>(at);
    });
    NMLISTVIEW inserted;
    inserted.iItem = index;
    // LVN_INSERTITEM carries the index the row actually took.
    NotifyParent(hwnd, inserted.hdr, LVN_INSERTITEM);
    Driver().StateChanged(hwnd);
    return index;
}

BOOL DeleteRow(HWND hwnd, int index) {
    NMLISTVIEW gone;
    // A bad index answers FALSE without notices.
    bool valid = WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) {
        if (!ValidRow(s, index)) return false;
        gone.iItem = index;
        gone.lParam = s.rows[static_cast<std::size_t>(index)].param;
        return true;
    });
    if (!valid) return FALSE;
    // The parent hears of the deletion with the row's param while the row still exists; the erase
    // then checks the index again.
    NotifyParent(hwnd, gone.hdr, LVN_DELETEITEM);
    WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) {
        if (ValidRow(s, index)) s.rows.erase(s.rows.begin() + index);
    });
    Driver().StateChanged(hwnd);
    return TRUE;
}

BOOL SortRows(HWND hwnd, LPARAM sortParam, PFNLVCOMPARE compare) {
    if (!compare) return FALSE;
    // Sorts a copy outside WithState; the callback gets both params and sortParam and a negative
    // answer puts the first row before the second, with ties kept in order.
    std::vector<Row> rows =
        WithState<ListViewState>(hwnd, [](ListViewState& s, WindowRecord&) { return s.rows; });
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Row& a, const Row& b) { return compare(a.param, b.param, sortParam) < 0; });
    WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) {
        // The sorted copy replaces the rows only if the count is still the same; otherwise the
        // sort is dropped, yet TRUE is answered.
        if (s.rows.size() == rows.size()) s.rows = std::move(rows);
    });
    Driver().StateChanged(hwnd);
    return TRUE;
}

LRESULT NextRow(const ListViewState& s, int start, UINT flags) {
    int count = static_cast<int>(s.rows.size());
    // LVNI_ABOVE and LVNI_BELOW answer the neighbouring row whatever its state: start 2 of 3 rows
    // with BELOW gives -1.
    if (flags & LVNI_ABOVE) return start > 0 && start - 1 < count ? start - 1 : -1;
    if (flags & LVNI_BELOW) return start + 1 < count ? start + 1 : -1;
    // Otherwise the first row after start having every wanted bit is answered; start -1 searches
    // from row 0, and no state flags make the next row match.
    UINT wanted = (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
    for (int i = std::max(start + 1, 0); i < count; ++i) {
        if ((s.rows[static_cast<std::size_t>(i)].state & wanted) == wanted) return i;
    }
    return -1;
}

LRESULT FindRow(const ListViewState& s, int start, const LVFINDINFO* find) {
    if (!find) return -1;
    int count = static_cast<int>(s.rows.size());
    // The search starts after start and does not wrap; LVFI_PARAM compares params, otherwise
    // column 0 is matched without case, as a prefix with LVFI_PARTIAL.
    for (int i = std::max(start + 1, 0); i < count; ++i) {
        const Row& row = s.rows[static_cast<std::size_t>(i)];
        if (find->flags & LVFI_PARAM) {
            if (row.param == find->lParam) return i;
        } else if (find->psz) {
            bool match = (find->flags & LVFI_PARTIAL) ? StartsNoCase(row.texts[0], find->psz)
                                                      : EqualNoCase(row.texts[0], find->psz);
            if (match) return i;
        }
    }
    return -1;
}

}  // namespace

LRESULT ListViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            InstallState<ListViewState>(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            int y = GET_Y_LPARAM(lParam), header = HeaderHeight(hwnd);
            // A click in the header maps x to a column by running widths: widths 50 and 80 put x
            // 60 in column 1, past the last one gives -1; rows are untouched.
            if (y < header) {
                int x = GET_X_LPARAM(lParam);
                int column = WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) {
                    int edge = 0;
                    for (std::size_t i = 0; i < s.columns.size(); ++i) {
                        edge += s.columns[i].width;
                        if (x < edge) return static_cast<int>(i);
                    }
                    return -1;
                });
                // Only a press sends LVN_COLUMNCLICK; a double click on the header does nothing.
                if (column >= 0 && msg == WM_LBUTTONDOWN) {
                    NMLISTVIEW click;
                    click.iSubItem = column;
                    NotifyParent(hwnd, click.hdr, LVN_COLUMNCLICK);
                }
                return 0;
            }
            int top = WithState<ListViewState>(hwnd, [](ListViewState& s, WindowRecord&) { return s.top; });
            // Row index from the height below the header plus the top row; past the last row it
            // becomes -1, so a press there clears the selection.
            int index = top + (y - header) / std::max(1, RowHeight(hwnd));
            if (index >= RowCount(hwnd)) index = -1;
            // A press picks with Ctrl; a double click changes no selection, sends NM_DBLCLK even
            // off any row and LVN_ITEMACTIVATE only on a row.
            if (msg == WM_LBUTTONDOWN) {
                PickRow(hwnd, index, wParam & MK_CONTROL);
            } else {
                NMLISTVIEW activate;
                activate.iItem = index;
                NotifyParent(hwnd, activate.hdr, NM_DBLCLK);
                if (index >= 0) NotifyParent(hwnd, activate.hdr, LVN_ITEMACTIVATE);
            }
            return 0;
        }
        case WM_LBUTTONUP: {
            NMLISTVIEW click;
            // NM_CLICK on release reports the first focused row, or -1.
            int focused = WithState<ListViewState>(hwnd, [](ListViewState& s, WindowRecord&) {
                return static_cast<int>(NextRow(s, -1, LVNI_FOCUSED));
            });
            click.iItem = focused;
            NotifyParent(hwnd, click.hdr, NM_CLICK);
            return 0;
        }
        case WM_KEYDOWN: {
            NMLVKEYDOWN key;
            key.wVKey = static_cast<WORD>(wParam);
            key.flags = static_cast<UINT>(lParam);
            // The parent hears the key before any navigation; its answer is ignored, so it can't
            // cancel the move.
            NotifyParent(hwnd, key.hdr, LVN_KEYDOWN);
            int count = RowCount(hwnd);
            if (!count) return 0;
            // With no focused row, Up and Down both land on row 0.
            int focused = WithState<ListViewState>(hwnd, [](ListViewState& s, WindowRecord&) {
                return static_cast<int>(NextRow(s, -1, LVNI_FOCUSED));
            });
            int next = -1;
            switch (static_cast<int>(wParam)) {
                case VK_UP:
                    next = std::max(focused - 1, 0);
                    break;
                case VK_DOWN:
                    next = std::min(focused + 1, count - 1);
                    break;
                case VK_HOME:
                    next = 0;
                    break;
                case VK_END:
                    next = count - 1;
                    break;
                case VK_SPACE:
                    // Space toggles the focused row like a Ctrl click; in an LVS_SINGLESEL view
                    // PickRow makes it the only selection instead.
                    if (focused >= 0) PickRow(hwnd, focused, true);
                    return 0;
                default:
                    return 0;
            }
            // Skips a pick that would change nothing, such as Up on a selected row 0.
            if (next != focused || !(RowState(hwnd, next) & LVIS_SELECTED)) PickRow(hwnd, next, false);
            return 0;
        }
        case LVM_INSERTCOLUMN: {
            auto* column = reinterpret_cast<const LVCOLUMN*>(lParam);
            // A null column answers -1; otherwise the position is clamped to the end and the index
            // taken is answered, while row texts stay where they are.
            if (!column) return -1;
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> LRESULT {
                Column entry;
                if ((column->mask & LVCF_TEXT) && column->pszText) entry.text = column->pszText;
                if (column->mask & LVCF_WIDTH) entry.width = column->cx;
                if (column->mask & LVCF_FMT) entry.format = column->fmt;
                std::size_t at = std::min<std::size_t>(wParam, s.columns.size());
                s.columns.insert(s.columns.begin() + static_cast<long>(at), entry);
                return static_cast<LRESULT>(at);
            });
        }
        case LVM_DELETECOLUMN:
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> LRESULT {
                // An index past the last column answers FALSE.
                if (wParam >= s.columns.size()) return FALSE;
                s.columns.erase(s.columns.begin() + static_cast<long>(wParam));
                for (Row& row : s.rows) {
                    // Rows lose the text at the deleted index only when they have one and it isn't
                    // column 0.
                    if (wParam < row.texts.size() && wParam > 0)
                        row.texts.erase(row.texts.begin() + static_cast<long>(wParam));
                }
                return TRUE;
            });
        case LVM_GETCOLUMN:
        case LVM_SETCOLUMN:
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> LRESULT {
                auto* column = reinterpret_cast<LVCOLUMN*>(lParam);
                // Both messages share this check and answer FALSE for a null struct or an unknown
                // column.
                if (!column || wParam >= s.columns.size()) return FALSE;
                Column& entry = s.columns[wParam];
                if (msg == LVM_GETCOLUMN) {
                    if (column->mask & LVCF_TEXT) CopyText(entry.text, column->pszText, column->cchTextMax);
                    if (column->mask & LVCF_WIDTH) column->cx = entry.width;
                    if (column->mask & LVCF_FMT) column->fmt = entry.format;
                    if (column->mask & LVCF_SUBITEM) column->iSubItem = static_cast<int>(wParam);
                } else {
                    // A null text leaves the column's text as it is.
                    if ((column->mask & LVCF_TEXT) && column->pszText) entry.text = column->pszText;
                    if (column->mask & LVCF_WIDTH) entry.width = column->cx;
                    if (column->mask & LVCF_FMT) entry.format = column->fmt;
                }
                return TRUE;
            });
        case LVM_GETCOLUMNWIDTH:
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> LRESULT {
                // An unknown column has width 0.
                return wParam < s.columns.size() ? s.columns[wParam].width : 0;
            });
        case LVM_SETCOLUMNWIDTH:
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> LRESULT {
                if (wParam >= s.columns.size()) return FALSE;
                // A negative low word sets a fixed width of 100; any other value is stored whole.
                s.columns[wParam].width = static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))) < 0
                                              ? 100
                                              : static_cast<int>(lParam);
                return TRUE;
            });
        case LVM_INSERTITEM:
            return InsertRow(hwnd, reinterpret_cast<const LVITEM*>(lParam));
        case LVM_DELETEITEM:
            return DeleteRow(hwnd, static_cast<int>(wParam));
        case LVM_DELETEALLITEMS: {
            NMLISTVIEW all;
            all.iItem = -1;
            // A non-zero answer to LVN_DELETEALLITEMS skips the per-row notices; rows are cleared
            // either way.
            bool quiet = NotifyParent(hwnd, all.hdr, LVN_DELETEALLITEMS) != 0;
            if (!quiet) {
                // Per-row notices go from the last row to the first, each with that row's param.
                for (int i = RowCount(hwnd) - 1; i >= 0; --i) {
                    NMLISTVIEW gone;
                    gone.iItem = i;
                    gone.lParam =
                        WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> LPARAM {
                            return ValidRow(s, i) ? s.rows[static_cast<std::size_t>(i)].param : 0;
                        });
                    NotifyParent(hwnd, gone.hdr, LVN_DELETEITEM);
                }
            }
            WithState<ListViewState>(hwnd, [](ListViewState& s, WindowRecord&) {
                s.rows.clear();
                s.top = 0;
            });
            Driver().StateChanged(hwnd);
            return TRUE;
        }
        case LVM_GETITEMCOUNT:
            return RowCount(hwnd);
        case LVM_GETITEM:
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> LRESULT {
                auto* item = reinterpret_cast<LVITEM*>(lParam);
                if (!item || !ValidRow(s, item->iItem)) return FALSE;
                FillItem(s, *item);
                return TRUE;
            });
        case LVM_SETITEM: {
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
            if (!item) return FALSE;
            // Text, param and image are written at once; state bits go afterwards through
            // ChangeState, outside WithState, so only the state part can be vetoed.
            bool ok = WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) {
                if (!ValidRow(s, item->iItem)) return false;
                Row& row = s.rows[static_cast<std::size_t>(item->iItem)];
                if (item->mask & LVIF_TEXT) SetText(row, item->iSubItem, item->pszText);
                if (item->mask & LVIF_PARAM) row.param = item->lParam;
                if (item->mask & LVIF_IMAGE) row.image = item->iImage;
                return true;
            });
            if (ok && (item->mask & LVIF_STATE)) ChangeState(hwnd, item->iItem, item->state, item->stateMask);
            // Refreshes even when the row was invalid.
            Driver().StateChanged(hwnd);
            return ok ? TRUE : FALSE;
        }
        case LVM_SETITEMTEXT: {
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
            BOOL ok = WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> BOOL {
                // The row comes from wParam and the column from the struct's iSubItem; refresh
                // follows whether or not it worked.
                if (!item || !ValidRow(s, static_cast<long long>(wParam))) return FALSE;
                SetText(s.rows[wParam], item->iSubItem, item->pszText);
                return TRUE;
            });
            Driver().StateChanged(hwnd);
            return ok;
        }
        case LVM_GETITEMTEXT:
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> LRESULT {
                auto* item = reinterpret_cast<LVITEM*>(lParam);
                if (!item || !ValidRow(s, static_cast<long long>(wParam))) return 0;
                const Row& row = s.rows[wParam];
                std::size_t column = static_cast<std::size_t>(std::max(item->iSubItem, 0));
                // Answers what CopyText answers; a null struct or bad row answers 0.
                return CopyText(column < row.texts.size() ? row.texts[column] : std::string(), item->pszText,
                                item->cchTextMax);
            });
        case LVM_SETITEMSTATE: {
            auto* item = reinterpret_cast<const LVITEM*>(lParam);
            if (!item) return FALSE;
            int index = static_cast<int>(wParam);
            // Index -1 applies the state to every row, each with its own notices and no
            // single-selection clearing.
            if (index == -1) {
                for (int i = 0; i < RowCount(hwnd); ++i) ChangeState(hwnd, i, item->state, item->stateMask);
                return TRUE;
            }
            if (index < 0 || index >= RowCount(hwnd)) return FALSE;
            // In an LVS_SINGLESEL view, selecting a row first clears every other selected row.
            if ((StyleOf(hwnd) & LVS_SINGLESEL) && (item->stateMask & item->state & LVIS_SELECTED)) {
                for (int i = 0; i < RowCount(hwnd); ++i) {
                    if (i != index && (RowState(hwnd, i) & LVIS_SELECTED))
                        ChangeState(hwnd, i, 0, LVIS_SELECTED);
                }
            }
            ChangeState(hwnd, index, item->state, item->stateMask);
            // Answers TRUE even when the parent vetoed the change.
            return TRUE;
        }
        case LVM_GETITEMSTATE:
            // lParam is the mask of bits wanted; an invalid row answers 0.
            return static_cast<LRESULT>(RowState(hwnd, static_cast<int>(wParam)) & static_cast<UINT>(lParam));
        case LVM_GETNEXTITEM:
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) {
                // The flags sit in the low word of lParam.
                return NextRow(s, static_cast<int>(wParam),
                               static_cast<UINT>(LOWORD(static_cast<DWORD_PTR>(lParam))));
            });
        case LVM_GETSELECTEDCOUNT:
            return WithState<ListViewState>(hwnd, [](ListViewState& s, WindowRecord&) {
                return static_cast<LRESULT>(s.Selection().size());
            });
        case LVM_FINDITEM:
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) {
                return FindRow(s, static_cast<int>(wParam), reinterpret_cast<const LVFINDINFO*>(lParam));
            });
        case LVM_SORTITEMS:
            // wParam is the value handed to each comparison, lParam the callback.
            return SortRows(hwnd, static_cast<LPARAM>(wParam), reinterpret_cast<PFNLVCOMPARE>(lParam));
        case LVM_ENSUREVISIBLE: {
            // Rows per page below the header, at least 1, computed before WithState.
            int perPage = std::max(
                1, static_cast<int>(ClientSize(hwnd).cy - HeaderHeight(hwnd)) / std::max(1, RowHeight(hwnd)));
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> LRESULT {
                int index = static_cast<int>(wParam);
                if (!ValidRow(s, index)) return FALSE;
                if (index < s.top) s.top = index;
                // Scrolls just enough: top 0, 5 per page and row 7 give top 3; no refresh follows.
                if (index >= s.top + perPage) s.top = index - perPage + 1;
                return TRUE;
            });
        }
        case LVM_GETTOPINDEX:
            return WithState<ListViewState>(hwnd,
                                            [](ListViewState& s, WindowRecord&) -> LRESULT { return s.top; });
        case LVM_GETCOUNTPERPAGE:
            return std::max(
                1, static_cast<int>(ClientSize(hwnd).cy - HeaderHeight(hwnd)) / std::max(1, RowHeight(hwnd)));
        case LVM_SETEXTENDEDLISTVIEWSTYLE:
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> LRESULT {
                DWORD old = s.extended;
                // A zero wParam means every bit; the old extended style is answered.
                DWORD mask = wParam ? static_cast<DWORD>(wParam) : 0xFFFFFFFF;
                s.extended = (s.extended & ~mask) | (static_cast<DWORD>(lParam) & mask);
                return old;
            });
        case LVM_GETEXTENDEDLISTVIEWSTYLE:
            return WithState<ListViewState>(
                hwnd, [](ListViewState& s, WindowRecord&) -> LRESULT { return s.extended; });
        case LVM_SETIMAGELIST:
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> LRESULT {
                // Slots above 3 are refused with 0; otherwise the previous value is answered.
                if (wParam > 3) return 0;
                LPARAM old = s.imageLists[wParam];
                s.imageLists[wParam] = lParam;
                return old;
            });
        case LVM_GETIMAGELIST:
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> LRESULT {
                return wParam <= 3 ? s.imageLists[wParam] : 0;
            });
        case LVM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            int height = RowHeight(hwnd), header = HeaderHeight(hwnd);
            SIZE size = ClientSize(hwnd);
            return WithState<ListViewState>(hwnd, [&](ListViewState& s, WindowRecord&) -> LRESULT {
                if (!rect || !ValidRow(s, static_cast<long long>(wParam))) return FALSE;
                // Each rectangle spans the client width, offset by the header and the top row.
                LONG y = header + (static_cast<LONG>(wParam) - s.top) * height;
                *rect = RECT{0, y, size.cx, y + height};
                return TRUE;
            });
        }
        case LVM_SETBKCOLOR:
        case LVM_SETTEXTCOLOR:
        case LVM_SETTEXTBKCOLOR:
        case LVM_UPDATE:
        case LVM_REDRAWITEMS:
        case LVM_SETITEMCOUNT:
            // Accepted with only a refresh; colours and counts aren't stored.
            Driver().StateChanged(hwnd);
            return TRUE;
        case LVM_GETBKCOLOR:
            // The background colour answered is fixed white.
            return static_cast<LRESULT>(RGB(255, 255, 255));
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace winsys
