#include "setup/engine/vek_pages.h"

#include <strings.h>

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

namespace setup {

namespace {

std::string AdminIniPath() {
    return VekState().install->targetFolder + "/" + kAdminIni;
}

bool Checked(HWND page, int id) {
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

int CheckedRadio(HWND page, int fallback) {
    for (int n = 1; n <= 5; ++n)
        if (Checked(page, IDC_RADIO1 + n - 1)) return n;
    return fallback;
}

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

bool SameFolder(const std::string& a, const std::string& b) {
    return strcasecmp(a.c_str(), b.c_str()) == 0;
}

}  // namespace

bool ConfigPagesSkipped(bool writeDefault) {
    VekHookState& s = VekState();
    if (!s.install) return true;
    const bool adminIni = OSYS::FileExists(AdminIniPath().c_str()) != 0;
    if (s.install->installMode == kModeNew && !s.existingData && !adminIni) return false;
    // An update keeps the user's file as it is; only a missing one is written.
    if (writeDefault && !adminIni &&
        !platform::WriteFileAtomic(AdminIniPath().c_str(), AdminIniDefaultText(), false))
        LOGIT("SETUP::Config %s could not be written\n", AdminIniPath().c_str());
    return true;
}

int DefaultConfigPage(SETUPDIALOGBOX& wizard, HWND page) {
    VekHookState& s = VekState();
    if (ConfigPagesSkipped(false)) {
        LOGIT("SETUP::Config page 16 skipped\n");
        return kResultSkip;
    }
    LOGIT("SETUP::Config page 16 shown\n");
    const int config = std::atoi(s.defaultConfig.c_str());
    CheckRadioButton(page, IDC_RADIO1, IDC_RADIO5,
                     IDC_RADIO1 + (config >= 1 && config <= 5 ? config : 5) - 1);
    for (const std::string& entry : SplitBar(SetupString(IDS_DEFAULTCONFIG_LIST).CStr()))
        SendDlgItemMessage(page, IDC_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(entry.c_str()));
    SendDlgItemMessage(page, IDC_LIST, LB_SETCURSEL, static_cast<WPARAM>(s.exampleSelection), 0);

    const int result = wizard.PageLoop(page);

    s.defaultConfig = std::to_string(CheckedRadio(page, config));
    const LRESULT selection = SendDlgItemMessage(page, IDC_LIST, LB_GETCURSEL, 0, 0);
    if (selection >= 0) s.exampleSelection = static_cast<int>(selection);
    if (result != kResultCancel) {
        const auto codes = SubsystemCodes(s.defaultConfig, s.exampleSelection);
        s.subsystem1 = codes.first;
        s.subsystem2 = codes.second;
    }
    return result;
}

int ConfigFolderPage(SETUPDIALOGBOX& wizard, HWND page) {
    VekHookState& s = VekState();
    if (ConfigPagesSkipped(true)) {
        LOGIT("SETUP::Config page 15 skipped\n");
        return kResultSkip;
    }
    LOGIT("SETUP::Config page 15 shown\n");
    const std::string& target = s.install->targetFolder;
    const VekFolderNames names = FolderNamesFor(s.language);
    HWND program = GetDlgItem(page, IDC_RADIO3);
    SetWindowText(program,
                  (GetWindowTextString(program) + " (" + target + "/" + names.userFiles + ")").c_str());
    EnableWindow(GetDlgItem(page, IDC_RADIO4), s.install->allUsers);
    if (s.folderChoice == 4 && !s.install->allUsers) s.folderChoice = 1;
    CheckRadioButton(page, IDC_RADIO1, IDC_RADIO5, IDC_RADIO1 + s.folderChoice - 1);
    if (s.typedFolder.empty()) s.typedFolder = ExpandedFolder("%USERPROFILE%");
    HWND edit = GetDlgItem(page, IDC_EDIT);
    SendMessage(edit, EM_LIMITTEXT, 64, 0);
    SetWindowText(edit, s.typedFolder.c_str());
    auto ownFolderRule = [page, edit] {
        const bool own = Checked(page, IDC_RADIO5);
        EnableWindow(edit, own);
        EnableWindow(GetDlgItem(page, IDC_BUTTON), own);
    };
    ownFolderRule();
    wizard.OnPageCommand([&](int id) {
        if (id >= IDC_RADIO1 && id <= IDC_RADIO5) ownFolderRule();
        if (id != IDC_BUTTON) return;
        const auto chosen = winsys::BrowseForFolder(
            wizard.Frame(), SetupString(IDS_CONFIGFOLDER_TITLE).CStr(), GetWindowTextString(edit));
        if (chosen) SetWindowText(edit, chosen->c_str());
    });

    const int result = wizard.PageLoop(page);

    s.folderChoice = CheckedRadio(page, s.folderChoice);
    s.typedFolder = GetWindowTextString(edit);
    // Going back changes nothing: the choice is made when the user goes on.
    if (result == IDC_NEXT) ApplyConfigFolderChoice(s.folderChoice, s.typedFolder);
    return result;
}

void ApplyConfigFolderChoice(int choice, const std::string& typedFolder) {
    VekHookState& s = VekState();
    if (!s.install) return;
    const std::string& target = s.install->targetFolder;
    AdminIniChoice ini;
    ini.configFolder = ConfigFolderFor(choice, target, FolderNamesFor(s.language), typedFolder);
    LOGIT("SETUP::Config folder %d %s\n", choice, ini.configFolder.c_str());
    if (choice != 5) {
        REGISTRY record(HKEY_LOCAL_MACHINE, kUninstallKey, "VEK5", REGISTRY_CREATE);
        if (record.hkApp) record.Write("%VEKFILES%", ini.configFolder.c_str());
    }
    if (SameFolder(ini.configFolder, target)) {
        const std::string script = EntryIgnoringCase(target, "Script");
        if (!script.empty() && OSYS::FileIsDirectory(script.c_str())) ini.scriptFolder = script;
    }
    ini.shared = choice == 4;
    ini.defaultConfig = s.defaultConfig;
    ini.subsystem1 = s.subsystem1;
    ini.subsystem2 = s.subsystem2;

    const std::string folder = ExpandedFolder(ini.configFolder);
    if (!folder.empty()) OSYS::CreateDirectoryPath(folder.c_str());
    {
        const std::string settings = "Software\\Halvo\\" + s.install->IniKey();
        REGISTRY user(HKEY_CURRENT_USER, settings.c_str(), nullptr, REGISTRY_WRITE);
        if (user.hkApp) user.DeleteValue("UserConfigFolder");
    }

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
    ClearGlobalScbs();
    ini.forceWorkdir = s.migrate ? 1 : 2;
    if (!platform::WriteFileAtomic(AdminIniPath().c_str(), AdminIniText(ini), false))
        LOGIT("SETUP::Config %s could not be written\n", AdminIniPath().c_str());
}

}  // namespace setup
