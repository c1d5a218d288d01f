/*
 * Carries out an emulation's screen requests on a grid of eight-byte cells whose rows are reached
 * through rowOf_, so a full-width scroll rotates row numbers and line sizes instead of moving
 * cells. Every request is first checked through Check, which counts a failure in offScreen_;
 * failed requests return unperformed, except SetCursor, which clamps. An over-long Fill or Blank
 * is counted and stops at the screen's end. Text takes renditions, colours and code page from
 * pen_, which SetAttribute, SetColors and SetCodePage keep in step; blanks take only the colours.
 * Rows scrolled off the top of the whole screen go to the ScrollBack set by KeepScrolledRows
 * before their storage is reused.
 */
#include "host/screen_buffer.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "host/scroll_back.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vekhost {

// Each 16-bit unit is encoded on its own in one to three bytes, e.g. 0xE9 gives C3 A9 and 0x20AC
// gives E2 82 AC.
std::string Utf8(const unsigned short* chars, int count) {
    std::string out;
    out.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const unsigned c = chars[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

ScreenBuffer::ScreenBuffer(int columns, int rows)
    : columns_(std::max(1, columns)),
      rows_(std::max(1, rows)),
      cells_(static_cast<std::size_t>(columns_ * rows_)),
      rowOf_(static_cast<std::size_t>(rows_)),
      lineSizes_(static_cast<std::size_t>(rows_), 0) {
    std::iota(rowOf_.begin(), rowOf_.end(), 0);
}

void ScreenBuffer::Resize(int columns, int rows) {
    columns = std::max(1, columns);
    rows = std::max(1, rows);
    std::vector<CELL> cells(static_cast<std::size_t>(columns * rows));
    // The copy reads through the old row table into a grid laid out in screen order, so the table
    // restarts as identity; line sizes stay with their screen rows and new rows start at 0.
    for (int r = 0; r < std::min(rows, rows_); ++r)
        std::copy_n(RowCells(r), std::min(columns, columns_), cells.begin() + r * columns);
    cells_.swap(cells);
    rowOf_.resize(static_cast<std::size_t>(rows));
    std::iota(rowOf_.begin(), rowOf_.end(), 0);
    lineSizes_.resize(static_cast<std::size_t>(rows), 0);
    columns_ = columns;
    rows_ = rows;
    x_ = std::min(x_, columns_ - 1);
    y_ = std::min(y_, rows_ - 1);
}

void ScreenBuffer::SetCursor(int column, int row) {
    // An off-screen position is counted and then clamped, not refused.
    Check(column >= 0 && column < columns_ && row >= 0 && row < rows_);
    x_ = std::clamp(column, 0, columns_ - 1);
    y_ = std::clamp(row, 0, rows_ - 1);
}

namespace {

// One cell: the pen (a whole cell with the character bits clear) ORed with its character, stored
// as one word.
void PutChar(CELL* cell, unsigned short ch, std::uint64_t pen) {
    // The pen's character bits are always 0, so ORing places ch at offset 0 of the little-endian
    // word.
    const std::uint64_t word = pen | ch;
    std::memcpy(static_cast<void*>(cell), &word, sizeof word);
}

// Cells for the characters up to the first BS, at most `count`. Returns how many were written.
int PutChars(CELL* cells, const unsigned short* chars, int count, std::uint64_t pen) {
    static_assert(std::endian::native == std::endian::little && offsetof(CELL, ch) == 0);
    int i = 0;
#if defined(__SSE2__)
    // Eight at a time while none of them is a BS; a last eight that overlaps the ones before ends
    // the run without a character-by-character tail.
    const __m128i bs = _mm_set1_epi16(0x08), zero = _mm_setzero_si128();
    const __m128i pens = _mm_set1_epi64x(static_cast<long long>(pen));
    // Widens eight characters into the low 16 bits of eight 64-bit words and ORs in the pen,
    // giving eight whole cells; returns false, writing nothing, when one of them is a BS.
    const auto putEight = [&](int at) {
        const __m128i eight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(eight, bs))) return false;
        const __m128i low = _mm_unpacklo_epi16(eight, zero), high = _mm_unpackhi_epi16(eight, zero);
        __m128i* out = reinterpret_cast<__m128i*>(cells + at);
        _mm_storeu_si128(out, _mm_or_si128(_mm_unpacklo_epi32(low, zero), pens));
        _mm_storeu_si128(out + 1, _mm_or_si128(_mm_unpackhi_epi32(low, zero), pens));
        _mm_storeu_si128(out + 2, _mm_or_si128(_mm_unpacklo_epi32(high, zero), pens));
        _mm_storeu_si128(out + 3, _mm_or_si128(_mm_unpackhi_epi32(high, zero), pens));
        return true;
    };
    while (i + 8 <= count && putEight(i)) i += 8;
    // Not after a BS stopped the loop: the cells from the BS on are the tail's.
    if (i >= 8 && i < count && i + 8 > count && putEight(count - 8)) return count;
#endif
    for (; i < count && chars[i] != 0x08; ++i) PutChar(cells + i, chars[i], pen);
    return i;
}

// `count` copies of one cell: four at a time where the processor has SSE2.
void FillCells(CELL* cells, int count, const CELL& cell) {
    int i = 0;
#if defined(__SSE2__)
    // Each 128-bit store holds two copies of the cell, so the two stores write four.
    const __m128i two = _mm_set1_epi64x(std::bit_cast<long long>(cell));
    for (; i + 4 <= count; i += 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i), two);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + i + 2), two);
    }
