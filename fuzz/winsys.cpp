// Random message sequences through the window system: windows of every class made, destroyed,
// re-parented, shown, focused, clicked and typed at, and sent or posted messages with random
// numbers (pointer parameters always point at real records, as a program's would), including
// messages for handles that are gone. After each input the window tree must be consistent.
#include "platform/winsys/winsys.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/winsys/automation.h"
#include "platform/winsys/report.h"

namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    // Reports whether unread bytes remain; the main loop uses it to stop once the input is used
    // up.
    bool More() const { return at_ < size_; }
    // Past the end this gives 0 without moving, so every choice made after the input runs out
    // falls on its first option.
    unsigned Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Joins two bytes into one value from 0 to 65535; both calls read the stream, so each Word
    // uses up two bytes.
    unsigned Word() { return Byte() | (Byte() << 8); }
    // One byte reduced modulo limit, giving 0..limit-1: byte 23 with limit 10 gives 3. A limit of
    // 0 or less returns 0 and reads no byte.
    int Small(int limit) { return limit > 0 ? static_cast<int>(Byte() % static_cast<unsigned>(limit)) : 0; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    // Read position into data_; it stops at size_.
    std::size_t at_ = 0;
};

// The 13 window classes the fuzzer creates. WC_DIALOG must stay last: child creation picks from
// all but the last entry, and dialog templates map indexes 12 and above to an unregistered class.
const char* const kClasses[] = {WC_BUTTON,     WC_EDIT,         WC_STATIC,    WC_LISTBOX,  WC_COMBOBOX,
                                WC_SCROLLBAR,  PROGRESS_CLASS,  UPDOWN_CLASS, WC_TREEVIEW, WC_LISTVIEW,
                                WC_TABCONTROL, STATUSCLASSNAME, WC_DIALOG};

// Messages whose parameters are taken as numbers. Messages that carry pointers are built with real
// records in SendWithRecords instead.
const UINT kPlainMessages[] = {
    WM_NULL,          WM_CLOSE,        WM_KEYDOWN,         WM_KEYUP,        WM_CHAR,
    WM_LBUTTONDOWN,   WM_LBUTTONUP,    WM_LBUTTONDBLCLK,   WM_VSCROLL,      WM_SETFOCUS,
    WM_KILLFOCUS,     WM_ENABLE,       BM_SETCHECK,        BM_GETCHECK,     BM_CLICK,
    BM_SETSTATE,      BM_SETSTYLE,     LB_SETCURSEL,       LB_GETCURSEL,    LB_DELETESTRING,
    LB_GETCOUNT,      LB_SETSEL,       LB_GETSEL,          LB_SELITEMRANGE, LB_SETTOPINDEX,
    LB_GETTEXTLEN,    LB_RESETCONTENT, LB_GETSELCOUNT,     CB_SETCURSEL,    CB_DELETESTRING,
    CB_GETCOUNT,      CB_SHOWDROPDOWN, CB_RESETCONTENT,    PBM_SETRANGE,    PBM_SETPOS,
    PBM_DELTAPOS,     PBM_STEPIT,      PBM_SETRANGE32,     UDM_SETRANGE,    UDM_SETPOS,
    UDM_SETRANGE32,   UDM_SETPOS32,    UDM_GETPOS32,       UDM_GETPOS,      TCM_SETCURSEL,
    TCM_DELETEITEM,   TCM_GETCURSEL,   TCM_DELETEALLITEMS, TVM_EXPAND,      TVM_SELECTITEM,
    TVM_DELETEITEM,   TVM_GETNEXTITEM, LVM_DELETEITEM,     LVM_GETNEXTITEM, LVM_DELETEALLITEMS,
    LVM_GETITEMSTATE, SB_SIMPLE,       DM_SETDEFID,        DM_GETDEFID,     EM_SETSEL,
    EM_LIMITTEXT,     EM_GETLINECOUNT, EM_LINEINDEX,       EM_LINELENGTH,   EM_SETREADONLY,
    SBM_SETPOS,       SBM_SETRANGE,    WM_SYSCOMMAND,      WM_USER + 50};

// Dialog procedure for every template dialog. It accepts WM_INITDIALOG, ends the dialog with the
// command's id on IDOK or IDCANCEL, and returns FALSE for all else so default dialog handling
// runs.
INT_PTR FuzzDialogProc(HWND dialog, UINT msg, WPARAM w, LPARAM) {
    if (msg == WM_INITDIALOG) return TRUE;
    if (msg == WM_COMMAND && (LOWORD(w) == IDOK || LOWORD(w) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(w));
        return TRUE;
    }
    return FALSE;
}

// Drops every report from the window system; installed once per process by the static initialiser
// in the entry point.
void QuietReports(winsys::ReportKind, const std::string&) {}

