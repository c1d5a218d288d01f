// Automation's input: clicks, checks, selections, typing, keys and the close request, each posted
// to the window's thread as a person's input would arrive, and the wait until that thread took it.

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/winsys/automation_internal.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/dialog.h"
#include "platform/winsys/thread_queue.h"

namespace winsys::automation {
namespace {

// Looks up the window's record under the model lock and returns a shared owner of its thread
// queue, so the queue stays usable after the lock is released; null when the model has no record
// for hwnd.
std::shared_ptr<ThreadQueue> QueueOf(HWND hwnd) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    return record ? record->queue : nullptr;
}

// How often the thread of hwnd left its outermost modal loop. Read before input is posted: when the
// count has moved by the time the input should be taken, the input ended that loop.
std::uint64_t LoopsLeft(HWND hwnd) {
    // A window without a queue counts as zero loops left; SettleSince then finds no queue either
    // and returns at once.
    std::shared_ptr<ThreadQueue> queue = QueueOf(hwnd);
    if (!queue) return 0;
    std::lock_guard<std::mutex> lock(queue->mutex);
    return queue->outermostLoopsLeft;
}

// Declared ahead because the click, type and key helpers below settle through it before its
// definition.
Outcome SettleSince(HWND anyWindowOfThread, std::uint64_t loopsLeftBefore, int timeoutMs = -1);

bool OnOwnThread(HWND hwnd) {
    return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

// Only windows the model recorded as dialogs qualify; Pump uses this to route their messages
// through IsDialogMessage.
bool IsDialogWindow(HWND hwnd) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    return record && record->dialog;
}

// Runs the calling thread's messages as a modeless dialog's loop would, until none are left.
void Pump() {
    // Runs until PeekMessage finds nothing, so any message that handling posts in turn is also run
    // before Pump returns.
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // WM_QUIT is posted again rather than swallowed, so the thread's own loop still sees it
        // and ends.
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        // Messages for a dialog's top-level window go through IsDialogMessage first, so Tab, Enter
        // and Escape act as the dialog's loop would make them act; everything else is translated
        // and dispatched normally.
        if (!root || !IsDialogWindow(root) || !IsDialogMessage(root, &msg)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

// Every failure text ends with what is on screen, so a failed step shows the windows that were
// actually there.
Outcome Gone(HWND hwnd, const char* what) {
    return Outcome::Fail(std::string(what) + ": " + HandleText(hwnd) + "; " + OnScreenText());
}

Outcome Post(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // PostMessage fails when the window or its thread no longer takes messages; that becomes an
    // Outcome instead of being ignored.
    if (!PostMessage(hwnd, msg, wParam, lParam)) return Gone(hwnd, "input refused");
    return Outcome{};
}

// The control must take a person's input: alive, shown and enabled, and so its top-level window.
Outcome Usable(HWND hwnd, const char* what) {
    // Checks run in order: alive, visible, then enabled. The top-level window is checked too,
    // because an owner disabled by a modal dialog would not take a person's click on its children.
    if (!IsWindow(hwnd)) return Gone(hwnd, what);
    std::string name = Describe(hwnd);
    if (!IsWindowVisible(hwnd))
        return Outcome::Fail(std::string(what) + ": " + name + " is not visible; " + OnScreenText());
    HWND top = GetAncestor(hwnd, GA_ROOT);
    if (!IsWindowEnabled(hwnd) || !IsWindowEnabled(top))
        return Outcome::Fail(std::string(what) + ": " + name + " is disabled; " + OnScreenText());
    return Outcome{};
}

// Each coordinate is cut to 16 bits, so -1 becomes 0xFFFF, which a receiver reading it as a signed
// short gets back as -1.
LPARAM Point(LONG x, LONG y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

struct Input {
    HWND hwnd;
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
};

// Posts one gesture. Only the first message must find its window: the input itself may close it
// (a key-down of Enter ends the dialog before its key-up arrives), and then the rest is dropped
// as the system drops input for a window that is gone.
Outcome PostGesture(const std::vector<Input>& inputs) {
    // Messages are posted in vector order, and a gesture's messages reach the thread's queue back
    // to back.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const Input& in = inputs[i];
        if (PostMessage(in.hwnd, in.msg, in.wParam, in.lParam)) continue;
        // Only a refused first message is an error; a later refusal means the gesture already
        // closed its window, and the remaining messages are dropped without failing.
        if (i == 0) return Gone(in.hwnd, "input refused");
        break;
    }
    return Outcome{};
}

Outcome ClickAt(HWND hwnd, LONG x, LONG y, WPARAM keys, bool settle) {
    // The loop count is read before anything is posted, so a loop the click ends is seen as a
    // change by SettleSince.
    const std::uint64_t loopsLeft = LoopsLeft(hwnd);
    if (Outcome ok = PostGesture({{hwnd, WM_LBUTTONDOWN, MK_LBUTTON | keys, Point(x, y)},
                                  {hwnd, WM_LBUTTONUP, keys, Point(x, y)}});
        !ok)
        return ok;
    return settle ? SettleSince(hwnd, loopsLeft) : Outcome{};
}

// Example: a client area of 80 by 24 is clicked at (40, 12).
Outcome ClickCentre(HWND hwnd, bool settle) {
    if (Outcome ok = Usable(hwnd, "click"); !ok) return ok;
    RECT client;
    GetClientRect(hwnd, &client);
    return ClickAt(hwnd, client.right / 2, client.bottom / 2, 0, settle);
}

// Reads through a message: at once on the window's thread, else as a send with a timeout.
bool Ask(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
    // On the window's own thread a cross-thread send would have nobody to answer it, so
    // SendMessage is called directly. Other threads use SendMessageTimeout with the session's
    // timeout, so a busy thread yields false instead of a hang.
    if (OnOwnThread(hwnd)) {
        *result = SendMessage(hwnd, msg, wParam, lParam);
        return true;
    }
    DWORD_PTR answer = 0;
    if (!SendMessageTimeout(hwnd, msg, wParam, lParam, SMTO_NORMAL, static_cast<UINT>(DefaultTimeoutMs()),
                            &answer))
        return false;
    *result = static_cast<LRESULT>(answer);
    return true;
}

Outcome NoAnswer(HWND hwnd) {
    return Outcome::Fail("the thread of " + Describe(hwnd) + " did not answer within " +
                         std::to_string(DefaultTimeoutMs()) + " ms");
}

// A repeat count of 1 in the low word, with no other bits set.
LPARAM KeyDownBits() {
    return 1;
}

// Repeat count 1 plus bits 30 and 31, the previous-key-down and transition flags a key-up carries.
LPARAM KeyUpBits() {
    return static_cast<LPARAM>(0xC0000001u);
}

Input Key(HWND target, UINT msg, int vk, LPARAM bits) {
    return Input{target, msg, static_cast<WPARAM>(vk), bits};
}

// Decodes UTF-8 by hand and posts each code point as a VK_PACKET key-down and key-up, with the
// code point shifted into lParam from bit 16 and the repeat count set to 1. Example: "é" is 0xC3
// 0xA9; the lead byte gives extra 1 and cp 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9.
void AddCodePoints(HWND target, const std::string& text, std::vector<Input>& out) {
    std::size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        unsigned cp = c;
        std::size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (extra) cp = c & (0x3F >> extra);
        // The `i + k < text.size()` bound stops reading at the end of a truncated sequence; `i`
        // still jumps past it, which ends the outer loop.
        for (std::size_t k = 1; k <= extra && i + k < text.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += extra + 1;
        LPARAM bits = static_cast<LPARAM>(static_cast<std::uint64_t>(cp) << 16) | 1;
        out.push_back(Input{target, WM_KEYDOWN, VK_PACKET, bits});
        out.push_back(Input{target, WM_KEYUP, VK_PACKET, bits | static_cast<LPARAM>(0xC0000000u)});
    }
}

// Picks a row by clicking where it is drawn: the row's offset from the top visible row times the
// item height, at x 2.
Outcome SelectListEntry(HWND list, int index, bool add, bool settle) {
    LRESULT count = 0, top = 0, height = 0;
    if (!Ask(list, LB_GETCOUNT, 0, 0, &count) || !Ask(list, LB_GETTOPINDEX, 0, 0, &top) ||
        !Ask(list, LB_GETITEMHEIGHT, 0, 0, &height))
        return NoAnswer(list);
    if (index < 0 || index >= count)
        return Outcome::Fail("select: entry " + std::to_string(index) + " of " + Describe(list) +
                             ", which has " + std::to_string(count));
    RECT client;
    GetClientRect(list, &client);
    // Visible rows are whole item heights in the client area, at least 1. Both divisors are
    // clamped so a zero height cannot divide by zero.
    LRESULT rows = std::max<LRESULT>(1, client.bottom / std::max<LRESULT>(height, 1));
    // Example: height 16 and client bottom 100 give 6 rows. With top 3, index 5 is in view and is
    // clicked at y = 2 * 16 + 8 = 40. Index 10 is posted as a thumb position, taken as the new
    // top, and clicked at y 8.
    if (index < top || index >= top + rows) {
        if (Outcome ok = Post(list, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(index)), 0);
            !ok)
            return ok;
        top = index;
    }
    return ClickAt(list, 2, static_cast<LONG>((index - top) * height + height / 2), add ? MK_CONTROL : 0,
                   settle);
}

// Clicks near the right edge of the closed field to open the list, then clicks the entry's row
// below the field. The field's height is taken as the font's line height plus 8.
Outcome SelectComboEntry(HWND combo, int index, bool settle) {
    LRESULT count = 0, dropped = 0;
    if (!Ask(combo, CB_GETCOUNT, 0, 0, &count) || !Ask(combo, CB_GETDROPPEDSTATE, 0, 0, &dropped))
        return NoAnswer(combo);
    if (index < 0 || index >= count)
        return Outcome::Fail("select: entry " + std::to_string(index) + " of " + Describe(combo) +
                             ", which has " + std::to_string(count));
    RECT client;
    GetClientRect(combo, &client);
    FontFace font = WindowFont(combo);
    LONG line = Driver().MeasureFont(font).height, field = line + 8;
    bool simple = (StyleOf(combo) & 3) == CBS_SIMPLE;
    // A CBS_SIMPLE box (the low two style bits) always shows its list, and an already dropped list
    // is open, so only a closed drop-down gets the opening click. That click is not settled, so
    // the entry click is posted right behind it.
    if (!dropped && !simple) {
        if (Outcome ok = ClickAt(combo, std::max<LONG>(client.right - 4, 0), field / 2, 0, false); !ok)
            return ok;
    }
    // Example: a line height of 16 gives a field of 24, so entry 2 is clicked at y = 24 + 32 + 8 =
    // 64.
    return ClickAt(combo, 2, field + index * line + line / 2, 0, settle);
}

Outcome SelectTab(HWND tab, int index, bool settle) {
    RECT rect{};
    LRESULT ok = 0;
    // TCM_GETITEMRECT answers zero for an index with no tab, which the next line turns into a
    // failure.
    if (!Ask(tab, TCM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect), &ok))
        return NoAnswer(tab);
    if (!ok) return Outcome::Fail("select: no tab " + std::to_string(index) + " in " + Describe(tab));
    return ClickAt(tab, (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2, 0, settle);
}

Outcome SelectListViewRow(HWND view, int index, bool add, bool settle) {
    RECT rect{};
    LRESULT ok = 0;
    // The row is scrolled into view first, so the rectangle asked for next is one that can be
    // clicked. `ok` then holds the second answer only.
    if (!Ask(view, LVM_ENSUREVISIBLE, static_cast<WPARAM>(index), FALSE, &ok) ||
        !Ask(view, LVM_GETITEMRECT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&rect), &ok))
        return NoAnswer(view);
    if (!ok) return Outcome::Fail("select: no row " + std::to_string(index) + " in " + Describe(view));
    return ClickAt(view, 2, (rect.top + rect.bottom) / 2, add ? MK_CONTROL : 0, settle);
}

// Walks "a/b/c" down the tree, clicking open each closed parent on the way; then clicks the item.
Outcome SelectTreeItem(HWND tree, const std::string& path, bool settle) {
    // Splits on every '/', keeping empty parts. "a//b" yields "a", "", "b", and an empty path
    // yields one empty part.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    LRESULT item = 0;
    for (std::size_t level = 0; level < parts.size(); ++level) {
        LRESULT child = 0;
        // Level 0 starts at the first root item; deeper levels start at the first child of the
        // item matched one level up, then walk siblings with TVGN_NEXT.
        if (!Ask(tree, TVM_GETNEXTITEM, level == 0 ? TVGN_ROOT : TVGN_CHILD, level == 0 ? 0 : item, &child))
            return NoAnswer(tree);
        while (child) {
            // Item texts are read into 512 chars and compared exactly with the part, so the first
            // sibling with equal text wins.
            char text[512];
            TVITEM query;
            query.mask = TVIF_TEXT | TVIF_HANDLE;
            query.hItem = reinterpret_cast<HTREEITEM>(child);
            query.pszText = text;
            query.cchTextMax = sizeof text;
            LRESULT got = 0;
            if (!Ask(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&query), &got)) return NoAnswer(tree);
            if (got && parts[level] == text) break;
            if (!Ask(tree, TVM_GETNEXTITEM, TVGN_NEXT, child, &child)) return NoAnswer(tree);
        }
        if (!child)
            return Outcome::Fail("select: no item \"" + parts[level] + "\" on the way to \"" + path +
                                 "\" in " + Describe(tree));
        item = child;
        RECT rect{};
        // TVM_GETITEMRECT reads the item handle from the start of the RECT it is given and
        // overwrites it with the rectangle. wParam TRUE asks for the text's rectangle only.
        std::memcpy(static_cast<void*>(&rect), &item,
                    sizeof item);  // TVM_GETITEMRECT takes the item in the rectangle
        LRESULT shown = 0;
        if (!Ask(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect), &shown)) return NoAnswer(tree);
        // Items scrolled out of view or under a collapsed parent have no rectangle, and that ends
        // the walk with a failure.
        if (!shown)
            return Outcome::Fail("select: \"" + parts[level] + "\" of \"" + path + "\" is not in view in " +
                                 Describe(tree));
        LONG y = (rect.top + rect.bottom) / 2;
        // The last part is clicked just inside its text's left edge.
        if (level + 1 == parts.size()) return ClickAt(tree, rect.left + 2, y, 0, settle);
        LRESULT state = 0;
        if (!Ask(tree, TVM_GETITEMSTATE, static_cast<WPARAM>(item), TVIS_EXPANDED, &state))
            return NoAnswer(tree);
        if (!(state & TVIS_EXPANDED)) {
            // A closed parent is clicked 4 pixels left of its text, and the click is always
            // settled so its children exist before the next level's lookup.
            if (Outcome ok = ClickAt(tree, std::max<LONG>(rect.left - 4, 0), y, 0, true); !ok) return ok;
        }
    }
    return Outcome{};
}

