// The exit codes of setup, one place for the program, its tests and the README.
#pragma once

namespace setup {

inline constexpr int kExitOk = 0;
// A job that could not be done: its message was shown (missing "setup.cfg", a registry value
// that could not be written or was refused, nothing to remove).
inline constexpr int kExitFailed = 1;
// The installation wizard was cancelled; nothing was installed (or it was rolled back). Also a
// cancelled removal or order form.
inline constexpr int kExitCancelled = 4;
// Not even the English language library could be loaded.
inline constexpr int kExitNoLanguageLibrary = 99;

}  // namespace setup
