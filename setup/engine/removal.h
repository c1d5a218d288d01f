// The removal of an installed product: the uninstall record read back, the checks every recorded
// name passes before anything is deleted (a damaged or tampered record must never reach outside
// the installation), and the removal step that undoes files, shortcuts, desktop entries, mime
// packages, file types, the record and the autostart value.
#pragma once

#include <string>
#include <vector>

namespace setup {

struct UninstallRecord {
    std::string key;
    std::string folder;       // UninstallPath
    std::string productName;  // AppName, else the key
    std::vector<std::string> files, protect, startmenuFiles, desktopFiles, desktopEntries, rootClasses;
    std::string startmenu, desktopFolder, mimePackage;
};

// A key is one plain registry name: no "\", "/" or "..", not empty.
bool RemovalKeySafe(const std::string& key);

// Reads the record of key; false when there is none or it has no UninstallPath.
bool ReadUninstallRecord(const std::string& key, UninstallRecord& record);

// Whether folder may be emptied as a whole: an absolute folder of at least two levels that is not
// the root, the home folder or one above it, the program files or temporary folder, or a folder of
// the system.
bool TreeRemovable(const std::string& folder, std::string& why);

// Deletes the recorded shortcuts (name + ".LNK" and ".URL") of a start-menu folder beneath one of
// the programs folders, then the folder itself if nothing else is left in it.
void RemoveStartMenuShortcuts(const std::string& folder, const std::vector<std::string>& names);

// The removal step in its order; progress (0..100) is told through the callback when given.
// Nothing is deleted outside what the record names and the checks allow; refusals are logged.
void RemoveInstalled(const UninstallRecord& record, bool removeAll, void (*progress)(int percent) = nullptr);

}  // namespace setup
