// Editing functions: characters inserted, deleted and erased within the cursor row, lines inserted
// and deleted and the region scrolled, and the scrolling region itself. Counts are limited to what
// the row or the region holds, so no request ever reaches past the screen.

#include <algorithm>

#include "plavan/plavan.h"

using namespace plavan;

void PLAVAN::InsertChars(int count) {
    const int x = CursorX, y = CursorY;
    const int n = std::clamp(count, 1, Columns - x);
    if (Columns - x - n > 0) VekPublic->Screen->MoveChars(x, y, x + n, y, Columns - x - n);
    EraseRect(x, y, x + n - 1, y, 1);
    MoveCursor(x, y);
}

void PLAVAN::DeleteChars(int count) {
    const int x = CursorX, y = CursorY;
    const int n = std::clamp(count, 1, Columns - x);
    if (Columns - x - n > 0) VekPublic->Screen->MoveChars(x + n, y, x, y, Columns - x - n);
    EraseRect(Columns - n, y, Columns - 1, y, 1);
    MoveCursor(x, y);
}

void PLAVAN::EraseChars(int count) {
    const int n = std::clamp(count, 1, Columns - CursorX);
    EraseRect(CursorX, CursorY, CursorX + n - 1, CursorY, 1);
    MoveCursor(CursorX, CursorY);
}

void PLAVAN::ScrollFromCursor(int count, int direction) {
    if (CursorY < TopMargin || CursorY > BottomMargin) return;
    const int n = std::clamp(count, 1, BottomMargin - CursorY + 1);
    ScrollRect(0, CursorY, Columns - 1, BottomMargin, n, direction);
    MoveCursor(0, CursorY);
}

void PLAVAN::ScrollRegion(int count, int direction) {
    if (CursorY < TopMargin || CursorY > BottomMargin) return;
    const int n = std::clamp(count, 1, BottomMargin - TopMargin + 1);
    ScrollRect(0, TopMargin, Columns - 1, BottomMargin, n, direction);
    MoveCursor(CursorX, CursorY);
}

void PLAVAN::SetScrollingRegion(const CSIPARAMS& p) {
    int top = 0, bottom = Rows - 1;
    const bool whole = !p.HasSemicolon || (p.Count == 2 && p.P[0] == 0 && p.P[1] == 0);
    if (!whole) {
        top = std::max(p.P[0], 1) - 1;
        bottom = std::min(p.P[1], Rows) - 1;
        if (bottom - top < 1) return;  // a region of fewer than two rows
    }
    TopMargin = top;
    BottomMargin = bottom;
    MoveCursor(0, OriginMode ? TopMargin : 0);
}
