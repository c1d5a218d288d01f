// EMAIL::SendMail: the SMTP dialogue with the server, from the greeting to QUIT.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/socket.h"
#include "setup/services/cram_md5.h"
#include "setup/services/email.h"
#include "setup/services/smtp_reply.h"
#include "setup/services/tcp_lines.h"
#include "setup/services/tcpip_io.h"
#include "vostel/os/logit.h"

namespace {

// A reply line longer than this keeps its first 1023 characters; TCP::ReadLine reads and drops the
// rest.
constexpr int kLineSize = 1024;          // a reply line; longer ones are cut (RFC 5321 allows 512)
// SendMessage writes whenever its buffer reaches this many bytes, so a large message is never held
// whole in its sending form.
constexpr std::size_t kChunk = 1 << 16;  // the message goes out in pieces of this size

// One dialogue: the device, the current reply line and the waits.
class Dialogue {
public:
    Dialogue(const MAILTIMEOUTS& timeouts, int callerTimeout)
        : device_("", "SMTP", "0"), timeouts_(timeouts), callerTimeout_(callerTimeout) {
        device_.SetConnectTimeout(timeouts.connect);
    }

    TCPIPIO& Device() { return device_; }
    const char* Line() const { return line_; }
    void SetLine(const char* text) { std::snprintf(line_, sizeof line_, "%s", text); }

    // Sends a command and reads the first reply line; the caller's wait when long is set.
    void Command(const char* command, bool longWait = false) {
        // The long wait is used for AUTH answers, which the server may take time to check; every
        // other command gets the command time-out.
        TCP::WriteCmd(&device_, command, line_, sizeof line_, longWait ? callerTimeout_ : timeouts_.command);
    }
    // ReadLine empties line_ first, so a time-out or a closed connection leaves it empty, which
    // finish in SendMail then fills with the device's error.
    void Next(int timeoutMs) { TCP::ReadLine(&device_, line_, sizeof line_, timeoutMs); }
    // Reads the rest of a reply of several lines, handing each line but the last to look.
    template <class F>
    void RestOfReply(int timeoutMs, F look) {
        // Stops at the line without a dash and leaves it in line_ for the caller's code check; an
        // empty line after a time-out also ends the loop.
        while (smtp::Continues(line_)) {
            look(line_);
            Next(timeoutMs);
        }
    }

    // EHLO and what the server offers; HELO when EHLO is refused.
    smtp::EhloOffers Greet(const STRING& argument) {
        smtp::EhloOffers offers;
        Command(("EHLO " + std::string(argument.CStr())).c_str());
        RestOfReply(timeouts_.command, [&](const char* line) {
            smtp::NoteAuth(line, &offers);
            smtp::NoteStartTls(line, &offers);
        });
        // The last line is no AUTH offer, but its STARTTLS counts.
        smtp::NoteStartTls(line_, &offers);
        // A refused EHLO may still have listed offers on its lines; they are cleared because a
        // HELO session has none.
        if (!smtp::Positive(line_)) {
            offers = {};
            Command(("HELO " + std::string(argument.CStr())).c_str());
            // The HELO reply is read to its last line so that its rest is not taken for the reply
            // to the next command.
            RestOfReply(timeouts_.command, [](const char*) {});
        }
        return offers;
    }

    // Sends the message with the SMTP line rules: lines end in CR LF, trailing blanks go, and a
    // line that begins with "." gets a second one, which the server takes away again.
    bool SendMessage(const char* message, long long* bytes, long* lines) {
        std::string out;
        out.reserve(kChunk + 1024);
        const char* p = message;
        const char* end = message + std::strlen(message);
        for (;;) {
            const char* lf =
                static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
            const char* stop = lf != nullptr ? lf : end;
            // Trailing spaces and CRs go, so a CR LF line end in the message is not doubled.
            const char* b = stop;
            while (b > p && (b[-1] == ' ' || b[-1] == '\r')) --b;
            // Dot stuffing: ".x" goes out as "..x"; a line of only spaces and CRs becomes empty
            // and is never stuffed.
            if (b > p && *p == '.') out += '.';
            out.append(p, static_cast<std::size_t>(b - p));
            out += "\r\n";
            ++*lines;
            if (out.size() >= kChunk) {
                *bytes += static_cast<long long>(out.size());
                if (!device_.Write(out.data(), static_cast<int>(out.size()))) return false;
                out.clear();
            }
            // A message ending in LF gets one more empty line: "a\n" goes out as "a\r\n\r\n" and
            // counts 2 lines.
            if (lf == nullptr) break;
            p = lf + 1;
            // An LF followed by CR also counts as a single line end.
            if (p < end && *p == '\r') ++p;
        }
        *bytes += static_cast<long long>(out.size());
        // When nothing is left to send, no write is made and the result is success.
        return out.empty() || device_.Write(out.data(), static_cast<int>(out.size()));
    }

private:
    TCPIPIO device_;
    MAILTIMEOUTS timeouts_;
    int callerTimeout_;
    char line_[kLineSize] = "";
};

// Such a sender goes out as the empty path "<>" and also forces the greeting name "anonymous".
bool IsAnonymous(const STRING& sender) {
    return sender.IsEmpty() || sender == "anonymous";
}

}  // namespace

