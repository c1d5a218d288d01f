/*
 * Gives the entry point its path helpers: a case-insensitive compare, the folder part of a path,
 * and a program directory that steps out of a build output folder. It also appends the lines of a
 * "commandline.ini" file to the argument list.
 */
#include "vostel/os/entry_steps.h"

#include "platform/process.h"
#include "vostel/core/binary.h"
#include "vostel/core/stringarray.h"
#include "vostel/os/logit.h"

namespace halvo {

bool EqualsNoCase(const std::string& a, const std::string& b) {
    // Comparing lengths first rejects names of different lengths before any character is compared.
    return a.size() == b.size() && BINARY::STRICMP(a.c_str(), b.c_str(), 0) == 0;
}

std::string DirectoryOf(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    // "/x" gives "/", "a/b" gives "a", and "x" gives ".".
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A program run from a build output folder of its source tree ("Debug", "Release", ...) takes the
// source folder as its program directory, so it finds its configuration files there.
std::string ProgramDirectory(const std::string& exeDir) {
    // For a path without '/', npos+1 wraps to 0 and the whole text is the name.
    std::string name = exeDir.substr(exeDir.find_last_of('/') + 1);
    bool buildFolder = false;
    for (const char* folder : {"Debug", "Debug2", "Release", "Release2"})
        buildFolder |= EqualsNoCase(name, folder);
    if (!buildFolder) return exeDir;
    std::string parent = DirectoryOf(exeDir);
    // The first of these files found in the parent makes the parent the program directory.
    for (const char* source : {"main.cpp", "main.c", "approot.cpp", "approot.c"}) {
        if (platform::FileExists(parent + "/" + source)) return parent;
    }
    return exeDir;
}

void ReadCommandLineIni(const std::string& path, std::vector<std::string>& args) {
    LOGIT("Trying %s\n", path.c_str());
    if (!platform::FileExists(path)) return;
    STRINGARRAY lines;
    lines.Load(path.c_str(), 0);
    for (int i = 0; i < lines.NumItems(); ++i) {
        STRING line = lines[i];
        line.Trim('B', " \t");
        if (line.IsEmpty()) continue;
        // Each line is also handed to LOGITARG, so logging switches in the file act at once, as
        // those on the command line do.
        LOGITARG(line.Buffer);
        args.emplace_back(line.Buffer, static_cast<std::size_t>(line.Length()));
    }
    LOGIT("Processing %s done\n", path.c_str());
}

}  // namespace halvo
