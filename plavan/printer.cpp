// Printer-controller mode: while the host holds a printer job, received text, control characters
// and sequences go to the printer as 8-bit text instead of the screen.

#include <array>
#include <string>

#include "plavan/plavan.h"
#include "vostel/os/logit.h"

using namespace plavan;

bool PLAVAN::IsEndOfPrinting(const unsigned short* seq) {
    if (seq[0] == ESC) return seq[1] == '[' && seq[2] == '4' && seq[3] == 'i';
    return seq[0] == CSI && seq[1] == '4' && seq[2] == 'i';
}

namespace {

// Characters as 8-bit text to the printer job. (Out of line: the question before every run of
// text stays small.)
[[gnu::noinline]] void PrintChars(VekPublic& host, VEKJOB job, const unsigned short* chars, int count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<char>(chars[i]);
    host.PrintData(job, bytes.data(), count);
}

}  // namespace

bool PLAVAN::VTprints(const unsigned short* chars, int count) {
    const VEKJOB job = PrinterJob();
    if (!job) {
        VekPublic->Session->PrinterControl(3, 0);
        return false;
    }
    PrintChars(*VekPublic, job, chars, count);
    LOGIT("PLAVAN::VTprints %d chars\n", count);
    return true;
}

void PLAVAN::PrintSequence(VEKJOB job, const unsigned short* seq) {
    PrintChars(*VekPublic, job, seq, WideLength(seq));
}

// Print screen (the scrolling region, or the whole screen with print extent on) and print line
// (the cursor row): each row as the screen shows it, in code page 1252, ended by CR LF.
void PLAVAN::PrintRows(bool cursorRowOnly) {
    VEKJOB job = PrinterJob();
    const bool opened = job == 0;
    if (opened) job = VekPublic->Session->PrinterControl(5, 0);
    if (!job) return;
    ReadCursor();
    int first = PrintExtent ? 0 : TopMargin;
    int last = PrintExtent ? Rows - 1 : BottomMargin;
    if (cursorRowOnly) first = last = CursorY;
    std::string row(static_cast<std::size_t>(Columns) + 1, '\0');
    for (int r = first; r <= last; ++r) {
        int length = Columns;
        VekPublic->Screen->GetRowText(row.data(), &length, 0, r, 1252);
        if (length < 0 || length > Columns) length = 0;
        VekPublic->PrintData(job, row.data(), length);
        VekPublic->PrintData(job, "\r\n", 2);
    }
    if (opened) VekPublic->Session->PrinterControl(4, 0);
}
