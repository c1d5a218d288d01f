/*
 * Turns the setup pages' choices into the text of "admin.ini". The language selects the default
 * folder names, the default configuration and the example list's selection give the two subsystem
 * codes, and the folder choice gives the unexpanded configuration folder. AdminIniText joins these
 * into the file's lines. ExpandedFolder turns a stored folder back into an absolute path.
 */
#include "setup/engine/vek_config.h"

#include <cstdio>

#include "vostel/os/filename.h"

namespace setup {

// Only 7 selects the German names; every other language number gets the English ones.
VekFolderNames FolderNamesFor(int language) {
    if (language == 7) return {"Benutzerdateien", "VEK Dateien"};
    return {"Userfiles", "VEK Files"};
}

std::pair<std::string, std::string> SubsystemCodes(const std::string& defaultConfig, int listSelection) {
    std::pair<std::string, std::string> codes{"11#", "11#"};
    if (defaultConfig == "1" || defaultConfig == "2" || defaultConfig == "3")
        codes.first = "12#";
    else if (defaultConfig == "4")
        codes.first = "21#";
    // Example: defaultConfig "4" with selection 2 starts as "21#"/"11#", and both placeholders
    // become '2', giving "212"/"112".
    const char last = listSelection == 0 ? '0' : listSelection == 2 ? '2' : '1';
    // Index 2 is the '#' placeholder in both three-character codes.
    codes.first[2] = last;
    codes.second[2] = last;
    return codes;
}

std::string ConfigFolderFor(int choice, const std::string& targetFolder, const VekFolderNames& names,
                            const std::string& typedFolder) {
    switch (choice) {
        case 2:
            return "%APPDATA%/VEK";
        case 3:
            return targetFolder + "/" + names.userFiles;
        case 4:
            return "%ALLUSERPROFILE%";
        case 5:
            return typedFolder;
        default:
            return "%USERPROFILE%/" + names.vekFiles;
    }
}

std::string AdminIniText(const AdminIniChoice& c) {
    std::string text = "ConfigDataFolder=\"" + c.configFolder + "\"\n";
    if (!c.scriptFolder.empty()) text += "DefaultScriptFolder=\"" + c.scriptFolder + "\"\n";
    if (c.shared) text += "SharedInstall=yes\n";
    text += "SetupCreatedConfig=yes\n";
    text += "SetupDefaultConfig=\"" + c.defaultConfig + "\"\n";
    // The codes are three characters each, padded with zeros to eight before and after the dot.
    text +=
        "SetupSubsystems=\"" + c.subsystem1.substr(0, 3) + "00000." + c.subsystem2.substr(0, 3) + "00000\"";
    // The tail holds at most 19 characters of text, an int of up to 11 characters, a newline and
    // the terminator, so 40 bytes is enough.
    char tail[40];
    std::snprintf(tail, sizeof tail, "\nSetupForceWorkdir=%d\n", c.forceWorkdir);
    return text + tail;
}

std::string AdminIniDefaultText() {
    return "ConfigDataFolder=\"%VEK%\"\nInstallerConfig=yes\nSetupForceWorkdir=yes\n";
}

// Empty for empty input, for a null FILENAME, for a relative result or for any '%' left after
// expansion. Trailing slashes are trimmed but a lone "/" stays, so "/data/VEK//" gives
// "/data/VEK".
std::string ExpandedFolder(const std::string& stored) {
    if (stored.empty()) return {};
    FILENAME name(stored.c_str());
    std::string path = name.IsNull() ? std::string() : std::string(name.CStr());
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    // A variable nobody knows stays in the text: that is no place on the disk.
    if (path.empty() || path[0] != '/' || path.find('%') != std::string::npos) return {};
    return path;
}

}  // namespace setup
