// Special folders from HOME, XDG_CONFIG_HOME, XDG_DATA_HOME and the user directories file
// ($XDG_CONFIG_HOME/user-dirs.dirs); for root, machine-wide places.
#include "platform/shell_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/registry_tree.h"

namespace platform {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : "";
}

std::string Home() {
    std::string home = Env("HOME");
    if (home.empty()) {
        if (const passwd* pw = getpwuid(geteuid())) home = pw->pw_dir ? pw->pw_dir : "";
    }
    if (home.empty()) home = "/";
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home;
}

// An XDG base directory: the variable when it holds an absolute path, else HOME + fallback.
std::string BaseDir(const char* var, const char* fallback) {
    const std::string value = Env(var);
    if (!value.empty() && value[0] == '/') return value;
    return Home() + "/" + fallback;
}

// A user directory (XDG_DESKTOP_DIR, ...): the variable, the user directories file, or HOME + fallback.
std::string UserDir(const char* var, const char* fallback) {
    std::string value = Env(var);
    if (value.empty()) {
        std::ifstream in(BaseDir("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
        std::string line;
        const std::string prefix = std::string(var) + "=";
        while (std::getline(in, line)) {
            if (line.compare(0, prefix.size(), prefix) != 0) continue;
            value = line.substr(prefix.size());
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                value = value.substr(1, value.size() - 2);
        }
    }
    if (value.compare(0, 5, "$HOME") == 0) value = Home() + value.substr(5);
    if (value.empty() || value[0] != '/') return Home() + "/" + fallback;
    while (value.size() > 1 && value.back() == '/') value.pop_back();
    return value;
}

bool ValueMissing(HKEY root, const char* key, const char* value) {
    HKEY open = nullptr;
    if (RegOpen(root, key, false, &open) != kRegOk) return true;
    std::uint32_t type = 0;
    std::string data;
    const bool missing = RegGetValue(open, value, &type, &data) != kRegOk;
    RegClose(open);
    return missing;
}

}  // namespace

std::vector<SpecialFolder> SpecialFolderDefaults() {
    const bool root = geteuid() == 0;
    const std::string config = BaseDir("XDG_CONFIG_HOME", ".config");
    const std::string data = BaseDir("XDG_DATA_HOME", ".local/share");
    const std::string programs = data + "/halvo/Start Menu/Programs";
    const std::string documents = UserDir("XDG_DOCUMENTS_DIR", "Documents");
    const std::string autostart = config + "/autostart";
    // For an ordinary user the machine-wide folders are that user's own: nobody else sees them.
    const std::string common = "/usr/local/share/halvo";
    return {
        {HKEY_CURRENT_USER, kShellFoldersKey, "Programs", programs},
        {HKEY_CURRENT_USER, kShellFoldersKey, "Startup", autostart},
        {HKEY_CURRENT_USER, kShellFoldersKey, "AppData", config},
        {HKEY_CURRENT_USER, kShellFoldersKey, "Personal", documents},
        {HKEY_CURRENT_USER, kShellFoldersKey, "My Pictures", UserDir("XDG_PICTURES_DIR", "Pictures")},
        {HKEY_CURRENT_USER, kShellFoldersKey, "Desktop", UserDir("XDG_DESKTOP_DIR", "Desktop")},
        {HKEY_CURRENT_USER, kShellFoldersKey, "SendTo", data + "/halvo/SendTo"},
        {HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Programs",
         root ? common + "/Start Menu/Programs" : programs},
        {HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Startup", root ? "/etc/xdg/autostart" : autostart},
        {HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common Documents", root ? common + "/Documents" : documents},
        {HKEY_LOCAL_MACHINE, kShellFoldersKey, "Common AppData", root ? "/var/lib" : data},
        {HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir", root ? "/opt" : Home() + "/.local/opt"},
    };
}

bool SeedSpecialFolders() {
    bool ok = true;
    for (const auto& folder : SpecialFolderDefaults()) {
        const std::string_view value(folder.value);
        // Only folders of our own under the user's data folder; the machine-wide ones belong to
        // whoever sets up the machine.
        if (value == "Programs" || value == "SendTo") {
            std::error_code ec;
            std::filesystem::create_directories(folder.path, ec);
        }
        if (!ValueMissing(folder.root, folder.key, folder.value)) continue;
        HKEY key = nullptr;
        if (RegCreate(folder.root, folder.key, &key) != kRegOk) {
            ok = false;
            continue;
        }
        // Text values carry their terminating zero, as the registry's writers store them.
        const std::string text = folder.path + '\0';
        if (RegSetValue(key, folder.value, kRegString, text) != kRegOk) ok = false;
        RegClose(key);
    }
    return ok;
}

}  // namespace platform
