/*
 * Keeps scrolled-off rows in a ring: rows_ gains a slot per push until capacity_, then first_
 * advances and the oldest slot is refilled.
 */
#include "host/scroll_back.h"

#include <algorithm>

namespace vekhost {

void ScrollBack::Push(const CELL* cells, int columns, int lineSize) {
    ROW* row;
    if (size_ < capacity_) {
        // Until the ring first fills, first_ is 0, so the slot used is the one just appended.
        if (static_cast<int>(rows_.size()) <= size_) rows_.emplace_back();
        row = &rows_[static_cast<std::size_t>((first_ + size_) % capacity_)];
        ++size_;
    } else {
        // The oldest row's storage is reused for the newest.
        row = &rows_[static_cast<std::size_t>(first_)];
        first_ = (first_ + 1) % capacity_;
    }
    row->cells.assign(cells, cells + std::max(0, columns));
    row->columns = std::max(0, columns);
    row->lineSize = lineSize;
    ++pushed_;
}

void ScrollBack::Clear() {
    rows_.clear();
    first_ = 0;
    size_ = 0;
}

}  // namespace vekhost
