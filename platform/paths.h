// The path conventions of the platform: the separator, the suffixes of programs and loadable
// modules, and the temporary folder. Code above the platform layer that writes paths the way the
// original platform does ("\", ".exe", ".dll") applies these instead.
#pragma once

#include <string>

namespace platform {

inline constexpr char kPathSeparator = '/';
inline constexpr const char* kPathSeparatorText = "/";
// The original platform's separator. Paths read from stored files and settings are written with
// it, so path handling reads it as a separator too and turns it into kPathSeparator.
inline constexpr char kForeignSeparator = '\\';
inline constexpr const char* kProgramSuffix = "";
inline constexpr const char* kModuleSuffix = ".so";

// The temporary folder: TEMP, then TMPDIR, then "/tmp"; empty variables are skipped. No trailing
// separator.
std::string TempDir();

}  // namespace platform
