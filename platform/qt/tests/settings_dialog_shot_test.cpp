// The data-bound sample settings dialog (every item kind) on the Qt driver's offscreen platform:
// what a person sees — each control at the model's place with its text, the values the items put
// in (texts, checks, the chosen radio, list and combo selections) and the field a rule disabled —
// and a screenshot of it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "platform/qt/qt_display_driver.h"
#include "platform/qt/tests/qt_test_support.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/winsys.h"
#include "vostel/stores/hashlist.h"
#include "vostel/ui/datadialog.h"
#include "vostel/ui/datadialog_items.h"
#include "vostel/ui/tests/data/ui_tests_ids.h"

namespace {

namespace automation = winsys::automation;

using qttest::QtDriver;
using qttest::Settle;

// Builds a STRINGARRAY holding the given texts in order, so index 0 is the first text; the level
// list relies on that, where the value "2" picks "high".
STRINGARRAY Entries(std::initializer_list<const char*> texts) {
    STRINGARRAY entries;
    for (const char* text : texts) entries.AppendItem(STRING(text));
    return entries;
}

// Three records, each with a shown "name" and a stored "code"; the servers list displays the names
// and holds the codes, so the value "a|c" is expected to select Alpha and Gamma but not Beta.
HASHLIST Servers() {
    HASHLIST records;
    const char* rows[][2] = {{"Alpha", "a"}, {"Beta", "b"}, {"Gamma", "c"}};
    for (const auto& row : rows) {
        HASH record;
        record["name"] = row[0];
        record["code"] = row[1];
        records.AppendItem(record);
    }
    return records;
}

// Gives a window's rectangle in its parent's client coordinates, the frame its Qt mirror's
// geometry must equal; for example a screen rectangle (110,220)-(210,245) under a parent whose
// client origin is at (100,200) gives QRect(10, 20, 100, 25).
QRect ModelRect(HWND hwnd) {
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    POINT origin{rect.left, rect.top};
    ScreenToClient(GetParent(hwnd), &origin);
    return QRect(origin.x, origin.y, rect.right - rect.left, rect.bottom - rect.top);
}

// Push item callback that returns the value unchanged; the test never presses the button, so this
// only gives the item a callback to hold.
STRING Nothing(void*, HWND, const STRING& value) {
    return value;
}

TEST(SettingsDialogOnQt, APersonSeesEveryItemWithItsValue) {
    // Installs the driver on the offscreen platform before the dialog creates any window.
    QtDriver();
    DATADIALOG dialog(IDD_SETTINGS, nullptr);
    ASSERT_TRUE(dialog.hWnd);
    const STRINGARRAY levels = Entries({"low", "mid", "high"});
    const STRINGARRAY colours = Entries({"Red", "Green", "Blue"});
    const HASHLIST servers = Servers();
    STRING name("Alice"), count("3"), enabled("0"), flags("1"), mode("1"), level("2"), colour("Green"),
        chosenServers("a|c"), folder("/home/alice/documents"), dependent("only when enabled"), extra("x");
    dialog.AddItem(new ENTRYDATADIALOGITEM(IDC_NAME, name, 20));
    dialog.AddItem(new SPINDATADIALOGITEM(IDC_COUNT, count, 1, 9));
    dialog.AddItem(new CHECKDATADIALOGITEM(IDC_ENABLED, enabled));
    // Both flag checks share one string, each bound to the position given by its last argument;
    // with "1" the test expects position 0 checked and position 1 not.
    dialog.AddItem(new CHECKDATADIALOGITEM(IDC_FLAG_A, flags, 0));
    dialog.AddItem(new CHECKDATADIALOGITEM(IDC_FLAG_B, flags, 1));
    // The three radios share mode, each standing for its own index, so mode "1" should check only
    // IDC_MODE0 + 1.
    for (int i = 0; i < 3; ++i) dialog.AddItem(new RADIODATADIALOGITEM(IDC_MODE0 + i, mode, i));
    dialog.AddItem(new LISTDATADIALOGITEM(IDC_LEVEL, level, levels));
    dialog.AddItem(new LISTSTRDATADIALOGITEM(IDC_COLOUR_NAME, colour, colours));
    dialog.AddItem(new LISTSTRHASHDATADIALOGITEM(IDC_SERVERS, chosenServers, servers, "name", "code"));
    dialog.AddItem(new ENTRYDATADIALOGITEM(IDC_FOLDER, folder, 260));
    dialog.AddItem(new ENTRYDATADIALOGITEM(IDC_DEPENDENT, dependent, 40));
    dialog.AddItem(new PUSHDATADIALOGITEM(IDC_PICK, extra, &Nothing, nullptr));
    // Greys out IDC_DEPENDENT while IDC_ENABLED is not set; with enabled "0" the field must come
    // up disabled.
    dialog.AutoDisable(IDC_DEPENDENT, IDC_ENABLED, DATADIALOG::IfNotSet);
    // Values reach the controls only after every item and rule is added; the Settle after showing
    // lets the driver create and update the mirrors before any widget is inspected.
    dialog.ValuesToDialog();
    ShowWindow(dialog.hWnd, SW_SHOW);
    Settle();

    QWidget* shown = QtDriver().WidgetOf(dialog.hWnd);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowTitle(), "Settings");
    auto widget = [&](int id) { return QtDriver().WidgetOf(GetDlgItem(dialog.hWnd, id)); };

