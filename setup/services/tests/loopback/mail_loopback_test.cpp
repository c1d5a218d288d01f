// Mail delivered to a real SMTP server (aiosmtpd) on loopback: what arrives, byte for byte and as
// Python's mail parser reads it; authentication; STARTTLS and TLS from the start with good and bad
// certificates; servers that vanish or fall silent at each step; IPv6.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <random>
#include <string>

#include "setup/services/email.h"
#include "setup/services/mail_send_step.h"
#include "setup/services/tests/loopback_smtp.h"
#include "testing/scratch_folder.h"
#include "vostel/os/logit.h"

namespace {

using Clock = std::chrono::steady_clock;

// Null gives an empty string; otherwise exactly Length() bytes are copied from Buffer, so zero
// bytes inside the text are kept.
std::string Text(const STRING& s) {
    return s.IsNull() ? std::string() : std::string(s.Buffer, static_cast<std::size_t>(s.Length()));
}

// Measured on the steady clock, so a change of the wall clock during a test cannot shorten or
// stretch the time.
long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Each test has its own scratch folder: the server's mailbox is its "mailbox" subfolder, and
// TearDown clears SSL_CERT_FILE so the trust one test sets never reaches the next.
class MailLoopback : public ScratchDirTest {
protected:
    // EXPECT rather than ASSERT, so a server that did not start is still returned; a port of 0
    // means no "PORT n" line came, and the IPv6 test skips on exactly that.
    std::unique_ptr<loopback::Server> Start(loopback::ServerOptions options = {}) {
        auto server = std::make_unique<loopback::Server>(Path("mailbox"), options);
        EXPECT_GT(server->Port(), 0) << "the loopback SMTP server did not start";
        return server;
    }
    // A mail to the server with short waits, so a fault costs the test little time.
    EMAIL Mail(const loopback::Server& server, const char* body = "Hello from the tests.") {
        // Destination() is "host:port" for the server, with the host in brackets when it holds a
        // colon, as for ::1.
        EMAIL mail("tester@example.org", "you@example.net", "Loopback", body, server.Destination().c_str());
        mail.Timeouts.command = 2000;
        mail.Timeouts.end = 2000;
        return mail;
    }
    // The reply buffer starts empty, so reply stays "" when SendMail writes nothing; the result is
    // SendMail's, which these tests expect to be 1 on delivery and 0 on failure.
    int Send(EMAIL& mail, std::string* reply, int timeoutMs = 2000) {
        char buffer[256] = "";
        const STRING message = mail.CreateMailString();
        const int ok = mail.SendMail(message.CStr(), buffer, sizeof buffer, timeoutMs);
        *reply = buffer;
        return ok;
    }
    // Overwrites any earlier value; the TLS tests depend on the client taking its trusted
    // authorities from this file, so swapping it turns a good server into an untrusted one.
    void TrustOnly(const std::string& caFile) { setenv("SSL_CERT_FILE", caFile.c_str(), 1); }
    void TearDown() override {
        unsetenv("SSL_CERT_FILE");
        ScratchDirTest::TearDown();
    }
};

TEST_F(MailLoopback, MessageArrivesByteForByteAndParsesAsStandardMail) {
    auto server = Start();
    // 200000 bytes from a generator with the fixed seed 7, so every run sends the same bytes, and
    // any zero or "." byte lands in the same place.
    std::string binary(200000, 0);
    std::mt19937 random(7);
    for (auto& b : binary) b = static_cast<char>(random());
    // A line starting with a dot, a line that is only ".", and trailing blanks: the cases that
    // dot-stuffing and line cleanup must get right.
    const char* body = "Dear team,\n.leading dot stays\n.\ntrailing blanks   \nend";
    EMAIL mail = Mail(*server, body);
    // A second receiver, so both the To header and the envelope must list two addresses in order.
    mail.Receivers.AppendItem("second@example.com");
    ASSERT_EQ(mail.AddAttachment("image/png", "picture.png",
                                 BINARY(binary.data(), static_cast<int>(binary.size()))),
              1);
    // AddAttachment returns 1 when the part was added; this one starts with a dot and ends in
    // CRLF, and must come back byte for byte.
    ASSERT_EQ(mail.AddAttachment("text/plain", "notes.txt", BINARY(".dot\r\n", 6)), 1);
    const STRING message = mail.CreateMailString();
    char reply[256];
    ASSERT_EQ(mail.SendMail(message.CStr(), reply, sizeof reply, 2000), 1) << reply;
    EXPECT_EQ(std::string(reply).substr(0, 3), "250");

    ASSERT_EQ(server->MessageCount(), 1);
    // The server undoes the dot-stuffing; what it keeps is the message as built, without blanks at
    // line ends (so the "." line guarded as ". " is "." again) and with the empty line that the
    // final line break adds.
    std::string expected = Text(message) + "\r\n";
    // The built message must contain the guarded line; if find gave npos, replace would throw
    // std::out_of_range and end the test.
    expected.replace(expected.find("\r\n. \r\n"), 6, "\r\n.\r\n");
    const std::string content = server->Content(1);
    const auto differ = std::mismatch(content.begin(), content.end(), expected.begin(), expected.end());
    // Compared with == rather than EXPECT_EQ, so a mismatch prints only both sizes and the 80
    // bytes from the first difference instead of two strings of about 270 KB.
    EXPECT_TRUE(content == expected) << "sizes " << content.size() << " " << expected.size()
                                     << ", first difference at " << (differ.first - content.begin()) << ": "
                                     << content.substr(
                                            static_cast<std::size_t>(differ.first - content.begin()), 80);
    const std::string envelope = server->Envelope(1);
    EXPECT_NE(envelope.find("mail_from tester@example.org\n"), std::string::npos) << envelope;
    EXPECT_NE(envelope.find("rcpt you@example.net\nrcpt second@example.com\n"), std::string::npos);
    EXPECT_NE(envelope.find("helo example.net\n"), std::string::npos);
    // "tls 0" because the server was started without a certificate, so the whole session stays
    // plain.
    EXPECT_NE(envelope.find("tls 0\n"), std::string::npos);

    const loopback::Parsed parsed = loopback::ParseWithPython(server->MessagePath(1), Path("parsed"));
    // The parser reports the Date header's offset from UTC in minutes; tm_gmtoff is seconds east
    // of UTC, so a zone at UTC+2 gives 7200 / 60 = "120".
    std::tm local{};
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &local);
    EXPECT_EQ(parsed.headers,
              "From: tester@example.org\nTo: you@example.net, second@example.com\n"
              "Subject: Loopback\nOffset: " +
                  std::to_string(local.tm_gmtoff / 60) + "\nDefects: \n");
    // One line per leaf part, "type filename defects", with "-" for none; the text body has no
    // filename.
    EXPECT_EQ(parsed.parts, "text/plain - -\nimage/png picture.png -\ntext/plain notes.txt -\n");
    ASSERT_EQ(parsed.payloads.size(), 3u);
    // As the parser returns it: line ends are LF, the trailing blanks are gone and a final newline
    // is added.
    EXPECT_EQ(parsed.payloads[0], "Dear team,\n.leading dot stays\n.\ntrailing blanks\nend\n");
    EXPECT_TRUE(parsed.payloads[1] == binary);
    EXPECT_EQ(parsed.payloads[2], ".dot\r\n");
}

