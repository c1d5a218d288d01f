/*
 * Drives the setup wizard unattended from a response file. Load reads the answers, and Start marks
 * the wizard driven and runs Drive on its own thread. Drive watches the page serial and answers
 * each new page by setting its controls and clicking Next through the automation layer. Message
 * boxes get scripted rules, either registered up front by ScriptBoxes or per question by
 * ScriptAnswerFor through the running driver. A page the file cannot answer ends the process
 * through Unanswered. Stop, called on the UI thread, serves messages until the drive thread
 * returns, then joins it and clears the running driver.
 */
#include "setup/engine/response_file.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "platform/winsys/automation.h"
#include "platform/winsys/winsys.h"
#include "setup/engine/description.h"
#include "setup/engine/language_library.h"
#include "setup/engine/setup_state.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/logit.h"

namespace setup {

namespace aut = winsys::automation;

namespace {

// Ignores case, so "Yes", "YES" and "yes" all match "yes".
bool Is(const std::string& value, const char* word) {
    return strcasecmp(value.c_str(), word) == 0;
}

// The 5 ms poll interval of every wait loop below.
void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// Set by Start and cleared by Stop; ScriptAnswerFor does nothing while it is null.
std::atomic<ResponseDriver*> running{nullptr};

}  // namespace

// Only "yes" or "no", in any case, registers a rule that clicks the matching button of a box
// matched by title; any other value registers nothing.
void ScriptAnswerFor(const char* key, const std::string& title) {
    ResponseDriver* driver = running.load();
    if (!driver) return;
    const std::string answer = driver->Value(key);
    if (!Is(answer, "yes") && !Is(answer, "no")) return;
    aut::AddScriptedAnswer({aut::Match::Text(title),
                            {aut::Action::ClickOn({aut::Match::Id(Is(answer, "yes") ? IDYES : IDNO)})},
                            false});
}

// Example: "answers.txt" becomes Startup().startDir + "/answers.txt"; an absolute path is used as
// given.
bool ResponseDriver::Load(std::string path, std::string& why) {
    // setup works in its own folder: a relative name means the folder it was started in.
    if (!path.empty() && path[0] != '/') path = Startup().startDir + "/" + path;
    if (!LoadDescription(answers_, path.c_str())) {
        why = "the response file " + path + " cannot be read";
        return false;
    }
    return true;
}

// A key absent from the file reads as the empty string.
std::string ResponseDriver::Value(const char* key) {
    return DescriptionText(answers_, key, "").CStr();
}

void ResponseDriver::Unanswered(const std::string& what) {
    winsys::SetUnansweredPolicy(winsys::UnansweredPolicy::Exit);
    // order_ chooses which run is named in the report.
    winsys::NobodyToAnswer("response file", order_ ? "unattended order form" : "unattended installation",
                           what, "");
    std::_Exit(winsys::kUnansweredExitCode);  // NobodyToAnswer ends the process under Exit; never here
}

// Every box matched by titleInfo gets OK. The cancel question gets Yes or No only when
// CancelAnswer says so, and the extraction question gets a rule only for RetryExtract "yes" or
// "no". Any other value registers nothing.
void ResponseDriver::ScriptBoxes(const std::string& caption, const std::string& titleQuestion,
                                 const std::string& titleInfo) {
    winsys::SetUnansweredPolicy(winsys::UnansweredPolicy::Exit);
    aut::AddScriptedAnswer(
        {aut::Match::Text(titleInfo), {aut::Action::ClickOn({aut::Match::Id(IDOK)})}, true});
    const std::string cancel = Value("CancelAnswer");
    if (Is(cancel, "yes") || Is(cancel, "no")) {
        aut::AddScriptedAnswer({aut::Match::Text(caption),
                                {aut::Action::ClickOn({aut::Match::Id(Is(cancel, "yes") ? IDYES : IDNO)})},
                                true});
    }
    const std::string retry = Value("RetryExtract");
    if (Is(retry, "no")) {
        aut::AddScriptedAnswer(
            {aut::Match::Text(titleQuestion), {aut::Action::ClickOn({aut::Match::Id(IDNO)})}, true});
    } else if (Is(retry, "yes")) {
        aut::AddScriptedAnswer(
            {aut::Match::Text(titleQuestion), {aut::Action::ClickOn({aut::Match::Id(IDYES)})}, false});
    }
}

// Only the exact text "1" means remove-all.
bool ResponseDriver::RemoveAllAnswered() {
    winsys::SetUnansweredPolicy(winsys::UnansweredPolicy::Exit);
    return Value("RemoveAll") == "1";
}

// driving_ is set before the thread starts, so a Stop called at once still waits for Drive instead
// of finding it false.
void ResponseDriver::Start(SETUPDIALOGBOX& wizard) {
    SETUPDIALOGBOX::SetDriven(true);
    running.store(this);
    stop_ = false;
    driving_ = true;
    thread_ = std::thread([this, &wizard] {
        Drive(wizard);
        driving_ = false;
    });
}

void ResponseDriver::Stop() {
    stop_ = true;
    // The driver may still wait for this thread to take its last click (the one that ended the
    // wizard or a box after it): serve it instead of waiting for each other.
    while (driving_.load()) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Only after the drive thread has ended are the session and the running driver cleared, so no
    // rule or lookup outlives it.
    if (thread_.joinable()) thread_.join();
    session_.reset();
    running.store(nullptr);
    SETUPDIALOGBOX::SetDriven(false);
}

void ResponseDriver::Drive(SETUPDIALOGBOX& wizard) {
    // seen starts at 0, so a serial of 0 is never answered, and each later serial is answered
    // once. A page still shown under the same serial gets no second answer.
    unsigned seen = 0;
    while (!stop_) {
        // On an order run, an order window found and answered restarts the loop before any page is
        // looked at.
        if (order_ && AnswerOrderWindow(wizard.Frame())) continue;
        const unsigned serial = wizard.PageSerial();
        HWND page = wizard.Page();
        if (serial == seen || !page || !wizard.InPageLoop()) {
            Pause();
            continue;
        }
        seen = serial;
        AnswerPage(wizard, wizard.CurrentStep(), page);
    }
}

// The feedback page: the note typed and sent through the mail dialog, whose questions are
// answered with OK; the dialog is closed once it is done, whatever the server said.
void ResponseDriver::SendFeedback(HWND page) {
    // Each step logs a failure and ends the send there. The note is typed and Send clicked, then
    // the mail dialog is found by its caption (cut at '|' as on the page) and its send button. Up
    // to two message boxes get OK, and the dialog's Cancel is clicked once enabled.
    aut::Session session(20000);
    auto logged = [](const aut::Outcome& outcome) {
        if (!outcome) LOGIT("SETUP::Response feedback: %s\n", outcome.message.c_str());
        return static_cast<bool>(outcome);
    };
    if (!logged(aut::TypeText(GetDlgItem(page, IDC_TEXT2), Value("Feedback")))) return;
    if (!logged(aut::Click(GetDlgItem(page, IDC_SEND)))) return;
    std::string caption = SetupString(IDS_FEEDBACK_MAIL_TITLE).CStr();
    caption.resize(std::min(caption.size(), caption.find('|')));
    const aut::Found send =
        aut::WaitForWindow({aut::Match::ClassText(WC_DIALOG, caption), aut::Match::Id(IDC_MAIL_SEND)});
    if (!send) {
        LOGIT("SETUP::Response feedback: %s\n", send.message.c_str());
        return;
    }
    HWND dialog = GetAncestor(send.hwnd, GA_ROOT);
    if (!logged(aut::Click(send.hwnd))) return;
    // "Please press OK when an Internet connection is available", then sent or failed.
    for (int box = 0; box < 2; ++box) {
        const aut::Found text =
            aut::WaitForWindow({aut::Match::Class(WC_DIALOG), aut::Match::Id(winsys::kMessageBoxTextId)});
        if (!text) break;
        HWND question = GetAncestor(text.hwnd, GA_ROOT);
        logged(aut::Click(GetDlgItem(question, IDOK)));
        logged(aut::WaitForClose(question));
    }
    HWND done = GetDlgItem(dialog, IDCANCEL);
    // At most 2000 pauses, about ten seconds, before Cancel is clicked anyway.
    for (int i = 0; i < 2000 && IsWindow(done) && !aut::Enabled(done); ++i) Pause();
    logged(aut::Click(done));
    logged(aut::WaitForClose(dialog));
}

// check logs a failure only while not stopping and while the wizard and this page still exist;
// after either ends, a failed click is expected and stays silent.
void ResponseDriver::AnswerPage(SETUPDIALOGBOX& wizard, int step, HWND page) {
    HWND frame = wizard.Frame();
    auto check = [&](const aut::Outcome& outcome) {
        if (!outcome && !stop_ && wizard.PageSerial() != 0 && IsWindow(page))
            LOGIT("SETUP::Response %s\n", outcome.message.c_str());
    };
    const std::string cancelAt = Value("CancelAt");
    // CancelAt is answered once, at the step given by its leading number: "4" cancels on the copy
    // page after waiting for Cancel to be enabled.
    if (!cancelled_ && !cancelAt.empty() && LeadingNumber(cancelAt.c_str()) == step) {
        cancelled_ = true;
        if (step == 4 && !order_) {
            // The copy page takes Cancel once the copy thread lets it.
            while (!stop_ && IsWindow(page) && !aut::Enabled(GetDlgItem(frame, IDCANCEL))) Pause();
        }
        check(aut::Click(GetDlgItem(frame, IDCANCEL)));
        return;
    }
    if (order_) {
        AnswerOrderPage(wizard, step, page);
        return;
    }
    switch (step) {
        case 1: {
            const std::string mode = Value("InstallMode");
            if (mode.empty()) break;
            // "same" picks IDC_RADIO2, "update" IDC_RADIO3, and any other text IDC_RADIO1; a
            // disabled choice ends the run.
            const int id = Is(mode, "same") ? IDC_RADIO2 : Is(mode, "update") ? IDC_RADIO3 : IDC_RADIO1;
            if (!aut::Enabled(GetDlgItem(page, id)))
                Unanswered("InstallMode=" + mode + " is not offered on the welcome page");
            check(aut::SetCheck(GetDlgItem(page, id), BST_CHECKED));
            break;
        }
        case 2:
            // Only the exact text "1" accepts; anything else ends the run.
            if (Value("AcceptLicence") != "1")
                Unanswered("the licence page needs AcceptLicence=1 in the response file");
            check(aut::SetCheck(GetDlgItem(page, IDC_CHECK), BST_CHECKED));
            break;
        case 3: {
            const std::string folder = Value("TargetFolder");
            // The folder is typed only when the edit box is enabled.
            if (!folder.empty() && aut::Enabled(GetDlgItem(page, IDC_EDIT)))
                check(aut::TypeText(GetDlgItem(page, IDC_EDIT), folder));
            break;
        }
        case 4: {
            // Wait for the copy thread: Next (done) or Back (abandoned) comes back.
            HWND next = GetDlgItem(frame, IDC_NEXT);
            HWND cancel = GetDlgItem(frame, IDCANCEL);
            // The copy thread enables Cancel last, once it is done.
            while (!stop_ && IsWindow(page) && wizard.Page() == page && !aut::Enabled(cancel)) Pause();
            if (stop_ || wizard.Page() != page) return;
            if (!aut::Enabled(next)) {
                if (Value("CancelAnswer").empty())
                    Unanswered("the copy was abandoned; CancelAnswer=Yes in the response file ends the run");
                check(aut::Click(GetDlgItem(frame, IDCANCEL)));
                return;
            }
            if (copyMovesOn_) return;
            break;
        }
        case 5: {
            const std::string menu = Value("StartMenu");
            if (!menu.empty()) {
                // "all" picks IDC_RADIO2, "none" IDC_RADIO3, and anything else IDC_RADIO1.
                const int id = Is(menu, "all") ? IDC_RADIO2 : Is(menu, "none") ? IDC_RADIO3 : IDC_RADIO1;
                if (!aut::Enabled(GetDlgItem(page, id))) Unanswered("StartMenu=" + menu + " is not offered");
                check(aut::SetCheck(GetDlgItem(page, id), BST_CHECKED));
            }
            const std::string desktop = Value("Desktop");
            HWND box = GetDlgItem(page, IDC_CHECK);
            // Set only when the box is shown. "1" checks it and any other non-empty value clears
            // it.
            if (!desktop.empty() && aut::Visible(box))
                check(aut::SetCheck(box, desktop == "1" ? BST_CHECKED : BST_UNCHECKED));
            break;
        }
        case 7:
            // The finish page, or the removal page once its thread is done.
            while (!stop_ && IsWindow(page) && wizard.Page() == page &&
                   !aut::Enabled(GetDlgItem(frame, IDCANCEL)))
                Pause();
            // The removal page's worker enables Cancel once it is done, so the click ends the
            // wizard only after removal.
            if (!stop_ && wizard.Page() == page) check(aut::Click(GetDlgItem(frame, IDCANCEL)));
            return;
        case 15:
        case 16: {
            // The terminal product's configuration pages: a choice of radio buttons 221-225.
            const std::string choice = Value(step == 16 ? "DefaultConfig" : "ConfigFolder");
            // Example: ConfigFolder=3 checks IDC_RADIO1 + 2. A number outside 1 to 5 or a disabled
            // radio ends the run.
            const int n = LeadingNumber(choice.c_str());
            if (!choice.empty()) {
                HWND radio = GetDlgItem(page, IDC_RADIO1 + n - 1);
                if (n < 1 || n > 5 || !aut::Enabled(radio))
                    Unanswered((step == 16 ? "DefaultConfig=" : "ConfigFolder=") + choice +
                               " is not offered");
                check(aut::SetCheck(radio, BST_CHECKED));
            }
            const std::string examples = Value("Examples");
            // Examples picks a list entry by its leading number, on step 16 only; ConfigFolderPath
            // is typed on step 15 only.
            if (step == 16 && !examples.empty())
                check(aut::Select(GetDlgItem(page, IDC_LIST), LeadingNumber(examples.c_str())));
            const std::string path = Value("ConfigFolderPath");
            if (step == 15 && !path.empty() && aut::Enabled(GetDlgItem(page, IDC_EDIT)))
                check(aut::TypeText(GetDlgItem(page, IDC_EDIT), path));
            break;
        }
        case 11:
            // With no Feedback text the page is passed with Next and nothing is sent.
            if (!Value("Feedback").empty()) SendFeedback(page);
            break;
        case 12:
            // Radio 1 is cleared before radio 2 is checked; any other value leaves the page's
            // default.
            if (Value("RemoveAll") == "1") {
                check(aut::SetCheck(GetDlgItem(page, IDC_RADIO1), BST_UNCHECKED));
                check(aut::SetCheck(GetDlgItem(page, IDC_RADIO2), BST_CHECKED));
            }
            break;
        // Every step that reaches the end of the switch gets Next clicked, but only while its page
        // is still current.
        default:
            break;
    }
    // A page moved on by itself (NoCopyComplete) needs no click.
    if (wizard.Page() == page && !stop_) check(aut::Click(GetDlgItem(frame, IDC_NEXT)));
}

}  // namespace setup
