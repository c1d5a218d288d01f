// The special folders of the original platform ("Shell Folders" values and "ProgramFilesDir") as
// registry values, seeded on first use from the XDG base and user directories and HOME. A user or
// a test redirects them by editing the registry or by setting HOME and XDG_*.
#pragma once

#include <string>
#include <vector>

#include "platform/registry_store.h"

namespace platform {

inline constexpr const char* kShellFoldersKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
inline constexpr const char* kCurrentVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";

struct SpecialFolder {
    HKEY root;
    const char* key;
    const char* value;
    std::string path;  // no trailing separator
};

// Where each special folder lies for the environment as it is now.
std::vector<SpecialFolder> SpecialFolderDefaults();

// Writes every special-folder value that is missing from the registry (existing ones stay as
// they are) and creates the user's program menu and send-to folders. False when a value could not be
// written.
bool SeedSpecialFolders();

}  // namespace platform
