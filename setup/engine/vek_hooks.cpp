/*
 * Implements the VEK product hooks that the setup engine calls with a code and its arguments. The
 * version-4 hook asks at the folder page whether to carry old data over and migrates it at code 8.
 * The version-5 hook inserts two configuration pages, inspects the chosen folder, tidies older
 * uninstall keys and shortcuts, and asks about the data folder at removal. Every call reads and
 * writes the one state that VekState returns, which BindVekInstallation links to the installation
 * run. Code 10 acts only on what code 9 stored.
 */
#include "setup/engine/vek_hooks.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/winsys/winsys.h"
#include "setup/engine/description.h"
#include "setup/engine/description_entries.h"
#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/engine/removal.h"
#include "setup/engine/response_file.h"
#include "setup/engine/setup_dialog_box.h"
#include "setup/engine/vek_config.h"
#include "setup/engine/vek_migration.h"
#include "setup/engine/vek_pages.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/os/registry.h"

namespace setup {

namespace {

constexpr int kStepAdvertise = 6;
constexpr int kStepFinish = 7;

// Strips trailing slashes but keeps a lone "/": "/opt/VEK//" gives "/opt/VEK".
std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Compares after trimming, ignoring case; an empty first folder never matches, so a missing
// registry value never counts as the same folder.
bool SameFolder(const std::string& a, const std::string& b) {
    return !a.empty() && strcasecmp(Trimmed(a).c_str(), Trimmed(b).c_str()) == 0;
}

// Empty when the key cannot be opened or the value reads as null.
std::string RegistryText(HKEY root, const std::string& key, const char* name) {
    REGISTRY reg(root, key.c_str(), nullptr, REGISTRY_READ);
    if (!reg.hkApp) return {};
    const STRING value(reg.Read(name));
    return value.IsNull() ? std::string() : std::string(value.CStr());
}

std::string UninstallText(const char* key, const char* name) {
    return RegistryText(HKEY_LOCAL_MACHINE, std::string(kUninstallKey) + "\\" + key, name);
}

// A folder the registry names, as a path; a value with variables is expanded.
std::string FolderValue(const std::string& stored) {
    return stored.empty() ? std::string() : ExpandedFolder(stored);
}

void LogCall(int code, int value, void* data) {
    LOGIT("SETUP::NewSetupHookVEK %d %d %08x\n", code, value,
          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(data)));
}

// The target folder as the folder page settled it (its rules applied), else the page's text.
std::string FolderOfPage(HWND page) {
    VekHookState& s = VekState();
    if (s.install && !s.install->targetFolder.empty()) return s.install->targetFolder;
    return Trimmed(GetWindowTextString(GetDlgItem(page, IDC_EDIT)));
}

int CurrentInstallMode() {
    return VekState().install ? VekState().install->installMode : kModeNew;
}

bool AskMigration(const std::string& oldHome) {
    const STRING format = SetupString(IDS_MIGRATE_QUESTION);
    STRING question;
    question.Format(format.CStr(), oldHome.c_str());
    const std::string title = SetupString(IDS_TITLE).CStr();
    ScriptAnswerFor("Migrate", title);
    // Any nonzero result of the yes/no box counts as Yes.
    return YesNoMsgBox(title.c_str(), question.CStr()) != 0;
}

// The description hash pointer is stored as given.
void RememberDescription(int language, void* data) {
    VekHookState& s = VekState();
    s.language = language;
    s.description = static_cast<HASH*>(data);
}

// Code 0: the pages 16 and 15 go in front of the advertise step.
void InsertConfigurationSteps(SETUPSTEP* steps) {
    // Counts the used entries up to a zero id or the end marker, at most kInstallSteps - 1, and
    // notes the index of the advertise step.
    int advertise = -1, used = 0;
    while (used < kInstallSteps - 1 && steps[used].idstep != 0 && steps[used].idstep != kStepEnd) {
        if (steps[used].idstep == kStepAdvertise) advertise = used;
        ++used;
    }
    // Gives up with a report when there is no advertise step or no room for two more entries.
    if (advertise < 0 || used + 2 > kInstallSteps - 1) {
        AssertMsg(0, "steps[idadv].idstep==STEPADV", "veksetuphook5", __LINE__, nullptr, 0);
        return;
    }
    // Entries move two places on, starting from the last, so that none is overwritten before it
    // moves. Example: advertise at 4 and used 7 moves entries 6, 5 and 4 to 8, 7 and 6, then page
    // 16 goes to 4 and page 15 to 5.
    for (int i = used - 1; i >= advertise; --i) steps[i + 2] = steps[i];
    AssertMsg(steps[used + 1].idstep == kStepFinish, "steps[idend+1].idstep==STEPFINISH", "veksetuphook5",
              __LINE__, nullptr, 0);
    steps[advertise] = SETUPSTEP{
        16, IDS_DEFAULTCONFIG_TITLE, IDS_DEFAULTCONFIG_SUBTITLE, IDD_DEFAULTCONFIG, 0, DefaultConfigPage, 0};
    steps[advertise + 1] = SETUPSTEP{
        15, IDS_CONFIGFOLDER_TITLE, IDS_CONFIGFOLDER_SUBTITLE, IDD_CONFIGFOLDER, 0, ConfigFolderPage, 0};
    AssertMsg(steps[advertise + 2].idstep == kStepAdvertise, "steps[idadv].idstep==STEPADV", "veksetuphook5",
              __LINE__, nullptr, 0);
}

bool HoldsEntry(const std::string& folder, const char* name) {
    return !EntryIgnoringCase(folder, name).empty();
}

// Code 6 after the folder page of the version-5 hook.
void AfterFolderPageVek5(HWND page) {
    // A new installation sets an existing "admin.ini" aside before existingData is worked out, so
    // the admin.ini test below is true there only when the rename failed.
    VekHookState& s = VekState();
    s.chosenFolder = FolderOfPage(page);
    const std::string& folder = s.chosenFolder;
    if (CurrentInstallMode() == kModeNew && OSYS::FileExists((folder + "/" + kAdminIni).c_str()))
        SetAdminIniAside(folder);
    const std::string options = EntryIgnoringCase(folder, "options");
    // Existing data means a "phonebk" entry, an "admin.ini", or "standard.cfg" inside an "options"
    // entry, with case ignored for the entries.
    s.existingData = HoldsEntry(folder, "phonebk") || OSYS::FileExists((folder + "/" + kAdminIni).c_str()) ||
                     (!options.empty() && HoldsEntry(options, "standard.cfg"));
    LOGIT("SETUP::NewSetupHookVEK folder %s, existing data %d\n", folder.c_str(), s.existingData ? 1 : 0);
}

// Code 9: an older installation in the same folder, whose uninstall key and menu go at code 10.
void RememberOlderInstallation() {
    // Cleared first so that a run with no match keeps nothing from an earlier call; "VEK4" is
    // tried before "VEK" and the first key whose path matches wins.
    VekHookState& s = VekState();
    s.oldKey.clear();
    s.oldStartMenu.clear();
    s.oldStartMenuFiles.clear();
    if (!s.install) return;
    for (const char* key : {"VEK4", "VEK"}) {
        if (!SameFolder(UninstallText(key, "UninstallPath"), s.install->targetFolder)) continue;
        s.oldKey = key;
        s.oldStartMenu = UninstallText(key, "UninstallStartmenu");
        s.oldStartMenuFiles =
            ListEntries(STRING(UninstallText(key, "UninstallStartmenuFiles").c_str()), true);
        return;
    }
}

void DeleteUninstallKey(const std::string& key) {
    // Never the record this installation has just written.
    if (VekState().install && strcasecmp(VekState().install->IniKey().c_str(), key.c_str()) == 0) return;
    REGISTRY parent(HKEY_LOCAL_MACHINE, kUninstallKey, nullptr, REGISTRY_WRITE);
    if (parent.hkApp) parent.DeleteKey(key.c_str(), 1);
    LOGIT("SETUP::NewSetupHookVEK older uninstall key %s deleted\n", key.c_str());
}

// Code 10: the older key goes; for "VEK" its recorded shortcuts too, but none that this
// installation has just made under the same name in the same folder, and no shortcut of the
// user's own.
void TidyOlderInstallation() {
    VekHookState& s = VekState();
    if (!s.install || s.oldKey.empty()) return;
    const std::string target = s.install->targetFolder;
    // The uninstall path is read again here, so a key is deleted only if it still names the target
    // folder at code 10.
    if (s.oldKey == "VEK" && SameFolder(UninstallText("VEK", "UninstallPath"), target)) {
        DeleteUninstallKey("VEK");
        if (!s.oldStartMenu.empty()) {
            std::vector<std::string> names = s.oldStartMenuFiles;
            // Only when the older start-menu folder is the new one are the names this installation
            // recorded under its own key dropped from the list, with case ignored.
            if (SameFolder(s.oldStartMenu, s.install->startMenuFolder)) {
                const std::vector<std::string> ours = ListEntries(
                    STRING(UninstallText(s.install->IniKey().c_str(), "UninstallStartmenuFiles").c_str()),
                    true);
                std::erase_if(names, [&](const std::string& name) {
                    for (const std::string& own : ours)
                        if (strcasecmp(own.c_str(), name.c_str()) == 0) return true;
                    return false;
                });
            }
            RemoveStartMenuShortcuts(s.oldStartMenu, names);
        }
    } else if (s.oldKey == "VEK4" && SameFolder(UninstallText("VEK4", "UninstallPath"), target)) {
        DeleteUninstallKey("VEK4");
    }
}

// Code 11: the data folder the product keeps outside its installation folder.
void OfferDataFolderDeletion(bool removeAll) {
    // Nothing is asked without remove-all.
    if (!removeAll) return;
    // The user's value is preferred and the recorded one fills in when it is empty; the recorded
    // one is also passed on as the folder setup made.
    const std::string stored = RegistryText(HKEY_CURRENT_USER, "Software\\Halvo\\VEK5", "%VEKFILES%");
    const std::string recorded = UninstallText("VEK5", "%VEKFILES%");
    std::string why;
    const std::string folder = DataFolderToOffer(stored.empty() ? recorded : stored, recorded,
                                                 UninstallText("VEK5", "UninstallPath"), why);
    if (folder.empty()) {
        LOGIT("SETUP::NewSetupHookVEK data folder not offered: %s\n", why.c_str());
        return;
    }
    STRING question = SetupString(IDS_DELETE_DATA_QUESTION1);
    question << SetupString(IDS_DELETE_DATA_QUESTION2).CStr();
    // The placeholders are replaced after the two parts of the question are joined.
    question = ReplaceVariable(question, "$PROGRAM", "VEK");
    question = ReplaceVariable(question, "$DIR", folder.c_str());
    const std::string title = SetupString(IDS_REMOVE_TITLE).CStr();
    ScriptAnswerFor("DeleteData", title);
    if (!YesNoMsgBox(title.c_str(), question.CStr())) return;
    // The whole tree goes only after a Yes.
    OSYS::TreeDel(folder.c_str(), "*", 1);
    LOGIT("SETUP::NewSetupHookVEK data folder %s deleted\n", folder.c_str());
}

}  // namespace

