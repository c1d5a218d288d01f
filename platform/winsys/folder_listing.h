// The folder contents the file questions and the folder browser show: sub-folders (".." first)
// and the files that fit a filter's patterns ("*.txt;*.log"), each sorted without case.
#pragma once

#include <string>
#include <vector>

namespace winsys {

std::vector<std::string> SubFolders(const std::string& folder);
std::vector<std::string> FilesMatching(const std::string& folder, const std::string& patterns);
// A path made absolute against the current folder, "." and ".." resolved, no trailing "/".
std::string NormalFolder(const std::string& path);
std::string JoinPath(const std::string& folder, const std::string& name);
bool IsFolderPath(const std::string& path);
bool IsFilePath(const std::string& path);

}  // namespace winsys
