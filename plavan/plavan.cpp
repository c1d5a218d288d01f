// PLAVAN's construction and the operations of its table that describe or resize the instance.

#include "plavan/plavan.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "plavan/emulations.h"

using namespace plavan;

namespace {

// Copies at most VEK_TEXTMAX - 1 characters and then a NUL, so a longer name is cut short instead
// of running past the host's buffer. A null out is ignored.
void CopyText(char* out, std::string_view text) {
    if (!out) return;
    const std::size_t n = std::min<std::size_t>(text.size(), VEK_TEXTMAX - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

// The recogniser starts outside any sequence (SequenceState 0), with the collection pointer at the
// start of CurrentSequence so that the first sequence is collected from index 0.
PLAVAN::PLAVAN(::VekPublic* host, int emulationNumber) : EmulationNumber(emulationNumber), VekPublic(host) {
    CapabilityFlags = 0;
    SequenceState = 0;
    MetaState = 0;
    CurrentSequencePtr = CurrentSequence;
}

void PLAVAN::GetName(char* out) {
    CopyText(out, EmulationName(EmulationNumber));
}

// Only terminal type 0 exists. Any other index returns 0 and leaves out untouched.
int PLAVAN::GetTerminalType(int which, char* out) {
    if (which != 0) return 0;
    CopyText(out, TerminalType(EmulationNumber));
    return 1;
}

int PLAVAN::GetCapabilities(int mask) {
    // With either UTF-8 option set, bits 0x04 and 0x20 are granted as well as 0x40. For example,
    // mask 0xFF gives 0x64 with UTF-8 and 0x40 without it.
    if (HasOption("{utf8}") || HasOption("{csrutf8}")) return mask & 0x64;
    return mask & 0x40;
}

// Only the pointer is stored; no text is copied here.
int PLAVAN::SetOptionsBuffer(char* buffer) {
    OptionsBuffer = buffer;
    return 1;
}

// Both sizes are held at 1 or more. The margins change only when the row count changes. For
// example, going from 24 to 10 rows with the top margin at 15 gives bottom margin 9 and resets the
// top margin to 0; a cursor or saved row of 20 is then clamped to 9.
int PLAVAN::Resize(int columns, int rows) {
    Columns = std::max(1, columns);
    if (rows != Rows) {
        Rows = std::max(1, rows);
        BottomMargin = Rows - 1;
        // A region whose top lies at or below the new bottom would be empty.
        if (TopMargin >= BottomMargin) TopMargin = 0;
    }
    CursorX = std::clamp(CursorX, 0, Columns - 1);
    CursorY = std::clamp(CursorY, 0, Rows - 1);
    SavedX = std::clamp(SavedX, 0, Columns - 1);
    SavedY = std::clamp(SavedY, 0, Rows - 1);
    // The host is told after the clamping, so it gets the sizes actually held.
    VekPublic->Screen->SizeChanged(Columns, Rows);
    return 1;
}

int PLAVAN::ReceiveString(const unsigned short* chars) {
    // A null text is received as an empty block, which in Receive still carries out a pending
    // wrap.
    Receive(chars, chars ? WideLength(chars) : 0);
    return 0;
}

int PLAVAN::SendData(const unsigned short* chars, int count) {
    VekPublic->SendInput(chars, count);
    return 1;
}

// The session's sizes come from the profile and are never below 1.
int PLAVAN::SessionColumns() const {
    return std::max(1, static_cast<int>(VekPublic->popts->columns));
}
int PLAVAN::SessionRows() const {
    return std::max(1, static_cast<int>(VekPublic->popts->rows));
}
