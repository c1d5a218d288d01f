// The last stage of the resource compiler: a script's resources as C++ data in the layout of
// platform/resource_format.h, exported under one C name that the platform layer looks up.
#pragma once

#include <string>

#include "tools/rc/script.h"

namespace rc {

std::string EmitCpp(const Script& script, const std::string& scriptName);

// A make-style dependency line ("target: file file ..."), blanks escaped.
std::string DepfileText(const std::string& target, const Script& script);

}  // namespace rc