#endif
    for (; i < count; ++i) cells[i] = cell;
}

}  // namespace

void ScreenBuffer::Write(const unsigned short* chars, int count) {
    const auto pen = std::bit_cast<std::uint64_t>(pen_);
    int x = x_, y = y_;
    CELL* row = RowCells(y);
    // PutChars is held short of each row's last cell so the code below can wrap. E.g. 80 columns,
    // cursor at 78, text "abc": 'a' goes to 78, 'b' to 79, the cursor moves to column 0 of the
    // next row, 'c' lands there and the cursor ends at 1. On the bottom row x stays at the last
    // column, so further text overwrites that cell.
    for (int i = 0; i < count;) {
        // Straight along the row up to its last cell or a BS.
        const int j = PutChars(row + x, chars + i, std::min(count - i, columns_ - 1 - x), pen);
        x += j;
        i += j;
        if (i >= count) break;
        const unsigned short ch = chars[i++];
        if (ch == 0x08) {
            // BS stops at column 0 and never goes back to the row before.
            if (x > 0) --x;
            continue;
        }
        PutChar(row + x, ch, pen);  // the last cell of the row
        if (y < rows_ - 1) {
            x = 0;
            row = RowCells(++y);
        }
    }
    x_ = x;
    y_ = y;
}

void ScreenBuffer::Fill(unsigned short ch, int count, int column, int row) {
    if (!Check(column >= 0 && column < columns_ && row >= 0 && row < rows_ && count >= 0)) return;
    // An over-long count is counted but still fills up to the last cell: e.g. 80 columns, column
    // 70, count 100 fill 10 cells, then 80, then 10 on the third row.
    Check(row * columns_ + column + count <= columns_ * rows_);
    const CELL cell = Current(ch);
    // Row by row from the position on, to the end of the screen at most.
    for (int r = row, c = column; count > 0 && r < rows_; ++r, c = 0) {
        const int n = std::min(count, columns_ - c);
        FillCells(RowCells(r) + c, n, cell);
        count -= n;
    }
}

CELL ScreenBuffer::Blanked(unsigned short fill) const {
    // Blanks keep the current colours but take no renditions, and code page 0, the session's.
    return CELL{fill, 0, static_cast<unsigned char>(fg_), static_cast<unsigned char>(bg_)};
}

void ScreenBuffer::Blank(int column, int row, int count, bool spareProtected, unsigned short fill) {
    if (!Check(column >= 0 && column < columns_ && row >= 0 && row < rows_ && count >= 0)) return;
    Check(row * columns_ + column + count <= columns_ * rows_);
    const CELL blank = Blanked(fill);
    for (int r = row, c = column; count > 0 && r < rows_; ++r, c = 0) {
        const int n = std::min(count, columns_ - c);
        CELL* cells = RowCells(r) + c;
        for (int i = 0; i < n; ++i)
            if (!spareProtected || !(cells[i].attr & CELL_PROTECTED)) cells[i] = blank;
        count -= n;
    }
}

