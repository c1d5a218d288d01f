// "setup -order" as a process in a sandbox, its pages and questions answered by a response file
// through automation: the saved order byte for byte, the mail received by the loopback SMTP
// server and deciphered back to the same text, the printout read back from its PDF, what
// "order.cfg" keeps, and the edge cases of the form as a table.
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/resources.h"
#include "setup/engine/description.h"
#include "setup/engine/order_form.h"
#include "setup/engine/tests/order_mail_cipher.h"
#include "setup/engine/tests/setup_sandbox.h"
#include "setup/services/tests/loopback_smtp.h"
#include "testing/command_output.h"

namespace {

using namespace setup_sandbox;

const char* kSettings =
    "AppName=Tool\r\nAppVersion=1.0\r\nWelcomeMsg=Order Tool here.\r\nDistributor=shop.cfg;Tool Shop\r\n"
    "DefaultDistributor=shop.cfg\r\n";

std::string Shop(const std::string& mail, const std::string& extra = "") {
    return "Distributor=Tool Shop\r\nDistributor_0=\\r\\nMain Street 1\r\nCurrency=EUR\r\n"
           "DistributorEmail=" +
           mail +
           "\r\nDistributorBank=Example Bank\r\nBankEinzug=1\r\nProd0=Tool\r\nPrice0=10|5\r\nArtNo0=T-1\r\n"
           "Prod1=Box\r\nPrice1=20|8\r\n" +
           extra;
}

const char* kAnswers =
    "Amt0=1\r\nAmt1=2\r\nUserLicense=REF-7\r\nUserName=Ann Example\r\nUserAddress1=Elm Road 2\r\n"
    "UserCity=12345 Town\r\nUserCountry=Land\r\nUserPhone=0123\r\nUserEmail=ann@example.org\r\n"
    "UserPayMethod=0\r\nUserPayCreditcard=4111-1111-1111-1111\r\nUserPayExp=12/30\r\n";

class OrderRunTest : public SetupInstallTest {
protected:
    void SetUp() override {
        SetupInstallTest::SetUp();
        // Takes any hook library of this name out of the program folder, so these order runs go
        // without one.
        fs::remove(program_ + "/SETUPHOOK.so");
        // The run prints into this file, and the first test reads it back with pdftotext.
        Set("HALVO_PRINT_TO", Path("order.pdf"));
        // The English library is also loaded into the test process, so that ExpectedText and
        // Deciphered can read its strings; TearDown frees it.
        english_ = platform::LoadModule(SETUP_ENGLISH);
        ASSERT_NE(english_, nullptr);
    }
    void TearDown() override {
        platform::FreeModule(english_);
        SetupInstallTest::TearDown();
    }

    std::string Log() const { return Slurp(program_ + "/logit.log"); }
    // setup works in its own folder: "order.cfg" and the distributor files lie there.
    std::string Order(const std::string& name) const { return program_ + "/" + name; }

    // The order text the run should have made from what "order.cfg" kept, with the card data that
    // was typed (it is never kept) or else the defaults.
    std::string ExpectedText(bool cardTyped = true) const {
        // Copied into a local so the lambda captures the handle by value instead of this.
        HINSTANCE english = english_;
        // A string id that the library lacks yields an empty text rather than a failure.
        setup::ORDERFORM form([english](unsigned id) {
            return STRING(platform::LoadStringResource(english, id).value_or("").c_str());
        });
        // Reads what the run left in "order.cfg", so the expected text is built from the entries
        // as they were kept, not from the answers given.
        EXPECT_TRUE(form.LoadSettings(Order("order.cfg").c_str(), STRING(".eng")));
        // The card data is put back by hand because "order.cfg" never keeps it; with cardTyped
        // false the form's own defaults stand.
        if (cardTyped) {
            form.Settings["UserPayCreditcard"] = "4111-1111-1111-1111";
            form.Settings["UserPayExp"] = "12/30";
        }
        // Takes the default distributor, as a run with a single distributor does without showing
        // its page.
        EXPECT_TRUE(form.ChooseDistributor(form.DefaultDistributorIndex(), program_, STRING(".eng")));
        // Dated with TodayText, as the run dates the order it makes.
        return form.OrderText(setup::TodayText()).CStr();
    }

