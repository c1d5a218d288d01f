// The Qt display driver: every window of the model shown as a Qt 6 widget, kept in step through
// the driver's hooks, and a person's clicks, keys and close requests turned into the same posted
// messages that automation produces. Widgets live on the thread that made the QApplication (the
// GUI thread); hooks called on another thread are queued to it.
#pragma once

#include <QPointer>
#include <QThread>
#include <QWidget>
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

private:
    template <class Fn>
    void OnGuiThread(Fn fn);
    void Create(const WindowInfo& info);
    void Place(HWND hwnd, QWidget* widget);

    std::thread::id guiThread_;
    DWORD guiThreadId_ = 0;  // the model's number of the GUI thread
    QThread* guiQThread_ = nullptr;
    std::map<HWND, QPointer<QWidget>> widgets_;
    std::unique_ptr<InputFilter> filter_;
    std::mutex fontMutex_;
};

// Creates the QApplication when there is none (false when Qt cannot reach a display) and installs
// the Qt driver; the previous driver is dropped. The calling thread becomes the GUI thread.
bool InstallQtDisplay();
// The driver in use when it is the Qt driver, else null.
QtDisplayDriver* CurrentQtDriver();

}  // namespace winsys::qt
