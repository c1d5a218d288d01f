/*
 * Runs the Send button's work against a MAILSENDVIEW, so the dialog or a test can show it. The
 * form's fields go into the mail, the user is asked to have a connection, the mail is sent, and
 * the outcome sets the status, a message and the buttons. The texts come from two parallel tables
 * indexed by entry: German for language 7, English otherwise.
 */
#include "setup/services/mail_send_step.h"

namespace {

constexpr int kGerman = 7;
// This is the last index of both eight-entry tables, so MailSendText uses it as its upper bound.
constexpr int kTextMissing = 7;

constexpr const char* kEnglish[] = {
    "Internet Connection",
    "Please press OK when an Internet connection is available",
    "Sending mail ...",
    "Your mail has been sent. Thank you!",
    "Error: ",
    ("An error occurred ($error)!\r\rPlease try the send button again or use fax/mail or your own email "
     "program to send the text."),
    "Done",
    "Please write the text of your mail first.",
};

constexpr const char* kGermanTexts[] = {
    "Internet Verbindung",
    "Bitte klicken Sie auf OK, wenn Sie eine Internetverbindung hergestellt haben.",
    "Sende eMail ...",
    "Die eMail wurde verschickt. Vielen Dank!",
    "Fehler: ",
    ("Es ist ein Fehler aufgetreten ($error).\r\rBitte versuchen Sie es noch einmal oder schicken Sie den "
     "Text per Post, Fax oder mit Ihrem eigenen eMail Programm."),
    "Fertig",
    "Bitte schreiben Sie zuerst den Text Ihrer eMail.",
};

}  // namespace

const char* MailSendText(int entry, int language) {
    if (entry < 0 || entry > kTextMissing) return "";
    return language == kGerman ? kGermanTexts[entry] : kEnglish[entry];
}

const char* MailCancelLabel(int language) {
    return language == kGerman ? "Abbruch" : "Cancel";
}

// Both buttons are disabled before sending, and every path enables Cancel again. A text of three
// characters or fewer, such as "abc", returns 0 without sending.
int MailSendStep(EMAIL& mail, MAILSENDVIEW& view, const MAILFORM& form, const STRING& caption, int language) {
    const auto text = [language](int entry) { return STRING(MailSendText(entry, language)); };
    mail.Receivers.DeleteAllItems();
    STRING receiver = form.receiver;
    mail.Receivers.AppendItem(receiver.Trim('B', " "));
    mail.Sender = form.sender;
    mail.Sender.Trim('B', " ");
    mail.Subject = form.subject;
    mail.Body = form.text;
    view.EnableSend(false);
    view.EnableCancel(false);

    // Nothing worth sending: say so and let the user write it, instead of a silent "Done".
    if (form.text.Length() <= 3) {
        view.Inform(caption, text(kTextMissing));
        view.EnableSend(true);
        view.EnableCancel(true);
        return 0;
    }
    view.Inform(text(0), text(1));
    view.SetStatus(text(2));
    STRING reply;
    const int ok = mail.Send(&reply);
    if (ok) {
        view.SetStatus(text(3));
        view.Inform(caption, text(3));
        mail.Sent = 1;
    } else {
        // The status gets "Error: " followed by the reply, and the message replaces $error once
        // with the same reply.
        view.SetStatus(text(4) << reply);
        STRING message = text(5);
        message.Replace("$error", reply.CStr(), 1);
        view.Complain(caption, message);
        // Send is enabled again only after a failure, so the user can retry. After a success, only
        // Cancel remains, relabelled "Done".
        view.EnableSend(true);
    }
    view.EnableCancel(true);
    view.LabelCancel(text(6));
    return ok;
}