    // The text between the mail's cipher markers, deciphered with the English library's key.
    std::string Deciphered(const std::string& message) {
        // The key is the resource's bytes written as lowercase hex, two digits each: a byte of
        // value 10 becomes "0a".
        std::string key;
        char pair[3];
        // Read as unsigned char so that bytes above 127 still print as two digits; a missing
        // resource gives an empty key.
        for (unsigned char c : platform::LoadStringResource(english_, 3178).value_or("")) {
            std::snprintf(pair, sizeof pair, "%02x", c);
            key += pair;
        }
        // Path("") hands over the test's own folder.
        return ordertest::DecipheredOrderMail(message, key, Path(""));
    }

    HINSTANCE english_ = nullptr;
};

// One run delivers the same order three ways, and each way is compared with the text the form
// library builds from the kept settings.
TEST_F(OrderRunTest, SavedMailedAndPrintedOrderIsTheSameText) {
    // The server stores what it receives under "mailbox"; a port above zero means it is listening.
    loopback::Server server(Path("mailbox"), loopback::ServerOptions());
    ASSERT_GT(server.Port(), 0);
    Put(Order("order.cfg"), kSettings);
    // The mail entry is "address|destination": the first part is the envelope recipient, and the
    // second sends the run to this server.
    Put(Order("shop.cfg"), Shop("orders@example.net|" + server.Destination()));
    // Deliver lists all three ways, and SaveAs names the file that the save writes.
    Response(std::string(kAnswers) +
             "UserComment=Please hurry.\r\nDeliver=save|print|mail\r\nSaveAs=" + Path("saved.txt") + "\r\n");
    const RunResult run = Run({"-order"});
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err << Log();
    const std::string log = Log();

    // A single distributor: its page is skipped, its file loaded.
    EXPECT_HAS(log, "SETUP::Order distributor 0 shop.cfg: loaded (page skipped)");
    // Built after the run, because it depends on what the run kept in "order.cfg".
    const std::string expected = ExpectedText();
    EXPECT_HAS(expected, "  1x  Tool");
    EXPECT_HAS(expected, "  2x  Box");
    // The total the form computes for one Tool and two Box at the prices in Shop.
    EXPECT_HAS(expected, "EUR  58.00");
    EXPECT_HAS(expected, "4111-1111-1111-1111");
    EXPECT_HAS(expected, "Please hurry.\r\nAnn Example\r\n");

    // Saved unchanged, for the owner only.
    EXPECT_EQ(Slurp(Path("saved.txt")), expected);
    // Zero-initialised so the mode check does not read garbage when stat fails.
    struct stat st {};
    ASSERT_EQ(stat(Path("saved.txt").c_str(), &st), 0);
    // Only the owner's read and write bits may be set, since the file holds the card number.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_HAS(log, "The order has been saved.");
    EXPECT_HAS(log, "The file holds your card number in clear");

    // Printed: the PDF reads back.
    EXPECT_HAS(log, "The order has been printed.");
    // pdftotext is optional on the machine; without it the printout check is skipped.
    if (std::system("command -v pdftotext >/dev/null 2>&1") == 0) {
        const std::string back =
            testing_support::CommandOutput("pdftotext -layout '" + Path("order.pdf") + "' -");
        for (const char* part : {"Ann Example", "1x Tool", "2x Box", "58.00", "=> Ref: REF-7"})
            EXPECT_HAS(back, part);
    }

    // Mailed: enciphered, received, and deciphered to the same text.
    ASSERT_EQ(server.MessageCount(), 1);
    // The server numbers its messages from 1.
    const std::string message = server.Content(1);
    EXPECT_HAS(message, "Subject: Tool 1.0 Order");
    EXPECT_HAS(message, "order.skf");
    // The name does not appear in the raw message, which shows the body went out enciphered.
    EXPECT_LACKS(message, "Ann Example");
    // The envelope goes to the address part of the DistributorEmail entry, not to the destination
    // after "|".
    EXPECT_HAS(server.Envelope(1), "orders@example.net");
    EXPECT_EQ(Deciphered(message), expected);

    // The end: thanks, and the entries kept without the card data.
    EXPECT_HAS(log, "Thank you for ordering Tool.");
    // After the run "order.cfg" holds the answers as well as the original settings.
    const std::string kept = Slurp(Order("order.cfg"));
    for (const char* part : {"UserName=Ann Example", "Amt0=1", "Amt1=2", "UserLicense=REF-7",
                             "UserPayMethod=0", "DefaultDistributor=shop.cfg"})
        EXPECT_HAS(kept, part);
    // Neither the card number nor its expiry may be kept.
    EXPECT_LACKS(kept, "4111");
    EXPECT_LACKS(kept, "UserPayExp");
}

// Each row is one run of "-order" with its own files and answers, checked by exit code and by
// texts that must or must not appear.
TEST_F(OrderRunTest, EdgeCasesOfTheForm) {
    struct Case {
        const char* what;
        // An empty string here (and for shop) writes no file at all.
        std::string settings;  // "order.cfg"; empty: none
        std::string shop;
        std::string answers;
        int exitCode;
        std::vector<std::string> inLog;
        std::vector<std::string> notInLog;
    } cases[] = {
        {"two distributors: the list page, the second chosen",
         "AppName=Tool\r\nAppVersion=1.0\r\nDistributor=shop.cfg;Tool Shop|other.cfg;Other Shop\r\n",
         Shop("a@b.example|127.0.0.1:1"),
         "Distributor=Other Shop\r\nAmt0=1\r\nDeliver=save\r\nSaveAs=" + Path("o.txt") + "\r\n",
         setup::kExitOk,
         {"SETUP::Order distributor 1 other.cfg: loaded\r\n", "The order has been saved."},
         {"(page skipped)"}},
        {"a rule answered Yes keeps the products page, then No goes on",
         kSettings,
         Shop("a@b.example|h", "Rule1=X0\r\n"),
         "Amt0=1\r\nAmt1=1\r\nRuleAnswer=Yes|No\r\nDeliver=save\r\nSaveAs=" + Path("o.txt") + "\r\n",
         setup::kExitOk,
         {"Box cannot be ordered together with Tool.", "the products page stays to correct the order",
          "-> Yes", "-> No", "The order has been saved."},
         {}},
        {"an expired price list is told and its page opened; the delivery page says so",
         std::string(kSettings) + "Expire=2001-01-01\r\nPriceListUrl=https://prices.example/\r\n",
         Shop("a@b.example|h"),
         "Amt0=1\r\nDeliver=print\r\n",
         setup::kExitOk,
         {"price list expired", "\"Tool\": The price list of Tool has expired.",
          "SETUP::Order price list https://prices.example/", "The order has been printed."},
         {}},
        {"a bad distributor file: what is valid is loaded, the rest told",
         kSettings,
         "Currency=EUR\r\nProd0=Tool\r\nPrice0=ten|5\r\nProd1=Box\r\nPrice1=20|8\r\nRule1=X7|Q|T2024-13-"
         "01\r\n"
         "Prod2\r\nPrice2=3,5\r\n",
         "Amt1=1\r\nAmt2=2\r\nDeliver=save\r\nSaveAs=" + Path("o.txt") + "\r\n",
         setup::kExitOk,
         {"Condition: item.Find(\"=\")", "Price0=ten|5 is not a price", "the rule \"X7\" is not understood",
          "the rule \"Q\" is not understood", "the rule \"T2024-13-01\" is not understood",
          "The order has been saved."},
         {}},
        {"no order.cfg: told, and the form still runs",
         "",
         "",
         "Deliver=save\r\nSaveAs=" + Path("o.txt") + "\r\n",
         setup::kExitOk,
         {"The order settings \"order.cfg\" could not be read", "No distributor is named",
          "The order has been saved."},
         {}},
        {"cancelled on the address page: no end message, the entries kept",
         kSettings,
         Shop("a@b.example|h"),
         std::string(kAnswers) + "CancelAt=6\r\nCancelAnswer=Yes\r\n",
         setup::kExitCancelled,
         {"SETUP::Order cancelled", "Do you really want to leave the order form?"},
         {"Thank you for ordering", "has not been sent"}},
        {"finished without delivering cannot happen: an unanswered delivery ends the run",
         kSettings,
         Shop("a@b.example|h"),
         "Amt0=1\r\n",
         3,
         {"unattended order form", "the order was not delivered"},
         {"Thank you for ordering"}},
        {"a mail that cannot go leaves Next off until saving works",
         kSettings,
         Shop("orders@example.net|127.0.0.1:1"),
         "Amt0=1\r\nUserEmail=ann@example.org\r\nDeliver=mail|save\r\nSaveAs=" + Path("o.txt") + "\r\n",
         setup::kExitOk,
         {"SETUP::Response sending the mail", "An error occurred", "The order has been saved.",
          "Thank you for ordering Tool."},
         {"sent by mail"}},
    };
    // Every case first removes the files and the log, so nothing carries over from the case
    // before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(Order("order.cfg"));
        fs::remove(Order("shop.cfg"));
        fs::remove(Order("other.cfg"));
        fs::remove(program_ + "/logit.log");
        if (!c.settings.empty()) Put(Order("order.cfg"), c.settings);
        if (!c.shop.empty()) Put(Order("shop.cfg"), c.shop);
        // "other.cfg" is always present, so the second distributor of the first case can be
        // loaded.
        Put(Order("other.cfg"), Shop("a@b.example|h"));
        Response(c.answers);
        const RunResult run = Run({"-order"});
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        // Boxes are written to standard error, so they are searched together with the log.
        const std::string log = Log() + run.err;
        for (const std::string& part : c.inLog) EXPECT_HAS(log, part);
        for (const std::string& part : c.notInLog) EXPECT_LACKS(log, part);
        // The one row expecting 3, whose delivery goes unanswered, is not checked for "order.cfg".
        if (c.exitCode != 3) {
            EXPECT_TRUE(fs::exists(Order("order.cfg")));
            // Whatever the row, the card number is never kept.
            EXPECT_LACKS(Slurp(Order("order.cfg")), "UserPayCreditcard");
        }
    }
}

