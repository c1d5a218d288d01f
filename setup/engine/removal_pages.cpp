/*
 * Runs the three removal wizard pages (feedback, the remove-all choice and the removal itself)
 * over one RemovalRun. SetRemovalPagesState must store that run before any page or RecordValue
 * runs, since they all dereference it. BuildRemovalSteps lists the pages under the step numbers
 * 11, 12 and 7 that the response driver answers. RemovingPage runs RemoveInstalled on a worker
 * thread while the wizard keeps serving messages, and the worker moves the bar through the shared
 * progressBar handle. BuildFeedbackMail splits the record's mail value and keeps control
 * characters out of the header fields.
 */
#include "setup/engine/removal_pages.h"

#include <strings.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/winsys/winsys.h"
#include "setup/engine/description.h"
#include "setup/engine/install_state.h"
#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/resources/setup_ids.h"
#include "setup/services/email.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/os/registry.h"
#include "vostel/ui/datadialog_items.h"

namespace setup {

namespace {

// The maker's own feedback address and server, for records without UninstallEmail.
constexpr const char* kDefaultFeedback = "feedback@halvo.example;mail.halvo.example";

// Null until SetRemovalPagesState; every page assumes it is set.
RemovalRun* removalRun = nullptr;
// Atomic because the UI thread stores it and Progress reads it on the worker thread; it is cleared
// only after the worker has joined.
std::atomic<HWND> progressBar{nullptr};

// Reads the record again at each call. A missing key, missing value or empty value all give the
// fallback.
std::string RecordValue(const char* name, const char* fallback) {
    REGISTRY record(HKEY_LOCAL_MACHINE, kUninstallKey, removalRun->record.key.c_str(), REGISTRY_READ);
    const STRING value = record.hkApp ? STRING(record.Read(name)) : STRING();
    return value.IsNull() || value.Length() == 0 ? std::string(fallback) : std::string(value.CStr());
}

// The Send button: the note goes to the mail dialog; the result marks it sent.
STRING SendFeedback(void* frame, HWND page, const STRING& sent) {
    // An empty note or a mail that cannot be built returns sent unchanged, so feedbackSent keeps
    // its value. Otherwise "1" is returned once the mail dialog has been shown, whatever came of
    // it.
    const std::string note = GetWindowTextString(GetDlgItem(page, IDC_TEXT2));
    FeedbackMail mail;
    if (note.empty() ||
        !BuildFeedbackMail(RecordValue("UninstallEmail", kDefaultFeedback), removalRun->record.productName,
                           RecordValue("Version", "0.00"), note, mail))
        return sent;
    LOGIT("SETUP::Feedback to %s via %s: %s\n", mail.recipient.c_str(), mail.server.c_str(),
          mail.subject.c_str());
    EMAIL message(mail.sender.c_str(), mail.recipient.c_str(), mail.subject.c_str(), mail.body.c_str(),
                  mail.server.c_str());
    std::string caption = SetupString(IDS_FEEDBACK_MAIL_TITLE).CStr();
    // find gives npos when there is no '|', and the min then keeps the whole caption.
    caption.resize(std::min(caption.size(), caption.find('|')));
    message.Dialog(IDD_MAIL, caption.c_str(), static_cast<HWND>(frame));
    return STRING("1");
}

int FeedbackPage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    RemovalRun& run = *removalRun;
    if (HANDLE icon = LoadImage(nullptr, MAKEINTRESOURCE(2), IMAGE_ICON, 0, 0, 0))
        SendMessage(GetDlgItem(wizard.Frame(), IDC_HEADER_ICON), STM_SETIMAGE, IMAGE_ICON,
                    reinterpret_cast<LPARAM>(icon));
    // The note is bound to feedbackText with room for 1024 characters, and Send to SendFeedback.
    page.AddItem(new ENTRYDATADIALOGITEM(IDC_TEXT2, run.feedbackText, 1024));
    page.AddItem(new PUSHDATADIALOGITEM(IDC_SEND, run.feedbackSent, SendFeedback, wizard.Frame()));
    // Send only while there is a note.
    page.AutoDisable(IDC_SEND, IDC_TEXT2, DATADIALOG::IfNotSet);
    return wizard.PageLoop(page);
}

// The desktop's manager of handheld devices: an installation in its folder went onto a device.
bool OnHandheldDevice(const std::string& folder, std::string& manager) {
    // The manager's path comes from the default value of its App Paths key. Its folder keeps the
    // trailing slash: "/opt/mgr/app.exe" gives "/opt/mgr/". Then "/opt/mgr/dev" matches, while
    // "/opt/mgrx" and "/opt/mgr/" itself do not. A manager at "/" or with no slash counts as none.
    REGISTRY appPath(HKEY_LOCAL_MACHINE,
                     "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\CEAppMgr.exe", nullptr,
                     REGISTRY_READ);
    const STRING value = appPath.hkApp ? STRING(appPath.Read("")) : STRING();
    if (value.IsNull() || value.Length() == 0) return false;
    manager = value.CStr();
    const std::size_t slash = manager.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    // Beneath the manager's own folder, not merely sharing the start of its name.
    const std::string managerFolder = manager.substr(0, slash + 1);
    return folder.size() > managerFolder.size() &&
           strncasecmp(folder.c_str(), managerFolder.c_str(), managerFolder.size()) == 0;
}

int ChoicePage(SETUPDIALOGBOX& wizard, DATADIALOG& page) {
    RemovalRun& run = *removalRun;
    // Reset on each visit, so a choice from an earlier visit is not kept.
    run.removeAll = "0";
    std::string manager;
    // An installation of the device manager skips the page. The manager is started and remove-all
    // is set without the warning question.
    if (OnHandheldDevice(run.record.folder, manager)) {
        LOGIT("SETUP::Remove %s lies with the device manager %s\n", run.record.folder.c_str(),
              manager.c_str());
        OSYS::StartProgram(manager.c_str(), nullptr, nullptr, SetupString(IDS_REMOVE_TITLE).CStr(), 1);
        run.removeAll = "1";
        return IDC_NEXT;
    }
    page.AddItem(new RADIODATADIALOGITEM(IDC_RADIO1, run.removeAll, 0));
    page.AddItem(new RADIODATADIALOGITEM(IDC_RADIO2, run.removeAll, 1));
    for (;;) {
        const int result = wizard.PageLoop(page);
        // Back, Cancel, Next with "keep", or a remove-all already confirmed leave at once.
        // Otherwise the warning is asked, and No shows the page again.
        if (result != IDC_NEXT || !run.RemoveAll() || run.removeAllConfirmed) return result;
        STRING question = SetupString(IDS_REMOVE_ALL_WARNING1);
        question << SetupString(IDS_REMOVE_ALL_WARNING2).CStr();
        question = ReplaceVariable(question, "$PROGRAM", run.record.productName.c_str());
        question = ReplaceVariable(question, "$DIR", run.record.folder.c_str());
        if (YesNoMsgBox(run.title.c_str(), question.CStr())) return result;
    }
}

// Called on the worker thread; SendMessage to a window of the UI thread waits until that thread
// serves it.
void Progress(int percent) {
    SendMessage(progressBar.load(), PBM_SETPOS, percent, 0);
}

int RemovingPage(SETUPDIALOGBOX& wizard, DATADIALOG& dialog) {
    HWND page = dialog.hWnd;
    HWND frame = wizard.Frame();
    progressBar.store(StartWorkerPage(frame, page));

    RemovalRun& run = *removalRun;
    std::atomic<bool> finished{false};
    // run, wizard and finished are captured by reference and stay alive because this function
    // joins the thread before it returns.
    std::thread remover([&run, &wizard, &finished, frame, page] {
        RemoveInstalled(run.record, run.RemoveAll(), Progress);
        wizard.SetTitle(SetupString(IDS_REMOVED_TITLE).CStr());
        wizard.SetSubtitle("");
        if (run.RemoveAll()) {
            ShowWindow(GetDlgItem(page, IDC_EDIT), SW_HIDE);
            SetWindowText(GetDlgItem(page, IDC_TEXT2), SetupString(IDS_REMOVED_ALL_TEXT).CStr());
            ShowWindow(GetDlgItem(page, IDC_TEXT2), SW_SHOW);
        }
        // When done, Cancel gets the focus and Back and Cancel are enabled. finished is stored
        // before the WM_NULL post, which wakes the UI thread to see it.
        PostMessage(frame, WM_SETUP_FOCUS, IDCANCEL, 0);
        EnableWindow(GetDlgItem(frame, IDC_BACK), TRUE);
        EnableWindow(GetDlgItem(frame, IDCANCEL), TRUE);
        finished.store(true);
        PostMessage(frame, WM_NULL, 0, 0);
    });
    // PageLoop can return while the worker still runs. ServeUntilWorkerDone keeps messages flowing
    // until finished, so the worker's SendMessage calls cannot block the join.
    const int result = wizard.PageLoop(dialog);
    ServeUntilWorkerDone(frame, finished);
    remover.join();
    progressBar.store(nullptr);
    return result;
}

// Bytes below 0x20 and DEL become spaces: a product name with "\r\n" inside cannot start a new
// header line.
std::string HeaderSafe(std::string text) {
    for (char& c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    return text;
}

}  // namespace

void SetRemovalPagesState(RemovalRun* run) {
    removalRun = run;
}

void BuildRemovalSteps(SETUPSTEP (&steps)[kRemovalSteps]) {
    // These step numbers are the ones the response driver's AnswerPage switches on.
    steps[0] = {11, IDS_FEEDBACK_TITLE, IDS_FEEDBACK_SUBTITLE, IDD_FEEDBACK, 0, FeedbackPage, 0};
    steps[1] = {12, IDS_CHOICE_TITLE, IDS_CHOICE_SUBTITLE, IDD_REMOVE_CHOICE, 0, ChoicePage, 0};
    steps[2] = {7, IDS_REMOVING_TITLE, IDS_REMOVING_SUBTITLE, IDD_REMOVING, 0, RemovingPage, 0};
    steps[3] = SETUPSTEP{kStepEnd, 0, 0, 0, 0, nullptr, 0};
}

bool BuildFeedbackMail(const std::string& uninstallEmail, const std::string& product,
                       const std::string& version, const std::string& body, FeedbackMail& mail) {
    // For a value "R;S;T", the recipient is R and the server is S; anything after the second ';'
    // is dropped. With no ';' the server is empty and the result false. R must contain '@' and S a
    // '.'. The sender uses the part of R after '@'. The body is not filtered.
    const std::size_t semicolon = uninstallEmail.find(';');
    mail.recipient = HeaderSafe(uninstallEmail.substr(0, semicolon));
    std::string server =
        semicolon == std::string::npos ? std::string() : uninstallEmail.substr(semicolon + 1);
    server = HeaderSafe(server.substr(0, server.find(';')));
    const std::size_t at = mail.recipient.find('@');
    if (at == std::string::npos || server.empty() || server.find('.') == std::string::npos) return false;
    mail.server = server;
    mail.sender = "anonymous@" + mail.recipient.substr(at + 1);
    mail.subject = HeaderSafe(product + " V" + version + " uninstall");
    mail.body = body;
    return true;
}

}  // namespace setup