// Dispatches on the control's class, compared without case. Trees take the index into Items, their
// "a/b/c" paths in order, and select that path. Any other class fails.
Outcome SelectIndex(HWND control, int index, bool add, bool settle) {
    if (Outcome ok = Usable(control, "select"); !ok) return ok;
    std::string cls = ClassName(control);
    if (EqualNoCase(cls, WC_LISTBOX)) return SelectListEntry(control, index, add, settle);
    if (EqualNoCase(cls, WC_COMBOBOX)) return SelectComboEntry(control, index, settle);
    if (EqualNoCase(cls, WC_TABCONTROL)) return SelectTab(control, index, settle);
    if (EqualNoCase(cls, WC_LISTVIEW)) return SelectListViewRow(control, index, add, settle);
    if (EqualNoCase(cls, WC_TREEVIEW)) {
        std::vector<std::string> items = Items(control);
        if (index < 0 || static_cast<std::size_t>(index) >= items.size())
            return Outcome::Fail("select: no item " + std::to_string(index) + " in " + Describe(control));
        return SelectTreeItem(control, items[static_cast<std::size_t>(index)], settle);
    }
    return Outcome::Fail("select: " + Describe(control) + " has no entries to choose from");
}

Outcome SelectText(HWND control, const std::string& text, bool add, bool settle) {
    // Tree text is a path and is walked directly. Every other control is matched exactly against
    // its Items and then selected by index.
    if (EqualNoCase(ClassName(control), WC_TREEVIEW)) {
        if (Outcome ok = Usable(control, "select"); !ok) return ok;
        return SelectTreeItem(control, text, settle);
    }
    std::vector<std::string> items = Items(control);
    for (std::size_t i = 0; i < items.size(); ++i) {
        std::string entry = items[i];
        // List view rows come from Items with their columns joined by tabs, so only the first
        // column is compared.
        if (EqualNoCase(ClassName(control), WC_LISTVIEW)) entry = entry.substr(0, entry.find('\t'));
        if (entry == text) return SelectIndex(control, static_cast<int>(i), add, settle);
    }
    std::string list;
    // The failure lists every entry quoted and comma-separated, for instance "a", "b".
    for (const std::string& item : items) list += (list.empty() ? "" : ", ") + ("\"" + item + "\"");
    return Outcome::Fail("select: no entry \"" + text + "\" in " + Describe(control) + " (entries: " + list +
                         ")");
}

