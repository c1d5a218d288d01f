// The state of one installation run, shared by the sequence, the wizard pages, the hooks and the
// copy step: the description, the product title, the target folder, the install mode and the
// start-menu folder the shortcut page chose.
#pragma once

#include <string>

#include "vostel/core/string.h"
#include "vostel/stores/hash.h"

namespace setup {

inline constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

enum InstallMode { kModeNew = 0, kModeSame = 1, kModeUpdate = 2 };

// The texts the wizard pages bind their controls to. They live as long as the run, so a page shown
// again (after Back, or No to the cancel question) shows what was left in it.
struct InstallPageTexts {
    STRING installMode = "0";      // welcome: radio 221, 222, 223 as 0, 1, 2
    STRING licenceAccepted = "0";  // licence: check box 241
    STRING licenceText;            // licence: what the print button prints
    STRING folder;                 // folder page: the folder as typed; null until the page was shown
    STRING browseTitle;            // folder page: the folder browser's title, "|*" after it
    STRING startMenu;              // shortcuts: radio 221, 222, 223 as 0, 1, 2; null until shown
    STRING desktop = "0";          // shortcuts: check box 241
    STRING advertUrl;              // advertise: the address the Url button opens
};

struct InstallState {
    HASH description;
    STRING title;              // AppName + " " + AppVersion
    std::string targetFolder;  // no trailing separator
    int installMode = kModeNew;
    std::string startMenuFolder;
    bool allUsers = false;
    bool copyCompleted = false;
    InstallPageTexts pages;

    // Description values (a missing key reads as fallback).
    std::string Text(const char* key, const char* fallback = "");
    int Number(const char* key, const char* fallback = "0");
    std::string IniKey() { return Text("IniKey"); }
};

// Dotted version numbers compared part by part as numbers when both parse ("4.10" > "4.9"),
// otherwise as text with case ignored. <0, 0, >0.
int CompareVersions(const std::string& a, const std::string& b);

// The target folder as the user left it on the folder page: the trailing separator removed, and
// the product name appended when the folder is a root, a bare drive, the home folder or the
// program-files folder itself, which the removal would otherwise erase whole.
std::string SettleTargetFolder(std::string folder, const std::string& appName, const std::string& home,
                               const std::string& programFiles);

}  // namespace setup
