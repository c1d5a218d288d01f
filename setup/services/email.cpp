/*
 * Builds a mail message as text and hands it to SendMail. The constructor trims sender, receiver
 * and host, and gives an empty sender a default address. AddAttachment turns each attachment into
 * a finished MIME part kept in Attachments. CreateMailString checks the header fields with
 * HeaderFault, then writes From, To, Date and Subject and the body as CRLF lines from BodyLines.
 * Only when attachments exist does it add a multipart wrapper with a boundary that no part
 * contains. Send ties the two together and reports a refusal through Status.
 */
#include "setup/services/email.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

namespace {

// kDays is indexed by tm_wday (0 is Sunday) and kMonths by tm_mon (0 is January), in the English
// forms the Date header takes.
constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Looks for a CR or LF anywhere; a header value holding one could end its line and start another.
bool HasLineBreak(const STRING& s) {
    for (int i = 0; i < s.Length(); ++i)
        if (s.Buffer[i] == '\r' || s.Buffer[i] == '\n') return true;
    return false;
}

STRING Trimmed(const char* text) {
    STRING s(text != nullptr ? text : "");
    s.Trim('B', " ");
    return s;
}

void AppendBytes(std::string& out, const STRING& s) {
    if (s.Length() > 0) out.append(s.Buffer, static_cast<std::size_t>(s.Length()));
}

}  // namespace

EMAIL::EMAIL(const char* sender, const char* receiver, const char* subject, const char* body,
             const char* smtpHost)
    : Sender(Trimmed(sender)),
      SenderName(""),
      Subject(subject != nullptr ? subject : ""),
      SmtpHost(Trimmed(smtpHost)),
      User(""),
      Password(""),
      HeloDomain(""),
      Body(body != nullptr ? body : "") {
    // An empty sender becomes anonymous@ plus kDefaultDomain, so a mail built right away has a
    // From address.
    if (Sender.IsEmpty()) Sender = STRING("anonymous@") << kDefaultDomain;
    // Only one receiver is set here; more can be appended to Receivers, and HeaderFault checks
    // each one.
    Receivers.AppendItem(Trimmed(receiver));
}

void EMAIL::Report(MAILSTAGE stage, const STRING& detail) const {
    if (Status) Status(stage, detail);
}

// Called before every build; the first field with a CR or LF decides the reason returned.
STRING EMAIL::HeaderFault() const {
    if (HasLineBreak(Sender)) return "line break in the sender";
    if (HasLineBreak(SenderName)) return "line break in the sender name";
    if (HasLineBreak(Subject)) return "line break in the subject";
    for (int i = 0; i < Receivers.NumItems(); ++i)
        if (HasLineBreak(Receivers[i])) return "line break in a receiver";
    return "";
}

STRING EMAIL::DateText(long long unixSeconds, int utcOffsetMinutes) {
    // The offset is added before gmtime_r, so the broken-down fields read as local time:
    // 1700000000 with offset 60 yields the UTC fields of 1700003600.
    const std::time_t local = static_cast<std::time_t>(unixSeconds + utcOffsetMinutes * 60LL);
    std::tm t{};
    gmtime_r(&local, &t);
    // The sign first, then the hours and minutes of the distance without theirs: -03:30 is
    // "-0330", not "-3-30". UTC itself is "+0000": "-0000" would tell readers that the zone is
    // unknown.
    const int distance = std::abs(utcOffsetMinutes);
    STRING text;
    // Offset 330 gives '+', 330/60 = 5 and 330%60 = 30, so the zone reads +0530.
    text.Format("%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", kDays[t.tm_wday], t.tm_mday, kMonths[t.tm_mon],
                t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec, utcOffsetMinutes >= 0 ? '+' : '-',
                distance / 60, distance % 60);
    return text;
}

// Splits the body at each LF and rebuilds it with CRLF endings. Leading CRs are cut from each
// line, and trailing CR, LF, blanks and tabs are cut too. A CR left inside a line becomes a blank.
// A line that is just "." gets a trailing blank so it cannot end the SMTP DATA phase. Example:
// "a\n" yields "a\r\n\r\n", because the text after the last LF is an empty final line.
STRING EMAIL::BodyLines(const STRING& body) {
    std::string out;
    out.reserve(static_cast<std::size_t>(body.Length()) + 64);
    const char* p = body.Buffer != nullptr ? body.Buffer : "";
    const char* end = p + body.Length();
    for (;;) {
        const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const char* stop = lf != nullptr ? lf : end;
        const char* a = p;
        const char* b = stop;
        while (a < b && (*a == '\r' || *a == '\n')) ++a;
        while (b > a && (b[-1] == '\r' || b[-1] == '\n' || b[-1] == ' ' || b[-1] == '\t')) --b;
        const std::size_t start = out.size();
        out.append(a, static_cast<std::size_t>(b - a));
        for (std::size_t i = start; i < out.size(); ++i)
            if (out[i] == '\r') out[i] = ' ';
        // Only a lone dot is changed: "." becomes ". ", while ".." or ".x" stay as they are.
        if (out.size() - start == 1 && out[start] == '.') out += ' ';
        out += "\r\n";
        if (lf == nullptr) break;
        p = lf + 1;
    }
    STRING s;
    s.BINARY::Append(out.data(), static_cast<int>(out.size()));
    return s;
}