TEST_F(MailLoopback, AnonymousSenderAndARefusedFirstReceiver) {
    auto server = Start();
    // Only this receiver gets a 550; the send still returns 1 because another receiver was
    // accepted, and the refusal goes only to the log.
    server->SetMode("refuse-rcpt nobody@example.net\n");
    EMAIL mail = Mail(*server);
    // With "Anonymous" as sender, MAIL FROM carries the empty path <> and the greeting name
    // becomes "anonymous".
    mail.Sender = "Anonymous";
    mail.Receivers.DeleteAllItems();
    mail.Receivers.AppendItem("nobody@example.net");
    mail.Receivers.AppendItem("you@example.net");
    std::string reply;
    // The log is opened before the send and closed before it is read, so the refusal line is
    // already written to the file.
    LOGITARG(("/LOGIT:" + Path("logit.log")).c_str());
    ASSERT_EQ(Send(mail, &reply), 1) << reply;
    LOGITARG("/LOGITCLOSE");
    EXPECT_NE(loopback::Slurp(Path("logit.log"))
                  .find("EMAIL::SendMail receiver nobody@example.net refused: 550 5.1.1 No such user here"),
              std::string::npos);
    const std::string envelope = server->Envelope(1);
    // The envelope keeps only the accepted receiver, while the command lines below show that both
    // RCPT commands were sent.
    EXPECT_NE(envelope.find("mail_from <>\nrcpt you@example.net\nhelo anonymous\n"), std::string::npos)
        << envelope;
    EXPECT_NE(envelope.find("command RCPT TO:<nobody@example.net>\ncommand RCPT TO:<you@example.net>\n"),
              std::string::npos);
    EXPECT_NE(envelope.find("command MAIL FROM:<>\n"), std::string::npos);
}

