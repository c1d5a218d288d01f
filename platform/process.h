// What the process knows about itself: its program file, command line, identifiers, current
// folder, and the name of the system it runs on. The application frame and the log use these.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Full path of the running program file.
std::string ExecutablePath();

// The process's own command line, split into arguments (element 0 is the program as typed).
std::vector<std::string> ProcessArguments();

// "NAME=value" entries of the environment.
std::vector<std::string> ProcessEnvironment();

std::uint32_t ProcessId();
std::uint32_t ThreadId();

std::string CurrentDirectory();
bool SetCurrentDirectory(const std::string& path);

// The system's name and release as uname reports them, e.g. "Linux 6.1.0-18-amd64".
std::string SystemName();

// The primary language of the user's locale as a two-letter code ("de", "en", ...), read from
// LC_ALL, then LC_MESSAGES, then LANG; "" when none is set.
std::string LocaleLanguage();

// Text for a debugger to pick up; there is none to talk to here, so it goes to standard error.
void DebugOutput(const std::string& text);

void SleepMilliseconds(unsigned ms);

// Wall-clock milliseconds since the epoch.
std::int64_t NowMilliseconds();

// Size in bytes and modification time (seconds since the epoch) of a file; false if unknown.
bool FileSizeAndTime(const std::string& path, std::int64_t& size, std::int64_t& mtime);

// Whether a regular file exists.
bool FileExists(const std::string& path);

}  // namespace platform
