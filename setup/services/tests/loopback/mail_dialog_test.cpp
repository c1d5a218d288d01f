// The mail's send dialog from setup's language libraries, driven as a person would (typing, the
// Send button, the boxes it shows) against the real SMTP server on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/module.h"
#include "setup/resources/setup_ids.h"
#include "setup/services/email.h"
#include "setup/services/mail_send_step.h"
#include "setup/services/tests/loopback_smtp.h"
#include "vostel/ui/tests/ui_test_support.h"

namespace {

using namespace uitest;

constexpr int kGerman = 7;
constexpr int kEnglish = 9;

class MailDialog : public UiTest {
protected:
    void UseLanguage(int language) {
        HALVOAPP::SetLanguage(language);
        library_ = platform::LoadModule(language == kGerman ? SETUP_GERMAN : SETUP_ENGLISH);
        ASSERT_NE(library_, nullptr) << platform::ModuleError();
        HALVOAPP::SetHinstanceAppRes(nullptr, library_);
    }
    void TearDown() override {
        HALVOAPP::SetHinstanceAppRes(nullptr, nullptr);
        if (library_) platform::FreeModule(library_);
        UiTest::TearDown();
    }
    std::unique_ptr<loopback::Server> Start() {
        auto server = std::make_unique<loopback::Server>(Path("mailbox"), loopback::ServerOptions{});
        EXPECT_GT(server->Port(), 0) << "the loopback SMTP server did not start";
        return server;
    }
    static EMAIL Mail(const std::string& destination, const char* body) {
        EMAIL mail("tester@example.org", "you@example.net", "Loopback", body, destination.c_str());
        mail.Timeouts.command = 2000;
        mail.Timeouts.end = 2000;
        return mail;
    }
    // Waits for a message box titled title, checks its text begins with text and presses OK. The
    // box is found by its text control: the mail dialog itself may carry the same title.
    static void Answer(const std::string& title, const std::string& text) {
        HWND found =
            Await({au::Match::ClassText(WC_DIALOG, title), au::Match::Id(winsys::kMessageBoxTextId)}, 10000);
        if (!found) return;
        HWND box = GetAncestor(found, GA_ROOT);
        EXPECT_EQ(au::Text(Item(box, winsys::kMessageBoxTextId)).substr(0, text.size()), text) << title;
        Ok(au::Click(Item(box, IDOK)));
        Ok(au::WaitForClose(box));
    }
    static HWND AwaitDialog(const std::string& caption) {
        return Await({au::Match::ClassText(WC_DIALOG, caption), au::Match::Id(IDC_MAIL_SEND)});
    }

