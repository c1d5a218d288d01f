// The emulation's options page as a host shows it: the instance's page from the module's
// resources, run modally over the host's window with the session's options string in a buffer the
// instance fills when the page closes. OK keeps the rebuilt string; Cancel keeps the old one.
#pragma once

#include <string>

#include "host/terminal.h"
#include "platform/win_types.h"

namespace vekhost {

inline constexpr std::size_t kOptionsBufferSize = 256;

// The page's dialog resource for the emulation, 0 when it has none.
unsigned OptionsPageId(int emulationNumber);

// Runs the page of the terminal's emulation from `resources` (the module, or its German table).
// Returns IDOK (options replaced by the page's string), IDCANCEL, or 0 when the page could not
// be shown.
std::intptr_t RunOptionsPage(Terminal& terminal, HINSTANCE resources, HWND owner, std::string& options);

}  // namespace vekhost
