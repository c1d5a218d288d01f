// What the send dialog's Send button does, apart from the dialog itself: the fields go into the
// mail, the user is told before and after, and the buttons follow the outcome. The dialog (or a
// test) supplies the view it shows these on.
#pragma once

#include "setup/services/email.h"

class MAILSENDVIEW {
public:
    virtual ~MAILSENDVIEW() = default;
    virtual void SetStatus(const STRING& text) = 0;
    virtual void Inform(const STRING& title, const STRING& text) = 0;
    virtual void Complain(const STRING& title, const STRING& text) = 0;
    virtual void EnableSend(bool on) = 0;
    virtual void EnableCancel(bool on) = 0;
    virtual void LabelCancel(const STRING& text) = 0;
};

// The four edit fields of the send dialog.
struct MAILFORM {
    STRING receiver;
    STRING sender;
    STRING subject;
    STRING text;
};

// The dialog's texts by entry (0 to 6; 7: the text is missing) in German for language 7, else
// in English.
const char* MailSendText(int entry, int language);
// The Cancel button's label before anything was sent.
const char* MailCancelLabel(int language);

// Runs the Send button: returns 1 when the mail went out (mail.Sent is set then).
int MailSendStep(EMAIL& mail, MAILSENDVIEW& view, const MAILFORM& form, const STRING& caption, int language);
