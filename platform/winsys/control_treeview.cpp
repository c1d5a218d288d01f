// The tree view (SysTreeView32): items with texts, data, images and states under parents, one of
// them selected. A person's selection asks the parent first (TVN_SELCHANGING; non-zero refuses)
// and tells it after (TVN_SELCHANGED, with how it happened); expanding by mouse or key sends
// TVN_ITEMEXPANDING/TVN_ITEMEXPANDED, TVM_EXPAND does not. Item handles are never reused.

#include <map>

#include "platform/winsys/controls.h"
#include "platform/winsys/text_copy.h"

namespace winsys {
namespace {

// One item as stored. Its position in its parent's children (or in roots) is its display order,
// and parent 0 means it is a top-level item.
struct Node {
    std::string text;
    LPARAM param = 0;
    int image = 0;
    int selectedImage = 0;
    UINT state = 0;
    // FillItem reports this value when it is 0 or more. Mouse hits treat only a value above 0 as
    // having children, so a value of 0 hides the flag but not real children.
    int childrenFlag = -1;  // cChildren as set; -1: from the children
    std::uintptr_t parent = 0;
    std::vector<std::uintptr_t> children;
};

// Items live in a map keyed by id. Ids start at 1, so 0 can mean "no item" in parent, selected and
// the handle helpers. top is the row in Visible() shown first; indent is the pixel width of one
// depth level.
struct TreeState : ControlState {
    std::map<std::uintptr_t, Node> nodes;
    std::vector<std::uintptr_t> roots;
    std::uintptr_t nextId = 1;
    std::uintptr_t selected = 0;
    int top = 0;
    int indent = 19;
    LPARAM imageList = 0;

    // With a non-zero parent this uses map operator[], which would add an empty node for an
    // unknown id, so the parent must already be checked with Has.
    std::vector<std::uintptr_t>& SiblingsOf(std::uintptr_t parent) {
        return parent ? nodes[parent].children : roots;
    }
    bool Has(std::uintptr_t id) const { return id && nodes.count(id); }
    // Builds the rows a person sees, in display order, each paired with its depth. A row's
    // position in this list is the row number used by mouse hits, item rects and scrolling.
    std::vector<std::pair<std::uintptr_t, int>> Visible() const {
        std::vector<std::pair<std::uintptr_t, int>> out;
        Walk(roots, 0, true, out);
        return out;
    }
    std::vector<std::pair<std::uintptr_t, int>> All() const {
        std::vector<std::pair<std::uintptr_t, int>> out;
        Walk(roots, 0, false, out);
        return out;
    }
    // Depth-first, parent before children. With onlyVisible, an item is always listed but its
    // children only when it is expanded. Example: A (expanded, child B) and root C give
    // (A,0),(B,1),(C,0); if A is collapsed they give (A,0),(C,0).
    void Walk(const std::vector<std::uintptr_t>& level, int depth, bool onlyVisible,
              std::vector<std::pair<std::uintptr_t, int>>& out) const {
        for (std::uintptr_t id : level) {
            out.emplace_back(id, depth);
            const Node& node = nodes.at(id);
            if (!onlyVisible || (node.state & TVIS_EXPANDED))
                Walk(node.children, depth + 1, onlyVisible, out);
        }
    }
    // Walks up the parent chain, prepending each text with "/". Example: C under B under A gives
    // "A/B/C".
    std::string PathOf(std::uintptr_t id) const {
        std::string path;
        while (id) {
            const Node& node = nodes.at(id);
            path = path.empty() ? node.text : node.text + "/" + path;
            id = node.parent;
        }
        return path;
    }
    // One path per item, in the depth-first order of All(), so Selection() indexes into this same
    // list.
    std::vector<std::string> Items() const override {
        std::vector<std::string> out;
        for (auto& [id, depth] : All()) out.push_back(PathOf(id));
        return out;
    }
    // Returns the selected item's position in All() order, or an empty list when nothing is
    // selected. Example: roots A (child B) and C with B selected give {1}.
    std::vector<int> Selection() const override {
        auto all = All();
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].first == selected) return {static_cast<int>(i)};
        }
        return {};
    }
    // Marks every ancestor as expanded (and expanded once) so the item shows in Visible(); the
    // item's own state is left alone. An unknown id or a top-level item changes nothing.
    void ExpandAncestors(std::uintptr_t id) {
        for (std::uintptr_t up = Has(id) ? nodes[id].parent : 0; up; up = nodes[up].parent)
            nodes[up].state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
    }
};

