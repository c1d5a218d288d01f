// Data-bound dialogs driven as a person would: values in, actions, values out (saved or not), and
// the state of the rules' targets after each action; the limits of the fixed tables.
#include "vostel/ui/datadialog.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <string>
#include <vector>

#include "vostel/core/tests/strings_support.h"
#include "vostel/stores/hashlist.h"
#include "vostel/ui/datadialog_containers.h"
#include "vostel/ui/datadialog_items.h"
#include "vostel/ui/datadialog_subdialog.h"
#include "vostel/ui/listbox.h"
#include "vostel/ui/tests/data/ui_tests_ids.h"
#include "vostel/ui/tests/ui_test_support.h"

namespace {

using namespace uitest;

// Fixture that adds nothing to UiTest.
class DataDialogTest : public UiTest {};

// A three-record list with a name and a code per record, built once and never freed, so every
// hash-list item in these tests binds to the same list.
const HASHLIST& Servers() {
    static const HASHLIST* list = [] {
        auto* records = new HASHLIST;
        // Names Alpha, Beta and Gamma carry the codes a, b and c, so selecting rows 0 and 2 by
        // code gives 'a|c'.
        const char* rows[][2] = {{"Alpha", "a"}, {"Beta", "b"}, {"Gamma", "c"}};
        for (const auto& row : rows) {
            HASH record;
            record["name"] = row[0];
            record["code"] = row[1];
            records->AppendItem(record);
        }
        return records;
    }();
    return *list;
}

// Copies C strings into a STRINGARRAY, keeping their order.
STRINGARRAY Entries(std::initializer_list<const char*> texts) {
    STRINGARRAY entries;
    for (const char* text : texts) entries.AppendItem(STRING(text));
    return entries;
}

// Push function for the tests: it appends '+' to the value, so the number of pluses counts the
// clicks that were kept.
STRING AppendPlus(void*, HWND, const STRING& value) {
    STRING changed(value);
    changed << "+";
    return changed;
}

// ---- Every item kind: the value in, what the control shows, a person's change, the value out.
struct ItemCase {
    // One row of the item table: how to bind a value, the value in, checks on the control after
    // transfer, a person's change, and the value expected when saved.
    const char* name;
    // bind adds the item tied by reference to the test's value, which DialogToValues then
    // overwrites.
    std::function<void(DATADIALOG&, STRING&)> bind;
    const char* in;
    std::function<void(HWND)> shown;   // checks after ValuesToDialog
    std::function<void(HWND)> person;  // may be empty
    const char* out;
};

// Entries for the index and text list cases; kColours also feeds the list-text rule case.
const STRINGARRAY kLevels = Entries({"low", "mid", "high"});
const STRINGARRAY kColours = Entries({"Red", "Green", "Blue"});

std::vector<ItemCase> ItemCases() {
    // The entry limit is 5, so typing 'Bobby-long' keeps 'Bobby'.
    auto entry = [](DATADIALOG& d, STRING& v) { d.AddItem(new ENTRYDATADIALOGITEM(IDC_NAME, v, 5)); };
    // The range 0 to 10 clamps '99' to 10 and turns 'abc' into 0, while '4x' keeps its leading 4.
    auto spin = [](DATADIALOG& d, STRING& v) { d.AddItem(new SPINDATADIALOGITEM(IDC_COUNT, v, 0, 10)); };
    auto whole = [](DATADIALOG& d, STRING& v) { d.AddItem(new CHECKDATADIALOGITEM(IDC_ENABLED, v)); };
    // A check item tied to bit b of an integer value: setting bit 1 in 5 (101) gives 7 (111),
    // clearing bit 0 in 7 gives 6, and setting bit 31 in 0 sets the sign bit, written as
    // -2147483648.
    auto bit = [](int b) {
        return [b](DATADIALOG& d, STRING& v) { d.AddItem(new CHECKDATADIALOGITEM(IDC_FLAG_A, v, b)); };
    };
    // Three radio items share one value, each standing for its own index 0 to 2.
    auto radios = [](DATADIALOG& d, STRING& v) {
        for (int i = 0; i < 3; ++i) d.AddItem(new RADIODATADIALOGITEM(IDC_MODE0 + i, v, i));
    };
    auto index = [](DATADIALOG& d, STRING& v) { d.AddItem(new LISTDATADIALOGITEM(IDC_LEVEL, v, kLevels)); };
    auto text = [](DATADIALOG& d, STRING& v) {
        d.AddItem(new LISTSTRDATADIALOGITEM(IDC_COLOUR_NAME, v, kColours));
    };
    // The item gets no entries of its own and matches against what the list already holds: an
    // exact text first, so 'green' picks 'Green', otherwise a prefix, so 'Gre' picks 'Greenish'.
    auto ownEntries = [](DATADIALOG& d, STRING& v) {
        // Puts three '|'-separated entries into the list before the item is added.
        LISTBOX(d, IDC_LEVEL).InsertItemList("Greenish|Green|Grey");
        d.AddItem(new LISTSTRDATADIALOGITEM(IDC_LEVEL, v));
    };
    // Shows the 'name' field of each record; with a valueKey the value is a '|' list of that
    // field, and with null it is the name itself.
    auto hash = [](const char* valueKey) {
        return [valueKey](DATADIALOG& d, STRING& v) {
            d.AddItem(new LISTSTRHASHDATADIALOGITEM(IDC_SERVERS, v, Servers(), "name", valueKey));
        };
    };
    // Each click runs AppendPlus on the value, so two clicks turn 'x' into 'x++'.
    auto push = [](DATADIALOG& d, STRING& v) {
        d.AddItem(new PUSHDATADIALOGITEM(IDC_BROWSE, v, &AppendPlus, nullptr));
    };
    // check, selection and text_is build checks on a control; click, set and pick build a person's
    // actions.
    auto check = [](int id, UINT state) {
        return [id, state](HWND d) { EXPECT_EQ(au::CheckState(Item(d, id)), state) << id; };
    };
    auto selection = [](int id, std::vector<int> wanted) {
        return [id, wanted](HWND d) { EXPECT_EQ(au::Selection(Item(d, id)), wanted); };
    };
    auto text_is = [](int id, const char* wanted) {
        return [id, wanted](HWND d) { EXPECT_EQ(au::Text(Item(d, id)), wanted); };
    };
    auto click = [](int id) { return [id](HWND d) { Ok(au::Click(Item(d, id))); }; };
    auto set = [](int id, UINT state) {
        return [id, state](HWND d) { Ok(au::SetCheck(Item(d, id), state)); };
    };
    // add extends a multiple selection instead of replacing it.
    auto pick = [](int id, int i, bool add = false) {
        return [id, i, add](HWND d) { Ok(au::Select(Item(d, id), i, add)); };
    };
    // 'list index, past the end' shows that index 3 of three entries selects nothing and is saved
    // as -1, and 'list text, not an entry' saves an empty text.
    return {
        {"entry", entry, "Alice", text_is(IDC_NAME, "Alice"),
         [](HWND d) { Ok(au::TypeText(Item(d, IDC_NAME), "Bobby-long")); }, "Bobby"},
        {"spin", spin, "7",
         [](HWND d) {
             // The up-down takes the first spin id and shows the value; ES_NUMBER is set because
             // the range holds no negatives.
             EXPECT_EQ(au::Value(Item(d, SPINDATADIALOGITEM::FirstSpinId)), 7);
             EXPECT_TRUE(GetWindowLongPtr(Item(d, IDC_COUNT), GWL_STYLE) & ES_NUMBER);
         },
         [](HWND d) { Ok(au::ClickAt(Item(d, SPINDATADIALOGITEM::FirstSpinId), 1, 1)); }, "8"},
        {"spin, not a number", spin, "abc", text_is(IDC_COUNT, "0"), nullptr, "0"},
        {"spin, leading digits", spin, "4x", text_is(IDC_COUNT, "4"), nullptr, "4"},
        {"spin, above the range", spin, "99", text_is(IDC_COUNT, "10"), nullptr, "10"},
        {"check, indeterminate", whole, "2", check(IDC_ENABLED, BST_INDETERMINATE), nullptr, "2"},
        {"check, cleared", whole, "1", check(IDC_ENABLED, BST_CHECKED), set(IDC_ENABLED, BST_UNCHECKED), "0"},
        {"check, not a number", whole, "yes", check(IDC_ENABLED, BST_UNCHECKED),
         set(IDC_ENABLED, BST_CHECKED), "1"},
        {"bit 1 of 5, set", bit(1), "5", check(IDC_FLAG_A, BST_UNCHECKED), set(IDC_FLAG_A, BST_CHECKED), "7"},
        {"bit 0 of 7, cleared", bit(0), "7", check(IDC_FLAG_A, BST_CHECKED), set(IDC_FLAG_A, BST_UNCHECKED),
         "6"},
        {"bit 31", bit(31), "0", check(IDC_FLAG_A, BST_UNCHECKED), set(IDC_FLAG_A, BST_CHECKED),
         "-2147483648"},
        {"radio", radios, "1", check(IDC_MODE1, BST_CHECKED), click(IDC_MODE2), "2"},
        {"radio, not a number", radios, "x", check(IDC_MODE0, BST_CHECKED), nullptr, "0"},
        {"radio, no button for the value", radios, "9",
         [](HWND d) {
             // A value of 9 matches none of the three buttons, so all of them stay clear and the
             // unchanged value is saved back.
             for (int id : {IDC_MODE0, IDC_MODE1, IDC_MODE2})
                 EXPECT_EQ(au::CheckState(Item(d, id)), BST_UNCHECKED);
         },
         nullptr, "9"},
        {"list index", index, "1", selection(IDC_LEVEL, {1}), pick(IDC_LEVEL, 2), "2"},
        {"list index, none", index, "-1", selection(IDC_LEVEL, {}), nullptr, "-1"},
        {"list index, past the end", index, "3", selection(IDC_LEVEL, {}), nullptr, "-1"},
        {"list text, case ignored", text, "green", selection(IDC_COLOUR_NAME, {1}), pick(IDC_COLOUR_NAME, 2),
         "Blue"},
        {"list text, not an entry", text, "purple", selection(IDC_COLOUR_NAME, {}), nullptr, ""},
        {"list text, own entries, exact first", ownEntries, "green", selection(IDC_LEVEL, {1}), nullptr,
         "Green"},
        {"list text, own entries, beginning", ownEntries, "Gre", selection(IDC_LEVEL, {0}), nullptr,
         "Greenish"},
        {"list text, own entries, empty", ownEntries, "", selection(IDC_LEVEL, {}), nullptr, ""},
        {"hash list by value key", hash("code"), "a|C", selection(IDC_SERVERS, {0, 2}),
         pick(IDC_SERVERS, 1, true), "a|b|c"},
        {"hash list by display key", hash(nullptr), "beta", selection(IDC_SERVERS, {1}), nullptr, "Beta"},
        {"hash list, none", hash("code"), "", selection(IDC_SERVERS, {}), nullptr, ""},
        {"push", push, "x", nullptr,
         [](HWND d) {
             // Two clicks give two pluses.
             Ok(au::Click(Item(d, IDC_BROWSE)));
             Ok(au::Click(Item(d, IDC_BROWSE)));
         },
         "x++"},
    };
}

// Each item case runs twice: when saved it must end at out, and after NoSave, DialogToValues
// leaves the input in place; no case may report.
TEST_F(DataDialogTest, ItemsCarryValuesBothWays) {
    au::Session session;
    for (const ItemCase& c : ItemCases()) {
        for (bool saved : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (saved ? ", saved" : ", not saved"));
            // The counter starts before the dialog, so any report from binding or transfer is
            // counted.
            halvo::AssertCounter reports;
            DATADIALOG dialog(IDD_SETTINGS, nullptr);
            dialog.Show();
            STRING value(c.in);
            c.bind(dialog, value);
            // Values go to the controls before shown checks them.
            dialog.ValuesToDialog();
            if (c.shown) c.shown(dialog.hWnd);
            // A second transfer changes nothing (lists are not filled twice).
            dialog.ValuesToDialog();
            if (c.person) c.person(dialog.hWnd);
            if (!saved) dialog.NoSave();
            // After NoSave this transfer must not touch the bound value.
            dialog.DialogToValues();
            EXPECT_EQ(value, STRING(saved ? c.out : c.in));
            EXPECT_EQ(reports.Count(), 0);
        }
    }
}

