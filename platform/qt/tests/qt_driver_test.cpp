// The Qt driver on Qt's offscreen platform: every control kind and whole dialogs shown as widgets
// that match the model (place, text, enabled and shown, check, selection, value), screenshots for
// a person to look at, measuring through the fonts' metrics, and a person's input on the widgets
// arriving as the same messages automation produces. A real X server (Xvfb, with xdotool for the
// clicks and keys) drives one dialog in a child process; its messages must equal automation's.

#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFontDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/qt/mirror_widgets.h"
#include "platform/qt/qt_display_driver.h"
#include "platform/qt/qt_printing.h"
#include "platform/qt/tests/qt_test_support.h"
#include "platform/winsys/tests/winsys_test_support.h"
#include "testing/command_output.h"
#include "testing/xvfb_server.h"
#include "vostel/os/assert.h"
#include "vostel/os/printer.h"
#include "vostel/ui/choosers.h"
#include "vostel/ui/menu.h"
#include "vostel/ui/taskbaricon.h"
#include "vostel/ui/windc.h"

using namespace winsys_test;
namespace automation = winsys::automation;

// Qt's font and desktop-bus libraries keep caches for the life of the process.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer reads this string when the process starts. It holds one "leak:" pattern per
    // line, and any reported leak whose stack passes through a matching library is left out of the
    // report, so those caches do not fail the run.
    return "leak:libfontconfig\nleak:libdbus\nleak:libQt6\nleak:libglib\nleak:libxcb\nleak:libX11\n";
}

namespace {

using qttest::kChildOutput;
using qttest::QtDriver;
using qttest::Settle;

std::string ShotPath(const std::string& name) {
    // mkpath succeeds when the folder already exists, so every screenshot can call this. For
    // example, "drawing" becomes HALVO_SHOTS_DIR + "/drawing.png", which each run overwrites.
    QDir().mkpath(HALVO_SHOTS_DIR);
    return std::string(HALVO_SHOTS_DIR) + "/" + name + ".png";
}

// Where the model has a window, relative to its parent's client area.
QRect ModelRect(HWND hwnd) {
    // GetWindowRect gives screen coordinates. Only a WS_CHILD window has its top-left corner
    // turned into its parent's client coordinates, so a top-level dialog keeps its screen
    // position. For example, screen rect {110, 60, 160, 80} inside a parent whose client area
    // starts at (100, 50) gives QRect(10, 10, 50, 20).
    RECT rect{};
    GetWindowRect(hwnd, &rect);
    POINT origin{rect.left, rect.top};
    if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(hwnd), &origin);
    return QRect(origin.x, origin.y, rect.right - rect.left, rect.bottom - rect.top);
}

// Control ids count up from 100: kPush 100, kCheck 101, kRadio1 102, kRadio2 103, kGroup 104,
// kEdit 105, kMultiEdit 106, kLabel 107, kList 108. Expected strings in the key test, such as
// "focus 101" and "108:1", are these numbers.
enum {
    kPush = 100,
    kCheck,
    kRadio1,
    kRadio2,
    kGroup,
    kEdit,
    kMultiEdit,
    kLabel,
    kList,
    kCombo,
    kScroll,
    kProgress,
    kSpin,
    kTree,
    kListView,
    kTabs,
    kStatus
};

platform::DialogTemplate EveryControl() {
    // Positions and sizes are in dialog units (x, y, width, height), which become pixels through
    // the dialog font, as the units test checks. The status bar is given no position or size of
    // its own.
    platform::DialogTemplate t = Template(
        "Every control",
        {Control(WC_BUTTON, "&Push", kPush, BS_PUSHBUTTON | WS_TABSTOP, 7, 7, 50, 14),
         Control(WC_BUTTON, "Check", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 26, 60, 10),
         Control(WC_BUTTON, "Radio one", kRadio1, BS_AUTORADIOBUTTON | WS_GROUP, 7, 40, 60, 10),
         Control(WC_BUTTON, "Radio two", kRadio2, BS_AUTORADIOBUTTON, 7, 52, 60, 10),
         Control(WC_BUTTON, "Group", kGroup, BS_GROUPBOX, 70, 4, 70, 60),
         Control(WC_EDIT, "single line", kEdit, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 75, 16, 60, 12),
         Control(WC_EDIT, "two\r\nlines", kMultiEdit, ES_MULTILINE | WS_BORDER, 75, 32, 60, 26),
         Control(WC_STATIC, "A &label", kLabel, SS_LEFT, 7, 68, 60, 10),
         Control(WC_LISTBOX, "", kList, LBS_NOTIFY | WS_BORDER | WS_VSCROLL, 145, 7, 60, 40),
         Control(WC_COMBOBOX, "", kCombo, CBS_DROPDOWNLIST | WS_TABSTOP, 145, 52, 60, 60),
         Control(WC_SCROLLBAR, "", kScroll, SBS_HORZ, 7, 82, 100, 10),
         Control(PROGRESS_CLASS, "", kProgress, 0, 7, 96, 100, 8),
         Control(UPDOWN_CLASS, "", kSpin, 0, 112, 82, 12, 14),
         Control(WC_TREEVIEW, "", kTree, TVS_HASBUTTONS | TVS_LINESATROOT | WS_BORDER, 7, 108, 90, 50),
         Control(WC_LISTVIEW, "", kListView, LVS_REPORT | WS_BORDER, 102, 108, 110, 50),
         Control(WC_TABCONTROL, "", kTabs, 0, 210, 7, 90, 60),
         Control(STATUSCLASSNAME, "", kStatus, 0, 0, 0, 0, 0)});
    // 310 by 180 dialog units leave room for the farthest controls: the tab control ends at x 300
    // (210 + 90) and the trees end at y 158 (108 + 50).
    t.cx = 310;
    t.cy = 180;
    return t;
}

INT_PTR PlainDialogProc(HWND, UINT msg, WPARAM, LPARAM) {
    // Under the dialog rules, returning TRUE for WM_INITDIALOG lets the system put focus on the
    // first tab stop. Returning FALSE for everything else hands each message to the default dialog
    // handling.
    return msg == WM_INITDIALOG;
}