// Encodes id as id·16 + 8. Example: id 1 gives 0x18 and id 2 gives 0x28; id 0 gives null.
HTREEITEM ToHandle(std::uintptr_t id) {
    return id ? reinterpret_cast<HTREEITEM>(id << 4 | 0x8) : nullptr;
}

// Reverses ToHandle. Any value whose low four bits are not 8 (null included) yields 0, which Has
// rejects. Example: 0x28 gives 2.
std::uintptr_t ToId(HTREEITEM item) {
    auto value = reinterpret_cast<std::uintptr_t>(item);
    return (value & 0xF) == 0x8 ? value >> 4 : 0;
}

// Both null and TVI_ROOT name the invisible top level, whose children are roots.
bool IsRoot(HTREEITEM item) {
    return item == nullptr || item == TVI_ROOT;
}

// Writes hItem always and every other field only when its mask bit is set. A stateMask of 0
// returns all state bits. cChildren comes from childrenFlag when it is set, otherwise 1 or 0 by
// whether real children exist.
void FillItem(const TreeState& s, std::uintptr_t id, TVITEM& item) {
    const Node& node = s.nodes.at(id);
    item.hItem = ToHandle(id);
    if (item.mask & TVIF_TEXT) CopyText(node.text, item.pszText, item.cchTextMax);
    if (item.mask & TVIF_PARAM) item.lParam = node.param;
    if (item.mask & TVIF_STATE) item.state = node.state & (item.stateMask ? item.stateMask : 0xFFFFFFFF);
    if (item.mask & TVIF_IMAGE) item.iImage = node.image;
    if (item.mask & TVIF_SELECTEDIMAGE) item.iSelectedImage = node.selectedImage;
    if (item.mask & TVIF_CHILDREN)
        item.cChildren = node.childrenFlag >= 0 ? node.childrenFlag : !node.children.empty();
}

// Reads only the fields named in the mask; a null text pointer leaves the text unchanged. State
// changes only the bits in stateMask: old 0b0110 with mask 0b0011 and state 0b0001 gives 0b0101.
void ApplyItem(Node& node, const TVITEM& item) {
    if ((item.mask & TVIF_TEXT) && item.pszText) node.text = item.pszText;
    if (item.mask & TVIF_PARAM) node.param = item.lParam;
    if (item.mask & TVIF_STATE) node.state = (node.state & ~item.stateMask) | (item.state & item.stateMask);
    if (item.mask & TVIF_IMAGE) node.image = item.iImage;
    if (item.mask & TVIF_SELECTEDIMAGE) node.selectedImage = item.iSelectedImage;
    if (item.mask & TVIF_CHILDREN) node.childrenFlag = item.cChildren;
}

// Builds the item part of a notice: handle, full state and param. For 0 or an unknown id it
// returns before setting any field.
TVITEM Describe(const TreeState& s, std::uintptr_t id) {
    TVITEM item;
    if (!s.Has(id)) return item;
    item.mask = TVIF_HANDLE | TVIF_STATE | TVIF_PARAM;
    item.stateMask = 0xFFFFFFFF;
    FillItem(s, id, item);
    return item;
}