// Checks that lists are filled once however often values are transferred, that a negative range
// drops ES_NUMBER, and how up-down ids are handed out.
TEST_F(DataDialogTest, ListsFilledOnceAndSpinRemoved) {
    DATADIALOG dialog(IDD_SETTINGS, nullptr);
    STRING level("0"), servers("a"), count("3");
    dialog.AddItem(new LISTDATADIALOGITEM(IDC_LEVEL, level, kLevels));
    dialog.AddItem(new LISTSTRHASHDATADIALOGITEM(IDC_SERVERS, servers, Servers(), "name", "code"));
    dialog.AddItem(new SPINDATADIALOGITEM(IDC_COUNT, count, -5, 5));
    // Two transfers in a row, as ListsFilledOnce expects.
    dialog.ValuesToDialog();
    dialog.ValuesToDialog();
    // Each list still has three entries after both transfers.
    EXPECT_EQ(au::Items(Item(dialog.hWnd, IDC_LEVEL)).size(), 3u);
    EXPECT_EQ(au::Items(Item(dialog.hWnd, IDC_SERVERS)).size(), 3u);
    // A negative range leaves the field open to a minus sign; the up-down goes with its item.
    EXPECT_FALSE(GetWindowLongPtr(Item(dialog.hWnd, IDC_COUNT), GWL_STYLE) & ES_NUMBER);
    // The up-down is a child of the dialog under the first spin id.
    HWND spin = GetDlgItem(dialog.hWnd, SPINDATADIALOGITEM::FirstSpinId);
    ASSERT_NE(spin, nullptr);
    // A second spin item takes the next free id.
    DATADIALOG other(IDD_SETTINGS, nullptr);
    STRING a("1"), b("2");
    // Two spin items in one dialog get consecutive ids in the order they were added: 65000, then
    // 65001 here.
    auto* first = new SPINDATADIALOGITEM(IDC_COUNT, a, 0, 9);
    auto* second = new SPINDATADIALOGITEM(IDC_NAME, b, 0, 9);
    other.AddItem(first);
    other.AddItem(second);
    other.ValuesToDialog();
    EXPECT_EQ(first->GetSpinId(), 65000);
    EXPECT_EQ(second->GetSpinId(), 65001);
}

