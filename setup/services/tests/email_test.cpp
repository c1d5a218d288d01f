// The mail as text, the reply-line helpers, CRAM-MD5, the Blowfish body (deciphered again by the
// openssl program) and the Send button's steps, all without a server.
#include "setup/services/email.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/socket.h"
#include "setup/services/cram_md5.h"
#include "setup/services/mail_send_step.h"
#include "setup/services/smtp_reply.h"
#include "testing/scratch_folder.h"
#include "vostel/os/assert.h"

namespace {

// A null STRING prints as "<null>", so a refused mail can't pass for an empty one; otherwise
// exactly Length() bytes are taken.
std::string Text(const STRING& s) {
    return s.IsNull() ? std::string("<null>") : std::string(s.Buffer, static_cast<std::size_t>(s.Length()));
}

// The message with its date line set aside, which depends on the clock.
std::string WithoutDate(const STRING& message) {
    // The value runs up to the first CR, so the date line keeps its CRLF and the following headers
    // line up unchanged.
    return std::regex_replace(Text(message), std::regex("Date: [^\r]*\r\n"), "Date: *\r\n");
}

// The offset is in minutes east of UTC, and the sign is always written. 1700000000 is 22:13:20
// UTC, so 60 gives 23:13:20 and -210 gives 18:43:20, while 330 crosses into the 15th at 03:43:20.
TEST(MailText, DateLineSignAndOffset) {
    struct Case {
        long long when;
        int offset;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "Thu, 01 Jan 1970 00:00:00 +0000"},  // "-0000" would read as an unknown zone
        {1700000000, 60, "Tue, 14 Nov 2023 23:13:20 +0100"},
        {1700000000, -210, "Tue, 14 Nov 2023 18:43:20 -0330"},  // not "-3-30"
        {1700000000, 330, "Wed, 15 Nov 2023 03:43:20 +0530"},
        {1709164800, -480, "Wed, 28 Feb 2024 16:00:00 -0800"},
    };
    for (const auto& c : cases) EXPECT_EQ(EMAIL::DateText(c.when, c.offset), c.text) << c.offset;
}

