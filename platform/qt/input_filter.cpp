// Mouse, keys and close requests on the widgets, posted to the model as a person's input.

#include "platform/qt/input_filter.h"

#include <strings.h>

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QTabBar>
#include <QTreeWidget>
#include <QWidget>
#include <cstring>

#include "platform/qt/mirror_widgets.h"
#include "platform/qt/qt_display_driver.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/message_queue.h"
#include "platform/winsys/window.h"

namespace winsys::qt {
namespace {

// Compares the model's class name without regard to case, so a window registered as "button"
// matches WC_BUTTON.
bool Is(HWND hwnd, const char* cls) {
    return strcasecmp(automation::ClassName(hwnd).c_str(), cls) == 0;
}

// The widget that shows a window, from the widget an event reached (a viewport, a popup's view,
// a spin box's field, ...).
QWidget* MirrorOf(QObject* object) {
    // Walks up the Qt parent chain from the object the event reached. The first widget carrying a
    // window handle is the mirror. Hitting a top-level widget without one ends the search with
    // nullptr, so the event stays with Qt.
    for (QObject* o = object; o; o = o->parent()) {
        auto* widget = qobject_cast<QWidget*>(o);
        if (widget && HandleOf(widget)) return widget;
        // A window of Qt's own (a print dialog over a program's window) takes its input itself.
        if (widget && widget->isWindow()) return nullptr;
    }
    return nullptr;
}

// A person (through the window manager) moved or resized a top-level window: the model takes its
// new place the way a program's SetWindowPos gives it, so its rectangles stay true.
void FollowPlacement(QWidget* widget) {
    // Runs only for spontaneous moves and resizes of a mirrored top-level window. It is skipped
    // while the window is hidden, while it carries the halvo_closing property, and while the
    // driver cannot show windows to a person.
    HWND hwnd = HandleOf(widget);
    QtDisplayDriver* driver = CurrentQtDriver();
    if (!driver || !driver->CanShowToPerson() || !IsWindow(hwnd) || !widget->isVisible() ||
        widget->property("halvo_closing").toBool())
        return;
    RECT model{};
    GetWindowRect(hwnd, &model);
    QRect now = widget->geometry();
    // Compares Qt's frame geometry with the model's window rectangle. Nothing is sent when both
    // agree, so a placement the model itself set does not come back as a second SetWindowPos.
    bool moved = now.x() != model.left || now.y() != model.top;
    bool sized = now.width() != model.right - model.left || now.height() != model.bottom - model.top;
    if (!moved && !sized) return;
    // Each unchanged half is masked out. A pure move from (10,10) to (40,10) with the same size
    // sends SWP_NOSIZE, so the model keeps its own width and height.
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (moved ? 0 : SWP_NOMOVE) | (sized ? 0 : SWP_NOSIZE);
    SetWindowPos(hwnd, nullptr, now.x(), now.y(), now.width(), now.height(), flags);
}

// Each coordinate is truncated to a WORD. A negative x such as -5 travels as 0xFFFB, the usual
// packing of a signed 16-bit client coordinate.
LPARAM Point(int x, int y) {
    return MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y));
}

// Only Shift and Control have MK_ flags. Alt is not carried in a mouse message's key state.
WPARAM KeysOf(Qt::KeyboardModifiers modifiers) {
    return (modifiers & Qt::ShiftModifier ? MK_SHIFT : 0) |
           (modifiers & Qt::ControlModifier ? MK_CONTROL : 0);
}

// The height of a line in the control's font, as the model measures it.
int LineHeight(HWND hwnd) {
    // Selects the control's WM_GETFONT font into a model device context, so the height matches the
    // model's own layout. When the control answers with no font, the context's default is
    // measured.
    HDC dc = GetDC(hwnd);
    auto font = reinterpret_cast<HGDIOBJ>(SendMessage(hwnd, WM_GETFONT, 0, 0));
    if (font) SelectObject(dc, font);
    TEXTMETRIC metrics;
    GetTextMetrics(dc, &metrics);
    ReleaseDC(hwnd, dc);
    // Clamped to at least 1, so row arithmetic in EntryPoint never collapses every row onto one
    // point.
    return std::max<int>(1, metrics.tmHeight);
}

