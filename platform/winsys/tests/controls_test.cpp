// The built-in controls answer their messages with the original results: scripts of messages and
// answers as tables, and the notifications that matter to their parents.

#include "winsys_test_support.h"

namespace winsys_test {
namespace {

using winsys::automation::Items;
using winsys::automation::Selection;

// One line of a message script: what SendMessage sends and the LRESULT it must return.
struct Step {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
    const char* text;  // when set, lParam points to it
    LRESULT answer;
};

// Each test gets a fresh visible parent whose RecordingWindowProc records what the controls notify
// it of.
class Controls : public ::testing::Test {
protected:
    void SetUp() override {
        // Cleared first, so Matches and Of see only this test's messages.
        TheRecorder().Clear();
        WNDCLASS wc;
        wc.lpfnWndProc = RecordingWindowProc;
        wc.lpszClassName = "ControlsTestParent";
        RegisterClass(&wc);
        parent_ = CreateWindowEx(0, "ControlsTestParent", "parent", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                 400, 300, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        DestroyWindow(parent_);
        RunPending();
    }
    // WS_CHILD and WS_VISIBLE are always added. The id goes in the HMENU slot, where a child
    // window takes its control id.
    HWND Make(const char* cls, DWORD style, int id = 10, int width = 120, int height = 100) {
        return CreateWindowEx(0, cls, "", WS_CHILD | WS_VISIBLE | style, 5, 5, width, height, parent_,
                              reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
    }
    // EXPECT_EQ lets the script run on after a wrong answer. Each failure names the step index and
    // the message in hex.
    void Run(HWND control, const std::vector<Step>& script) {
        for (std::size_t i = 0; i < script.size(); ++i) {
            const Step& s = script[i];
            LPARAM l = s.text ? reinterpret_cast<LPARAM>(s.text) : s.lParam;
            EXPECT_EQ(SendMessage(control, s.msg, s.wParam, l), s.answer)
                << "step " << i << " message 0x" << std::hex << s.msg;
        }
    }
    HWND parent_ = nullptr;
};

TEST_F(Controls, ListBoxSingleSelectionSorted) {
    HWND list = Make(WC_LISTBOX, LBS_SORT | LBS_NOTIFY);
    // Sorting ignores case: "Alpha" goes in before "beta" at index 0, and "gamma" lands at 2.
    // LB_SETSEL and LB_GETSELCOUNT give LB_ERR on a single-selection list. Deleting index 0 moves
    // the selected "beta" from 1 to 0. LB_SETCURSEL with -1 clears the selection and still answers
    // LB_ERR.
    Run(list, {{LB_ADDSTRING, 0, 0, "beta", 0},
               {LB_ADDSTRING, 0, 0, "Alpha", 0},
               {LB_ADDSTRING, 0, 0, "gamma", 2},
               {LB_GETCOUNT, 0, 0, nullptr, 3},
               {LB_GETCURSEL, 0, 0, nullptr, LB_ERR},
               {LB_SETCURSEL, 5, 0, nullptr, LB_ERR},
               {LB_SETCURSEL, 1, 0, nullptr, 1},
               {LB_GETCURSEL, 0, 0, nullptr, 1},
               {LB_FINDSTRING, static_cast<WPARAM>(-1), 0, "GA", 2},
               {LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 0, "alpha", 0},
               {LB_FINDSTRING, 0, 0, "zz", LB_ERR},
               {LB_GETTEXTLEN, 2, 0, nullptr, 5},
               {LB_GETTEXTLEN, 3, 0, nullptr, LB_ERR},
               {LB_SETSEL, TRUE, 0, nullptr, LB_ERR},
               {LB_GETSELCOUNT, 0, 0, nullptr, LB_ERR},
               {LB_SETITEMDATA, 1, 77, nullptr, 0},
               {LB_GETITEMDATA, 1, 0, nullptr, 77},
               {LB_DELETESTRING, 0, 0, nullptr, 2},
               {LB_GETCURSEL, 0, 0, nullptr, 0},
               {LB_DELETESTRING, 7, 0, nullptr, LB_ERR},
               {LB_SETCURSEL, static_cast<WPARAM>(-1), 0, nullptr, LB_ERR},
               {LB_GETCURSEL, 0, 0, nullptr, LB_ERR}});
    EXPECT_EQ(Items(list), (std::vector<std::string>{"beta", "gamma"}));
    char text[16];
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(text)), 5);
    EXPECT_STREQ(text, "gamma");
    // LB_SETCURSEL and the other sent messages produce no notifications to the parent.
    EXPECT_TRUE(TheRecorder().Matches(parent_, {}));  // nothing a person did
}

TEST_F(Controls, ListBoxMultipleAndExtendedSelection) {
    HWND multi = Make(WC_LISTBOX, LBS_MULTIPLESEL | LBS_NOTIFY, 11);
    for (const char* text : {"a", "b", "c", "d"})
        SendMessage(multi, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    // For LB_SETSEL, wParam is the new state and lParam the index; -1 applies to every item.
    // LB_SETCURSEL is refused on a multiple-selection list.
    Run(multi, {{LB_SETSEL, TRUE, 1, nullptr, 0},
                {LB_SETSEL, TRUE, 3, nullptr, 0},
                {LB_GETSELCOUNT, 0, 0, nullptr, 2},
                {LB_GETSEL, 3, 0, nullptr, 1},
                {LB_GETSEL, 0, 0, nullptr, 0},
                {LB_SETCURSEL, 0, 0, nullptr, LB_ERR},
                {LB_SETSEL, FALSE, static_cast<LPARAM>(-1), nullptr, 0},
                {LB_GETSELCOUNT, 0, 0, nullptr, 0}});
    // On LBS_MULTIPLESEL each Select adds to the selection, so the second keeps item 0: {0, 2}.
    ASSERT_TRUE(winsys::automation::Select(multi, 0));
    ASSERT_TRUE(winsys::automation::Select(multi, 2));
    EXPECT_EQ(Selection(multi), (std::vector<int>{0, 2}));

    HWND extended = Make(WC_LISTBOX, LBS_EXTENDEDSEL | LBS_NOTIFY, 12);
    for (const char* text : {"a", "b", "c", "d"})
        SendMessage(extended, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    ASSERT_TRUE(winsys::automation::Select(extended, 1));
    // The true argument adds item 3 to the selection, like a Ctrl-click.
    ASSERT_TRUE(winsys::automation::Select(extended, 3, true));
    EXPECT_EQ(Selection(extended), (std::vector<int>{1, 3}));
    ASSERT_TRUE(winsys::automation::Select(extended, "c"));  // a plain click selects that one alone
    EXPECT_EQ(Selection(extended), (std::vector<int>{2}));
    int ids[4] = {};
    // wParam is the capacity of ids; the answer is how many were written.
    EXPECT_EQ(SendMessage(extended, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(ids)), 1);
    EXPECT_EQ(ids[0], 2);
}

TEST_F(Controls, ComboBoxDropDownList) {
    HWND combo = Make(WC_COMBOBOX, CBS_DROPDOWNLIST | CBS_SORT);
    // CBS_SORT gives apple 0 and pear 1. "AP" selects apple as a case-insensitive prefix.
    // WM_SETTEXT is refused because a drop-down list has no edit. Deleting the selected apple
    // leaves no selection and pear at 0.
    Run(combo, {{CB_ADDSTRING, 0, 0, "pear", 0},
                {CB_ADDSTRING, 0, 0, "apple", 0},
                {CB_GETCOUNT, 0, 0, nullptr, 2},
                {CB_GETCURSEL, 0, 0, nullptr, CB_ERR},
                {CB_SETCURSEL, 1, 0, nullptr, 1},
                {CB_SETCURSEL, 4, 0, nullptr, CB_ERR},
                {CB_GETCURSEL, 0, 0, nullptr, 1},
                {CB_GETLBTEXTLEN, 0, 0, nullptr, 5},
                {CB_GETLBTEXTLEN, 9, 0, nullptr, CB_ERR},
                {CB_SELECTSTRING, static_cast<WPARAM>(-1), 0, "AP", 0},
                {WM_SETTEXT, 0, 0, "plum", CB_ERR},
                {CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), 0, "PEAR", 1},
                {CB_DELETESTRING, 0, 0, nullptr, 1},
                {CB_GETCURSEL, 0, 0, nullptr, CB_ERR},
                {CB_SETCURSEL, static_cast<WPARAM>(-1), 0, nullptr, CB_ERR}});
    // With the selection deleted, the combo shows no text.
    EXPECT_EQ(winsys::automation::Text(combo), "");
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    // The window text follows the selection, pear now being at index 0.
    EXPECT_EQ(GetWindowTextString(combo), "pear");
}

TEST_F(Controls, ProgressBarAnswersWithWhatItReplaced) {
    HWND bar = Make(PROGRESS_CLASS, 0);
    // Each setter answers with what it replaced. The range starts at 0..100; SETSTEP returns the
    // old step 10; STEPIT moves 60 to 90 and returns 60. SETPOS 500 is clamped to 200 and returns
    // 90. SETRANGE 10..20 returns the old 0..200 packed, and the position is clamped to 20.
    Run(bar, {{PBM_SETRANGE32, 0, 200, nullptr, MAKELRESULT(0, 100)},
              {PBM_SETPOS, 50, 0, nullptr, 0},
              {PBM_DELTAPOS, 10, 0, nullptr, 50},
              {PBM_GETPOS, 0, 0, nullptr, 60},
              {PBM_SETSTEP, 30, 0, nullptr, 10},
              {PBM_STEPIT, 0, 0, nullptr, 60},
              {PBM_SETPOS, 500, 0, nullptr, 90},
              {PBM_GETPOS, 0, 0, nullptr, 200},
              {PBM_GETRANGE, TRUE, 0, nullptr, 0},
              {PBM_GETRANGE, FALSE, 0, nullptr, 200},
              {PBM_SETRANGE, 0, MAKELPARAM(10, 20), nullptr, MAKELRESULT(0, 200)},
              {PBM_GETPOS, 0, 0, nullptr, 20}});
}

TEST_F(Controls, UpDownWithBuddy) {
    HWND buddy = Make(WC_EDIT, 0, 20, 60, 20);
    HWND spin = Make(UPDOWN_CLASS, UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 21, 16, 20);
    // The range starts at 0..100. With -5..5 set, SETPOS32 9 is clamped to 5, and UDS_SETBUDDYINT
    // writes "5" into the buddy.
    Run(spin, {{UDM_GETRANGE, 0, 0, nullptr, MAKELRESULT(0, 100)},
               {UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0, nullptr, 0},
               {UDM_SETRANGE32, static_cast<WPARAM>(-5), 5, nullptr, 0},
               {UDM_SETPOS32, 0, 9, nullptr, 0},
               {UDM_GETPOS32, 0, 0, nullptr, 5},
               {UDM_GETBUDDY, 0, 0, nullptr, reinterpret_cast<LRESULT>(buddy)}});
    EXPECT_EQ(GetWindowTextString(buddy), "5");
    RECT b, s;
    GetWindowRect(buddy, &b);
    GetWindowRect(spin, &s);
    EXPECT_EQ(b.right, s.left);  // placed at the buddy's right, which gave up the room
    SetWindowText(buddy, "-3");
    // With UDS_SETBUDDYINT the position is read back from the buddy's text, so "-3" is taken as it
    // stands.
    EXPECT_EQ(SendMessage(spin, UDM_GETPOS32, 0, 0), -3);
    SetWindowText(buddy, "x");
    BOOL error = FALSE;
    // Text that is not a number sets the BOOL that lParam points to. UDM_GETPOS reports the same
    // failure with a high word of 1.
    SendMessage(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error));
    EXPECT_TRUE(error);
    EXPECT_EQ(HIWORD(static_cast<DWORD_PTR>(SendMessage(spin, UDM_GETPOS, 0, 0))), 1);
}

TEST_F(Controls, TabControl) {
    HWND tabs = Make(WC_TABCONTROL, 0, 30, 300, 100);
    TCITEM item;
    item.mask = TCIF_TEXT | TCIF_PARAM;
    for (const char* text : {"One", "Two", "Three"}) {
        item.pszText = const_cast<char*>(text);
        item.lParam = 100;
        // Index 99 is past the end, so each tab is appended: One, Two, Three.
        SendMessage(tabs, TCM_INSERTITEM, 99, reinterpret_cast<LPARAM>(&item));
    }
    // TCM_SETCURSEL answers the previous selection, or -1 for an index out of range. Deleting the
    // selected tab 2 leaves none selected.
    Run(tabs, {{TCM_GETITEMCOUNT, 0, 0, nullptr, 3},
               {TCM_GETCURSEL, 0, 0, nullptr, 0},
               {TCM_SETCURSEL, 2, 0, nullptr, 0},
               {TCM_SETCURSEL, 7, 0, nullptr, -1},
               {TCM_DELETEITEM, 2, 0, nullptr, TRUE},
               {TCM_GETCURSEL, 0, 0, nullptr, -1},
               {TCM_DELETEITEM, 5, 0, nullptr, FALSE}});
    char text[8];
    item.mask = TCIF_TEXT | TCIF_PARAM;
    item.pszText = text;
    // cchTextMax is the buffer size, 8 chars.
    item.cchTextMax = sizeof text;
    ASSERT_TRUE(SendMessage(tabs, TCM_GETITEM, 1, reinterpret_cast<LPARAM>(&item)));
    EXPECT_STREQ(text, "Two");
    EXPECT_EQ(item.lParam, 100);
    RECT area{0, 0, 300, 100};
    // FALSE turns the window rectangle into the display area, whose top lies below the tab row.
    SendMessage(tabs, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
    EXPECT_GT(area.top, 0);
}

// Returns the new item's handle, or null if the tree refused it.
HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, const char* text, LPARAM param) {
    TVINSERTSTRUCT insert;
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = const_cast<char*>(text);
    insert.item.lParam = param;
    return reinterpret_cast<HTREEITEM>(
        SendMessage(tree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
}

TEST_F(Controls, TreeViewItemsSelectionAndDeletion) {
    HWND tree = Make(WC_TREEVIEW, TVS_HASBUTTONS, 40, 200, 200);
    // TVI_SORT puts "a" before "b" whatever the insertion order.
    HTREEITEM b = Insert(tree, TVI_ROOT, TVI_SORT, "b", 1);
    HTREEITEM a = Insert(tree, TVI_ROOT, TVI_SORT, "a", 2);
    HTREEITEM child = Insert(tree, a, TVI_LAST, "child", 3);
    // A handle that is not an item of this tree is refused with null.
    EXPECT_EQ(Insert(tree, reinterpret_cast<HTREEITEM>(0x12348), TVI_LAST, "orphan", 4), nullptr);
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 3);
    // Items lists depth-first, naming a child by its parent's path.
    EXPECT_EQ(Items(tree), (std::vector<std::string>{"a", "a/child", "b"}));
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), a);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(
                  SendMessage(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(a))),
              child);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(
                  SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(a))),
              b);
    TheRecorder().Clear();
    // Selecting a child expands its parent, as the next check shows.
    EXPECT_TRUE(SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child)));
    EXPECT_EQ(SendMessage(tree, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(a), TVIS_EXPANDED),
              static_cast<LRESULT>(TVIS_EXPANDED));
    ASSERT_TRUE(winsys::automation::Select(tree, "b"));
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)), b);
    // TVM_SELECTITEM and the automated Select each produce one changing/changed pair; a click
    // notification may follow but is not required.
    EXPECT_TRUE(TheRecorder().Matches(
        parent_, {Notify(TVN_SELCHANGING), Notify(TVN_SELCHANGED), Notify(TVN_SELCHANGING),
                  Notify(TVN_SELCHANGED), Maybe(Notify(NM_CLICK))}));
    TheRecorder().Clear();
    EXPECT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a)));
    // Deleting "a" also deletes its child, one TVN_DELETEITEM each, leaving only "b".
    EXPECT_TRUE(TheRecorder().Matches(parent_, {Notify(TVN_DELETEITEM), Notify(TVN_DELETEITEM)}));
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 1);
    TVITEM item;
    item.mask = TVIF_PARAM;
    item.hItem = child;
    EXPECT_FALSE(
        SendMessage(tree, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item)));  // the stale item is refused
}