Outcome TypeInto(HWND field, const std::string& text, bool settle) {
    if (Outcome ok = Usable(field, "type"); !ok) return ok;
    // A combo box gets a single click at (2, 4) and no Home and Shift+End, so its current text is
    // not selected first. Any other field gets a centre click followed by the selecting keys.
    bool combo = EqualNoCase(ClassName(field), WC_COMBOBOX);
    std::vector<Input> inputs;
    if (combo) {
        inputs.push_back(Input{field, WM_LBUTTONDOWN, MK_LBUTTON, Point(2, 4)});
        inputs.push_back(Input{field, WM_LBUTTONUP, 0, Point(2, 4)});
    } else {
        RECT client;
        GetClientRect(field, &client);
        inputs.push_back(
            Input{field, WM_LBUTTONDOWN, MK_LBUTTON, Point(client.right / 2, client.bottom / 2)});
        inputs.push_back(Input{field, WM_LBUTTONUP, 0, Point(client.right / 2, client.bottom / 2)});
        // Home, then Shift+End: the field's text is selected and typing replaces it.
        inputs.push_back(Key(field, WM_KEYDOWN, VK_HOME, KeyDownBits()));
        inputs.push_back(Key(field, WM_KEYUP, VK_HOME, KeyUpBits()));
        inputs.push_back(Key(field, WM_KEYDOWN, VK_SHIFT, KeyDownBits()));
        inputs.push_back(Key(field, WM_KEYDOWN, VK_END, KeyDownBits()));
        inputs.push_back(Key(field, WM_KEYUP, VK_END, KeyUpBits()));
        inputs.push_back(Key(field, WM_KEYUP, VK_SHIFT, KeyUpBits()));
    }
    // An empty text presses Delete to clear the selection, since no characters will be typed over
    // it.
    if (text.empty()) {
        inputs.push_back(Key(field, WM_KEYDOWN, VK_DELETE, KeyDownBits()));
        inputs.push_back(Key(field, WM_KEYUP, VK_DELETE, KeyUpBits()));
    }
    AddCodePoints(field, text, inputs);
    // Read after Usable and before posting, as with clicks, so a loop the typing ends, for example
    // Enter in the text, counts as taken input.
    const std::uint64_t loopsLeft = LoopsLeft(field);
    if (Outcome ok = PostGesture(inputs); !ok) return ok;
    return settle ? SettleSince(field, loopsLeft) : Outcome{};
}