// Changes the selection with the two parent notices. id 0 clears it. Returns FALSE for an unknown
// id or when the parent refuses, and TRUE with no notices when id is already selected. The state
// is read and changed in two separate WithState calls with TVN_SELCHANGING sent between them.
BOOL Select(HWND hwnd, std::uintptr_t id, UINT action) {
    NMTREEVIEW change;
    bool same = false, valid = true;
    WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
        valid = id == 0 || s.Has(id);
        same = s.selected == id;
        change.action = action;
        change.itemOld = Describe(s, s.selected);
        change.itemNew = Describe(s, id);
    });
    // Checked before notifying, so an unknown id sends no notice at all.
    if (!valid) return FALSE;
    if (same) return TRUE;
    if (NotifyParent(hwnd, change.hdr, TVN_SELCHANGING)) return FALSE;
    WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
        // Only one item carries TVIS_SELECTED: the old one loses it before the new one gains it.
        if (s.Has(s.selected)) s.nodes[s.selected].state &= ~TVIS_SELECTED;
        s.selected = s.Has(id) ? id : 0;
        if (s.selected) {
            s.nodes[id].state |= TVIS_SELECTED;
            // The new selection is made reachable on screen by expanding its ancestors, without
            // expand notices.
            s.ExpandAncestors(id);
        }
        // Described again after the change so TVN_SELCHANGED carries the item with TVIS_SELECTED
        // set.
        change.itemNew = Describe(s, s.selected);
    });
    // The control is told its state changed before the parent hears TVN_SELCHANGED.
    Driver().StateChanged(hwnd);
    NotifyParent(hwnd, change.hdr, TVN_SELCHANGED);
    return TRUE;
}

// A person expands or collapses an item: the parent is asked and told.
void Toggle(HWND hwnd, std::uintptr_t id, UINT how) {
    NMTREEVIEW change;
    bool expand = false;
    // Returns false for an unknown item, or when it is already in the requested state, so no
    // notices go out. TVE_TOGGLE flips the state; any other value expands only when it equals
    // TVE_EXPAND and otherwise collapses.
    bool valid = WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
        if (!s.Has(id)) return false;
        bool expanded = s.nodes[id].state & TVIS_EXPANDED;
        expand = how == TVE_TOGGLE ? !expanded : how == TVE_EXPAND;
        if (expand == expanded) return false;
        change.action = expand ? TVE_EXPAND : TVE_COLLAPSE;
        change.itemNew = Describe(s, id);
        return true;
    });
    // A non-zero answer to TVN_ITEMEXPANDING cancels the change.
    if (!valid || NotifyParent(hwnd, change.hdr, TVN_ITEMEXPANDING)) return;
    WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
        // Checked again because the state can change between the two WithState calls.
        if (!s.Has(id)) return;
        if (expand) {
            // Collapsing clears only TVIS_EXPANDED, so TVIS_EXPANDEDONCE stays set once an item
            // has been opened.
            s.nodes[id].state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
        } else {
            s.nodes[id].state &= ~TVIS_EXPANDED;
        }
        change.itemNew = Describe(s, id);
    });
    Driver().StateChanged(hwnd);
    NotifyParent(hwnd, change.hdr, TVN_ITEMEXPANDED);
}

// Returns the new item's handle, or 0 for a null struct or a parent handle that names no item.
LRESULT Insert(HWND hwnd, const TVINSERTSTRUCT* insert) {
    if (!insert) return 0;
    LRESULT result = WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) -> LRESULT {
        std::uintptr_t parent = IsRoot(insert->hParent) ? 0 : ToId(insert->hParent);
        // A non-root parent handle that decodes to 0 or to a removed id is refused here, before an
        // id is used up.
        if (!IsRoot(insert->hParent) && !s.Has(parent)) return 0;
        Node node;
        ApplyItem(node, insert->item);
        // A new item never arrives selected; only Select sets that bit.
        node.state &= ~TVIS_SELECTED;
        node.parent = parent;
        std::uintptr_t id = s.nextId++;
        auto& siblings = s.SiblingsOf(parent);
        // The default is the end of the list. It stays there for TVI_LAST, null, and an
        // insert-after handle that is not a sibling.
        std::size_t at = siblings.size();
        HTREEITEM after = insert->hInsertAfter;
        if (after == TVI_FIRST) {
            at = 0;
        } else if (after == TVI_SORT) {
            at = 0;
            while (at < siblings.size() && CompareNoCase(s.nodes[siblings[at]].text, node.text) <= 0) ++at;
        } else if (after != TVI_LAST && after != nullptr) {
            auto found = std::find(siblings.begin(), siblings.end(), ToId(after));
            // Inserts right after the named sibling; after the last one this equals
            // siblings.size().
            if (found != siblings.end()) at = static_cast<std::size_t>(found - siblings.begin()) + 1;
        }
        s.nodes[id] = std::move(node);
        auto& place = s.SiblingsOf(parent);  // the map may have grown
        place.insert(place.begin() + static_cast<long>(at), id);
        return reinterpret_cast<LRESULT>(ToHandle(id));
    });
    // A failed insert returns 0 and sends no state change.
    if (result) Driver().StateChanged(hwnd);
    return result;
}

