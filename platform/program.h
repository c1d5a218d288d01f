// Starting other programs: a program with its arguments in a working folder, optionally waited
// for; the shell's "open" of a document, folder or address; the system's own shutdown. These
// stand for CreateProcess, ShellExecute and ExitWindowsEx.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct ProgramStart {
    std::string path;               // the program; without a "/" it is looked for along PATH
    std::vector<std::string> args;  // the arguments after the program
    std::string workDir;            // empty: the current folder
    bool hidden = false;            // no console: standard input and output go nowhere
    bool wait = false;
};

// Starts the program. Waiting, the result is its exit code (128 + the signal's number when a
// signal ended it); not waiting, 0 once it runs. -1 when it cannot be started.
int StartProcess(const ProgramStart& start);

// Splits a command line the way programs of the original platform read theirs: blanks and tabs
// separate arguments, double quotes group (and are dropped), backslashes before a double quote
// escape it and each other.
std::vector<std::string> SplitCommandLine(const std::string& line);

enum class ShellResult { Started, OnlyLogged, Failed };

// Opens a document, folder or address with the desktop's handler (xdg-open). With
// HALVO_NO_SHELL=1 nothing is started and the result is OnlyLogged, so the caller logs it.
ShellResult ShellOpen(const std::string& target, const std::string& workDir);

// Asks the system to restart or to power off through its shutdown command. The caller checks the
// privilege first. Tests replace the request with SetShutdownRequest; the previous one is returned.
using ShutdownRequest = int (*)(bool reboot);
int RequestShutdown(bool reboot);
ShutdownRequest SetShutdownRequest(ShutdownRequest request);

// The Scroll Lock lamp: the brightness files of the LEDs under /sys/class/leds whose names end in
// "scrolllock". LedsFolder() may be redirected for tests (empty restores the real one).
// ScrollLockLed: -1 when no such lamp can be read, else 0 or 1.
int ScrollLockLed();
// Sets every Scroll Lock lamp that can be written; false when none could be.
bool SetScrollLockLed(bool on);
void SetLedsFolder(const std::string& folder);

}  // namespace platform
