// The Qt display driver: every window of the model shown as a Qt 6 widget, kept in step through
// the driver's hooks, and a person's clicks, keys and close requests turned into the same posted
// messages that automation produces. Widgets live on the thread that made the QApplication (the
// GUI thread); hooks called on another thread are queued to it.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QThread>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/winsys/display_driver.h"

namespace winsys::qt {

class InputFilter;

class QtDisplayDriver : public DisplayDriver {
public:
    QtDisplayDriver();
    ~QtDisplayDriver() override;
    const char* Name() const override { return "qt"; }

    void WindowCreated(const WindowInfo& info) override;
    void WindowDestroyed(HWND hwnd) override;
    void WindowMoved(HWND hwnd, const RECT& screenRect) override;
    void TextChanged(HWND hwnd, std::string_view text) override;
    void WindowShown(HWND hwnd, bool visible) override;
    void StateChanged(HWND hwnd) override;
    void FocusChanged(HWND focus) override;
    void WindowDrawn(HWND hwnd) override;
    void NotifyIconChanged(HWND hwnd, UINT id, bool balloonAsked) override;

    // Qt's own menu and choosers for a person (on the GUI thread; elsewhere the model's dialogs).
    NativeAnswer TrackMenu(HMENU menu, POINT at, HWND owner, UINT_PTR* picked) override;
    NativeAnswer AskColour(HWND owner, COLORREF* colour) override;
    NativeAnswer AskFont(HWND owner, LOGFONT* font) override;

    FontMetrics MeasureFont(const FontFace& font) override;
    SIZE MeasureText(const FontFace& font, std::string_view text) override;
    SIZE ScreenSize() override;
    RECT WorkArea() override;
    void Beep(UINT type) override;

    bool CanShowToPerson() const override;
    void ModalLoopStarted(HWND dialog) override;
    bool HasEventLoop() const override { return true; }
    void Idle(DWORD timeoutMs) override;
    void Wake(DWORD threadId) override;

    // The widget that shows a window (GUI thread only; null when there is none).
    QWidget* WidgetOf(HWND hwnd) const;
    HWND WindowOf(const QWidget* widget) const;
    // Runs Qt's pending events on the GUI thread (tests and loops that are not the model's).
    void ProcessEvents();
    // The notification-area icon of (hwnd, id), made whether or not the desktop has a tray (shown
    // only where it has one); null when the program has none.
    QSystemTrayIcon* TrayIconOf(HWND hwnd, UINT id) const;
    // Runs the GUI thread's model messages and Qt's events while open() holds (a Qt window of the
    // driver's own is up); a WM_QUIT taken meanwhile is posted again and ends the wait.
    void RunWhile(const std::function<bool()>& open);
    // Runs one of Qt's own dialogs over the owner, modal as the model's dialogs are (the owner
    // disabled meanwhile); whether it was accepted.
    bool RunModalOver(QDialog& dialog, HWND owner);

private:
    template <class Fn>
    void OnGuiThread(Fn fn);
    void Create(const WindowInfo& info);
    void Place(HWND hwnd, QWidget* widget);

    std::thread::id guiThread_;
    DWORD guiThreadId_ = 0;  // the model's number of the GUI thread
    QThread* guiQThread_ = nullptr;
    std::map<HWND, QPointer<QWidget>> widgets_;
    std::map<std::pair<HWND, UINT>, std::unique_ptr<QSystemTrayIcon>> trayIcons_;
    std::unique_ptr<InputFilter> filter_;
    std::mutex fontMutex_;
};

template <class Fn>
void QtDisplayDriver::OnGuiThread(Fn fn) {
    if (std::this_thread::get_id() == guiThread_) {
        fn();
    } else {
        // Windows of another thread: their widgets still live on the GUI thread.
        QMetaObject::invokeMethod(qApp, fn, Qt::QueuedConnection);
    }
}

// Creates the QApplication when there is none (false when Qt cannot reach a display) and installs
// the Qt driver; the previous driver is dropped. The calling thread becomes the GUI thread.
bool InstallQtDisplay();
// The driver in use when it is the Qt driver, else null.
QtDisplayDriver* CurrentQtDriver();

}  // namespace winsys::qt
