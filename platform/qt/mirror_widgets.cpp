// Widgets per window class and their refresh from the model.

#include "platform/qt/mirror_widgets.h"

#include <strings.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/qt/canvas.h"
#include "platform/resources.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/gdi.h"
#include "platform/winsys/message_queue.h"
#include "platform/winsys/window.h"

namespace winsys::qt {
namespace {

// Name of the dynamic property holding the model's window handle. MakeMirror writes it and
// HandleOf reads it.
const char* const kHandleProperty = "halvo_hwnd";

bool Is(const std::string& cls, const char* name) {
    return strcasecmp(cls.c_str(), name) == 0;
}

// The refreshers send messages to a window only when it belongs to the calling thread. Otherwise
// they use what automation reports.
bool OnOwnThread(HWND hwnd) {
    return GetWindowThreadProcessId(hwnd, nullptr) == GetCurrentThreadId();
}

DWORD StyleOf(HWND hwnd) {
    return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
}

QStringList ToList(const std::vector<std::string>& items) {
    QStringList list;
    for (const std::string& item : items) list << QString::fromStdString(item);
    return list;
}

// Chosen from the button's type bits. Both three-state kinds get a tristate check box, and every
// unlisted type becomes a push button.
QWidget* MakeButton(DWORD style, QWidget* parent) {
    switch (style & BS_TYPEMASK) {
        case BS_CHECKBOX:
        case BS_AUTOCHECKBOX:
        case BS_3STATE:
        case BS_AUTO3STATE: {
            auto* box = new QCheckBox(parent);
            DWORD kind = style & BS_TYPEMASK;
            box->setTristate(kind == BS_3STATE || kind == BS_AUTO3STATE);
            return box;
        }
        case BS_RADIOBUTTON:
        case BS_AUTORADIOBUTTON: {
            auto* radio = new QRadioButton(parent);
            radio->setAutoExclusive(false);  // the model checks and unchecks the group
            return radio;
        }
        case BS_GROUPBOX:
            return new QGroupBox(parent);
        default:
            return new QPushButton(parent);
    }
}

QWidget* MakeStatic(DWORD style, QWidget* parent) {
    DWORD kind = style & SS_TYPEMASK;
    // Etched and framed kinds become a sunken QFrame: a horizontal line, a vertical line, or a box
    // for all the other frame kinds.
    if (kind == SS_ETCHEDHORZ || kind == SS_ETCHEDVERT || kind == SS_ETCHEDFRAME || kind == SS_BLACKFRAME ||
        kind == SS_GRAYFRAME || kind == SS_WHITEFRAME) {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(kind == SS_ETCHEDHORZ   ? QFrame::HLine
                             : kind == SS_ETCHEDVERT ? QFrame::VLine
                                                     : QFrame::Box);
        frame->setFrameShadow(QFrame::Sunken);
        return frame;
    }
    auto* label = new QLabel(parent);
    label->setAlignment((kind == SS_CENTER  ? Qt::AlignHCenter
                         : kind == SS_RIGHT ? Qt::AlignRight
                                            : Qt::AlignLeft) |
                        Qt::AlignTop);
    // Filled rectangle kinds show as a label that paints its Window colour: black, gray or white.
    if (kind == SS_BLACKRECT || kind == SS_GRAYRECT || kind == SS_WHITERECT) {
        label->setAutoFillBackground(true);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, kind == SS_BLACKRECT  ? Qt::black
                                           : kind == SS_GRAYRECT ? Qt::gray
                                                                 : Qt::white);
        label->setPalette(palette);
    }
    if (style & SS_SUNKEN) label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    return label;
}

QWidget* MakeTabControl(QWidget* parent) {
    // The pages are windows of their own, placed over the tab control by the model.
    return new QTabWidget(parent);
}

QWidget* MakeStatusBar(QWidget* parent) {
    auto* bar = new QStatusBar(parent);
    // The size grip is off, since the model does not resize the bar's window from it.
    bar->setSizeGripEnabled(false);
    return bar;
}

QWidget* MakeChild(const WindowInfo& info, QWidget* parent) {
    const std::string& cls = info.className;
    DWORD style = info.style;
    // Class names are compared without case. Any class not listed here, including dialogs used as
    // child windows, falls through to a Canvas.
    if (Is(cls, WC_BUTTON)) return MakeButton(style, parent);
    if (Is(cls, WC_EDIT)) {
        if (style & ES_MULTILINE) return new QPlainTextEdit(parent);
        auto* edit = new QLineEdit(parent);
        if (style & ES_PASSWORD) edit->setEchoMode(QLineEdit::Password);
        edit->setAlignment(style & ES_RIGHT    ? Qt::AlignRight
                           : style & ES_CENTER ? Qt::AlignHCenter
                                               : Qt::AlignLeft);
        return edit;
    }
    if (Is(cls, WC_STATIC)) return MakeStatic(style, parent);
    if (Is(cls, WC_LISTBOX)) {
        auto* list = new QListWidget(parent);
        // Multiple and extended selection both map to Qt's MultiSelection. Every other list box is
        // single-selection.
        list->setSelectionMode(style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)
                                   ? QAbstractItemView::MultiSelection
                                   : QAbstractItemView::SingleSelection);
        return list;
    }
    if (Is(cls, WC_COMBOBOX)) {
        auto* combo = new QComboBox(parent);
        // The combo is editable for every combo type except a drop-down list.
        combo->setEditable((style & 3) != CBS_DROPDOWNLIST);
        return combo;
    }
    if (Is(cls, WC_SCROLLBAR))
        return new QScrollBar(style & SBS_VERT ? Qt::Vertical : Qt::Horizontal, parent);
    if (Is(cls, PROGRESS_CLASS)) {
        auto* bar = new QProgressBar(parent);
        bar->setTextVisible(false);
        bar->setOrientation(style & PBS_VERTICAL ? Qt::Vertical : Qt::Horizontal);
        return bar;
    }
    if (Is(cls, UPDOWN_CLASS)) {
        auto* spin = new QSpinBox(parent);
        spin->setFrame(false);
        return spin;
    }
    if (Is(cls, WC_TREEVIEW)) {
        auto* tree = new QTreeWidget(parent);
        tree->setHeaderHidden(true);
        tree->setRootIsDecorated(style & TVS_LINESATROOT);
        return tree;
    }
    if (Is(cls, WC_LISTVIEW)) {
        // A list view is shown as a flat QTreeWidget. With no root decoration each row sits at top
        // level, and its header follows LVS_NOCOLUMNHEADER.
        auto* view = new QTreeWidget(parent);
        view->setRootIsDecorated(false);
        view->setHeaderHidden(style & LVS_NOCOLUMNHEADER);
        return view;
    }
    if (Is(cls, WC_TABCONTROL)) return MakeTabControl(parent);
    if (Is(cls, STATUSCLASSNAME)) return MakeStatusBar(parent);
    // Dialogs inside dialogs (tab pages, property-sheet pages) and the application's own classes.
    return new Canvas(parent);
}