STRING EMAIL::CreateMailString() {
    // The whole message is refused: the null string returned is what Send recognises with IsNull.
    if (const STRING fault = HeaderFault(); fault.NotEmpty()) {
        LOGIT("EMAIL::CreateMailString refused: %s\n", fault.CStr());
        return STRING();
    }
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm_gmtoff is in seconds east of UTC; divided by 60 it gives the minutes DateText expects,
    // e.g. 7200 becomes 120 and +0200.
    const STRING date = DateText(static_cast<long long>(now), static_cast<int>(local.tm_gmtoff / 60));

    std::string m;
    std::size_t attachmentBytes = 0;
    // The reserve is only an estimate: the body is doubled to allow for added CR bytes, 64 bytes
    // per attachment cover its boundary lines, and 1024 cover the headers.
    for (int i = 0; i < Attachments.NumItems(); ++i) attachmentBytes += Attachments[i].Length() + 64;
    m.reserve(static_cast<std::size_t>(Body.Length()) * 2 + attachmentBytes + 1024);

    m += "From: ";
    if (SenderName.NotEmpty()) {
        m += "\"";
        AppendBytes(m, SenderName);
        m += "\" <";
        AppendBytes(m, Sender);
        m += ">";
    } else {
        AppendBytes(m, Sender);
    }
    m += "\r\nTo: ";
    for (int i = 0; i < Receivers.NumItems(); ++i) {
        if (i > 0) m += ", ";
        AppendBytes(m, Receivers[i]);
    }
    m += "\r\nDate: ";
    AppendBytes(m, date);
    m += "\r\nSubject: ";
    AppendBytes(m, Subject);
    m += "\r\n";

    std::string boundary = "----=_Halvo_Mime_Part_08154711";
    const bool multipart = Attachments.NumItems() > 0;
    if (multipart) {
        // Appends '$' to the boundary while any attachment part contains it, stopping at 63
        // characters. The base is 30 characters, so at most 33 are added.
        for (bool clash = true; clash && boundary.size() < 63;) {
            clash = false;
            for (int i = 0; i < Attachments.NumItems() && !clash; ++i)
                clash = Attachments[i].Pos(boundary.c_str()) >= 0;
            if (clash) boundary += '$';
        }
        // The loop ends by 63 characters at the latest, which keeps this true.
        AssertMsg(boundary.size() < 64, "boundary.Length()<64", "email", __LINE__, nullptr, 0);
        m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
        m += "MIME-Version: 1.0\r\n\r\n";
        m += "This is a multi-part MIME message\r\nPlease use a MIME compliant mail\r\n"
             " reader to display this message.\r\n\r\n";
        // The body becomes the first part. The blank line written next ends this part's headers,
        // or the message headers when there are no attachments.
        m += "--" + boundary + "\r\nContent-Type: text/plain\r\n";
    }
    m += "\r\n";
    AppendBytes(m, BodyLines(Body));
    m += "\r\n";
    if (multipart) {
        for (int i = 0; i < Attachments.NumItems(); ++i) {
            m += "--" + boundary + "\r\n";
            AppendBytes(m, Attachments[i]);
        }
        m += "--" + boundary + "--\r\n\r\n";
    }
    STRING s;
    s.BINARY::Append(m.data(), static_cast<int>(m.size()));
    return s;
}

int EMAIL::AddAttachment(const char* type, const char* name, const BINARY& data) {
    // A null or empty type falls back to application/octet-stream; a null name becomes empty.
    STRING t(type != nullptr && *type ? type : "application/octet-stream");
    STRING n(name != nullptr ? name : "");
    // Type and name go into header lines: no line breaks, no quotation marks that would end the
    // quoted name early.
    if (HasLineBreak(t) || HasLineBreak(n) || n.Pos('"') >= 0) {
        LOGIT("EMAIL::AddAttachment refused: line break or quotation mark in type or name\n");
        return 0;
    }
    STRING part;
    part << "Content-Type: " << t << "; name=\"" << n << "\"\r\n";
    part << "Content-Transfer-Encoding: base64\r\n";
    part << "Content-Disposition: attachment; filename=\"" << n << "\"\r\n\r\n";
    // The part is stored complete with its headers and encoded data, so CreateMailString only puts
    // a boundary line before it.
    part << data.AsMime(1);
    Attachments.AppendItem(part);
    return 1;
}

// On a refusal, HeaderFault is called again to name the reason, because CreateMailString only
// logged it. reply gets that text or whatever SendMail left in buffer, which starts empty.
int EMAIL::Send(STRING* reply) {
    char buffer[256] = "";
    const STRING message = CreateMailString();
    int ok = 0;
    if (message.IsNull()) {
        std::snprintf(buffer, sizeof buffer, "Mail refused: %s", HeaderFault().CStr());
        Report(MAILSTAGE::Failed, buffer);
    } else {
        ok = SendMail(message.CStr(), buffer, sizeof buffer, 15000);
    }
    if (reply != nullptr) *reply = buffer;
    return ok;
}
