/*
 * Dispatches setup's three jobs: installation and the order form pass their RESPONSE argument to
 * their own sequences, and removal is handled here in two phases. RunRemoval checks the key, reads
 * the uninstall record, stops when a removal of the same product holds its lock, asks the
 * question, then starts a copy of setup from a private TEMP folder with FINAL. That copy, or this
 * process when no copy can be started, runs RunFinalRemoval. RunFinalRemoval holds the per-product
 * lock for its whole run, shows the removal wizard, driven by a ResponseDriver when a response
 * file is given, and then deletes its own temporary copy.
 */
#include "setup/engine/run_modes.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/lockfile.h"
#include "platform/paths.h"
#include "platform/safe_path.h"
#include "setup/engine/description.h"
#include "setup/engine/exit_codes.h"
#include "setup/engine/hook_library.h"
#include "setup/engine/install_state.h"
#include "setup/engine/installation.h"
#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/engine/order_run.h"
#include "setup/engine/removal.h"
#include "setup/engine/removal_pages.h"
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

// Name of the lock for one product's removal; the product name is appended, so removals of
// different products don't block each other.
constexpr const char* kMarkerPrefix = "Halvo_Uninstall_";
// Start of the private folder's name under TEMP; RemoveTemporaryCopy only cleans a folder whose
// name starts with it.
constexpr const char* kCopyPrefix = "halvo-remove-";

// Each search resumes after the inserted text, so text that contains what isn't matched again:
// ReplaceAll("Halvo Halvo", "Halvo", "HalvoX") searches from 6 after the first replacement and
// gives "HalvoX HalvoX".
std::string ReplaceAll(std::string text, const std::string& what, const std::string& with) {
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// True only when copy_file reported no error; an existing target is overwritten.
bool CopyFile(const std::string& from, const std::string& to) {
    std::error_code error;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
    return !error;
}

// The removal's first phase: the program and its language libraries copied into a private folder
// of TEMP (made with mode 0700, so nobody else can plant or swap the copy), started there with
// FINAL. False when TEMP is unset or missing, a library is missing or a copy failed.
bool StartTemporaryCopy(const UninstallRecord& record) {
    const char* temp = std::getenv("TEMP");
    if (!temp || !*temp || !OSYS::FileIsDirectory(temp)) return false;
    STRINGARRAY libraries;
    OSYS::ListFiles(record.folder.c_str(), (std::string("setup*") + platform::kModuleSuffix).c_str(),
                    &libraries, 0);
    // Without any setup* library in the installation folder no copy is made, and the caller falls
    // back to a local removal.
    if (libraries.NumItems() < 1) return false;
    std::string folder = std::string(temp) + "/" + kCopyPrefix + "XXXXXX";
    // mkdtemp rewrites the six X's inside folder's own buffer, so folder holds the real name
    // afterwards.
    if (!mkdtemp(folder.data())) return false;
    const std::string program = folder + "/setup";
    bool copied = CopyFile(Startup().programPath, program);
    // The loop stops at the first failed copy.
    for (int i = 0; copied && i < libraries.NumItems(); ++i) {
        const std::string path = libraries[i].CStr();
        copied = CopyFile(path, folder + "/" + path.substr(path.rfind('/') + 1));
    }
    // A partial copy is deleted so no half-filled folder stays in TEMP.
    if (!copied) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        return false;
    }
    std::string args = "-remove \"" + record.key + "\" -final";
    if (HALVOAPP::TestArg("LOGIT")) args += " /LOGIT";
    const STRING response = HALVOAPP::GetArgValue("RESPONSE", 0);
    if (response.NotNull() && response.Length() > 0) {
        std::string path = response.CStr();
        // A relative response path is made absolute against the folder this setup started in, so
        // the copy gets the same file although it runs from elsewhere.
        if (path[0] != '/') path = Startup().startDir + "/" + path;
        args += " -response \"" + path + "\"";
    }
    LOGIT("SETUP::Remove starting the copy in %s\n", folder.c_str());
    // A negative result means the program didn't start; the folder goes and the caller removes
    // locally.
    if (OSYS::StartProgram(program.c_str(), args.c_str(), folder.c_str(), nullptr, 0) < 0) {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        return false;
    }
    return true;
}

// The copy in its private folder takes itself away when it ends (a running program's file can be
// deleted here); only the files it put there go, then the folder if it is empty.
void RemoveTemporaryCopy() {
    // Only a program running from a folder directly inside TEMP whose name starts with kCopyPrefix
    // deletes anything; a setup run from the installation folder leaves its files alone.
    const std::string folder = Startup().programFolder;
    const char* temp = std::getenv("TEMP");
    const std::size_t slash = folder.rfind('/');
    if (!temp || slash == std::string::npos || folder.substr(0, slash) != temp ||
        folder.compare(slash + 1, std::string(kCopyPrefix).size(), kCopyPrefix) != 0)
        return;
    // Files are removed by name relative to the opened folder; nothing happens if it can't be
    // opened.
    auto base = platform::SafeFolder::Open(folder);
    if (!base) return;
    STRINGARRAY libraries;
    OSYS::ListFiles(folder.c_str(), (std::string("setup*") + platform::kModuleSuffix).c_str(), &libraries, 0);
    for (int i = 0; i < libraries.NumItems(); ++i) {
        const std::string path = libraries[i].CStr();
        base->Remove(path.substr(path.rfind('/') + 1), false);
    }
    base->Remove("setup", false);
    // The folder is released before rmdir, which leaves the folder in place if anything else is
    // still in it.
    base.reset();
    ::rmdir(folder.c_str());
}