void Fill(HWND d) {
    // The strings go in before any selection is set, because LB_SETCURSEL and CB_SETCURSEL name an
    // index that must already exist. The list then selects "beta" (1) and the combo selects
    // "gamma" (2).
    for (const char* entry : {"alpha", "beta", "gamma"}) {
        SendDlgItemMessage(d, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        SendDlgItemMessage(d, kCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    }
    SendDlgItemMessage(d, kList, LB_SETCURSEL, 1, 0);
    SendDlgItemMessage(d, kCombo, CB_SETCURSEL, 2, 0);
    CheckDlgButton(d, kCheck, BST_CHECKED);
    CheckRadioButton(d, kRadio1, kRadio2, kRadio2);
    // Each range is set before its position, so the position lies inside it: progress 150 of
    // 0..200, spin 7 of 0..50, scroll bar 4 of 0..10. The test reads these same numbers back from
    // the widgets.
    SendDlgItemMessage(d, kProgress, PBM_SETRANGE, 0, MAKELPARAM(0, 200));
    SendDlgItemMessage(d, kProgress, PBM_SETPOS, 150, 0);
    SendDlgItemMessage(d, kSpin, UDM_SETRANGE32, 0, 50);
    SendDlgItemMessage(d, kSpin, UDM_SETPOS32, 0, 7);
    SendDlgItemMessage(d, kScroll, SBM_SETRANGE, 0, 10);
    SendDlgItemMessage(d, kScroll, SBM_SETPOS, 4, TRUE);
    // One insert structure serves both tree items. Only the parent and the text change between the
    // two calls, so Leaf is appended (TVI_LAST) under the handle returned for Root.
    TVINSERTSTRUCT insert;
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<char*>("Root");
    auto root = reinterpret_cast<HTREEITEM>(
        SendDlgItemMessage(d, kTree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert)));
    insert.hParent = root;
    insert.item.pszText = const_cast<char*>("Leaf");
    SendDlgItemMessage(d, kTree, TVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&insert));
    // Expanding Root makes Leaf a visible row. The click test depends on this, because it clicks
    // at the centre of Leaf's visualItemRect.
    SendDlgItemMessage(d, kTree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(root));
    const char* headers[] = {"Name", "Size"};
    // Two 80-pixel columns, Name at index 0 and Size at index 1, which the widget shows as its
    // header texts.
    for (int c = 0; c < 2; ++c) {
        LVCOLUMN column;
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.cx = 80;
        column.pszText = const_cast<char*>(headers[c]);
        SendDlgItemMessage(d, kListView, LVM_INSERTCOLUMN, static_cast<WPARAM>(c),
                           reinterpret_cast<LPARAM>(&column));
    }
    // The row goes in with its first column's text. The second call sets sub-item 1 of row 0, so
    // "12 KB" lands under Size.
    LVITEM row;
    row.mask = LVIF_TEXT;
    row.pszText = const_cast<char*>("file.txt");
    SendDlgItemMessage(d, kListView, LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(&row));
    row.iSubItem = 1;
    row.pszText = const_cast<char*>("12 KB");
    SendDlgItemMessage(d, kListView, LVM_SETITEMTEXT, 0, reinterpret_cast<LPARAM>(&row));
    // Two tabs go in, First then Second. The test expects a count of 2 and, after TCM_SETCURSEL 1,
    // Second as the current tab.
    for (const char* tab : {"First", "Second"}) {
        TCITEM item;
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(tab);
        SendDlgItemMessage(d, kTabs, TCM_INSERTITEM, 9, reinterpret_cast<LPARAM>(&item));
    }
    SendDlgItemMessage(d, kTabs, TCM_SETCURSEL, 1, 0);
    // SB_SETPARTS takes each part's right edge. The first part ends at 120 pixels, and -1
    // stretches the last part to the bar's end. SB_SETTEXT's wParam picks the part.
    int parts[] = {120, -1};
    SendDlgItemMessage(d, kStatus, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    SendDlgItemMessage(d, kStatus, SB_SETTEXT, 0, reinterpret_cast<LPARAM>("Ready"));
    SendDlgItemMessage(d, kStatus, SB_SETTEXT, 1, reinterpret_cast<LPARAM>("2 files"));
    // The push button is disabled after all the filling, so the test first sees it disabled and
    // can later see it re-enabled.
    EnableWindow(GetDlgItem(d, kPush), FALSE);
}

QStringList Texts(const std::vector<std::string>& items) {
    // Turns automation's item list into a QStringList, so it compares directly with texts gathered
    // from widgets.
    QStringList list;
    for (const std::string& item : items) list << QString::fromStdString(item);
    return list;
}

class QtDriverTest : public ::testing::Test {
protected:
    // Every test calls QtDriver() before it makes any window. Widget maps a window to the widget
    // the driver holds for it, or nullptr when there is none, as the first test checks after
    // DestroyWindow.
    void SetUp() override { QtDriver(); }
    QWidget* Widget(HWND hwnd) { return QtDriver().WidgetOf(hwnd); }
};

TEST_F(QtDriverTest, EveryControlKindShowsWhatTheModelHolds) {
    platform::DialogTemplate t = EveryControl();
    // The dialog is modeless, so the call returns at once and the test fills, shows and inspects
    // the dialog itself. Settle is called after each change, before any widget is read.
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, PlainDialogProc, 0);
    ASSERT_TRUE(d);
    Fill(d);
    ShowWindow(d, SW_SHOW);
    Settle();
    QWidget* dialog = Widget(d);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowTitle(), "Every control");
    // Qt's offscreen platform keeps a frame of its own around top-level windows.
    EXPECT_LE((dialog->geometry().topLeft() - ModelRect(d).topLeft()).manhattanLength(), 4);
    // Width may differ by two pixels and position by four (Manhattan distance), because of the
    // frame described above.
    EXPECT_LE(std::abs(dialog->width() - ModelRect(d).width()), 2);

    struct Kind {
        int id;
        const char* qtClass;
    };
    // Each model class paired with the Qt class it must become. Both the tree view and the
    // report-style list view are shown as QTreeWidget.
    const Kind kinds[] = {
        {kPush, "QPushButton"},  {kCheck, "QCheckBox"},       {kRadio1, "QRadioButton"},
        {kGroup, "QGroupBox"},   {kEdit, "QLineEdit"},        {kMultiEdit, "QPlainTextEdit"},
        {kLabel, "QLabel"},      {kList, "QListWidget"},      {kCombo, "QComboBox"},
        {kScroll, "QScrollBar"}, {kProgress, "QProgressBar"}, {kSpin, "QSpinBox"},
        {kTree, "QTreeWidget"},  {kListView, "QTreeWidget"},  {kTabs, "QTabWidget"},
        {kStatus, "QStatusBar"}};
    // For each control, the loop checks that its widget exists, has the expected class and is a
    // direct child of the dialog's widget. It also checks that geometry, visibility and enabled
    // state match the model. The id or class name streamed after each check says which control
    // failed.
    for (const Kind& kind : kinds) {
        HWND hwnd = GetDlgItem(d, kind.id);
        QWidget* widget = Widget(hwnd);
        ASSERT_TRUE(widget) << kind.id;
        EXPECT_STREQ(widget->metaObject()->className(), kind.qtClass) << kind.id;
        EXPECT_EQ(widget->parentWidget(), dialog) << kind.id;
        QRect model = ModelRect(hwnd);
        if (kind.id == kCombo) model.setHeight(widget->height());  // the field; the list drops below
        EXPECT_EQ(widget->geometry(), model) << kind.qtClass;
        EXPECT_EQ(widget->isVisible(), IsWindowVisible(hwnd) != 0) << kind.qtClass;
        EXPECT_EQ(widget->isEnabled(), IsWindowEnabled(hwnd) != 0) << kind.qtClass;
    }
    auto* push = static_cast<QPushButton*>(Widget(GetDlgItem(d, kPush)));
    // The button keeps "&" as Qt's own mnemonic mark. The label instead shows "A &label" as "A
    // label", with the ampersand removed.
    EXPECT_EQ(push->text(), "&Push");
    EXPECT_FALSE(push->isEnabled());
    EXPECT_EQ(static_cast<QCheckBox*>(Widget(GetDlgItem(d, kCheck)))->checkState(), Qt::Checked);
    EXPECT_FALSE(static_cast<QRadioButton*>(Widget(GetDlgItem(d, kRadio1)))->isChecked());
    EXPECT_TRUE(static_cast<QRadioButton*>(Widget(GetDlgItem(d, kRadio2)))->isChecked());
    EXPECT_EQ(static_cast<QGroupBox*>(Widget(GetDlgItem(d, kGroup)))->title(), "Group");
    EXPECT_EQ(static_cast<QLineEdit*>(Widget(GetDlgItem(d, kEdit)))->text(), "single line");
    // The model's CR LF line break arrives in the plain-text edit as a single "\n".
    EXPECT_EQ(static_cast<QPlainTextEdit*>(Widget(GetDlgItem(d, kMultiEdit)))->toPlainText(), "two\nlines");
    EXPECT_EQ(static_cast<QLabel*>(Widget(GetDlgItem(d, kLabel)))->text(), "A label");
    auto* list = static_cast<QListWidget*>(Widget(GetDlgItem(d, kList)));
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), "alpha");
    EXPECT_TRUE(list->item(1)->isSelected());
    EXPECT_FALSE(list->item(0)->isSelected());
    auto* combo = static_cast<QComboBox*>(Widget(GetDlgItem(d, kCombo)));
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "gamma");
    EXPECT_EQ(static_cast<QScrollBar*>(Widget(GetDlgItem(d, kScroll)))->value(), 4);
    auto* progress = static_cast<QProgressBar*>(Widget(GetDlgItem(d, kProgress)));
    EXPECT_EQ(progress->maximum(), 200);
    EXPECT_EQ(progress->value(), 150);
    auto* spin = static_cast<QSpinBox*>(Widget(GetDlgItem(d, kSpin)));
    EXPECT_EQ(spin->maximum(), 50);
    EXPECT_EQ(spin->value(), 7);
    auto* tree = static_cast<QTreeWidget*>(Widget(GetDlgItem(d, kTree)));
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Root");
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), "Leaf");
    auto* view = static_cast<QTreeWidget*>(Widget(GetDlgItem(d, kListView)));
    EXPECT_EQ(view->headerItem()->text(0), "Name");
    EXPECT_EQ(view->headerItem()->text(1), "Size");
    ASSERT_EQ(view->topLevelItemCount(), 1);
    EXPECT_EQ(view->topLevelItem(0)->text(1), "12 KB");
    auto* tabs = static_cast<QTabWidget*>(Widget(GetDlgItem(d, kTabs)));
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->currentIndex(), 1);
    QStringList parts;
    // The status bar's parts are read from its QLabel children, in findChildren order. They must
    // equal the part texts automation reads from the model, which Fill set to "Ready" and "2
    // files".
    for (QLabel* label : Widget(GetDlgItem(d, kStatus))->findChildren<QLabel*>()) parts << label->text();
    EXPECT_EQ(parts, Texts(automation::Items(GetDlgItem(d, kStatus))));

    // Qt's focus follows the model's.
    SetFocus(GetDlgItem(d, kEdit));
    // Focus set in the model shows up as Qt's focus widget only after Settle.
    Settle();
    EXPECT_EQ(dialog->focusWidget(), Widget(GetDlgItem(d, kEdit)));

    // Changes in the model follow at once.
    SetDlgItemText(d, kEdit, "changed");
    // Five kinds of change are made together and checked after one Settle: text, check state, list
    // selection, visibility and enabled state. Then the group box grows by 8 by 4 pixels.
    CheckDlgButton(d, kCheck, BST_UNCHECKED);
    SendDlgItemMessage(d, kList, LB_SETCURSEL, 2, 0);
    ShowWindow(GetDlgItem(d, kLabel), SW_HIDE);
    EnableWindow(GetDlgItem(d, kPush), TRUE);
    QRect group = ModelRect(GetDlgItem(d, kGroup));
    MoveWindow(GetDlgItem(d, kGroup), group.x(), group.y(), group.width() + 8, group.height() + 4, TRUE);
    Settle();
    EXPECT_EQ(static_cast<QLineEdit*>(Widget(GetDlgItem(d, kEdit)))->text(), "changed");
    EXPECT_EQ(static_cast<QCheckBox*>(Widget(GetDlgItem(d, kCheck)))->checkState(), Qt::Unchecked);
    // The list now selects only "gamma". "beta" lost its selection, as in a single-selection list
    // box.
    EXPECT_TRUE(list->item(2)->isSelected());
    EXPECT_FALSE(list->item(1)->isSelected());
    EXPECT_FALSE(Widget(GetDlgItem(d, kLabel))->isVisible());
    EXPECT_TRUE(push->isEnabled());
    EXPECT_EQ(Widget(GetDlgItem(d, kGroup))->geometry(), ModelRect(GetDlgItem(d, kGroup)));

    // The label is shown again so that the screenshot holds every control.
    ShowWindow(GetDlgItem(d, kLabel), SW_SHOW);
    Settle();
    EXPECT_TRUE(dialog->grab().save(QString::fromStdString(ShotPath("every_control"))));
    // Once DestroyWindow and Settle have run, the driver holds no widget for the old handle.
    DestroyWindow(d);
    Settle();
    EXPECT_EQ(Widget(d), nullptr);
}