// Every child's parent knows it, and every window the walk reaches is alive.
void CheckTree(HWND parent, int depth) {
    // Treats nesting deeper than 64 as a broken tree. Without this bound, a parent loop would
    // recurse until the stack overflows.
    if (depth > 64) __builtin_trap();
    // Walks the direct children: the first child, then each next sibling until the chain ends in
    // null.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // A child must be alive, must name this parent, and must be known to it as a child; any
        // mismatch stops the run.
        if (!IsWindow(child) || GetAncestor(child, GA_PARENT) != parent || !IsChild(parent, child))
            __builtin_trap();
        CheckTree(child, depth + 1);
    }
}

// EnumWindows callback. Each top-level window must be alive and have no parent, and its subtree is
// then checked. Returning TRUE keeps the enumeration going.
BOOL CheckTopLevel(HWND hwnd, LPARAM) {
    if (!IsWindow(hwnd) || GetAncestor(hwnd, GA_PARENT)) __builtin_trap();
    CheckTree(hwnd, 0);
    return TRUE;
}

BOOL Collect(HWND hwnd, LPARAM list) {
    // The LPARAM carries the address of the caller's vector of handles.
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
    return TRUE;
}

void Pump() {
    MSG msg;
    // At most 1000 messages per call, so messages that keep producing new ones cannot hold a step
    // forever.
    for (int i = 0; i < 1000 && PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
        // Messages for windows under a dialog go through the root's dialog handling first; a
        // message it handles is neither translated nor dispatched.
        if (root && IsDialogMessage(root, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

// Sends one of 12 messages whose parameters point at live local records, as a program would. Tree
// items that get created are added to items.
void SendWithRecords(Bytes& in, HWND target, std::vector<HTREEITEM>& items) {
    char text[64] = "entry";
    // The text becomes "entry" plus one letter, e.g. 2 gives "entryc"; the rest of the array stays
    // zero, so it is terminated.
    text[5] = static_cast<char>('a' + in.Small(26));
    switch (in.Small(12)) {
        case 0:
            SendMessage(target, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
            break;
        case 1: {
            char buffer[32];
            // The length given is 0..32, never more than the 32-byte buffer.
            SendMessage(target, WM_GETTEXT, static_cast<WPARAM>(in.Small(33)),
                        reinterpret_cast<LPARAM>(buffer));
            break;
        }
        case 2:
            SendMessage(target, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            // Small(8) - 2 ranges over -2..5, so negative and past-the-end positions are sent as
            // well.
            SendMessage(target, LB_INSERTSTRING, static_cast<WPARAM>(in.Small(8) - 2),
                        reinterpret_cast<LPARAM>(text));
            break;
        case 3:
            SendMessage(target, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
            SendMessage(target, CB_INSERTSTRING, static_cast<WPARAM>(in.Small(8) - 2),
                        reinterpret_cast<LPARAM>(text));
            break;
        case 4: {
            TCITEM tab;
            tab.mask = TCIF_TEXT | TCIF_PARAM;
            tab.pszText = text;
            SendMessage(target, TCM_INSERTITEM, static_cast<WPARAM>(in.Small(6)),
                        reinterpret_cast<LPARAM>(&tab));
            break;
        }
        case 5: {
            TVINSERTSTRUCT insert;
            // The new item goes at the root when none is recorded, and in one case of three
            // otherwise. Items from any tree view can be named as parent for another window.
            insert.hParent = items.empty() || in.Small(3) == 0
                                 ? TVI_ROOT
                                 : items[static_cast<std::size_t>(in.Small(static_cast<int>(items.size())))];
            insert.hInsertAfter = in.Small(2) ? TVI_SORT : TVI_LAST;
            insert.item.mask = TVIF_TEXT;
            insert.item.pszText = text;
            auto item = reinterpret_cast<HTREEITEM>(
                SendMessage(target, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
            // Handles stay in items even after a later TVM_DELETEITEM, so later messages may name
            // deleted items.
            if (item) items.push_back(item);
            break;
        }
        case 6: {
            if (items.empty()) break;
            HTREEITEM item = items[static_cast<std::size_t>(in.Small(static_cast<int>(items.size())))];
            UINT msg = in.Small(2) ? TVM_SELECTITEM : TVM_DELETEITEM;
            SendMessage(target, msg, msg == TVM_SELECTITEM ? TVGN_CARET : 0, reinterpret_cast<LPARAM>(item));
            break;
        }
        case 7: {
            LVITEM row;
            row.mask = LVIF_TEXT;
            // The row index is 0..9, which may lie past the current rows.
            row.iItem = in.Small(10);
            row.pszText = text;
            SendMessage(target, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&row));
            row.stateMask = LVIS_SELECTED;
            row.state = in.Small(2) ? LVIS_SELECTED : 0;
            // The item index is -1..4.
            SendMessage(target, LVM_SETITEMSTATE, static_cast<WPARAM>(in.Small(6) - 1),
                        reinterpret_cast<LPARAM>(&row));
            break;
        }
        case 8: {
            // Right edges of up to four parts. The part count sent is 0..4, so it never reads past
            // this array.
            int edges[4] = {10, 20, 30, -1};
            SendMessage(target, SB_SETPARTS, static_cast<WPARAM>(in.Small(5)),
                        reinterpret_cast<LPARAM>(edges));
            SendMessage(target, SB_SETTEXT, static_cast<WPARAM>(in.Small(6)), reinterpret_cast<LPARAM>(text));
            break;
        }
        case 9: {
            LVCOLUMN column;
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.cx = 40;
            column.pszText = text;
            SendMessage(target, LVM_INSERTCOLUMN, static_cast<WPARAM>(in.Small(4)),
                        reinterpret_cast<LPARAM>(&column));
            break;
        }
        case 10:
            SendMessage(target, EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(text));
            break;
        default:
            // The default case covers the 12th choice, index 11.
            SendMessage(target, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), 0);
            break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Runs only once per process, since the sink stays installed across inputs.
    static bool ready = [] {
        winsys::SetReportSink(QuietReports);
        return true;
    }();
    (void)ready;
    Bytes in(data, size);
    std::vector<HWND> pool;  // live and destroyed handles alike
    std::vector<HTREEITEM> items;
    std::vector<UINT_PTR> threadTimers;
    // Picks a pool entry with one byte, or null when the pool is empty. The handle may already be
    // destroyed.
    auto pick = [&]() -> HWND {
        return pool.empty() ? nullptr
                            : pool[static_cast<std::size_t>(in.Small(static_cast<int>(pool.size())))];
    };
    // At most 200 steps per input, fewer when the bytes run out.
    for (int step = 0; step < 200 && in.More(); ++step) {
        switch (in.Small(10)) {
            case 0: {
                const char* cls = kClasses[in.Small(static_cast<int>(sizeof kClasses / sizeof *kClasses))];
                // A random style from two words, with WS_CHILD and WS_DISABLED cleared; WS_POPUP
                // then makes it a top-level window.
                DWORD style = (in.Word() << 16 | in.Word()) & ~(WS_CHILD | WS_DISABLED);
                pool.push_back(CreateWindowEx(0, cls, "top", style | WS_POPUP, 0, 0, 200, 150, nullptr,
                                              nullptr, nullptr, nullptr));
                break;
            }
            case 1: {
                HWND parent = pick();
                // Children never use the last class, WC_DIALOG.
                const char* cls =
                    kClasses[in.Small(static_cast<int>(sizeof kClasses / sizeof *kClasses) - 1)];
                DWORD style = WS_CHILD | WS_VISIBLE | in.Word() | (in.Small(2) ? WS_TABSTOP : 0) |
                              (in.Small(3) ? 0 : WS_GROUP);
                // For a child, the HMENU argument is its control id, here 0..7.
                pool.push_back(CreateWindowEx(0, cls, "child", style, in.Small(100), in.Small(100),
                                              10 + in.Small(90), 10 + in.Small(90), parent,
                                              reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(in.Small(8))),
                                              nullptr, nullptr));
                break;
            }
            case 2: {
                platform::DialogTemplate t;
                t.style = WS_POPUP | WS_CAPTION | DS_SETFONT | (in.Small(2) ? WS_VISIBLE : 0) |
                          (in.Small(4) ? 0 : DS_NOFAILCREATE);
                t.hasFont = true;
                t.pointSize = 8;
                t.cx = 100, t.cy = 80;
                int controls = in.Small(6);
                for (int i = 0; i < controls; ++i) {
                    platform::DialogControl c;
                    int which = in.Small(static_cast<int>(sizeof kClasses / sizeof *kClasses) + 1);
                    // Indexes 12 and 13 give a class that is not registered, to exercise failing
                    // control creation.
                    c.className = which < 12 ? kClasses[which] : "Unknown";
                    c.id = in.Small(4) + 1;
                    // The low four bits of a byte add class-specific style bits.
                    c.style = WS_VISIBLE | WS_TABSTOP | (in.Byte() & 0x0F) | (in.Small(2) ? WS_GROUP : 0);
                    c.cx = 30, c.cy = 12, c.y = i * 14;
                    t.controls.push_back(c);
                }
                // The owner is a picked handle, which may be null or destroyed.
                pool.push_back(CreateDialogIndirectParam(nullptr, &t, pick(), FuzzDialogProc, 0));
                break;
            }
            case 3:
                // The handle stays in the pool, so later steps address destroyed windows.
                if (HWND hwnd = pick()) DestroyWindow(hwnd);
                break;
            case 4: {
                UINT msg = kPlainMessages[in.Small(
                    static_cast<int>(sizeof kPlainMessages / sizeof *kPlainMessages))];
                WPARAM w = in.Word();
                LPARAM l = msg == WM_COMMAND || msg == UDM_SETBUDDY ? reinterpret_cast<LPARAM>(pick())
                                                                    : static_cast<LPARAM>(in.Word());
                // Tree messages take an item handle in lParam. The number is replaced by a
                // recorded item, or 0 when none exists.
                if (msg == TVM_EXPAND || msg == TVM_SELECTITEM || msg == TVM_DELETEITEM ||
                    msg == TVM_GETNEXTITEM)
                    l = items.empty()
                            ? 0
                            : reinterpret_cast<LPARAM>(
                                  items[static_cast<std::size_t>(in.Small(static_cast<int>(items.size())))]);
                // EM_SETSEL gets an end of -1..18. The lParam of UDM_GETPOS32 is an optional
                // pointer, so it is zeroed rather than left a number.
                if (msg == UDM_GETPOS32 || msg == EM_SETSEL)
                    l = msg == EM_SETSEL ? static_cast<LPARAM>(in.Small(20) - 1) : 0;
                HWND target = pick();
                // The status bar reads WM_USER+1.. as SB_* with pointers (the numbers the progress
                // bar uses plainly): a program would never send it those with numbers.
                char cls[32] = "";
                // cls starts empty, so a null or dead target compares as no class.
                GetClassName(target, cls, sizeof cls);
                if (std::string(cls) == STATUSCLASSNAME && msg >= WM_USER && msg <= WM_USER + 20)
                    msg = WM_NULL;
                // One byte chooses between delivering the message at once and queueing it for the
                // next Pump.
                if (in.Small(2)) {
                    SendMessage(target, msg, w, l);
                } else {
                    PostMessage(target, msg, w, l);
                }
                break;
            }
            case 5:
                if (HWND hwnd = pick()) SendWithRecords(in, hwnd, items);
                break;
            case 6:
                Pump();
                break;
            case 7: {
                HWND hwnd = pick();
                switch (in.Small(6)) {
                    case 0:
                        // The new parent may be null, destroyed, the window itself, or one of its
                        // descendants.
                        SetParent(hwnd, pick());
                        break;
                    case 1:
                        ShowWindow(hwnd, in.Small(2) ? SW_SHOW : SW_HIDE);
                        break;
                    case 2:
                        EnableWindow(hwnd, in.Small(2));
                        break;
                    case 3:
                        SetFocus(hwnd);
                        break;
                    case 4:
                        MoveWindow(hwnd, in.Small(50), in.Small(50), in.Small(200), in.Small(200), TRUE);
                        break;
                    default:
                        // A whole random style from two words, including WS_CHILD, so windows can
                        // change between child and top-level.
                        SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(in.Word() << 16 | in.Word()));
                        break;
                }
                break;
            }
            case 8: {
                HWND hwnd = pick();
                switch (in.Small(4)) {
                    case 0:
                        winsys::automation::Click(hwnd);
                        break;
                    case 1:
                        winsys::automation::PressKey(hwnd, static_cast<int>(in.Byte()));
                        break;
                    case 2:
                        winsys::automation::TypeText(hwnd, "t\xC3\xA4");
                        break;
                    default:
                        winsys::automation::Select(hwnd, in.Small(5));
                        break;
                }
                break;
            }
            default: {
                HWND hwnd = pick();
                // Timer id 1..3 at 10 ms with no callback, so its WM_TIMER messages only arrive
                // through Pump.
                UINT_PTR id = SetTimer(hwnd, static_cast<UINT_PTR>(in.Small(3) + 1), 10, nullptr);
                // With a null window, SetTimer returns an id of its own, which is recorded for
                // KillTimer at the end.
                if (!hwnd && id) threadTimers.push_back(id);  // a window's timers go with it; these do not
                break;
            }
        }
        // The whole window tree is checked after every step, not only at the end.
        EnumWindows(CheckTopLevel, 0);
    }
    Pump();
    std::vector<HWND> tops;
    // Handles are collected first and destroyed afterwards, so windows are not destroyed while the
    // enumeration still walks them.
    EnumWindows(Collect, reinterpret_cast<LPARAM>(&tops));
    for (HWND hwnd : tops) DestroyWindow(hwnd);
    for (UINT_PTR id : threadTimers) KillTimer(nullptr, id);
    for (HWND hwnd : pool) {
        if (IsWindow(hwnd)) __builtin_trap();  // everything went with its top-level window
    }
    // Drains messages posted during the teardown, so none carry over into the next input.
    Pump();
    return 0;
}
