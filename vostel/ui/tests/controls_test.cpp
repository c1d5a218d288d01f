// The control classes over the model's controls: lists, ranges, tabs with their pages, trees,
// list views and the status bar; and the logging hot keys of list views.
#include <gtest/gtest.h>

#include <filesystem>

#include "vostel/os/logit.h"
#include "vostel/ui/control.h"
#include "vostel/ui/dialog.h"
#include "vostel/ui/listbox.h"
#include "vostel/ui/listview.h"
#include "vostel/ui/tabcontrol.h"
#include "vostel/ui/tests/data/ui_tests_ids.h"
#include "vostel/ui/tests/ui_test_support.h"
#include "vostel/ui/treeview.h"

namespace {

using namespace uitest;

class ControlsTest : public UiTest {};

// LISTBOX drives both a list box and a combo box; each id runs the same steps, and only IsListbox
// tells them apart.
TEST_F(ControlsTest, ListAndComboItems) {
    DIALOG dialog(IDD_CONTROLS, nullptr);
    for (int id : {IDC_LIST_SINGLE, IDC_COMBO}) {
        SCOPED_TRACE(id);
        LISTBOX list(dialog, id);
        EXPECT_EQ(list.IsListbox(), id == IDC_LIST_SINGLE ? 1 : 0);
        EXPECT_EQ(list.AddItem("beta"), 0);
        // Inserting alpha at 0 pushes beta to index 1.
        EXPECT_EQ(list.InsertItem(0, "alpha"), 0);
        STRINGARRAY more;
        more.AppendItem(STRING("gamma"));
        more.AppendItem(STRING("delta"));
        EXPECT_EQ(list.InsertItems(more), 2);
        // The '|' list adds two entries, so the items read alpha, beta, gamma, delta, x, y.
        EXPECT_EQ(list.InsertItemList("x|y"), 2);
        EXPECT_EQ(list.NumItems(), 6);
        EXPECT_EQ(list.GetItemText(2), STRING("gamma"));
        // A case-ignored prefix: "DEL" finds delta at index 3.
        EXPECT_EQ(list.FindString("DEL"), 3);
        EXPECT_EQ(list.FindString("nothing"), -1);
        list.DeleteItem(0);
        // After deleting alpha, every index moves down one: beta, gamma, delta, x, y.
        EXPECT_EQ(list.GetItemText(0), STRING("beta"));
        EXPECT_EQ(list.GetSelectedItem(), -1);
        EXPECT_TRUE(list.GetSelectedItemText().IsNull());
        list.SelectItem(1);
        EXPECT_EQ(list.IsItemSelected(1), 1);
        EXPECT_EQ(list.IsItemSelected(0), 0);
        EXPECT_EQ(list.GetSelectedItemText(), STRING("gamma"));
        // The search starts after row 1, where no other row is selected, so it returns -1.
        EXPECT_EQ(list.GetSelectedItem(1), -1);
        list.DeleteAllItems();
        EXPECT_EQ(list.GetItemCount(), 0);
        // An index past the end gives a null STRING, not an empty one.
        EXPECT_TRUE(list.GetItemText(0).IsNull());
    }
}

TEST_F(ControlsTest, RangesAndEntryField) {
    DIALOG dialog(IDD_CONTROLS, nullptr);
    SPINBUTTON spin(dialog, IDC_SPIN);
    spin.SetMinMax(10, 20);
    spin.SetValue(15);
    EXPECT_EQ(spin.GetValue(), 15);
    // au::Value reads the position from the spin control itself, so this checks that SetValue
    // reached the window.
    EXPECT_EQ(au::Value(spin.hWnd), 15);
    PROGRESSBAR progress(dialog, IDC_PROGRESS);
    progress.SetRange(0, 200);
    progress.SetPos(150);
    EXPECT_EQ(progress.GetPos(), 150);
    ENTRYFIELD edit(dialog, IDC_EDIT);
    // A limit of 3 cuts the typed text: of "abcdef" only "abc" stays.
    edit.SetTextLength(3);
    dialog.Show();
    au::Session session(kSessionMs);
    Ok(au::TypeText(edit.hWnd, "abcdef"));
    EXPECT_EQ(edit.GetText(), STRING("abc"));
}

TEST_F(ControlsTest, TabPagesFollowTheSelection) {
    DIALOG dialog(IDD_CONTROLS, nullptr);
    TABCONTROL tabs(dialog, IDC_TABS);
    DIALOG first(IDD_SMALL, dialog.hWnd), second(IDD_SMALL, dialog.hWnd);
    first.Show();
    // Both pages are shown first, so the checks below prove that InsertPage hides the page whose
    // tab is not selected.
    second.Show();
    EXPECT_EQ(tabs.InsertPage(0, "One", first.hWnd), 0);
    EXPECT_EQ(tabs.InsertPage(1, "Two", second.hWnd), 1);
    EXPECT_EQ(tabs.GetNumPages(), 2);
    EXPECT_EQ(tabs.GetCurrentPage(), 0);
    EXPECT_TRUE(IsWindowVisible(first.hWnd));
    EXPECT_FALSE(IsWindowVisible(second.hWnd));
    tabs.TurnToPage(1);
    EXPECT_EQ(tabs.GetCurrentPage(), 1);
    EXPECT_FALSE(IsWindowVisible(first.hWnd));
    EXPECT_TRUE(IsWindowVisible(second.hWnd));
    tabs.RenamePage(0, "Uno");
    EXPECT_EQ(au::Items(tabs.hWnd), (std::vector<std::string>{"Uno", "Two"}));
    // Both pages come from the IDD_SMALL template, and the search returns the first tab's page.
    EXPECT_EQ(tabs.WindowFromPageid(IDD_SMALL), first.hWnd);
    EXPECT_EQ(tabs.WindowFromPageid(4711), nullptr);
    tabs.TurnToPage(7);  // no such page: nothing changes
    EXPECT_EQ(tabs.GetCurrentPage(), 1);
    tabs.DeleteAllPages();
    EXPECT_EQ(tabs.GetNumPages(), 0);
    // DeleteAllPages hides the pages; the windows are not destroyed.
    EXPECT_FALSE(IsWindowVisible(second.hWnd));
}

TEST_F(ControlsTest, TreeRecords) {
    DIALOG dialog(IDD_CONTROLS, nullptr);
    TREEVIEW tree(dialog, IDC_TREE);
    // The number is the record data that FindRecord and GetRecordData use.
    HTREEITEM b = tree.InsertRecord("b", 2);
    HTREEITEM a = tree.InsertRecord("a", 1);
    HTREEITEM child = tree.InsertChildRecord(b, "b1", 21);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(tree.FindRecord(21), child);
    EXPECT_EQ(tree.FindRecord(99), nullptr);
    tree.SortRecords();
    // After sorting, a comes before b, and au::Items lists the child under its parent as b/b1.
    EXPECT_EQ(au::Items(tree.hWnd), (std::vector<std::string>{"a", "b", "b/b1"}));
    tree.UpdateRecord(a, "aa");
    EXPECT_EQ(tree.GetRecordText(a), STRING("aa"));
    EXPECT_EQ(tree.GetRecordData(child), 21);
    tree.SelectRecord(child);
    EXPECT_EQ(tree.GetSelectedRecord(), child);
    int visited = tree.EnumRecords([](HTREEITEM, LPARAM, void*) { return 1; }, nullptr);
    // The callback returns 1 for each record, and all three records are counted, the child
    // included.
    EXPECT_EQ(visited, 3);
    // Deleting b removes its child b1 with it.
    tree.DeleteRecord(b);
    EXPECT_EQ(au::Items(tree.hWnd), (std::vector<std::string>{"aa"}));
    tree.DeleteAllRecords();
    EXPECT_TRUE(au::Items(tree.hWnd).empty());
}

TEST_F(ControlsTest, ListViewRows) {
    DIALOG dialog(IDD_CONTROLS, nullptr);
    LISTVIEW view(dialog, IDC_LISTVIEW);
    EXPECT_EQ(view.InsertColumn(0, "Name", 80), 0);
    EXPECT_EQ(view.InsertColumn(1, "Size", 40), 1);
    EXPECT_EQ(view.AddItem("one", 11), 0);
    EXPECT_EQ(view.AddItem("two", 22), 1);
    view.SetItemText(1, 1, "2 KB");
    EXPECT_EQ(view.GetItemText(1, 1), STRING("2 KB"));
    EXPECT_EQ(view.GetItemData(0), 11);
    EXPECT_EQ(view.FindItem("TWO"), 1);
    view.SelectItem(1);
    EXPECT_EQ(view.GetSelectedItem(), 1);
    // au::Items joins a row's columns with a tab. Row one has no Size text, so its entry ends in a
    // bare tab.
    EXPECT_EQ(au::Items(view.hWnd), (std::vector<std::string>{"one\t", "two\t2 KB"}));
    view.DeleteItem(0);
    EXPECT_EQ(view.GetItemCount(), 1);
    view.DeleteAllItems();
    EXPECT_EQ(view.GetItemCount(), 0);
}

TEST_F(ControlsTest, StatusBarParts) {
    DIALOG dialog(IDD_CONTROLS, nullptr);
    STATUSBAR status(dialog, 900);
    ASSERT_NE(status.hWnd, nullptr);
    // The -1 edge makes the last part run to the bar's right end.
    const int edges[] = {100, -1};
    status.SetParts(2, edges);
    status.SetText(0, "Ready");
    status.SetText(1, "Line 1");
    EXPECT_EQ(au::Items(status.hWnd), (std::vector<std::string>{"Ready", "Line 1"}));
    // The same id finds the bar again instead of making a second one.
    EXPECT_EQ(STATUSBAR(dialog, 900).hWnd, status.hWnd);
}

// Only Ctrl+Shift+F5 turns logging on and only Ctrl+Shift+F8 turns it off. A key missing one
// modifier leaves the state unchanged. The steps run in order, and each step's expected state
// depends on the steps before it.
TEST_F(ControlsTest, LoggingHotKeysInAListView) {
    au::Session session(kSessionMs);
    DIALOG dialog(IDD_CONTROLS, nullptr);
    LISTVIEW view(dialog, IDC_LISTVIEW);
    view.AddItem("row");
    HWND window = dialog.hWnd;
    const struct {
        int key;
        unsigned modifiers;
        bool loggingAfter;
    } steps[] = {
        {VK_F1 + 4, au::kControl, false},               // F5 without Shift: nothing
        {VK_F1 + 4, au::kControl | au::kShift, true},   // F5: the log opens
        {VK_F1 + 7, au::kShift, true},                  // F8 without Ctrl: nothing
        {VK_F1 + 7, au::kControl | au::kShift, false},  // F8: closed
    };
    const int result = WithDriver(
        [&] {
            Await({au::Match::Text("Controls")});
            for (const auto& step : steps) {
                SCOPED_TRACE(step.key);
                Ok(au::Select(view.hWnd, 0));
                Ok(au::PressKey(view.hWnd, step.key, step.modifiers));
                // Settle waits until the key's messages are handled before the logging state is
                // read.
                Ok(au::Settle(window));
                EXPECT_EQ(halvo::LoggingOn(), step.loggingAfter);
            }
            // Escape ends the dialog, which makes Process return 0.
            Ok(au::PressKey(window, VK_ESCAPE));
        },
        [&] { return dialog.Process(0); });
    EXPECT_EQ(result, 0);
    // Turning logging on created logit.log in the test's folder.
    EXPECT_TRUE(std::filesystem::exists(Path("logit.log")));
}

}  // namespace
