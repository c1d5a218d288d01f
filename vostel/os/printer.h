// PRINTER: plain text on a printer the user picks in the print dialog, in a fixed-pitch font
// between millimetre margins, with line breaking at the right margin and page breaking at the
// bottom one. The licence page, the order form and the terminal program all print through it.
#pragma once

#include <memory>
#include <string>

#include "platform/print_device.h"
#include "platform/win_types.h"

class PRINTER {
public:
    PRINTER();
    ~PRINTER();  // ends a document still open, so what was printed is not lost
    PRINTER(const PRINTER&) = delete;
    PRINTER& operator=(const PRINTER&) = delete;

    // The print dialog. 1 when a printer was chosen (the device is kept), 0 when cancelled. With
    // pageNumbers the chosen range comes back in *fromPage and *toPage (both the current page when
    // only the selection is to be printed).
    int PrinterDialog(HWND owner, int* fromPage, int* toPage, int currentPage, int copies, int pageNumbers,
                      int selection);
    // A fixed-pitch font of points height; a face the printer lacks falls back to its fixed-pitch one.
    void SetFont(const char* face, int points, int bold, int italic);
    // Millimetres from the page's edges.
    void SetMargins(int left, int top, int right, int bottom);
    void StartDoc(const char* name, int keepColumn);
    void NewPage();
    // Prints length bytes of UTF-8 text (-1: up to the NUL). 0 when nothing could be printed: no
    // device, or margins that leave less than one character cell of width or height.
    int Print(const char* text, int length = -1);
    // 1 when the document reached the printer (or file), else 0.
    int EndDoc();

    // Where the next character goes and the size of one, in device pixels (for tests and layout).
    int CursorX() const { return cursorX_; }
    int CursorY() const { return cursorY_; }
    int CellWidth() const { return cellWidth_; }
    int CellHeight() const { return cellHeight_; }
    int PageCount() const { return pages_; }
    std::string Destination() const { return printer_; }

private:
    void PrintRun(std::string_view run);
    void LineBreak(bool toLeftMargin);
    void Draw(std::string_view text);
    bool RoomToPrint();

    std::string printer_;  // the last dialog's choice, preselected by the next
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    bool haveFont_ = false;
    std::string face_;
    int fontHeight_ = 0, fontWeight_ = 400;
    bool fontItalic_ = false;
    int cursorX_ = 0, cursorY_ = 0;
    int cellWidth_ = 0, cellHeight_ = 0;
    std::unique_ptr<platform::PrintDevice> device_;
    int pageOpen_ = 0;  // 1 while no page has been started since the dialog
    int keepColumn_ = 0;
    int tabWidth_ = 8;
    bool inDoc_ = false;
    std::string docName_;
    int pages_ = 0;
};

// The whole job as the licence page and the order form run it: the dialog, "Courier New" 12
// point, margins of 25, 25, 15 and 20 mm, the document "ORDER", the text. 1 when printed, 0 when
// the dialog was cancelled or the text could not be printed.
int PrintOrderText(HWND owner, const char* text);
