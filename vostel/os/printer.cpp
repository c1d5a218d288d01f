// PRINTER's job: the dialog, font, margins, pages, and the walk through the text that breaks
// lines at the right margin and pages at the bottom one.

#include "vostel/os/printer.h"

#include <cstring>

#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

namespace {

// A UTF-8 continuation byte has the form 10xxxxxx.
bool Continuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// Counts lead bytes only, so "é" (two bytes) counts as one character.
std::size_t CodePoints(std::string_view text) {
    std::size_t count = 0;
    for (unsigned char c : text) count += Continuation(c) ? 0 : 1;
    return count;
}

// The first `count` characters of text, never cutting one in two.
std::size_t BytesOfFirst(std::string_view text, std::size_t count) {
    // Stops at the lead byte of the character numbered count, so the result ends after the last
    // byte of the character before it. With count 1 on "éa" the result is 2.
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        if (!Continuation(static_cast<unsigned char>(text[i])) && count-- == 0) break;
    }
    return i;
}

// AssertMsg reports and lets the caller go on; the caller's own test decides what happens next.
bool Check(bool ok, const char* condition, int line, const char* info) {
    AssertMsg(ok, condition, "winprint", line, info, 0);
    return ok;
}

int MillimetresToPixels(int mm, int dpi) {
    // Tenths of a millimetre over 254 tenths per inch. For example, 25 mm at 300 dpi gives
    // 75000/254 = 295 pixels, computed in long long so the product cannot overflow int.
    return static_cast<int>(static_cast<long long>(mm) * dpi * 10 / 254);
}

}  // namespace

PRINTER::PRINTER() = default;

PRINTER::~PRINTER() {
    // A document still open is ended, so its last page and the job are sent to the device.
    if (device_ && inDoc_) EndDoc();
}

int PRINTER::PrinterDialog(HWND owner, int* fromPage, int* toPage, int currentPage, int copies,
                           int pageNumbers, int selection) {
    LOGIT("PRINTER::PrinterDialog\n");
    // A device left from an earlier dialog is dropped without EndDoc before asking again.
    if (!Check(device_ == nullptr, "this->hDC==NULL", __LINE__, "a printer is still open")) {
        device_.reset();
        inDoc_ = false;
    }
    platform::PrintRequest request;
    request.owner = owner;
    request.fromPage = fromPage ? *fromPage : 0;
    request.toPage = toPage ? *toPage : 0;
    request.currentPage = currentPage;
    request.copies = copies;
    request.pageNumbers = pageNumbers != 0;
    request.selection = selection != 0;
    request.previousPrinter = printer_;
    std::optional<platform::PrintChoice> choice = platform::AskPrinter(request);
    int result = 0;
    if (choice && choice->device) {
        device_ = std::move(choice->device);
        printer_ = choice->printer;
        // pageOpen_ 1 means no page has been started yet. NewPage and EndDoc end a page only while
        // it is 0.
        pageOpen_ = 1;
        haveFont_ = false;
        pages_ = 0;
        if (pageNumbers) {
            // A selection-only choice sets both page numbers to currentPage.
            if (fromPage) *fromPage = choice->selectionOnly ? currentPage : choice->fromPage;
            if (toPage) *toPage = choice->selectionOnly ? currentPage : choice->toPage;
        }
        LOGIT("PRINTER::PrinterDialog prints to %s\n", choice->description.c_str());
        result = 1;
    }
    LOGIT("PRINTER::PrinterDialog returns %d\n", result);
    return result;
}

void PRINTER::SetFont(const char* face, int points, int bold, int italic) {
    if (!Check(device_ != nullptr, "this->hDC", __LINE__, "SetFont")) return;
    face_ = face ? face : "";
    // Points become device pixels; for example, 12 points at 600 dpi is 100 pixels high.
    fontHeight_ = points * device_->DpiY() / 72;
    fontWeight_ = bold ? 700 : 400;
    fontItalic_ = italic != 0;
    haveFont_ = true;
    // The device reports the face it actually used; a substitute is only logged.
    std::string used = device_->SetFont(face_, fontHeight_, fontWeight_, fontItalic_);
    if (used != face_) LOGIT("PRINTER::SetFont %s is not there, using %s\n", face_.c_str(), used.c_str());
}