TEST_F(MailLoopback, RefusedEhloFallsBackToHelo) {
    auto server = Start();
    // The server rejects EHLO, so delivery works only if the client tries HELO next on the same
    // connection.
    server->SetMode("refuse-ehlo\n");
    EMAIL mail = Mail(*server);
    std::string reply;
    ASSERT_EQ(Send(mail, &reply), 1) << reply;
    const std::string envelope = server->Envelope(1);
    EXPECT_NE(
        envelope.find(
            "command EHLO example.net\ncommand HELO example.net\ncommand MAIL FROM:<tester@example.org>\n"),
        std::string::npos)
        << envelope;
}

TEST_F(MailLoopback, AuthLoginAndCramMd5KeepThePasswordOutOfTheLog) {
    auto server = Start(loopback::ServerOptions().Auth("mailer:s3cret-Pass"));
    const std::string log = Path("logit.log");
    LOGITARG(("/LOGIT:" + log).c_str());
    // cram selects CramAllowed; a right password must use AUTH LOGIN (0) or CRAM-MD5 (1), and a
    // wrong one must fail with 535.
    struct Case {
        int cram;
        const char* password;
        bool ok;
        const char* mechanism;
    };
    const Case cases[] = {
        {0, "s3cret-Pass", true, "command AUTH LOGIN\n"},
        {1, "s3cret-Pass", true, "command AUTH CRAM-MD5\n"},
        {0, "wrong", false, nullptr},
        {1, "wrong", false, nullptr},
    };
    int delivered = 0;
    for (const auto& c : cases) {
        EMAIL mail = Mail(*server);
        mail.User = "mailer";
        mail.Password = c.password;
        mail.CramAllowed = c.cram;
        std::string reply;
        EXPECT_EQ(Send(mail, &reply), c.ok ? 1 : 0) << reply;
        // A failed login stores no message, so the envelope number below counts only deliveries:
        // the two good cases are messages 1 and 2.
        if (!c.ok) {
            EXPECT_EQ(reply.substr(0, 3), "535") << reply;
            continue;
        }
        const std::string envelope = server->Envelope(++delivered);
        EXPECT_NE(envelope.find("login mailer\n"), std::string::npos) << envelope;
        EXPECT_NE(envelope.find(c.mechanism), std::string::npos) << envelope;
    }
    LOGITARG("/LOGITCLOSE");
    const std::string text = loopback::Slurp(log);
    // The log must show the masked command, and neither the password as written nor its
    // STRING::AsMime(0) form.
    EXPECT_NE(text.find("TCP::WriteCmd ******"), std::string::npos);
    EXPECT_EQ(text.find("s3cret-Pass"), std::string::npos);
    EXPECT_EQ(text.find(Text(STRING("s3cret-Pass").AsMime(0))), std::string::npos);
}

TEST_F(MailLoopback, AuthNamedOnlyOnTheLastEhloLineIsNotUsed) {
    auto server = Start(loopback::ServerOptions().Auth("mailer:pw"));
    // The server names AUTH only on the last line of its EHLO reply; the client then sends no AUTH
    // at all, and the mail is still accepted.
    server->SetMode("auth-last\n");
    EMAIL mail = Mail(*server);
    mail.User = "mailer";
    mail.Password = "pw";
    std::string reply;
    ASSERT_EQ(Send(mail, &reply), 1) << reply;
    EXPECT_EQ(server->Envelope(1).find("command AUTH"), std::string::npos);
}

TEST_F(MailLoopback, StartTlsWithATrustedCertificate) {
    loopback::Certificates certs(Path("certs"));
    ASSERT_TRUE(certs.ok);
    TrustOnly(certs.ca);
    auto server = Start(loopback::ServerOptions().Auth("mailer:pw").Tls(certs.cert, certs.key));
    for (const char* host : {"localhost", "127.0.0.1"}) {
        EMAIL mail = Mail(*server);
        // Only the host part changes; the port is still the server's.
        mail.SmtpHost = (std::string(host) + ":" + std::to_string(server->Port())).c_str();
        mail.User = "mailer";
        mail.Password = "pw";
        std::string reply;
        ASSERT_EQ(Send(mail, &reply), 1) << host << ": " << reply;
    }
    const std::string envelope = server->Envelope(2);
    EXPECT_NE(envelope.find("tls 1\n"), std::string::npos) << envelope;
    EXPECT_NE(envelope.find(
                  "command EHLO example.net\ncommand STARTTLS\ncommand EHLO example.net\ncommand AUTH LOGIN"),
              std::string::npos)
        << envelope;
}

