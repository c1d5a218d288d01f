// EMAIL: one Internet mail, built as text (headers, MIME multipart when it has attachments) and
// delivered to an SMTP server over a TCPIPIO of its own, with optional AUTH LOGIN or CRAM-MD5,
// STARTTLS whenever the server offers it and TLS from the start on the submissions port. The body
// can be enciphered with Blowfish before it is sent.
#pragma once

#include <functional>

#include "platform/win_types.h"
#include "vostel/core/string.h"
#include "vostel/core/stringarray.h"

// Where a send stands, for a dialog's status line.
enum class MAILSTAGE { Connecting, Securing, Authenticating, Sending, Sent, Failed };
using MAILSTATUS = std::function<void(MAILSTAGE stage, const STRING& detail)>;

// Waits of the SMTP dialogue in milliseconds.
struct MAILTIMEOUTS {
    int command = 5000;  // the first reply line to a command
    int end = 20000;     // the reply to the final "."
    int connect = -1;    // the device's default
};

class EMAIL {
public:
    static constexpr const char* kDefaultDomain = "halvo.example";
    static constexpr int kSubmissionsPort = 465;

    EMAIL(const char* sender, const char* receiver, const char* subject, const char* body,
          const char* smtpHost);

    // The complete message; a null string when a header value holds a line break.
    STRING CreateMailString();
    // Delivers message; 1 on success. replyBuffer receives the server's last reply line (or why
    // no connection was made or the mail was refused here).
    int SendMail(const char* message, char* replyBuffer, int replySize, int timeoutMs);
    // CreateMailString and SendMail with the usual time-out; reply gets the last reply line.
    int Send(STRING* reply);
    // Appends a MIME part ("application/octet-stream" when type is empty).
    int AddAttachment(const char* type, const char* name, const BINARY& data);
    // Enciphers the body with Blowfish CBC; attaches the result under attachmentName when given.
    // 0 when the cipher is unavailable, the key is not a multiple of 8 bytes, or the check fails.
    int Encrypt(const char* key, const char* attachmentName);
    // The send dialog from the template (a resource of the application's language library),
    // captioned with caption when it is not empty, owned by parent; 1 when the mail was sent.
    int Dialog(int templateId, const char* caption, HWND parent = nullptr);

    // A reason when sender, sender name, receivers or subject would break a header line or a
    // command (a CR or LF in them); empty when all are sound.
    STRING HeaderFault() const;

    // The "Date:" value for a moment and its distance from UTC in minutes (east positive).
    static STRING DateText(long long unixSeconds, int utcOffsetMinutes);
    // The body's lines as the message carries them.
    static STRING BodyLines(const STRING& body);

    STRING Sender;
    STRING SenderName;
    STRING Subject;
    STRING SmtpHost;
    STRING User;
    STRING Password;
    STRING HeloDomain;
    STRING Body;
    STRINGARRAY Attachments;
    STRINGARRAY Receivers;
    int Sent = 0;
    int CramAllowed = 0;

    // Beyond the fields above: the dialogue's waits, the port that takes TLS from the start, and
    // who hears how a send goes.
    MAILTIMEOUTS Timeouts;
    int TlsPort = kSubmissionsPort;
    MAILSTATUS Status;

private:
    void Report(MAILSTAGE stage, const STRING& detail) const;
};