// Where the model has the entry the person pointed at, in the control's client pixels, as
// automation computes it; false when the point is on no entry. Only reading messages are sent
// here: a change would rebuild the widget under the event being handled.
bool EntryPoint(HWND hwnd, QWidget* mirror, QObject* watched, const QPoint& at, QPoint* out) {
    if (auto* list = qobject_cast<QListWidget*>(mirror)) {
        // An event may reach the list widget itself or its viewport. The point is taken in
        // viewport coordinates either way before indexAt.
        QPoint inView = list->viewport()->mapFrom(mirror, at);
        if (watched == list->viewport()) inView = at;
        int row = list->indexAt(inView).row();
        if (row < 0) return false;
        LRESULT top = SendMessage(hwnd, LB_GETTOPINDEX, 0, 0);
        LRESULT height = std::max<LRESULT>(1, SendMessage(hwnd, LB_GETITEMHEIGHT, 0, 0));
        // A row above the model's top index has no place in the model's client area, so the click
        // is dropped. Example: row 5, top 2, item height 16 gives y = 3*16 + 8 = 56, at x = 2.
        if (row < top) return false;
        *out = QPoint(2, static_cast<int>((row - top) * height + height / 2));
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(mirror)) {
        // The model's combo box is taken as an edit field one line plus 8 pixels tall, with the
        // dropped list starting right below it. With a 13-pixel line the field is 21, and dropped
        // row 2 lands at 21 + 26 + 6 = 53.
        int line = LineHeight(hwnd), field = line + 8;
        if (auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
            view && watched == view->viewport()) {
            int row = view->indexAt(at).row();
            if (row < 0) return false;
            *out = QPoint(2, field + row * line + line / 2);
        } else {
            *out = QPoint(std::max(0, combo->width() - 4), field / 2);
        }
        return true;
    }
    if (Is(hwnd, WC_TABCONTROL)) {
        auto* bar = mirror->findChild<QTabBar*>();
        QWidget* source = qobject_cast<QWidget*>(watched);
        // The point is brought into mirror coordinates and then into the tab bar's. When the bar
        // itself received the event, its own coordinates are used directly.
        QPoint inMirror = source == mirror ? at : source->mapTo(mirror, at);
        int tab = bar ? bar->tabAt(bar->mapFrom(mirror, inMirror)) : -1;
        if (watched == bar) tab = bar->tabAt(at);
        RECT rect{};
        if (tab < 0 ||
            !SendMessage(hwnd, TCM_GETITEMRECT, static_cast<WPARAM>(tab), reinterpret_cast<LPARAM>(&rect)))
            return false;
        *out = QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2);
        return true;
    }
    if (Is(hwnd, WC_TREEVIEW)) {
        auto* tree = qobject_cast<QTreeWidget*>(mirror);
        QPoint inView = watched == tree->viewport() ? at : tree->viewport()->mapFrom(mirror, at);
        QTreeWidgetItem* item = tree->itemAt(inView);
        if (!item) return false;
        QStringList path;
        // Collects the item's texts from root to leaf, for example {"Root", "Folder", "File"}. The
        // walk below then repeats that path in the model.
        for (QTreeWidgetItem* up = item; up; up = up->parent()) path.prepend(up->text(0));
        // The same item in the model, found by its texts from the root down.
        LRESULT found = 0;
        for (int level = 0; level < path.size(); ++level) {
            // Level 0 starts from the model's root item. Each later level starts at the first
            // child of the item matched one level up. Among siblings with equal text, the first
            // one wins.
            LRESULT child = SendMessage(hwnd, TVM_GETNEXTITEM, level == 0 ? TVGN_ROOT : TVGN_CHILD, found);
            for (; child; child = SendMessage(hwnd, TVM_GETNEXTITEM, TVGN_NEXT, child)) {
                char text[512] = {};
                TVITEM query;
                query.mask = TVIF_TEXT | TVIF_HANDLE;
                query.hItem = reinterpret_cast<HTREEITEM>(child);
                query.pszText = text;
                query.cchTextMax = sizeof text;
                if (SendMessage(hwnd, TVM_GETITEM, 0, reinterpret_cast<LPARAM>(&query)) &&
                    path[level] == QString::fromUtf8(text))
                    break;
            }
            if (!child) return false;
            found = child;
        }
        RECT rect{};
        std::memcpy(static_cast<void*>(&rect), &found, sizeof found);  // the item goes in the rectangle
        // With wParam TRUE the model reports the rectangle of the item's text only, so x sits 2
        // pixels inside that text.
        if (!SendMessage(hwnd, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rect))) return false;
        *out = QPoint(rect.left + 2, (rect.top + rect.bottom) / 2);
        return true;
    }
    if (Is(hwnd, WC_LISTVIEW)) {
        auto* view = qobject_cast<QTreeWidget*>(mirror);
        QPoint inView = watched == view->viewport() ? at : view->viewport()->mapFrom(mirror, at);
        int row = view->indexAt(inView).row();
        RECT rect{};
        if (row < 0) return false;
        // Qt's row index is used as the model's item index. This holds because RefreshListView
        // adds one top-level item per model row, in order.
        if (!SendMessage(hwnd, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&rect)))
            return false;
        *out = QPoint(2, (rect.top + rect.bottom) / 2);
        return true;
    }
    // Any other control gets the pointer position itself, mapped into the mirror widget's
    // coordinates.
    QWidget* source = qobject_cast<QWidget*>(watched);
    *out = !source || source == mirror ? at : source->mapTo(mirror, at);
    return true;
}