void ScreenBuffer::Scroll(int left, int top, int right, int bottom, int count, int direction) {
    if (!Check(left >= 0 && top >= 0 && right < columns_ && bottom < rows_ && left <= right &&
               top <= bottom && count >= 1 && (direction == 8 || direction == 2)))
        return;
    ++scrolls_;
    const int height = bottom - top + 1;
    // A count above the region's height blanks the whole region.
    count = std::min(count, height);
    const CELL blank = Blanked(' ');
    const auto blankRow = [&](int r) { FillCells(RowCells(r) + left, right - left + 1, blank); };
    if (left == 0 && right == columns_ - 1) {
        // Whole rows: only their numbers move, and the line sizes go with them.
        if (scrollBack_ && direction == 8 && top == 0) [[unlikely]]
            KeepTopRows(count);
        const auto first = static_cast<std::ptrdiff_t>(top), last = static_cast<std::ptrdiff_t>(bottom) + 1;
        const auto middle = direction == 8 ? first + count : last - count;
        // E.g. top 0, bottom 23, count 1, upward: rowOf_ 0..23 becomes 1..23,0, so the old top
        // row's storage becomes screen row 23, which is then blanked.
        std::rotate(rowOf_.begin() + first, rowOf_.begin() + middle, rowOf_.begin() + last);
        std::rotate(lineSizes_.begin() + first, lineSizes_.begin() + middle, lineSizes_.begin() + last);
        const int freed = direction == 8 ? bottom - count + 1 : top;
        for (int r = freed; r < freed + count; ++r) {
            blankRow(r);
            lineSizes_[static_cast<std::size_t>(r)] = 0;
        }
        return;
    }
    // A partial-width region copies cells row by row, in an order that never reads a row already
    // overwritten; line sizes stay where they are.
    const auto copyRow = [&](int from, int to) {
        std::copy(RowCells(from) + left, RowCells(from) + right + 1, RowCells(to) + left);
    };
    if (direction == 8) {
        for (int r = top; r + count <= bottom; ++r) copyRow(r + count, r);
        for (int r = bottom - count + 1; r <= bottom; ++r) blankRow(r);
    } else {
        for (int r = bottom; r - count >= top; --r) copyRow(r - count, r);
        for (int r = top; r < top + count; ++r) blankRow(r);
    }
}

void ScreenBuffer::KeepTopRows(int count) {
    // Oldest first: screen row 0 is pushed before row 1.
    for (int r = 0; r < count; ++r) scrollBack_->Push(RowCells(r), columns_, LineSize(r));
}

void ScreenBuffer::Move(int sourceColumn, int sourceRow, int targetColumn, int targetRow, int count) {
    if (!Check(sourceRow >= 0 && sourceRow < rows_ && targetRow >= 0 && targetRow < rows_ &&
               sourceColumn >= 0 && targetColumn >= 0 && count >= 0 && sourceColumn + count <= columns_ &&
               targetColumn + count <= columns_))
        return;
    const CELL* from = RowCells(sourceRow) + sourceColumn;
    CELL* to = RowCells(targetRow) + targetColumn;
    // Overlapping ranges within one row move in either direction.
    if (to < from)
        std::copy(from, from + count, to);
    else
        std::copy_backward(from, from + count, to + count);
}

void ScreenBuffer::SetAttribute(int code) {
    // Code 0 clears every rendition, 1 to 15 sets bit n and -1 to -15 clears it; other codes
    // change nothing. E.g. 9 sets CELL_PROTECTED and -9 clears it.
    if (code == 0)
        attr_ = 0;
    else if (code > 0 && code < 16)
        attr_ |= 1 << code;
    else if (code < 0 && code > -16)
        attr_ &= ~(1 << -code);
    pen_.attr = static_cast<unsigned short>(attr_);
}

void ScreenBuffer::SetColors(int background, int foreground) {
    // A negative value leaves that colour unchanged; others are cut to their low byte.
    if (background >= 0) bg_ = background & 0xFF;
    if (foreground >= 0) fg_ = foreground & 0xFF;
    pen_.fg = static_cast<unsigned char>(fg_);
    pen_.bg = static_cast<unsigned char>(bg_);
}

void ScreenBuffer::SetLineSize(int row, int size) {
    if (Check(row >= 0 && row < rows_)) lineSizes_[static_cast<std::size_t>(row)] = size;
}

void ScreenBuffer::ResetLineSizes(int firstRow, int lastRow) {
    if (!Check(firstRow >= 0 && lastRow < rows_ && firstRow <= lastRow)) return;
    std::fill(lineSizes_.begin() + firstRow, lineSizes_.begin() + lastRow + 1, 0);
}

std::string ScreenBuffer::Row(int row) const {
    std::vector<unsigned short> chars(static_cast<std::size_t>(columns_));
    for (int c = 0; c < columns_; ++c) {
        const unsigned short ch = Cell(c, row).ch;
        // A 0 character reads as a blank, so it is trimmed like one.
        chars[static_cast<std::size_t>(c)] = ch == 0 ? ' ' : ch;
    }
    int n = columns_;
    while (n > 0 && chars[static_cast<std::size_t>(n - 1)] == ' ') --n;
    return Utf8(chars.data(), n);
}

std::string ScreenBuffer::Text() const {
    std::vector<std::string> rows;
    for (int r = 0; r < rows_; ++r) rows.push_back(Row(r));
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    std::string text;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i) text += '\n';
        text += rows[i];
    }
    return text;
}

}  // namespace vekhost