// The final phase: one at a time per product (the marker), the removal, the clean-up.
int RunFinalRemoval(const UninstallRecord& record, const std::string& title) {
    // Lock(0) returning 1 means this process took the lock; it is held until the function returns,
    // so a second final removal of the same product, or a marker that can't be opened, returns
    // kExitOk without removing anything.
    platform::LockFile marker(kMarkerPrefix + record.productName);
    if (!marker.IsOpen() || marker.Lock(0) != 1) {
        LOGIT("SETUP::Remove another removal of %s is running\n", record.productName.c_str());
        return kExitOk;
    }
    LOGIT("SETUP::Remove %s from %s\n", title.c_str(), record.folder.c_str());
    RemovalRun run;
    run.record = record;
    run.title = title;
    ResponseDriver driver;
    const STRING response = HALVOAPP::GetArgValue("RESPONSE", 0);
    const bool unattended = response.NotNull() && response.Length() > 0;
    if (unattended) {
        std::string why;
        if (!driver.Load(response.CStr(), why)) {
            ErrorMsgBox(title.c_str(), why.c_str());
            return kExitFailed;
        }
        // The file's RemoveAll answer goes into the run before the wizard shows its question.
        run.removeAllConfirmed = driver.RemoveAllAnswered();
    }
    // The description isn't read at a removal: the key alone says which product hook takes part.
    if (NEWSETUPHOOKFN product = ProductHookForRemovalKey(record.key)) {
        ResetVekState();
        SetNewSetupHook(product);
    }
    SETUPSTEP steps[kRemovalSteps];
    BuildRemovalSteps(steps);
    int completed = 0;
    SetRemovalPagesState(&run);
    {
        SETUPDIALOGBOX wizard(title.c_str(), SetupString(IDS_CANCEL_REMOVE).CStr(), -1);
        wizard.SetHook(NewSetupHookFunction());
        STRING key(record.key.c_str());
        // The hook gets code 3 with the removal key before the wizard runs and code 4 after it
        // ends.
        if (NEWSETUPHOOKFN hook = NewSetupHookFunction()) hook(3, 0, nullptr, nullptr, 0, &key);
        // The driver starts only once the wizard exists and is stopped before the wizard leaves
        // its scope, since it acts on that object.
        if (unattended) driver.Start(wizard);
        // Step 7 is the last: its Cancel button reads Finish and a press there ends Run as
        // completed.
        completed = wizard.Run(steps, 7);
        if (unattended) driver.Stop();
        if (NEWSETUPHOOKFN hook = NewSetupHookFunction()) hook(4, 0, nullptr, nullptr, 0, nullptr);
        ShowWindow(wizard.Frame(), SW_HIDE);
    }
    SetRemovalPagesState(nullptr);
    // Runs whether or not the removal completed; it does nothing unless this process is a TEMP
    // copy.
    RemoveTemporaryCopy();
    // Run gives 0 for a confirmed cancel or a setup error and 1 when Finish ends the last step.
    if (!completed) {
        LOGIT("SETUP::Remove cancelled\n");
        return kExitCancelled;
    }
    std::printf("%s removed\n", record.productName.c_str());
    return kExitOk;
}

}  // namespace

int RunInstallation() {
    return RunInstallationSequence(HALVOAPP::GetArgValue("RESPONSE", 0));
}

int RunRemoval(const STRING& keyArg) {
    // A null switch becomes an empty key, which never finds a record.
    const std::string key = keyArg.NotNull() ? std::string(keyArg.CStr()) : std::string();
    LOGIT("SETUP::Remove key=%s\n", keyArg.NotNull() ? key.c_str() : "<NULL>");
    if (!key.empty() && !RemovalKeySafe(key)) {
        // The key becomes part of registry and file names: one that climbs or has a separator is
        // nobody's record.
        LOGIT("SETUP::Remove refused key %s: it holds a separator or \"..\"\n", key.c_str());
        ErrorMsgBox("Halvo Uninstall", "Files missing or this software has already been uninstalled!");
        return kExitFailed;
    }
    UninstallRecord record;
    const bool found = !key.empty() && ReadUninstallRecord(key, record);
    // Without a record the key itself names the product in the title and the lock.
    const std::string product = found ? record.productName : key;
    const std::string title = ReplaceAll(SetupString(IDS_REMOVE_TITLE).CStr(), "Halvo", product);
    {
        // This only peeks: the lock is released at the end of the scope so the final phase can
        // take it; a marker that can't be opened doesn't stop the run here, unlike in
        // RunFinalRemoval.
        platform::LockFile marker(kMarkerPrefix + product);
        if (marker.IsOpen() && marker.Lock(0) != 1) {
            LOGIT("SETUP::Remove another removal of %s is running\n", product.c_str());
            return kExitOk;
        }
    }
    if (!found) {
        ErrorMsgBox("Halvo Uninstall", "Files missing or this software has already been uninstalled!");
        return kExitFailed;
    }
    // FINAL marks the phase started by StartTemporaryCopy, which skips the question already
    // answered.
    if (HALVOAPP::TestArg("FINAL")) return RunFinalRemoval(record, title);
    const std::string question =
        ReplaceVariable(SetupString(IDS_REMOVE_QUESTION), "$PROGRAM", product.c_str()).CStr();
    if (!YesNoMsgBox(title.c_str(), question.c_str())) return kExitCancelled;
    // kExitOk here means only that the copy started; the removal itself runs in the copy.
    if (StartTemporaryCopy(record)) return kExitOk;
    InfoMsgBox("Uninst", "Cannot copy to temp directory. Local uninstall.");
    return RunFinalRemoval(record, title);
}

int RunOrderForm() {
    return RunOrderFormSequence(HALVOAPP::GetArgValue("RESPONSE", 0));
}

}  // namespace setup