TEST_F(QtDriverTest, DialogUnitsComeFromTheDialogFontsRealMetrics) {
    winsys::FontFace font;
    // A default FontFace is measured through Qt. Its height must equal that of the Qt application
    // font set to 8 points.
    winsys::FontMetrics metrics = QtDriver().MeasureFont(font);
    QFontMetrics qt(QApplication::font());
    EXPECT_EQ(metrics.height, QFontMetrics([] {
                                  QFont f = QApplication::font();
                                  f.setPointSize(8);
                                  return f;
                              }())
                                  .height());
    EXPECT_GT(metrics.averageWidth, 2);
    platform::DialogTemplate t =
        Template("Units", {Control(WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON, 40, 16, 50, 14)});
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, PlainDialogProc, 0);
    ASSERT_TRUE(d);
    RECT button{};
    GetWindowRect(GetDlgItem(d, IDOK), &button);
    // One dialog unit is a quarter of the average character width across and an eighth of the
    // height down, and the code multiplies before dividing. With averageWidth 6 and height 13, the
    // 50 by 14 button is 50·6/4 = 75 by 14·13/8 = 22 pixels; integer division drops the .75.
    EXPECT_EQ(button.right - button.left, 50 * metrics.averageWidth / 4);
    EXPECT_EQ(button.bottom - button.top, 14 * metrics.height / 8);
    // Text for the message-box layout is measured by the font too: wider letters, wider text.
    SIZE narrow = QtDriver().MeasureText(font, "iiii"), wide = QtDriver().MeasureText(font, "WWWW");
    // "iiii" and "WWWW" have the same length. If width were counted as characters times average
    // width they would come out equal, so only a real per-glyph measurement passes.
    EXPECT_LT(narrow.cx, wide.cx);
    DestroyWindow(d);
}

// A person's click, selection, typing and Enter on the widgets, against automation's run of the
// same actions on a second dialog: the dialog procedure sees the same commands.
std::vector<std::string> Commands(HWND dialog) {
    // Each WM_COMMAND the recorder saw for the dialog becomes "id:notification", taken from
    // wParam's low and high words. OK's BN_CLICKED is "1:0", and the list's LBN_SELCHANGE is
    // "108:1".
    std::vector<std::string> out;
    for (const Seen& seen : TheRecorder().Of(dialog, {WM_COMMAND})) {
        out.push_back(std::to_string(LOWORD(seen.wParam)) + ":" + std::to_string(HIWORD(seen.wParam)));
    }
    return out;
}

platform::DialogTemplate Driven() {
    // Tab order follows the template: edit (105), check (101), list (108), OK (1), Cancel (2). The
    // Tab and Shift+Tab cases move along this order, and OK is the default push button that Enter
    // reaches.
    return Template("Driven",
                    {Control(WC_EDIT, "", kEdit, ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER, 7, 7, 80, 12),
                     Control(WC_BUTTON, "Check", kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 24, 60, 10),
                     Control(WC_LISTBOX, "", kList, LBS_NOTIFY | WS_TABSTOP | WS_BORDER, 95, 7, 60, 40),
                     Control(WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 90, 50, 14),
                     Control(WC_BUTTON, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 62, 90, 50, 14)});
}

HWND MakeDriven() {
    // With RecordingDialogProc as the procedure, TheRecorder can report this dialog's messages.
    // The list gets its entries after creation, and the dialog is shown but not settled, so
    // callers settle before they click.
    platform::DialogTemplate t = Driven();
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, RecordingDialogProc, 0);
    for (const char* entry : {"one", "two", "three"})
        SendDlgItemMessage(d, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
    ShowWindow(d, SW_SHOW);
    return d;
}

// The reference: automation on the dialog's own thread.
std::vector<std::string> AutomationRun() {
    HWND d = MakeDriven();
    // Clearing after creation leaves only what the four actions cause, so set-up messages never
    // enter the comparison.
    TheRecorder().Clear();
    EXPECT_TRUE(automation::SetCheck(GetDlgItem(d, kCheck), BST_CHECKED));
    EXPECT_TRUE(automation::Select(GetDlgItem(d, kList), 1));
    EXPECT_TRUE(automation::TypeText(GetDlgItem(d, kEdit), "ab"));
    // Enter may end the dialog. The commands are therefore read first, and the window is destroyed
    // only if it still exists.
    EXPECT_TRUE(automation::PressKey(d, VK_RETURN));
    std::vector<std::string> commands = Commands(d);
    if (IsWindow(d)) DestroyWindow(d);
    return commands;
}

QPoint Centre(HWND hwnd) {
    // rect() is in the widget's own coordinates, which is what QTest::mouseClick expects for its
    // position.
    return QtDriver().WidgetOf(hwnd)->rect().center();
}

TEST_F(QtDriverTest, InputOnTheWidgetsBecomesTheMessagesAutomationPosts) {
    // The reference runs first, on a dialog of its own. The empty check stops two empty lists from
    // passing as equal.
    std::vector<std::string> expected = AutomationRun();
    ASSERT_FALSE(expected.empty());

    HWND d = MakeDriven();
    Settle();
    TheRecorder().Clear();
    // The steps follow AutomationRun's order: check box, list entry 1, edit field, typing, then
    // Enter. Each step is followed by Settle, so the model has handled one step before the next
    // arrives.
    QTest::mouseClick(QtDriver().WidgetOf(GetDlgItem(d, kCheck)), Qt::LeftButton, {},
                      Centre(GetDlgItem(d, kCheck)));
    Settle();
    auto* list = static_cast<QListWidget*>(QtDriver().WidgetOf(GetDlgItem(d, kList)));
    // List entries are clicked on the viewport, at the centre of the item's rectangle in viewport
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
    Settle();
    QTest::mouseClick(QtDriver().WidgetOf(GetDlgItem(d, kEdit)), Qt::LeftButton, {},
                      Centre(GetDlgItem(d, kEdit)));
    Settle();
    // The keys go to the dialog's widget. The earlier click put focus on the edit, so "ab" ends up
    // there.
    QTest::keyClicks(QtDriver().WidgetOf(d), "ab");
    Settle();
    EXPECT_EQ(automation::CheckState(GetDlgItem(d, kCheck)), BST_CHECKED);
    EXPECT_EQ(automation::Selection(GetDlgItem(d, kList)), std::vector<int>{1});
    EXPECT_EQ(automation::Text(GetDlgItem(d, kEdit)), "ab");
    // The widgets show what the model made of the input.
    EXPECT_EQ(static_cast<QCheckBox*>(QtDriver().WidgetOf(GetDlgItem(d, kCheck)))->checkState(), Qt::Checked);
    EXPECT_TRUE(list->item(1)->isSelected());
    // Return on the dialog widget, with OK as the default button, must end in the same command
    // list as automation's run.
    QTest::keyClick(QtDriver().WidgetOf(d), Qt::Key_Return);
    Settle();
    EXPECT_EQ(Commands(d), expected);
    if (IsWindow(d)) DestroyWindow(d);
}

