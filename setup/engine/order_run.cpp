/*
 * Runs the order wizard once, from loading the order settings to saving them again, and returns
 * the setup exit code. It fills one OrderSession with the caption, the date, the price-list state
 * and the price-list page, then registers the session with SetOrderSession so the order pages can
 * reach it while the wizard runs. With a response file, the ResponseDriver is loaded before the
 * wizard exists, started on it and stopped afterwards, and it then answers the closing boxes. The
 * session is unregistered only after the wizard's scope has closed.
 */
#include "setup/engine/order_run.h"

#include <string>

#include "setup/engine/description.h"
#include "setup/engine/exit_codes.h"
#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/engine/order_pages.h"
#include "setup/engine/response_file.h"
#include "setup/engine/setup_dialog_box.h"
#include "setup/engine/setup_state.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/ui/helpfile.h"

namespace setup {

namespace {

// Where the maker lists the current prices, when "order.cfg" names no page of its own.
constexpr const char* kPriceListPage = "https://www.halvo.example/prices";

// Strips trailing blanks only, so "Order " becomes "Order"; leading and inner blanks stay.
std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Points the application help at the first field of AppHelp and uses the leading number of the
// second field as the main topic; an empty or "*" file leaves the help untouched.
void SetUpHelp(const ORDERFORM& form) {
    const std::string help = form.Value("AppHelp");
    const std::string file = OrderField(help, 0);
    if (file.empty() || file == "*") return;
    HELPFILE& appHelp = HALVOAPP::GetAppHelp();
    appHelp.SetFilename(file.c_str());
    appHelp.SetAppName(form.Value("AppName").c_str());
    appHelp.SetMainTopic(LeadingNumber(OrderField(help, 1).c_str()));
}

}  // namespace

int RunOrderFormSequence(const STRING& responseFile) {
    OrderSession s;
    s.languageSuffix = SetupString(IDS_LANGUAGE_SUFFIX);
    s.today = TodayText();
    s.form.LoadSettings(kOrderSettingsFile, s.languageSuffix);
    const std::string appName = s.form.Value("AppName");
    s.caption = std::string(SetupString(IDS_ORDER_CAPTION).CStr()) + appName;
    // The raw caption string joins appName directly, so any trailing blank it carries is the
    // separator; for message titles it is trimmed and exactly one blank is added instead.
    const std::string endTitle = Trimmed(SetupString(IDS_ORDER_CAPTION).CStr()) + " " + appName;
    s.expired = s.form.PriceListExpired(s.today);
    s.priceListUrl = s.form.Value("PriceListUrl");
    if (s.priceListUrl.empty()) s.priceListUrl = kPriceListPage;
    SetUpHelp(s.form);
    LOGIT("SETUP::Order %s %s%s\n", appName.c_str(), s.form.Value("AppVersion").c_str(),
          s.expired ? ", price list expired" : "");

    ResponseDriver driver;
    // A null or empty response file means an interactive run.
    const bool unattended = responseFile.NotNull() && responseFile.Length() > 0;
    if (unattended) {
        std::string why;
        // A response file that cannot be read ends the run before any wizard is shown, and the
        // settings are not saved.
        if (!driver.Load(responseFile.CStr(), why)) {
            ErrorMsgBox(endTitle.c_str(), why.c_str());
            return kExitFailed;
        }
        driver.AnswerOrderForm(SetupString(IDS_ORDER_CANCEL).CStr());
    }

    SETUPSTEP steps[kOrderSteps];
    BuildOrderSteps(steps);
    // Must come before the wizard runs its pages, and is cleared only after the wizard object is
    // destroyed at the end of the inner scope.
    SetOrderSession(&s);
    int completed = 0;
    {
        SETUPDIALOGBOX wizard(s.caption.c_str(), SetupString(IDS_ORDER_CANCEL).CStr(), -1);
        wizard.SetSubtitle(SetupString(IDS_ORDER_SUBTITLE).CStr());
        if (unattended) driver.Start(wizard);
        ShowOrderProblems(s);
        completed = wizard.Run(steps, kOrderLastStep);
        // Hidden before the closing boxes, so they do not appear over the finished wizard.
        ShowWindow(wizard.Frame(), SW_HIDE);
        if (unattended) {
            driver.Stop();
            // The closing boxes below all use endTitle, which is how the driver recognises them.
            driver.AnswerClosingBoxes(endTitle);
        }
        if (completed) {
            const STRING end =
                s.delivered ? ReplaceVariable(SetupString(IDS_ORDER_DELIVERED), "$PROGRAM", appName.c_str())
                            : SetupString(IDS_ORDER_NOT_DELIVERED);
            InfoMsgBox(endTitle.c_str(), end.CStr());
        }
        // Saved whether the wizard was finished or cancelled; a failed save shows an error but
        // does not change the exit code.
        if (!s.form.SaveSettings(kOrderSettingsFile)) {
            LOGIT("SETUP::Order %s could not be saved\n", kOrderSettingsFile);
            ErrorMsgBox(
                endTitle.c_str(),
                ReplaceVariable(SetupString(IDS_ORDER_NOT_SAVED), "$FILE", kOrderSettingsFile).CStr());
        }
    }
    SetOrderSession(nullptr);
    LOGIT("SETUP::Order %s\n", completed ? (s.delivered ? "delivered" : "finished") : "cancelled");
    return completed ? kExitOk : kExitCancelled;
}

}  // namespace setup