// Trailing blanks and tabs go, a lone dot gets a space so it can't end the data, an inner CR
// becomes a space, and leading CRs are dropped. An empty body still yields one empty line.
TEST(MailText, BodyLineRules) {
    struct Case {
        const char* body;
        const char* lines;
    };
    const Case cases[] = {
        {"plain", "plain\r\n"},
        {"trailing \t \r\nnext", "trailing\r\nnext\r\n"},
        {".", ". \r\n"},
        {"a\n.\nb", "a\r\n. \r\nb\r\n"},
        {".hidden", ".hidden\r\n"},  // the dialogue doubles it on the wire
        {"in\rside", "in side\r\n"},
        {"\r\rlead", "lead\r\n"},
        {"", "\r\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(EMAIL::BodyLines(c.body)), c.lines) << c.body;
}

// Addresses are trimmed and receivers joined with ", ". Without attachments no MIME header
// appears, and the body gets one extra empty line. A sender name gives the quoted-name form, and
// an empty sender gets a fixed address.
TEST(MailText, PlainMailHasNoMimeHeaders) {
    EMAIL mail(" me@example.org ", " you@example.net", "Hello", "Line one\nLine two", "smtp.example.org");
    mail.Receivers.AppendItem("third@example.net");
    EXPECT_EQ(
        WithoutDate(mail.CreateMailString()),
        "From: me@example.org\r\nTo: you@example.net, third@example.net\r\nDate: *\r\nSubject: Hello\r\n"
        "\r\nLine one\r\nLine two\r\n\r\n");
    mail.SenderName = "Me Myself";
    EXPECT_NE(Text(mail.CreateMailString()).find("From: \"Me Myself\" <me@example.org>\r\n"),
              std::string::npos);
    EMAIL anonymous("", "you@example.net", "s", "b", "h");
    EXPECT_EQ(anonymous.Sender, "anonymous@halvo.example");
}

TEST(MailText, MultipartWithBoundaryThatAvoidsTheAttachments) {
    EMAIL mail("me@example.org", "you@example.net", "Order", "See attached.", "smtp.example.org");
    // An empty content type is accepted and written as application/octet-stream; "abc" becomes the
    // base64 text "YWJj".
    ASSERT_EQ(mail.AddAttachment("", "order.txt", BINARY("abc", 3)), 1);
    EXPECT_EQ(WithoutDate(mail.CreateMailString()),
              "From: me@example.org\r\nTo: you@example.net\r\nDate: *\r\nSubject: Order\r\n"
              "Content-Type: multipart/mixed; boundary=\"----=_Halvo_Mime_Part_08154711\"\r\n"
              "MIME-Version: 1.0\r\n\r\n"
              "This is a multi-part MIME message\r\nPlease use a MIME compliant mail\r\n"
              " reader to display this message.\r\n\r\n"
              "------=_Halvo_Mime_Part_08154711\r\nContent-Type: text/plain\r\n\r\nSee attached.\r\n\r\n"
              "------=_Halvo_Mime_Part_08154711\r\n"
              "Content-Type: application/octet-stream; name=\"order.txt\"\r\n"
              "Content-Transfer-Encoding: base64\r\n"
              "Content-Disposition: attachment; filename=\"order.txt\"\r\n\r\nYWJj\r\n"
              "------=_Halvo_Mime_Part_08154711--\r\n\r\n");

    // An attachment that holds the boundary (and the one with a "$") pushes it further.
    mail.Attachments.AppendItem("text ----=_Halvo_Mime_Part_08154711$ text");
    // The attachment holds the plain boundary and the one with a single "$", so the first free
    // candidate has two.
    const std::string text = Text(mail.CreateMailString());
    EXPECT_NE(text.find("boundary=\"----=_Halvo_Mime_Part_08154711$$\""), std::string::npos);
    EXPECT_NE(text.find("------=_Halvo_Mime_Part_08154711$$--\r\n"), std::string::npos);
}

// Each case puts a CR or LF into a header value, where it would start another header or SMTP
// command. The text is then null, HeaderFault names the field, and SendMail returns 0 with the
// refusal as its reply instead of a connection failure.
TEST(MailText, LineBreaksInHeaderValuesAreRefused) {
    struct Case {
        const char* field;
        void (*spoil)(EMAIL&);
    };
    const Case cases[] = {
        {"sender", [](EMAIL& m) { m.Sender = "me@example.org\r\nBcc: victim@example.net"; }},
        {"sender name", [](EMAIL& m) { m.SenderName = "Me\nBcc: victim@example.net"; }},
        {"subject", [](EMAIL& m) { m.Subject = "Hi\r\nBcc: victim@example.net"; }},
        {"receiver",
         [](EMAIL& m) { m.Receivers.AppendItem("x@example.net>\r\nRCPT TO:<victim@example.net"); }},
    };
    for (const auto& c : cases) {
        EMAIL mail("me@example.org", "you@example.net", "s", "b", "127.0.0.1:1");
        c.spoil(mail);
        EXPECT_TRUE(mail.CreateMailString().IsNull()) << c.field;
        EXPECT_NE(mail.HeaderFault().Pos(c.field), -1) << c.field;
        char reply[256];
        EXPECT_EQ(mail.SendMail("x", reply, sizeof reply, 1000), 0) << c.field;
        EXPECT_EQ(std::string(reply).rfind("Mail refused: line break in", 0), 0u) << reply;
    }
    EMAIL mail("me@example.org", "you@example.net", "s", "b", "h");
    // A line break in the content type, or a double quote in the file name, refuses the attachment
    // and appends nothing.
    EXPECT_EQ(mail.AddAttachment("text/plain\r\nX-Evil: 1", "a.txt", BINARY("a", 1)), 0);
    EXPECT_EQ(mail.AddAttachment("", "a\".txt", BINARY("a", 1)), 0);
    EXPECT_EQ(mail.Attachments.NumItems(), 0);
}

TEST(SmtpReplies, CodesContinuationsAndOffers) {
    // A code needs three leading digits. Only 2xx is positive, so 354 is not; a dash right after
    // the code marks a continued line.
    EXPECT_EQ(smtp::ReplyCode("250 OK"), 250);
    EXPECT_EQ(smtp::ReplyCode("25"), 0);
    EXPECT_EQ(smtp::ReplyCode("x50 OK"), 0);
    EXPECT_TRUE(smtp::Positive("299"));
    EXPECT_FALSE(smtp::Positive("354 go on"));
    EXPECT_TRUE(smtp::Continues("250-more"));
    EXPECT_FALSE(smtp::Continues("250"));
    EXPECT_FALSE(smtp::Continues(""));

    struct Case {
        const char* line;
        bool login, cram, startTls;
    };
    // Mechanisms count only on a line offering AUTH, as "AUTH " or "AUTH=" in any case; STARTTLS
    // must be the whole word.
    const Case cases[] = {
        {"250-AUTH LOGIN PLAIN", true, false, false},
        {"250-AUTH=LOGIN CRAM-MD5", true, true, false},
        {"250-auth cram-md5", false, true, false},
        {"250-LOGIN CRAM-MD5", false, false, false},  // no AUTH in the line
        {"250-STARTTLS", false, false, true},
        {"250-XSTARTTLSX", false, false, false},
    };
    for (const auto& c : cases) {
        smtp::EhloOffers offers;
        smtp::NoteAuth(c.line, &offers);
        smtp::NoteStartTls(c.line, &offers);
        EXPECT_EQ(offers.login, c.login) << c.line;
        EXPECT_EQ(offers.cramMd5, c.cram) << c.line;
        EXPECT_EQ(offers.startTls, c.startTls) << c.line;
    }
}

TEST(CramMd5, AnswerOfTheRfcExample) {
    // The challenge goes in base64-decoded. The answer is the base64 of the user, a space and the
    // hex HMAC-MD5 of the challenge keyed with the secret.
    const STRING challenge = STRING("PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+").UnMime();
    EXPECT_EQ(CramMd5Answer("tim", "tanstaaftanstaaf", challenge),
              "dGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw");
}

class MailCipher : public ScratchDirTest {
protected:
    // The hex lines between the markers, deciphered by "openssl enc".
    std::string Decipher(const STRING& body, const std::string& keyHex) {
        // "-nopad" leaves the padding in the output so the test can count it. The legacy provider
        // is loaded because OpenSSL 3 keeps Blowfish there, and a failed run returns a text no
        // case expects.
        std::string hex;
        const std::string text = Text(body);
        // The hex starts after the 7 characters of "BEGIN" plus CRLF. Line breaks are skipped
        // before digit pairs become bytes.
        const auto begin = text.find("BEGIN\r\n") + 7;
        const auto end = text.find("HALVO ENCRYPTED EMAIL -- END");
        for (char c : text.substr(begin, end - begin))
            if (c != '\r' && c != '\n') hex += c;
        std::string bytes;
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        Put(Path("cipher.bin"), bytes);
        const std::string command = "openssl enc -d -bf-cbc -provider legacy -provider default -nopad -K " +
                                    keyHex + " -iv 0000000000000000 -in " + Path("cipher.bin") + " -out " +
                                    Path("plain.bin") + " 2>/dev/null";
        if (std::system(command.c_str()) != 0) return "<openssl failed>";
        return Slurp(Path("plain.bin"));
    }
};

TEST_F(MailCipher, OpensslDeciphersTheBodyWithTheSameKey) {
    const char* key = "0123456789abcdef";
    // keyHex spells the ASCII codes of key, so both sides use the same 16 raw key bytes.
    const std::string keyHex = "30313233343536373839616263646566";
    struct Case {
        std::string body;
        std::size_t pad;
    };
    // Padding with "@" reaches the next multiple of 8 and adds a full block on an exact one: 7
    // bytes get 1, 8 and 0 get 8, and 1005 get 3.
    const Case cases[] = {{"1234567", 1}, {"12345678", 8}, {"", 8}, {std::string(1000, 'x') + "\r\nend", 3}};
    for (const auto& c : cases) {
        EMAIL mail("me@example.org", "you@example.net", "Order", c.body.c_str(), "h");
        ASSERT_EQ(mail.Encrypt(key, nullptr), 1);
        const std::string text = Text(mail.Body);
        EXPECT_EQ(text.rfind("\r\nHALVO ENCRYPTED EMAIL -- BEGIN\r\n", 0), 0u);
        EXPECT_EQ(Decipher(mail.Body, keyHex), c.body + std::string(c.pad, '@')) << c.body.size();
        // 30 bytes a line: 60 hex digits, then the last line with the rest.
        const std::size_t bytes = c.body.size() + c.pad;
        // For example, 1008 bytes fill 33 full lines plus one of 18 bytes, which with the 2 gives
        // 36 newlines.
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(2 + (bytes + 29) / 30));
    }
}

TEST_F(MailCipher, AttachmentAndKeyLengthReport) {
    EMAIL mail("me@example.org", "you@example.net", "Order", "secret order", "h");
    // With a file name, the enciphered body also travels as an attachment of that name, in its
    // base64 form.
    ASSERT_EQ(mail.Encrypt("8bytekey", "order.enc"), 1);
    ASSERT_EQ(mail.Attachments.NumItems(), 1);
    EXPECT_NE(mail.Attachments[0].Pos("filename=\"order.enc\""), -1);
    EXPECT_NE(mail.Attachments[0].Pos(mail.Body.AsMime(1).CStr()), -1);

    halvo::AssertCounter reports;
    // A 7-byte key breaks the multiple-of-8 rule and is reported exactly once.
    EMAIL odd("me@example.org", "you@example.net", "Order", "secret order", "h");
    odd.Encrypt("odd-key", nullptr);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "len%8==0");
}

