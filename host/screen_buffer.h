// The reference host's screen: a buffer of cells (character, renditions, colours), a line size per
// row and a cursor. It carries out the screen operations an emulation asks for, and counts every
// request that reaches off the screen (it then clamps), so tests can tell that none ever does.
// Rows are reached through a table of row numbers, so scrolling whole rows moves no cells.
#pragma once

#include <string>
#include <vector>

namespace vekhost {

class ScrollBack;

// Rendition bits of a cell: bit n for SGR rendition n; bit 9 marks a protected cell.
inline constexpr unsigned short CELL_PROTECTED = 1 << 9;

// Eight bytes without padding, so that a row is written a whole cell at a time. A character below
// 0x100 is a byte of the cell's code page (0: the session's).
struct CELL {
    unsigned short ch = ' ';
    unsigned short attr = 0;
    unsigned char fg = 7;
    unsigned char bg = 0;
    unsigned short codepage = 0;
};
static_assert(sizeof(CELL) == 8);

class ScreenBuffer {
public:
    ScreenBuffer(int columns, int rows);

    void Resize(int columns, int rows);  // keeps the top-left part
    int Columns() const { return columns_; }
    int Rows() const { return rows_; }
    int CursorX() const { return x_; }
    int CursorY() const { return y_; }

    // Whole rows that scroll up off the top of the screen go to `rows` (null: they are dropped).
    void KeepScrolledRows(ScrollBack* rows) { scrollBack_ = rows; }

    void SetCursor(int column, int row);
    // At the cursor, advancing. Past the end of a row the text goes on at the start of the next
    // one, as on a terminal with autowrap; the last cell of the screen keeps the cursor (the
    // emulation scrolls before it writes there). BS moves the cursor left without writing.
    void Write(const unsigned short* chars, int count);
    void Fill(unsigned short ch, int count, int column, int row);
    void Blank(int column, int row, int count, bool spareProtected, unsigned short fill);
    void Scroll(int left, int top, int right, int bottom, int count, int direction);
    void Move(int sourceColumn, int sourceRow, int targetColumn, int targetRow, int count);
    void SetAttribute(int code);
    void SetColors(int background, int foreground);
    // Text written from now on is shown in the code page.
    void SetCodePage(int page) {
        codepage = page;
        pen_.codepage = static_cast<unsigned short>(page);
    }
    void SetLineSize(int row, int size);
    void ResetLineSizes(int firstRow, int lastRow);

    const CELL& Cell(int column, int row) const { return RowCells(row)[column]; }
    int LineSize(int row) const { return lineSizes_[static_cast<std::size_t>(row)]; }
    int Attributes() const { return attr_; }
    int Foreground() const { return fg_; }
    int Background() const { return bg_; }

    // A row as UTF-8, trailing blanks removed; the screen as rows joined by "\n", trailing empty
    // rows removed.
    std::string Row(int row) const;
    std::string Text() const;

    // Requests that reached off the screen (or were inverted) since construction.
    int OffScreenRequests() const { return offScreen_; }
    // Scroll requests carried out since construction.
    int Scrolls() const { return scrolls_; }

    // State the emulation sets and nothing here interprets.
    int reverse = 0;
    int cursorVisible = 1;
    int cursorLarge = 0;
    int cursorShape = 0;
    int codepage = 0;  // as last set through SetCodePage

private:
    const CELL* RowCells(int row) const {
        return cells_.data() + static_cast<std::size_t>(rowOf_[static_cast<std::size_t>(row)]) * columns_;
    }
    CELL* RowCells(int row) {
        return cells_.data() + static_cast<std::size_t>(rowOf_[static_cast<std::size_t>(row)]) * columns_;
    }
    CELL& At(int column, int row) { return RowCells(row)[column]; }
    CELL Current(unsigned short ch) const {
        CELL cell = pen_;
        cell.ch = ch;
        return cell;
    }
    bool Check(bool ok) {
        if (!ok) ++offScreen_;
        return ok;
    }
    CELL Blanked(unsigned short fill) const;
    // Out of the way of scrolls that keep nothing.
    [[gnu::noinline, gnu::cold]] void KeepTopRows(int count);

    int columns_, rows_;
    int x_ = 0, y_ = 0;
    int attr_ = 0, fg_ = 7, bg_ = 0;
    CELL pen_{0, 0, 7, 0, 0};  // what text is written with: renditions, colours, code page
    std::vector<CELL> cells_;     // rows in storage order
    std::vector<int> rowOf_;      // screen row -> storage row
    std::vector<int> lineSizes_;  // by screen row
    int offScreen_ = 0;
    int scrolls_ = 0;
    ScrollBack* scrollBack_ = nullptr;
};

// UTF-8 of 16-bit characters.
std::string Utf8(const unsigned short* chars, int count);

}  // namespace vekhost
