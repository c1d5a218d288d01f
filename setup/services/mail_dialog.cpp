// EMAIL's send dialog: a data-bound box over copies of the mail's fields whose Send button runs
// MailSendStep with the dialog's own controls as the view.
#include <string>

#include "platform/winsys/winsys.h"
#include "setup/resources/setup_ids.h"
#include "setup/services/email.h"
#include "setup/services/mail_send_step.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/ui/datadialog_containers.h"
#include "vostel/ui/datadialog_items.h"

namespace {

constexpr int kFieldLength = 128;
constexpr int kTextLength = 8192;

// The send dialog's controls as the send step sees them.
class DIALOGMAILVIEW : public MAILSENDVIEW {
public:
    explicit DIALOGMAILVIEW(HWND dialog) : Dialog(dialog) {}
    void SetStatus(const STRING& text) override { SetDlgItemText(Dialog, IDC_MAIL_STATUS, text.CStr()); }
    void Inform(const STRING& title, const STRING& text) override {
        LOGIT("EMAIL::Dialog info title=%s text=%s\n", title.CStr(), text.CStr());
        MessageBox(Dialog, text.CStr(), title.CStr(), MB_ICONINFORMATION | MB_OK);
    }
    void Complain(const STRING& title, const STRING& text) override {
        LOGIT("EMAIL::Dialog error title=%s text=%s\n", title.CStr(), text.CStr());
        MessageBox(Dialog, text.CStr(), title.CStr(), MB_ICONERROR | MB_OK);
    }
    void EnableSend(bool on) override { EnableWindow(GetDlgItem(Dialog, IDC_MAIL_SEND), on ? TRUE : FALSE); }
    void EnableCancel(bool on) override { EnableWindow(GetDlgItem(Dialog, IDCANCEL), on ? TRUE : FALSE); }
    void LabelCancel(const STRING& text) override { SetDlgItemText(Dialog, IDCANCEL, text.CStr()); }

private:
    HWND Dialog;
};

struct SENDCONTEXT {
    EMAIL* Mail;
    STRING Caption;
};

STRING FieldText(HWND dialog, int id) {
    HWND field = GetDlgItem(dialog, id);
    return STRING(field ? GetWindowTextString(field).c_str() : "");
}

// The Send button: what the fields hold now goes out, whatever the bound copies still say.
STRING SendPush(void* userData, HWND dialog, const STRING& value) {
    auto* context = static_cast<SENDCONTEXT*>(userData);
    MAILFORM form;
    form.receiver = FieldText(dialog, IDC_MAIL_TO);
    form.sender = FieldText(dialog, IDC_MAIL_FROM);
    form.subject = FieldText(dialog, IDC_MAIL_SUBJECT);
    form.text = FieldText(dialog, IDC_MAIL_TEXT);
    DIALOGMAILVIEW view(dialog);
    MailSendStep(*context->Mail, view, form, context->Caption, HALVOAPP::GetLanguage());
    return value;
}

}  // namespace

int EMAIL::Dialog(int templateId, const char* caption, HWND parent) {
    LOGIT("EMAIL::Dialog template=%d\n", templateId);
    STRING receiver(Receivers.NumItems() > 0 ? Receivers[0].CStr() : "");
    STRING sender = Sender;
    STRING subject = Subject;
    STRING text = Body;
    STRING sendValue("");
    SENDCONTEXT context{this, STRING(caption ? caption : "")};

    DATADIALOGBOX box(templateId, parent);
    HWND window = box.hWnd;
    if (!window) {
        LOGIT("EMAIL::Dialog: template %d not found\n", templateId);
        return 0;
    }
    if (caption && *caption) SetWindowText(window, caption);
    SetDlgItemText(window, IDCANCEL, MailCancelLabel(HALVOAPP::GetLanguage()));
    // Nobody at the screen answers a dialog with its default button; that must not send a mail
    // nobody wrote or approved, so Cancel answers instead.
    if (!winsys::SomeoneToAnswer(GetWindowTextString(window))) SendMessage(window, DM_SETDEFID, IDCANCEL, 0);
    box.AddItem(new ENTRYDATADIALOGITEM(IDC_MAIL_TO, receiver, kFieldLength));
    box.AddItem(new ENTRYDATADIALOGITEM(IDC_MAIL_FROM, sender, kFieldLength));
    box.AddItem(new ENTRYDATADIALOGITEM(IDC_MAIL_SUBJECT, subject, kFieldLength));
    box.AddItem(new ENTRYDATADIALOGITEM(IDC_MAIL_TEXT, text, kTextLength));
    box.AddItem(new PUSHDATADIALOGITEM(IDC_MAIL_SEND, sendValue, SendPush, &context));
    box.Process();
    LOGIT("EMAIL::Dialog sent=%d\n", Sent);
    return Sent ? 1 : 0;
}