// A function-local static: one state for the process, built on first use.
VekHookState& VekState() {
    static VekHookState state;
    return state;
}

// Every field goes back to its default, the bound installation included.
void ResetVekState() {
    VekState() = VekHookState{};
}

void BindVekInstallation(InstallState* state) {
    VekState().install = state;
}

NEWSETUPHOOKFN ProductHookFor(const std::string& appName, const std::string& appVersion) {
    if (strcasecmp(appName.c_str(), "VEK") != 0) return nullptr;
    // strtod reads the leading number: "4.75" gets the version-4 hook, "5.0" the version-5 hook,
    // and text with no number reads as 0, which gets the version-4 hook.
    const double version = std::strtod(appVersion.empty() ? "4.00" : appVersion.c_str(), nullptr);
    return version < 4.8 ? NewSetupHookVEK4 : NewSetupHookVEK5;
}

NEWSETUPHOOKFN ProductHookForRemovalKey(const std::string& key) {
    return strcasecmp(key.c_str(), "VEK5") == 0 ? NewSetupHookVEK5 : nullptr;
}

// lstat makes a symbolic link with a backup's name count as taken. Example: when "admin.ini.bak"
// and ".bak.1" exist, the old backup moves to ".bak.2" and then "admin.ini" becomes ".bak". If 1
// to 999 are all taken, nothing moves.
bool SetAdminIniAside(const std::string& folder) {
    const std::string current = folder + "/" + kAdminIni;
    const std::string backup = current + ".bak";
    struct stat st {};
    if (::lstat(backup.c_str(), &st) == 0) {
        std::string older;
        for (int n = 1; n < 1000 && older.empty(); ++n) {
            const std::string candidate = backup + "." + std::to_string(n);
            if (::lstat(candidate.c_str(), &st) != 0) older = candidate;
        }
        if (older.empty() || std::rename(backup.c_str(), older.c_str()) != 0) {
            LOGIT("SETUP::NewSetupHookVEK %s kept: the older backup cannot move\n", current.c_str());
            return false;
        }
    }
    // The current file is renamed only after the older backup has moved, because rename would
    // replace an existing target.
    if (std::rename(current.c_str(), backup.c_str()) != 0) {
        LOGIT("SETUP::NewSetupHookVEK %s kept: it cannot become %s\n", current.c_str(), backup.c_str());
        return false;
    }
    LOGIT("SETUP::NewSetupHookVEK %s set aside as %s\n", current.c_str(), backup.c_str());
    return true;
}