TEST_F(MailLoopback, StartTlsWithAnUntrustedOrMisnamedCertificateStops) {
    loopback::Certificates certs(Path("certs"));
    ASSERT_TRUE(certs.ok);
    TrustOnly(certs.ca);
    struct Case {
        std::string cert, key;
        const char* why;
    };
    const Case cases[] = {
        {certs.selfSigned, certs.selfSignedKey, "TLS certificate verify failed: self-signed certificate"},
        {certs.otherName, certs.otherNameKey, "TLS certificate verify failed: IP address mismatch"},
    };
    for (const auto& c : cases) {
        // Each server starts with an empty mailbox, so MessageCount and Sessions(1) see only its
        // own connection; the previous server was already destroyed at the end of the loop body.
        std::filesystem::remove_all(Path("mailbox"));
        auto server = Start(loopback::ServerOptions().Tls(c.cert, c.key));
        EMAIL mail = Mail(*server);
        std::string reply;
        EXPECT_EQ(Send(mail, &reply), 0);
        EXPECT_EQ(reply, c.why);
        EXPECT_EQ(server->MessageCount(), 0);
        // The client stops right after STARTTLS: no second EHLO and no mail commands.
        EXPECT_EQ(server->Sessions(1), "EHLO example.net | STARTTLS\n");
    }
}

TEST_F(MailLoopback, TlsFromTheStartOnTheSubmissionsPort) {
    loopback::Certificates certs(Path("certs"));
    ASSERT_TRUE(certs.ok);
    TrustOnly(certs.ca);
    // ImplicitTls makes the server speak TLS from connect, and setting TlsPort to its port makes
    // the client do the same.
    auto server = Start(loopback::ServerOptions().Tls(certs.cert, certs.key).ImplicitTls());
    EMAIL mail = Mail(*server);
    mail.TlsPort = server->Port();  // the tests cannot take 465 itself
    std::string reply;
    ASSERT_EQ(Send(mail, &reply), 1) << reply;
    const std::string envelope = server->Envelope(1);
    EXPECT_NE(envelope.find("tls 1\n"), std::string::npos) << envelope;
    EXPECT_EQ(envelope.find("STARTTLS"), std::string::npos);

    TrustOnly(Path("certs/self.pem"));  // the right server, but not trusted now
    EMAIL refused = Mail(*server);
    refused.TlsPort = server->Port();
    EXPECT_EQ(Send(refused, &reply), 0);
    // rfind at position 0 tests only that the reply starts with the text; the reason after it is
    // not pinned here.
    EXPECT_EQ(reply.rfind("TLS certificate verify failed", 0), 0u) << reply;
}

TEST_F(MailLoopback, ServerThatDisconnectsAtEveryStep) {
    auto server = Start(loopback::ServerOptions().Auth("mailer:pw"));
    for (const char* step : {"GREETING", "EHLO", "AUTH", "MAIL", "RCPT", "DATA", "END"}) {
        // The mode file is rewritten on each pass, so only one drop rule applies to each new
        // connection.
        server->SetMode(std::string("drop ") + step + "\n");
        EMAIL mail = Mail(*server);
        mail.User = "mailer";
        mail.Password = "pw";
        std::string reply;
        const auto start = Clock::now();
        // The send may wait 5000 ms but must end within 1500 ms: a closed connection has to end
        // the wait at once rather than run into the timeout.
        EXPECT_EQ(Send(mail, &reply, 5000), 0) << step;
        EXPECT_LT(MsSince(start), 1500) << step;
        EXPECT_FALSE(reply.empty()) << step;
        EXPECT_EQ(server->MessageCount(), 0) << step;
    }
    // Gone at QUIT: the mail was accepted before, so it counts as sent.
    server->SetMode("drop QUIT\n");
    EMAIL mail = Mail(*server);
    std::string reply;
    EXPECT_EQ(Send(mail, &reply), 1) << reply;
    EXPECT_EQ(server->MessageCount(), 1);
}

