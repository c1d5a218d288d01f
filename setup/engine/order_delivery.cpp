/*
 * Builds the order mail and the texts around a delivery from an ORDERFORM's values and resource
 * texts. ComposeOrderMail reads the distributor's "DistributorEmail" as '|'-separated fields and
 * builds the mail. It then rejects the mail on a header fault or a failed encipherment before
 * returning it, and the two senders hand it on. The confirmation, failure and file-name helpers
 * substitute values into resource texts.
 */
#include "setup/engine/order_delivery.h"

#include "setup/engine/description.h"

namespace setup {

namespace {

// A null STRING becomes an empty string instead of being read.
std::string Std(const STRING& s) {
    return s.IsNull() ? std::string() : std::string(s.Buffer, static_cast<std::size_t>(s.Length()));
}

// Searching resumes after the inserted text, so a replacement that contains from is not expanded
// again.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

}  // namespace

std::unique_ptr<EMAIL> ComposeOrderMail(const ORDERFORM& form, const STRING& text, std::string& why) {
    const std::string address = form.Distributor.CheckKey("DistributorEmail")
                                    ? Std(form.Distributor["DistributorEmail"])
                                    : std::string();
    // Field 0 of "a|b" is a and field 1 is b; a missing key gives an empty receiver and the early
    // return.
    const std::string receiver = OrderField(address, 0);
    if (receiver.empty()) {
        why = "The distributor file names no mail address.";
        return nullptr;
    }
    const std::string subject =
        form.Value("AppName") + " " + form.Value("AppVersion") + " " + OrderField(Std(form.Text(3199)), 1);
    auto mail = std::make_unique<EMAIL>(form.Value("UserEmail").c_str(), receiver.c_str(), subject.c_str(),
                                        Std(text).c_str(), OrderField(address, 1).c_str());
    // The sender and the product name come from a settings file: no line break may reach a header.
    const STRING fault = mail->HeaderFault();
    if (fault.NotNull() && fault.Length() > 0) {
        why = Std(fault);
        return nullptr;
    }
    if (mail->Encrypt(form.Text(3178).CStr(), "order.skf") != 1) {
        why = "The order could not be enciphered.";
        return nullptr;
    }
    return mail;
}

int SendOrderMailByDialog(EMAIL& mail, const STRING& caption) {
    return mail.Dialog(2090, caption.CStr());
}

int SendOrderMailDirectly(EMAIL& mail, const STRING&) {
    // The server's reply is read into reply and dropped; only the return code reaches the caller.
    STRING reply;
    return mail.Send(&reply);
}

STRING OrderConfirmation(const ORDERFORM& form, int operation) {
    std::string text =
        ReplaceAll(Std(form.Text(3192)), "$OPERATION", OrderField(Std(form.Text(3191)), operation));
    const int method = LeadingNumber(form.Value("UserPayMethod").c_str());
    // Only saving (2) with pay method 0 or 1 appends text 3187 after a blank line.
    if (operation == 2 && (method == 0 || method == 1)) text += "\r\n\r\n" + Std(form.Text(3187));
    return STRING(text.c_str());
}

STRING OrderFailure(const ORDERFORM& form, int operation) {
    return STRING(
        ReplaceAll(Std(form.Text(3193)), "$OPERATION", OrderField(Std(form.Text(3191)), operation)).c_str());
}

std::string ProposedOrderFileName(const ORDERFORM& form) {
    return "./" + form.Value("AppName") + "-" + Std(form.Text(3182)) + ".txt";
}

}  // namespace setup