// Clicks on entries of the lists, trees, list views and tabs land where the model has the entry.
TEST_F(QtDriverTest, ClicksOnEntriesSelectWhatAutomationSelects) {
    platform::DialogTemplate t = EveryControl();
    // Two identical dialogs are made: one is clicked as a person would, the other is driven by
    // automation. Their selections can then be compared control by control.
    auto make = [&] {
        HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, PlainDialogProc, 0);
        Fill(d);
        ShowWindow(d, SW_SHOW);
        Settle();
        return d;
    };
    HWND person = make(), robot = make();
    // The tree entry is named by its path of item texts, "Root/Leaf".
    ASSERT_TRUE(automation::Select(GetDlgItem(robot, kTree), "Root/Leaf"));
    ASSERT_TRUE(automation::Select(GetDlgItem(robot, kListView), 0));
    ASSERT_TRUE(automation::Select(GetDlgItem(robot, kTabs), 0));
    ASSERT_TRUE(automation::Select(GetDlgItem(robot, kList), 0));

    auto* tree = static_cast<QTreeWidget*>(Widget(GetDlgItem(person, kTree)));
    QTreeWidgetItem* leaf = tree->topLevelItem(0)->child(0);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(leaf).center());
    Settle();
    auto* view = static_cast<QTreeWidget*>(Widget(GetDlgItem(person, kListView)));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualItemRect(view->topLevelItem(0)).center());
    Settle();
    auto* bar = static_cast<QTabWidget*>(Widget(GetDlgItem(person, kTabs)))->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
    Settle();
    auto* list = static_cast<QListWidget*>(Widget(GetDlgItem(person, kList)));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    Settle();
    // For each control the two selections must agree and must not be empty, so a click that
    // selected nothing on either side cannot pass.
    for (int id : {kTree, kListView, kTabs, kList}) {
        EXPECT_EQ(automation::Selection(GetDlgItem(person, id)), automation::Selection(GetDlgItem(robot, id)))
            << id;
        EXPECT_FALSE(automation::Selection(GetDlgItem(person, id)).empty()) << id;
    }
    EXPECT_TRUE(tree->topLevelItem(0)->child(0)->isSelected());  // the tree is made again from the model
    EXPECT_EQ(bar->currentIndex(), 0);
    DestroyWindow(person);
    DestroyWindow(robot);
}

// Keys on the widgets against automation's PressKey: the same commands and the same focus after.
TEST_F(QtDriverTest, KeysBecomeTheMessagesOfPressKey) {
    // Each case is played twice on fresh dialogs, once as Qt key events and once as
    // automation::PressKey. qtModifiers and modifiers must describe the same keys.
    struct Case {
        const char* name;
        int focusId;  // where the focus starts
        Qt::Key key;
        Qt::KeyboardModifiers qtModifiers;
        int vk;
        unsigned modifiers;
        // The last entry is the focus line that run() appends. For example, {"2:0", "focus 105"}
        // means Cancel's command followed by focus on the edit. An empty outcome checks only the
        // person's run against automation's.
        std::vector<std::string> outcome;  // commands, then the focus
    };
    const Case cases[] = {
        {"Tab", kEdit, Qt::Key_Tab, Qt::NoModifier, VK_TAB, 0, {"focus 101"}},
        {"Shift+Tab", kCheck, Qt::Key_Tab, Qt::ShiftModifier, VK_TAB, automation::kShift, {"focus 105"}},
        {"arrow down in a list", kList, Qt::Key_Down, Qt::NoModifier, VK_DOWN, 0, {"108:1", "focus 108"}},
        {"Escape", kEdit, Qt::Key_Escape, Qt::NoModifier, VK_ESCAPE, 0, {"2:0", "focus 105"}},
        {"Enter", kCheck, Qt::Key_Return, Qt::NoModifier, VK_RETURN, 0, {"1:0", "focus 101"}},
        {"space on a check box", kCheck, Qt::Key_Space, Qt::NoModifier, VK_SPACE, 0, {"101:0", "focus 101"}},
        {"Alt and a letter", kEdit, Qt::Key_C, Qt::AltModifier, 'C', automation::kAlt, {}},
    };
    auto run = [](const Case& c, bool person) {
        HWND d = MakeDriven();
        // The ampersand gives the check box the mnemonic C, which the Alt case presses.
        SetWindowText(GetDlgItem(d, kCheck), "&Check");
        // Entry 0 is selected beforehand, so Down moves to entry 1 and yields LBN_SELCHANGE,
        // "108:1".
        SendDlgItemMessage(d, kList, LB_SETCURSEL, 0, 0);
        SetFocus(GetDlgItem(d, c.focusId));
        Settle();
        // The recorder is cleared after set-up, so SetFocus's own messages stay out of the result.
        TheRecorder().Clear();
        if (person) {
            QTest::keyClick(QtDriver().WidgetOf(d), c.key, c.qtModifiers);
            Settle();
        } else {
            EXPECT_TRUE(automation::PressKey(d, c.vk, c.modifiers)) << c.name;
        }
        std::vector<std::string> after = Commands(d);
        // Records the control id of the focused window, or -1 when the keys destroyed the dialog.
        // This keeps a closed dialog apart from a moved focus.
        after.push_back("focus " + std::to_string(IsWindow(d) ? GetDlgCtrlID(GetFocus()) : -1));
        if (IsWindow(d)) DestroyWindow(d);
        return after;
    };
    for (const Case& c : cases) {
        std::vector<std::string> person = run(c, true);
        // run() builds a new dialog for each call, so the person's run and automation's run never
        // share state.
        EXPECT_EQ(person, run(c, false)) << c.name;
        if (!c.outcome.empty()) {
            EXPECT_EQ(person, c.outcome) << c.name;
        }
    }
}

TEST_F(QtDriverTest, TheCloseButtonIsTheSystemsCloseRequest) {
    HWND d = MakeDriven();
    Settle();
    TheRecorder().Clear();
    // close() on the dialog's widget stands for a click on the title bar's close button.
    QtDriver().WidgetOf(d)->close();
    Settle();
    // Only these three message kinds are kept. The first must be WM_SYSCOMMAND with SC_CLOSE, so
    // the close arrives as a system command before anything else.
    std::vector<Seen> seen = TheRecorder().Of(d, {WM_SYSCOMMAND, WM_CLOSE, WM_COMMAND});
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0].msg, static_cast<UINT>(WM_SYSCOMMAND));
    EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>(SC_CLOSE));
    EXPECT_EQ(Commands(d), std::vector<std::string>{"2:0"});  // the dialog closes as with Cancel
    if (IsWindow(d)) DestroyWindow(d);
}

TEST_F(QtDriverTest, WindowsOfAWorkerThreadAreShownOnTheGuiThread) {
    HWND made = nullptr;
    // Every window call runs on the worker thread. made is captured by reference and read here
    // only after join.
    std::thread worker([&] {
        platform::DialogTemplate t =
            Template("Worker", {Control(WC_STATIC, "from a worker", kLabel, SS_LEFT)});
        made = CreateDialogIndirectParam(nullptr, &t, nullptr, PlainDialogProc, 0);
        ShowWindow(made, SW_SHOW);
        SetDlgItemText(made, kLabel, "changed by the worker");
        DestroyWindow(made);
    });
    worker.join();
    // Everything the worker's hooks asked for happened here, in order, and left nothing behind.
    QtDriver().ProcessEvents();
    // The handle is destroyed by then, so after ProcessEvents has handled what the worker queued,
    // no widget may remain for it.
    EXPECT_EQ(QtDriver().WidgetOf(made), nullptr);
}

TEST_F(QtDriverTest, ChosenByName) {
    // The overwrite flag 1 replaces any value already set. The variable is removed right after the
    // choice, so later tests see the environment as it was.
    setenv("HALVO_DISPLAY", "qt", 1);
    winsys::ChooseDisplayDriverFromEnvironment();
    unsetenv("HALVO_DISPLAY");
    EXPECT_STREQ(winsys::Driver().Name(), "qt");
    EXPECT_FALSE(winsys::Driver().CanShowToPerson());  // offscreen: nobody looks
}

// A modal loop keeps Qt's events going: a worker's progress reaches the widget while the dialog
// waits, and Qt's own timers fire.
int g_shownProgress = -1;
bool g_qtTimerFired = false;

INT_PTR ProgressProc(HWND d, UINT msg, WPARAM w, LPARAM) {
    // At WM_INITDIALOG two things start: a zero-delay Qt timer, which can only fire if the modal
    // loop runs Qt's events, and a detached thread. The thread sends positions 1..100 and then
    // posts IDOK.
    if (msg == WM_INITDIALOG) {
        QTimer::singleShot(0, [] { g_qtTimerFired = true; });
        HWND bar = GetDlgItem(d, kProgress);
        std::thread([d, bar] {
            // SendMessage from another thread waits until the message is handled, so all 100
            // positions reach the model before IDOK is posted.
            for (int i = 1; i <= 100; ++i) SendMessage(bar, PBM_SETPOS, static_cast<WPARAM>(i), 0);
            PostMessage(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }).detach();
        return TRUE;
    }
    if (msg == WM_COMMAND && LOWORD(w) == IDOK) {
        // Pending Qt events are handled before the value is read, so the widget shows the last
        // position, 100. EndDialog's IDOK then becomes DialogBoxIndirectParam's result.
        QtDriver().ProcessEvents();
        g_shownProgress = static_cast<QProgressBar*>(QtDriver().WidgetOf(GetDlgItem(d, kProgress)))->value();
        EndDialog(d, IDOK);
        return TRUE;
    }
    return FALSE;
}

TEST_F(QtDriverTest, ModalLoopKeepsQtRunningWhileAWorkerReportsProgress) {
    automation::Session someone;
    platform::DialogTemplate t =
        Template("Working", {Control(PROGRESS_CLASS, "", kProgress, 0, 7, 7, 150, 10),
                             Control(WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON, 7, 30, 50, 14)});
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, ProgressProc, 0), IDOK);
    EXPECT_EQ(g_shownProgress, 100);
    EXPECT_TRUE(g_qtTimerFired);
}

// A message box for the README: shown while automation is attached, grabbed from a timer on the
// box's own thread, then answered.
bool g_iconShown = false;