// ---- The sample settings dialog: every kind at once, run to OK by a person on another thread.
TEST_F(DataDialogTest, SampleSettingsDialogRoundTrip) {
    // Every item kind at once: a person on another thread changes each control, edits the
    // sub-dialog and clicks OK, and the values are checked after Process returns.
    au::Session session;
    DATADIALOG dialog(IDD_SETTINGS, nullptr);
    STRING name("Alice"), count("3"), enabled("1"), flags("1"), mode("0"), level("2"), colour("Red"),
        servers("b"), folder("/tmp"), extra("x");
    dialog.AddItem(new ENTRYDATADIALOGITEM(IDC_NAME, name, 20));
    dialog.AddItem(new SPINDATADIALOGITEM(IDC_COUNT, count, 1, 9));
    dialog.AddItem(new CHECKDATADIALOGITEM(IDC_ENABLED, enabled));
    // Two check items share flags on bits 0 and 1: starting from 1, checking FLAG_B adds bit 1 and
    // gives 3.
    dialog.AddItem(new CHECKDATADIALOGITEM(IDC_FLAG_A, flags, 0));
    dialog.AddItem(new CHECKDATADIALOGITEM(IDC_FLAG_B, flags, 1));
    for (int i = 0; i < 3; ++i) dialog.AddItem(new RADIODATADIALOGITEM(IDC_MODE0 + i, mode, i));
    dialog.AddItem(new LISTDATADIALOGITEM(IDC_LEVEL, level, kLevels));
    dialog.AddItem(new LISTSTRDATADIALOGITEM(IDC_COLOUR_NAME, colour, kColours));
    dialog.AddItem(new LISTSTRHASHDATADIALOGITEM(IDC_SERVERS, servers, Servers(), "name", "code"));
    dialog.AddItem(new ENTRYDATADIALOGITEM(IDC_FOLDER, folder, 260));
    dialog.AddItem(new PUSHDATADIALOGITEM(IDC_PICK, extra, &AppendPlus, nullptr));
    // The sub-dialog is opened by the IDC_MORE button and keeps its own items; moreText and
    // moreCheck change only after the outer OK.
    auto* more = new PUSHBUTTONSUBDIALOG(IDC_MORE, IDD_MORE, dialog.hWnd);
    STRING moreText("inner"), moreCheck("0");
    more->AddItem(new ENTRYDATADIALOGITEM(IDC_MORE_TEXT, moreText, 40));
    more->AddItem(new CHECKDATADIALOGITEM(IDC_MORE_CHECK, moreCheck));
    dialog.AddItem(more);
    // IDC_DEPENDENT is disabled while IDC_ENABLED is not set; enabled starts at 1, so the target
    // starts enabled and is disabled once the person unchecks the box.
    dialog.AutoDisable(IDC_DEPENDENT, IDC_ENABLED, DATADIALOG::IfNotSet);
    dialog.ValuesToDialog();
    // WithDriver runs the person while Process runs the modal dialog; Process returns the button
    // that ended it.
    const int result = WithDriver(
        [&] {
            HWND d = Await({au::Match::Text("Settings")});
            EXPECT_TRUE(au::Enabled(Item(d, IDC_DEPENDENT)));
            Ok(au::TypeText(Item(d, IDC_NAME), "Bob"));
            // One click on the up-down raises count from 3 to 4.
            Ok(au::ClickAt(Item(d, SPINDATADIALOGITEM::FirstSpinId), 1, 1));
            Ok(au::SetCheck(Item(d, IDC_ENABLED), BST_UNCHECKED));
            EXPECT_FALSE(au::Enabled(Item(d, IDC_DEPENDENT)));
            Ok(au::SetCheck(Item(d, IDC_FLAG_B), BST_CHECKED));
            Ok(au::Click(Item(d, IDC_MODE2)));
            Ok(au::Select(Item(d, IDC_LEVEL), 0));
            // Selected by text, and saved as the text 'Blue'.
            Ok(au::Select(Item(d, IDC_COLOUR_NAME), std::string("Blue")));
            // Adds Gamma to Beta, so the saved codes are 'b|c'.
            Ok(au::Select(Item(d, IDC_SERVERS), 2, true));
            Ok(au::Click(Item(d, IDC_PICK)));
            Ok(au::Click(Item(d, IDC_MORE)));
            HWND inner = Await({au::Match::Text("More")});
            EXPECT_EQ(au::Text(Item(inner, IDC_MORE_TEXT)), "inner");
            Ok(au::TypeText(Item(inner, IDC_MORE_TEXT), "changed"));
            Ok(au::SetCheck(Item(inner, IDC_MORE_CHECK), BST_CHECKED));
            Ok(au::Click(Item(inner, IDOK)));
            // The outer OK is clicked only after the inner dialog has closed.
            Ok(au::WaitForClose(inner));
            Ok(au::Click(Item(d, IDOK)));
        },
        [&] { return dialog.Process(); });
    // The items' values are written back only after Process has returned with IDOK.
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(name, STRING("Bob"));
    EXPECT_EQ(count, STRING("4"));
    EXPECT_EQ(enabled, STRING("0"));
    EXPECT_EQ(flags, STRING("3"));
    EXPECT_EQ(mode, STRING("2"));
    EXPECT_EQ(level, STRING("0"));
    EXPECT_EQ(colour, STRING("Blue"));
    EXPECT_EQ(servers, STRING("b|c"));
    // The folder field is never touched, so it keeps '/tmp'.
    EXPECT_EQ(folder, STRING("/tmp"));
    // One click, one plus.
    EXPECT_EQ(extra, STRING("x+"));
    EXPECT_EQ(moreText, STRING("changed"));
    EXPECT_EQ(moreCheck, STRING("1"));
}