void RefreshItems(QListWidget* list, HWND hwnd) {
    QStringList items = ToList(automation::Items(hwnd));
    // The items are rebuilt only when a text differs. An unchanged list is left as it is and only
    // has its selection reapplied.
    bool same = list->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i) same = list->item(i)->text() == items[i];
    if (!same) {
        list->clear();
        list->addItems(items);
    }
    list->clearSelection();
    std::vector<int> selection = automation::Selection(hwnd);
    for (int index : selection) {
        if (QListWidgetItem* item = list->item(index)) item->setSelected(true);
    }
    // NoUpdate moves the current row to the first selected index without changing the selection
    // just applied.
    if (!selection.empty()) list->setCurrentRow(selection.front(), QItemSelectionModel::NoUpdate);
}

void RefreshCombo(QComboBox* combo, HWND hwnd) {
    QStringList items = ToList(automation::Items(hwnd));
    bool same = combo->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i) same = combo->itemText(i) == items[i];
    if (!same) {
        combo->clear();
        combo->addItems(items);
    }
    std::vector<int> selection = automation::Selection(hwnd);
    // An empty model selection sets index -1, which shows no current item.
    combo->setCurrentIndex(selection.empty() ? -1 : selection.front());
    if (combo->isEditable()) combo->setEditText(QString::fromStdString(automation::Text(hwnd)));
    // The model's drop-down state is copied to Qt's popup. This happens only for windows of this
    // thread and only while the combo is shown.
    if (OnOwnThread(hwnd) && combo->isVisible()) {
        bool dropped = SendMessage(hwnd, CB_GETDROPPEDSTATE, 0, 0) != 0;
        if (dropped && !combo->view()->isVisible()) combo->showPopup();
        if (!dropped && combo->view()->isVisible()) combo->hidePopup();
    }
}