std::string DataFolderToOffer(const std::string& stored, const std::string& recorded,
                              const std::string& installFolder, std::string& why) {
    const std::string folder = FolderValue(stored);
    if (folder.empty()) {
        why = stored.empty() ? "none is recorded" : "\"" + stored + "\" is no folder";
        return {};
    }
    if (!OSYS::FileIsDirectory(folder.c_str())) {
        why = folder + " does not exist";
        return {};
    }
    // The last path component must contain "VEK", with case counting.
    const std::string own = folder.substr(folder.rfind('/') + 1);
    if (own.find("VEK") == std::string::npos) {
        why = folder + " is not named for the product";
        return {};
    }
    const std::string install = Trimmed(installFolder);
    // Appending "/" means only a folder strictly below the installation matches, so "/opt/VEK5x"
    // does not count as inside "/opt/VEK5".
    const bool inInstallation =
        !install.empty() && install[0] == '/' && folder.compare(0, install.size() + 1, install + "/") == 0;
    // Outside the installation, the folder must equal the expanded recorded folder exactly.
    if (!inInstallation && folder != FolderValue(recorded)) {
        why = folder + " is not the folder setup made for the product";
        return {};
    }
    // TreeRemovable makes the last decision and fills in why when it refuses.
    if (!TreeRemovable(folder, why)) return {};
    return folder;
}