// Adds products 2 to 399 with rules "D0" to "D6" (i = 12 gives "D5"), but only Amt0 and Amt5 are
// answered, so the order must list exactly those two.
TEST_F(OrderRunTest, HundredsOfProductsLoadTheSixSlots) {
    std::string shop = Shop("a@b.example|h");
    // 398 extra products, each with a price and a rule line.
    for (int i = 2; i < 400; ++i)
        shop += "Prod" + std::to_string(i) + "=Extra " + std::to_string(i) + "\r\nPrice" + std::to_string(i) +
                "=1|1\r\nRule" + std::to_string(i) + "=D" + std::to_string(i % 7) + "\r\n";
    Put(Order("order.cfg"), kSettings);
    Put(Order("shop.cfg"), shop);
    Response("Amt0=1\r\nAmt5=2\r\nDeliver=save\r\nSaveAs=" + Path("o.txt") + "\r\n");
    const RunResult run = Run({"-order"});
    ASSERT_EQ(run.exitCode, setup::kExitOk) << run.err;
    const std::string saved = Slurp(Path("o.txt"));
    EXPECT_HAS(saved, "1x  Tool");
    EXPECT_HAS(saved, "2x  Extra 5");
    // Ordering Extra 5 must not pull in its neighbour.
    EXPECT_LACKS(saved, "Extra 6");
    // No card is typed in this run, so the expected text uses the defaults.
    EXPECT_EQ(saved, ExpectedText(false));
}

