// The order's ways out against real peers: the mail received by the loopback SMTP server and
// deciphered by openssl back to the order text, header values with line breaks refused, the
// printout read back from its PDF, and the texts that confirm a delivery.
#include "setup/engine/order_delivery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "setup/engine/tests/order_mail_cipher.h"
#include "setup/services/tests/loopback_smtp.h"
#include "testing/command_output.h"
#include "testing/scratch_folder.h"
#include "vostel/os/printer.h"

namespace setup {
namespace {

// Text lookup handed to ORDERFORM: each id gives its fixed string, and an id not in the map gives
// an empty STRING, so any text the code asks for but the tests never check comes out empty.
STRING FakeText(unsigned id) {
    static const std::map<unsigned, const char*> texts = {
        {3178, "0123456789abcdef"},
        {3182, "order"},
        {3187, "The file holds your card number in clear."},
        {3190, "Subtotal|Shipping|Total"},
        {3191, "|printed|saved"},
        {3192, "The order was $OPERATION."},
        {3193, "The order could not be $OPERATION."},
        {3195, "Visa|Master|Transfer|Cheque|Debit|Cash"},
        {3196, "To|From|Order|Payment|Remark"},
        {3197, "all prices in"},
        {3199, "Send order|Order"},
    };
    // find is used because the map is static and const; an unknown id never adds an entry.
    const auto it = texts.find(id);
    return it == texts.end() ? STRING("") : STRING(it->second);
}

// Each test writes its own order.cfg and distributor file into the fixture's folder (Path, Put and
// dir_ come from SandboxTest) and loads them into the one form below.
class OrderDelivery : public SandboxTest {
protected:
    // mailTo becomes DistributorEmail. Amounts of 1 Tool and 2 Box give a subtotal of 10.00 + 2 ×
    // 20.00 = 50.00, and shipping 8.00, the larger of the two shipping prices, for a total of
    // 58.00.
    void Load(const std::string& settings, const std::string& mailTo) {
        Put(Path("order.cfg"), "AppName=Tool\r\nAppVersion=1.0\r\nDistributor=dist.cfg;Us\r\n" + settings);
        Put(Path("dist.cfg"), "Currency=EUR\r\nDistributorEmail=" + mailTo +
                                  "\r\nProd0=Tool\r\nPrice0=10|5\r\nProd1=Box\r\nPrice1=20|8\r\n");
        // An ASSERT failing here only returns from Load; the test goes on, so later checks will
        // report against an unloaded form.
        ASSERT_TRUE(form.LoadSettings(Path("order.cfg").c_str(), STRING("")));
        // Index 0 is the only distributor; dir_ is the folder in which dist.cfg is looked up.
        ASSERT_TRUE(form.ChooseDistributor(0, dir_.string(), STRING("")));
        form.SetAmount(0, 1);
        form.SetAmount(1, 2);
    }
    ORDERFORM form{FakeText};
};

TEST_F(OrderDelivery, MailIsReceivedAndDeciphersToTheOrderText) {
    loopback::Server server(Path("mailbox"), loopback::ServerOptions());
    ASSERT_GT(server.Port(), 0);
    // The receiver is written as an address, then "|", then the loopback server's destination; the
    // envelope check below confirms that the address part is the one mailed to.
    Load("UserEmail=ann@example.org\r\n", "orders@example.net|" + server.Destination());
    // The date is passed in so the order text does not depend on the clock.
    const STRING text = form.OrderText("2024-06-01");
    std::string why;
    // On refusal ComposeOrderMail gives back something false, and why holds the reason, which the
    // assertion prints.
    auto mail = ComposeOrderMail(form, text, why);
    ASSERT_TRUE(mail) << why;
    // Short timeouts make a stalled exchange with the server end the test instead of blocking it.
    mail->Timeouts.command = 2000;
    mail->Timeouts.end = 2000;
    ASSERT_EQ(SendOrderMailDirectly(*mail, STRING("Send order")), 1);
    // Exactly one message: a send that was retried or doubled would show here.
    ASSERT_EQ(server.MessageCount(), 1);
    const std::string message = server.Content(1);
    EXPECT_NE(message.find("Subject: Tool 1.0 Order"), std::string::npos) << message;
    EXPECT_NE(server.Envelope(1).find("orders@example.net"), std::string::npos);
    EXPECT_NE(message.find("order.skf"), std::string::npos);
    // The order total must not appear anywhere in the raw message, which shows the order travelled
    // only inside the ciphered part.
    EXPECT_EQ(message.find("58.00"), std::string::npos);  // nothing of the order in clear

    // Path("") is the work folder for the helper's two temporary files; the deciphered text must
    // match the order text byte for byte.
    EXPECT_EQ(ordertest::DecipheredOrderMail(message, "30313233343536373839616263646566", Path("")),
              std::string(text.CStr()));
}

// Literal backslash-r and backslash-n sequences in a setting become line breaks once loaded, so
// the first two cases would put a new header line into the mail; the third has no receiver address
// at all.
TEST_F(OrderDelivery, LineBreaksNeverReachAHeader) {
    struct Case {
        const char* settings;
        const char* mailTo;
    } cases[] = {
        {"UserEmail=ann@example.org\\r\\nBcc: all@example.net\r\n", "orders@example.net|h"},
        {"UserEmail=ann@example.org\r\nAppName_0=\\nX-Evil: 1\r\n", "orders@example.net|h"},
        {"UserEmail=ann@example.org\r\n", "|h"},  // no receiver
    };
    for (const Case& c : cases) {
        // A fresh form each round keeps settings and problems from the case before out of this
        // one.
        form = ORDERFORM(FakeText);
        Load(c.settings, c.mailTo);
        std::string why;
        EXPECT_FALSE(ComposeOrderMail(form, form.OrderText("2024-06-01"), why)) << c.settings;
        // A refusal must also say why.
        EXPECT_FALSE(why.empty());
    }
}

TEST_F(OrderDelivery, PrintoutReadsBackFromThePdf) {
    // The PDF is read back with pdftotext, so without it the test cannot check anything.
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is missing";
    Load("UserName=Ann Example\r\n", "orders@example.net|h");
    // HALVO_PRINT_TO sends the printout into this PDF file; it is unset right after so it does not
    // leak into later tests in the process.
    setenv("HALVO_PRINT_TO", Path("order.pdf").c_str(), 1);
    const int printed = PrintOrderText(nullptr, form.OrderText("2024-06-01").CStr());
    unsetenv("HALVO_PRINT_TO");
    ASSERT_EQ(printed, 1);
    // The -layout option keeps the columns, so the amounts stay on their own lines; "-" writes the
    // text to standard output for CommandOutput.
    const std::string back =
        testing_support::CommandOutput("pdftotext -layout '" + Path("order.pdf") + "' -");
    // The user's name, both products, the currency, the subtotal of 50.00, the total of 58.00 and
    // the signature line must all appear.
    for (const char* expected :
         {"Ann Example", "Tool", "Box", "EUR", "50.00", "58.00", "(Unterschrift/Signature)"})
        EXPECT_NE(back.find(expected), std::string::npos) << expected << "\n" << back;
}

// UserPayMethod=0 is a card payment. Its saved confirmation adds the warning that the file holds
// the card number; a printed one and a failure carry no such warning.
TEST_F(OrderDelivery, ConfirmationsAndTheProposedName) {
    Load("UserPayMethod=0\r\n", "orders@example.net|h");
    EXPECT_EQ(std::string(OrderConfirmation(form, 2).CStr()),
              "The order was saved.\r\n\r\nThe file holds your card number in clear.");
    EXPECT_EQ(std::string(OrderConfirmation(form, 1).CStr()), "The order was printed.");
    EXPECT_EQ(std::string(OrderFailure(form, 2).CStr()), "The order could not be saved.");
    // With method 2 the same saved confirmation has no card warning.
    form.Settings["UserPayMethod"] = "2";
    EXPECT_EQ(std::string(OrderConfirmation(form, 2).CStr()), "The order was saved.");
    // The proposed file name lies in the current folder and is built from the AppName Tool.
    EXPECT_EQ(ProposedOrderFileName(form), "./Tool-order.txt");
}

}  // namespace
}  // namespace setup