int EMAIL::SendMail(const char* message, char* replyBuffer, int replySize, int timeoutMs) {
    Dialogue d(Timeouts, timeoutMs);
    TCPIPIO& device = d.Device();
    // Every path after the connection returns through finish: on failure it fills an empty reply
    // line from the device (its own error text when LASTERROR is set, else the system text, else
    // "999 Timeout") and drops the call, then copies the line to the caller and reports the stage.
    const auto finish = [&](int ok) {
        if (!ok) {
            // A failure always says why: a silent or vanished server leaves no reply line.
            if (d.Line()[0] == 0) {
                const STRING system = device.GetInfo("WSALASTERRORSTRING");
                if (device.GetInfo("LASTERROR") != "0")
                    d.SetLine(device.GetInfo("LASTERRORSTRING").CStr());
                else
                    d.SetLine(system.NotEmpty() ? system.CStr() : "999 Timeout");
            }
            LOGIT("EMAIL::SendMail failed: %s\n", d.Line());
            device.DropCall();
        }
        if (replyBuffer != nullptr && replySize > 0) std::snprintf(replyBuffer, replySize, "%s", d.Line());
        Report(ok ? MAILSTAGE::Sent : MAILSTAGE::Failed, d.Line());
        return ok;
    };

    // Header faults are caught before any connection is made.
    if (const STRING fault = HeaderFault(); fault.NotEmpty()) {
        d.SetLine(("Mail refused: " + std::string(fault.CStr())).c_str());
        return finish(0);
    }
    if (message == nullptr) message = "";

    // The host may name a port; without one, the SMTP service's.
    std::string host, port;
    // SplitDestination leaves "23" when no port is given, so it is replaced by the SMTP service
    // name; "mail.example:587" gives host "mail.example" and port "587".
    if (!TCPIPIO::SplitDestination(SmtpHost.CStr(), &host, &port)) port = "smtp";
    const std::string destination =
        (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port;
    // A numeric port is used as given and a name is looked up; the number only decides whether TLS
    // starts right after connecting.
    const int portNumber = std::isdigit(static_cast<unsigned char>(port[0])) ? std::atoi(port.c_str())
                                                                             : platform::ServicePort(port);
    Report(MAILSTAGE::Connecting, host.c_str());
    // Nothing is connected here, so the failure is reported directly, without finish and its
    // DropCall.
    if (!device.MakeCall(destination.c_str())) {
        d.SetLine(device.GetInfo("LASTERRORSTRING").CStr());
        LOGIT("EMAIL::SendMail error: %s\n", d.Line());
        Report(MAILSTAGE::Failed, d.Line());
        if (replyBuffer != nullptr && replySize > 0) std::snprintf(replyBuffer, replySize, "%s", d.Line());
        return 0;
    }
    bool secure = false;
    STRING tlsError;
    // On the TLS port the session is encrypted before the greeting; on other ports TLS can come
    // later through STARTTLS.
    if (portNumber == TlsPort) {
        Report(MAILSTAGE::Securing, host.c_str());
        if (!device.StartTls(host.c_str(), Timeouts.command, &tlsError)) {
            d.SetLine(tlsError.CStr());
            return finish(0);
        }
        secure = true;
    }

    // The greeting waits with the caller's time-out, and all lines of a multi-line greeting are
    // read before its code is checked.
    d.Next(timeoutMs);
    d.RestOfReply(timeoutMs, [](const char*) {});
    if (!smtp::Positive(d.Line())) return finish(0);

    STRING greeting = HeloDomain;
    if (greeting.IsEmpty() && Receivers.NumItems() > 0) {
        const STRING& first = Receivers[0];
        if (const int at = first.Pos('@'); at >= 0) greeting = first.Substr(at + 1);
    }
    if (greeting.IsEmpty()) greeting = kDefaultDomain;
    if (IsAnonymous(Sender)) greeting = "anonymous";
    // A domain taken from an address must not smuggle a second command into the greeting.
    if (greeting.Pos('\r') >= 0 || greeting.Pos('\n') >= 0) greeting = kDefaultDomain;

    smtp::EhloOffers offers = d.Greet(greeting);
    // After the TLS handshake, EHLO is sent again and its offers replace the earlier ones.
    if (offers.startTls && !secure) {
        Report(MAILSTAGE::Securing, host.c_str());
        d.Command("STARTTLS");
        // STARTTLS needs exactly 220; any other reply ends the dialogue.
        if (smtp::ReplyCode(d.Line()) != 220) return finish(0);
        if (!device.StartTls(host.c_str(), Timeouts.command, &tlsError)) {
            d.SetLine(tlsError.CStr());
            return finish(0);
        }
        secure = true;
        offers = d.Greet(greeting);
    }

    // Both user and password must be set; CRAM-MD5 is preferred when it is offered and allowed,
    // and when neither it nor LOGIN is offered the mail goes on without AUTH.
    if (User.NotEmpty() && Password.NotEmpty()) {
        if (offers.cramMd5 && CramAllowed) {
            Report(MAILSTAGE::Authenticating, "CRAM-MD5");
            d.Command("AUTH CRAM-MD5");
            if (smtp::ReplyCode(d.Line()) != 334) return finish(0);
            // The challenge is the text from the fifth character on, after the code and its blank
            // (empty for a line shorter than four), passed through UnMime.
            const STRING challenge =
                STRING(d.Line() + std::min<std::size_t>(4, std::strlen(d.Line()))).UnMime();
            d.Command(CramMd5Answer(User, Password, challenge).CStr(), true);
            if (!smtp::Positive(d.Line())) return finish(0);
        } else if (offers.login) {
            Report(MAILSTAGE::Authenticating, "LOGIN");
            d.Command("AUTH LOGIN");
            if (smtp::ReplyCode(d.Line()) != 334) return finish(0);
            // The 334 reply just read marks the device, so WriteCmd logs this user name and the
            // password that follows as "******".
            d.Command(User.AsMime(0).CStr());
            if (smtp::ReplyCode(d.Line()) != 334) return finish(0);
            d.Command(Password.AsMime(0).CStr(), true);
            if (!smtp::Positive(d.Line())) return finish(0);
        }
    }

    d.Command(("MAIL FROM:<" + std::string(IsAnonymous(Sender) ? "" : Sender.CStr()) + ">").c_str());
    if (!smtp::Positive(d.Line())) return finish(0);
    for (int i = 0; i < Receivers.NumItems(); ++i) {
        d.Command(("RCPT TO:<" + std::string(Receivers[i].CStr()) + ">").c_str());
        // A refused receiver is only logged, and the mail goes on to the others.
        if (!smtp::Positive(d.Line()))
            LOGIT("EMAIL::SendMail receiver %s refused: %s\n", Receivers[i].CStr(), d.Line());
    }
    // Only the last RCPT reply decides: a refused last receiver ends the dialogue, earlier
    // refusals do not, and with no receivers line_ still holds the MAIL FROM reply.
    if (!smtp::Positive(d.Line())) return finish(0);
    d.Command("DATA");
    // Any 2xx or 3xx reply to DATA is accepted, the usual one being 354.
    if (const int code = smtp::ReplyCode(d.Line()); code < 200 || code > 399) return finish(0);

    Report(MAILSTAGE::Sending, "");
    long long bytes = 0;
    long lines = 0;
    if (!d.SendMessage(message, &bytes, &lines)) {
        // Emptied so that finish reports the device's write error.
        d.SetLine("");
        return finish(0);
    }
    LOGIT("EMAIL::SendMail sent %ld lines, %lld bytes\n", lines, bytes);
    // The closing "." is sent without reading a reply; that reply may be slow, so it is read next
    // with the end time-out.
    TCP::WriteCmd(&device, ".", nullptr, 0, 0);
    d.SetLine("");
    d.Next(Timeouts.end);
    if (d.Line()[0] == 0) d.SetLine("999 Timeout");
    if (!smtp::Positive(d.Line())) return finish(0);

    char quitReply[kLineSize];
    // The QUIT reply goes to its own buffer so that line_ keeps the accepting reply that finish
    // reports.
    TCP::WriteCmd(&device, "QUIT", quitReply, sizeof quitReply, Timeouts.command);
    device.DropCall();
    return finish(1);
}
