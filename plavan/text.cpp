// PrintText: places one run of printable characters, with autowrap. A character written into the
// last column is held as a pending wrap; the next character decides whether the line wraps.

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <new>

#include "plavan/emulations.h"
#include "plavan/plavan.h"
#include "vostel/os/assert.h"

using namespace plavan;

namespace {

// Insert mode: room for the characters about to be written, through the insert sequence.
[[gnu::noinline]] void InsertRoom(PLAVAN& emulation, int count) {
    char insert[24];
    std::snprintf(insert, sizeof insert, "\x1b[%d@", count);
    emulation.ExecuteSequence(insert, EMU_VT220);
}

}  // namespace

void PLAVAN::WriteChars(const unsigned short* chars, int count) {
    if (count <= 0) return;
    if (InsertMode) InsertRoom(*this, count);
    VekPublic->Screen->WriteText(chars, count);
}

void PLAVAN::PrintText(const unsigned short* chars, int count) {
    if (VTprints(chars, count)) return;
    if (PendingWrap) ControlChar(0, 0);

    // The run is translated in a buffer of its own; text that translation leaves as it is (the
    // common case) is shown from where it lies.
    const unsigned short* shown = chars;
    std::array<unsigned short, 2048> fixed;
    std::unique_ptr<unsigned short[]> heap;
    if (IsAnsi(EmulationNumber)) {
        int codepage = PlainRunCodePage(chars, count);
        if (codepage < 0) {
            unsigned short* buf = fixed.data();
            if (count >= static_cast<int>(fixed.size())) {
                heap.reset(new (std::nothrow) unsigned short[static_cast<std::size_t>(count)]);
                AssertMsg(heap != nullptr, "heapbuf", "vt", __LINE__, "PLAVAN::PrintText", 0);
                if (!heap) return;
                buf = heap.get();
            }
            std::copy_n(chars, count, buf);
            codepage = TranslateRun(buf, count);
            shown = buf;
        }
        if (codepage != ShownCodePage) {
            VekPublic->Screen->SetCodePage(codepage ? codepage : VekPublic->popts->codepage);
            ShownCodePage = codepage;
        }
    }
    VekPublic->LogText(shown, count);

    const unsigned short* p = shown;
    int n = count;
    while (n > 0) {
        const int y = CursorY;
        if (EmulationNumber == EMU_SNI97801 && y > Rows - 1) {
            WriteChars(p, n);
            break;
        }
        const int room = Columns - CursorX;
        if (n < room) {
            WriteChars(p, n);
            break;
        }
        if (n == room || !AutoWrap || y == Rows - 1 || y == BottomMargin) {
            // The character for the last column is put there without advancing.
            const int over = n - room + 1;
            const int m = n - over;
            WriteChars(p, m);
            // Without autowrap each further character overwrites the last column, so the run's
            // last one stays there, however the text was cut into runs.
            const unsigned short last = AutoWrap ? p[m] : p[n - 1];
            VekPublic->Screen->FillChars(last, 1, Columns - 1, y, -1);
            CursorX = Columns - 1;
            if (AutoWrap) {
                PendingWrap = last;
                PendingX = CursorX;
                PendingY = y;
            }
            if (!AutoWrap || over <= 1) break;
            ControlChar(0, 0);
            // The rest goes on from the new line, row by row, so that no write passes the end of
            // the screen or the region.
            p += m + 1;
            n = over - 1;
            continue;
        }
        // In the middle of the screen the host wraps at the end of the row.
        WriteChars(p, room);
        p += room;
        n -= room;
        ReadCursor();
    }
    ReadCursor();
}
