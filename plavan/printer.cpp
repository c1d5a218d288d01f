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
