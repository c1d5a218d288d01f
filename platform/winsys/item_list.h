// The entries of a list box or combo box: texts with a data word and a selected flag, kept in
// order or sorted without case, and the searches the original offers (by prefix from a start,
// wrapping; exact).
#pragma once

#include <string>
#include <vector>

#include "platform/winsys/controls.h"

namespace winsys {

struct ListEntry {
    std::string text;
    LPARAM data = 0;
    bool selected = false;
};

class ItemList {
public:
    int Count() const { return static_cast<int>(entries_.size()); }
    bool Valid(WPARAM index) const { return index < entries_.size(); }
    bool ValidInt(int index) const { return index >= 0 && index < Count(); }
    ListEntry& At(std::size_t index) { return entries_[index]; }
    const ListEntry& At(std::size_t index) const { return entries_[index]; }
    std::vector<ListEntry>& Entries() { return entries_; }
    const std::vector<ListEntry>& Entries() const { return entries_; }

    // Appends, or inserts in order when sorted; returns the index.
    int Add(std::string text, bool sorted) {
        std::size_t at = entries_.size();
        if (sorted) {
            at = 0;
            while (at < entries_.size() && CompareNoCase(entries_[at].text, text) <= 0) ++at;
        }
        entries_.insert(entries_.begin() + static_cast<long>(at), ListEntry{std::move(text)});
        return static_cast<int>(at);
    }
    // index -1: at the end. Returns the index, or -1 when out of range.
    int Insert(int index, std::string text) {
        if (index < -1 || index > Count()) return -1;
        std::size_t at = index < 0 ? entries_.size() : static_cast<std::size_t>(index);
        entries_.insert(entries_.begin() + static_cast<long>(at), ListEntry{std::move(text)});
        return static_cast<int>(at);
    }
    bool Delete(WPARAM index) {
        if (!Valid(index)) return false;
        entries_.erase(entries_.begin() + static_cast<long>(index));
        return true;
    }
    void Clear() { entries_.clear(); }
    // Searches after start (-1: from the top) and wraps; exact or by prefix, without case.
    int Find(int start, std::string_view text, bool exact) const {
        int count = Count();
        if (count == 0) return -1;
        int first = (start < -1 || start >= count) ? 0 : start + 1;
        for (int n = 0; n < count; ++n) {
            int i = (first + n) % count;
            const std::string& entry = entries_[static_cast<std::size_t>(i)].text;
            if (exact ? EqualNoCase(entry, text) : StartsNoCase(entry, text)) return i;
        }
        return -1;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& entry : entries_) out.push_back(entry.text);
        return out;
    }

private:
    std::vector<ListEntry> entries_;
};

}  // namespace winsys
