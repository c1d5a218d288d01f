// The registry's keys and values in memory: one tree per root file. Names of keys and values
// compare without regard to case and keep the case they were created with; values keep the
// order in which they were first written, sub-keys are listed in name order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/registry_store.h"

namespace platform {

// Deeper paths are refused; the limit of the original platform, and it bounds recursion.
inline constexpr std::size_t kRegMaxDepth = 512;

// ASCII case folding, the rule for key and value names.
std::string FoldName(std::string_view name);
bool NamesEqual(std::string_view a, std::string_view b);

struct NameLess {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};

struct RegValue {
    std::string name;  // empty: the key's default value
    std::uint32_t type = kRegNone;
    std::string data;  // the bytes as stored
};

class RegKey {
public:
    explicit RegKey(std::string name = {}) : name_(std::move(name)) {}
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    const std::string& Name() const { return name_; }

    const std::vector<RegValue>& Values() const { return values_; }
    const RegValue* FindValue(std::string_view name) const;
    // Sets a value; a new name goes to the end, an existing one keeps its place and its case.
    // False when the value already held exactly this type and data.
    bool SetValue(std::string_view name, std::uint32_t type, std::string_view data);
    bool DeleteValue(std::string_view name);

    const std::map<std::string, std::unique_ptr<RegKey>, NameLess>& Subkeys() const { return subkeys_; }
    RegKey* FindSubkey(std::string_view name) const;
    // The sub-key of that name, created when missing (created is set then).
    RegKey& EnsureSubkey(std::string_view name, bool* created = nullptr);
    bool DeleteSubkey(std::string_view name);

    // Walks a path of names below this key; nullptr when a step is missing.
    RegKey* Find(const std::vector<std::string>& path, std::size_t from = 0);

private:
    std::string name_;
    std::vector<RegValue> values_;
    std::unordered_map<std::string, std::size_t> index_;  // folded value name -> position
    std::map<std::string, std::unique_ptr<RegKey>, NameLess> subkeys_;
};

// Splits a key path at backslashes; empty components (doubled, leading or trailing
// backslashes) are dropped.
std::vector<std::string> SplitKeyPath(std::string_view path);

}  // namespace platform
