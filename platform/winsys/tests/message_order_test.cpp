// The order of messages as data: creating a dialog, clicks, Enter and Escape, tab and group keys,
// the default button, and the notifications controls send their parent.

#include "winsys_test_support.h"

namespace winsys_test {
namespace {

using winsys::automation::Click;
using winsys::automation::PressKey;
using winsys::automation::Select;
using winsys::automation::TypeText;

// Control ids shared by the templates below.
constexpr int kEdit = 100, kCheck = 101, kOther = 102, kList = 110, kCombo = 111, kTab = 112, kSpin = 113,
              kBuddy = 114;

// Each test starts with an empty recorder. TearDown destroys the dialog only if the test left it
// alive, then calls RunPending before the next test begins.
class MessageOrder : public ::testing::Test {
protected:
    void SetUp() override { TheRecorder().Clear(); }
    void TearDown() override {
        if (IsWindow(dialog_)) DestroyWindow(dialog_);
        RunPending();
    }
    // The dialog is kept in dialog_ for TearDown and Item; param arrives as WM_INITDIALOG's
    // lParam.
    HWND Make(const platform::DialogTemplate& t, LPARAM param = 0) {
        dialog_ = CreateDialogIndirectParam(nullptr, &t, nullptr, RecordingDialogProc, param);
        return dialog_;
    }
    HWND Item(int id) { return GetDlgItem(dialog_, id); }
    HWND dialog_ = nullptr;
};

// The edit field opens the first group. OK is the default push button and opens a second group
// with Cancel and Other; all five are tab stops.
platform::DialogTemplate Form() {
    return Template("Form",
                    {Control(WC_EDIT, "text", kEdit, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP),
                     Control(WC_BUTTON, "Check", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP),
                     Control(WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP),
                     Control(WC_BUTTON, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP),
                     Control(WC_BUTTON, "Other", kOther, BS_PUSHBUTTON | WS_TABSTOP)},
                    WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT | WS_VISIBLE);
}

TEST_F(MessageOrder, CreatingADialogFromItsTemplate) {
    HWND dialog = Make(Form(), 1234);
    ASSERT_TRUE(dialog);
    HWND edit = Item(kEdit);
    // WM_INITDIALOG's wParam is the edit field, the first tab stop, which then takes the focus;
    // its EN_SETFOCUS comes last, after activation.
    EXPECT_TRUE(TheRecorder().Matches(
        dialog,
        {Sent(WM_SETFONT), Sent(WM_INITDIALOG, reinterpret_cast<WPARAM>(edit), 1234),
         Sent(WM_SHOWWINDOW, TRUE), Sent(WM_ACTIVATE, WA_ACTIVE),
         Sent(WM_COMMAND, MAKEWPARAM(kEdit, EN_SETFOCUS), reinterpret_cast<LPARAM>(edit))},
        true));
    EXPECT_EQ(GetFocus(), edit);
    EXPECT_EQ(GetDlgCtrlID(edit), kEdit);
    char cls[32];
    GetClassName(dialog, cls, sizeof cls);
    // "#32770" is the dialog window class.
    EXPECT_STREQ(cls, "#32770");
    // DM_GETDEFID packs the id in the low word and DC_HASDEFID in the high word.
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
    // Dialog units of the 8-point font (6 x 13): x * 6 / 4, y * 13 / 8.
    RECT rect;
    GetWindowRect(Item(kCheck), &rect);
    RECT dialogRect;
    GetWindowRect(dialog, &dialogRect);
    EXPECT_EQ(rect.left - dialogRect.left, 15);
    EXPECT_EQ(rect.right - rect.left, 75);
    EXPECT_EQ(rect.bottom - rect.top, 22);
}

TEST_F(MessageOrder, AClickIsButtonDownAndUpThroughTheQueueThenTheParentsCommand) {
    HWND dialog = Make(Form());
    HWND other = Item(kOther);
    // RecordControl starts recording the button's own messages, and Clear drops those from
    // creation.
    RecordControl(other);
    TheRecorder().Clear();
    ASSERT_TRUE(Click(other));
    EXPECT_TRUE(TheRecorder().Matches(
        other, {Posted(WM_LBUTTONDOWN, MK_LBUTTON), Sent(WM_SETFOCUS), Posted(WM_LBUTTONUP)}));
    EXPECT_TRUE(TheRecorder().Matches(
        dialog, {Sent(WM_COMMAND, MAKEWPARAM(kOther, BN_CLICKED), reinterpret_cast<LPARAM>(other))}));
}

TEST_F(MessageOrder, CheckBoxClickTogglesAndTellsTheParentButBmSetcheckIsSilent) {
    HWND dialog = Make(Form());
    HWND check = Item(kCheck);
    TheRecorder().Clear();
    ASSERT_TRUE(Click(check));
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    // BM_SETCHECK changes the state without a WM_COMMAND, so only the click's BN_CLICKED is
    // recorded.
    SendMessage(check, BM_SETCHECK, BST_UNCHECKED, 0);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_UNCHECKED);
    EXPECT_TRUE(TheRecorder().Matches(dialog, {Sent(WM_COMMAND, MAKEWPARAM(kCheck, BN_CLICKED))}));
}

struct KeyCase {
    // Printed when the case fails.
    const char* name;
    int focusId;    // 0: leave the focus where it is (the edit field)
    int defaultId;  // DM_SETDEFID first when not 0
    int key;
    // The expected wParam of the WM_COMMAND sent to the dialog.
    WPARAM command;
};

class EnterAndEscape : public MessageOrder, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(EnterAndEscape, SendTheCommandOfTheRightButton) {
    const KeyCase& c = GetParam();
    HWND dialog = Make(Form());
    // The default button is moved before the focus, so the focus move sees the new default.
    if (c.defaultId) SendMessage(dialog, DM_SETDEFID, static_cast<WPARAM>(c.defaultId), 0);
    if (c.focusId) SetFocus(Item(c.focusId));
    TheRecorder().Clear();
    ASSERT_TRUE(PressKey(dialog, c.key));
    // Only wParam is checked, so the button's window in lParam does not matter here.
    EXPECT_TRUE(TheRecorder().Matches(dialog, {Sent(WM_COMMAND, c.command)})) << c.name;
}

// Cases are named by their index.
INSTANTIATE_TEST_SUITE_P(Keys, EnterAndEscape,
                         ::testing::Values(KeyCase{"enter in a field presses the default button", 0, 0,
                                                   VK_RETURN, MAKEWPARAM(IDOK, BN_CLICKED)},
                                           KeyCase{"enter on a push button presses that button", IDCANCEL, 0,
                                                   VK_RETURN, MAKEWPARAM(IDCANCEL, BN_CLICKED)},
                                           KeyCase{"enter presses the button DM_SETDEFID chose", 0, kOther,
                                                   VK_RETURN, MAKEWPARAM(kOther, BN_CLICKED)},
                                           KeyCase{"escape is cancel", 0, 0, VK_ESCAPE,
                                                   MAKEWPARAM(IDCANCEL, BN_CLICKED)},
                                           KeyCase{"escape on the check box is cancel too", kCheck, 0,
                                                   VK_ESCAPE, MAKEWPARAM(IDCANCEL, BN_CLICKED)}),
                         [](const auto& info) { return std::to_string(info.index); });

// Moving the default takes BS_DEFPUSHBUTTON from OK and gives it to Other.
TEST_F(MessageOrder, DmSetdefidMovesTheDefaultStyle) {
    HWND dialog = Make(Form());
    SendMessage(dialog, DM_SETDEFID, kOther, 0);
    EXPECT_EQ(GetWindowLong(Item(IDOK), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
    EXPECT_EQ(GetWindowLong(Item(kOther), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
    EXPECT_EQ(SendMessage(dialog, DM_GETDEFID, 0, 0), MAKELRESULT(kOther, DC_HASDEFID));
}

// With no default button, Enter still sends IDOK, but lParam is 0 because no control has that id.
TEST_F(MessageOrder, EnterWithoutDefaultButtonSendsIdokWithoutAWindow) {
    HWND dialog = Make(Template("Bare", {Control(WC_EDIT, "", kEdit, WS_TABSTOP)},
                                WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE));
    TheRecorder().Clear();
    ASSERT_TRUE(PressKey(dialog, VK_RETURN));
    EXPECT_TRUE(TheRecorder().Matches(dialog, {Sent(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0)}));
}

// The label has no tab stop, 103 is disabled and 104 is hidden, so Tab from the edit field visits
// Check, OK and Cancel, then wraps to Edit and Check.
TEST_F(MessageOrder, TabVisitsUsableTabStopsInOrderAndWraps) {
    HWND dialog = Make(Template(
        "Tabs",
        {Control(WC_STATIC, "Label", -1, SS_LEFT), Control(WC_EDIT, "", kEdit, WS_TABSTOP | WS_GROUP),
         Control(WC_BUTTON, "Check", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP),
         Control(WC_EDIT, "", 103, WS_TABSTOP | WS_DISABLED), Control(WC_BUTTON, "Hidden", 104, WS_TABSTOP),
         Control(WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP),
         Control(WC_BUTTON, "Cancel", IDCANCEL, WS_TABSTOP)},
        WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE));
    ShowWindow(Item(104), SW_HIDE);
    std::vector<int> forward;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(PressKey(dialog, VK_TAB));
        forward.push_back(GetDlgCtrlID(GetFocus()));
    }
    EXPECT_EQ(forward, (std::vector<int>{kCheck, IDOK, IDCANCEL, kEdit, kCheck}));
    // Shift+Tab from Check steps back to the edit field.
    ASSERT_TRUE(PressKey(dialog, VK_TAB, winsys::automation::kShift));
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), kEdit);
    // The edit field's text is selected when the tab key brings the focus there.
    SetWindowText(Item(kEdit), "hello");
    // Tab away and back, so that the focus reaches the field by the tab key.
    ASSERT_TRUE(PressKey(dialog, VK_TAB));
    ASSERT_TRUE(PressKey(dialog, VK_TAB, winsys::automation::kShift));
    DWORD from = 0, to = 0;
    SendMessage(Item(kEdit), EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
    // The whole of "hello", 0 to 5, is selected.
    EXPECT_EQ(from, 0u);
    EXPECT_EQ(to, 5u);
}

TEST_F(MessageOrder, ArrowKeysMoveWithinARadioGroupAndClickAutomaticRadios) {
    HWND dialog = Make(Template("Radios",
                                {Control(WC_BUTTON, "One", 201, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP),
                                 Control(WC_BUTTON, "Two", 202, BS_AUTORADIOBUTTON),
                                 Control(WC_BUTTON, "Three", 203, BS_AUTORADIOBUTTON),
                                 Control(WC_BUTTON, "After", 204, BS_AUTOCHECKBOX | WS_TABSTOP | WS_GROUP)},
                                WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE));
    // 201 starts checked and focused.
    CheckRadioButton(dialog, 201, 203, 201);
    SetFocus(Item(201));
    TheRecorder().Clear();
    std::vector<int> checked;
    // Down moves to and checks 202, then 203, then wraps to 201. Up from 201 wraps to 203. The
    // move stays inside the group, because 204 opens a new one, and each move sends BN_CLICKED.
    for (int key : {VK_DOWN, VK_DOWN, VK_DOWN, VK_UP}) {
        ASSERT_TRUE(PressKey(dialog, key));
        for (int id = 201; id <= 203; ++id) {
            if (IsDlgButtonChecked(dialog, id) == BST_CHECKED) checked.push_back(id);
        }
    }
    EXPECT_EQ(checked, (std::vector<int>{202, 203, 201, 203}));
    EXPECT_TRUE(TheRecorder().Matches(
        dialog,
        {Sent(WM_COMMAND, MAKEWPARAM(202, BN_CLICKED)), Sent(WM_COMMAND, MAKEWPARAM(203, BN_CLICKED)),
         Sent(WM_COMMAND, MAKEWPARAM(201, BN_CLICKED)), Sent(WM_COMMAND, MAKEWPARAM(203, BN_CLICKED))}));
}

TEST_F(MessageOrder, ControlsTellTheirParentWhatAPersonDidButNotWhatCodeDid) {
    HWND dialog = Make(Template(
        "Controls",
        {Control(WC_LISTBOX, "", kList, LBS_NOTIFY | WS_TABSTOP, 10, 10, 80, 60),
         Control(WC_COMBOBOX, "", kCombo, CBS_DROPDOWNLIST | WS_TABSTOP, 100, 10, 80, 60),
         Control(WC_EDIT, "", kEdit, WS_TABSTOP, 10, 80, 80, 12),
         Control(WC_TABCONTROL, "", kTab, WS_TABSTOP, 100, 80, 90, 30),
         Control(WC_EDIT, "5", kBuddy, WS_TABSTOP, 10, 100, 40, 12),
         Control(UPDOWN_CLASS, "", kSpin, UDS_SETBUDDYINT | UDS_AUTOBUDDY | UDS_ALIGNRIGHT, 0, 0, 0, 0)},
        WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE));
    for (const char* text : {"alpha", "beta", "gamma"}) {
        SendDlgItemMessage(dialog, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        SendDlgItemMessage(dialog, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
        TCITEM tab;
        tab.mask = TCIF_TEXT;
        tab.pszText = const_cast<char*>(text);
        SendDlgItemMessage(dialog, kTab, TCM_INSERTITEM, 9, reinterpret_cast<LPARAM>(&tab));
    }
    // Range 0 to 10 at position 5, so one step up gives 6.
    SendDlgItemMessage(dialog, kSpin, UDM_SETRANGE32, 0, 10);
    SendDlgItemMessage(dialog, kSpin, UDM_SETPOS32, 0, 5);
    TheRecorder().Clear();
    SendDlgItemMessage(dialog, kList, LB_SETCURSEL, 0, 0);
    SendDlgItemMessage(dialog, kCombo, CB_SETCURSEL, 0, 0);
    SendDlgItemMessage(dialog, kTab, TCM_SETCURSEL, 1, 0);
    EXPECT_TRUE(TheRecorder().Matches(dialog, {}));  // changes by message are silent

    ASSERT_TRUE(Select(Item(kList), "beta"));
    // Index 2 is "gamma", as the text check below shows.
    ASSERT_TRUE(Select(Item(kCombo), 2));
    ASSERT_TRUE(TypeText(Item(kEdit), "x"));
    ASSERT_TRUE(Select(Item(kTab), "gamma"));
    ASSERT_TRUE(winsys::automation::ClickAt(Item(kSpin), 2, 1));  // the upper arrow: one step up
    // The Maybe entries may be missing, but the other entries must come in this order. The spinner
    // asks with UDN_DELTAPOS, updates its buddy, then reports the new position 6 with
    // SB_THUMBPOSITION.
    EXPECT_TRUE(TheRecorder().Matches(
        dialog,
        {Sent(WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE)),
         Maybe(Sent(WM_COMMAND, MAKEWPARAM(kCombo, CBN_DROPDOWN))),
         Maybe(Sent(WM_COMMAND, MAKEWPARAM(kCombo, CBN_SELENDOK))),
         Maybe(Sent(WM_COMMAND, MAKEWPARAM(kCombo, CBN_CLOSEUP))),
         Sent(WM_COMMAND, MAKEWPARAM(kCombo, CBN_SELCHANGE)),
         Maybe(Sent(WM_COMMAND, MAKEWPARAM(kEdit, EN_UPDATE))),
         Sent(WM_COMMAND, MAKEWPARAM(kEdit, EN_CHANGE)), Notify(TCN_SELCHANGING), Notify(TCN_SELCHANGE),
         Notify(UDN_DELTAPOS), Maybe(Sent(WM_COMMAND, MAKEWPARAM(kBuddy, EN_UPDATE))),
         Maybe(Sent(WM_COMMAND, MAKEWPARAM(kBuddy, EN_CHANGE))),
         Sent(WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 6)),
         Maybe(Sent(WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 6)))}));
    // UDS_AUTOBUDDY takes the control before the spinner, kBuddy, and UDS_SETBUDDYINT writes the
    // position into it.
    EXPECT_EQ(winsys::automation::Text(Item(kBuddy)), "6");
    EXPECT_EQ(winsys::automation::Text(Item(kCombo)), "gamma");
    EXPECT_EQ(winsys::automation::Text(Item(kEdit)), "x");
}

TEST_F(MessageOrder, ClosingTheWindowAsksForCancelThroughThePostedCommand) {
    HWND dialog = Make(Form());
    TheRecorder().Clear();
    ASSERT_TRUE(winsys::automation::Close(dialog));
    // SC_CLOSE is posted, the default handling sends WM_CLOSE, and the dialog answers by posting
    // IDCANCEL with the Cancel button's window.
    EXPECT_TRUE(TheRecorder().Matches(dialog, {Posted(WM_SYSCOMMAND, SC_CLOSE), Sent(WM_CLOSE),
                                               Posted(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                                                      reinterpret_cast<LPARAM>(Item(IDCANCEL)))}));
}

TEST_F(MessageOrder, DestroyingSendsDestroyParentFirstAndNcdestroyChildrenFirst) {
    WNDCLASS wc;
    wc.lpfnWndProc = RecordingWindowProc;
    wc.lpszClassName = "RecordedOrder";
    RegisterClass(&wc);
    HWND top = CreateWindowEx(0, "RecordedOrder", "top", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr,
                              nullptr, nullptr, nullptr);
    HWND child = CreateWindowEx(0, "RecordedOrder", "child", WS_CHILD, 0, 0, 10, 10, top,
                                reinterpret_cast<HMENU>(7), nullptr, nullptr);
    TheRecorder().Clear();
    DestroyWindow(top);
    // A null window takes the messages of every window, here both top and child.
    std::vector<Seen> seen = TheRecorder().Of(nullptr, {WM_DESTROY, WM_NCDESTROY});
    // WM_DESTROY reaches the parent before the child, and WM_NCDESTROY reaches the child before
    // the parent.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].hwnd, top);
    EXPECT_EQ(seen[1].hwnd, child);
    EXPECT_EQ(seen[2].hwnd, child);
    EXPECT_EQ(seen[3].hwnd, top);
    EXPECT_EQ(seen[2].msg, WM_NCDESTROY);
}

}  // namespace
}  // namespace winsys_test
