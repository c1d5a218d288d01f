// The system registrations of an installation: file types in the classes root (with their
// shared-mime-info package), the uninstall record, and the shortcuts of the start menu and the
// desktop (".LNK", ".URL" and their ".desktop" entries), each recorded for the removal.
#pragma once

#include <string>
#include <vector>

#include "setup/engine/hook_library.h"
#include "setup/engine/install_state.h"

namespace setup {

// The maker's name and address for the uninstall record.
inline constexpr const char* kPublisher = "Halvo Software";
inline constexpr const char* kPublisherUrl = "https://www.halvo.example/";

// Writes the file types of FileTypes and the mime package; returns the root-classes list
// ("ext|class|..." with a trailing "|") of the keys this installation owns: those it created now
// and those the product's earlier record already listed. Keys of another program stay out.
std::string RegisterFileTypes(InstallState& state);

// The uninstall record below kUninstallKey\IniKey (nothing without IniKey).
void WriteUninstallRecord(InstallState& state, const std::string& installedFiles, std::string rootClasses);

// Reads a value of the product's uninstall record; empty when there is none.
std::string ReadUninstallValue(const std::string& iniKey, const char* name);

struct ShortcutChoice {
    bool startMenu = true;  // radio 223 not checked
    bool allUsers = false;  // radio 222 checked
    bool desktop = false;   // check box 241
};

// Makes the shortcuts of the shortcut page and records them in the uninstall record; calls the
// hooks 9 and 10. userPrograms/allPrograms: the two programs folders without trailing separator.
void MakeShortcuts(InstallState& state, const ShortcutChoice& choice, const std::string& userPrograms,
                   const std::string& allPrograms, const std::string& desktopFolder);

// The desktop candidate of StartmenuOpts ("name;#target;args"), empty when none; setting
// receives DesktopIcon (default 1).
std::string DesktopCandidate(InstallState& state, int& setting);

}  // namespace setup
