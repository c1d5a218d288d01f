// The application main of setup: loads the language library, honours AUTODIR, loads the hook
// library and dispatches on the switches ORDER, ADMIN, WRITEREG, DELETEREG and REMOVE, else
// installs. Returns the exit code.
#pragma once

#include "platform/win_types.h"

namespace setup {

int AppMain(int argc, const char** argv, const char** envp, HINSTANCE instance);

}  // namespace setup