// ---- Ways out of a data-bound dialog and of a box, and the sub-dialog's copies.
struct WayOut {
    const char* name;
    std::function<void(HWND dialog)> person;
    int result;
    bool saved;
};

// Each way a dialog can end, with the result Process returns and whether values are written back:
// Cancel and Escape return 0 and keep the old values, while closing the window returns IDCANCEL
// yet saves.
const std::vector<WayOut> kWaysOut = {
    {"OK", [](HWND d) { Ok(au::Click(Item(d, IDOK))); }, IDOK, true},
    {"Cancel", [](HWND d) { Ok(au::Click(Item(d, IDCANCEL))); }, 0, false},
    {"Escape", [](HWND d) { Ok(au::PressKey(d, VK_ESCAPE)); }, 0, false},
    // Closing the window is no Cancel: the values are written back.
    {"closing the window", [](HWND d) { Ok(au::Close(d)); }, IDCANCEL, true},
};

// For each way out the person edits the name and clicks the push button, so both a typed value and
// a push function's result are checked for saving.
TEST_F(DataDialogTest, WaysOutSaveOrNot) {
    for (const WayOut& way : kWaysOut) {
        SCOPED_TRACE(way.name);
        au::Session session;
        DATADIALOG dialog(IDD_SETTINGS, nullptr);
        STRING name("old"), pushed("p");
        dialog.AddItem(new ENTRYDATADIALOGITEM(IDC_NAME, name, 20));
        dialog.AddItem(new PUSHDATADIALOGITEM(IDC_PICK, pushed, &AppendPlus, nullptr));
        dialog.ValuesToDialog();
        const int result = WithDriver(
            [&] {
                SCOPED_TRACE(way.name);
                HWND d = Await({au::Match::Text("Settings")});
                Ok(au::TypeText(Item(d, IDC_NAME), "new"));
                // The push result reaches the bound value only when the dialog is saved, so 'p'
                // stays 'p' after Cancel or Escape.
                Ok(au::Click(Item(d, IDC_PICK)));
                way.person(d);
            },
            [&] { return dialog.Process(); });
        // Closing yields IDCANCEL, so the result alone does not tell whether values were saved.
        EXPECT_EQ(result, way.result);
        EXPECT_EQ(name, STRING(way.saved ? "new" : "old"));
        EXPECT_EQ(pushed, STRING(way.saved ? "p+" : "p"));
    }
}