    HINSTANCE library_ = nullptr;
};

TEST_F(MailDialog, SendsWhatTheFieldsHoldAndSaysSo) {
    UseLanguage(kEnglish);
    auto server = Start();
    EMAIL mail = Mail(server->Destination(), "Dear makers,\nthe program is fine.");
    au::Session session(10000);
    const int sent = WithDriver(
        [&] {
            HWND found = AwaitDialog("Feedback");
            if (!found) return;
            HWND dialog = GetAncestor(found, GA_ROOT);
            EXPECT_EQ(au::Text(Item(dialog, IDC_MAIL_TO)), "you@example.net");
            EXPECT_EQ(au::Text(Item(dialog, IDC_MAIL_FROM)), "tester@example.org");
            EXPECT_EQ(au::Text(Item(dialog, IDCANCEL)), "Cancel");
            Ok(au::TypeText(Item(dialog, IDC_MAIL_SUBJECT), "Typed subject"));
            Ok(au::TypeText(Item(dialog, IDC_MAIL_FROM), "person@example.org"));
            Ok(au::Click(Item(dialog, IDC_MAIL_SEND)));
            Answer(MailSendText(0, kEnglish), MailSendText(1, kEnglish));
            Answer("Feedback", MailSendText(3, kEnglish));
            Ok(au::Settle(dialog));
            EXPECT_EQ(au::Text(Item(dialog, IDC_MAIL_STATUS)), MailSendText(3, kEnglish));
            EXPECT_EQ(au::Text(Item(dialog, IDCANCEL)), "Done");
            EXPECT_FALSE(au::Enabled(Item(dialog, IDC_MAIL_SEND)));
            EXPECT_TRUE(au::Enabled(Item(dialog, IDCANCEL)));
            Ok(au::Click(Item(dialog, IDCANCEL)));
        },
        [&] { return mail.Dialog(IDD_MAIL, "Feedback"); });
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(mail.Sent, 1);
    ASSERT_EQ(server->MessageCount(), 1);
    const std::string message = server->Content(1);
    EXPECT_NE(message.find("Subject: Typed subject\r\n"), std::string::npos) << message;
    EXPECT_NE(message.find("From: person@example.org\r\n"), std::string::npos) << message;
    EXPECT_NE(message.find("the program is fine."), std::string::npos) << message;
}

// A refused receiver: the reply reaches the status line and the error box, Send comes back, and a
// second press after the server mends itself delivers the mail.
TEST_F(MailDialog, FailureShowsTheReplyAndSendWorksAgain) {
    UseLanguage(kEnglish);
    auto server = Start();
    server->SetMode("refuse-rcpt you@example.net");
    EMAIL mail = Mail(server->Destination(), "A note that goes out on the second try.");
    au::Session session(10000);
    const int sent = WithDriver(
        [&] {
            HWND found = AwaitDialog("Order");
            if (!found) return;
            HWND dialog = GetAncestor(found, GA_ROOT);
            Ok(au::Click(Item(dialog, IDC_MAIL_SEND)));
            Answer(MailSendText(0, kEnglish), MailSendText(1, kEnglish));
            Answer("Order", "An error occurred (550 5.1.1 No such user here)!");
            Ok(au::Settle(dialog));
            EXPECT_EQ(au::Text(Item(dialog, IDC_MAIL_STATUS)), "Error: 550 5.1.1 No such user here");
            EXPECT_TRUE(au::Enabled(Item(dialog, IDC_MAIL_SEND)));
            EXPECT_EQ(au::Text(Item(dialog, IDCANCEL)), "Done");
            server->SetMode("");
            Ok(au::Click(Item(dialog, IDC_MAIL_SEND)));
            Answer(MailSendText(0, kEnglish), MailSendText(1, kEnglish));
            Answer("Order", MailSendText(3, kEnglish));
            Ok(au::Click(Item(dialog, IDCANCEL)));
        },
        [&] { return mail.Dialog(IDD_MAIL, "Order"); });
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(server->MessageCount(), 1);
}

// German texts; a text too short to send is refused with a word to the user, nothing goes out,
// and Cancel keeps its label and ends the dialog with nothing sent.
TEST_F(MailDialog, GermanTextsAndATextTooShort) {
    UseLanguage(kGerman);
    auto server = Start();
    EMAIL mail = Mail(server->Destination(), "");
    au::Session session(10000);
    const int sent = WithDriver(
        [&] {
            HWND found = AwaitDialog("Rückmeldung");
            if (!found) return;
            HWND dialog = GetAncestor(found, GA_ROOT);
            EXPECT_EQ(au::Text(Item(dialog, IDCANCEL)), "Abbruch");
            Ok(au::TypeText(Item(dialog, IDC_MAIL_TEXT), "Hm"));
            Ok(au::Click(Item(dialog, IDC_MAIL_SEND)));
            Answer("Rückmeldung", MailSendText(7, kGerman));
            Ok(au::Settle(dialog));
            EXPECT_TRUE(au::Enabled(Item(dialog, IDC_MAIL_SEND)));
            EXPECT_EQ(au::Text(Item(dialog, IDCANCEL)), "Abbruch");
            Ok(au::Click(Item(dialog, IDCANCEL)));
        },
        [&] { return mail.Dialog(IDD_MAIL, "Rückmeldung"); });
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(mail.Sent, 0);
    EXPECT_EQ(server->MessageCount(), 0);
}

// Unattended runs answer a dialog with its default button: here that is Cancel, not Send.
TEST_F(MailDialog, NobodyAtTheScreenSendsNothing) {
    UseLanguage(kEnglish);
    auto server = Start();
    EMAIL mail = Mail(server->Destination(), "Nobody approved this mail.");
    EXPECT_EQ(mail.Dialog(IDD_MAIL, "Feedback"), 0);
    EXPECT_EQ(mail.Sent, 0);
    EXPECT_EQ(server->MessageCount(), 0);
}

TEST_F(MailDialog, MissingTemplateSendsNothing) {
    UseLanguage(kEnglish);
    EMAIL mail = Mail("127.0.0.1:1", "Never shown.");
    EXPECT_EQ(mail.Dialog(4711, "Feedback"), 0);
    EXPECT_EQ(mail.Sent, 0);
}

}  // namespace
