// Steps of a program's start shared by the library's entry point and programs that carry their
// own copy of it (setup): the program directory of a build output folder and the extra arguments
// of "commandline.ini" files.
#pragma once

#include <string>
#include <vector>

namespace halvo {

// The folder part of a path ("." when it has none).
std::string DirectoryOf(const std::string& path);

// exeDir, or its parent when exeDir is a build output folder ("Debug", "Debug2", "Release",
// "Release2") of a source tree whose parent holds the application's "main" or "approot" source.
std::string ProgramDirectory(const std::string& exeDir);

// Logs "Trying <path>"; when the file exists, appends each line that is not empty, without blanks
// and tabs at its ends, to args (after handing it to LOGITARG) and logs "Processing <path> done".
void ReadCommandLineIni(const std::string& path, std::vector<std::string>& args);

bool EqualsNoCase(const std::string& a, const std::string& b);

}  // namespace halvo