TEST_F(Controls, ListViewReportRowsStatesAndKeys) {
    HWND view = Make(WC_LISTVIEW, LVS_REPORT | LVS_SINGLESEL, 50, 300, 200);
    LVCOLUMN column;
    column.mask = LVCF_TEXT | LVCF_WIDTH;
    column.cx = 100;
    column.pszText = const_cast<char*>("Name");
    // Each insert answers the index of the new column.
    EXPECT_EQ(SendMessage(view, LVM_INSERTCOLUMN, 0, reinterpret_cast<LPARAM>(&column)), 0);
    column.pszText = const_cast<char*>("Size");
    EXPECT_EQ(SendMessage(view, LVM_INSERTCOLUMN, 1, reinterpret_cast<LPARAM>(&column)), 1);
    for (int i = 0; i < 3; ++i) {
        std::string name = "file" + std::to_string(i), size = std::to_string(i * 10);
        LVITEM item;
        item.mask = LVIF_TEXT | LVIF_PARAM;
        item.iItem = i;
        item.pszText = name.data();
        item.lParam = i + 100;
        EXPECT_EQ(SendMessage(view, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&item)), i);
        // The same LVITEM is reused for the second column; LVM_SETITEMTEXT takes the row from
        // wParam.
        item.iSubItem = 1;
        item.pszText = size.data();
        SendMessage(view, LVM_SETITEMTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    }
    // Items joins each row's columns with a tab.
    EXPECT_EQ(Items(view), (std::vector<std::string>{"file0\t0", "file1\t10", "file2\t20"}));
    TheRecorder().Clear();
    LVITEM state;
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    SendMessage(view, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&state));
    SendMessage(view, LVM_SETITEMSTATE, 2, reinterpret_cast<LPARAM>(&state));
    // Two selections give three changing/changed pairs, since selecting row 2 also clears row 1 in
    // an LVS_SINGLESEL view.
    EXPECT_EQ(Selection(view), (std::vector<int>{2}));  // a single-selection view keeps one
    EXPECT_EQ(SendMessage(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
    EXPECT_EQ(SendMessage(view, LVM_GETSELECTEDCOUNT, 0, 0), 1);
    LVFINDINFO find;
    find.flags = LVFI_PARAM;
    // Finds by item data: 101 is i + 100 for row 1.
    find.lParam = 101;
    EXPECT_EQ(SendMessage(view, LVM_FINDITEM, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)), 1);
    EXPECT_TRUE(TheRecorder().Matches(
        parent_, {Notify(LVN_ITEMCHANGING), Notify(LVN_ITEMCHANGED), Notify(LVN_ITEMCHANGING),
                  Notify(LVN_ITEMCHANGED), Notify(LVN_ITEMCHANGING), Notify(LVN_ITEMCHANGED)}));
    TheRecorder().Clear();
    SetFocus(view);
    ASSERT_TRUE(
        winsys::automation::PressKey(view, VK_UP, winsys::automation::kControl | winsys::automation::kShift));
    // Only the first WM_NOTIFY is checked; more may follow the key press.
    std::vector<Seen> keys = TheRecorder().Of(parent_, {WM_NOTIFY});
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.front().code, LVN_KEYDOWN);
    TheRecorder().Clear();
    EXPECT_TRUE(SendMessage(view, LVM_DELETEALLITEMS, 0, 0));
    // Delete-all notifies once for the whole view, then once per row, three here.
    EXPECT_TRUE(TheRecorder().Matches(parent_, {Notify(LVN_DELETEALLITEMS), Notify(LVN_DELETEITEM),
                                                Notify(LVN_DELETEITEM), Notify(LVN_DELETEITEM)}));
}