// The tree is rebuilt from scratch on each refresh. Item paths use "/" between levels, and
// selection indices refer to positions in that path order.
void RefreshTree(QTreeWidget* tree, HWND hwnd) {
    std::vector<std::string> paths = automation::Items(hwnd);
    std::vector<int> selection = automation::Selection(hwnd);
    tree->clear();
    std::map<std::string, QTreeWidgetItem*> made;
    std::vector<QTreeWidgetItem*> inOrder;
    for (const std::string& path : paths) {
        std::size_t slash = path.rfind('/');
        // The parent is found by the path before the last slash. Given "Root" and then
        // "Root/Leaf", "Leaf" goes under "Root". If the prefix was never made, operator[] yields
        // nullptr and the item becomes top-level.
        QTreeWidgetItem* parent = slash == std::string::npos ? nullptr : made[path.substr(0, slash)];
        QString name = QString::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1));
        auto* item =
            parent ? new QTreeWidgetItem(parent, QStringList{name}) : new QTreeWidgetItem(tree, {name});
        made[path] = item;
        inOrder.push_back(item);
    }
    tree->expandAll();
    for (int index : selection) {
        if (index >= 0 && static_cast<std::size_t>(index) < inOrder.size()) inOrder[index]->setSelected(true);
    }
}

void RefreshListView(QTreeWidget* view, HWND hwnd) {
    std::vector<std::string> rows = automation::Items(hwnd);
    int columns = 1;
    if (OnOwnThread(hwnd)) {
        QStringList headers;
        // Columns are read until LVM_GETCOLUMN fails. Each one gives a header text and a width in
        // model pixels.
        for (int c = 0;; ++c) {
            char text[256] = {};
            LVCOLUMN column;
            column.mask = LVCF_TEXT | LVCF_WIDTH;
            column.pszText = text;
            column.cchTextMax = sizeof text;
            if (!SendMessage(hwnd, LVM_GETCOLUMN, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&column)))
                break;
            headers << QString::fromUtf8(text);
            view->setColumnWidth(c, column.cx);
        }
        if (!headers.isEmpty()) {
            view->setHeaderLabels(headers);
            columns = headers.size();
        }
    }
    view->clear();
    for (const std::string& row : rows) {
        QStringList cells = QString::fromStdString(row).split('\t');
        // The column count is the larger of the header count and the widest row. Two headers and a
        // row "a\tb\tc" give 3 columns.
        columns = std::max<int>(columns, static_cast<int>(cells.size()));
        new QTreeWidgetItem(view, cells);
    }
    view->setColumnCount(columns);
    for (int index : automation::Selection(hwnd)) {
        if (QTreeWidgetItem* item = view->topLevelItem(index)) item->setSelected(true);
    }
}

void RefreshTabs(QTabWidget* tabs, HWND hwnd) {
    QStringList texts = ToList(automation::Items(hwnd));
    while (tabs->count() > texts.size()) delete tabs->widget(tabs->count() - 1);
    for (int i = 0; i < texts.size(); ++i) {
        if (i < tabs->count())
            tabs->setTabText(i, LabelText(texts[i].toStdString()));
        else
            tabs->addTab(new QWidget, LabelText(texts[i].toStdString()));
    }
    std::vector<int> selection = automation::Selection(hwnd);
    if (!selection.empty()) tabs->setCurrentIndex(selection.front());
}

