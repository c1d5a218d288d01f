// The terminal product's first configuration file, "admin.ini", as the setup pages choose it:
// where the product keeps its data (the configuration folder, stored with its variables
// unexpanded), the default configuration and the two subsystem codes derived from it.
#pragma once

#include <string>
#include <utility>

namespace setup {

inline constexpr const char* kAdminIni = "admin.ini";

// The two default folder names of a language: German (7) or any other.
struct VekFolderNames {
    std::string userFiles;  // "Userfiles" / "Benutzerdateien"
    std::string vekFiles;   // "VEK Files" / "VEK Dateien"
};
VekFolderNames FolderNamesFor(int language);

// The subsystem codes of a default configuration ("1".."5") with the example list's selection
// (0, 1, 2): 1-3 give "12#"/"11#", 4 "21#"/"11#", else "11#"/"11#"; # becomes the selection
// (anything but 0 and 2 counts as 1).
std::pair<std::string, std::string> SubsystemCodes(const std::string& defaultConfig, int listSelection);

// The configuration folder of a choice on the folder page: 2 "%APPDATA%/VEK", 3 the target's
// user-files folder, 4 "%ALLUSERPROFILE%", 5 the typed folder, else "%USERPROFILE%/" + the
// "VEK Files" name. Variables stay unexpanded: the product expands them where it runs.
std::string ConfigFolderFor(int choice, const std::string& targetFolder, const VekFolderNames& names,
                            const std::string& typedFolder);

struct AdminIniChoice {
    std::string configFolder;   // unexpanded
    std::string scriptFolder;   // DefaultScriptFolder, empty for none
    bool shared = false;        // chosen "shared by all users"
    std::string defaultConfig;  // "1".."5"
    std::string subsystem1, subsystem2;
    int forceWorkdir = 2;  // 1 after a migration, 2 without
};
// The whole file: the lines of the choice, then SetupForceWorkdir.
std::string AdminIniText(const AdminIniChoice& choice);

// The three lines written when the pages are skipped and no "admin.ini" exists yet.
std::string AdminIniDefaultText();

// A stored folder as a path: variables expanded as FILENAME expands them, no trailing separator.
std::string ExpandedFolder(const std::string& stored);

}  // namespace setup