TEST_F(Controls, StatusBarPartsTextsAndPlace) {
    // Made 10 by 10, yet the test expects the bar along the parent's bottom at full client width.
    HWND bar = Make(STATUSCLASSNAME, 0, 60, 10, 10);
    int edges[3] = {100, 200, -1};
    // The edge -1 runs the last part to the right side. SB_SETTEXT takes the part index in wParam
    // combined with style bits. SB_GETTEXTLENGTH packs length 5 in the low word and the style in
    // the high word. Part 7 and zero parts are refused.
    Run(bar, {{SB_SETPARTS, 3, reinterpret_cast<LPARAM>(edges), nullptr, TRUE},
              {SB_GETPARTS, 0, 0, nullptr, 3},
              {SB_SETTEXT, 1 | SBT_NOBORDERS, 0, "ready", TRUE},
              {SB_GETTEXTLENGTH, 1, 0, nullptr, MAKELRESULT(5, SBT_NOBORDERS)},
              {SB_SETTEXT, 7, 0, "none", FALSE},
              {SB_SETPARTS, 0, 0, nullptr, FALSE}});
    // Only part 1 was given text; the other parts read as empty.
    EXPECT_EQ(Items(bar), (std::vector<std::string>{"", "ready", ""}));
    RECT barRect, parentClient;
    GetWindowRect(bar, &barRect);
    GetClientRect(parent_, &parentClient);
    EXPECT_EQ(barRect.bottom, parentClient.bottom);
    EXPECT_EQ(barRect.right - barRect.left, parentClient.right);
}

