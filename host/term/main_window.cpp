/*
 * Builds the terminal window around a TerminalView: the constructor connects the view's signals to
 * window slots, and the menus drive the Session (capture log, printer jobs, emulation options,
 * font size), saving changes through UserSettings. Window position and minimised state travel both
 * ways through the host's HOSTWINDOW record. minimizedSeen_ and moveSeen_ remember what was last
 * acted on, so each request is followed once. The SIGUSR1 handler only writes a byte into a pipe,
 * and a socket notifier on the pipe's read end runs DumpScreen from the event loop. Closing hides
 * the window, detaches the view and hangs up the child's process group.
 */
#include "host/term/main_window.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QLayout>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>

#include "host/term/text_pdf.h"
#include "platform/atomic_file.h"

namespace halvoterm {

namespace {

// Self-pipe between the signal handler and the notifier. Both ends stay -1 until WatchDumpSignal
// creates the pipe, and the handler is installed only after that.
int dumpPipe[2] = {-1, -1};

// Runs in signal context, so it only calls write(), which is async-signal-safe, and it restores
// errno so the interrupted code sees it unchanged.
void DumpSignal(int) {
    const int saved = errno;
    const char one = 1;
    (void)!write(dumpPipe[1], &one, 1);
    errno = saved;
}

}  // namespace

MainWindow::MainWindow(Session& session, const TERMSETTINGS& settings, UserSettings& userSettings)
    : session_(session), settings_(settings), userSettings_(userSettings) {
    // The view is parented to the window, so Qt deletes it along with the window.
    view_ = new TerminalView(session_, settings.fontSize, this);
    setCentralWidget(view_);
    setWindowTitle(QString::fromStdString(settings.title));
    BuildMenus();
    // The printer starts on line only when a print folder was given on the command line.
    SetPrinterOnline(!settings.printFolder.empty());
    connect(view_, &TerminalView::GridSizeRequested, this, &MainWindow::FitGrid);
    // When the program ends, the window closes through the same closeEvent path as a user close.
    connect(view_, &TerminalView::ProgramEnded, this, &QWidget::close);
    connect(view_, &TerminalView::JobsFinished, this, &MainWindow::PrintFinishedJobs);
    connect(view_, &TerminalView::WindowRequest, this, &MainWindow::FollowWindowRecord);
    // The layout is activated first so that sizeHint reflects the finished layout, menu bar
    // included, before the window is resized to it.
    if (layout()) layout()->activate();
    resize(sizeHint());
    view_->setFocus();
    view_->Attach();
}

MainWindow::~MainWindow() = default;

void MainWindow::BuildMenus() {
    // No mnemonics: Alt with a letter belongs to the program in the terminal.
    QMenu* file = menuBar()->addMenu(tr("File"));
    // ToggleCapture sets the check state itself once the outcome is known, because the file dialog
    // may be cancelled or the file may fail to open.
    captureAction_ = file->addAction(tr("Capture log..."), this, &MainWindow::ToggleCapture);
    captureAction_->setCheckable(true);
    // Programs print only while the printer is on line: given a print folder, or from here.
    onlineAction_ = file->addAction(tr("Printer on line (PDF)"), this,
                                    [this] { SetPrinterOnline(onlineAction_->isChecked()); });
    // Qt has already flipped the check when the lambda runs, so isChecked() is the state being
    // asked for.
    onlineAction_->setCheckable(true);
    printerAction_ = file->addAction(tr("Printer to PDF"), this, &MainWindow::TogglePrinter);
    printerAction_->setCheckable(true);
    file->addAction(tr("Print screen to PDF..."), this, &MainWindow::PrintScreen);
    file->addSeparator();
    file->addAction(tr("Close"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Q), this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(tr("Edit"));
    edit->addAction(tr("Copy"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C), this,
                    [this] { view_->CopySelection(true); });
    edit->addAction(tr("Paste"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V), this,
                    [this] { view_->PasteClipboard(false); });

    QMenu* settingsMenu = menuBar()->addMenu(tr("Settings"));
    settingsMenu->addAction(tr("Emulation options..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), this,
                            &MainWindow::EditOptions);

    QMenu* viewMenu = menuBar()->addMenu(tr("View"));
    QAction* larger = viewMenu->addAction(tr("Larger font"), this, [this] { ChangeFontSize(1); });
    larger->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Plus),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Equal)});
    viewMenu->addAction(tr("Smaller font"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Minus), this,
                        [this] { ChangeFontSize(-1); });
    // A page is one row less than the screen, so one row stays in view; a 24-row screen scrolls by
    // 23. A positive count scrolls back, a negative one forward.
    viewMenu->addAction(tr("Scroll back a page"), this,
                        [this] { view_->ScrollBy(session_.Screen().Rows() - 1); });
    viewMenu->addAction(tr("Scroll forward a page"), this,
                        [this] { view_->ScrollBy(-(session_.Screen().Rows() - 1)); });
}