void CALLBACK_Shoot(HWND, UINT, UINT_PTR id, DWORD) {
    // The timer is killed first, so the callback runs only once.
    KillTimer(nullptr, id);
    // The message box is found by the dialog class and the caption passed to MessageBox.
    HWND box = FindWindow(WC_DIALOG, "Halvo Setup");
    if (!box) return;
    QtDriver().ProcessEvents();
    QWidget* widget = QtDriver().WidgetOf(box);
    if (widget) widget->grab().save(QString::fromStdString(ShotPath("message_box")));
    auto* icon = qobject_cast<QLabel*>(QtDriver().WidgetOf(GetDlgItem(box, winsys::kMessageBoxIconId)));
    // Set only when the icon control's widget is a QLabel that holds a non-null pixmap.
    g_iconShown = icon && !icon->pixmap().isNull();
    // Posting Yes's click ends the box, and MessageBox then returns IDYES.
    PostMessage(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED),
                reinterpret_cast<LPARAM>(GetDlgItem(box, IDYES)));
}

TEST_F(QtDriverTest, MessageBoxShownAndAnswered) {
    automation::Session someone;
    // A thread timer with no window: its callback runs from whatever message loop this thread runs
    // next. Here that is MessageBox's own loop, 50 ms later.
    SetTimer(nullptr, 0, 50, CALLBACK_Shoot);
    int answer = MessageBox(nullptr, "The installation is complete. Do you want to read the notes now?",
                            "Halvo Setup", MB_YESNO | MB_ICONQUESTION);
    EXPECT_EQ(answer, IDYES);
    EXPECT_TRUE(g_iconShown);  // the question's stock icon as Qt's
    QImage shot(QString::fromStdString(ShotPath("message_box")));
    EXPECT_FALSE(shot.isNull());
}

// A window of Qt's own over a program's window (the print dialog with an owner) takes its input
// itself: none of it goes to the program as a person's input on the window beneath.
TEST_F(QtDriverTest, QtsOwnWindowOverAProgramsWindowKeepsItsInput) {
    platform::DialogTemplate t = Template("Owner", {Control(WC_EDIT, "", kEdit, WS_TABSTOP)});
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, PlainDialogProc, 0);
    ShowWindow(d, SW_SHOW);
    SetFocus(GetDlgItem(d, kEdit));
    Settle();
    // The Qt dialog's parent is the program dialog's widget, standing for a print dialog with an
    // owner.
    QDialog own(Widget(d));
    auto* field = new QLineEdit(&own);
    own.show();
    // Keys and a click go straight to Qt's own field. The model's edit, which had focus, must stay
    // empty.
    QTest::keyClicks(field, "ok");
    QTest::mouseClick(field, Qt::LeftButton);
    Settle();
    EXPECT_EQ(field->text(), "ok");
    EXPECT_EQ(automation::Text(GetDlgItem(d, kEdit)), "");
    own.hide();
    DestroyWindow(d);
    Settle();
}

// ---- Drawing, colours and notification icons

// A window of the program's own class that paints a background, an etched line, an outlined box,
// a text and an off-screen picture, the way the system's own windows draw.
int g_paints = 0;

LRESULT PainterProc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
    // Only WM_PAINT is handled here; every other message goes to DefWindowProc. g_paints counts
    // paints so that the repaint check can see exactly one more.
    if (msg != WM_PAINT) return DefWindowProc(hwnd, msg, w, l);
    ++g_paints;
    PAINTSTRUCT paint;
    BeginPaint(hwnd, &paint);
    {
        // The inner block ends the WINDC before EndPaint runs.
        WINDC dc(paint.hdc, hwnd);
        dc.Fill(RGB(255, 255, 224));
        // Two one-pixel rows form the etched line: y 40 in the shadow colour and y 41 in the
        // highlight colour. The spot table checks them at (5, 40) and (5, 41).
        dc.FillRect(RECT{0, 40, 120, 41}, GetSysColor(COLOR_BTNSHADOW));
        dc.FillRect(RECT{0, 41, 120, 42}, GetSysColor(COLOR_BTNHIGHLIGHT));
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
        HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
        // The old pen and brush are selected back before DeleteObject, because a GDI object must
        // not be deleted while it is selected into a DC.
        HGDIOBJ oldPen = dc.SelectObject(pen);
        HGDIOBJ oldBrush = dc.SelectObject(brush);
        // A red outline with blue inside. The right edge is exclusive, so column 39 is outline and
        // column 40 is background, as the spot table expects.
        dc.DrawRect(RECT{10, 5, 40, 25});
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
        // A 10-point bold Arial for "Hi" at (50, 5), drawn black on an opaque white cell set by
        // SetBkColor.
        HFONT font = CreatePointFont("Arial", 10, FW_BOLD, FALSE);
        HGDIOBJ oldFont = dc.SelectObject(font);
        dc.SetTextColor(RGB(0, 0, 0));
        dc.SetBkColor(RGB(255, 255, 255));
        dc.StringOut(50, 5, "Hi");
        dc.SelectObject(oldFont);
        DeleteObject(font);
        // A 20 by 20 picture filled green and drawn at (70, 30) covers 70..89 by 30..49. So (89,
        // 49) is green and (90, 50) is background.
        MEMORYBITMAP picture(paint.hdc, 20, 20);
        WINDC(picture.GetDC()).FillRect(RECT{0, 0, 20, 20}, RGB(0, 160, 0));
        picture.Draw(paint.hdc, 70, 30);
    }
    EndPaint(hwnd, &paint);
    return 0;
}

QRgb Pixel(QWidget* widget, int x, int y) {
    // The mask drops the alpha byte, so only red, green and blue are compared.
    return widget->grab().toImage().pixel(x, y) & 0xFFFFFF;
}

TEST_F(QtDriverTest, WhatAWindowDrawsIsPaintedOnItsWidget) {
    WNDCLASS wc;
    wc.lpfnWndProc = PainterProc;
    wc.lpszClassName = "QtTestPainter";
    RegisterClass(&wc);
    platform::DialogTemplate t = Template("Drawing", {});
    t.cx = 120;
    t.cy = 60;
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, PlainDialogProc, 0);
    ASSERT_TRUE(d);
    // The painter is a child at (7, 7) inside the dialog. kLabel serves only as its control id.
    HWND painter = CreateWindowEx(0, "QtTestPainter", "", WS_CHILD | WS_VISIBLE, 7, 7, 120, 60, d,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(kLabel)), nullptr, nullptr);
    ASSERT_TRUE(painter);
    ShowWindow(d, SW_SHOW);
    Settle();
    QWidget* widget = Widget(painter);
    ASSERT_TRUE(widget);
    EXPECT_GE(g_paints, 1);
    QImage shot = widget->grab().toImage();
    struct Spot {
        const char* what;
        int x, y;
        QRgb colour;
    };
    const Spot spots[] = {{"background", 5, 30, qRgb(255, 255, 224)},
                          {"shadow row", 5, 40, qRgb(160, 160, 160)},
                          {"highlight row", 5, 41, qRgb(255, 255, 255)},
                          {"box outline", 10, 15, qRgb(255, 0, 0)},
                          {"box outline, last column", 39, 15, qRgb(255, 0, 0)},
                          {"box inside", 25, 15, qRgb(0, 0, 255)},
                          {"right of the box", 40, 15, qRgb(255, 255, 224)},
                          {"picture", 75, 35, qRgb(0, 160, 0)},
                          {"picture, last pixel", 89, 49, qRgb(0, 160, 0)},
                          {"beyond the picture", 90, 50, qRgb(255, 255, 224)}};
    for (const Spot& spot : spots)
        EXPECT_EQ(shot.pixel(spot.x, spot.y) & 0xFFFFFF, spot.colour & 0xFFFFFF) << spot.what;
    // The text: dark ink on its opaque white cell.
    int dark = 0, white = 0;
    // The text at (50, 5) is checked over a 14 by 15 pixel area. More than five dark pixels
    // (lightness below 100) show the ink, and more than five pure white pixels show the opaque
    // cell.
    for (int y = 5; y < 20; ++y) {
        for (int x = 50; x < 64; ++x) {
            QColor c(shot.pixel(x, y));
            dark += c.lightness() < 100;
            white += c == Qt::white;
        }
    }
    EXPECT_GT(dark, 5);
    EXPECT_GT(white, 5);

    // Drawing outside a paint shows at once; a new paint starts the picture anew.
    {
        // A DC taken outside WM_PAINT. The magenta square at 100..109 by 0..9 must show after
        // Settle with no paint in between.
        WINDC dc(painter);
        dc.FillRect(RECT{100, 0, 110, 10}, RGB(255, 0, 255));
    }
    Settle();
    EXPECT_EQ(Pixel(widget, 105, 5), qRgb(255, 0, 255) & 0xFFFFFF);
    int paints = g_paints;
    // Invalidating with erase brings exactly one more paint, whose full Fill covers the magenta.
    InvalidateRect(painter, nullptr, TRUE);
    Settle();
    EXPECT_EQ(g_paints, paints + 1);
    EXPECT_EQ(Pixel(widget, 105, 5), qRgb(255, 255, 224) & 0xFFFFFF);
    EXPECT_TRUE(Widget(d)->grab().save(QString::fromStdString(ShotPath("drawing"))));
    DestroyWindow(d);
    Settle();
}

