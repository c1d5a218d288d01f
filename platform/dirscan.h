// platform::DirScan: the entries of one folder, one at a time, with the attribute bits and the
// last-write time the original platform reports, and the original's wildcard rules for names.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct DirEntryInfo {
    std::string name;
    unsigned long attributes = 0;  // FILE_ATTRIBUTE_* bits
    std::uint64_t modTime = 0;     // 100-nanosecond intervals since 1601-01-01 UTC
};

class DirScan {
public:
    // Opens the folder; IsOpen() tells whether that worked.
    explicit DirScan(const std::string& dir);
    ~DirScan();
    DirScan(const DirScan&) = delete;
    DirScan& operator=(const DirScan&) = delete;

    bool IsOpen() const;
    // The next entry in the system's order, "." and ".." included; false at the end. A symbolic
    // link is described as itself (FILE_ATTRIBUTE_REPARSE_POINT, never a directory), so that a
    // walk down a tree never leaves it through a link.
    bool Next(DirEntryInfo& entry);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// "*" matches any run of characters, "?" exactly one; letters match without regard to case. A
// pattern ending in ".*" also matches the name without that extension, so "*.*" matches every
// name and "readme.*" matches "README".
bool WildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace platform
