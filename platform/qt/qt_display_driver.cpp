// The Qt driver's hooks, measuring through the fonts' real metrics, the GUI thread, and its
// registration under "qt".

#include "platform/qt/qt_display_driver.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <clocale>
#include <cstdlib>

#include "platform/qt/input_filter.h"
#include "platform/qt/mirror_widgets.h"
#include "platform/qt/qt_printing.h"
#include "platform/winsys/message_queue.h"
#include "platform/winsys/window.h"

namespace winsys::qt {
namespace {

bool DisplayReachable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    std::string name = platform ? platform : "";
    // A platform plugin set to anything but xcb or wayland (offscreen, for example) needs no
    // display server; "wayland-egl" starts with "wayland", so it still needs one of the variables
    // below.
    if (!name.empty() && name.rfind("xcb", 0) != 0 && name.rfind("wayland", 0) != 0) return true;
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (display && *display) || (wayland && *wayland);
}

std::unique_ptr<DisplayDriver> MakeQtDriver() {
    if (!QApplication::instance()) {
        if (!DisplayReachable()) return nullptr;
        // Kept static because QApplication holds on to argc and argv for as long as it lives.
        static int argc = 1;
        static char name[] = "halvo";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
        // Qt took the whole C locale from the environment; numbers written and read as text (a
        // PDF's coordinates, a version read as a decimal number) keep their point.
        std::setlocale(LC_NUMERIC, "C");
    }
    // An application object made elsewhere that is only a QCoreApplication or a QGuiApplication
    // cannot host widgets, so no driver is made.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    return std::make_unique<QtDisplayDriver>();
}

// Programs that link the driver get it offered under its name.
const bool g_registered = [] {
    // Runs during static initialisation, so the driver can be picked by name without any call from
    // the program.
    RegisterDisplayDriver("qt", MakeQtDriver);
    return true;
}();

}  // namespace

// The constructing thread becomes the GUI thread and is kept in three forms: the standard id for
// OnGuiThread's check, the model's number for Wake, and the QThread for its event dispatcher.
QtDisplayDriver::QtDisplayDriver()
    : guiThread_(std::this_thread::get_id()),
      guiThreadId_(GetCurrentThreadId()),
      guiQThread_(QThread::currentThread()),
      filter_(std::make_unique<InputFilter>()) {
    qApp->installEventFilter(filter_.get());
    InstallQtPrintQuestion();
}

QtDisplayDriver::~QtDisplayDriver() {
    if (QCoreApplication::instance()) qApp->removeEventFilter(filter_.get());
    // Only top-level widgets are deleted; children go with their Qt parents, and a QPointer whose
    // widget was already deleted reads null and is skipped.
    for (auto& [hwnd, widget] : widgets_) {
        if (widget && widget->isWindow()) delete widget.data();
    }
}

void QtDisplayDriver::Create(const WindowInfo& info) {
    QWidget* parent = nullptr;
    // A child hangs under its parent's widget and an owned window under its owner's; when neither
    // has a widget, the parent is null.
    HWND above = info.parent ? info.parent : info.owner;
    if (auto it = widgets_.find(above); it != widgets_.end()) parent = it->second;
    QWidget* widget = MakeMirror(info, parent);
    widgets_[info.hwnd] = widget;
    // Position and state come before visibility, so the widget first appears at its rectangle and
    // with its current contents.
    Place(info.hwnd, widget);
    RefreshMirror(info.hwnd, widget);
    widget->setVisible(info.style & WS_VISIBLE);
}

void QtDisplayDriver::Place(HWND hwnd, QWidget* widget) {
    RECT rect{};
    if (!GetWindowRect(hwnd, &rect)) return;
    POINT origin{rect.left, rect.top};
    // Qt places child widgets relative to their parent and top-level widgets on the screen, so
    // only children have their screen position turned into parent-client coordinates.
    if (!widget->isWindow()) {
        HWND parent = GetParent(hwnd);
        if (parent) ScreenToClient(parent, &origin);
    }
    int height = std::max<LONG>(0, rect.bottom - rect.top);
    // A drop-down combo box's rectangle includes its list; the widget is the field alone.
    if (auto* combo = qobject_cast<QComboBox*>(widget)) height = std::min(height, combo->sizeHint().height());
    widget->setGeometry(origin.x, origin.y, std::max<LONG>(0, rect.right - rect.left), height);
}

void QtDisplayDriver::WindowCreated(const WindowInfo& info) {
    OnGuiThread([this, info] { Create(info); });
}

void QtDisplayDriver::WindowDestroyed(HWND hwnd) {
    OnGuiThread([this, hwnd] {
        auto it = widgets_.find(hwnd);
        if (it == widgets_.end()) return;
        if (QWidget* widget = it->second) {
            widget->setProperty("halvo_closing", true);
            widget->hide();
            // deleteLater leaves the deletion to Qt's event loop, so a widget still inside one of
            // its own event handlers is not freed under it. The map entry goes at once, so
            // WidgetOf returns null from now on.
            widget->deleteLater();
        }
        widgets_.erase(it);
    });
}

void QtDisplayDriver::WindowMoved(HWND hwnd, const RECT&) {
    OnGuiThread([this, hwnd] {
        QWidget* widget = WidgetOf(hwnd);
        if (!widget) return;
        // The rectangle argument is not used; Place reads it from the model again. A repaint is
        // asked for only when the size changed, since a move alone leaves the drawing valid.
        QSize before = widget->size();
        Place(hwnd, widget);
        if (widget->size() != before) AskToPaint(hwnd, widget);
    });
}

