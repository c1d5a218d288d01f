// Test support: what a command of the shell prints on standard output, for tests that check files
// with outside tools (pdftotext, pdffonts, lnkinfo, openssl, xdotool).
#pragma once

#include <cstdio>
#include <string>

namespace testing_support {

// Everything the command wrote to standard output; empty when it could not be started.
inline std::string CommandOutput(const std::string& command) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
    return out;
}

}  // namespace testing_support
