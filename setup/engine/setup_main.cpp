/*
 * Chooses what the run does. AppMain needs the language library, and without it ends with
 * kExitNoLanguageLibrary before anything else; it can make argument 0's folder current, loads the
 * hook library around the dispatch and frees it afterwards. Dispatch tests the switches in a fixed
 * order, so the first one present wins and installation runs only when none is.
 */
#include "setup/engine/setup_main.h"

#include "platform/process.h"
#include "setup/engine/exit_codes.h"
#include "setup/engine/hook_library.h"
#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/engine/registry_switches.h"
#include "setup/engine/run_modes.h"
#include "setup/engine/setup_state.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/entry_steps.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"

namespace setup {

namespace {

// ADMIN: the request word goes to the hook library; two requests have a message of their own.
int AdminRequest(const STRING& request) {
    SETUPHOOKFN hook = SetupHookFunction();
    // Without a hook function the request is only logged, and the run still ends with kExitOk.
    if (!hook) {
        LOGIT("SETUP::Admin no SetupHook for %s\n", request.CStr());
        return kExitOk;
    }
    // Request code 256 carries the word. Every path returns kExitOk whatever the hook answered; a
    // nonzero answer only picks whether a message is shown.
    const int rc = hook(256, request.Buffer);
    LOGIT("SETUP::Admin SetupHook(256, %s) returned %d\n", request.CStr(), rc);
    // A null request still goes to the hook but never gets a message; only ADDPRINTER and
    // REMOVEPRINTER, compared without case, have one.
    if (rc == 0 || request.IsNull()) return kExitOk;
    if (BINARY::STRICMP(request.Buffer, "ADDPRINTER", 0) == 0) {
        InfoMsgBox(SetupString(IDS_TITLE).CStr(), SetupString(IDS_PRINTER_ADDED).CStr());
    } else if (BINARY::STRICMP(request.Buffer, "REMOVEPRINTER", 0) == 0) {
        InfoMsgBox(SetupString(IDS_TITLE).CStr(), SetupString(IDS_PRINTER_REMOVED).CStr());
    }
    return kExitOk;
}

int Dispatch() {
    // ORDER is tested as a bare switch; the other switches count only with a value.
    if (HALVOAPP::TestArg("ORDER")) return RunOrderForm();
    if (HALVOAPP::TestArgValue("ADMIN", 0)) return AdminRequest(HALVOAPP::GetArgValue("ADMIN", 0));
    if (HALVOAPP::TestArgValue("WRITEREG", 0)) return WriteRegSwitch(HALVOAPP::GetArgValue("WRITEREG", 0));
    if (HALVOAPP::TestArgValue("DELETEREG", 0)) return DeleteRegSwitch(HALVOAPP::GetArgValue("DELETEREG", 0));
    // A prefix test on purpose: "-removeall" removes too.
    if (HALVOAPP::TestArgValue("REMOVE", 0)) return RunRemoval(HALVOAPP::GetArgValue("REMOVE", 0));
    return RunInstallation();
}

}  // namespace

int AppMain(int, const char**, const char**, HINSTANCE) {
    if (!LoadLanguageLibrary()) return kExitNoLanguageLibrary;
    // Argument 0 holds the program's full path, so AUTODIR makes the program's own folder current
    // again after the entry made the work folder current.
    if (HALVOAPP::TestArg("AUTODIR")) {
        const std::string folder = halvo::DirectoryOf(HALVOAPP::Arg(0).CStr());
        LOGIT("SETUP::AppMain AUTODIR %s\n", folder.c_str());
        platform::SetCurrentDirectory(folder);
    }
    LoadHookLibrary();
    const int rc = Dispatch();
    FreeHookLibrary();
    return rc;
}

}  // namespace setup