void RefreshStatusBar(QStatusBar* bar, HWND hwnd) {
    QStringList parts = ToList(automation::Items(hwnd));
    QList<QLabel*> labels = bar->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    // Labels are only ever added, never removed. Parts the model no longer has leave their label
    // blank instead.
    for (int i = static_cast<int>(labels.size()); i < parts.size(); ++i) {
        auto* label = new QLabel(bar);
        bar->addWidget(label, 1);
        labels << label;
    }
    for (int i = 0; i < labels.size(); ++i) labels[i]->setText(i < parts.size() ? parts[i] : QString());
}

void RefreshRange(QWidget* widget, HWND hwnd, const std::string& cls) {
    int value = automation::Value(hwnd);
    if (auto* bar = qobject_cast<QProgressBar*>(widget)) {
        if (OnOwnThread(hwnd)) {
            // PBM_GETRANGE with TRUE returns the low limit and with FALSE the high one.
            bar->setRange(static_cast<int>(SendMessage(hwnd, PBM_GETRANGE, TRUE, 0)),
                          static_cast<int>(SendMessage(hwnd, PBM_GETRANGE, FALSE, 0)));
        }
        bar->setValue(value);
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        if (OnOwnThread(hwnd)) {
            int low = 0, high = 0;
            SendMessage(hwnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&low),
                        reinterpret_cast<LPARAM>(&high));
            // An up-down range may have its limits in either order. They are sorted before being
            // passed to the spin box.
            spin->setRange(std::min(low, high), std::max(low, high));
        }
        spin->setValue(value);
    } else if (auto* scroll = qobject_cast<QScrollBar*>(widget)) {
        // The range is read only from real scroll bar windows. Any other widget keeps its range
        // and just takes the value.
        if (OnOwnThread(hwnd) && Is(cls, WC_SCROLLBAR)) {
            int low = 0, high = 0;
            SendMessage(hwnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(&low), reinterpret_cast<LPARAM>(&high));
            scroll->setRange(low, high);
        }
        scroll->setValue(value);
    }
}

// The window's font (WM_GETFONT), or the dialog font.
FontFace FontOfWindow(HWND hwnd) {
    FontFace asked;
    auto font = OnOwnThread(hwnd) ? reinterpret_cast<HGDIOBJ>(SendMessage(hwnd, WM_GETFONT, 0, 0)) : nullptr;
    LOGFONT logical;
    if (font && GetObject(font, sizeof logical, &logical) == static_cast<int>(sizeof logical)) {
        asked.faceName = logical.lfFaceName;
        LONG height = logical.lfHeight < 0 ? -logical.lfHeight : logical.lfHeight;
        // Pixels become points at 72 points per 96 pixels, rounded by adding half of 96. An
        // lfHeight of -13 gives (936 + 48) / 96 = 10.
        if (height) asked.pointSize = static_cast<int>((height * 72 + 48) / 96);
        // A weight of 0 is taken as normal weight.
        asked.weight = logical.lfWeight ? logical.lfWeight : FW_NORMAL;
        asked.italic = logical.lfItalic != 0;
    }
    return asked;
}

// The picture behind an icon or bitmap handle.
QPixmap PictureOf(HANDLE image, QWidget* widget) {
    IMAGESOURCE source;
    if (!image || !GetImageSource(image, &source)) return {};
    // Bitmaps that own their pixels are copied out directly. Every other image is loaded again
    // from its source.
    if (source.ownPixels) {
        // A mapped bitmap: its own pixels, blue, green, red and alpha, as Qt's ARGB32 lies in memory.
        auto* bitmap = static_cast<HBITMAP>(image);
        BITMAP size;
        if (GetObject(bitmap, sizeof size, &size) != static_cast<int>(sizeof size)) return {};
        std::vector<std::uint8_t> bgra(static_cast<std::size_t>(size.bmWidth) * size.bmHeight * 4);
        if (GetBitmapBits(bitmap, static_cast<LONG>(bgra.size()), bgra.data()) !=
            static_cast<LONG>(bgra.size()))
            return {};
        const QImage pixels(bgra.data(), size.bmWidth, size.bmHeight, size.bmWidth * 4,
                            QImage::Format_ARGB32);
        // QImage wraps the vector's memory without copying it. copy() detaches the pixels before
        // the vector is freed at return.
        return QPixmap::fromImage(pixels.copy());
    }
    return PictureOfSource(source, widget);
}

