// Message order of dialogs, written as data: what the dialog's procedure and its modal loop see
// for creation, the second initialisation, Check, SelectItem, Enter and Escape, clicks on OK,
// Cancel, Help and another button, Dismiss and closing the window.
#include <gtest/gtest.h>

#include "vostel/ui/control.h"
#include "vostel/ui/dialog.h"
#include "vostel/ui/listbox.h"
#include "vostel/ui/tests/data/ui_tests_ids.h"
#include "vostel/ui/tests/ui_test_support.h"

namespace {

using namespace uitest;

// Packs a control id into the low word and a notification code into the high word, the layout a
// WM_COMMAND from a control carries; Command(IDOK, BN_CLICKED) gives MAKEWPARAM(1, 0), which is 1.
// The casts to WORD keep only the low 16 bits of each argument.
WPARAM Command(int id, UINT code) {
    return MAKEWPARAM(static_cast<WORD>(id), static_cast<WORD>(code));
}

class DialogMessagesTest : public UiTest {};

TEST_F(DialogMessagesTest, CreationPostsTheSecondInitialisation) {
    // Built without a parent, so the centring checked below is measured against the work area.
    RECORDINGDIALOG dialog(IDD_CONTROLS, nullptr);
    // Every later check goes through this handle, so the test stops here if creation failed.
    ASSERT_NE(dialog.hWnd, nullptr);
    // The first WM_INITDIALOG reaches the base class while the object is being made; the
    // complete dialog gets its own initialisation through 1090, with both parameters 0.
    dialog.Pump();
    // The log must show the posted initialisation message followed by the sent WM_INITDIALOG, each
    // with zero parameters.
    EXPECT_TRUE(Follows(dialog.log, {
                                        {{WM_DIALOG_INITDONE, Via::Posted, 0, 0, 0}},
                                        {{WM_INITDIALOG, Via::Sent, 0, 0, 0}},
                                    }));
    EXPECT_EQ(dialog.GetId(), IDD_CONTROLS);
    // Reading the id through a second wrapper built from the bare handle checks that the id can be
    // reached from the window as well as from the object.
    EXPECT_EQ(WINDOW(dialog.hWnd).GetId(), IDD_CONTROLS);
    HWND idw = GetDlgItem(dialog.hWnd, IDW_DIALOGID);
    ASSERT_NE(idw, nullptr);
    // The template's hidden item is compared by its literal text only.
    EXPECT_EQ(au::Text(idw), "IDW#200");
    EXPECT_FALSE(au::Visible(idw));
    // Centred in the work area, as it has no parent.
    const RECT r = dialog.GetRect();
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // The tolerance of 1 allows for integer halving: a dialog spanning 0 to 101 has centre 50,
    // while a work area spanning 0 to 100 also gives 50, but the two sums can round apart by one
    // pixel.
    EXPECT_NEAR((r.left + r.right) / 2, (work.left + work.right) / 2, 1);
    EXPECT_NEAR((r.top + r.bottom) / 2, (work.top + work.bottom) / 2, 1);
}

TEST_F(DialogMessagesTest, CheckAndSelectItemTellTheParentAsAClickWould) {
    RECORDINGDIALOG dialog(IDD_CONTROLS, nullptr);
    dialog.Pump();
    // The combo box is wrapped by LISTBOX too, so one loop below can fill all four.
    LISTBOX single(dialog, IDC_LIST_SINGLE), multi(dialog, IDC_LIST_MULTI), extended(dialog, IDC_LIST_EXT),
        combo(dialog, IDC_COMBO);
    // Each control gets three items, so indices 0 to 2 are valid for the selections in the steps.
    for (LISTBOX* list : {&single, &multi, &extended, &combo}) list->InsertItemList("a|b|c");

    // One step pairs a label for the failure trace, the action to run and the messages it must
    // produce.
    struct Step {
        const char* what;
        std::function<void()> act;
        std::vector<EXPECTED> expected;
    };
    const std::vector<Step> steps = {
        {"check box",
         [&] { CHECKBOX(dialog, IDC_CHECK).Check(); },
         {{{WM_COMMAND, Via::Sent, 0, Command(IDC_CHECK, BN_CLICKED)}}}},
        {"check box off",
         [&] { CHECKBOX(dialog, IDC_CHECK).UnCheck(); },
         {{{WM_COMMAND, Via::Sent, 0, Command(IDC_CHECK, BN_CLICKED)}}}},
        {"radio button",
         [&] { RADIOBUTTON(dialog, IDC_RADIO2).Check(); },
         {{{WM_COMMAND, Via::Sent, 0, Command(IDC_RADIO2, BN_CLICKED)}}}},
        {"single list",
         [&] { single.SelectItem(1); },
         {{{WM_COMMAND, Via::Sent, 0, Command(IDC_LIST_SINGLE, LBN_SELCHANGE)}}}},
        {"multiple list",
         [&] { multi.SelectItem(2); },
         {{{WM_COMMAND, Via::Sent, 0, Command(IDC_LIST_MULTI, LBN_SELCHANGE)}}}},
        {"extended list",
         [&] { extended.SelectItem(0); },
         {{{WM_COMMAND, Via::Sent, 0, Command(IDC_LIST_EXT, LBN_SELCHANGE)}}}},
        {"combo box",
         [&] { combo.SelectItem(2); },
         {{{WM_COMMAND, Via::Sent, 0, Command(IDC_COMBO, CBN_SELCHANGE)}}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // Clearing before each action limits the comparison to the messages that one action
        // caused.
        dialog.log.clear();
        step.act();
        // Pumping delivers whatever the action left queued before the log is checked.
        dialog.Pump();
        EXPECT_TRUE(Follows(dialog.log, step.expected));
        // The command carries the control's handle, as a click's does.
        if (!dialog.log.empty()) {
            // A control's WM_COMMAND carries its own window in lParam; this compares it with the
            // item found from the id in the low word. The guard keeps an empty log from being
            // indexed, leaving that failure to Follows.
            EXPECT_EQ(reinterpret_cast<HWND>(dialog.log[0].lParam),
                      GetDlgItem(dialog.hWnd, LOWORD(dialog.log[0].wParam)));
        }
    }
    // The box was checked and then unchecked, so it ends unchecked.
    EXPECT_EQ(au::CheckState(GetDlgItem(dialog.hWnd, IDC_CHECK)), BST_UNCHECKED);
    EXPECT_EQ(au::CheckState(GetDlgItem(dialog.hWnd, IDC_RADIO2)), BST_CHECKED);
    // Checking the second radio button is expected to leave the first one unchecked.
    EXPECT_EQ(au::CheckState(GetDlgItem(dialog.hWnd, IDC_RADIO1)), BST_UNCHECKED);
    EXPECT_EQ(single.GetSelectedItem(), 1);
    EXPECT_EQ(multi.GetSelectedItem(), 2);
    EXPECT_EQ(extended.GetSelectedItem(), 0);
    // Index 2 of "a|b|c" is "c".
    EXPECT_EQ(combo.GetSelectedItemText(), STRING("c"));
    // Selecting adds to a multiple selection.
    multi.SelectItem(0);
    EXPECT_EQ(au::Selection(multi.hWnd), (std::vector<int>{0, 2}));
    // With the selection {0, 2}, argument 1 yields 2 and argument 2 yields -1.
    EXPECT_EQ(multi.GetSelectedItem(1), 2);
    EXPECT_EQ(multi.GetSelectedItem(2), -1);
}

// One way out of the modal loop: what the person does, what the dialog sees, what Process gives.
struct WayOut {
    // Shown by SCOPED_TRACE, so a failure names the way out.
    const char* name;
    // Runs on the driver side with the dialog's handle, once the dialog is on screen.
    std::function<void(HWND dialog)> person;
    // Messages expected after the two initialisation entries that every run begins with.
    std::vector<EXPECTED> expected;
    // The value Process must return.
    int result;
};

void RunWayOut(const WayOut& way) {
    SCOPED_TRACE(way.name);
    au::Session session(kSessionMs);
    // Each way out gets a fresh dialog, so no earlier input or log entry carries over.
    RECORDINGDIALOG dialog(IDD_CONTROLS, nullptr);
    HWND window = dialog.hWnd;
    // Set on the loop side just after Process returns and before the window is destroyed.
    bool hiddenAfter = false;
    // The first lambda plays the person and the second runs the modal loop; the result is what the
    // second returns.
    const int result = WithDriver(
        [&] {
            // Waiting for the "Controls" window keeps input from being sent before the dialog is
            // showing.
            Await({au::Match::Text("Controls")});
            way.person(window);
        },
        [&] {
            // Blocks in the modal loop until a way out ends it.
            const int r = dialog.Process(0);
            hiddenAfter = !IsWindowVisible(window);
            // Gone, so the person's last input counts as taken.
            DestroyWindow(window);
            return r;
        });
    EXPECT_EQ(result, way.result);
    EXPECT_TRUE(hiddenAfter);
    // The loop starts with the second initialisation in every case.
    std::vector<EXPECTED> expected = {{{WM_DIALOG_INITDONE, Via::Posted, 0, 0, 0}},
                                      {{WM_INITDIALOG, Via::Sent, 0, 0, 0}}};
    // The way's own expectations go after the two initialisation entries.
    expected.insert(expected.end(), way.expected.begin(), way.expected.end());
    std::vector<MESSAGE> seen;
    // Each message is taken by value, so retargeting below leaves the dialog's log unchanged.
    for (MESSAGE m : dialog.log) {
        // Keys and clicks of the person go to whichever window has the focus: only their order
        // around the dialog's own messages matters here.
        if (m.msg == WM_KEYDOWN || m.msg == WM_CHAR || m.msg == WM_LBUTTONDOWN || m.msg == WM_LBUTTONUP)
            m.target = -1;
        // Focus notifications of the edit field come and go with activation: not the subject here.
        const WORD code = HIWORD(m.wParam);
        if (m.msg == WM_COMMAND && (code == EN_SETFOCUS || code == EN_KILLFOCUS)) continue;
        // WM_DESTROY comes from the test's own DestroyWindow, not from the way out, so it is left
        // out.
        if (m.msg == WM_DESTROY) continue;
        seen.push_back(m);
    }
    EXPECT_TRUE(Follows(seen, expected));
}

// Escape and Cancel return 0, closing the window returns IDCANCEL, OK returns IDOK, and another
// push button returns its own id; Help and a check box leave the loop running.
TEST_F(DialogMessagesTest, WaysOutOfTheModalLoop) {
    const WayOut ways[] = {
        {"Enter",
         [](HWND d) { Ok(au::PressKey(d, VK_RETURN)); },
         {{{WM_KEYDOWN, Via::Posted, -1, VK_RETURN}},
          {{WM_COMMAND, Via::Sent, 0, Command(IDOK, BN_CLICKED)}},
          {{WM_DIALOG_DISMISS, Via::Posted, 0, IDOK}}},
         IDOK},
        {"Escape",
         [](HWND d) { Ok(au::PressKey(d, VK_ESCAPE)); },
         {{{WM_KEYDOWN, Via::Posted, -1, VK_ESCAPE}},
          {{WM_COMMAND, Via::Sent, 0, Command(IDCANCEL, BN_CLICKED)}},
          {{WM_DIALOG_DISMISS, Via::Posted, 0, 0}}},
         0},
        {"click on OK",
         [](HWND d) { Ok(au::Click(Item(d, IDOK))); },
         {{{WM_LBUTTONDOWN, Via::Posted, -1}},
          {{WM_LBUTTONUP, Via::Posted, -1}},
          {{WM_COMMAND, Via::Sent, 0, Command(IDOK, BN_CLICKED)}},
          {{WM_DIALOG_DISMISS, Via::Posted, 0, IDOK}}},
         IDOK},
        {"click on Cancel",
         [](HWND d) { Ok(au::Click(Item(d, IDCANCEL))); },
         {{{WM_LBUTTONDOWN, Via::Posted, -1}},
          {{WM_LBUTTONUP, Via::Posted, -1}},
          {{WM_COMMAND, Via::Sent, 0, Command(IDCANCEL, BN_CLICKED)}},
          {{WM_DIALOG_DISMISS, Via::Posted, 0, 0}}},
         0},
        {"click on Help, then OK",
         [](HWND d) {
             // Help raises WM_HELP without ending the loop, so OK is needed to get out.
             Ok(au::Click(Item(d, IDHELP)));
             Ok(au::Click(Item(d, IDOK)));
         },
         {{{WM_LBUTTONDOWN, Via::Posted, -1}},
          {{WM_LBUTTONUP, Via::Posted, -1}},
          {{WM_COMMAND, Via::Sent, 0, Command(IDHELP, BN_CLICKED)}},
          {{WM_HELP, Via::Sent, 0, 0}},
          {{WM_LBUTTONDOWN, Via::Posted, -1}},
          {{WM_LBUTTONUP, Via::Posted, -1}},
          {{WM_COMMAND, Via::Sent, 0, Command(IDOK, BN_CLICKED)}},
          {{WM_DIALOG_DISMISS, Via::Posted, 0, IDOK}}},
         IDOK},
        {"click on another push button",
         [](HWND d) { Ok(au::Click(Item(d, IDC_OTHER))); },
         {{{WM_LBUTTONDOWN, Via::Posted, -1}},
          {{WM_LBUTTONUP, Via::Posted, -1}},
          {{WM_COMMAND, Via::Sent, 0, Command(IDC_OTHER, BN_CLICKED)}},
          {{WM_DIALOG_DISMISS, Via::Posted, 0, IDC_OTHER}}},
         IDC_OTHER},
        {"closing the window",
         [](HWND d) { Ok(au::Close(d)); },
         {{{WM_SYSCOMMAND, Via::Posted, 0, SC_CLOSE}, true},
          {{WM_SYSCOMMAND, Via::Sent, 0, SC_CLOSE}, true},
          {{WM_CLOSE, Via::Sent, 0, 0, 0}},
          {{WM_DIALOG_DISMISS, Via::Posted, 0, IDCANCEL}}},
         IDCANCEL},
        {"a check box click goes on",
         [](HWND d) {
             // A check box click is sent as a command without ending the loop; Escape then ends
             // it.
             Ok(au::Click(Item(d, IDC_CHECK)));
             Ok(au::PressKey(d, VK_ESCAPE));
         },
         {{{WM_LBUTTONDOWN, Via::Posted, -1}},
          {{WM_LBUTTONUP, Via::Posted, -1}},
          {{WM_COMMAND, Via::Sent, 0, Command(IDC_CHECK, BN_CLICKED)}},
          {{WM_KEYDOWN, Via::Posted, -1, VK_ESCAPE}},
          {{WM_COMMAND, Via::Sent, 0, Command(IDCANCEL, BN_CLICKED)}},
          {{WM_DIALOG_DISMISS, Via::Posted, 0, 0}}},
         0},
    };
    // Each way runs on its own through RunWayOut, with its own dialog and session.
    for (const WayOut& way : ways) RunWayOut(way);
}

TEST_F(DialogMessagesTest, DismissPostsItsResult) {
    RECORDINGDIALOG dialog(IDD_CONTROLS, nullptr);
    dialog.Pump();
    // Clearing after the pump leaves only what Dismiss causes.
    dialog.log.clear();
    dialog.Dismiss(42);
    // The dismissal is already queued, so Process takes it at once and returns 42; with 1 as its
    // argument the dialog stays hidden, as checked below.
    EXPECT_EQ(dialog.Process(1), 42);
    // The posted dismissal carries the result, 42, in wParam.
    EXPECT_TRUE(Follows(dialog.log, {{{WM_DIALOG_DISMISS, Via::Posted, 0, 42, 0}}}));
    // showNot: never shown, so nothing to hide either.
    EXPECT_FALSE(au::Visible(dialog.hWnd));
}

TEST_F(DialogMessagesTest, TabOrderAndTheDefaultButton) {
    au::Session session(kSessionMs);
    DIALOG dialog(IDD_SMALL, nullptr);
    HWND window = dialog.hWnd;
    const int result = WithDriver(
        [&] {
            Await({au::Match::Text("Small")});
            // The first Tab moves the focus to Cancel and the second to OK; Shift+Tab walks back
            // the same way.
            Ok(au::PressKey(window, VK_TAB));
            EXPECT_TRUE(au::Focused(Item(window, IDCANCEL)));
            Ok(au::PressKey(window, VK_TAB));
            EXPECT_TRUE(au::Focused(Item(window, IDOK)));
            Ok(au::PressKey(window, VK_TAB, au::kShift));
            EXPECT_TRUE(au::Focused(Item(window, IDCANCEL)));
            Ok(au::PressKey(window, VK_TAB, au::kShift));
            EXPECT_TRUE(au::Focused(Item(window, IDOK)));
            // Enter with the focus on OK ends the loop with IDOK.
            Ok(au::PressKey(window, VK_RETURN));
        },
        [&] { return dialog.Process(0); });
    EXPECT_EQ(result, IDOK);

    // Cancel made the default button: Enter on a control that is no button takes it.
    CONTROL(dialog, IDCANCEL).MakeDefaultButton();
    // DM_GETDEFID gives the default button's id in its low word.
    EXPECT_EQ(LOWORD(static_cast<DWORD_PTR>(SendMessage(window, DM_GETDEFID, 0, 0))), IDCANCEL);
    // The change moves the default style from OK to Cancel, which the two style checks show.
    EXPECT_EQ(GetWindowLongPtr(GetDlgItem(window, IDCANCEL), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
    EXPECT_EQ(GetWindowLongPtr(GetDlgItem(window, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
}

}  // namespace