// Works in three passes: gather the item and all its descendants with their params, send
// TVN_DELETEITEM for each, then remove them. A root handle gathers every top-level item, so an
// empty tree still returns TRUE.
BOOL Delete(HWND hwnd, HTREEITEM item) {
    std::vector<std::pair<std::uintptr_t, LPARAM>> doomed;
    bool valid = WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
        std::vector<std::uintptr_t> level;
        if (IsRoot(item)) {
            level = s.roots;
        } else if (s.Has(ToId(item))) {
            level = {ToId(item)};
        } else {
            return false;
        }
        std::vector<std::uintptr_t> todo = level;
        // Stack order: the parent is listed before its children, and the last child comes first.
        // Example: A with children B, C gives A, C, B.
        while (!todo.empty()) {
            std::uintptr_t id = todo.back();
            todo.pop_back();
            doomed.emplace_back(id, s.nodes[id].param);
            for (std::uintptr_t child : s.nodes[id].children) todo.push_back(child);
        }
        return true;
    });
    if (!valid) return FALSE;
    for (auto& [id, param] : doomed) {
        NMTREEVIEW gone;
        gone.itemOld.hItem = ToHandle(id);
        gone.itemOld.lParam = param;
        gone.itemOld.mask = TVIF_HANDLE | TVIF_PARAM;
        // The notices go out while every item to be deleted still exists in the state.
        NotifyParent(hwnd, gone.hdr, TVN_DELETEITEM);
    }
    WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
        for (auto& [id, param] : doomed) {
            // Skips ids that are already gone, for example if the state changed between the
            // passes.
            if (!s.Has(id)) continue;
            std::uintptr_t parent = s.nodes[id].parent;
            // A child's parent was erased earlier in this same pass, so only the top deleted item
            // is unlinked from a list. Skipping the rest also keeps SiblingsOf from re-creating an
            // erased parent.
            if (!parent || s.Has(parent)) {
                auto& siblings = s.SiblingsOf(parent);
                siblings.erase(std::remove(siblings.begin(), siblings.end(), id), siblings.end());
            }
            // Deleting the selected item clears the selection without any selection notices.
            if (s.selected == id) s.selected = 0;
            s.nodes.erase(id);
        }
    });
    Driver().StateChanged(hwnd);
    return TRUE;
}