    // Every control of the template, and the spin button the count item added, at its place.
    int controls = 0;
    for (HWND child = GetWindow(dialog.hWnd, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        // Hidden children are skipped, so only controls a person sees are counted and compared.
        if (!IsWindowVisible(child)) continue;
        ++controls;
        QWidget* mirror = QtDriver().WidgetOf(child);
        ASSERT_TRUE(mirror) << GetDlgCtrlID(child);
        EXPECT_TRUE(mirror->isVisible()) << GetDlgCtrlID(child);
        QRect model = ModelRect(child);
        // A combo box's height is left to Qt, so the mirror's own height goes into the model
        // rectangle and only position and width are really compared.
        if (qobject_cast<QComboBox*>(mirror)) model.setHeight(mirror->height());
        EXPECT_EQ(mirror->geometry(), model) << GetDlgCtrlID(child);
        EXPECT_EQ(mirror->isEnabled(), IsWindowEnabled(child) != 0) << GetDlgCtrlID(child);
    }
    // At least 25 visible children, the template's controls plus the spin button the count item
    // adds; fewer means controls are missing from the mirror tree.
    EXPECT_GE(controls, 25);
    // The count item's added spin button carries the id SPINDATADIALOGITEM::FirstSpinId and must
    // mirror as a QSpinBox.
    EXPECT_TRUE(qobject_cast<QSpinBox*>(widget(SPINDATADIALOGITEM::FirstSpinId)));

    // The texts and values a person reads.
    struct Caption {
        int id;
        const char* text;
    };
    // "&More..." is compared with its ampersand, so the mirrored caption keeps the mnemonic marker
    // as the template writes it.
    for (const Caption& caption :
         {Caption{IDOK, "OK"}, Caption{IDCANCEL, "Cancel"}, Caption{IDC_MORE, "&More..."}})
        EXPECT_EQ(static_cast<QPushButton*>(widget(caption.id))->text(), caption.text);
    EXPECT_EQ(static_cast<QLineEdit*>(widget(IDC_NAME))->text(), "Alice");
    EXPECT_EQ(static_cast<QLineEdit*>(widget(IDC_COUNT))->text(), "3");
    EXPECT_EQ(static_cast<QLineEdit*>(widget(IDC_FOLDER))->text(), "/home/alice/documents");
    struct Check {
        int id;
        Qt::CheckState state;
    };
    for (const Check& check : {Check{IDC_ENABLED, Qt::Unchecked}, Check{IDC_FLAG_A, Qt::Checked},
                               Check{IDC_FLAG_B, Qt::Unchecked}})
        EXPECT_EQ(static_cast<QCheckBox*>(widget(check.id))->checkState(), check.state) << check.id;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(static_cast<QRadioButton*>(widget(IDC_MODE0 + i))->isChecked(), i == 1) << i;
    auto* levelList = static_cast<QListWidget*>(widget(IDC_LEVEL));
    ASSERT_EQ(levelList->count(), 3);
    // level "2" selects the third entry, "high".
    EXPECT_TRUE(levelList->item(2)->isSelected());
    EXPECT_EQ(static_cast<QComboBox*>(widget(IDC_COLOUR_NAME))->currentText(), "Green");
    auto* serverList = static_cast<QListWidget*>(widget(IDC_SERVERS));
    ASSERT_EQ(serverList->count(), 3);
    EXPECT_EQ(serverList->item(0)->text(), "Alpha");
    EXPECT_TRUE(serverList->item(0)->isSelected());
    EXPECT_FALSE(serverList->item(1)->isSelected());
    EXPECT_TRUE(serverList->item(2)->isSelected());
    // "Enabled" is off, so the field that depends on it is greyed out.
    EXPECT_FALSE(widget(IDC_DEPENDENT)->isEnabled());
    // The disabled field still holds its value, read through automation from the model window.
    EXPECT_EQ(automation::Text(GetDlgItem(dialog.hWnd, IDC_DEPENDENT)), "only when enabled");

    // mkpath creates the shots folder and any missing parents, so the save below can succeed on a
    // fresh build tree.
    QDir().mkpath(HALVO_SHOTS_DIR);
    EXPECT_TRUE(shown->grab().save(QString(HALVO_SHOTS_DIR) + "/settings_dialog.png"));
    // Hides the dialog and settles so the driver hides the mirror before the dialog goes out of
    // scope.
    ShowWindow(dialog.hWnd, SW_HIDE);
    Settle();
}

}  // namespace