// The colours a control's parent (or a dialog itself) answers WM_CTLCOLOR* with, on the widget:
// the brush as its background, the context's text colour as its text. Without an answer the
// widget keeps (or goes back to) the style's colours.
void ApplyControlColours(HWND hwnd, QWidget* widget, const std::string& cls, DWORD style) {
    if (!OnOwnThread(hwnd)) return;
    UINT msg = 0;
    HWND asked = GetParent(hwnd);
    bool field = false;
    // A dialog asks itself with WM_CTLCOLORDLG. Every other window asks its parent, and only child
    // windows ask at all.
    if (Is(cls, WC_DIALOG)) {
        msg = WM_CTLCOLORDLG, asked = hwnd;
    } else if (!(style & WS_CHILD) || !asked) {
        return;
    } else if (Is(cls, WC_STATIC) || (Is(cls, WC_BUTTON) && (style & BS_TYPEMASK) > BS_DEFPUSHBUTTON)) {
        msg = WM_CTLCOLORSTATIC;
    } else if (Is(cls, WC_EDIT)) {
        // Read-only edits ask with WM_CTLCOLORSTATIC but still colour their field (Base and Text),
        // as list boxes do.
        msg = style & ES_READONLY ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, field = true;
    } else if (Is(cls, WC_LISTBOX)) {
        msg = WM_CTLCOLORLISTBOX, field = true;
    } else {
        return;
    }
    HDC dc = GetDC(hwnd);
    auto brush = reinterpret_cast<HBRUSH>(
        SendMessage(asked, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
    // The handler sets the text colour on the context it was given, so the colour is read back
    // from that context before it is released.
    COLORREF text = GetTextColor(dc);
    ReleaseDC(hwnd, dc);
    COLORREF fill = 0;
    if (!brush || !GetBrushColor(brush, &fill)) {
        // The halvo_coloured property marks a palette set here. Only such a widget is reset to the
        // default palette when the answer stops giving a brush.
        if (widget->property("halvo_coloured").toBool()) {
            widget->setPalette(QPalette());
            widget->setAutoFillBackground(false);
            widget->setProperty("halvo_coloured", false);
        }
        return;
    }
    QPalette palette = widget->palette();
    palette.setColor(field ? QPalette::Base : QPalette::Window, QtColour(fill));
    palette.setColor(field ? QPalette::Text : QPalette::WindowText, QtColour(text));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    widget->setProperty("halvo_coloured", true);
}

}  // namespace

QPixmap PictureOfSource(const IMAGESOURCE& source, QWidget* widget) {
    // Stock icons with no module map to the style's message box pictures. Hand, question,
    // exclamation and asterisk have their own picture, and the other stock ids in the range get
    // the desktop icon.
    if (!source.module && source.type == IMAGE_ICON && source.id >= IDI_APPLICATION &&
        source.id <= IDI_ASTERISK) {
        QStyle::StandardPixmap which = source.id == IDI_HAND          ? QStyle::SP_MessageBoxCritical
                                       : source.id == IDI_QUESTION    ? QStyle::SP_MessageBoxQuestion
                                       : source.id == IDI_EXCLAMATION ? QStyle::SP_MessageBoxWarning
                                       : source.id == IDI_ASTERISK    ? QStyle::SP_MessageBoxInformation
                                                                      : QStyle::SP_DesktopIcon;
        QStyle* style = widget ? widget->style() : QApplication::style();
        int size = style->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, widget);
        return style->standardIcon(which, nullptr, widget).pixmap(size, size);
    }
    platform::ResourceName name =
        source.id ? platform::ResourceName(source.id) : platform::ResourceName(source.name);
    std::optional<platform::ResourceData> data = source.type == IMAGE_BITMAP
                                                     ? platform::LoadBitmapResource(source.module, name)
                                                     : platform::LoadIconResource(source.module, name);
    QPixmap picture;
    if (data)
        picture.loadFromData(reinterpret_cast<const uchar*>(data->bytes.data()),
                             static_cast<uint>(data->bytes.size()));
    return picture;
}