bool Mouse(QObject* watched, QMouseEvent* event) {
    QWidget* mirror = MirrorOf(watched);
    HWND hwnd = HandleOf(mirror);
    if (!hwnd) return false;
    QWidget* source = qobject_cast<QWidget*>(watched);
    // pressedAt and pressedOn persist across events. A release is posted at the point and on the
    // window of the press that started it, whatever lies under the pointer by then. A release over
    // another window is swallowed.
    QPoint at = source ? event->position().toPoint() : QPoint();
    // The model decides what a click means; the position goes in the control's client pixels.
    static QPoint pressedAt;
    static HWND pressedOn = nullptr;
    UINT msg = 0;
    bool right = event->button() == Qt::RightButton;
    switch (event->type()) {
        case QEvent::MouseButtonPress:
            msg = right ? WM_RBUTTONDOWN : WM_LBUTTONDOWN;
            // A press that lands on no entry is consumed and posts nothing, leaving pressedOn as
            // it was.
            if (!EntryPoint(hwnd, mirror, watched, at, &pressedAt)) return true;
            pressedOn = hwnd;
            break;
        case QEvent::MouseButtonDblClick:
            // A right double-click is posted as another WM_RBUTTONDOWN.
            msg = right ? WM_RBUTTONDOWN : WM_LBUTTONDBLCLK;
            if (!EntryPoint(hwnd, mirror, watched, at, &pressedAt)) return true;
            pressedOn = hwnd;
            break;
        case QEvent::MouseButtonRelease:
            msg = right ? WM_RBUTTONUP : WM_LBUTTONUP;
            if (pressedOn != hwnd) return true;
            pressedOn = nullptr;
            break;
        default:
            // Returning true swallows the event, so the Qt widget itself never reacts to the
            // pointer.
            return true;  // moves, enters and leaves change nothing in the model
    }
    WPARAM keys = KeysOf(event->modifiers());
    // The button that went down is part of the key state it is posted with. Releases carry only
    // Shift and Control.
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) keys |= MK_LBUTTON;
    if (msg == WM_RBUTTONDOWN) keys |= MK_RBUTTON;
    PostMessage(hwnd, msg, keys, Point(pressedAt.x(), pressedAt.y()));
    return true;
}

// The window keys go to: the model's focus window of this thread, else the top-level window.
HWND KeyTarget(QObject* watched) {
    HWND focus = GetFocus();
    // The model's focus window wins. Without one, keys go to the root of the window the event
    // reached.
    if (focus && IsWindow(focus)) return focus;
    HWND hwnd = HandleOf(MirrorOf(watched));
    return hwnd ? GetAncestor(hwnd, GA_ROOT) : nullptr;
}