Outcome PressKeyOn(HWND any, int vk, unsigned modifiers, bool settle) {
    std::shared_ptr<ThreadQueue> queue = QueueOf(any);
    if (!queue) return Gone(any, "press a key");
    // Keys go to the thread's focus window, else its active window, else the top-level window of
    // `any`. A stale handle falls through to the next choice.
    HWND target = queue->focus.load();
    if (!target || !IsWindow(target)) target = queue->active.load();
    if (!target || !IsWindow(target)) target = GetAncestor(any, GA_ROOT);
    bool alt = modifiers & kAlt;
    // With Alt every key, modifiers included, is sent as WM_SYSKEYDOWN or WM_SYSKEYUP.
    UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN, up = alt ? WM_SYSKEYUP : WM_KEYUP;
    std::vector<int> held;
    if (modifiers & kShift) held.push_back(VK_SHIFT);
    if (modifiers & kControl) held.push_back(VK_CONTROL);
    if (alt) held.push_back(VK_MENU);
    std::vector<Input> inputs;
    // Modifiers go down as Shift, Control, Alt and come up in reverse. Example: Control plus Shift
    // with 'S' posts Shift down, Control down, S down, S up, Control up, Shift up.
    for (int key : held) inputs.push_back(Key(target, down, key, KeyDownBits()));
    inputs.push_back(Key(target, down, vk, KeyDownBits()));
    inputs.push_back(Key(target, up, vk, KeyUpBits()));
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        inputs.push_back(Key(target, up, *it, KeyUpBits()));
    const std::uint64_t loopsLeft = LoopsLeft(target);
    if (Outcome ok = PostGesture(inputs); !ok) return ok;
    return settle ? SettleSince(target, loopsLeft) : Outcome{};
}

