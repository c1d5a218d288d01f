// The printing device: a page of fixed size and resolution, a font chosen by face and height, text
// drawn at device pixels, pages and documents. The print question picks the device: the display
// driver may install its own (a real printer behind its print dialog); without one, documents go
// to a PDF file named by HALVO_PRINT_TO, else to a fresh file in the temporary folder.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win_types.h"

namespace platform {

struct PrintExtent {
    int width = 0;
    int height = 0;
};

class PrintDevice {
public:
    virtual ~PrintDevice() = default;

    // Resolution in pixels per inch and the page's whole size in device pixels.
    virtual int DpiX() const = 0;
    virtual int DpiY() const = 0;
    virtual PrintExtent PageSize() const = 0;

    // Chooses a font by face name, cell height in device pixels, weight (400, 700) and slant; a
    // face the device lacks falls back to its fixed-pitch font. Returns the face in use.
    virtual std::string SetFont(const std::string& face, int heightPixels, int weight, bool italic) = 0;
    // The size of UTF-8 text in the current font.
    virtual PrintExtent TextExtent(std::string_view text) const = 0;

    // False when the device refused (a file that could not be written, a printer gone away).
    virtual bool StartDoc(const std::string& name) = 0;
    virtual bool StartPage() = 0;
    // Draws UTF-8 text with its cell's top-left corner at (x, y).
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
};

// What the caller of the print question asks for.
struct PrintRequest {
    HWND owner = nullptr;
    int fromPage = 0;
    int toPage = 0;
    int currentPage = 0;
    int copies = 1;
    bool pageNumbers = false;     // page ranges may be chosen
    bool selection = false;       // "selection only" is offered
    std::string previousPrinter;  // preselected when the question has printers to choose from
};

// What the person chose.
struct PrintChoice {
    std::unique_ptr<PrintDevice> device;
    std::string printer;      // handed back as previousPrinter next time
    std::string description;  // for the log: "PDF file /tmp/..." or the printer's name
    int fromPage = 0;
    int toPage = 0;
    bool selectionOnly = false;
};

// The print question; none when it was cancelled.
using PrintQuestion = std::optional<PrintChoice> (*)(const PrintRequest& request);
// Installs a print question (null: the PDF file) and returns the previous one. Safe from any thread.
PrintQuestion SetPrintQuestion(PrintQuestion question);
std::optional<PrintChoice> AskPrinter(const PrintRequest& request);
// The answer when there is no print dialog: a PDF file at PdfPrintPath().
std::optional<PrintChoice> AskPdfFile(const PrintRequest& request);

// The headless device: an A4 PDF file at 300 pixels per inch, written when the document ends.
std::unique_ptr<PrintDevice> OpenPdfPrintDevice(const std::string& path);
// HALVO_PRINT_TO, else "halvo-print-<pid>-<n>.pdf" in the temporary folder.
std::string PdfPrintPath();

}  // namespace platform