void AskToPaint(HWND hwnd, QWidget* widget) {
    // A paint that invalidates its own window would otherwise paint again without end.
    static thread_local std::vector<HWND> painting;
    // Only Canvas mirrors draw through the model. Native Qt controls paint themselves.
    if (!dynamic_cast<Canvas*>(widget) || !OnOwnThread(hwnd) || !IsWindowVisible(hwnd)) return;
    if (std::find(painting.begin(), painting.end(), hwnd) != painting.end()) return;
    painting.push_back(hwnd);
    SendMessage(hwnd, WM_PAINT, 0, 0);
    painting.erase(std::find(painting.begin(), painting.end(), hwnd));
    // WM_PAINT is sent synchronously to record the drawing, and then update() schedules the Canvas
    // to replay it.
    widget->update();
}

QFont QtFont(const FontFace& asked) {
    // The dialog font of the original platform is a name for "the system's dialog font".
    QFont font = asked.faceName.empty() || asked.faceName == "MS Shell Dlg" ||
                         asked.faceName == "MS Shell Dlg 2" || asked.faceName == "MS Sans Serif" ||
                         asked.faceName == "System"
                     ? QApplication::font()
                     : QFont(QString::fromStdString(asked.faceName));
    // Without a size from the window's font the face is shown at 8 points. Weights from 600 up are
    // shown bold.
    font.setPointSize(asked.pointSize > 0 ? asked.pointSize : 8);
    font.setWeight(asked.weight >= 600 ? QFont::Bold : QFont::Normal);
    font.setItalic(asked.italic);
    return font;
}

QString LabelText(const std::string& text) {
    QString out;
    QString in = QString::fromStdString(text);
    for (int i = 0; i < in.size(); ++i) {
        // An ampersand marks a mnemonic and is dropped. A doubled one keeps a single "&", and a
        // trailing one stays. "Save &As" becomes "Save As", and "A && B" becomes "A & B".
        if (in[i] == '&' && i + 1 < in.size()) ++i;
        out += in[i];
    }
    return out;
}

HWND HandleOf(const QWidget* widget) {
    QVariant handle = widget ? widget->property(kHandleProperty) : QVariant();
    // Gives nullptr for a null widget or one without the handle property, so a widget Qt made
    // itself has no handle.
    return handle.isValid() ? reinterpret_cast<HWND>(handle.value<qulonglong>()) : nullptr;
}