// extra is everything the window adds around the view. Example: a 800x600 window holding a 800x570
// view gives an extra of 0x30, which is added to the view size the grid needs.
void MainWindow::FitGrid(int columns, int rows) {
    const QSize extra = size() - view_->size();
    resize(view_->SizeForGrid(columns, rows) + extra);
}

void MainWindow::EditOptions() {
    // Nothing is stored when there is no instance or the options page was not accepted with OK.
    if (!session_.EditOptions()) return;
    userSettings_.SetOptions(settings_.emulation, session_.Options());
    if (!userSettings_.Save()) statusBar()->showMessage(tr("The settings could not be saved"), 4000);
}

void MainWindow::ChangeFontSize(int delta) {
    // The size is read back from the view rather than computed, so the saved value is whatever the
    // view actually took.
    view_->SetFontSize(view_->FontSize() + delta);
    userSettings_.SetFontSize(view_->FontSize());
    if (!userSettings_.Save()) statusBar()->showMessage(tr("The settings could not be saved"), 4000);
}

// Uses the print folder, or the home folder when none is set. The file name holds the kind, the
// time to the second and a running count, as in halvoterm-print-<yyyyMMdd-hhmmss>-3.pdf, so two
// jobs in the same second get different names.
QString MainWindow::PrintPath(const QString& kind) {
    const QString folder =
        settings_.printFolder.empty() ? QDir::homePath() : QString::fromStdString(settings_.printFolder);
    return QDir(folder).filePath(
        QStringLiteral("halvoterm-%1-%2-%3.pdf")
            .arg(kind, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")))
            .arg(++printed_));
}

void MainWindow::ToggleCapture() {
    if (session_.Capturing()) {
        session_.SetCaptureLog({});
        captureAction_->setChecked(false);
        return;
    }
    const QString path = QFileDialog::getSaveFileName(this, tr("Capture log"), QDir::homePath());
    // A cancelled dialog gives an empty path and leaves the log off without a message; only a path
    // that cannot be opened raises a warning.
    if (path.isEmpty() || !session_.SetCaptureLog(path.toStdString())) {
        if (!path.isEmpty())
            QMessageBox::warning(this, tr("Capture log"), tr("%1 cannot be written.").arg(path));
        captureAction_->setChecked(false);
        return;
    }
    captureAction_->setChecked(true);
}

void MainWindow::SetPrinterOnline(bool online) {
    session_.Host().SetPrinterAvailable(online);
    onlineAction_->setChecked(online);
}

void MainWindow::TogglePrinter() {
    // Before opening a job the printer is put on line, since programs print only while it is.
    if (!session_.PrinterJobOpen()) SetPrinterOnline(true);
    if (session_.PrinterJobOpen())
        session_.EndPrinterJob();
    else if (!session_.StartPrinterJob())
        statusBar()->showMessage(tr("The printer is not available"), 4000);
    // The check follows the session's real state, whether the job was opened, ended or refused.
    printerAction_->setChecked(session_.PrinterJobOpen());
    // Ending a job may finish it, so finished jobs are collected at once instead of waiting for
    // the view's signal.
    PrintFinishedJobs();
}

void MainWindow::PrintFinishedJobs() {
    printerAction_->setChecked(session_.PrinterJobOpen());
    for (const FINISHEDJOB& job : session_.TakeFinishedJobs()) {
        const QString path = PrintPath(QStringLiteral("print"));
        // Each finished job becomes its own PDF. A false return from Add means the queue refused
        // it, and that job's text is lost.
        if (printQueue_.Add(path, PrinterLines(job.text), QString::fromStdString(settings_.title)))
            statusBar()->showMessage(tr("Printing to %1").arg(path), 4000);
        else
            statusBar()->showMessage(tr("The printer is busy: a job was dropped"), 4000);
    }
}

void MainWindow::PrintScreen() {
    const QString path = QFileDialog::getSaveFileName(
        this, tr("Print screen to PDF"), PrintPath(QStringLiteral("screen")), tr("PDF files (*.pdf)"));
    if (path.isEmpty()) return;
    QStringList lines = QString::fromStdString(session_.ScreenText()).split(QLatin1Char('\n'));
    // ScreenText always starts with a size-and-cursor line, which does not belong in the printout.
    lines.removeFirst();  // the size line
    if (!WriteTextPdf(path, lines, QString::fromStdString(settings_.title)))
        QMessageBox::warning(this, tr("Print screen"), tr("%1 cannot be written.").arg(path));
}

void MainWindow::FollowWindowRecord() {
    vekhost::HOSTWINDOW& w = session_.Host().Window();
    // Acts only when the record differs from what was last seen. changeEvent keeps minimizedSeen_
    // in step, so a minimise made by the window itself is not replayed.
    if (w.minimized != minimizedSeen_) {
        minimizedSeen_ = w.minimized;
        if (w.minimized)
            showMinimized();
        else
            showNormal();
    }
    if (w.moveA != moveSeen_[0] || w.moveB != moveSeen_[1]) {
        moveSeen_[0] = w.moveA;
        moveSeen_[1] = w.moveB;
        // The request's first argument is the top, the second the left edge.
        if (w.moveA >= 0 && w.moveB >= 0) move(w.moveB, w.moveA);
    }
}

void MainWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    vekhost::HOSTWINDOW& w = session_.Host().Window();
    // The frame geometry is stored, so the position includes the window decorations, not just the
    // client area.
    w.left = frameGeometry().x();
    w.top = frameGeometry().y();
}

void MainWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange) {
        session_.Host().Window().minimized = isMinimized() ? 1 : 0;
        // Matching minimizedSeen_ here keeps FollowWindowRecord from acting on a change the window
        // made itself.
        minimizedSeen_ = session_.Host().Window().minimized;
    }
}

void MainWindow::WatchDumpSignal() {
    // With no dump file, or when the pipe cannot be made, no handler is installed and SIGUSR1
    // keeps its default action. O_NONBLOCK keeps the handler's write from blocking on a full pipe.
    if (settings_.dumpFile.empty() || pipe2(dumpPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    dumpNotifier_ = std::make_unique<QSocketNotifier>(dumpPipe[0], QSocketNotifier::Read);
    connect(dumpNotifier_.get(), &QSocketNotifier::activated, this, [this] {
        char drain[64];
        // Reads until the pipe is empty, so several signals that arrive together give one dump and
        // the notifier does not fire again for old bytes.
        while (read(dumpPipe[0], drain, sizeof drain) > 0) {
        }
        DumpScreen();
    });
    struct sigaction action {};
    action.sa_handler = DumpSignal;
    // SA_RESTART makes most system calls interrupted by SIGUSR1 resume instead of failing with
    // EINTR.
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, nullptr);
}

void MainWindow::DumpScreen() {
    // What is already waiting is taken in first, so that a test sees what the program wrote.
    view_->TakeOutput();
    std::string text = session_.ScreenText();
    const QPoint origin = view_->mapToGlobal(QPoint(0, 0));
    text += "scroll " + std::to_string(view_->ScrollOffset()) + " history " +
            std::to_string(session_.History().Size()) + " reverse " +
            std::to_string(session_.Screen().reverse) + "\nview " + std::to_string(origin.x()) + " " +
            std::to_string(origin.y()) + " " + std::to_string(view_->width()) + " " +
            std::to_string(view_->height()) + " cell " + std::to_string(view_->CellSize().width()) + " " +
            std::to_string(view_->CellSize().height()) + "\n";
    // The file is replaced atomically, so a reader never sees a half-written dump.
    platform::WriteFileAtomic(settings_.dumpFile.c_str(), text, false);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // The window goes at once; the program's group gets its hangup and, if it stays, SIGKILL.
    hide();
    view_->Detach();
    session_.Child().Hangup();
    event->accept();
}

}  // namespace halvoterm
