// Rows that scrolled off the top of a screen, kept for a window to show again: a ring of whole
// rows with their line sizes, the oldest given up once the ring is full.
#pragma once

#include <cstddef>
#include <vector>

#include "host/screen_buffer.h"

namespace vekhost {

class ScrollBack {
public:
    explicit ScrollBack(int capacityRows) : capacity_(capacityRows > 0 ? capacityRows : 1) {}

    // Appends one row of `columns` cells; a ring that is full drops its oldest row.
    void Push(const CELL* cells, int columns, int lineSize);
    void Clear();

    int Size() const { return size_; }
    int Capacity() const { return capacity_; }
    // Row 0 is the oldest. Rows keep the width they had when they left the screen.
    int Columns(int row) const { return Slot(row).columns; }
    int LineSize(int row) const { return Slot(row).lineSize; }
    const CELL* Cells(int row) const { return Slot(row).cells.data(); }
    // Rows added since construction, also those dropped again: a window keeps its place by it.
    long long Pushed() const { return pushed_; }

private:
    struct ROW {
        std::vector<CELL> cells;
        int columns = 0;
        int lineSize = 0;
    };
    const ROW& Slot(int row) const { return rows_[static_cast<std::size_t>((first_ + row) % capacity_)]; }

    int capacity_;
    std::vector<ROW> rows_;
    int first_ = 0;
    int size_ = 0;
    long long pushed_ = 0;
};

}  // namespace vekhost
