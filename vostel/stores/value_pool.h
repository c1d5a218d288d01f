// The values of one HASH: STRING objects in blocks that never move, so a reference to a value
// stays valid while other keys come and go, and a large table costs one allocation per block
// instead of one per value. Freed values are reused.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "vostel/core/string.h"

namespace halvo::stores {

class ValuePool {
public:
    ValuePool() = default;
    ValuePool(const ValuePool&) = delete;
    ValuePool& operator=(const ValuePool&) = delete;
    ValuePool(ValuePool&&) noexcept = default;
    ValuePool& operator=(ValuePool&&) noexcept = default;

    // Room for n more values, for a table about to be filled. Blocks stay moderate in size, so
    // the heap can reuse their memory for the next table.
    void Reserve(std::size_t n) {
        if (n > Room()) AddBlock(std::min(n, kMaxBlock));
    }

    // A null STRING owned by the pool.
    STRING* New() {
        if (!free_.empty()) {
            STRING* s = free_.back();
            free_.pop_back();
            return s;
        }
        if (Room() == 0) AddBlock(blocks_.empty() ? 16 : std::min(2 * lastSize_, kMaxBlock));
        return &blocks_.back()[lastUsed_++];
    }

    // Gives a value back; its text is released now.
    void Free(STRING* s) {
        *s = STRING();
        free_.push_back(s);
    }

    void Swap(ValuePool& other) noexcept {
        blocks_.swap(other.blocks_);
        free_.swap(other.free_);
        std::swap(lastUsed_, other.lastUsed_);
        std::swap(lastSize_, other.lastSize_);
    }

private:
    static constexpr std::size_t kMaxBlock = 16384;

    std::size_t Room() const { return lastSize_ - lastUsed_; }
    void AddBlock(std::size_t n) {
        blocks_.push_back(std::make_unique<STRING[]>(n));
        lastSize_ = n;
        lastUsed_ = 0;
    }

    std::vector<std::unique_ptr<STRING[]>> blocks_;
    std::vector<STRING*> free_;
    std::size_t lastUsed_ = 0;
    std::size_t lastSize_ = 0;
};

}  // namespace halvo::stores
