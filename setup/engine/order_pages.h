// The order form's wizard: its step table and its pages, each a data-bound dialog over the order
// settings and the chosen distributor's file that ORDERFORM holds, and the three ways out of the
// delivery page (mail, save, print).
#pragma once

#include <string>

#include "setup/engine/order_delivery.h"
#include "setup/engine/order_form.h"
#include "setup/engine/setup_dialog_box.h"

namespace setup {

// What the pages of one order run share.
struct OrderSession {
    explicit OrderSession(ORDERFORM::TextSource texts = {}) : form(std::move(texts)) {}

    ORDERFORM form;
    std::string folder;  // where "order.cfg" and the distributor files lie; empty: the current folder
    STRING languageSuffix{""};
    std::string today;  // "YYYY-MM-DD"
    std::string caption;
    bool expired = false;
    bool expiryShown = false;  // the expired price list was told once
    bool delivered = false;
    STRING orderText{""};
    std::string priceListUrl;  // opened when the price list has expired
    // Sends the composed mail; the send dialog when empty.
    ORDERMAILSENDER sendMail;
    std::size_t problemsShown = 0;  // form.Problems already told to the user
};

inline constexpr int kOrderLastStep = 11;
inline constexpr int kOrderSteps = kOrderLastStep + 1;  // the steps and the end marker

void BuildOrderSteps(SETUPSTEP (&steps)[kOrderSteps]);
// The session the page functions work on (null: none).
void SetOrderSession(OrderSession* session);

// Tells the user, in one box, what the order files held that could not be used and has not been
// told yet.
void ShowOrderProblems(OrderSession& session);

// The text the products page shows while amounts are typed: "<Total>: <currency> <amount>".
std::string RunningTotalText(const ORDERFORM& form, const int (&amounts)[kOrderProducts]);

}  // namespace setup
