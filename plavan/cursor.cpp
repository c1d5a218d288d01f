// Cursor movement, erasing and scrolling. After every change of position the host's cursor is read
// back, so the host's idea of the position always wins.

#include <algorithm>

#include "plavan/emulations.h"
#include "plavan/plavan.h"
#include "vostel/os/assert.h"

using namespace plavan;

// The reported position is clamped, so every other method can index rows and columns without
// checking.
void PLAVAN::ReadCursor() {
    int column = CursorX, row = CursorY;
    VekPublic->Screen->GetCursor(&column, &row);
    // A host that reports a position off the screen must not lead to negative counts here.
    CursorX = std::clamp(column, 0, Columns - 1);
    // SNI97801 accepts one row past the usual last row. For example, with 24 rows, row 24 is kept.
    CursorY = std::clamp(row, 0, EmulationNumber == EMU_SNI97801 ? Rows : Rows - 1);
}

void PLAVAN::MoveCursor(int column, int row) {
    VekPublic->Screen->SetCursor(std::clamp(column, 0, Columns - 1), std::clamp(row, 0, Rows - 1));
    ReadCursor();
}

// When a margin or the saved position is out of range, this asserts, then resets the margins to
// the whole screen and clamps the saved position onto it.
void PLAVAN::CheckScreenState() {
    const bool ok = TopMargin >= 0 && TopMargin <= BottomMargin && BottomMargin < Rows && SavedX >= 0 &&
                    SavedX < Columns && SavedY >= 0 && SavedY < Rows;
    if (ok) return;
    AssertMsg(0,
              "this->TopMargin>=0&&this->TopMargin<=this->BottomMargin&&this->BottomMargin<this->Rows&&"
              "this->SavedX<this->Columns&&this->SavedY<this->Rows",
              "vt", __LINE__, "PLAVAN::Receive", 1);
    TopMargin = 0;
    BottomMargin = Rows - 1;
    SavedX = std::clamp(SavedX, 0, Columns - 1);
    SavedY = std::clamp(SavedY, 0, Rows - 1);
}

void PLAVAN::Index(bool newLine, bool attributeSwitch) {
    if (newLine) CursorX = 0;
    int top = -1, bottom = -1;
    // The bottom margin is tested before the last screen row. A cursor on the bottom line of a
    // region shorter than the screen therefore scrolls only the region, while a cursor on the last
    // row below the region scrolls the whole screen.
    if (CursorY == BottomMargin) {
        top = TopMargin;
        bottom = BottomMargin;
    } else if (CursorY >= Rows - 1) {
        top = 0;
        bottom = Rows - 1;
    } else {
        ++CursorY;
    }
    if (top >= 0) {
        // With attributeSwitch, the scroll goes through ScrollRect, which pauses underline and
        // reverse. Otherwise it goes straight to the screen.
        if (attributeSwitch)
            ScrollRect(0, top, Columns - 1, bottom, 1, 8);
        else
            VekPublic->Screen->ScrollRect(0, top, Columns - 1, bottom, 1, 8);
    }
    MoveCursor(CursorX, CursorY);
}

void PLAVAN::ReverseIndex() {
    // This mirrors Index. At the top margin the region scrolls, above the region the cursor moves
    // up, and at row 0 outside the region the whole screen scrolls.
    if (CursorY == TopMargin)
        ScrollRect(0, TopMargin, Columns - 1, BottomMargin, 1, 2);
    else if (CursorY > 0)
        --CursorY;
    else
        ScrollRect(0, 0, Columns - 1, Rows - 1, 1, 2);
    MoveCursor(CursorX, CursorY);
}

const char* PLAVAN::CursorPosition(const CSIPARAMS& p, bool rowOnly) {
    int row = p.P[0] ? p.P[0] : 1;
    // In origin mode the row counts from the top margin but cannot pass the bottom margin. For
    // example, with margins 5 and 9 and P[0]=10, min(15,10) gives 10, which is screen index 9.
    if (OriginMode) row = std::min(row + TopMargin, BottomMargin + 1);
    row = std::clamp(row, 1, Rows);
    int column = CursorX + 1;
    if (!rowOnly) {
        column = p.HasSemicolon && p.P[1] ? p.P[1] : 1;
        column = std::clamp(column, 1, Columns);
        PendingWrap = 0;
    }
    const int before = CursorY;
    MoveCursor(column - 1, row - 1);
    // Only a full positioning that changed the row returns "\r\n". A row-only move keeps the
    // column and the pending wrap.
    return !rowOnly && CursorY != before ? "\r\n" : nullptr;
}

