// The resource compiler proper: reads a script with its headers and files and gives what it
// defines, or the first error with the file, the line and what was expected there.
#pragma once

#include <string>
#include <vector>

#include "tools/rc/files.h"
#include "tools/rc/preprocessor.h"
#include "tools/rc/script.h"

namespace rc {

struct CompileResult {
    bool ok = false;
    Script script;
    std::string errorFile;
    int errorLine = 0;
    std::string message;
    std::vector<std::string> warnings;  // "file:line: warning: text"

    // "file:line: error: message" (without the line for a file that cannot be read)
    std::string ErrorText() const;
};

CompileResult CompileScript(const std::string& path, FileSource& files, const Options& options);

// Texts longer than this are cut when read at run time.
inline constexpr std::size_t kStringLimit = 255;

}  // namespace rc