// A view that writes down what the dialog would show.
class RecordingView : public MAILSENDVIEW {
public:
    // One line per call, so a test compares the order of button, status and message changes as one
    // string.
    void SetStatus(const STRING& text) override { log += "status " + Text(text) + "\n"; }
    void Inform(const STRING& title, const STRING& text) override {
        log += "info " + Text(title) + ": " + Text(text) + "\n";
    }
    void Complain(const STRING& title, const STRING& text) override {
        log += "error " + Text(title) + ": " + Text(text) + "\n";
    }
    void EnableSend(bool on) override { log += std::string("send ") + (on ? "on" : "off") + "\n"; }
    void EnableCancel(bool on) override { log += std::string("cancel ") + (on ? "on" : "off") + "\n"; }
    void LabelCancel(const STRING& text) override { log += "label " + Text(text) + "\n"; }
    std::string log;
};

// Four letters count as too short. Language 9 asks in English, the buttons come back on, and
// nothing is sent.
TEST(MailSendStep, TooShortTextAsksForTheTextAndKeepsSendEnabled) {
    EMAIL mail("me@example.org", "you@example.net", "s", "", "127.0.0.1:1");
    RecordingView view;
    EXPECT_EQ(MailSendStep(mail, view, {"you@example.net", "me@example.org", "Hi", "abc"}, "Feedback", 9), 0);
    EXPECT_EQ(view.log,
              "send off\ncancel off\ninfo Feedback: Please write the text of your mail first.\nsend "
              "on\ncancel on\n");
    EXPECT_EQ(mail.Sent, 0);
}