// Checks that an "order.cfg" which cannot be written stays byte for byte as it was and leaves no
// temporary file behind.
TEST_F(OrderRunTest, UnwritableSettingsKeepTheOldFile) {
    const std::string settings = std::string(kSettings) + "UserName=Old Name\r\n";
    Put(Order("order.cfg"), settings);
    Put(Order("shop.cfg"), Shop("a@b.example|h"));
    // An immutable file can be neither written nor replaced, not even by root.
    if (std::system(("chattr +i '" + Order("order.cfg") + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    Response("UserName=New Name\r\nAmt0=1\r\nDeliver=save\r\nSaveAs=" + Path("o.txt") + "\r\n");
    const RunResult run = Run({"-order"});
    // Undone right after the run and before any check, so the folder can be cleaned up whatever
    // the checks find.
    std::system(("chattr -i '" + Order("order.cfg") + "'").c_str());
    EXPECT_EQ(run.exitCode, setup::kExitOk) << run.err;
    EXPECT_HAS(Log(), "Your entries could not be saved in order.cfg. The file as it was before is kept.");
    // Still the old content, including "UserName=Old Name".
    EXPECT_EQ(Slurp(Order("order.cfg")), settings);
    // The order itself uses the new answer even though it could not be kept.
    EXPECT_HAS(Slurp(Path("o.txt")), "New Name");
    // Any ".tmp" file left in the program folder means a replacement was begun and not cleaned up.
    for (const auto& entry : fs::directory_iterator(program_))
        EXPECT_NE(entry.path().extension(), ".tmp") << "left behind: " << entry.path();
}

}  // namespace