const char* PLAVAN::EraseInDisplay(const CSIPARAMS& p, int emulation) {
    const int flag = p.Private ? 0 : 1;
    const int x = CursorX, y = CursorY;
    switch (p.P[0]) {
        case 0:
            EraseRect(x, y, Columns - 1, y, flag);
            if (y < Rows - 1) EraseRect(0, y + 1, Columns - 1, Rows - 1, flag);
            // A row that is only partly erased keeps its line size. Sizes are therefore reset from
            // the cursor row only when the erase began at column 0, and otherwise from the next
            // row.
            ResetLineSizes(x == 0 ? y : y + 1, Rows - 1);
            break;
        case 1:
            if (y > 0) EraseRect(0, 0, Columns - 1, y - 1, flag);
            EraseRect(0, y, x, y, flag);
            ResetLineSizes(0, x == Columns - 1 ? y : y - 1);
            break;
        case 8:
            // Parameter 8 erases the whole display only for SNI97801. Other emulations ignore it.
            if (emulation != EMU_SNI97801) break;
            [[fallthrough]];
        case 2:
            EraseRect(0, 0, Columns - 1, Rows - 1, flag);
            ResetLineSizes(0, Rows - 1);
            break;
        default:
            break;
    }
    return "\r\n";
}

void PLAVAN::EraseInLine(const CSIPARAMS& p, int emulation) {
    const int flag = p.Private ? 0 : 1;
    // For SNI97801 the parameter is taken modulo 3, so 4 acts as 1.
    const int mode = emulation == EMU_SNI97801 ? p.P[0] % 3 : p.P[0];
    switch (mode) {
        case 0:
            EraseRect(CursorX, CursorY, Columns - 1, CursorY, flag);
            break;
        case 1:
            EraseRect(0, CursorY, CursorX, CursorY, flag);
            break;
        case 2:
            EraseRect(0, CursorY, Columns - 1, CursorY, flag);
            break;
        default:
            break;
    }
}

void PLAVAN::ResetLineSizes(int firstRow, int lastRow) {
    if (firstRow > lastRow) return;
    // The first row goes in the low 16 bits and the last row in the high bits. For example, rows 0
    // to 23 give 0x00170000.
    VekPublic->Screen->SetLineAttribute(7, (firstRow & 0xFFFF) | (lastRow << 16), 0);
}

namespace {

// Underline and reverse would otherwise colour the blanks the host makes.
class RenditionPause {
public:
    // This is a scoped switch. For ANSI emulations, attribute bits 4 and 7 are turned off with the
    // negative numbers and turned back on when the object is destroyed, even on early return.
    RenditionPause(VekScreen* screen, int attributes, bool active)
        : screen_(screen),
          underline_(active && (attributes & (1 << 4))),
          reverse_(active && (attributes & (1 << 7))) {
        if (underline_) screen_->SetAttribute(-4);
        if (reverse_) screen_->SetAttribute(-7);
    }
    ~RenditionPause() {
        if (underline_) screen_->SetAttribute(4);
        if (reverse_) screen_->SetAttribute(7);
    }
    RenditionPause(const RenditionPause&) = delete;
    RenditionPause& operator=(const RenditionPause&) = delete;

private:
    VekScreen* screen_;
    bool underline_, reverse_;
};

}  // namespace

void PLAVAN::EraseRect(int left, int top, int right, int bottom, int flag) {
    if (left > right || top > bottom) return;
    RenditionPause pause(VekPublic->Screen, Attributes, IsAnsi(EmulationNumber));
    // A full-width rectangle is blanked in one call that runs across rows. For example, rows 2 to
    // 4 at 80 columns give 240 characters from column 0 of row 2. Narrower rectangles take one
    // call per row.
    if (left == 0 && right == Columns - 1) {
        VekPublic->Screen->BlankChars(0, top, (bottom - top + 1) * Columns, flag, 0x20);
        return;
    }
    for (int row = top; row <= bottom; ++row)
        VekPublic->Screen->BlankChars(left, row, right - left + 1, flag, 0x20);
}

void PLAVAN::ScrollRect(int left, int top, int right, int bottom, int count, int direction) {
    RenditionPause pause(VekPublic->Screen, Attributes, IsAnsi(EmulationNumber));
    VekPublic->Screen->ScrollRect(left, top, right, bottom, count, direction);
}

bool PLAVAN::TabStop(int column) const {
    // Each byte of TabStops holds eight columns. For example, column 10 is bit 2 of byte 1. A
    // column outside the array has no stop, and SetTabStop ignores it.
    if (column < 0 || column >= static_cast<int>(sizeof TabStops) * 8) return false;
    return TabStops[column / 8] & (1 << (column % 8));
}

void PLAVAN::SetTabStop(int column, bool on) {
    if (column < 0 || column >= static_cast<int>(sizeof TabStops) * 8) return;
    if (on)
        TabStops[column / 8] |= static_cast<unsigned char>(1 << (column % 8));
    else
        TabStops[column / 8] &= static_cast<unsigned char>(~(1 << (column % 8)));
}