TEST(MailSendStep, FailureShowsTheReplyAndEnablesSendAgain) {
    // A port taken and let go again: the connection is refused at once.
    int error = 0;
    // Port 0 lets the system pick a free port; once it is closed, nothing listens there.
    const auto s = platform::ListenOn(0, 1, &error);
    const std::string host = "127.0.0.1:" + std::to_string(platform::BoundPort(s));
    platform::CloseSocket(s);
    EMAIL mail("me@example.org", "you@example.net", "s", "", host.c_str());
    RecordingView view;
    // Language 7 runs in German: buttons off, a connect prompt, the status, the failure carrying
    // "No response", buttons on, then Cancel relabelled.
    EXPECT_EQ(
        MailSendStep(mail, view, {" you@example.net ", "me@example.org", "Hi", "Hello there"}, "Feedback", 7),
        0);
    EXPECT_EQ(view.log,
              "send off\ncancel off\n"
              "info Internet Verbindung: Bitte klicken Sie auf OK, wenn Sie eine Internetverbindung "
              "hergestellt haben.\n"
              "status Sende eMail ...\nstatus Fehler: No response\n"
              "error Feedback: Es ist ein Fehler aufgetreten (No response).\r\rBitte versuchen Sie es noch "
              "einmal oder "
              "schicken Sie den Text per Post, Fax oder mit Ihrem eigenen eMail Programm.\n"
              "send on\ncancel on\nlabel Fertig\n");
    // The receiver typed with surrounding spaces went into the mail trimmed.
    EXPECT_EQ(mail.Receivers[0], "you@example.net");
    EXPECT_STREQ(MailCancelLabel(7), "Abbruch");
    EXPECT_STREQ(MailCancelLabel(9), "Cancel");
}

}  // namespace
