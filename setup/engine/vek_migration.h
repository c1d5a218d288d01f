// Carrying an older version's data of the terminal product over into a new installation: the
// checks that offer it, the copies (with a backup of the old options), the rewriting of the old
// folder's path in the copied settings, and the interpreter setting both product hooks make.
#pragma once

#include <string>

namespace setup {

// The entry of folder whose name equals name with case ignored (the exact name first); empty
// when there is none. Older versions wrote their names in any case.
std::string EntryIgnoringCase(const std::string& folder, const std::string& name);

// Whether the data in oldHome may be offered: a folder other than target (case ignored) that
// holds the folders "Script" and "Options".
bool MigrationOffered(const std::string& oldHome, const std::string& target);

// The copies of the version-5 hook from oldHome into configFolder (both real paths): "Options"
// backed up as "OptionsV4.bak" in oldHome and copied, "Script", the colour table, the hosts file
// (or the old phone book in its place), then the old folder's path replaced by "%VEKFILES%" in
// the copied standard.cfg and vekhosts.ini (each replaced whole, never half written).
void MigrateVekData(const std::string& oldHome, const std::string& configFolder);

// The version-4 hook's copies: "OPTIONS", "SCRIPT" and "PHONEBK" of oldHome into target.
void MigrateVek4Data(const std::string& oldHome, const std::string& target);

// In text, every prefix + '"' + oldFolder becomes prefix + "\"%VEKFILES%" (case counts).
std::string ReplaceOldFolder(std::string text, const std::string& prefix, const std::string& oldFolder);

// Sets the REXX interpreter's "GlobalSCBs" to 0 for the current user.
void ClearGlobalScbs();

}  // namespace setup
