// The built-in product hooks of the maker's terminal product "VEK": the one for its version 4
// (carries the old data over after the copy) and the one for version 5 (two more wizard pages
// that choose the configuration folder and the default configuration and write "admin.ini", the
// migration of an older version's data, the tidying of older uninstall keys and start-menu
// folders, and the question about the data folder at removal). The hooks share one state for
// the run, which their pages read and change too.
#pragma once

#include <string>
#include <vector>

#include "setup/engine/hook_library.h"
#include "setup/engine/install_state.h"
#include "vostel/core/stringarray.h"
#include "vostel/stores/hash.h"

namespace setup {

int NewSetupHookVEK4(int code, int value, const char* text1, const char* text2, int reserved, void* data);
int NewSetupHookVEK5(int code, int value, const char* text1, const char* text2, int reserved, void* data);

// The hook an installation of appName in appVersion gets: "VEK" (case ignored) below 4.8 the
// version-4 hook, from 4.8 on the version-5 hook (a missing version reads as 4.00); null for
// every other product.
NEWSETUPHOOKFN ProductHookFor(const std::string& appName, const std::string& appVersion);
// The hook a removal of key gets: "VEK5" (case ignored) the version-5 hook, else null.
NEWSETUPHOOKFN ProductHookForRemovalKey(const std::string& key);

struct VekHookState {
    int language = 9;
    HASH* description = nullptr;
    InstallState* install = nullptr;  // the installation run's state; null at removal
    std::string oldHome;              // an older version's data folder, or empty
    std::string chosenFolder;         // the target folder as the folder page left it
    bool migrate = false;
    bool existingData = false;
    // The values the two pages bind their controls to (they outlive every page).
    STRING defaultConfig = STRING("5");  // radio buttons 221-225 of page 16
    STRING examples = STRING("2");       // the example list's selection
    STRINGARRAY exampleEntries;
    STRING folderChoice = STRING("1");  // radio buttons 221-225 of page 15
    STRING typedFolder;                 // its own folder (choice 5); null until the page is first shown
    STRING browseTitle;
    std::string subsystem1 = "111";
    std::string subsystem2 = "111";
    std::string oldKey;  // the older uninstall key that shares the target folder
    std::string oldStartMenu;
    std::vector<std::string> oldStartMenuFiles;
};

// The state of this run; Reset starts it afresh (a run's beginning, and tests).
VekHookState& VekState();
void ResetVekState();
// The installation run the hooks and their pages work on (null when it ends).
void BindVekInstallation(InstallState* state);

// Sets the user's "admin.ini" in folder aside before a new installation writes its own: it
// becomes "admin.ini.bak", and a backup already there moves to the first free
// "admin.ini.bak.<n>". False (and "admin.ini" left where it is) when a rename fails.
bool SetAdminIniAside(const std::string& folder);

// The version-5 hook's data folder question at a removal with remove-all: the folder that
// "%VEKFILES%" names (expanded) is offered only when it exists, its own name holds "VEK", it is
// the folder setup recorded for the product or lies in the installation folder, and it is no
// root, home or shared folder. Empty when it is not offered; why tells the reason.
std::string DataFolderToOffer(const std::string& stored, const std::string& recorded,
                              const std::string& installFolder, std::string& why);

}  // namespace setup
