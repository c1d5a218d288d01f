// The order's ways out besides saving: the enciphered mail and the printout, and the texts that
// confirm a delivery or report its failure. The mail is handed to a sender (the send dialog in
// the form, the server directly in tests), so composing it stays apart from the dialog.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "setup/engine/order_form.h"
#include "setup/services/email.h"

namespace setup {

// The mail to the distributor: sender "UserEmail", receiver and server from "DistributorEmail",
// subject "AppName AppVersion <field 1 of 3199>", the order text enciphered with the key of 3178
// and attached as "order.skf". Null, with why, when a header value holds a line break, the
// distributor has no mail address or the text cannot be enciphered.
std::unique_ptr<EMAIL> ComposeOrderMail(const ORDERFORM& form, const STRING& text, std::string& why);

// Who sends the composed mail; 1 when it went. The send dialog in the form.
using ORDERMAILSENDER = std::function<int(EMAIL& mail, const STRING& caption)>;
// The send dialog (template 2090) captioned with field 0 of 3199, as the form sends.
int SendOrderMailByDialog(EMAIL& mail, const STRING& caption);
// Sends straight to the server without a dialog.
int SendOrderMailDirectly(EMAIL& mail, const STRING& caption);

// 3192 with "$OPERATION" replaced by field operation of 3191 (1 print, 2 save); when saving a
// text that holds a card number, a warning that the file holds it in clear is added.
STRING OrderConfirmation(const ORDERFORM& form, int operation);
// 3193 with "$OPERATION" replaced likewise.
STRING OrderFailure(const ORDERFORM& form, int operation);
// The name proposed for saving: "<AppName>-<3182>.txt".
std::string ProposedOrderFileName(const ORDERFORM& form);

}  // namespace setup
