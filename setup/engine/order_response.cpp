// The order form's answers from a response file: its pages get the values of the file's keys
// typed and clicked as a person would, and every box, file question and send dialog it shows is
// answered from here (an automation session makes them wait for it). A question the file does not
// answer ends the run with exit code 3 and a message naming it.
#include <strings.h>

#include <chrono>
#include <vector>

#include "platform/winsys/automation.h"
#include "platform/winsys/winsys.h"
#include "setup/engine/description.h"
#include "setup/engine/order_form.h"
#include "setup/engine/response_file.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/logit.h"

namespace setup {

namespace aut = winsys::automation;

namespace {

// Passed to the automation session as its wait, in milliseconds.
constexpr int kActionTimeoutMs = 10000;

// Ignores case, so "Yes", "MAIL" and "save" all match.
bool Is(const std::string& value, const char* word) {
    return strcasecmp(value.c_str(), word) == 0;
}

// The wait between polls in DeliverOrder; 20 quiet polls take at least 100 ms.
void Pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// The non-empty fields of a "|" list.
std::vector<std::string> Fields(const std::string& list) {
    // Empty fields are dropped: "yes||no|" gives "yes" and "no".
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = list.find('|', start);
        const std::string field =
            list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (!field.empty()) fields.push_back(field);
        if (bar == std::string::npos) return fields;
        start = bar + 1;
    }
}

BOOL CollectShown(HWND hwnd, LPARAM data) {
    // Callback for EnumWindows; it returns TRUE so that enumeration goes on.
    if (IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(data)->push_back(hwnd);
    return TRUE;
}

// The visible top-level windows besides the wizard itself.
std::vector<HWND> OthersShown(HWND frame) {
    std::vector<HWND> shown;
    EnumWindows(CollectShown, reinterpret_cast<LPARAM>(&shown));
    // std::erase removes the frame wherever it appears in the list.
    std::erase(shown, frame);
    return shown;
}

// A message box: its text control and an OK or Yes button.
bool IsMessageBox(HWND window) {
    return GetDlgItem(window, winsys::kMessageBoxTextId) &&
           (GetDlgItem(window, IDOK) || GetDlgItem(window, IDYES));
}

}  // namespace

void ResponseDriver::AnswerOrderForm(const std::string& cancelQuestion) {
    order_ = true;
    cancelQuestion_ = cancelQuestion;
    // One field of RuleAnswer is used up for each rule question, in order.
    ruleAnswers_ = Fields(Value("RuleAnswer"));
    winsys::SetUnansweredPolicy(winsys::UnansweredPolicy::Exit);
    // While the session lives every question waits for this driver instead of answering itself.
    session_ = std::make_shared<aut::Session>(kActionTimeoutMs);
}

void ResponseDriver::AnswerClosingBoxes(const std::string& title) {
    // Any box whose text matches the title gets OK clicked.
    aut::AddScriptedAnswer({aut::Match::Text(title), {aut::Action::ClickOn({aut::Match::Id(IDOK)})}, true});
}

bool ResponseDriver::AnswerOrderWindow(HWND frame) {
    // While the window answered last is still shown, nothing else is answered, so one window never
    // gets two answers.
    if (answered_ && IsWindow(answered_) && IsWindowVisible(answered_)) return false;
    answered_ = nullptr;
    const std::vector<HWND> shown = OthersShown(frame);
    // A box first: it may belong to any of the others.
    for (HWND window : shown) {
        if (!IsMessageBox(window)) continue;
        answered_ = window;
        AnswerOrderBox(window);
        return true;
    }
    for (HWND window : shown) {
        // A file dialog is known by its file-name edit and OK; without SaveAs the run ends through
        // Unanswered.
        if (GetDlgItem(window, winsys::kFileNameEditId) && GetDlgItem(window, IDOK)) {
            const std::string path = Value("SaveAs");
            if (path.empty())
                Unanswered("the order is to be saved; SaveAs in the response file names the file");
            answered_ = window;
            LOGIT("SETUP::Response saving as %s\n", path.c_str());
            aut::TypeText(GetDlgItem(window, winsys::kFileNameEditId), path);
            aut::Click(GetDlgItem(window, IDOK));
            return true;
        }
        // A send dialog gets Send clicked once. On a later poll, once the window is enabled again
        // and its close button is too, it is closed.
        if (HWND send = GetDlgItem(window, IDC_MAIL_SEND)) {
            // A disabled send window is left for a later poll.
            if (!IsWindowEnabled(window)) return false;
            if (mailSent_ != window) {
                mailSent_ = window;
                LOGIT("SETUP::Response sending the mail\n");
                aut::Click(send);
                return true;
            }
            HWND close = GetDlgItem(window, IDCANCEL);
            if (!aut::Enabled(close)) return false;
            answered_ = window;
            aut::Click(close);
            return true;
        }
    }
    return false;
}

void ResponseDriver::AnswerOrderBox(HWND box) {
    const std::string title = aut::Text(box);
    const std::string text = aut::Text(GetDlgItem(box, winsys::kMessageBoxTextId));
    int button = IDOK;
    if (GetDlgItem(box, IDYES)) {
        std::string answer;
        if (text.find("Condition:") != std::string::npos) {
            // An assertion report (a damaged line of an order file): the form goes on with what
            // it has, as it does for a person who answers Yes; assert.log keeps the report.
            answer = "yes";
        } else if (text == cancelQuestion_) {
            answer = Value("CancelAnswer");
            if (answer.empty()) Unanswered("the cancel question needs CancelAnswer in the response file");
        } else {
            // Rule answers are taken from the front; running out ends the run and names the
            // question.
            if (ruleAnswers_.empty())
                Unanswered("\"" + text + "\" needs an answer in RuleAnswer of the response file");
            answer = ruleAnswers_.front();
            ruleAnswers_.erase(ruleAnswers_.begin());
        }
        // Any answer other than "yes", in any case, clicks No.
        button = Is(answer, "yes") ? IDYES : IDNO;
    }
    LOGIT("SETUP::Response box \"%s\": %s -> %s\n", title.c_str(), text.c_str(),
          button == IDYES  ? "Yes"
          : button == IDNO ? "No"
                           : "OK");
    const aut::Outcome done = aut::Click(GetDlgItem(box, button));
    if (!done) LOGIT("SETUP::Response %s\n", done.message.c_str());
}

void ResponseDriver::TypeSetting(HWND page, int id, const char* key) {
    // A key that the response file lacks leaves the field as the form filled it.
    if (!answers_.CheckKey(key)) return;
    HWND field = GetDlgItem(page, id);
    if (!aut::Visible(field) || !aut::Enabled(field)) {
        LOGIT("SETUP::Response %s is not asked for on this page\n", key);
        return;
    }
    const std::string value = Value(key);
    aut::TypeText(field, value);
    // An empty value clears the field with Delete.
    if (value.empty()) aut::PressKey(field, VK_DELETE);
}

void ResponseDriver::DeliverOrder(SETUPDIALOGBOX& wizard, HWND page) {
    HWND frame = wizard.Frame();
    HWND next = GetDlgItem(frame, IDC_NEXT);
    // Every listed way is tried in turn, even after an earlier one has worked.
    for (const std::string& way : Fields(Value("Deliver"))) {
        const int id = Is(way, "mail")    ? IDC_ORDER_MAIL
                       : Is(way, "save")  ? IDC_ORDER_SAVE
                       : Is(way, "print") ? IDC_ORDER_PRINT
                                          : 0;
        if (id == 0) Unanswered("Deliver=" + way + " is none of mail, save and print");
        LOGIT("SETUP::Response delivering by %s\n", way.c_str());
        aut::Click(GetDlgItem(page, id));
        // Until the way has run its course: its windows answered and none left.
        int quiet = 0;
        // Polls until 20 polls in a row found no window to answer and none shown, or until stop_
        // is set.
        while (!stop_ && quiet < 20) {
            if (AnswerOrderWindow(frame) || !OthersShown(frame).empty()) {
                quiet = 0;
            } else {
                ++quiet;
            }
            Pause();
        }
    }
    // If the run has stopped or the wizard has already left the page, Next is not clicked.
    if (stop_ || wizard.Page() != page) return;
    // Next is enabled only after Delivered ran for at least one way.
    if (!aut::Enabled(next))
        Unanswered("the order was not delivered: Deliver in the response file names no way that worked");
    aut::Click(next);
}

void ResponseDriver::AnswerOrderPage(SETUPDIALOGBOX& wizard, int step, HWND page) {
    HWND frame = wizard.Frame();
    switch (step) {
        case 2: {
            const std::string chosen = Value("Distributor");
            if (chosen.empty()) break;
            HWND list = GetDlgItem(page, IDC_LIST);
            // A value made only of digits selects by number, and anything else selects by text.
            const aut::Outcome done = chosen.find_first_not_of("0123456789") == std::string::npos
                                          ? aut::Select(list, LeadingNumber(chosen.c_str()))
                                          : aut::Select(list, chosen);
            if (!done) Unanswered("Distributor=" + chosen + " is not in the list: " + done.message);
            break;
        }
        case 4:
            for (int i = 0; i < kOrderProducts; ++i)
                TypeSetting(page, IDC_ORDER_AMOUNT0 + i, ("Amt" + std::to_string(i)).c_str());
            break;
        case 5:
            TypeSetting(page, IDC_ORDER_ENTRY1, "UserLicense");
            break;
        case 6: {
            const char* keys[] = {"UserName",    "UserAddress1", "UserAddress2", "UserCity",
                                  "UserCountry", "UserPhone",    "UserFax",      "UserEmail"};
            // The eight field ids are taken as consecutive from IDC_ORDER_NAME, in the order of
            // keys.
            for (int i = 0; i < 8; ++i) TypeSetting(page, IDC_ORDER_NAME + i, keys[i]);
            break;
        }
        case 7: {
            const std::string method = Value("UserPayMethod");
            if (!method.empty()) {
                // The radio is found by its offset from IDC_ORDER_PAY0; a hidden one, such as
                // method 4 when the distributor has no BankEinzug, is refused.
                HWND radio = GetDlgItem(page, IDC_ORDER_PAY0 + LeadingNumber(method.c_str()));
                if (!radio || !aut::Visible(radio))
                    Unanswered("UserPayMethod=" + method + " is not offered by this distributor");
                aut::SetCheck(radio, BST_CHECKED);
            }
            TypeSetting(page, IDC_ORDER_CARD, "UserPayCreditcard");
            TypeSetting(page, IDC_ORDER_EXPIRY, "UserPayExp");
            TypeSetting(page, IDC_ORDER_ACCOUNT, "UserPayAccount");
            TypeSetting(page, IDC_ORDER_BANK, "UserPayBank");
            break;
        }
        case 8:
            TypeSetting(page, IDC_ORDER_FIELD, "UserComment");
            break;
        case 10:
            // DeliverOrder clicks Next itself, and only after a way has worked.
            DeliverOrder(wizard, page);
            return;
        case 11:
            // The end page is left with Cancel.
            aut::Click(GetDlgItem(frame, IDCANCEL));
            return;
        default:
            break;
    }
    // Next is clicked only if this page is still shown and the run has not stopped; a Yes to a
    // rule keeps the products page.
    if (wizard.Page() == page && !stop_) aut::Click(GetDlgItem(frame, IDC_NEXT));
}

}  // namespace setup
