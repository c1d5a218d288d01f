#include "setup/engine/run_modes.h"

#include <string>

#include "setup/engine/description.h"
#include "setup/engine/exit_codes.h"
#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/os/registry.h"

namespace setup {

namespace {

constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

int NotBuilt(const char* job) {
    LOGIT("SETUP::%s is not built yet\n", job);
    const std::string text = std::string("The ") + job + " is not part of this version of setup yet.";
    ErrorMsgBox(SetupString(IDS_TITLE).CStr(), text.c_str());
    return kExitNotBuilt;
}

}  // namespace

int RunInstallation() {
    HASH description;
    if (!LoadDescription(description, kDescriptionFile)) {
        ErrorMsgBox(SetupString(IDS_TITLE).CStr(), SetupString(IDS_NO_SETUP_CFG).CStr());
        return kExitFailed;
    }
    PostProcessDescription(description, SetupString(IDS_LANGUAGE_SUFFIX));
    LOGIT("SETUP::Install %s %s\n", DescriptionText(description, "AppName", "").CStr(),
          DescriptionText(description, "AppVersion", "").CStr());
    std::string folder;
    std::string why;
    if (!TargetFolderFromInstallPath(description["InstallPath"], OSYS::GetWin32SystemPath(2).CStr(), folder,
                                     why)) {
        LOGIT("SETUP::Install %s\n", why.c_str());
        ErrorMsgBox(SetupString(IDS_TITLE).CStr(), SetupString(IDS_BAD_INSTALL_PATH).CStr());
        return kExitFailed;
    }
    LOGIT("SETUP::Install target folder %s\n", folder.c_str());
    return NotBuilt("installation");
}

int RunRemoval(const STRING& key) {
    LOGIT("SETUP::Remove key=%s\n", key.CStr());
    STRING folder;
    if (key.NotNull() && key.Length() > 0) {
        // Read only: a removal that finds nothing must not leave an empty record behind.
        REGISTRY record(HKEY_LOCAL_MACHINE, kUninstallKey, key.Buffer, REGISTRY_READ);
        if (record.hkApp) folder = STRING(record.Read("UninstallPath"));
    }
    if (folder.IsNull() || folder.Length() == 0) {
        ErrorMsgBox("Halvo Uninstall", "Files missing or this software has already been uninstalled!");
        return kExitFailed;
    }
    return NotBuilt("removal");
}

int RunOrderForm() {
    return NotBuilt("order form");
}

}  // namespace setup