TEST_F(Controls, EditLimitDigitsPasswordAndLines) {
    HWND edit = Make(WC_EDIT, ES_AUTOHSCROLL, 70, 100, 20);
    SendMessage(edit, EM_LIMITTEXT, 5, 0);
    EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 5);
    TheRecorder().Clear();
    // Seven chars typed against a limit of 5 keep "abcde", and the parent gets EN_MAXTEXT.
    ASSERT_TRUE(winsys::automation::TypeText(edit, "abcdefg"));
    EXPECT_EQ(GetWindowTextString(edit), "abcde");
    EXPECT_FALSE(TheRecorder().Of(parent_, {WM_COMMAND}).empty());
    std::vector<Seen> seen = TheRecorder().Of(parent_, {WM_COMMAND});
    EXPECT_TRUE(
        std::any_of(seen.begin(), seen.end(), [](const Seen& s) { return HIWORD(s.wParam) == EN_MAXTEXT; }));

    HWND digits = Make(WC_EDIT, ES_NUMBER, 71, 100, 20);
    // ES_NUMBER drops the letter and keeps the digits.
    ASSERT_TRUE(winsys::automation::TypeText(digits, "1a2"));
    EXPECT_EQ(GetWindowTextString(digits), "12");

    HWND secret = Make(WC_EDIT, ES_PASSWORD, 72, 100, 20);
    // The default mask character is '*'.
    EXPECT_EQ(SendMessage(secret, EM_GETPASSWORDCHAR, 0, 0), '*');
    ASSERT_TRUE(winsys::automation::TypeText(secret, "pw"));
    EXPECT_EQ(GetWindowTextString(secret), "pw");  // the text itself stays readable to its program

    HWND lines = Make(WC_EDIT, ES_MULTILINE | ES_WANTRETURN, 73, 100, 60);
    SetWindowText(lines, "one\r\ntwo\r\nthree");
    Run(lines, {{EM_GETLINECOUNT, 0, 0, nullptr, 3},
                {EM_LINEINDEX, 1, 0, nullptr, 5},
                {EM_LINELENGTH, 5, 0, nullptr, 3},
                {EM_LINEINDEX, 9, 0, nullptr, -1}});
    // The typed text replaces the old lines. With ES_WANTRETURN, Return inserts a CR LF pair.
    ASSERT_TRUE(winsys::automation::TypeText(lines, "a\rb"));
    EXPECT_EQ(GetWindowTextString(lines), "a\r\nb");
}

}  // namespace
}  // namespace winsys_test
