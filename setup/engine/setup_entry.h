// setup's own copy of the program entry: arguments and "commandline.ini" lines into the
// argument store, logging switches, language, start-up delay, the application main and the
// clean-up. Unlike the library's entry point, the second "commandline.ini" looked at lies in
// the program's own folder, not in the folder setup was started from.
#pragma once

namespace setup {

// Returns the exit code of the run.
int SetupEntry(int argc, char** argv);

// The seconds STARTUPDELAY asks for, clamped to 0 .. kMaxStartupDelay.
inline constexpr int kMaxStartupDelay = 3600;
int StartupDelaySeconds(const char* value);

}  // namespace setup
