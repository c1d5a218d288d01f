// What setup's start-up learns once and the rest of the engine reads: the program's path and
// folders, the application title of its message boxes, and the language library it loaded.
#pragma once

#include <string>

#include "platform/win_types.h"

namespace setup {

struct StartupState {
    std::string programPath;    // full path of the running program, never cut
    std::string programFolder;  // its own folder: the only place libraries are loaded from
    std::string workDir;        // the program folder, or the source folder of a development build
    std::string startDir;       // the current folder when the program started
    std::string applicationTitle = "Halvo";
    HINSTANCE resourceLibrary = nullptr;  // the language library
    bool ownsResourceLibrary = false;     // loaded here, freed at the end
};

StartupState& Startup();

// The title message boxes take when they are given none.
std::string ApplicationTitle();

}  // namespace setup