Outcome CloseWindow(HWND hwnd, bool settle) {
    if (!IsWindow(hwnd)) return Gone(hwnd, "close");
    // The close request always goes to the top-level window, whatever descendant was passed, and
    // settling watches that window's thread.
    HWND top = GetAncestor(hwnd, GA_ROOT);
    const std::uint64_t loopsLeft = LoopsLeft(top);
    if (Outcome ok = Post(top, WM_SYSCOMMAND, SC_CLOSE, 0); !ok) return ok;
    return settle ? SettleSince(top, loopsLeft) : Outcome{};
}

Outcome CheckButton(HWND button, UINT state, bool settle) {
    if (!EqualNoCase(ClassName(button), WC_BUTTON))
        return Outcome::Fail("check: " + Describe(button) + " is no button");
    // Only the six checkable button styles pass, so a push button is refused before it is clicked.
    DWORD kind = StyleOf(button) & BS_TYPEMASK;
    bool checkable = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
                     kind == BS_AUTO3STATE || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
    if (!checkable) return Outcome::Fail("check: " + Describe(button) + " is no check box or radio button");
    // At most three clicks, enough to cycle a three-state button through every state. Without
    // settling the state cannot be read back reliably, so only one click is posted.
    for (int click = 0; click < 3 && CheckState(button) != state; ++click) {
        if (Outcome ok = ClickCentre(button, true); !ok) return ok;
        if (!settle) break;
    }
    // Checked only when settled. Example: a button still reading BST_UNCHECKED after three clicks
    // fails, naming both states.
    if (settle && CheckState(button) != state)
        return Outcome::Fail("check: " + Describe(button) + " shows state " +
                             std::to_string(CheckState(button)) + " after clicks, not " +
                             std::to_string(state));
    return Outcome{};
}

