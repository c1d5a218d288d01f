/*
 * Runs one installation from start to end and turns the outcome into an exit code. It loads the
 * description, checks prerequisites, lets the hooks adjust the step table and description, settles
 * the target folder, then drives the wizard, optionally scripted by a response file. The
 * InstallState lives on this function's stack and is handed to the pages through SetPagesState and
 * to the terminal-product hook through BindVekInstallation; both bindings are cleared before it
 * goes out of scope. The old-style hook is called with codes 1 and 2, and the new-style hook with
 * 0, 1 and 2, in that order around the wizard.
 */
#include "setup/engine/installation.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/module.h"
#include "setup/engine/copy_transaction.h"
#include "setup/engine/description.h"
#include "setup/engine/description_entries.h"
#include "setup/engine/exit_codes.h"
#include "setup/engine/hook_library.h"
#include "setup/engine/install_pages.h"
#include "setup/engine/install_state.h"
#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/engine/registration.h"
#include "setup/engine/response_file.h"
#include "setup/engine/setup_dialog_box.h"
#include "setup/engine/setup_state.h"
#include "setup/engine/vek_hooks.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/os/registry.h"

namespace setup {

namespace {

std::string Title() {
    return SetupString(IDS_TITLE).CStr();
}

// CheckDll: "dao360" needs the library the shared-tools key names.
bool PrerequisitesPresent(InstallState& s) {
    // Only "dao360" entries are checked. The shared-tools key must name a path, and that library
    // must load; it is freed again at once.
    for (const std::string& entry : ListEntries(s.description["CheckDll"], true)) {
        if (strcasecmp(entry.c_str(), "dao360") != 0) continue;
        REGISTRY key(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Shared Tools\\dao360.dll", nullptr,
                     REGISTRY_READ);
        const STRING path = key.hkApp ? STRING(key.Read("Path")) : STRING();
        if (path.IsNull() || path.Length() == 0) return false;
        HINSTANCE library = platform::LoadModule(path.CStr());
        if (!library) return false;
        platform::FreeModule(library);
    }
    return true;
}

std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    // The search resumes after the inserted text, so a with that contains what is not replaced
    // again.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// The hook may insert steps into the free entries; one that overwrote the end marker or left a
// hole is refused and the table restored.
bool StepTableSound(const SETUPSTEP (&steps)[kInstallSteps]) {
    // With the built-in table, entries 0 to 6 hold ids 1 to 7, the rest hold 0 and the last holds
    // kStepEnd. A nonzero id after a free entry, or kStepEnd anywhere but last, refuses the table.
    if (steps[kInstallSteps - 1].idstep != kStepEnd) return false;
    bool free = false;
    for (int i = 0; i < kInstallSteps - 1; ++i) {
        if (steps[i].idstep == kStepEnd) return false;
        if (steps[i].idstep == 0)
            free = true;
        else if (free)
            return false;
    }
    return true;
}

}  // namespace

int RunInstallationSequence(const STRING& responseFile) {
    InstallState s;
    SETUPSTEP steps[kInstallSteps];
    BuildInstallSteps(steps);

    if (!LoadDescription(s.description, kDescriptionFile)) {
        ErrorMsgBox(Title().c_str(), SetupString(IDS_NO_SETUP_CFG).CStr());
        return kExitFailed;
    }
    if (!PrerequisitesPresent(s)) {
        ErrorMsgBox(Title().c_str(), SetupString(IDS_NO_PREREQUISITE).CStr());
        return kExitFailed;
    }
    if (s.Number("ActiveSyncInstall", "0") != 0) {
        // Device installations need the desktop's device manager, which this platform has not.
        ErrorMsgBox(Title().c_str(), SetupString(IDS_NO_DEVICE_MANAGER).CStr());
        return kExitFailed;
    }

    // The maker's terminal product brings its own hook unless a hook library took the place.
    ResetVekState();
    BindVekInstallation(&s);
    struct Unbind {
        ~Unbind() { BindVekInstallation(nullptr); }
    } unbind;
    // The product hook is looked up only while the dummy is still in place; "4.00" stands in for a
    // missing AppVersion.
    if (NewSetupHookFunction() == NewSetupHookDummy) {
        if (NEWSETUPHOOKFN product = ProductHookFor(s.Text("AppName"), s.Text("AppVersion", "4.00")))
            SetNewSetupHook(product);
    }
    SETUPHOOKFN oldHook = SetupHookFunction();
    NEWSETUPHOOKFN newHook = NewSetupHookFunction();
    if (oldHook) oldHook(1, nullptr);
    if (newHook) {
        SETUPSTEP saved[kInstallSteps];
        for (int i = 0; i < kInstallSteps; ++i) saved[i] = steps[i];
        // Code 0 hands the hook the step table to insert steps into; code 1 then passes the
        // language and the description for it to change.
        newHook(0, 0, nullptr, nullptr, 0, steps);
        if (!StepTableSound(steps)) {
            LOGIT(
                "SETUP::Install the hook's step table is refused: it overwrote the end marker or left a "
                "gap\n");
            for (int i = 0; i < kInstallSteps; ++i) steps[i] = saved[i];
        }
        newHook(1, HALVOAPP::GetLanguage(), nullptr, nullptr, 0, &s.description);
    }
    // Post-processing follows the hook's code 1 so changes the hook made to the description are
    // included.
    PostProcessDescription(s.description, SetupString(IDS_LANGUAGE_SUFFIX));
    const std::string appName = s.Text("AppName");
    s.title = STRING((appName + " " + s.Text("AppVersion")).c_str());
    LOGIT("SETUP::Install %s\n", s.title.CStr());

    const std::string recorded = ReadUninstallValue(s.IniKey(), "UninstallPath");
    // An earlier installation's folder is reused while it still exists. Otherwise InstallPath
    // gives the folder, and a path it cannot settle ends the run before any wizard appears.
    if (!recorded.empty() && OSYS::FileIsDirectory(recorded.c_str())) {
        s.targetFolder = recorded;
    } else {
        std::string why;
        if (!TargetFolderFromInstallPath(s.description["InstallPath"], OSYS::GetWin32SystemPath(2).CStr(),
                                         s.targetFolder, why)) {
            LOGIT("SETUP::Install %s\n", why.c_str());
            ErrorMsgBox(Title().c_str(), SetupString(IDS_BAD_INSTALL_PATH).CStr());
            return kExitFailed;
        }
    }
    while (s.targetFolder.size() > 1 && s.targetFolder.back() == '/') s.targetFolder.pop_back();
    LOGIT("SETUP::Install target folder %s\n", s.targetFolder.c_str());
    if (!s.targetFolder.empty()) CopyTransaction::Recover(s.targetFolder);

    // Every "Halvo" in the setup title becomes the product name in the wizard caption.
    const std::string caption = ReplaceAll(Title(), "Halvo", appName);
    const std::string infoTitle = Title() + " " + appName;
    ResponseDriver driver;
    // A non-empty response file runs the wizard unattended. The driver scripts the message boxes
    // with these captions and is told whether NoCopyComplete is set, since then the copy page
    // moves on by itself.
    const bool unattended = responseFile.NotNull() && responseFile.Length() > 0;
    if (unattended) {
        std::string why;
        if (!driver.Load(responseFile.CStr(), why)) {
            ErrorMsgBox(Title().c_str(), why.c_str());
            return kExitFailed;
        }
        driver.ScriptBoxes(caption, Title(), infoTitle);
        driver.SetCopyMovesOn(s.Number("NoCopyComplete", "0") != 0);
    }

    SetPagesState(&s);
    int completed = 0;
    {
        // Scoped to this block so the wizard is destroyed before the final message and the
        // start-menu folder open.
        SETUPDIALOGBOX wizard(caption.c_str(), SetupString(IDS_CANCEL_INSTALL).CStr(), -1);
        wizard.SetHook(NewSetupHookFunction());
        if (unattended) driver.Start(wizard);
        completed = wizard.Run(steps, 7);
        if (unattended) driver.Stop();
        if (completed && oldHook) oldHook(2, s.targetFolder.c_str());
        // The new-style hook is fetched again because it may have been replaced during the run;
        // code 2 reports whether the wizard completed.
        if ((newHook = NewSetupHookFunction())) newHook(2, completed, nullptr, nullptr, 0, nullptr);
        // DeleteAfterExtract entries are removed from the target folder even after a cancel.
        // Entries failing Safe() are skipped, and removal goes through a SafeFolder opened on the
        // target folder.
        for (const DescriptionPath& file : PathList(s.description["DeleteAfterExtract"])) {
            if (!file.Safe() || s.targetFolder.empty()) continue;
            auto base = platform::SafeFolder::Open(s.targetFolder);
            if (base) base->Remove(file.checked, false);
        }
        ShowWindow(wizard.Frame(), SW_HIDE);
    }
    SetPagesState(nullptr);
    if (!completed) {
        LOGIT("SETUP::Install cancelled\n");
        return kExitCancelled;
    }
    // NoFinalPopup suppresses only this message box; the start-menu folder still opens whenever it
    // exists.
    if (s.Number("NoFinalPopup", "0") == 0)
        InfoMsgBox(infoTitle.c_str(),
                   ReplaceVariable(SetupString(IDS_FINAL_MESSAGE), "$PROGRAM", appName.c_str()).CStr());
    if (!s.startMenuFolder.empty() && OSYS::FileIsDirectory(s.startMenuFolder.c_str()))
        OSYS::ShellOpen(s.startMenuFolder.c_str(), s.startMenuFolder.c_str());
    std::printf("%s installed in %s\n", s.title.CStr(), s.targetFolder.c_str());
    return kExitOk;
}

}  // namespace setup