// Answers TVM_GETNEXTITEM from the current state. Every failure, and any flag not listed, returns
// null.
HTREEITEM Next(const TreeState& s, UINT flag, std::uintptr_t id) {
    // Uses at(), so callers must have checked that 'of' exists.
    auto siblingsOf = [&](std::uintptr_t of) -> const std::vector<std::uintptr_t>& {
        std::uintptr_t parent = s.nodes.at(of).parent;
        return parent ? s.nodes.at(parent).children : s.roots;
    };
    switch (flag) {
        case TVGN_ROOT:
            return s.roots.empty() ? nullptr : ToHandle(s.roots.front());
        case TVGN_CARET:
            return ToHandle(s.selected);
        case TVGN_CHILD:
            // With no item given, TVGN_CHILD returns the first top-level item.
            if (!id) return s.roots.empty() ? nullptr : ToHandle(s.roots.front());
            if (!s.Has(id) || s.nodes.at(id).children.empty()) return nullptr;
            return ToHandle(s.nodes.at(id).children.front());
        case TVGN_PARENT:
            // A top-level item has parent 0, which ToHandle turns into null.
            return s.Has(id) ? ToHandle(s.nodes.at(id).parent) : nullptr;
        case TVGN_NEXT:
        case TVGN_PREVIOUS: {
            if (!s.Has(id)) return nullptr;
            const auto& siblings = siblingsOf(id);
            auto at = std::find(siblings.begin(), siblings.end(), id);
            if (flag == TVGN_NEXT) return at + 1 == siblings.end() ? nullptr : ToHandle(*(at + 1));
            return at == siblings.begin() ? nullptr : ToHandle(*(at - 1));
        }
        case TVGN_FIRSTVISIBLE: {
            auto visible = s.Visible();
            // The item in row 'top' of the visible list, or null when top is past the last row.
            return static_cast<std::size_t>(s.top) < visible.size()
                       ? ToHandle(visible[static_cast<std::size_t>(s.top)].first)
                       : nullptr;
        }
        case TVGN_LASTVISIBLE: {
            auto visible = s.Visible();
            return visible.empty() ? nullptr : ToHandle(visible.back().first);
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
            auto visible = s.Visible();
            // Only rows shown under expanded ancestors count, so a hidden id finds no match and
            // returns null.
            for (std::size_t i = 0; i < visible.size(); ++i) {
                if (visible[i].first != id) continue;
                if (flag == TVGN_NEXTVISIBLE)
                    return i + 1 < visible.size() ? ToHandle(visible[i + 1].first) : nullptr;
                return i > 0 ? ToHandle(visible[i - 1].first) : nullptr;
            }
            return nullptr;
        }
        default:
            return nullptr;
    }
}

// Case-insensitive stable sort, so equal texts keep their order. With recurse, every child list
// below is sorted as well.
void SortLevel(TreeState& s, std::vector<std::uintptr_t>& level, bool recurse) {
    std::stable_sort(level.begin(), level.end(), [&](std::uintptr_t a, std::uintptr_t b) {
        return CompareNoCase(s.nodes[a].text, s.nodes[b].text) < 0;
    });
    if (recurse)
        for (std::uintptr_t id : level) SortLevel(s, s.nodes[id].children, true);
}

// Sorts one level by the caller's compare function, which receives the items' params and the
// caller's lParam, not handles. Returns FALSE only for a null struct, a null function or an
// unknown parent.
BOOL SortWithCallback(HWND hwnd, const TVSORTCB* sort) {
    if (!sort || !sort->lpfnCompare) return FALSE;
    std::vector<std::pair<std::uintptr_t, LPARAM>> entries;
    bool valid = WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
        std::uintptr_t parent = IsRoot(sort->hParent) ? 0 : ToId(sort->hParent);
        if (parent && !s.Has(parent)) return false;
        for (std::uintptr_t id : s.SiblingsOf(parent)) entries.emplace_back(id, s.nodes[id].param);
        return true;
    });
    if (!valid) return FALSE;
    // Sorting runs outside WithState on the gathered copy.
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        return sort->lpfnCompare(a.second, b.second, sort->lParam) < 0;
    });
    // The parent is resolved and checked again, since it may have gone while the callback ran.
    WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
        std::uintptr_t parent = IsRoot(sort->hParent) ? 0 : ToId(sort->hParent);
        if (parent && !s.Has(parent)) return;
        auto& level = s.SiblingsOf(parent);
        std::vector<std::uintptr_t> order;
        for (auto& [id, param] : entries) {
            if (std::find(level.begin(), level.end(), id) != level.end()) order.push_back(id);
        }
        // The new order is applied only when it still names exactly the level's current items. If
        // items were added or removed meanwhile, the level is left as it was, yet TRUE is still
        // returned.
        if (order.size() == level.size()) level = order;
    });
    Driver().StateChanged(hwnd);
    return TRUE;
}

// lParam of TVM_HITTEST: pt is read, then flags and hItem are written.
struct HitTest {
    POINT pt;
    UINT flags;
    HTREEITEM hItem;
};

// Height of one row: the line height plus 3 pixels. It is shared by mouse hits, hit tests, item
// rects and the visible count.
int RowHeight(HWND hwnd) {
    return LineHeight(hwnd) + 3;
}

}  // namespace