// Rounds of follow-up a settle waits for: input often posts the rest of its work (a dialog
// dismissed through a posted message, a close request turned into Cancel), and that comes after
// the marker. A thread that keeps getting posts (a worker's progress) gets a few rounds only.
constexpr int kFollowUpRounds = 4;

// Waits until the thread took the settle marker posted now (and what the input posted in turn,
// see kFollowUpRounds), or left its outermost modal loop since loopsLeftBefore (it reads no
// further, and the input that ended the loop was taken), or ended.
Outcome SettleSince(HWND anyWindowOfThread, std::uint64_t loopsLeftBefore, int timeoutMs) {
    // Up to four rounds, each posting a marker and polling every 200 microseconds until the thread
    // has taken it. Another round follows only when posts were made behind the marker. All rounds
    // share one deadline.
    if (timeoutMs < 0) timeoutMs = DefaultTimeoutMs();
    std::shared_ptr<ThreadQueue> queue = QueueOf(anyWindowOfThread);
    if (!queue) return Outcome{};  // the window is gone: nothing left to wait for
    // On the window's own thread nothing else would run its messages, so they are pumped directly
    // and waiting cannot time out.
    if (queue.get() == CurrentQueue().get()) {
        Pump();
        return Outcome{};
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (int round = 0; round < kFollowUpRounds; ++round) {
        std::uint64_t postsBefore = 0;
        std::uint64_t marker = PostSettleMarker(queue, &postsBefore);
        // A zero marker means the thread has ended, so the input can no longer be taken and there
        // is nothing to wait for.
        if (!marker) return Outcome{};  // the thread has ended
        bool followUps = false;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(queue->mutex);
                // A left outermost loop or an ended thread counts as success at once, because that
                // thread will read no further markers.
                if (queue->outermostLoopsLeft != loopsLeftBefore || queue->ended) return Outcome{};
                // Taking the marker may also have taken the message behind it, still running:
                // what was posted behind the marker is told by the count, not by the queue.
                followUps = queue->postsMade != postsBefore;
                if (queue->markersTaken >= marker) break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                return Outcome::Fail("the window's thread did not take its input within " +
                                     std::to_string(timeoutMs) + " ms (busy, or not running its messages); " +
                                     OnScreenText());
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (!followUps) break;
    }
    return Outcome{};
}

}  // namespace

