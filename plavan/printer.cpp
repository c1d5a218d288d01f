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

// A run as 8-bit text to the printer job, with its trace line.
[[gnu::noinline]] void PrintChars(VekPublic& host, VEKJOB job, const unsigned short* chars, int count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    for (int i = 0; i < count; ++i) bytes[i] = static_cast<char>(chars[i]);
    host.PrintData(job, bytes.data(), count);
    LOGIT("PLAVAN::VTprints %d chars\n", count);
}

}  // namespace

bool PLAVAN::VTprints(const unsigned short* chars, int count) {
    const VEKJOB job = PrinterJob();
    if (!job) {
        VekPublic->Session->PrinterControl(3, 0);
        return false;
    }
    PrintChars(*VekPublic, job, chars, count);
    return true;
}

void PLAVAN::PrintSequence(VEKJOB job, const unsigned short* seq) {
    const int length = WideLength(seq);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    for (int i = 0; i < length; ++i) bytes[i] = static_cast<char>(seq[i]);
    VekPublic->PrintData(job, bytes.data(), length);
}
