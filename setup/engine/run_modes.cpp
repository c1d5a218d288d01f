#include "setup/engine/run_modes.h"

#include <string>

#include "setup/engine/description.h"
#include "setup/engine/exit_codes.h"
#include "setup/engine/install_state.h"
#include "setup/engine/installation.h"
#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/os/registry.h"

namespace setup {

namespace {

int NotBuilt(const char* job) {
    LOGIT("SETUP::%s is not built yet\n", job);
    const std::string text = std::string("The ") + job + " is not part of this version of setup yet.";
    ErrorMsgBox(SetupString(IDS_TITLE).CStr(), text.c_str());
    return kExitNotBuilt;
}

}  // namespace

int RunInstallation() {
    return RunInstallationSequence(HALVOAPP::GetArgValue("RESPONSE", 0));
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