// The loop count is read at the time of the call, so a loop left before Settle was called does not
// end the wait early.
Outcome Settle(HWND anyWindowOfThread, int timeoutMs) {
    return SettleSince(anyWindowOfThread, LoopsLeft(anyWindowOfThread), timeoutMs);
}

Outcome Click(HWND control) {
    return ClickCentre(control, true);
}

// The point is in client coordinates and is not checked against the client area.
Outcome ClickAt(HWND control, int x, int y) {
    if (Outcome ok = Usable(control, "click"); !ok) return ok;
    return ClickAt(control, x, y, 0, true);
}

Outcome DoubleClick(HWND control) {
    if (Outcome ok = Usable(control, "double-click"); !ok) return ok;
    RECT client;
    GetClientRect(control, &client);
    LPARAM at = Point(client.right / 2, client.bottom / 2);
    // Posts down, up, double-click, up, the order in which the system reports a double click.
    const std::uint64_t loopsLeft = LoopsLeft(control);
    if (Outcome ok = PostGesture({{control, WM_LBUTTONDOWN, MK_LBUTTON, at},
                                  {control, WM_LBUTTONUP, 0, at},
                                  {control, WM_LBUTTONDBLCLK, MK_LBUTTON, at},
                                  {control, WM_LBUTTONUP, 0, at}});
        !ok)
        return ok;
    return SettleSince(control, loopsLeft);
}

Outcome SetCheck(HWND button, UINT state) {
    return CheckButton(button, state, true);
}

Outcome Select(HWND control, int index, bool add) {
    return SelectIndex(control, index, add, true);
}

Outcome Select(HWND control, const std::string& text, bool add) {
    return SelectText(control, text, add, true);
}

Outcome TypeText(HWND field, const std::string& text) {
    return TypeInto(field, text, true);
}

Outcome PressKey(HWND anyWindowOfThread, int virtualKey, unsigned modifiers) {
    return PressKeyOn(anyWindowOfThread, virtualKey, modifiers, true);
}

Outcome Close(HWND hwnd) {
    return CloseWindow(hwnd, true);
}

// An empty target acts on the answered window itself. Otherwise the target is searched below that
// window, and a search failure passes on FindIn's message. Every action is settled, so a scripted
// answer's steps run one after another.
Outcome Perform(HWND window, const Action& action) {
    HWND target = window;
    if (!action.target.empty()) {
        Found found = FindIn(window, action.target);
        if (!found) return Outcome::Fail(found.message);
        target = found.hwnd;
    }
    switch (action.kind) {
        case Action::Kind::Click:
            return ClickCentre(target, true);
        case Action::Kind::Check:
            return CheckButton(target, BST_CHECKED, true);
        case Action::Kind::Uncheck:
            return CheckButton(target, BST_UNCHECKED, true);
        case Action::Kind::Select:
            // An empty text selects by `number` as an index; otherwise the entry with that text is
            // chosen.
            return action.text.empty() ? SelectIndex(target, action.number, false, true)
                                       : SelectText(target, action.text, false, true);
        case Action::Kind::Type:
            return TypeInto(target, action.text, true);
        case Action::Kind::Key:
            // The key goes to the focus window of the target's thread, not to the target, and no
            // modifiers are held.
            return PressKeyOn(target, action.number, 0, true);
        case Action::Kind::Close:
            return CloseWindow(target, true);
    }
    return Outcome{};
}

}  // namespace winsys::automation
