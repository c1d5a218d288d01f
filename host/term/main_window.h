// halvoterm's window: the terminal view under a menu (capture log, printer to PDF, copy and
// paste, font size), fitted to the grid the emulation asks for, ending the program's process
// group when closed. On SIGUSR1 it writes the screen as text to the dump file (for tests).
#pragma once

#include <QAction>
#include <QMainWindow>
#include <QSocketNotifier>
#include <memory>

#include "host/term/session.h"
#include "host/term/term_settings.h"
#include "host/term/terminal_view.h"
#include "host/term/text_pdf.h"

namespace halvoterm {

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(Session& session, const TERMSETTINGS& settings, UserSettings& userSettings);
    ~MainWindow() override;

    // Sets up the SIGUSR1 handler that writes the screen to the dump file.
    void WatchDumpSignal();
    void FitGrid(int columns, int rows);
    // The emulation's options page; OK keeps the new options string in the user's settings.
    void EditOptions();

protected:
    void closeEvent(QCloseEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void BuildMenus();
    void ToggleCapture();
    void TogglePrinter();
    void SetPrinterOnline(bool online);
    void PrintScreen();
    void PrintFinishedJobs();
    void FollowWindowRecord();
    void DumpScreen();
    void ChangeFontSize(int delta);
    QString PrintPath(const QString& kind);

    Session& session_;
    TERMSETTINGS settings_;
    UserSettings& userSettings_;
    TerminalView* view_;
    QAction* captureAction_ = nullptr;
    QAction* printerAction_ = nullptr;
    QAction* onlineAction_ = nullptr;
    PdfPrintQueue printQueue_;
    std::unique_ptr<QSocketNotifier> dumpNotifier_;
    int printed_ = 0;
    int minimizedSeen_ = 0;
    int moveSeen_[2] = {-1, -1};
};

}  // namespace halvoterm
