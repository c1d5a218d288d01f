/*
 * Runs the two configuration pages of the wizard and acts on the folder page's choice. Both pages
 * first ask ConfigPagesSkipped, which skips them on anything but a fresh install with no data and
 * no "admin.ini". The default-configuration page stores the chosen subsystem codes in the shared
 * hook state. When the folder page is left with Next, ApplyConfigFolderChoice reads those codes to
 * build "admin.ini". It also records the folder, removes a per-user value, asks about migration
 * and copies the old data.
 */
#include "setup/engine/vek_pages.h"

#include <strings.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/atomic_file.h"
#include "platform/winsys/winsys.h"
#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/engine/response_file.h"
#include "setup/engine/vek_config.h"
#include "setup/engine/vek_hooks.h"
#include "setup/engine/vek_migration.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/os/registry.h"
#include "vostel/ui/datadialog_items.h"
#include "vostel/ui/datadialog_push.h"

namespace setup {

namespace {

// Input limit of the typed-folder field.
constexpr int kFolderLength = 4096;

std::string AdminIniPath() {
    return VekState().install->targetFolder + "/" + kAdminIni;
}

// Keeps empty fields: "a||b" gives {"a", "", "b"}, and empty text gives one empty entry.
std::vector<std::string> SplitBar(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        parts.push_back(text.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) return parts;
        start = bar + 1;
    }
}

// Folder names are compared with case ignored.
bool SameFolder(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

// Without install state there is nothing to configure, so the pages are skipped.
bool ConfigPagesSkipped(bool writeDefault) {
    VekHookState& s = VekState();
    if (!s.install) return true;
    const bool adminIni = OSYS::FileExists(AdminIniPath().c_str()) != 0;
    // The only case that shows the pages.
    if (s.install->installMode == kModeNew && !s.existingData && !adminIni) return false;
    // An update keeps the user's file as it is; only a missing one is written.
    if (writeDefault && !adminIni &&
        !platform::WriteFileAtomic(AdminIniPath().c_str(), AdminIniDefaultText(), false))
        LOGIT("SETUP::Config %s could not be written\n", AdminIniPath().c_str());
    return true;
}

// Runs before the folder page's Next, which reads the subsystem codes set here.
int DefaultConfigPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    VekHookState& s = VekState();
    if (ConfigPagesSkipped(false)) {
        LOGIT("SETUP::Config page 16 skipped\n");
        return kResultSkip;
    }
    LOGIT("SETUP::Config page 16 shown\n");
    for (int n = 1; n <= 5; ++n)
        page.AddItem(new RADIODATADIALOGITEM(IDC_RADIO1 + n - 1, s.defaultConfig, n));
    // Rebuilt on each visit so going back and forth does not duplicate entries.
    s.exampleEntries.DeleteAllItems();
    for (const std::string& entry : SplitBar(SetupString(IDS_DEFAULTCONFIG_LIST).CStr()))
        s.exampleEntries.AppendItem(STRING(entry.c_str()));
    page.AddItem(new LISTDATADIALOGITEM(IDC_LIST, s.examples, s.exampleEntries));

    const int result = wizard.PageLoop(page);

    // Set on Back as well as Next. atoi turns a non-numeric list selection into 0.
    if (result != kResultCancel) {
        const auto codes = SubsystemCodes(s.defaultConfig.CStr(), std::atoi(s.examples.CStr()));
        s.subsystem1 = codes.first;
        s.subsystem2 = codes.second;
    }
    return result;
}

int ConfigFolderPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    VekHookState& s = VekState();
    // Passing true means a skipped folder page still leaves a default "admin.ini" behind.
    if (ConfigPagesSkipped(true)) {
        LOGIT("SETUP::Config page 15 skipped\n");
        return kResultSkip;
    }
    LOGIT("SETUP::Config page 15 shown\n");
    const std::string& target = s.install->targetFolder;
    const VekFolderNames names = FolderNamesFor(s.language);
    // The third option's label gets the program-folder path appended, for example "
    // (/opt/vek/Files)".
    HWND program = GetDlgItem(page.hWnd, IDC_RADIO3);
    SetWindowText(program,
                  (GetWindowTextString(program) + " (" + target + "/" + names.userFiles + ")").c_str());
    // Shared by all users only where the start menu was made for all of them.
    EnableWindow(GetDlgItem(page.hWnd, IDC_RADIO4), s.install->allUsers);
    // Option 4 is disabled for a single user, so a stored 4 falls back to option 1.
    if (!s.install->allUsers && std::string(s.folderChoice.CStr()) == "4") s.folderChoice = "1";
    // Filled only when empty, so a folder typed earlier survives a return to the page.
    if (s.typedFolder.IsNull()) s.typedFolder = ExpandedFolder("%USERPROFILE%").c_str();
    s.browseTitle = SetupString(IDS_CONFIGFOLDER_TITLE);
    s.browseTitle << "|*";
    for (int n = 1; n <= 5; ++n) page.AddItem(new RADIODATADIALOGITEM(IDC_RADIO1 + n - 1, s.folderChoice, n));
    // A path cut short would name another folder: the field takes a whole path.
    page.AddItem(new ENTRYDATADIALOGITEM(IDC_EDIT, s.typedFolder, kFolderLength));
    page.AddItem(new PUSHDATADIALOGITEM(IDC_BUTTON, s.browseTitle, PushFnctBrowseForFolder,
                                        reinterpret_cast<void*>(static_cast<std::intptr_t>(IDC_EDIT))));
    // The field and its browse button follow option 5.
    page.AutoDisable(IDC_EDIT, IDC_RADIO5, DATADIALOG::IfNotSet);
    page.AutoDisable(IDC_BUTTON, IDC_RADIO5, DATADIALOG::IfNotSet);

