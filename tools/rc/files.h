// Where the resource compiler reads scripts, headers and image files from: the disk for the tool,
// memory for tests and the fuzz target.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace rc {

// Files larger than this are refused rather than embedded.
inline constexpr std::size_t kMaxFileSize = 16u << 20;

class FileSource {
public:
    virtual ~FileSource() = default;
    // The whole file, or nothing when it cannot be read (missing, a folder, too large).
    virtual std::optional<std::string> Read(const std::string& path) = 0;
};

class DiskFiles : public FileSource {
public:
    std::optional<std::string> Read(const std::string& path) override;
};

class MemoryFiles : public FileSource {
public:
    void Put(const std::string& path, std::string bytes) { files_[path] = std::move(bytes); }
    std::optional<std::string> Read(const std::string& path) override;

private:
    std::map<std::string, std::string> files_;
};

// The folder part of a path with its trailing "/", or "" for a bare name.
std::string FolderOf(const std::string& path);

// A name as written in a script: the original platform's "\" becomes "/", doubled separators
// collapse.
std::string NormalisePath(const std::string& name);

}  // namespace rc