// The tip window's way with colours: its heading on white, its band in the house colour, the
// dialog itself on a colour of its own; a label nobody answers for keeps the style's colours.
bool g_answerHeading = true;
// The test makes both brushes and the procedure returns them. They are deleted only after the
// dialog is gone.
HBRUSH g_band = nullptr, g_face = nullptr;

INT_PTR ColouringProc(HWND d, UINT msg, WPARAM w, LPARAM l) {
    // The WM_CTLCOLORDLG answer is the brush for the dialog's own background.
    if (msg == WM_CTLCOLORDLG) return reinterpret_cast<INT_PTR>(g_face);
    // For statics: while g_answerHeading is set, the heading gets navy text on white, and kGroup
    // gets the band brush. Any other static returns 0, meaning no answer, which leaves the style's
    // colours.
    if (msg == WM_CTLCOLORSTATIC) {
        int id = GetDlgCtrlID(reinterpret_cast<HWND>(l));
        if (id == kLabel && g_answerHeading) {
            SetBkColor(reinterpret_cast<HDC>(w), RGB(255, 255, 255));
            SetTextColor(reinterpret_cast<HDC>(w), RGB(0, 0, 128));
            return reinterpret_cast<INT_PTR>(GetStockObject(WHITE_BRUSH));
        }
        if (id == kGroup) return reinterpret_cast<INT_PTR>(g_band);
        return 0;
    }
    // Every other message goes to PlainDialogProc.
    return PlainDialogProc(d, msg, w, l);
}

TEST_F(QtDriverTest, ControlsTakeTheColoursTheirDialogAnswers) {
    g_band = CreateSolidBrush(RGB(70, 100, 150));
    g_face = CreateSolidBrush(RGB(230, 230, 250));
    // The ids kLabel, kGroup and kEdit here only name three statics.
    platform::DialogTemplate t =
        Template("Tip", {Control(WC_STATIC, "Did you know...", kLabel, SS_LEFT, 7, 7, 100, 10),
                         Control(WC_STATIC, "", kGroup, SS_LEFT, 7, 20, 20, 40),
                         Control(WC_STATIC, "plain", kEdit, SS_LEFT, 40, 40, 60, 10)});
    t.cx = 120;
    t.cy = 70;
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, ColouringProc, 0);
    ASSERT_TRUE(d);
    ShowWindow(d, SW_SHOW);
    Settle();
    QWidget* heading = Widget(GetDlgItem(d, kLabel));
    QWidget* band = Widget(GetDlgItem(d, kGroup));
    QWidget* plain = Widget(GetDlgItem(d, kEdit));
    // Sampled near the heading's right end, past its text, where only the answered white
    // background shows.
    EXPECT_EQ(Pixel(heading, heading->width() - 2, 1), qRgb(255, 255, 255) & 0xFFFFFF);
    EXPECT_EQ(heading->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    EXPECT_EQ(Pixel(band, 2, 2), qRgb(70, 100, 150) & 0xFFFFFF);
    // The procedure never answers for the plain static, so its widget does not fill its own
    // background.
    EXPECT_FALSE(plain->autoFillBackground());
    // A point 4 pixels right of the band's bottom-right corner, in dialog coordinates, where no
    // control lies, so the dialog's face brush shows.
    QPoint blank = band->geometry().bottomRight() + QPoint(4, 0);
    EXPECT_EQ(Widget(d)->grab().toImage().pixel(blank) & 0xFFFFFF, qRgb(230, 230, 250) & 0xFFFFFF);
    EXPECT_TRUE(Widget(d)->grab().save(QString::fromStdString(ShotPath("colours"))));

    // Once the dialog stops answering, the heading goes back to the style's colours.
    g_answerHeading = false;
    // The repaint asks the dialog again. With no answer this time, the heading loses its fill and
    // its navy text.
    InvalidateRect(GetDlgItem(d, kLabel), nullptr, TRUE);
    Settle();
    EXPECT_FALSE(heading->autoFillBackground());
    EXPECT_NE(heading->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    DestroyWindow(d);
    Settle();
    DeleteObject(g_band);
    DeleteObject(g_face);
}

TEST_F(QtDriverTest, NotificationIconIsATrayIconWhoseClicksReachItsWindow) {
    const UINT kCallback = WM_APP + 5;
    HWND owner =
        CreateWindowEx(0, WC_STATIC, "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    std::vector<LPARAM> clicks;
    {
        // The icon has owner, id 5 and callback message kCallback. Each callback carries wParam 5
        // and the mouse or balloon message in lParam.
        TASKBARICON icon(owner, 5, kCallback);
        // SetIcon and SetTooltip report success as 1.
        EXPECT_EQ(icon.SetIcon(LoadIcon(nullptr, MAKEINTRESOURCE(IDI_QUESTION))), 1);
        EXPECT_EQ(icon.SetTooltip("Halvo Terminal"), 1);
        Settle();
        QSystemTrayIcon* tray = QtDriver().TrayIconOf(owner, 5);
        ASSERT_TRUE(tray);
        EXPECT_EQ(tray->toolTip(), "Halvo Terminal");
        EXPECT_FALSE(tray->icon().isNull());
        // Shown where the desktop has a tray (the offscreen platform has none).
        EXPECT_EQ(tray->isVisible(), QSystemTrayIcon::isSystemTrayAvailable());
        EXPECT_EQ(icon.SetTooltip("Copying"), 1);
        Settle();
        EXPECT_EQ(tray->toolTip(), "Copying");
        // Emitting Qt's signals stands for clicks. Trigger becomes left down and up, Context
        // becomes right down and up, and DoubleClick becomes a double-click followed by left up.
        // messageClicked becomes NIN_BALLOONUSERCLICK.
        for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::DoubleClick})
            Q_EMIT tray->activated(reason);
        Q_EMIT tray->messageClicked();
        MSG msg;
        // The callbacks sit in owner's queue. PeekMessage with PM_REMOVE drains only kCallback
        // messages, in the order they were posted.
        while (PeekMessage(&msg, owner, kCallback, kCallback, PM_REMOVE)) {
            EXPECT_EQ(msg.wParam, 5u);
            clicks.push_back(msg.lParam);
        }
    }
    EXPECT_EQ(clicks, (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP,
                                           WM_LBUTTONDBLCLK, WM_LBUTTONUP, NIN_BALLOONUSERCLICK}));
    Settle();
    EXPECT_EQ(QtDriver().TrayIconOf(owner, 5), nullptr);  // removed with the object
    DestroyWindow(owner);
}