// A sub-dialog case: the button that ends the inner dialog, the one that ends the outer, and
// whether 'after' must reach the caller.
struct SubdialogCase {
    const char* name;
    int innerButton;
    int outerButton;
    bool saved;
};

// The sub-dialog keeps its own copy of the values: an inner OK changes what it shows the next
// time, but the copy reaches the caller only if the outer dialog also ends with OK.
TEST_F(DataDialogTest, SubdialogValuesReachTheCallerOnlyWhenBothAreSaved) {
    const SubdialogCase cases[] = {{"both OK", IDOK, IDOK, true},
                                   {"inner Cancel", IDCANCEL, IDOK, false},
                                   {"outer Cancel", IDOK, IDCANCEL, false}};
    for (const SubdialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        au::Session session;
        DATADIALOG dialog(IDD_SETTINGS, nullptr);
        STRING text("before"), extra("0");
        // The sub-dialog's items are bound to text and extra, but only the outer dialog's ending
        // decides whether they are written.
        auto* more = new PUSHBUTTONSUBDIALOG(IDC_MORE, IDD_MORE, dialog.hWnd);
        more->AddItem(new ENTRYDATADIALOGITEM(IDC_MORE_TEXT, text, 40));
        more->AddItem(new CHECKDATADIALOGITEM(IDC_MORE_CHECK, extra));
        // The rule disables the text while the check is set, and the person checks and unchecks it
        // each round, so the field must follow both ways.
        more->AutoDisable(IDC_MORE_TEXT, IDC_MORE_CHECK, DATADIALOG::IfSet);
        dialog.AddItem(more);
        dialog.ValuesToDialog();
        WithDriver(
            [&] {
                HWND d = Await({au::Match::Text("Settings")});
                // Round 0 always shows 'before'; round 1 shows 'after' only when round 0 ended
                // with an inner OK.
                for (int round = 0; round < 2; ++round) {
                    // Opened twice: the second time shows what the first one kept.
                    Ok(au::Click(Item(d, IDC_MORE)));
                    HWND inner = Await({au::Match::Text("More")});
                    EXPECT_EQ(au::Text(Item(inner, IDC_MORE_TEXT)),
                              round == 1 && c.innerButton == IDOK ? "after" : "before");
                    EXPECT_TRUE(au::Enabled(Item(inner, IDC_MORE_TEXT)));
                    Ok(au::TypeText(Item(inner, IDC_MORE_TEXT), "after"));
                    Ok(au::SetCheck(Item(inner, IDC_MORE_CHECK), BST_CHECKED));
                    EXPECT_FALSE(au::Enabled(Item(inner, IDC_MORE_TEXT)));
                    // The check is cleared before closing, so the text is enabled again when the
                    // next round opens.
                    Ok(au::SetCheck(Item(inner, IDC_MORE_CHECK), BST_UNCHECKED));
                    // innerButton decides whether this round's 'after' is kept in the sub-dialog's
                    // copy.
                    Ok(au::Click(Item(inner, c.innerButton)));
                    Ok(au::WaitForClose(inner));
                }
                Ok(au::Click(Item(d, c.outerButton)));
            },
            [&] { return dialog.Process(); });
        // 'after' arrives only when both dialogs end with OK.
        EXPECT_EQ(text, STRING(c.saved ? "after" : "before"));
    }
}

// ---- Rules: each case sets up rules, then steps of a person's action and the targets' state.
struct TargetState {
    // Expected state of one rule target: whether it is enabled, and whether its own WS_VISIBLE
    // style is set.
    int id;
    bool enabled;
    bool visible;
};
// One step: an action, or none, and the states the targets must have after it.
struct RuleStep {
    const char* what;
    std::function<void(HWND)> person;  // empty: the state right after ValuesToDialog
    std::vector<TargetState> targets;
};
// A named setup of rules and items over three shared values, and its steps, run in order.
struct RuleCase {
    const char* name;
    std::function<void(DATADIALOG&, std::vector<STRING>&)> setup;
    std::vector<RuleStep> steps;
};