void PRINTER::SetMargins(int left, int top, int right, int bottom) {
    if (!Check(device_ != nullptr, "this->hDC", __LINE__, "SetMargins")) return;
    platform::PrintExtent page = device_->PageSize();
    left_ = MillimetresToPixels(left, device_->DpiX());
    top_ = MillimetresToPixels(top, device_->DpiY());
    // right_ and bottom_ are positions from the page's top-left corner, not widths. For example, a
    // 15 mm margin at 300 dpi on a 2480-pixel page gives right_ = 2480 - 177 = 2303.
    right_ = page.width - MillimetresToPixels(right, device_->DpiX());
    bottom_ = page.height - MillimetresToPixels(bottom, device_->DpiY());
    Check(bottom_ > 0, "this->Margins.bottom>0", __LINE__, "no printable height");
}

void PRINTER::StartDoc(const char* name, int keepColumn) {
    docName_ = name ? name : "";
    LOGIT("PRINTER::StartDoc %s\n", docName_.c_str());
    if (!Check(device_ != nullptr, "this->hDC", __LINE__, "StartDoc")) return;
    // With keepColumn non-zero, '\n' moves down without returning to the left margin.
    keepColumn_ = keepColumn;
    inDoc_ = device_->StartDoc(docName_);
    Check(inDoc_, "StartDoc(this->hDC)>0", __LINE__, docName_.c_str());
}

void PRINTER::NewPage() {
    LOGIT("PRINTER::NewPage\n");
    if (!Check(device_ != nullptr, "this->hDC", __LINE__, "NewPage")) return;
    // Ends the page in progress first. The first call after the dialog only starts page one.
    if (!pageOpen_) device_->EndPage();
    pageOpen_ = 0;
    device_->StartPage();
    ++pages_;
    // The chosen font is applied again on every page before the cell is measured.
    if (haveFont_) device_->SetFont(face_, fontHeight_, fontWeight_, fontItalic_);
    // The size of "X" is the cell that wrapping, tabs, backspace and line advance all use, so each
    // character is counted as one cell wide.
    platform::PrintExtent cell = device_->TextExtent("X");
    cellWidth_ = cell.width;
    cellHeight_ = cell.height;
    cursorX_ = left_;
    cursorY_ = top_;
}

bool PRINTER::RoomToPrint() {
    // Less than one cell across would never place a character, less than one cell down would
    // start a page for every line: neither prints anything sensible, so nothing is printed.
    bool width = Check(right_ - left_ >= cellWidth_ && cellWidth_ > 0,
                       "this->Margins.right-this->Margins.left>=this->Cell.cx", __LINE__,
                       "the margins leave no room for one character");
    bool height = Check(bottom_ - top_ >= cellHeight_ && cellHeight_ > 0,
                        "this->Margins.bottom-this->Margins.top>=this->Cell.cy", __LINE__,
                        "the margins leave no room for one line");
    return width && height;
}

