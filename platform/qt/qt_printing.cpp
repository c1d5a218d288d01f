// Qt's print dialog and a print device over QPrinter.

#include "platform/qt/qt_printing.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/qt/qt_display_driver.h"

namespace winsys::qt {
namespace {

// Whether every character of the font is as wide as the others (fontconfig's spacing flag is not
// set for every monospaced face, so the advances decide too).
bool FixedPitch(const QFont& font) {
    QFontMetrics metrics(font);
    // Either signal is enough: a face whose 'i' and 'W' have the same advance counts as fixed even
    // if fontconfig does not flag it.
    return QFontInfo(font).fixedPitch() || metrics.horizontalAdvance('i') == metrics.horizontalAdvance('W');
}

class QtPrintDevice : public platform::PrintDevice {
public:
    explicit QtPrintDevice(std::unique_ptr<QPrinter> printer) : printer_(std::move(printer)) {
        // Full-page mode puts the origin at the paper's corner, so the coordinates in TextOut
        // include the margins.
        printer_->setFullPage(true);  // device pixels from the paper's edge, as margins are reckoned
    }

    int DpiX() const override { return printer_->logicalDpiX(); }
    int DpiY() const override { return printer_->logicalDpiY(); }
    platform::PrintExtent PageSize() const override {
        // The paper's full size in device pixels at the printer's resolution, which matches the
        // full-page origin.
        QRect page = printer_->pageLayout().fullRectPixels(printer_->resolution());
        return {page.width(), page.height()};
    }

    std::string SetFont(const std::string& face, int heightPixels, int weight, bool italic) override {
        QFont font(QString::fromStdString(face));
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
        // A requested face that does not turn out fixed-pitch is replaced by the system's
        // fixed-width font; the family returned is the one that was actually resolved, which may
        // differ from the face asked for.
        if (!FixedPitch(font)) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(std::max(1, heightPixels));
        font.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
        font.setItalic(italic);
        font_ = font;
        // Outside a page the font is only stored; StartPage applies it when the page begins.
        if (painter_.isActive()) painter_.setFont(font_);
        return QFontInfo(font_).family().toStdString();
    }

    platform::PrintExtent TextExtent(std::string_view text) const override {
        // Measured against the printer, so widths and heights are in printer pixels, the same
        // units TextOut draws in.
        QFontMetrics metrics(font_, printer_.get());
        return {
            metrics.horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()))),
            metrics.height()};
    }

    bool StartDoc(const std::string& name) override {
        printer_->setDocName(QString::fromStdString(name));
        pages_ = 0;
        return true;
    }
    bool StartPage() override {
        // The first page begins the painter on the printer, which starts the print job; later
        // pages ask for a new sheet instead.
        if (pages_++ == 0) {
            if (!painter_.begin(printer_.get())) return false;
        } else if (!printer_->newPage()) {
            return false;
        }
        // Font, pen and transparent background are set on every page, so each page starts from the
        // same drawing state.
        painter_.setFont(font_);
        painter_.setPen(Qt::black);
        painter_.setBackgroundMode(Qt::TransparentMode);
        return true;
    }
    void TextOut(int x, int y, std::string_view text) override {
        if (!painter_.isActive()) return;
        QFontMetrics metrics(font_, printer_.get());
        // The caller's y is the top of the line while drawText expects the baseline, so the ascent
        // is added: y 100 with ascent 40 draws at baseline 140.
        painter_.drawText(x, y + metrics.ascent(),
                          QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    }
    bool EndPage() override { return painter_.isActive(); }
    bool EndDoc() override {
        if (!painter_.isActive()) return pages_ == 0 ? false : true;
        return painter_.end();
    }

private:
    std::unique_ptr<QPrinter> printer_;
    QPainter painter_;
    QFont font_{"Courier New"};
    int pages_ = 0;
};

std::optional<platform::PrintChoice> QtPrintQuestion(const platform::PrintRequest& request) {
    QtDisplayDriver* driver = CurrentQtDriver();
    // With no Qt driver, or nobody able to see a dialog, the question falls back to asking for a
    // PDF file.
    if (!driver || !driver->CanShowToPerson()) return platform::AskPdfFile(request);
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (!request.previousPrinter.empty())
        printer->setPrinterName(QString::fromStdString(request.previousPrinter));
    // A copy count below 1 is raised to 1.
    printer->setCopyCount(std::max(1, request.copies));
    QPrintDialog dialog(printer.get(), driver->WidgetOf(request.owner));
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintToFile;
    // The page range is offered only when the program has page numbers; the bounds are kept at 1
    // or more.
    if (request.pageNumbers) {
        options |= QAbstractPrintDialog::PrintPageRange | QAbstractPrintDialog::PrintCurrentPage;
        dialog.setMinMax(1, std::max(1, request.toPage));
        dialog.setFromTo(std::max(1, request.fromPage), std::max(1, request.toPage));
    }
    if (request.selection) options |= QAbstractPrintDialog::PrintSelection;
    dialog.setOptions(options);
    // The program's messages keep flowing while the person chooses (a worker's sends to its
    // windows are served), as under the window system's own dialogs.
    dialog.setWindowModality(Qt::ApplicationModal);
    // open() plus RunWhile, rather than exec(), so the model's messages are served while the
    // dialog is up.
    dialog.open();
    driver->RunWhile([&] { return dialog.isVisible(); });
    if (dialog.result() != QDialog::Accepted) return std::nullopt;
    platform::PrintChoice choice;
    choice.printer = printer->printerName().toStdString();
    // An output file name means the dialog printed to a file; otherwise the named printer is
    // described.
    choice.description = printer->outputFileName().isEmpty()
                             ? "printer " + choice.printer
                             : "file " + printer->outputFileName().toStdString();
    choice.fromPage = dialog.fromPage();
    choice.toPage = dialog.toPage();
    choice.selectionOnly = printer->printRange() == QPrinter::Selection;
    // The configured printer passes to the device, which owns it from now on.
    choice.device = OpenQtPrintDevice(std::move(printer));
    return choice;
}

}  // namespace

void InstallQtPrintQuestion() {
    platform::SetPrintQuestion(QtPrintQuestion);
}

std::unique_ptr<platform::PrintDevice> OpenQtPrintDevice(std::unique_ptr<QPrinter> printer) {
    return std::make_unique<QtPrintDevice>(std::move(printer));
}

}  // namespace winsys::qt