bool HaveTool(const char* tool) {
    // "command -v" exits 0 only when the shell finds the tool, and its output is discarded.
    // std::system's status is 0 only for that exit.
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string Read(const std::string& path) {
    // A file that cannot be opened yields an empty string, which is what a child that wrote
    // nothing gives RunUnderXvfb.
    std::ifstream in(path);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// ---- Printing under the Qt driver

std::string g_qtPdf;

std::optional<platform::PrintChoice> QtPdfPrinter(const platform::PrintRequest&) {
    // Instead of asking, this question hands back an A4 PDF printer at high resolution that writes
    // to g_qtPdf. The QPrinter moves into the device made by OpenQtPrintDevice, and choice.printer
    // names the file.
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(QString::fromStdString(g_qtPdf));
    printer->setPageSize(QPageSize(QPageSize::A4));
    platform::PrintChoice choice;
    choice.printer = g_qtPdf;
    choice.device = winsys::qt::OpenQtPrintDevice(std::move(printer));
    return choice;
}

TEST_F(QtDriverTest, NobodyAtTheScreenMeansThePdfFile) {
    // rfind from position 0 is a "starts with" check on "PDF file ".
    std::optional<platform::PrintChoice> choice = platform::AskPrinter({});
    ASSERT_TRUE(choice);
    EXPECT_EQ(choice->description.rfind("PDF file ", 0), 0u) << choice->description;
}

TEST_F(QtDriverTest, QtPrinterPrintsInAFixedPitchFaceEvenWithoutTheAskedOne) {
    // The test is skipped unless both poppler tools are on the PATH.
    if (!HaveTool("pdffonts") || !HaveTool("pdftotext"))
        GTEST_SKIP() << "poppler-utils is missing (./run deps)";
    g_qtPdf = ::testing::TempDir() + "/qt_printer.pdf";
    // The PDF question stands in for the dialog during this test. previous is put back before the
    // PDF is examined, so later tests see the earlier question.
    platform::PrintQuestion previous = platform::SetPrintQuestion(QtPdfPrinter);
    std::string text;
    // The text is 80 lines, "Row 1" to "Row 80", each ended by CR LF. PrintOrderText must return
    // 1.
    for (int i = 1; i <= 80; ++i) text += "Row " + std::to_string(i) + "\r\n";
    EXPECT_EQ(PrintOrderText(nullptr, text.c_str()), 1);
    {
        auto device = std::move(QtPdfPrinter({})->device);
        // A second device is asked for a face that does not exist. SetFont returns the face it
        // used, and equal advances for 'i' and 'W' show that face is fixed-pitch.
        std::string face = device->SetFont("No Such Face At All", 50, 400, false);
        QFontMetrics metrics{QFont(QString::fromStdString(face))};
        EXPECT_EQ(metrics.horizontalAdvance('i'), metrics.horizontalAdvance('W')) << face;
    }
    platform::SetPrintQuestion(previous);
    // pdffonts lists the PDF's fonts. A name containing "Mono" or "Courier" counts as the
    // fixed-pitch face.
    const std::string fonts = testing_support::CommandOutput("pdffonts '" + g_qtPdf + "'");
    EXPECT_TRUE(fonts.find("Mono") != std::string::npos || fonts.find("Courier") != std::string::npos)
        << fonts;
    // pdftotext writes the laid-out text to standard output ("-"). The first and last rows must be
    // there, and row 59 must come before row 60.
    const std::string layout = testing_support::CommandOutput("pdftotext -layout '" + g_qtPdf + "' -");
    EXPECT_NE(layout.find("Row 1"), std::string::npos);
    EXPECT_NE(layout.find("Row 80"), std::string::npos);
    EXPECT_LT(layout.find("Row 59"), layout.find("Row 60"));
}

// ---- Under a real X server

// The child's part: a modal dialog, whose own loop gives Qt its turns, while xdotool (on another
// thread) gives it real input at the points its widgets were put.
std::string g_script;
// The thread that runs the xdotool script. It is joined once the modal loop has returned.
std::thread g_person;

INT_PTR ModalDrivenProc(HWND d, UINT msg, WPARAM w, LPARAM l) {
    // At WM_INITDIALOG the list is filled and the title is set to "Driven", which the script waits
    // for by exact name.
    if (msg == WM_INITDIALOG) {
        for (const char* entry : {"one", "two", "three"})
            SendDlgItemMessage(d, kList, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry));
        QWidget* widget = QtDriver().WidgetOf(d);
        widget->setWindowTitle("Driven");
        auto* list = static_cast<QListWidget*>(QtDriver().WidgetOf(GetDlgItem(d, kList)));
        // Events are handled first, so the widgets have their final geometry before any point is
        // read.
        QtDriver().ProcessEvents();
        // All three points are in the dialog widget's coordinates: check and field from their
        // geometry in the parent, and the list entry mapped from the viewport. mousemove --window
        // takes coordinates relative to that window.
        QPoint check = QtDriver().WidgetOf(GetDlgItem(d, kCheck))->geometry().center();
        QPoint entry = list->viewport()->mapTo(widget, list->visualItemRect(list->item(1)).center());
        QPoint field = QtDriver().WidgetOf(GetDlgItem(d, kEdit))->geometry().center();
        std::string window = std::to_string(widget->winId());
        // The steps are joined by &&, so a failed step ends the run. The sleeps give the modal
        // loop time to handle each input before the next.
        std::string script =
            "xdotool search --sync --name '^Driven$' >/dev/null && sleep 0.3 && xdotool windowfocus --sync " +
            window;
        for (QPoint p : {check, entry, field})
            script += " && xdotool mousemove --window " + window + " " + std::to_string(p.x()) + " " +
                      std::to_string(p.y()) + " click 1 && sleep 0.3";
        script += " && xdotool type --delay 100 ab && sleep 0.3 && xdotool key Return";
        // std::system blocks until the script ends, so the script runs on its own thread while the
        // dialog's loop goes on.
        g_person = std::thread([script] { std::system(script.c_str()); });
        // The recorder is cleared after set-up, so the output holds only the commands the input
        // caused.
        TheRecorder().Clear();
    }
    return RecordingDialogProc(d, msg, w, l);
}

TEST(QtUnderX, DISABLED_ChildDrivenByXdotool) {
    // DISABLED_ keeps this test out of normal runs. The parent starts it with
    // --gtest_also_run_disabled_tests and a filter, and names the output file in kChildOutput.
    const char* out = std::getenv(kChildOutput);
    ASSERT_TRUE(out);
    // Set before this process's first QtDriver() call, so Qt uses its xcb platform on the DISPLAY
    // the parent gave.
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    QtDriver();
    platform::DialogTemplate t = Driven();
    automation::Session someone(20000);  // the person is there; the dialog waits for them
    // The lambda captures nothing, so it converts to the plain function pointer that
    // DialogBoxIndirectParam takes.
    INT_PTR result = DialogBoxIndirectParam(
        nullptr, &t, nullptr,
        [](HWND d, UINT msg, WPARAM w, LPARAM l) -> INT_PTR { return ModalDrivenProc(d, msg, w, l); }, 0);
    if (g_person.joinable()) g_person.join();
    EXPECT_EQ(result, IDOK);
    std::ofstream file(out);
    // Written one per line in Commands' "id:code" format, so the parent can compare line lists
    // directly.
    for (const Seen& s : TheRecorder().Of(nullptr, {WM_COMMAND}))
        file << LOWORD(s.wParam) << ":" << HIWORD(s.wParam) << std::endl;
}

// Runs one of the child tests in a process of its own on a fresh Xvfb display; what the child
// wrote comes back (empty with a failure when the run failed).
std::string RunUnderXvfb(const std::string& childTest) {
    testing_support::XvfbServer server;
    // An empty display name means the server did not start.
    if (server.Display().empty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return "";
    }
    const std::string& name = server.Display();
    std::string out = ::testing::TempDir() + "/" + childTest + ".txt";
    // Any old output is removed, so a child that writes nothing cannot pass with an earlier run's
    // file.
    std::remove(out.c_str());
    char self[4096] = {};
    // readlink adds no terminating zero. The zeroed buffer and the size minus one keep the path
    // terminated.
    EXPECT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The child is this same test binary, given DISPLAY and the output path in its environment and
    // filtered to one disabled test. Its stdout and stderr go to a .log file, which is shown if
    // the child fails.
    std::string command = "DISPLAY=" + name + " " + kChildOutput + "='" + out + "' '" + self +
                          "' --gtest_also_run_disabled_tests --gtest_filter=QtUnderX." + childTest + " > '" +
                          out + ".log' 2>&1";
    int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << Read(out + ".log");
    // A zero status means the child exited with 0. Only then is its output returned.
    return status == 0 ? Read(out) : "";
}

bool HaveXTools() {
    return HaveTool("Xvfb") && HaveTool("xdotool");
}
const char* const kNoXTools = "Xvfb or xdotool is missing (Debian xvfb, xdotool; ./run deps installs them)";

TEST_F(QtDriverTest, RealXServerInputGivesTheSameMessagesAsAutomation) {
    if (!HaveXTools()) GTEST_SKIP() << kNoXTools;
    std::vector<std::string> seen;
    // The child's lines must equal the command strings the offscreen automation run produces.
    std::istringstream lines(RunUnderXvfb("DISABLED_ChildDrivenByXdotool"));
    for (std::string line; std::getline(lines, line);) seen.push_back(line);
    EXPECT_EQ(seen, AutomationRun());
}

// The child's part: Qt's print dialog before a person, who presses Escape.
TEST(QtUnderX, DISABLED_ChildCancelsThePrintDialog) {
    const char* out = std::getenv(kChildOutput);
    ASSERT_TRUE(out);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    // Under a real X server the driver must say a person can see the screen, unlike the offscreen
    // case in ChosenByName.
    ASSERT_TRUE(QtDriver().CanShowToPerson());
    std::thread person([] {
        // xdotool waits for a visible window whose name matches "Print", focuses it and sends
        // Escape.
        std::system("xdotool search --sync --onlyvisible --name 'Print' windowfocus --sync key Escape");
    });
    halvo::AssertCounter reports;  // printing without a printer is reported, never asked about
    PRINTER printer;
    // The dialog's return value and Print's result afterwards are written for the parent, which
    // expects 0 for both.
    int chosen = printer.PrinterDialog(nullptr, nullptr, nullptr, 0, 1, 0, 0);
    person.join();
    std::ofstream file(out);
    file << "chosen " << chosen << "\n"
         << "print " << printer.Print("nothing") << std::endl;
}

TEST_F(QtDriverTest, CancelledPrintDialogPrintsNothing) {
    if (!HaveXTools()) GTEST_SKIP() << kNoXTools;
    EXPECT_EQ(RunUnderXvfb("DISABLED_ChildCancelsThePrintDialog"), "chosen 0\nprint 0\n");
}

// The child's part: Qt's own menu, colour and font choosers before a person, and a window the
// person moves and resizes through the X server.
std::vector<std::thread> g_people;

// After a moment (the question is up and Qt's loop runs), what the person does.
void Then(std::function<std::string()> person) {
    // The timer fires inside the modal loop of the call that follows Then. person() runs there, on
    // the GUI thread, so it can inspect Qt's widgets. Its shell command runs on a thread of its
    // own so that the loop keeps going.
    QTimer::singleShot(500, [person] {
        std::string command = person();
        g_people.emplace_back([command] { std::system(command.c_str()); });
    });
}

// The person's input so far has all arrived.
void PeopleDone() {
    // Joined before the next question, so one step's input cannot reach the next chooser.
    for (std::thread& person : g_people) person.join();
    g_people.clear();
}

// A click on a button of the chooser titled so, once it is on the screen.
std::string ClickButton(QDialog* chooser, const char* title, QDialogButtonBox::StandardButton which) {
    // A missing chooser or button gives "false", a command that fails and clicks nothing.
    auto* buttons = chooser ? chooser->findChild<QDialogButtonBox*>() : nullptr;
    QPushButton* button = buttons ? buttons->button(which) : nullptr;
    if (!button) return "false";
    // mapToGlobal gives screen coordinates, which is what mousemove takes without --window. The
    // anchored name makes xdotool wait until the chooser's window is visible.
    QPoint at = button->mapToGlobal(button->rect().center());
    return std::string("xdotool search --sync --onlyvisible --name '^") + title +
           "$' >/dev/null && sleep 0.5 && xdotool mousemove " + std::to_string(at.x()) + " " +
           std::to_string(at.y()) + " click 1";
}

// The font the chooser reports after setCurrentFont. The child compares it with what
// ChooseFontRecord hands back.
QFont g_pickedFont;

TEST(QtUnderX, DISABLED_ChildAnswersQtsOwnQuestions) {
    const char* out = std::getenv(kChildOutput);
    ASSERT_TRUE(out);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    ASSERT_TRUE(QtDriver().CanShowToPerson());
    std::ofstream file(out);

    platform::DialogTemplate t =
        Template("Placed", {Control(WC_STATIC, "moved by a person", kLabel, SS_LEFT)});
    // A shown modeless dialog owns the menu and choosers below.
    HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, RecordingDialogProc, 0);
    ASSERT_TRUE(d);
    ShowWindow(d, SW_SHOW);
    Settle();

    // A menu: the person clicks its second command.
    MENU menu;
    // Index -1 appends, so the actions are First (0), the separator (1) and Second (2).
    // actions().value(2) is therefore Second, and Popup returns its id, 32.
    menu.InsertItem(-1, 31, "&First");
    menu.InsertSeparator(-1);
    menu.InsertItem(-1, 32, "&Second");
    Then([] {
        auto* popup = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // When no popup is up, "true" is returned and nothing is clicked.
        if (!popup) return std::string("true");
        QAction* second = popup->actions().value(2);
        QPoint at = popup->mapToGlobal(popup->actionGeometry(second).center());
        return "xdotool mousemove " + std::to_string(at.x()) + " " + std::to_string(at.y()) + " click 1";
    });
    file << "menu " << menu.Popup(d, 40, 40) << std::endl;
    PeopleDone();

    // The colour chooser: the person picks a colour and presses Enter; then cancels a second one.
    Then([] {
        auto* chooser = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        // The colour is set directly, then OK is clicked through the X server.
        if (chooser) chooser->setCurrentColor(QColor(10, 200, 30));
        return ClickButton(chooser, "Color", QDialogButtonBox::Ok);
    });
    COLORREF colour = 0;
    bool chosen = halvo::ui::ChooseColour(d, RGB(1, 2, 3), &colour);
    // A COLORREF holds red, green and blue from the low byte up, so the picked colour is written
    // as "10 200 30".
    file << "colour " << chosen << " " << (colour & 0xFF) << " " << ((colour >> 8) & 0xFF) << " "
         << ((colour >> 16) & 0xFF) << std::endl;
    PeopleDone();
    Then([] {
        // The second chooser is answered with Cancel, so ChooseColour returns false and 0 is
        // written.
        return ClickButton(qobject_cast<QDialog*>(QApplication::activeModalWidget()), "Color",
                           QDialogButtonBox::Cancel);
    });
    file << "cancelled " << halvo::ui::ChooseColour(d, RGB(1, 2, 3), &colour) << std::endl;
    PeopleDone();

    // The font chooser: a bold 14-point font of the system's family, as the dialog has it; the OK
    // button is found once the dialog has laid itself out for the new font.
    Then([] {
        // With no font chooser up, the callback schedules nothing and returns a failing command.
        auto* chooser = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        if (!chooser) return std::string("false");
        QFont font = QApplication::font();
        font.setPointSize(14);
        font.setBold(true);
        chooser->setCurrentFont(font);
        // The reference is what the chooser reports after setCurrentFont, not the font built
        // above.
        g_pickedFont = chooser->currentFont();
        // A nested Then: the OK click is scheduled 500 ms later, from inside this callback.
        Then([chooser] { return ClickButton(chooser, "Font", QDialogButtonBox::Ok); });
        return std::string("true");
    });
    LOGFONT font;
    // Only the face name and height are filled in before the call.
    std::strcpy(font.lfFaceName, "MS Shell Dlg");
    font.lfHeight = -11;
    chosen = halvo::ui::ChooseFontRecord(d, &font);
    PeopleDone();
    // The parent expects "font 1 1 -19 1". That is: chosen, the same family name, lfHeight -19 for
    // the 14-point pick, and a weight matching the bold choice.
    file << "font " << chosen << " " << (g_pickedFont.family().toStdString() == font.lfFaceName) << " "
         << font.lfHeight << " " << (font.lfWeight == (g_pickedFont.bold() ? FW_BOLD : FW_NORMAL))
         << std::endl;
    // After the modal choosers the owner must be enabled again.
    file << "owner enabled " << (IsWindowEnabled(d) != 0) << std::endl;

    // The person moves and resizes the window through the X server; the model follows.
    TheRecorder().Clear();
    // The X window id of the dialog's widget, which xdotool needs.
    std::string window = std::to_string(QtDriver().WidgetOf(d)->winId());
    // Move and resize run on a thread kept in g_people, and PeopleDone joins it after the polling.
    g_people.emplace_back([window] {
        std::system(("xdotool windowmove --sync " + window + " 300 200 && xdotool windowsize --sync " +
                     window + " 400 250")
                        .c_str());
    });
    RECT rect{};
    // Polls up to 500 times, settling and sleeping 10 ms each time, until the model has left 300,
    // width 400 and height 250. The rect is written either way, so a timeout shows as a wrong
    // "place" line.
    for (int i = 0; i < 500; ++i) {
        Settle();
        GetWindowRect(d, &rect);
        if (rect.left == 300 && rect.right - rect.left == 400 && rect.bottom - rect.top == 250) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    PeopleDone();
    file << "place " << rect.left << " " << rect.top << " " << rect.right - rect.left << " "
         << rect.bottom - rect.top << std::endl;
    // Checks that WM_MOVE and WM_SIZE reached the dialog, not only that its rectangle changed.
    file << "heard " << !TheRecorder().Of(d, {WM_MOVE}).empty() << " "
         << !TheRecorder().Of(d, {WM_SIZE}).empty() << std::endl;
    DestroyWindow(d);
}

TEST_F(QtDriverTest, APersonAnswersQtsOwnMenuAndChoosersAndMovesWindows) {
    if (!HaveXTools()) GTEST_SKIP() << kNoXTools;
    // The child writes one line per step, in order, and each step's result must match here.
    EXPECT_EQ(RunUnderXvfb("DISABLED_ChildAnswersQtsOwnQuestions"),
              "menu 32\n"
              "colour 1 10 200 30\n"
              "cancelled 0\n"
              "font 1 1 -19 1\n"
              "owner enabled 1\n"
              "place 300 200 400 250\n"
              "heard 1 1\n");
}

// Qt takes the whole C locale from the environment when it starts. Numbers the program writes and
// reads as text (a PDF's coordinates, a version read as a decimal number) keep their point under a
// desktop whose locale writes a decimal comma.
TEST(QtLocale, DISABLED_ChildKeepsThePointInNumbers) {
    // QtDriver() runs first, so Qt has started under the child's LC_ALL before the numbers are
    // written and read.
    QtDriver();
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    // Under a decimal-comma locale, formatting would give a comma and strtod would stop at the
    // point. Both checks need the point.
    EXPECT_STREQ(text, "1.50");
    EXPECT_DOUBLE_EQ(std::strtod("4.9", nullptr), 4.9);
}

TEST(QtLocale, NumbersKeepThePointUnderAGermanDesktop) {
    // getpid keeps runs that happen at the same time in separate folders.
    const std::string folder = ::testing::TempDir() + "/halvo-locales-" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    // localedef -c builds de_DE UTF-8 into the folder even when warnings occur. LOCPATH then
    // points the child's C library at that folder.
    const std::string build = "localedef -c -i de_DE -f UTF-8 '" + folder + "/de_DE.UTF-8' > /dev/null 2>&1";
    if (std::system(build.c_str()) != 0 ||
        !QFileInfo::exists(QString::fromStdString(folder + "/de_DE.UTF-8"))) {
        // The folder is removed before skipping, so a failed build leaves nothing behind.
        std::filesystem::remove_all(folder);
        GTEST_SKIP() << "localedef cannot build de_DE here (Debian locales)";
    }
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const std::string log = folder + "/child.log";
    // The child is this same binary under LC_ALL=de_DE.UTF-8, filtered to the disabled locale
    // test. Its output goes to child.log, which is shown if it fails.
    const std::string command = "LOCPATH='" + folder + "' LC_ALL=de_DE.UTF-8 '" + self +
                                "' --gtest_also_run_disabled_tests "
                                "--gtest_filter=QtLocale.DISABLED_ChildKeepsThePointInNumbers > '" +
                                log + "' 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << Read(log);
    // The folder is removed whether the child passed or failed.
    std::filesystem::remove_all(folder);
}

}  // namespace