TEST_F(MailLoopback, ServerThatNeverAnswersTimesOutAtEveryStep) {
    auto server = Start();
    struct Case {
        const char* step;
        int ok;
        const char* reply;
    };
    const Case cases[] = {
        {"GREETING", 0, "999 Timeout"}, {"EHLO", 0, ""},
        {"MAIL", 0, "999 Timeout"},     {"RCPT", 0, "999 Timeout"},
        {"DATA", 0, "999 Timeout"},     {"END", 0, "999 Timeout"},
        {"QUIT", 1, nullptr},
    };
    for (const auto& c : cases) {
        server->SetMode(std::string("silent ") + c.step + "\n");
        EMAIL mail = Mail(*server);
        mail.Timeouts.command = 300;
        mail.Timeouts.end = 300;
        std::string reply;
        const auto start = Clock::now();
        // With 300 ms for every wait, each case has to finish within 2500 ms whatever the silent
        // step.
        EXPECT_EQ(Send(mail, &reply, 300), c.ok) << c.step << ": " << reply;
        EXPECT_LT(MsSince(start), 2500) << c.step;
        if (c.reply != nullptr && *c.reply) {
            EXPECT_EQ(reply, c.reply) << c.step;
        }
    }
}

TEST_F(MailLoopback, Ipv6Loopback) {
    auto server = Start(loopback::ServerOptions().Host("::1"));
    // Port 0 means the server could not listen on ::1, so the test is skipped rather than failed.
    if (server->Port() == 0) GTEST_SKIP() << "no IPv6 loopback here";
    EMAIL mail = Mail(*server);
    // An IPv6 host must be written in brackets, "[::1]:port", so its colons are not read as the
    // port separator.
    EXPECT_EQ(Text(mail.SmtpHost).rfind("[::1]:", 0), 0u);
    std::string reply;
    ASSERT_EQ(Send(mail, &reply), 1) << reply;
    EXPECT_EQ(server->MessageCount(), 1);
}

TEST_F(MailLoopback, HeaderInjectionNeverReachesTheServer) {
    auto server = Start();
    EMAIL mail = Mail(*server);
    mail.Subject = "Hi\r\nBcc: victim@example.net";
    STRING reply;
    // Send must refuse the subject before connecting; the refusal text comes back in reply.
    EXPECT_EQ(mail.Send(&reply), 0);
    EXPECT_EQ(reply, "Mail refused: line break in the subject");
    // Destroying the server ends its process and waits for it, so any connection would already be
    // noted in sessions.txt, which must then be empty or absent.
    server.reset();
    EXPECT_EQ(loopback::Slurp(Path("mailbox/sessions.txt")), "");
}

// Keeps every status text joined by "|", the last Cancel label and the last send-enabled state;
// Inform, Complain and EnableCancel are ignored.
class CountingView : public MAILSENDVIEW {
public:
    void SetStatus(const STRING& text) override { status += Text(text) + "|"; }
    void Inform(const STRING&, const STRING&) override {}
    void Complain(const STRING&, const STRING&) override {}
    void EnableSend(bool on) override { sendEnabled = on; }
    void EnableCancel(bool) override {}
    void LabelCancel(const STRING& text) override { cancel = Text(text); }
    std::string status, cancel;
    bool sendEnabled = true;
};

TEST_F(MailLoopback, SendButtonDeliversAndMarksTheMailSent) {
    auto server = Start();
    EMAIL mail = Mail(*server);
    std::vector<MAILSTAGE> stages;
    // Each stage reported through Status is recorded, so the order Connecting, Sending, Sent can
    // be checked.
    mail.Status = [&](MAILSTAGE stage, const STRING&) { stages.push_back(stage); };
    CountingView view;
    // MailSendStep returns 1 when the mail was delivered.
    ASSERT_EQ(MailSendStep(mail, view, {"you@example.net", "tester@example.org", "Feedback", "Works well."},
                           "Remove", 9),
              1);
    EXPECT_EQ(mail.Sent, 1);
    EXPECT_EQ(view.status, "Sending mail ...|Your mail has been sent. Thank you!|");
    EXPECT_EQ(view.cancel, "Done");
    EXPECT_FALSE(view.sendEnabled);
    EXPECT_EQ(stages, (std::vector<MAILSTAGE>{MAILSTAGE::Connecting, MAILSTAGE::Sending, MAILSTAGE::Sent}));
    EXPECT_NE(server->Content(1).find("Subject: Feedback\r\n"), std::string::npos);
}

}  // namespace