LRESULT TreeViewProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_NCCREATE:
            // The state is installed at creation, before any other message reaches WithState.
            InstallState<TreeState>(hwnd);
            return DefWindowProc(hwnd, msg, wParam, lParam);
        case WM_GETDLGCODE:
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            if (GetFocus() != hwnd) SetFocus(hwnd);
            // std::max guards against division by zero. Example: row height 16 and y 40 give row
            // 2; with top 3 that is visible index 5.
            int row = GET_Y_LPARAM(lParam) / std::max(1, RowHeight(hwnd));
            std::uintptr_t id = 0;
            int depth = 0, indent = 19;
            bool hasChildren = false;
            WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
                auto visible = s.Visible();
                std::size_t at = static_cast<std::size_t>(s.top + row);
                // A click above the first row or below the last does nothing.
                if (row < 0 || at >= visible.size()) return;
                id = visible[at].first;
                depth = visible[at].second;
                indent = s.indent;
                const Node& node = s.nodes[id];
                hasChildren = node.childrenFlag > 0 || !node.children.empty();
            });
            if (!id) return 0;
            // A double click sends NM_DBLCLK and toggles an item with children; it does not change
            // the selection.
            if (msg == WM_LBUTTONDBLCLK) {
                NMHDR header;
                NotifyParent(hwnd, header, NM_DBLCLK);
                if (hasChildren) Toggle(hwnd, id, TVE_TOGGLE);
                return 0;
            }
            // A click left of the text start toggles instead of selecting. Example: indent 19 and
            // depth 1 toggle when x < 38.
            if (hasChildren && GET_X_LPARAM(lParam) < indent * (depth + 1)) {
                Toggle(hwnd, id, TVE_TOGGLE);
            } else {
                Select(hwnd, id, TVC_BYMOUSE);
            }
            return 0;
        }
        // NM_CLICK goes out on every button release, whether or not an item was hit.
        case WM_LBUTTONUP: {
            NMHDR header;
            NotifyParent(hwnd, header, NM_CLICK);
            return 0;
        }
        case WM_KEYDOWN: {
            NMTVKEYDOWN key;
            key.wVKey = static_cast<WORD>(wParam);
            key.flags = static_cast<UINT>(lParam);
            // The parent hears the key first, but its answer is ignored and navigation still
            // happens.
            NotifyParent(hwnd, key.hdr, TVN_KEYDOWN);
            std::uintptr_t target = 0;
            bool toggle = false, expand = false;
            WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
                auto visible = s.Visible();
                if (visible.empty()) return;
                std::size_t at = 0;
                // The selection's row, or 0 when nothing is selected or it is hidden.
                for (std::size_t i = 0; i < visible.size(); ++i)
                    if (visible[i].first == s.selected) at = i;
                bool none = !s.Has(s.selected);
                const Node* node = none ? nullptr : &s.nodes[s.selected];
                switch (static_cast<int>(wParam)) {
                    case VK_UP:
                        // Up goes to the previous row; with no selection or at the first row it
                        // goes to the first row.
                        target = visible[at > 0 && !none ? at - 1 : 0].first;
                        break;
                    case VK_DOWN:
                        // Down goes to the next row, clamped to the last; with no selection it
                        // goes to the first row.
                        target = visible[none ? 0 : std::min(at + 1, visible.size() - 1)].first;
                        break;
                    case VK_HOME:
                        target = visible.front().first;
                        break;
                    case VK_END:
                        target = visible.back().first;
                        break;
                    case VK_RIGHT:
                        if (!node) break;
                        // Right expands a collapsed item with real children, or moves into the
                        // first child of an open one. childrenFlag is not consulted here.
                        if (!(node->state & TVIS_EXPANDED) && !node->children.empty()) {
                            toggle = expand = true;
                        } else if (!node->children.empty()) {
                            target = node->children.front();
                        }
                        break;
                    case VK_LEFT:
                        if (!node) break;
                        // Left collapses an open item, otherwise moves to the parent. A top-level
                        // item gives target 0, which selects nothing.
                        if (node->state & TVIS_EXPANDED) {
                            toggle = true;
                        } else {
                            target = node->parent;
                        }
                        break;
                    default:
                        break;
                }
            });
            // Read again after the lambda; the toggle below acts on this item with notices,
            // through Toggle.
            std::uintptr_t selected =
                WithState<TreeState>(hwnd, [](TreeState& s, WindowRecord&) { return s.selected; });
            if (toggle) Toggle(hwnd, selected, expand ? TVE_EXPAND : TVE_COLLAPSE);
            if (target && target != selected) Select(hwnd, target, TVC_BYKEYBOARD);
            return 0;
        }
        case TVM_INSERTITEM:
            return Insert(hwnd, reinterpret_cast<const TVINSERTSTRUCT*>(lParam));
        case TVM_DELETEITEM:
            return Delete(hwnd, reinterpret_cast<HTREEITEM>(lParam));
        case TVM_GETNEXTITEM:
            return reinterpret_cast<LRESULT>(WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
                return Next(s, static_cast<UINT>(wParam), ToId(reinterpret_cast<HTREEITEM>(lParam)));
            }));
        case TVM_SELECTITEM:
            if (wParam == TVGN_CARET)
                return Select(hwnd, ToId(reinterpret_cast<HTREEITEM>(lParam)), TVC_UNKNOWN);
            // Scrolls so the item's row is first, but only if it is visible. Other wParam values
            // do nothing and still return TRUE.
            if (wParam == TVGN_FIRSTVISIBLE) {
                WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
                    auto visible = s.Visible();
                    for (std::size_t i = 0; i < visible.size(); ++i)
                        if (visible[i].first == ToId(reinterpret_cast<HTREEITEM>(lParam)))
                            s.top = static_cast<int>(i);
                });
            }
            return TRUE;
        case TVM_GETITEM:
            return WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) -> LRESULT {
                auto* item = reinterpret_cast<TVITEM*>(lParam);
                if (!item || !s.Has(ToId(item->hItem))) return FALSE;
                FillItem(s, ToId(item->hItem), *item);
                return TRUE;
            });
        case TVM_SETITEM: {
            LRESULT ok = WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) -> LRESULT {
                auto* item = reinterpret_cast<const TVITEM*>(lParam);
                if (!item || !s.Has(ToId(item->hItem))) return FALSE;
                Node& node = s.nodes[ToId(item->hItem)];
                // The selected bit is kept as it was, so TVM_SETITEM never changes the selection.
                // TVIS_EXPANDED can still change here without notices.
                UINT selected = node.state & TVIS_SELECTED;
                ApplyItem(node, *item);
                node.state = (node.state & ~TVIS_SELECTED) | selected;
                return TRUE;
            });
            Driver().StateChanged(hwnd);
            return ok;
        }
        case TVM_EXPAND: {
            LRESULT ok = WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) -> LRESULT {
                std::uintptr_t id = ToId(reinterpret_cast<HTREEITEM>(lParam));
                if (!s.Has(id)) return FALSE;
                Node& node = s.nodes[id];
                // Only the low two bits count: TVE_TOGGLE flips, TVE_EXPAND expands, and any other
                // value collapses.
                UINT how = static_cast<UINT>(wParam) & 3;
                bool expand = how == TVE_TOGGLE ? !(node.state & TVIS_EXPANDED) : how == TVE_EXPAND;
                if (expand) {
                    node.state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
                } else {
                    node.state &= ~TVIS_EXPANDED;
                }
                return TRUE;
            });
            Driver().StateChanged(hwnd);
            return ok;
        }
        case TVM_GETCOUNT:
            return WithState<TreeState>(
                hwnd, [](TreeState& s, WindowRecord&) { return static_cast<LRESULT>(s.nodes.size()); });
        case TVM_SORTCHILDREN: {
            LRESULT ok = WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) -> LRESULT {
                // wParam non-zero sorts the whole subtree below parent, not just its direct
                // children.
                std::uintptr_t parent = IsRoot(reinterpret_cast<HTREEITEM>(lParam))
                                            ? 0
                                            : ToId(reinterpret_cast<HTREEITEM>(lParam));
                if (parent && !s.Has(parent)) return FALSE;
                SortLevel(s, s.SiblingsOf(parent), wParam != 0);
                return TRUE;
            });
            Driver().StateChanged(hwnd);
            return ok;
        }
        case TVM_SORTCHILDRENCB:
            return SortWithCallback(hwnd, reinterpret_cast<const TVSORTCB*>(lParam));
        // Only expands ancestors: top does not move, no state change is signalled, and TRUE comes
        // back even for an unknown handle.
        case TVM_ENSUREVISIBLE:
            WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
                s.ExpandAncestors(ToId(reinterpret_cast<HTREEITEM>(lParam)));
            });
            return TRUE;
        case TVM_GETITEMSTATE:
            return WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) -> LRESULT {
                std::uintptr_t id = ToId(reinterpret_cast<HTREEITEM>(wParam));
                // lParam is the mask of state bits wanted; an unknown handle gives 0.
                return s.Has(id) ? static_cast<LRESULT>(s.nodes[id].state & static_cast<UINT>(lParam)) : 0;
            });
        case TVM_GETITEMRECT: {
            auto* rect = reinterpret_cast<RECT*>(lParam);
            if (!rect) return FALSE;
            int height = RowHeight(hwnd);
            SIZE size = ClientSize(hwnd);
            HTREEITEM wanted;
            // On input the RECT's first bytes carry the item handle, so it is copied out before
            // the rect is overwritten.
            std::memcpy(&wanted, static_cast<const void*>(rect), sizeof wanted);
            return WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) -> LRESULT {
                auto visible = s.Visible();
                for (std::size_t i = 0; i < visible.size(); ++i) {
                    if (visible[i].first != ToId(wanted)) continue;
                    // Rows above top give a negative y. Example: height 19, top 2 and row 5 give y
                    // = 57. A non-zero wParam starts x at the text, indent·(depth+1).
                    LONG y = (static_cast<LONG>(i) - s.top) * height;
                    LONG x = wParam ? s.indent * (visible[i].second + 1) : 0;
                    *rect = RECT{x, y, size.cx, y + height};
                    return TRUE;
                }
                // An item under a collapsed ancestor has no row and gets FALSE.
                return FALSE;
            });
        }
        case TVM_HITTEST: {
            auto* info = reinterpret_cast<HitTest*>(lParam);
            if (!info) return 0;
            // Rows are mapped the same way as for mouse clicks.
            int row = info->pt.y / std::max(1, RowHeight(hwnd));
            info->hItem = WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) -> HTREEITEM {
                auto visible = s.Visible();
                std::size_t at = static_cast<std::size_t>(s.top + row);
                return row >= 0 && at < visible.size() ? ToHandle(visible[at].first) : nullptr;
            });
            info->flags = info->hItem ? 0x0004 : 0x0001;
            return reinterpret_cast<LRESULT>(info->hItem);
        }
        case TVM_GETINDENT:
            return WithState<TreeState>(hwnd,
                                        [](TreeState& s, WindowRecord&) -> LRESULT { return s.indent; });
        case TVM_SETINDENT:
            WithState<TreeState>(
                hwnd, [&](TreeState& s, WindowRecord&) { s.indent = std::max(1, static_cast<int>(wParam)); });
            return 0;
        case TVM_GETVISIBLECOUNT:
            // Counts whole rows only: a client height of 100 with rows of 16 gives 6.
            return ClientSize(hwnd).cy / std::max(1, RowHeight(hwnd));
        case TVM_SETIMAGELIST:
            return WithState<TreeState>(hwnd, [&](TreeState& s, WindowRecord&) {
                // Returns the previous list; the value is only stored.
                LPARAM old = s.imageList;
                s.imageList = lParam;
                return static_cast<LRESULT>(old);
            });
        case TVM_GETIMAGELIST:
            return WithState<TreeState>(
                hwnd, [](TreeState& s, WindowRecord&) { return static_cast<LRESULT>(s.imageList); });
        case TVM_SETBKCOLOR:
        case TVM_SETTEXTCOLOR:
            // Colours are not stored; -1 comes back for both messages.
            return -1;
        default:
            return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

}  // namespace winsys
