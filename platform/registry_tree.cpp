// The in-memory registry tree.
#include "platform/registry_tree.h"

#include <algorithm>

namespace platform {

namespace {

// Folds only the ASCII letters A to Z. Every other byte, including each byte of a multi-byte UTF-8
// sequence, passes unchanged, so non-ASCII letters still compare with regard to case.
constexpr char Fold(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::string FoldName(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = Fold(c);
    return out;
}

bool NamesEqual(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Fold(x) == Fold(y); });
}

// Orders by folded bytes read as unsigned, so "alpha" sorts before "Beta", and bytes of 0x80 and
// above sort after all ASCII. It agrees with NamesEqual, so the sub-key map treats "Foo" and "foo"
// as one key.
bool NameLess::operator()(std::string_view a, std::string_view b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(Fold(x)) < static_cast<unsigned char>(Fold(y));
    });
}

const RegValue* RegKey::FindValue(std::string_view name) const {
    auto it = index_.find(FoldName(name));
    return it == index_.end() ? nullptr : &values_[it->second];
}

// An existing value keeps the name stored when it was first written. Setting "PATH" after "Path"
// changes only the type and data, never the stored case.
bool RegKey::SetValue(std::string_view name, std::uint32_t type, std::string_view data) {
    std::string folded = FoldName(name);
    auto it = index_.find(folded);
    if (it != index_.end()) {
        RegValue& v = values_[it->second];
        if (v.type == type && v.data == data) return false;
        v.type = type;
        v.data.assign(data);
        return true;
    }
    // values_.size() taken before push_back is the index the new element lands at, which keeps
    // index_ and values_ in step.
    index_.emplace(std::move(folded), values_.size());
    values_.push_back(RegValue{std::string(name), type, std::string(data)});
    return true;
}

bool RegKey::DeleteValue(std::string_view name) {
    auto it = index_.find(FoldName(name));
    if (it == index_.end()) return false;
    const std::size_t pos = it->second;
    index_.erase(it);
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(pos));
    // Erasing shifts each later value down one slot, so each index entry above pos must drop by
    // one. Without this, lookups would land on the wrong value or run past the end.
    for (auto& [folded, at] : index_)
        if (at > pos) --at;
    return true;
}

RegKey* RegKey::FindSubkey(std::string_view name) const {
    auto it = subkeys_.find(name);
    return it == subkeys_.end() ? nullptr : it->second.get();
}

// created is only ever set to true, never cleared, so the caller must start it at false.
RegKey& RegKey::EnsureSubkey(std::string_view name, bool* created) {
    auto it = subkeys_.find(name);
    if (it != subkeys_.end()) return *it->second;
    if (created) *created = true;
    auto key = std::make_unique<RegKey>(std::string(name));
    RegKey& ref = *key;
    subkeys_.emplace(std::string(name), std::move(key));
    return ref;
}

// Erasing the unique_ptr destroys the whole subtree, and any RegKey pointer into it becomes
// invalid.
bool RegKey::DeleteSubkey(std::string_view name) {
    auto it = subkeys_.find(name);
    if (it == subkeys_.end()) return false;
    subkeys_.erase(it);
    return true;
}

// from lets the caller skip leading components. An empty path, or from at or past its end, returns
// this key.
RegKey* RegKey::Find(const std::vector<std::string>& path, std::size_t from) {
    RegKey* key = this;
    for (std::size_t i = from; key != nullptr && i < path.size(); ++i) key = key->FindSubkey(path[i]);
    return key;
}

// Looping while start <= size picks up the last component after the final backslash. For example,
// "A\\\\B" gives "A" and then an empty step that is dropped, then "B". An empty path gives no
// parts.
std::vector<std::string> SplitKeyPath(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

}  // namespace platform
