// The setup description: "setup.cfg" (and the advertise description) as a HASH, with the
// language and continuation post-processing, the welcome warning, the text variables of setup's
// messages and the default target folder from InstallPath.
#pragma once

#include <string>

#include "vostel/core/string.h"
#include "vostel/stores/hash.h"

namespace setup {

inline constexpr const char* kDescriptionFile = "setup.cfg";

// Replaces table with the file's keys; 0 when the file cannot be read (table left empty).
// Malformed lines are reported by HASH::Load and skipped; the rest is kept.
int LoadDescription(HASH& table, const char* path);

// The value of key, or fallback when the description has none (reading a missing key adds it
// to the table with a null value, as every reader of the description does).
STRING DescriptionText(HASH& table, const char* key, const char* fallback);
// The leading decimal digits of the value (0 when there are none), or of fallback when the key
// has no value. Clamped to the range of int.
int DescriptionNumber(HASH& table, const char* key, const char* fallback);
// Leading digits of text as atoi reads them, clamped to the range of int.
int LeadingNumber(const char* text);

// 1. A key with a "." that ends in suffix (case ignored) gives its value to the key without the
//    suffix; every key with a "." is then removed.
// 2. The values of Name_0 .. Name_11 are appended to Name (for every Name without "_") and those
//    keys removed.
// An empty suffix matches no key, so a library without one only drops the language keys.
void PostProcessDescription(HASH& table, const STRING& suffix);

// Loads the advertise description and post-processes it; false when it cannot be read.
bool LoadAdvertise(HASH& table, const char* path, const STRING& suffix);

// Today's date on the local clock as "YYYY-MM-DD".
std::string TodayText();

// The warning WelcomeWarning asks for today (empty: none). "ShowOnly=<date" on the first line
// drops it once today is later than the date, "ShowOnly=>date" keeps it only then; the warning
// is the text after that first line.
STRING WelcomeWarning(const STRING& value, const std::string& today);

// Every occurrence of variable ("$PROGRAM", "$PROG", "$FILE", "$DIR"), case counting. "$PROG"
// also matches the start of "$PROGRAM", so a text that may hold both has "$PROGRAM" replaced first.
STRING ReplaceVariable(const STRING& text, const char* variable, const char* value);

// The default target folder. "*folder" is folder as written (a "\" read as a separator).
// Anything else is appended to programFiles, with a separator inserted where it has none; such
// a value is refused (false, why says it) when it is empty, holds a drive, a ".." component or a
// NUL, or when a symbolic link stands on the way beneath programFiles. A description without
// InstallPath (null) gives an empty folder and true.
bool TargetFolderFromInstallPath(const STRING& installPath, const std::string& programFiles,
                                 std::string& folder, std::string& why);

}  // namespace setup