QWidget* MakeMirror(const WindowInfo& info, QWidget* parent) {
    QWidget* widget = nullptr;
    if (info.style & WS_CHILD) {
        widget = MakeChild(info, parent);
    } else {
        // Top-level windows with a caption, and dialogs, get a Qt dialog frame. Any other
        // top-level window is frameless.
        widget = new Canvas(parent, (info.style & WS_CAPTION) || Is(info.className, WC_DIALOG)
                                        ? Qt::Dialog
                                        : Qt::Window | Qt::FramelessWindowHint);
        // A close must not delete the widget. The model decides when the window is destroyed.
        widget->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    widget->setProperty(kHandleProperty,
                        QVariant::fromValue<qulonglong>(reinterpret_cast<qulonglong>(info.hwnd)));
    widget->setObjectName(QString::fromStdString(info.className + "#" + std::to_string(info.id)));
    widget->setFocusPolicy(Qt::NoFocus);
    // Inner widgets such as a combo's field or a spin box's editor also refuse focus. Key routing
    // then follows the model's focus only.
    for (QWidget* inner : widget->findChildren<QWidget*>()) inner->setFocusPolicy(Qt::NoFocus);
    return widget;
}

void RefreshMirror(HWND hwnd, QWidget* widget) {
    if (!widget || !IsWindow(hwnd)) return;
    std::string cls = automation::ClassName(hwnd);
    std::string text = automation::Text(hwnd);
    DWORD style = StyleOf(hwnd);
    // Font, enabled state and colours are reapplied on every refresh from the model's current
    // state.
    widget->setFont(QtFont(FontOfWindow(hwnd)));
    widget->setEnabled(!(style & WS_DISABLED));
    if (widget->isWindow()) {
        widget->setWindowTitle(QString::fromStdString(text));
    } else if (auto* check = qobject_cast<QCheckBox*>(widget)) {
        check->setText(QString::fromStdString(text));
        UINT state = automation::CheckState(hwnd);
        check->setCheckState(state & BST_INDETERMINATE ? Qt::PartiallyChecked
                             : state & BST_CHECKED     ? Qt::Checked
                                                       : Qt::Unchecked);
    } else if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
        radio->setText(QString::fromStdString(text));
        radio->setChecked(automation::CheckState(hwnd) & BST_CHECKED);
    } else if (auto* push = qobject_cast<QPushButton*>(widget)) {
        push->setText(QString::fromStdString(text));
        push->setDefault((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON);
        push->setDown(automation::CheckState(hwnd) & BST_PUSHED);
    } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        group->setTitle(QString::fromStdString(text));
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        // Text is set only when it differs, so a refresh with unchanged text leaves the field's
        // cursor and undo history alone.
        if (line->text() != QString::fromStdString(text)) line->setText(QString::fromStdString(text));
        line->setReadOnly(style & ES_READONLY);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        // The model's CRLF line ends become Qt's LF before comparing, so equal texts are not set
        // again.
        QString shown = QString::fromStdString(text).replace("\r\n", "\n");
        if (plain->toPlainText() != shown) plain->setPlainText(shown);
        plain->setReadOnly(style & ES_READONLY);
    } else if (auto* label = qobject_cast<QLabel*>(widget);
               label && ((style & SS_TYPEMASK) == SS_ICON || (style & SS_TYPEMASK) == SS_BITMAP)) {
        if (OnOwnThread(hwnd)) {
            auto image = reinterpret_cast<HANDLE>(SendMessage(hwnd, STM_GETIMAGE, 0, 0));
            QPixmap picture = PictureOf(image, label);
            label->setPixmap(picture);
            label->setAlignment(Qt::AlignCenter);
        }
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(style & SS_NOPREFIX ? QString::fromStdString(text) : LabelText(text));
        // Wrapping a text the model measured onto one line could push its end out of sight.
        DWORD kind = style & SS_TYPEMASK;
        bool wraps = kind == SS_LEFT || kind == SS_CENTER || kind == SS_RIGHT;
        // Wrapping is on only when the label is at least two font lines tall. With a 13-pixel
        // line, a 20-pixel label stays on one line and a 26-pixel label wraps.
        label->setWordWrap(wraps && label->height() >= 2 * QFontMetrics(label->font()).height());
    } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
        RefreshItems(list, hwnd);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        RefreshCombo(combo, hwnd);
    } else if (auto* tree = qobject_cast<QTreeWidget*>(widget)) {
        if (Is(cls, WC_LISTVIEW))
            RefreshListView(tree, hwnd);
        else
            RefreshTree(tree, hwnd);
    } else if (auto* status = qobject_cast<QStatusBar*>(widget)) {
        RefreshStatusBar(status, hwnd);
    } else if (auto* tabs = qobject_cast<QTabWidget*>(widget)) {
        RefreshTabs(tabs, hwnd);
    } else {
        // Progress bars, spin boxes and scroll bars take their value here. Other widgets, such as
        // a Canvas, get nothing in this step.
        RefreshRange(widget, hwnd, cls);
    }
    ApplyControlColours(hwnd, widget, cls, style);
    // Painting comes last, after the colours, so the model's WM_PAINT sees the current state.
    AskToPaint(hwnd, widget);
}

}  // namespace winsys::qt