// Reads the window's own WS_VISIBLE bit, not whether it shows on screen, so a target hidden by a
// rule reads false whatever its parent does.
bool OwnVisible(HWND window) {
    return (GetWindowLongPtr(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

// folder is the test folder, used by the edit-field case as a directory, as the parent of an
// existing file and as the parent of a missing path.
std::vector<RuleCase> RuleCases(const std::string& folder) {
    auto type = [](int id, std::string text) {
        return [id, text](HWND d) { Ok(au::TypeText(Item(d, id), text)); };
    };
    auto set = [](int id, UINT state) {
        return [id, state](HWND d) { Ok(au::SetCheck(Item(d, id), state)); };
    };
    auto click = [](int id) { return [id](HWND d) { Ok(au::Click(Item(d, id))); }; };
    auto pick = [](int id, const char* text) {
        return [id, text](HWND d) { Ok(au::Select(Item(d, id), std::string(text))); };
    };
    return {
        {"two rules on one target",
         [](DATADIALOG& d, std::vector<STRING>&) {
             // Two rules on one target: it stays disabled while any rule holds, and IfEqual
             // ignores case, since 'off' matches 'OFF'.
             d.AutoDisable(IDC_DEPENDENT, IDC_ENABLED, DATADIALOG::IfSet);
             d.AutoDisable(IDC_DEPENDENT, IDC_NAME, DATADIALOG::IfEqual, "OFF");
         },
         {{"start", nullptr, {{IDC_DEPENDENT, true, true}}},
          {"check", set(IDC_ENABLED, BST_CHECKED), {{IDC_DEPENDENT, false, true}}},
          {"type off", type(IDC_NAME, "off"), {{IDC_DEPENDENT, false, true}}},
          {"uncheck, one still holds", set(IDC_ENABLED, BST_UNCHECKED), {{IDC_DEPENDENT, false, true}}},
          {"type on, none holds", type(IDC_NAME, "on"), {{IDC_DEPENDENT, true, true}}}}},
        {"radio group with one source",
         [](DATADIALOG& d, std::vector<STRING>& values) {
             // values[0] is '2', so mode 2 starts checked and the IfSet rule starts out holding.
             for (int i = 0; i < 3; ++i) d.AddItem(new RADIODATADIALOGITEM(IDC_MODE0 + i, values[0], i));
             // The source is one button of the group; clicking another button clears it, and both
             // rules follow.
             d.AutoDisable(IDC_DEPENDENT, IDC_MODE2, DATADIALOG::IfSet);
             d.AutoDisable(IDC_FOLDER, IDC_MODE2, DATADIALOG::IfNotSet);
         },
         {{"start on mode 2", nullptr, {{IDC_DEPENDENT, false, true}, {IDC_FOLDER, true, true}}},
          {"mode 0", click(IDC_MODE0), {{IDC_DEPENDENT, true, true}, {IDC_FOLDER, false, true}}},
          {"mode 1", click(IDC_MODE1), {{IDC_DEPENDENT, true, true}, {IDC_FOLDER, false, true}}},
          {"mode 2", click(IDC_MODE2), {{IDC_DEPENDENT, false, true}, {IDC_FOLDER, true, true}}}}},
        {"list selection",
         [](DATADIALOG& d, std::vector<STRING>& values) {
             // values[1] is empty, so nothing is selected and the source's text is empty, which is
             // not 'blue'.
             d.AddItem(new LISTSTRDATADIALOGITEM(IDC_COLOUR_NAME, values[1], kColours));
             // The comparison ignores case: selecting 'Blue' matches 'blue' and enables
             // IDC_FOLDER.
             d.AutoDisable(IDC_FOLDER, IDC_COLOUR_NAME, DATADIALOG::IfNotEqual, "blue");
         },
         {{"no selection is empty text", nullptr, {{IDC_FOLDER, false, true}}},
          {"blue", pick(IDC_COLOUR_NAME, "Blue"), {{IDC_FOLDER, true, true}}},
          {"red", pick(IDC_COLOUR_NAME, "Red"), {{IDC_FOLDER, false, true}}}}},
        {"hidden instead, and a container shown or hidden",
         [](DATADIALOG& d, std::vector<STRING>&) {
             // HideInstead makes the rule hide its target rather than disable it, so the target
             // stays enabled.
             d.AutoDisable(IDC_BROWSE, IDC_ENABLED, DATADIALOG::IfNotSet | DATADIALOG::HideInstead);
             // With WS_EX_CONTROLPARENT set, the IfSet rule hides IDC_DEPENDENT rather than
             // disabling it, even without HideInstead.
             WINDOW(GetDlgItem(d.hWnd, IDC_DEPENDENT)).AddStyleEx(WS_EX_CONTROLPARENT);
             d.AutoDisable(IDC_DEPENDENT, IDC_ENABLED, DATADIALOG::IfSet);
         },
         {{"start", nullptr, {{IDC_BROWSE, true, false}, {IDC_DEPENDENT, true, true}}},
          {"check",
           set(IDC_ENABLED, BST_CHECKED),
           {{IDC_BROWSE, true, true}, {IDC_DEPENDENT, true, false}}}}},
        {"edit field tests",
         [](DATADIALOG& d, std::vector<STRING>&) {
             // Four tests on the folder field's text; the steps show that IfFileExists also holds
             // for a folder, that IfNoFile does not hold for one, and that IfNotSet holds only
             // while the field is empty.
             d.AutoDisable(IDC_BROWSE, IDC_FOLDER, DATADIALOG::IfNoDirectory);
             d.AutoDisable(IDC_PICK, IDC_FOLDER, DATADIALOG::IfFileExists);
             d.AutoDisable(IDC_FONT, IDC_FOLDER, DATADIALOG::IfNotSet);
             d.AutoDisable(IDC_PLAY, IDC_FOLDER, DATADIALOG::IfNoFile);
         },
         {{"empty",
           nullptr,
           {{IDC_BROWSE, false, true},
            {IDC_PICK, true, true},
            {IDC_FONT, false, true},
            {IDC_PLAY, false, true}}},
          {"a folder",
           type(IDC_FOLDER, folder),
           {{IDC_BROWSE, true, true},
            {IDC_PICK, false, true},
            {IDC_FONT, true, true},
            {IDC_PLAY, true, true}}},
          {"a file",
           type(IDC_FOLDER, folder + "/file.txt"),
           {{IDC_BROWSE, false, true},
            {IDC_PICK, false, true},
            {IDC_FONT, true, true},
            {IDC_PLAY, true, true}}},
          {"nothing there",
           type(IDC_FOLDER, folder + "/none"),
           {{IDC_BROWSE, false, true},
            {IDC_PICK, true, true},
            {IDC_FONT, true, true},
            {IDC_PLAY, false, true}}}}},
        {"push buttons disable nothing",
         [](DATADIALOG& d, std::vector<STRING>& values) {
             // values[2] is empty; a push item is no source, so a rule on it never holds, even
             // after a click.
             d.AddItem(new PUSHDATADIALOGITEM(IDC_PICK, values[2], &AppendPlus, nullptr));
             d.AutoDisable(IDC_DEPENDENT, IDC_PICK, DATADIALOG::IfSet);
         },
         {{"start", nullptr, {{IDC_DEPENDENT, true, true}}},
          {"pushed", click(IDC_PICK), {{IDC_DEPENDENT, true, true}}}}},
    };
}

// Each rule case runs on a fresh, shown dialog, and every step's targets are checked for their
// enabled state and their own visibility; no case may report.
TEST_F(DataDialogTest, RulesFollowTheirSources) {
    // 'file.txt' must exist for the 'a file' step.
    std::ofstream(Path("file.txt")) << "x";
    au::Session session;
    for (const RuleCase& c : RuleCases(Path(""))) {
        SCOPED_TRACE(c.name);
        halvo::AssertCounter reports;
        DATADIALOG dialog(IDD_SETTINGS, nullptr);
        dialog.Show();
        // Shared values: '2' for the radios, empty for the list and push cases.
        std::vector<STRING> values = {STRING("2"), STRING(""), STRING("")};
        c.setup(dialog, values);
        dialog.ValuesToDialog();
        // Steps share one dialog, so each state follows from all the actions before it.
        for (const RuleStep& step : c.steps) {
            SCOPED_TRACE(step.what);
            if (step.person) step.person(dialog.hWnd);
            for (const TargetState& t : step.targets) {
                HWND target = Item(dialog.hWnd, t.id);
                EXPECT_EQ(au::Enabled(target), t.enabled) << t.id;
                EXPECT_EQ(OwnVisible(target), t.visible) << t.id;
            }
        }
        EXPECT_EQ(reports.Count(), 0);
    }
}

// A rule whose type does not suit its source, or whose source is missing, is reported when values
// go to the dialog, and its target stays enabled.
TEST_F(DataDialogTest, RulesOfTheWrongKindReportAndHoldNot) {
    au::Session session;
    struct BadRule {
        const char* name;
        int source;
        int type;
        const char* condition;
    } const bad[] = {
        {"equality on a check box", IDC_ENABLED, DATADIALOG::IfEqual, "FALSE"},
        {"set on a list", IDC_LEVEL, DATADIALOG::IfSet, "FALSE"},
        {"an unknown type on an edit field", IDC_NAME, 9, "FALSE"},
        {"a source that does not exist", 4321, DATADIALOG::IfSet, "(HWND)cdepend"},
    };
    for (const BadRule& rule : bad) {
        SCOPED_TRACE(rule.name);
        DATADIALOG dialog(IDD_SETTINGS, nullptr);
        STRING on("1");
        dialog.AddItem(new CHECKDATADIALOGITEM(IDC_ENABLED, on));
        dialog.AutoDisable(IDC_DEPENDENT, rule.source, rule.type);
        // A rule on a target that does not exist is logged and does nothing.
        dialog.AutoDisable(4322, IDC_ENABLED, DATADIALOG::IfSet);
        // The counter starts after both AutoDisable calls, so only reports from ValuesToDialog
        // count.
        halvo::AssertCounter reports;
        dialog.ValuesToDialog();
        // At least one report, since the missing-target rule can add its own.
        EXPECT_GE(reports.Count(), 1);
        EXPECT_EQ(reports.Last().condition, rule.condition);
        EXPECT_TRUE(au::Enabled(Item(dialog.hWnd, IDC_DEPENDENT)));
    }
}

// ---- The fixed tables: the report, then the excess refused.
TEST_F(DataDialogTest, FullTablesReportAndRefuse) {
    // One fixed table: add makes one attempt and returns 1 when it was taken, room is how many
    // attempts fit, and condition is the reported text.
    struct Limit {
        const char* name;
        std::function<int(int attempt)> add;  // 1 when the attempt was taken
        int room;
        const char* condition;
    };
    DATADIALOG dialog(IDD_SETTINGS, nullptr);
    // Seventy values cover the 64 items and the two refused attempts, each bound to its own STRING
    // that must not move.
    std::vector<STRING> values(70);
    DATADIALOGBOX box(IDD_BOX, nullptr);
    // The book takes IDC_PAGETABS as its tab control.
    DATADIALOGBOOK book(IDD_BOOK, nullptr, IDC_PAGETABS);
    PUSHBUTTONSUBDIALOG more(IDC_MORE, IDD_MORE, dialog.hWnd);
    // The rooms: 64 items and 64 rules in a dialog, 64 rules in a book, 32 book pages, 16 box
    // pages and 32 sub-dialog items.
    const Limit limits[] = {
        {"items", [&](int i) { return dialog.AddItem(new ENTRYDATADIALOGITEM(IDC_NAME, values[i], 5)); }, 64,
         "this->Howmany < this->Max"},
        {"rules", [&](int) { return dialog.AutoDisable(IDC_DEPENDENT, IDC_ENABLED, DATADIALOG::IfSet); }, 64,
         "this->DisableItemCount<ARRAYMAX(this->DisableItems)"},
        {"rules shared by pages",
         [&](int) { return book.AutoDisable(IDC_OTHER, IDC_OTHER, DATADIALOG::IfSet); }, 64,
         "this->DisableItemCount<ARRAYMAX(this->DisableItems)"},
        {"book pages", [&](int) { return book.AddPage(IDD_PAGE3, "page") != nullptr ? 1 : 0; }, 32,
         "this->Howmany < this->Max"},
        {"box pages", [&](int) { return box.AddPage(IDD_PAGE3) != nullptr ? 1 : 0; }, 16,
         "this->NumPages<ARRAYMAX(this->Pages)"},
        {"sub-dialog items",
         [&](int i) { return more.AddItem(new ENTRYDATADIALOGITEM(IDC_MORE_TEXT, values[i], 5)); }, 32,
         "this->Howmany<ARRAYMAX(this->Values)"},
    };
    for (const Limit& limit : limits) {
        SCOPED_TRACE(limit.name);
        halvo::AssertCounter reports;
        // Every attempt up to the room must be taken without a report.
        for (int i = 0; i < limit.room; ++i) ASSERT_EQ(limit.add(i), 1) << i;
        EXPECT_EQ(reports.Count(), 0);
        // Both attempts past the room fail, each with its own report, so the count becomes 2.
        EXPECT_EQ(limit.add(limit.room), 0);
        EXPECT_EQ(limit.add(limit.room + 1), 0);
        EXPECT_EQ(reports.Count(), 2);
        EXPECT_EQ(reports.Last().condition, limit.condition);
    }
    // The refused attempts added nothing, so the counts equal the rooms.
    EXPECT_EQ(dialog.NumItems(), 64);
    EXPECT_EQ(dialog.NumRules(), 64);
    EXPECT_EQ(book.NumPages(), 32);
    EXPECT_EQ(box.NumPages(), 16);
}

TEST_F(DataDialogTest, NoUpDownWhenItsIdsAreTaken) {
    DATADIALOG dialog(IDD_SETTINGS, nullptr);
    // Every id in the spin range is taken by a hidden static, so the spin item finds no free id
    // for its up-down.
    for (int id = SPINDATADIALOGITEM::FirstSpinId; id < SPINDATADIALOGITEM::EndSpinId; ++id)
        CreateWindowEx(0, WC_STATIC, "", WS_CHILD, 0, 0, 1, 1, dialog.hWnd,
                       reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
    STRING count("42");
    dialog.Show();
    dialog.AddItem(new SPINDATADIALOGITEM(IDC_COUNT, count, 0, 10));
    halvo::AssertCounter reports;
    dialog.ValuesToDialog();
    // Exactly one report, and no up-down is created.
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "IdSpin<65500");
    EXPECT_EQ(GetDlgItem(dialog.hWnd, SPINDATADIALOGITEM::EndSpinId), nullptr);
    // The field alone carries the value, kept in the range.
    EXPECT_EQ(au::Text(Item(dialog.hWnd, IDC_COUNT)), "10");
    // The session is opened only here, for the typing that follows the transfer.
    au::Session session;
    // Typing 7 replaces the clamped 10; without an up-down the field alone is read back.
    Ok(au::TypeText(Item(dialog.hWnd, IDC_COUNT), "7"));
    dialog.DialogToValues();
    EXPECT_EQ(count, STRING("7"));
}

TEST_F(DataDialogTest, NotifyFunctionAndUserData) {
    DATADIALOG dialog(IDD_SETTINGS, nullptr);
    dialog.Show();
    // The user data holds 0xFFFFFFFF and must read back unchanged.
    dialog.SetUserData(0xFFFFFFFFul);
    EXPECT_EQ(dialog.GetUserData(), 0xFFFFFFFFul);
    std::vector<std::pair<UINT, int>> seen;
    // The notify function gets the pointer passed with it and is called with dialog messages;
    // checking the box must reach it as WM_COMMAND carrying the box's id.
    dialog.SetNotifyFunction(
        [](void* data, UINT message, WPARAM wParam, LPARAM) {
            // LOWORD keeps just the control id from wParam.
            static_cast<std::vector<std::pair<UINT, int>>*>(data)->push_back({message, LOWORD(wParam)});
            return 1;
        },
        &seen);
    au::Session session;
    Ok(au::SetCheck(Item(dialog.hWnd, IDC_ENABLED), BST_CHECKED));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), (std::pair<UINT, int>{WM_COMMAND, IDC_ENABLED}));
}

}  // namespace
