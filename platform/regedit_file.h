// The REGEDIT4 text form of a registry root: the file format the registry is kept in, and one
// that the original platform's registry editor imports. "REGEDIT4", then a "[ROOT\Key\Sub]"
// section per key with lines "name"="text", "name"=dword:0000002a, "name"=hex:01,02 or
// "name"=hex(N):.. for other types; @ names the default value. CR LF line ends.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/registry_tree.h"

namespace platform {

// A root name that sections may start with, and the path below the file's root it stands for
// (the classes root is a view of "Software\Classes" of the machine root).
struct RegeditRoot {
    std::string_view name;
    std::string_view prefix;
};

struct RegeditProblem {
    int line = 0;
    std::string what;
};

struct RegeditResult {
    std::vector<RegeditProblem> problems;  // the first few, in file order
    std::size_t problemCount = 0;          // all of them
    bool Clean() const { return problemCount == 0; }
    // "line 3: ...; line 9: ..." for reports.
    std::string Summary() const;
};

// Adds what text holds to root. Whatever cannot be parsed is skipped and listed; everything
// else is kept. roots[0] is the file's own root.
RegeditResult ReadRegedit(std::string_view text, std::span<const RegeditRoot> roots, RegKey& root);

// The text of the whole tree, sections named with rootName. Every key gets a section, so empty
// keys survive; the root itself only when it holds values.
std::string WriteRegedit(const RegKey& root, std::string_view rootName);

}  // namespace platform