int PRINTER::Print(const char* text, int length) {
    if (!Check(device_ != nullptr, "this->hDC", __LINE__, "Print")) return 0;
    if (!text) return 1;
    // Print starts the first page itself if none has been started.
    if (pageOpen_) NewPage();
    if (!RoomToPrint()) return 0;
    // A negative length means the text ends at its NUL.
    std::string_view all(text, length < 0 ? std::strlen(text) : static_cast<std::size_t>(length));
    std::size_t i = 0;
    while (i < all.size()) {
        unsigned char c = static_cast<unsigned char>(all[i]);
        // Bytes from 0x20 up, which include every byte of a UTF-8 multibyte character, form one
        // run. Control characters are handled one at a time below, and unlisted ones are skipped.
        if (c >= 0x20) {
            std::size_t end = i;
            while (end < all.size() && static_cast<unsigned char>(all[end]) >= 0x20) ++end;
            PrintRun(all.substr(i, end - i));
            i = end;
            continue;
        }
        switch (c) {
            case '\b':
                if (cursorX_ - cellWidth_ >= left_) cursorX_ -= cellWidth_;
                break;
            case '\t': {
                int stop = tabWidth_ * cellWidth_;
                // Tab stops lie every tabWidth_ cells from the left margin. With tabWidth_ 8 and
                // cells of 10 pixels, left_+35 moves to left_+80, and left_+80 moves to left_+160.
                cursorX_ = left_ + ((cursorX_ - left_) / stop + 1) * stop;
                break;
            }
            case '\n':
                LineBreak(!keepColumn_);
                break;
            case '\r':
                cursorX_ = left_;
                break;
            case '\f':
                NewPage();
                break;
            default:
                break;
        }
        ++i;
    }
    return 1;
}

void PRINTER::PrintRun(std::string_view run) {
    while (!run.empty()) {
        std::size_t count = CodePoints(run);
        // The whole run is drawn when count cells from the cursor stay within right_.
        if (cursorX_ + static_cast<long long>(cellWidth_) * static_cast<long long>(count) <= right_) {
            Draw(run);
            return;
        }
        // fit is the number of whole cells left on the line. At or past right_ none remain, and
        // only a line break happens before trying again.
        std::size_t fit = cursorX_ < right_ ? static_cast<std::size_t>((right_ - cursorX_) / cellWidth_) : 0;
        if (fit > 0) {
            std::size_t bytes = BytesOfFirst(run, fit);
            Draw(run.substr(0, bytes));
            run.remove_prefix(bytes);
        }
        // RoomToPrint ensures one cell fits between the margins, so every pass after a break draws
        // at least one character and the loop ends.
        LineBreak(true);
    }
}

void PRINTER::LineBreak(bool toLeftMargin) {
    // Only the cursor moves here; Draw starts the new page once the next line would cross bottom_.
    cursorY_ += cellHeight_;
    if (toLeftMargin) cursorX_ = left_;
}

void PRINTER::Draw(std::string_view text) {
    // A line that would reach into the bottom margin goes onto the next page instead.
    if (cursorY_ + cellHeight_ > bottom_) NewPage();
    device_->TextOut(cursorX_, cursorY_, text);
    // The cursor advances by the measured width of the text, not by counted cells.
    cursorX_ += device_->TextExtent(text).width;
}

int PRINTER::EndDoc() {
    LOGIT("PRINTER::EndDoc %s\n", docName_.c_str());
    if (!Check(device_ != nullptr, "this->hDC", __LINE__, "EndDoc")) return 0;
    // A page is ended only if one was started.
    if (!pageOpen_) device_->EndPage();
    // EndDoc is sent only if StartDoc succeeded. The device is dropped either way, so printing
    // again needs a new PrinterDialog.
    bool done = inDoc_ && device_->EndDoc();
    if (!done) LOGIT("PRINTER::EndDoc %s did not reach %s\n", docName_.c_str(), printer_.c_str());
    device_.reset();
    inDoc_ = false;
    haveFont_ = false;
    return done ? 1 : 0;
}

int PrintOrderText(HWND owner, const char* text) {
    PRINTER printer;
    // One copy, with no page numbers and no selection; a cancelled dialog returns 0.
    if (!printer.PrinterDialog(owner, nullptr, nullptr, 0, 1, 0, 0)) return 0;
    printer.SetFont("Courier New", 12, 0, 0);
    printer.SetMargins(25, 25, 15, 20);
    printer.StartDoc("ORDER", 0);
    printer.NewPage();
    int printed = printer.Print(text);
    // Returns 1 only when Print succeeded and EndDoc completed the document.
    return printer.EndDoc() && printed ? 1 : 0;
}
