/*
 * Runs an installation's copy into the target folder as one transaction. It stops the service
 * found there, begins a CopyTransaction, and extracts setup.fil and the optional custom.fil entry
 * by entry. It then copies the CopyToDest files, calling Touch on each name before it is written
 * so the old state can be put back. A failure asks the user through CopyUi whether to retry, and
 * declining rolls everything back. Only after Commit are the file types registered, the uninstall
 * record written from the collected names, the hooks called and the service restarted.
 */
#include "setup/engine/copy_step.h"

#include <strings.h>

#include <cstdint>

#include "platform/file_attributes.h"
#include "platform/paths.h"
#include "platform/safe_path.h"
#include "setup/engine/copy_transaction.h"
#include "setup/engine/description.h"
#include "setup/engine/description_entries.h"
#include "setup/engine/hook_library.h"
#include "setup/engine/language_library.h"
#include "setup/engine/registration.h"
#include "setup/resources/setup_ids.h"
#include "setup/services/unzipper.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"

namespace setup {

namespace {

constexpr const char* kServiceTitle = "Halvo Service-Control";

// Compares the last nine characters case-insensitively, so "lib/DUMMY.TMP" matches; names shorter
// than nine never do.
bool EndsWithDummy(const std::string& name) {
    return name.size() >= 9 && strcasecmp(name.c_str() + name.size() - 9, "dummy.tmp") == 0;
}

std::string ServicePath(const std::string& target) {
    return target + "/service" + platform::kProgramSuffix;
}

// True only when the service program exists and StartProgram returns 0, so serviceStopped stays
// false when there is no service and neither restart runs.
bool ServiceCall(const std::string& target, const char* argument) {
    const std::string path = ServicePath(target);
    if (!OSYS::FileExists(path.c_str())) return false;
    return OSYS::StartProgram(path.c_str(), argument, target.c_str(), kServiceTitle, 1) == 0;
}

// One archive into the target folder. False when the user gave up on an entry.
bool ExtractArchive(InstallState& state, CopyUi& ui, CopyTransaction& transaction, const char* archive,
                    const STRING& askOverwrite, const STRING& protectedFiles, bool showProgress,
                    std::string& installed) {
    UNZIPPER unzipper{STRING(archive), askOverwrite, protectedFiles};
    // Total comes from UNZIPPER itself, not from the instance; a zero total only raises the
    // assertion, and ProgressPercent then shows 100.
    const std::uint64_t total = UNZIPPER::Total();
    if (total == 0) AssertMsg(0, "total>0", "install", __LINE__, archive, 1);
    STRING name;
    std::uint64_t done = unzipper.GetFirst(name);
    const std::string& target = state.targetFolder;
    while (name.NotNull() && name.Length() > 0) {
        const std::string entry = name.CStr();
        // Each entry is tried until Touch and Extract both succeed or the user declines; declining
        // returns false with the transaction still open for the caller to roll back.
        for (;;) {
            // The transaction refuses a name it can't restore; that is a failed entry like any other.
            if (transaction.Touch(entry) && unzipper.Extract(entry.c_str(), target.c_str()) == 1) break;
            const std::string question =
                ReplaceVariable(ReplaceVariable(SetupString(IDS_EXTRACT_FAILED), "$FILE", entry.c_str()),
                                "$PROGRAM", state.Text("AppName").c_str())
                    .CStr();
            LOGIT("SETUP::ActualCopy %s failed to extract\n", entry.c_str());
            if (!ui.AskRetry(question)) return false;
        }
        if (showProgress) ui.Progress(ProgressPercent(done, total));
        if (EndsWithDummy(entry)) {
            // The archive's write test: never kept, never recorded.
            std::string norm;
            if (platform::NormaliseName(entry, norm) == platform::NameCheck::Ok) {
                auto base = platform::SafeFolder::Open(target);
                if (base) base->Remove(norm, false);
            }
        } else {
            // installed is a '|'-separated list, e.g. "a.exe|lib/b.dll"; the first name gets no
            // separator.
            if (!installed.empty()) installed += "|";
            installed += entry;
        }
        done += unzipper.GetNext(name);
    }
    return true;
}

}  // namespace

// For example, done 3 and total 8 give 300 / 8 = 37, rounded down.
int ProgressPercent(std::uint64_t done, std::uint64_t total) {
    if (total == 0) return 100;
    if (done >= total) return 100;
    // done < total, so the quotient is below 100; the product needs more than 64 bits.
    return static_cast<int>(static_cast<unsigned __int128>(done) * 100 / total);
}

bool RunCopyStep(InstallState& state, CopyUi& ui, void* wizard, void* progress) {
    ui.Status(SetupString(IDS_COPY_RUNNING).CStr());
    if (NEWSETUPHOOKFN hook = NewSetupHookFunction())
        hook(7, 0, static_cast<const char*>(wizard), static_cast<const char*>(progress), 0,
             reinterpret_cast<void*>(static_cast<std::intptr_t>(state.installMode)));
    const std::string& target = state.targetFolder;
    bool serviceStopped = false;
    // serviceStopped records that this step stopped the service, so both the failure and the
    // success path restart it.
    if (ServiceCall(target, "/STOP")) {
        LOGIT("SETUP::ActualCopy Application Service was stopped\n");
        serviceStopped = true;
    }
    STRING ask = state.description["AskOverwrite"];
    STRING protect = state.description["ProtectedFiles"];
    // Missing keys become empty strings for setup.fil; custom.fil is given "<NULL>" for both
    // instead.
    if (ask.IsNull()) ask = STRING("");
    if (protect.IsNull()) protect = STRING("");

    CopyTransaction transaction;
    bool ok = transaction.Begin(target);
    if (!ok) LOGIT("SETUP::ActualCopy cannot prepare %s\n", target.c_str());
    std::string installed;
    // Begin is repeated while it fails and the user retries; declining leaves ok false and leads
    // to the rollback below.
    while (!ok) {
        if (!ui.AskRetry(
                ReplaceVariable(ReplaceVariable(SetupString(IDS_EXTRACT_FAILED), "$FILE", target.c_str()),
                                "$PROGRAM", state.Text("AppName").c_str())
                    .CStr()))
            break;
        ok = transaction.Begin(target);
    }
    if (ok) ok = ExtractArchive(state, ui, transaction, "setup.fil", ask, protect, true, installed);
    // custom.fil is optional and extracted without progress; its names join the same installed
    // list.
    if (ok && OSYS::FileExists("custom.fil"))
        ok = ExtractArchive(state, ui, transaction, "custom.fil", STRING("<NULL>"), STRING("<NULL>"), false,
                            installed);
    if (ok) {
        for (const DescriptionPath& file : PathList(state.description["CopyToDest"])) {
            // An unsafe path is logged and skipped: it is neither copied nor recorded.
            if (!file.Safe()) {
                LOGIT("SETUP::CopyToDest %s refused: it leads outside\n", file.text.c_str());
                continue;
            }
            for (;;) {
                // Both folders are opened again on every attempt, so a retry starts from fresh
                // handles.
                auto from = platform::SafeFolder::Open(".");
                auto to = platform::SafeFolder::Open(target);
                const std::size_t slash = file.checked.rfind('/');
                if (to && slash != std::string::npos) to->MakeFolders(file.checked.substr(0, slash));
                // The old file keeps its bytes under the aside name only if the copy makes a new
                // file instead of writing into the old one.
                if (from && to && transaction.Touch(file.checked) &&
                    to->Remove(file.checked, false) != platform::Beneath::Unsafe &&
                    to->CopyFrom(*from, file.checked, false) == platform::Beneath::Ok)
                    break;
                // A missing source is no reason to stop; a full disk is, unless the user retries.
                platform::EntryState source;
                // When the source can't be examined or isn't a regular file, the attempt ends
                // without a question and without failing the step.
                if (!from || from->Examine(file.checked, source) != platform::Beneath::Ok ||
                    source.type != platform::EntryType::File)
                    break;
                // Only a regular source that failed to copy prompts; declining sets ok false, and
                // the outer loop stops at the next check.
                if (!ui.AskRetry(ReplaceVariable(ReplaceVariable(SetupString(IDS_EXTRACT_FAILED), "$FILE",
                                                                 file.text.c_str()),
                                                 "$PROGRAM", state.Text("AppName").c_str())
                                     .CStr())) {
                    ok = false;
                    break;
                }
            }
            if (!ok) break;
            installed += "|" + file.text;
        }
    }
    // A failed Commit truncates the cut mark and keeps the journal open, so a retry writes a whole
    // mark; declining sets ok false.
    while (ok && !transaction.Commit()) {
        ok = ui.AskRetry(
            ReplaceVariable(ReplaceVariable(SetupString(IDS_EXTRACT_FAILED), "$FILE", kJournalName),
                            "$PROGRAM", state.Text("AppName").c_str())
                .CStr());
    }
    // Rollback returns the target folder to its earlier state; nothing is registered or recorded,
    // and the service is restarted only if this step stopped it.
    if (!ok) {
        transaction.Rollback();
        LOGIT("SETUP::ActualCopy abandoned: the target folder is as it was\n");
        if (serviceStopped && ServiceCall(target, "/START"))
            LOGIT("SETUP::ActualCopy Application Service was restarted\n");
        return false;
    }
    // RegisterFileTypes must run before WriteUninstallRecord because its result is written into
    // the record.
    const std::string rootClasses = RegisterFileTypes(state);
    ui.Progress(100);
    WriteUninstallRecord(state, installed, rootClasses);
    if (SETUPHOOKFN hook = SetupHookFunction()) hook(8, target.c_str());
    if (NEWSETUPHOOKFN hook = NewSetupHookFunction())
        hook(8, 0, static_cast<const char*>(wizard), static_cast<const char*>(progress), 0, nullptr);
    // The copy has written into the target folder, so the service program is checked for again
    // before the restart.
    if (serviceStopped && OSYS::FileExists(ServicePath(target).c_str())) {
        ServiceCall(target, "/START");
        LOGIT("SETUP::ActualCopy Application Service was restarted\n");
    }
    // copyCompleted is set only on this success path.
    state.copyCompleted = true;
    return true;
}

}  // namespace setup
