#include "host/screen_buffer.h"

#include <algorithm>

namespace vekhost {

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
      lineSizes_(static_cast<std::size_t>(rows_), 0) {}

void ScreenBuffer::Resize(int columns, int rows) {
    columns = std::max(1, columns);
    rows = std::max(1, rows);
    std::vector<CELL> cells(static_cast<std::size_t>(columns * rows));
    for (int r = 0; r < std::min(rows, rows_); ++r)
        for (int c = 0; c < std::min(columns, columns_); ++c)
            cells[static_cast<std::size_t>(r * columns + c)] = At(c, r);
    cells_.swap(cells);
    lineSizes_.resize(static_cast<std::size_t>(rows), 0);
    columns_ = columns;
    rows_ = rows;
    x_ = std::min(x_, columns_ - 1);
    y_ = std::min(y_, rows_ - 1);
}

void ScreenBuffer::SetCursor(int column, int row) {
    Check(column >= 0 && column < columns_ && row >= 0 && row < rows_);
    x_ = std::clamp(column, 0, columns_ - 1);
    y_ = std::clamp(row, 0, rows_ - 1);
}

void ScreenBuffer::Write(const unsigned short* chars, int count) {
    for (int i = 0; i < count; ++i) {
        const unsigned short ch = chars[i];
        if (ch == 0x08) {
            if (x_ > 0) --x_;
            continue;
        }
        At(x_, y_) = CELL{ch, static_cast<unsigned short>(attr_), static_cast<unsigned char>(fg_),
                          static_cast<unsigned char>(bg_)};
        if (x_ < columns_ - 1) {
            ++x_;
        } else if (y_ < rows_ - 1) {
            x_ = 0;
            ++y_;
        }
    }
}

void ScreenBuffer::Fill(unsigned short ch, int count, int column, int row) {
    if (!Check(column >= 0 && column < columns_ && row >= 0 && row < rows_ && count >= 0)) return;
    const CELL cell{ch, static_cast<unsigned short>(attr_), static_cast<unsigned char>(fg_),
                    static_cast<unsigned char>(bg_)};
    const int start = row * columns_ + column;
    const int end = std::min(start + count, columns_ * rows_);
    Check(start + count <= columns_ * rows_);
    std::fill(cells_.begin() + start, cells_.begin() + end, cell);
}

CELL ScreenBuffer::Blanked(unsigned short fill) const {
    return CELL{fill, 0, static_cast<unsigned char>(fg_), static_cast<unsigned char>(bg_)};
}

void ScreenBuffer::Blank(int column, int row, int count, bool spareProtected, unsigned short fill) {
    if (!Check(column >= 0 && column < columns_ && row >= 0 && row < rows_ && count >= 0)) return;
    const int start = row * columns_ + column;
    Check(start + count <= columns_ * rows_);
    const int end = std::min(start + count, columns_ * rows_);
    const CELL blank = Blanked(fill);
    for (int i = start; i < end; ++i) {
        CELL& cell = cells_[static_cast<std::size_t>(i)];
        if (spareProtected && (cell.attr & CELL_PROTECTED)) continue;
        cell = blank;
    }
}

void ScreenBuffer::Scroll(int left, int top, int right, int bottom, int count, int direction) {
    if (!Check(left >= 0 && top >= 0 && right < columns_ && bottom < rows_ && left <= right &&
               top <= bottom && count >= 1 && (direction == 8 || direction == 2)))
        return;
    ++scrolls_;
    const int height = bottom - top + 1;
    count = std::min(count, height);
    const CELL blank = Blanked(' ');
    const auto copyRow = [&](int from, int to) {
        std::copy(cells_.begin() + (from * columns_ + left), cells_.begin() + (from * columns_ + right + 1),
                  cells_.begin() + (to * columns_ + left));
    };
    const auto blankRow = [&](int r) {
        std::fill(cells_.begin() + (r * columns_ + left), cells_.begin() + (r * columns_ + right + 1), blank);
    };
    if (direction == 8) {
        for (int r = top; r + count <= bottom; ++r) copyRow(r + count, r);
        for (int r = bottom - count + 1; r <= bottom; ++r) blankRow(r);
    } else {
        for (int r = bottom; r - count >= top; --r) copyRow(r - count, r);
        for (int r = top; r < top + count; ++r) blankRow(r);
    }
}

void ScreenBuffer::Move(int sourceColumn, int sourceRow, int targetColumn, int targetRow, int count) {
    if (!Check(sourceRow >= 0 && sourceRow < rows_ && targetRow >= 0 && targetRow < rows_ &&
               sourceColumn >= 0 && targetColumn >= 0 && count >= 0 && sourceColumn + count <= columns_ &&
               targetColumn + count <= columns_))
        return;
    std::vector<CELL> moved(cells_.begin() + (sourceRow * columns_ + sourceColumn),
                            cells_.begin() + (sourceRow * columns_ + sourceColumn + count));
    std::copy(moved.begin(), moved.end(), cells_.begin() + (targetRow * columns_ + targetColumn));
}

void ScreenBuffer::SetAttribute(int code) {
    if (code == 0)
        attr_ = 0;
    else if (code > 0 && code < 16)
        attr_ |= 1 << code;
    else if (code < 0 && code > -16)
        attr_ &= ~(1 << -code);
}

void ScreenBuffer::SetColors(int background, int foreground) {
    if (background >= 0) bg_ = background & 0xFF;
    if (foreground >= 0) fg_ = foreground & 0xFF;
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