bool Key(QObject* watched, QKeyEvent* event) {
    HWND target = KeyTarget(watched);
    if (!target) return false;
    bool down = event->type() == QEvent::KeyPress;
    // Auto-repeated releases are dropped, so a held key posts a run of downs and one final up.
    if (!down && event->isAutoRepeat()) return true;
    int vk = VirtualKeyOf(event->key());
    bool alt = event->modifiers() & Qt::AltModifier;
    bool control = event->modifiers() & Qt::ControlModifier;
    QString text = event->text();
    // Printable text with no virtual key and no Alt or Control is sent as characters. Control or
    // Alt combinations go through the virtual-key path instead.
    if (!vk && !text.isEmpty() && text[0].isPrint() && !alt && !control) {
        // A typed character, as automation types it.
        for (char32_t cp : text.toUcs4()) {
            // Each code point sits above bit 16, and the low word holds a repeat count of 1. For a
            // release, bits 30 and 31 are also set, as in a Win32 key-up lParam.
            LPARAM bits = static_cast<LPARAM>(static_cast<std::uint64_t>(cp) << 16) | 1;
            if (!down) bits |= static_cast<LPARAM>(0xC0000000u);
            PostMessage(target, down ? WM_KEYDOWN : WM_KEYUP, VK_PACKET, bits);
        }
        return true;
    }
    // A key with neither a virtual key nor printable text is consumed without a message.
    if (!vk) return true;
    // Alt held, or Alt itself, makes the message a WM_SYSKEY* one, as the model expects for menu
    // keys.
    bool system = alt || vk == VK_MENU;
    UINT msg = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    PostMessage(target, msg, static_cast<WPARAM>(vk), down ? 1 : static_cast<LPARAM>(0xC0000001u));
    return true;
}

}  // namespace

int VirtualKeyOf(int qtKey) {
    // Letters and digits map to their ASCII codes, which are their virtual keys. Qt::Key_C gives
    // 'C', and Qt::Key_7 gives '7'. F1 to F12 are contiguous on both sides.
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return 'A' + (qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return '0' + (qtKey - Qt::Key_0);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F12) return VK_F1 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
        case Qt::Key_Backspace:
            return VK_BACK;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return VK_TAB;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return VK_RETURN;
        case Qt::Key_Shift:
            return VK_SHIFT;
        case Qt::Key_Control:
            return VK_CONTROL;
        case Qt::Key_Alt:
            return VK_MENU;
        case Qt::Key_Escape:
            return VK_ESCAPE;
        case Qt::Key_Space:
            return VK_SPACE;
        case Qt::Key_PageUp:
            return VK_PRIOR;
        case Qt::Key_PageDown:
            return VK_NEXT;
        case Qt::Key_End:
            return VK_END;
        case Qt::Key_Home:
            return VK_HOME;
        case Qt::Key_Left:
            return VK_LEFT;
        case Qt::Key_Up:
            return VK_UP;
        case Qt::Key_Right:
            return VK_RIGHT;
        case Qt::Key_Down:
            return VK_DOWN;
        case Qt::Key_Insert:
            return VK_INSERT;
        case Qt::Key_Delete:
            return VK_DELETE;
        default:
            return 0;
    }
}

bool InputFilter::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            // Moves reach Mouse too, which consumes them, so hover does not change Qt widget
            // state.
            return MirrorOf(watched) ? Mouse(watched, static_cast<QMouseEvent*>(event)) : false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            if (!MirrorOf(watched)) return false;
            if (event->type() == QEvent::ShortcutOverride) {
                // Accepting ShortcutOverride keeps Qt from treating the key as a shortcut, so it
                // arrives as a KeyPress here instead.
                event->accept();  // every key goes to the model, none to Qt's shortcuts
                return true;
            }
            return Key(watched, static_cast<QKeyEvent*>(event));
        case QEvent::Move:
        case QEvent::Resize:
            // Only spontaneous events, those coming from the window system, are followed. Moves Qt
            // makes on the program's behalf are not sent back to the model.
            if (auto* widget = qobject_cast<QWidget*>(watched);
                event->spontaneous() && widget && widget->isWindow() && HandleOf(widget))
                FollowPlacement(widget);
            // Returning false lets Qt finish its own move and resize handling.
            return false;
        case QEvent::Close:
            if (auto* widget = qobject_cast<QWidget*>(watched);
                widget && widget->isWindow() && HandleOf(widget)) {
                // Until the widget carries halvo_closing, a close request is refused and handed to
                // the model as SC_CLOSE. The model then decides whether the window goes away. Once
                // the property is set, the close passes on to Qt.
                if (!widget->property("halvo_closing").toBool()) {
                    event->ignore();
                    PostMessage(HandleOf(widget), WM_SYSCOMMAND, SC_CLOSE, 0);
                    return true;
                }
            }
            return false;
        default:
            return false;
    }
}

}  // namespace winsys::qt