    const int result = wizard.PageLoop(page);

    // Going back changes nothing: the choice is made when the user goes on.
    if (result == IDC_NEXT) ApplyConfigFolderChoice(std::atoi(s.folderChoice.CStr()), s.typedFolder.CStr());
    return result;
}

void ApplyConfigFolderChoice(int choice, const std::string& typedFolder) {
    VekHookState& s = VekState();
    if (!s.install) return;
    const std::string& target = s.install->targetFolder;
    AdminIniChoice ini;
    ini.configFolder = ConfigFolderFor(choice, target, FolderNamesFor(s.language), typedFolder);
    LOGIT("SETUP::Config folder %d %s\n", choice, ini.configFolder.c_str());
    // A typed folder (choice 5) gets no uninstall record.
    if (choice != 5) {
        REGISTRY record(HKEY_LOCAL_MACHINE, kUninstallKey, "VEK5", REGISTRY_CREATE);
        if (record.hkApp) record.Write("%VEKFILES%", ini.configFolder.c_str());
    }
    // A script folder is recorded only when the configuration folder is the program folder itself
    // and a "Script" directory exists there.
    if (SameFolder(ini.configFolder, target)) {
        const std::string script = EntryIgnoringCase(target, "Script");
        if (!script.empty() && OSYS::FileIsDirectory(script.c_str())) ini.scriptFolder = script;
    }
    ini.shared = choice == 4;
    ini.defaultConfig = s.defaultConfig.CStr();
    ini.subsystem1 = s.subsystem1;
    ini.subsystem2 = s.subsystem2;

    const std::string folder = ExpandedFolder(ini.configFolder);
    if (!folder.empty()) OSYS::CreateDirectoryPath(folder.c_str());
    {
        const std::string settings = "Software\\Halvo\\" + s.install->IniKey();
        REGISTRY user(HKEY_CURRENT_USER, settings.c_str(), nullptr, REGISTRY_WRITE);
        if (user.hkApp) user.DeleteValue("UserConfigFolder");
    }

    // Reset on every call so an earlier Yes does not carry over to a later Next.
    s.migrate = false;
    if (MigrationOffered(s.oldHome, target)) {
        const std::string title = SetupString(IDS_TITLE).CStr();
        STRING question;
        question.Format(SetupString(IDS_MIGRATE_QUESTION).CStr(), s.oldHome.c_str());
        ScriptAnswerFor("Migrate", title);
        s.migrate = YesNoMsgBox(title.c_str(), question.CStr()) != 0;
    }
    // The data goes where the folder really is; a folder whose variables nobody knows gets none.
    if (s.migrate && !folder.empty()) MigrateVekData(s.oldHome, folder);
    // Runs whether or not any data was migrated.
    ClearGlobalScbs();
    // 1 after a migration, 2 otherwise.
    ini.forceWorkdir = s.migrate ? 1 : 2;
    if (!platform::WriteFileAtomic(AdminIniPath().c_str(), AdminIniText(ini), false))
        LOGIT("SETUP::Config %s could not be written\n", AdminIniPath().c_str());
}

}  // namespace setup
