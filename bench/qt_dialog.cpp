// Showing and closing a dialog of 100 controls through the window-system model on the Qt driver
// (offscreen), side by side with building the same widgets directly in Qt; and printing 100 pages
// of text into a PDF file through PRINTER.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/qt/qt_display_driver.h"
#include "platform/winsys/winsys.h"
#include "vostel/os/printer.h"

namespace {

// Sets the Qt platform to offscreen before installing the display, and does so once per process.
// Every call aborts if that install failed; otherwise it returns the current driver.
winsys::qt::QtDisplayDriver& Driver() {
    static bool installed = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return winsys::qt::InstallQtDisplay();
    }();
    if (!installed) std::abort();
    return *winsys::qt::CurrentQtDriver();
}

// 100 controls in ten rows: push buttons, check boxes, edit fields and labels in turn.
platform::DialogTemplate HundredControls() {
    platform::DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    t.hasCaption = true;
    t.caption = "Hundred";
    t.hasFont = true;
    t.fontName = "MS Shell Dlg";
    t.pointSize = 8;
    t.cx = 520;
    t.cy = 200;
    // Controls sit on a grid of ten columns 51 units apart and ten rows 19 units apart. For
    // example, i = 23 lands at x = 5 + 3 × 51 = 158 and y = 5 + 2 × 19 = 43.
    for (int i = 0; i < 100; ++i) {
        platform::DialogControl c;
        // Ids run from 100 to 199. BM_SameWidgetsDirectlyInQt recovers each control's kind from
        // (id - 100) % 4, so this base and the order of the switch below must stay in step with
        // it.
        c.id = 100 + i;
        c.x = 5 + (i % 10) * 51;
        c.y = 5 + (i / 10) * 19;
        c.cx = 48;
        c.cy = 14;
        c.style = WS_VISIBLE | WS_TABSTOP;
        c.text = "Item " + std::to_string(i);
        switch (i % 4) {
            case 0:
                c.className = "Button";
                c.style |= BS_PUSHBUTTON;
                break;
            case 1:
                c.className = "Button";
                c.style |= BS_AUTOCHECKBOX;
                break;
            case 2:
                c.className = "Edit";
                c.style |= ES_AUTOHSCROLL | WS_BORDER;
                break;
            default:
                c.className = "Static";
                c.style |= SS_LEFT;
                break;
        }
        t.controls.push_back(c);
    }
    return t;
}

// Returns 1 for WM_INITDIALOG and 0 for every other message.
INT_PTR PlainProc(HWND, UINT msg, WPARAM, LPARAM) {
    return msg == WM_INITDIALOG;
}

void BM_ModelDialogOnQt(benchmark::State& state) {
    // Called before the timed loop so that the one-time display install is not measured.
    Driver();
    platform::DialogTemplate t = HundredControls();
    for (auto _ : state) {
        HWND d = CreateDialogIndirectParam(nullptr, &t, nullptr, PlainProc, 0);
        ShowWindow(d, SW_SHOW);
        // Events are processed after showing and again after destroying, so the Qt work that each
        // step queues is done inside the timed iteration.
        Driver().ProcessEvents();
        DestroyWindow(d);
        Driver().ProcessEvents();
    }
}
BENCHMARK(BM_ModelDialogOnQt)->Unit(benchmark::kMillisecond);

void BM_SameWidgetsDirectlyInQt(benchmark::State& state) {
    Driver();
    platform::DialogTemplate t = HundredControls();
    for (auto _ : state) {
        auto* dialog = new QWidget(nullptr, Qt::Dialog);
        dialog->setWindowTitle("Hundred");
        // Template units are scaled by 3/2 across and by 2 down, giving a 780 × 400 window; the
        // controls below use the same factors.
        dialog->setGeometry(0, 0, 520 * 3 / 2, 200 * 2);
        for (const platform::DialogControl& c : t.controls) {
            QWidget* widget = nullptr;
            QString text = QString::fromStdString(c.text);
            // Recovers the control kind from its id with the same order as HundredControls: push
            // button, check box, edit field, label.
            switch ((c.id - 100) % 4) {
                case 0:
                    widget = new QPushButton(text, dialog);
                    break;
                case 1:
                    widget = new QCheckBox(text, dialog);
                    break;
                case 2:
                    widget = new QLineEdit(text, dialog);
                    break;
                default:
                    widget = new QLabel(text, dialog);
                    break;
            }
            widget->setGeometry(c.x * 3 / 2, c.y * 2, c.cx * 3 / 2, c.cy * 2);
        }
        dialog->show();
        QCoreApplication::processEvents();
        dialog->hide();
        // The child widgets were created with dialog as parent, so Qt deletes them together with
        // it.
        dialog->deleteLater();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_SameWidgetsDirectlyInQt)->Unit(benchmark::kMillisecond);

void BM_Print100PagesToPdf(benchmark::State& state) {
    // Output goes to TMPDIR, or to /tmp when TMPDIR is unset, and the file is removed after the
    // loop.
    std::string path =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/bench_print.pdf";
    // Set in the environment before any PRINTER is made in the loop.
    setenv("HALVO_PRINT_TO", path.c_str(), 1);
    std::string text;
    // Builds 100 pages of 59 CRLF-terminated lines, 5,900 lines in all, once and outside the timed
    // loop.
    for (int page = 0; page < 100; ++page) {
        for (int line = 0; line < 59; ++line)
            text += "Page " + std::to_string(page + 1) + " line " + std::to_string(line + 1) +
                    ": the quick brown fox jumps over the lazy dog\r\n";
    }
    for (auto _ : state) {
        PRINTER printer;
        printer.PrinterDialog(nullptr, nullptr, nullptr, 0, 1, 0, 0);
        printer.SetFont("Courier New", 12, 0, 0);
        printer.SetMargins(25, 25, 15, 20);
        printer.StartDoc("ORDER", 0);
        printer.NewPage();
        printer.Print(text.c_str());
        // The page count is read before EndDoc and overwritten on every iteration, so the counter
        // reports the last run.
        state.counters["pages"] = printer.PageCount();
        printer.EndDoc();
    }
    std::remove(path.c_str());
}
BENCHMARK(BM_Print100PagesToPdf)->Unit(benchmark::kMillisecond);

}  // namespace
