// The order form's model: the order settings ("order.cfg") and the chosen distributor's file,
// prices kept in whole cents, the rules between products, the totals and the order text that is
// mailed, saved or printed. The pages of the form only show and bind what this class holds.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vostel/core/string.h"
#include "vostel/stores/hash.h"

namespace setup {

inline constexpr const char* kOrderSettingsFile = "order.cfg";
inline constexpr int kOrderProducts = 6;

// A "YYYY-MM-DD" text with that exact form (digits, "-" at positions 4 and 7, month 1..12 and
// day 1..31); anything else is not a date.
bool IsOrderDate(const std::string& text);

// "12", "12.5", "12.50" or "12,50" as cents; false for anything else (no sign, at most two
// decimals, at most 9 integer digits).
bool ParseCents(const std::string& text, long long& cents);
// cents as "%6.2lf" would print the same amount: at least 6 characters, right-aligned.
std::string CentsText(long long cents, int width = 6);

struct OrderProduct {
    bool present = false;  // the slot has a valid price
    std::string name;
    std::string articleNumber;  // empty: none
    long long unitCents = 0;
    long long shippingCents = 0;  // a whole number of the currency
};

struct OrderTotals {
    long long subtotal = 0, shipping = 0, total = 0;
};

class ORDERFORM {
public:
    // Texts by string resource id; the language library by default.
    using TextSource = std::function<STRING(unsigned)>;
    // A yes/no question (title, text); true for Yes.
    using Question = std::function<bool(const STRING&, const STRING&)>;

    explicit ORDERFORM(TextSource texts = {});

    HASH Settings;     // "order.cfg"
    HASH Distributor;  // the chosen distributor's file
    OrderProduct Products[kOrderProducts];
    // What was wrong in the files, one line each, for the user; the rest was loaded.
    std::vector<std::string> Problems;

    // Loads "order.cfg" (false when it cannot be read: the defaults are filled anyway), resolves
    // the language keys with suffix and fills the defaults of missing keys.
    bool LoadSettings(const char* path, const STRING& languageSuffix);
    void FillDefaults();
    // Whether "Expire" lies before today; a malformed "Expire" is reported and never expires.
    bool PriceListExpired(const std::string& today);

    // "Distributor" as (name, display text) pairs; entries without a name are skipped.
    std::vector<std::pair<std::string, std::string>> Distributors() const;
    // Index of "DefaultDistributor" in the list (0 when it names none).
    int DefaultDistributorIndex() const;
    // Stores the chosen name in "DefaultDistributor" and loads its file from programFolder. A name
    // that would leave programFolder is refused and reported (false); so is an unreadable file.
    bool ChooseDistributor(int index, const std::string& programFolder, const STRING& languageSuffix);

    int Amount(int product) const;  // "Amt"i clamped to 0..999
    void SetAmount(int product, int amount);

    // Asks about every rule of the ordered products; true when the user answered Yes to one of
    // them (stay on the page and correct the order).
    bool RulesSendBack(const Question& ask, const STRING& caption, const std::string& today);

    OrderTotals Totals() const;
    // The totals the given amounts would make (the products page shows them while typing).
    OrderTotals TotalsFor(const int (&amounts)[kOrderProducts]) const;
    // The order text, lines ending in CR LF.
    STRING OrderText(const std::string& today) const;

    // Removes the card number and expiry and writes "order.cfg" atomically; false (old file kept)
    // when it cannot be written.
    bool SaveSettings(const char* path);

    STRING Text(unsigned id) const;
    // A setting's value, empty when "order.cfg" has none.
    std::string Value(const char* key) const;

private:
    void LoadProducts();
    void CheckRuleSyntax(int product);

    TextSource texts_;
};

// Field index of a "|"-separated text (empty when it has fewer fields).
std::string OrderField(const std::string& text, int index);

// Writes the order text unchanged to path with owner-only permissions (it may hold the card
// number); false when it cannot be written.
bool SaveOrderText(const std::string& path, const STRING& text);

}  // namespace setup