// Code 1 stores the description and the version-4 "HomePath", code 6 decides about migration after
// Next on page 3, and code 8 migrates. Every code returns 1.
int NewSetupHookVEK4(int code, int value, const char* /*text1*/, const char* text2, int reserved,
                     void* data) {
    LogCall(code, value, data);
    VekHookState& s = VekState();
    switch (code) {
        case 1:
            RememberDescription(value, data);
            s.oldHome = FolderValue(RegistryText(HKEY_CURRENT_USER, "Software\\Halvo\\VEK4", "HomePath"));
            break;
        case 6: {
            if (value != 3 || reserved != IDC_NEXT) break;
            // At code 6, text2 carries the page's window handle.
            const std::string folder = FolderOfPage(reinterpret_cast<HWND>(const_cast<char*>(text2)));
            s.chosenFolder = folder;
            s.migrate = false;
            // An installation is already there: its own data stays as it is.
            if (HoldsEntry(folder, "vek.exe") || HoldsEntry(folder, "vek") || HoldsEntry(folder, "phonebk"))
                break;
            // Migration is asked about only when the old folder exists and is not the chosen one.
            if (!s.oldHome.empty() && OSYS::FileIsDirectory(s.oldHome.c_str()) &&
                !SameFolder(s.oldHome, folder))
                s.migrate = AskMigration(s.oldHome);
            break;
        }
        case 8:
            // Migrates only after a Yes with an installation bound; ClearGlobalScbs runs either
            // way.
            if (s.migrate && s.install) MigrateVek4Data(s.oldHome, s.install->targetFolder);
            ClearGlobalScbs();
            break;
        default:
            break;
    }
    return 1;
}

int NewSetupHookVEK5(int code, int value, const char* /*text1*/, const char* text2, int reserved,
                     void* data) {
    LogCall(code, value, data);
    VekHookState& s = VekState();
    // At codes 5 and 6, text2 carries the page's window handle; the other codes never use page.
    HWND page = reinterpret_cast<HWND>(const_cast<char*>(text2));
    switch (code) {
        case 0:
            // At code 0, data is the wizard's step table.
            if (data) InsertConfigurationSteps(static_cast<SETUPSTEP*>(data));
            break;
        case 1: {
            RememberDescription(value, data);
            std::string home = RegistryText(HKEY_CURRENT_USER, "Software\\Halvo\\VEK4", "HomePath");
            // The version-4 "HomePath" comes first, then the version-5 "%VEK%".
            if (home.empty()) home = RegistryText(HKEY_CURRENT_USER, "Software\\Halvo\\VEK5", "%VEK%");
            s.oldHome = FolderValue(home);
            break;
        }
        case 5:
            // The hint appears on the folder page only for a new installation that found an older
            // data folder.
            if (value == 3 && !s.oldHome.empty() && CurrentInstallMode() == kModeNew)
                SetWindowText(GetDlgItem(page, IDC_TEXT2), SetupString(IDS_OLD_DATA_HINT).CStr());
            break;
        case 6:
            // Only a folder the user went on with: Back or Cancel changes nothing in it.
            if (value == 3 && reserved == IDC_NEXT) AfterFolderPageVek5(page);
            break;
        case 9:
            RememberOlderInstallation();
            break;
        case 10:
            TidyOlderInstallation();
            break;
        case 11:
            // At code 11 the pointer's value is the remove-all flag.
            OfferDataFolderDeletion(reinterpret_cast<std::intptr_t>(data) != 0);
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace setup