void QtDisplayDriver::WindowDrawn(HWND hwnd) {
    OnGuiThread([this, hwnd] {
        // update() only schedules a Qt repaint, so several draws before the next paint cost one
        // repaint.
        if (QWidget* widget = WidgetOf(hwnd)) widget->update();
    });
}

void QtDisplayDriver::TextChanged(HWND hwnd, std::string_view) {
    // The text is not used; the refresh reads the caption back from the model along with the rest
    // of the state.
    StateChanged(hwnd);
}

void QtDisplayDriver::WindowShown(HWND hwnd, bool visible) {
    OnGuiThread([this, hwnd, visible] {
        if (QWidget* widget = WidgetOf(hwnd)) {
            // Refreshed before being shown, so a window that appears shows current state rather
            // than whatever it held when it was hidden.
            RefreshMirror(hwnd, widget);
            widget->setVisible(visible);
            // Children that draw themselves could not paint while their parent was hidden.
            if (visible) {
                for (QWidget* inner : widget->findChildren<QWidget*>()) {
                    if (HWND child = HandleOf(inner)) AskToPaint(child, inner);
                }
            }
        }
    });
}

void QtDisplayDriver::StateChanged(HWND hwnd) {
    OnGuiThread([this, hwnd] {
        if (QWidget* widget = WidgetOf(hwnd)) RefreshMirror(hwnd, widget);
    });
}

void QtDisplayDriver::FocusChanged(HWND focus) {
    OnGuiThread([this, focus] {
        // Qt's focus follows the model's, so the field shows its caret and the button its frame;
        // the keys still go to the model first.
        if (QWidget* widget = WidgetOf(focus)) widget->setFocus(Qt::OtherFocusReason);
    });
}

FontMetrics QtDisplayDriver::MeasureFont(const FontFace& asked) {
    // The measuring calls are not queued to the GUI thread, so the mutex makes callers on
    // different threads measure one at a time.
    std::lock_guard<std::mutex> lock(fontMutex_);
    QFontMetrics metrics(QtFont(asked));
    // The average width of the letters, as dialog units are reckoned.
    static const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    FontMetrics out;
    // The 52 letters span twice 26, so dividing by 26 gives twice the average and (x+1)/2 rounds
    // it: a span of 390 px gives 15, then 8, which is 7.5 rounded up.
    out.averageWidth = (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
    out.height = metrics.height();
    out.ascent = metrics.ascent();
    out.descent = metrics.descent();
    return out;
}

SIZE QtDisplayDriver::MeasureText(const FontFace& asked, std::string_view text) {
    std::lock_guard<std::mutex> lock(fontMutex_);
    QFontMetrics metrics(QtFont(asked));
    QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    return SIZE{metrics.horizontalAdvance(qtext), metrics.height()};
}

SIZE QtDisplayDriver::ScreenSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return DisplayDriver::ScreenSize();
    return SIZE{screen->geometry().width(), screen->geometry().height()};
}

RECT QtDisplayDriver::WorkArea() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return DisplayDriver::WorkArea();
    QRect area = screen->availableGeometry();
    // QRect's right() and bottom() are the last pixel inside, while a RECT's edges lie just past
    // it, so both get +1: a 1920-wide area has right() 1919 and becomes 1920.
    return RECT{area.left(), area.top(), area.right() + 1, area.bottom() + 1};
}

void QtDisplayDriver::Beep(UINT) {
    OnGuiThread([] { QApplication::beep(); });
}

bool QtDisplayDriver::CanShowToPerson() const {
    // Qt's offscreen and minimal platforms render for tests; nobody looks at them.
    QString platform = QGuiApplication::platformName();
    return platform != "offscreen" && platform != "minimal";
}

void QtDisplayDriver::ModalLoopStarted(HWND dialog) {
    OnGuiThread([this, dialog] {
        if (QWidget* widget = WidgetOf(dialog)) {
            widget->raise();
            widget->activateWindow();
        }
    });
}

void QtDisplayDriver::Idle(DWORD timeoutMs) {
    // Qt's events may only be run on the GUI thread; calls from other threads return at once.
    if (std::this_thread::get_id() != guiThread_) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (timeoutMs == 0) return;
    // Waits for Qt's next event, the end of the wait, or Wake (a message for this thread).
    QTimer limit;
    limit.setSingleShot(true);
    // The timer fires after at most 10 ms, and that event ends the wait below, so a timeout of 500
    // still returns within about 10 ms and the caller checks its queue again.
    limit.start(static_cast<int>(std::min<DWORD>(timeoutMs, 10)));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

void QtDisplayDriver::Wake(DWORD threadId) {
    // Only the GUI thread blocks in Qt's dispatcher; waking it lets a waiting Idle return so the
    // new message is read.
    if (threadId != guiThreadId_) return;
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(guiQThread_))
        dispatcher->wakeUp();
}

void QtDisplayDriver::ProcessEvents() {
    if (std::this_thread::get_id() == guiThread_) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

QWidget* QtDisplayDriver::WidgetOf(HWND hwnd) const {
    auto it = widgets_.find(hwnd);
    return it == widgets_.end() ? nullptr : it->second.data();
}

HWND QtDisplayDriver::WindowOf(const QWidget* widget) const {
    return HandleOf(widget);
}

bool InstallQtDisplay() {
    std::unique_ptr<DisplayDriver> driver = MakeQtDriver();
    if (!driver) return false;
    // SetDisplayDriver hands back the driver it replaces, and reset() deletes that driver here.
    SetDisplayDriver(std::move(driver)).reset();
    return true;
}

QtDisplayDriver* CurrentQtDriver() {
    // dynamic_cast yields null when another driver is installed.
    return dynamic_cast<QtDisplayDriver*>(&Driver());
}

}  // namespace winsys::qt
