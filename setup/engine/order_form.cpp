/*
 * Holds an order, made up of the order settings, the chosen distributor's description and up to
 * kOrderProducts priced products, and turns it into checks, totals and a printable text. The
 * intended order of calls is LoadSettings, which fills defaults, then ChooseDistributor, which
 * loads the distributor file and its products and drops rules it cannot parse. Amount, Totals,
 * RulesSendBack and OrderText read the state those leave. Faults in the input files are recorded
 * as sentences in Problems. Money is kept as whole cents in long long throughout.
 */
#include "setup/engine/order_form.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/safe_path.h"
#include "setup/engine/description.h"
#include "setup/engine/language_library.h"

namespace setup {

namespace {

std::string Std(const STRING& s) {
    return s.IsNull() ? std::string() : std::string(s.Buffer, static_cast<std::size_t>(s.Length()));
}

// The value of key, empty when the table has none (a const lookup of a missing key is an error).
std::string Get(const HASH& table, const char* key) {
    return table.CheckKey(key) ? Std(table[key]) : std::string();
}

// Every separator yields a field, so "a||b" gives a, empty, b, and an empty text gives one empty
// field.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

// Carriage returns are dropped. Empty lines between newlines are kept, but a final unterminated
// line is kept only when it is not empty.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 512-byte buffer first. When vsnprintf reports a longer result, it formats again,
// using the untouched original list, into a string of exactly that size plus the terminator. A
// negative result gives an empty string.
std::string Printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    char small[512];
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, fmt, copy);
    va_end(copy);
    std::string out;
    if (n >= 0 && static_cast<std::size_t>(n) < sizeof small) {
        out.assign(small, static_cast<std::size_t>(n));
    } else if (n > 0) {
        out.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(out.data(), out.size(), fmt, args);
        out.resize(static_cast<std::size_t>(n));
    }
    va_end(args);
    return out;
}

// A list of product numbers "0;3"; false when one is not a single digit 0..5.
bool ProductList(const std::string& arg, std::vector<int>& out) {
    out.clear();
    for (const std::string& item : Split(arg, ';')) {
        // Each item must be one character from '0' up to kOrderProducts-1; "0;3" gives 0 and 3,
        // while "", "12" or "0;" fail because Split yields an item that is empty or longer.
        if (item.size() != 1 || item[0] < '0' || item[0] >= '0' + kOrderProducts) return false;
        out.push_back(item[0] - '0');
    }
    return !out.empty();
}

const char* const kDirectDebit =
    "\f"
    "                 E I N Z U G S E R M A E C H T I G U N G\r\n"
    "\r\n"
    "  Hiermit ermaechtige(n) ich/wir\r\n"
    "\r\n"
    "$USER"
    "\r\n"
    "  widerruflich die Firma\r\n"
    "\r\n"
    "$DISTRIBUTOR"
    "\r\n"
    "  den Rechnungsbetrag von $TOTAL fuer die oben genannte Bestellung\r\n"
    "  bei Faelligkeit zu Lasten meines/unseres Kontos\r\n"
    "\r\n"
    "    Konto-Nr.:         $ACCOUNT\r\n"
    "    Bank und BLZ:      $BANK\r\n"
    "\r\n"
    "  durch Lastschrift einzuziehen. Wenn mein/unser Konto die erforderliche\r\n"
    "  Deckung nicht aufweist, besteht seitens des kontofuehrenden Kreditinstituts\r\n"
    "  keine Verpflichtung zur Einloesung.\r\n"
    "\r\n"
    "  $DATE\r\n"
    "\r\n"
    "\r\n"
    "  ________________________________________________\r\n"
    "  (Ort, Unterschrift des Kontoinhabers)\r\n";

}  // namespace

bool IsOrderDate(const std::string& text) {
    // Only the shape and ranges are checked: four digits, dash, two digits, dash, two digits, with
    // month 1 to 12 and day 1 to 31 whatever the month.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (int i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[static_cast<std::size_t>(i)] < '0' || text[static_cast<std::size_t>(i)] > '9') return false;
    const int month = std::atoi(text.substr(5, 2).c_str());
    const int day = std::atoi(text.substr(8, 2).c_str());
    return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

bool ParseCents(const std::string& text, long long& cents) {
    std::size_t i = 0;
    long long whole = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // A tenth digit in the whole part is refused, which keeps whole*100 far inside the long
        // long range.
        if (i >= 9) return false;
        whole = whole * 10 + (text[i] - '0');
        ++i;
    }
    if (i == 0) return false;
    long long fraction = 0;
    if (i < text.size()) {
        if (text[i] != '.' && text[i] != ',') return false;
        const std::string decimals = text.substr(i + 1);
        if (decimals.empty() || decimals.size() > 2) return false;
        for (char c : decimals)
            if (c < '0' || c > '9') return false;
        // One decimal counts as tenths: "12,5" gives 1200+50 = 1250 cents and "12.05" gives 1205;
        // "12." and "12.345" are refused.
        fraction = std::atoll(decimals.c_str()) * (decimals.size() == 1 ? 10 : 1);
    }
    cents = whole * 100 + fraction;
    return true;
}

std::string CentsText(long long cents, int width) {
    // Prints units and two-digit cents, right-aligned to width; 1250 gives "12.50".
    const std::string plain = Printf("%lld.%02lld", cents / 100, cents % 100);
    return Printf("%*s", width, plain.c_str());
}

// Fields are split on '|'; an index out of range, negative included, gives an empty string.
std::string OrderField(const std::string& text, int index) {
    const std::vector<std::string> fields = Split(text, '|');
    return index >= 0 && static_cast<std::size_t>(index) < fields.size()
               ? fields[static_cast<std::size_t>(index)]
               : std::string();
}

ORDERFORM::ORDERFORM(TextSource texts) : texts_(std::move(texts)) {
    // Without a text source, the form reads the language library through SetupString.
    if (!texts_) texts_ = [](unsigned id) { return SetupString(id); };
}

STRING ORDERFORM::Text(unsigned id) const {
    return texts_(id);
}

std::string ORDERFORM::Value(const char* key) const {
    return Get(Settings, key);
}

bool ORDERFORM::LoadSettings(const char* path, const STRING& languageSuffix) {
    // Defaults are filled even when the file could not be read, so every key in the default table
    // exists afterwards.
    const bool loaded = LoadDescription(Settings, path) != 0;
    if (!loaded) Problems.push_back(std::string("The order settings \"") + path + "\" could not be read.");
    PostProcessDescription(Settings, languageSuffix);
    FillDefaults();
    return loaded;
}

void ORDERFORM::FillDefaults() {
    static const std::pair<const char*, const char*> kDefaults[] = {
        {"AppRegistry", "*"},    {"UserName", ""},       {"UserAddress1", ""},
        {"UserAddress2", ""},    {"UserCity", ""},       {"UserCountry", ""},
        {"UserPhone", ""},       {"UserFax", ""},        {"UserEmail", ""},
        {"UserLicense", ""},     {"UserPayMethod", "0"}, {"UserPayCreditcard", "0000-0000-0000-0000"},
        {"UserPayExp", "00/00"}, {"UserPayAccount", ""}, {"UserPayBank", "000 000 00 - xxxxxxxxxxx"},
        {"UserComment", ""},
    };
    // A key counts as missing when it is absent or null; an empty but present value is kept.
    for (const auto& [key, value] : kDefaults)
        if (Settings.CheckKey(key) == 0 || Settings[key].IsNull()) Settings[key] = value;
    for (int i = 0; i < kOrderProducts; ++i) {
        const std::string key = "Amt" + std::to_string(i);
        if (Settings.CheckKey(key.c_str()) == 0 || Settings[key.c_str()].IsNull())
            Settings[key.c_str()] = "0";
    }
    const std::string help = Value("AppHelp");
    // An AppHelp value without '|' gets field 1 set to 0, e.g. "x" becomes "x|0" and an empty
    // value becomes "*|0".
    if (help.find('|') == std::string::npos) {
        const std::string file = help.empty() ? std::string("*") : help;
        Settings["AppHelp"] = (file + "|0").c_str();
    }
    const int method = std::atoi(Value("UserPayMethod").c_str());
    // atoi reads non-numeric text as 0, which is kept; only numbers outside 0..5 are reset.
    if (method < 0 || method > 5) Settings["UserPayMethod"] = "0";
}

bool ORDERFORM::PriceListExpired(const std::string& today) {
    const std::string expire = Value("Expire");
    if (expire.empty()) return false;
    if (!IsOrderDate(expire)) {
        Problems.push_back("Expire=" + expire + " is not a date of the form YYYY-MM-DD.");
        return false;
    }
    // Both sides have the YYYY-MM-DD form, so comparing the texts orders them as dates; today must
    // have that form too. An unparsable Expire is reported and treated as not expired.
    return expire < today;
}

std::vector<std::pair<std::string, std::string>> ORDERFORM::Distributors() const {
    std::vector<std::pair<std::string, std::string>> list;
    const std::string all = Value("Distributor");
    if (all.empty()) return list;
    // Entries are "name;label" separated by '|'. An entry without ';' uses its name as label, and
    // one with an empty name is skipped.
    for (const std::string& entry : Split(all, '|')) {
        const std::size_t semi = entry.find(';');
        std::string name = entry.substr(0, semi);
        if (name.empty()) continue;
        list.emplace_back(name, semi == std::string::npos ? name : entry.substr(semi + 1));
    }
    return list;
}

int ORDERFORM::DefaultDistributorIndex() const {
    const auto list = Distributors();
    const std::string chosen = Value("DefaultDistributor");
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].first == chosen) return static_cast<int>(i);
    // An unknown or missing default gives 0, also when the list is empty.
    return 0;
}

bool ORDERFORM::ChooseDistributor(int index, const std::string& programFolder, const STRING& languageSuffix) {
    // The previous distributor and products are cleared first, so every failure below leaves the
    // form with none.
    Distributor = HASH();
    for (OrderProduct& p : Products) p = OrderProduct();
    const auto list = Distributors();
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) {
        Problems.push_back("No distributor is named in the order settings.");
        return false;
    }
    const std::string& name = list[static_cast<std::size_t>(index)].first;
    // The name is remembered before it is checked, so a refused file is still stored as the
    // default.
    Settings["DefaultDistributor"] = name.c_str();
    // The name comes from a settings file: it may only name a file in the program's folder.
    std::string relative;
    const platform::NameCheck check = platform::NormaliseName(name, relative);
    if (check != platform::NameCheck::Ok) {
        Problems.push_back("The distributor file \"" + name + "\" was refused (" +
                           platform::NameCheckText(check) + ").");
        return false;
    }
    // The file must exist as a regular file under the program folder, or under the current folder
    // when none is given, before it is loaded by its joined path.
    const auto folder = platform::SafeFolder::Open(programFolder.empty() ? "." : programFolder);
    platform::EntryState state;
    if (!folder || folder->Examine(relative, state) != platform::Beneath::Ok ||
        state.type != platform::EntryType::File) {
        Problems.push_back("The distributor file \"" + name + "\" could not be read.");
        return false;
    }
    const std::string path = (programFolder.empty() ? std::string(".") : programFolder) + "/" + relative;
    if (LoadDescription(Distributor, path.c_str()) == 0) {
        Problems.push_back("The distributor file \"" + name + "\" could not be read.");
        return false;
    }
    PostProcessDescription(Distributor, languageSuffix);
    LoadProducts();
    return true;
}

void ORDERFORM::LoadProducts() {
    for (int i = 0; i < kOrderProducts; ++i) {
        const std::string n = std::to_string(i);
        OrderProduct& p = Products[i];
        p = OrderProduct();
        // Empty or null Rule and ArtNo values are set to "*", so every product index has both keys
        // afterwards.
        for (const char* key : {"Rule", "ArtNo"}) {
            const std::string k = key + n;
            if (Distributor[k.c_str()].IsNull() || Distributor[k.c_str()].Length() == 0)
                Distributor[k.c_str()] = "*";
        }
        const std::string name = Get(Distributor, ("Prod" + n).c_str());
        const std::string price = Get(Distributor, ("Price" + n).c_str());
        // A missing price or "*" leaves the product absent without recording a problem.
        if (price.empty() || price == "*") continue;
        // Price is "unit|shipping": "12.50|4.99" gives unit 1250 and shipping 499, which the
        // truncation below cuts to 400.
        const std::string unit = OrderField(price, 0);
        const std::string shipping = OrderField(price, 1);
        long long unitCents = 0, shippingWhole = 0;
        bool ok = ParseCents(unit, unitCents);
        if (ok && !shipping.empty()) ok = ParseCents(shipping, shippingWhole);
        if (!ok) {
            Problems.push_back("Price" + n + "=" + price + " is not a price; the product is left out.");
            continue;
        }
        p.present = true;
        p.name = name.empty() || name == "*" ? "Product " + n : name;
        p.unitCents = unitCents;
        p.shippingCents = shippingWhole / 100 * 100;  // a whole number of the currency
        const std::string art = Get(Distributor, ("ArtNo" + n).c_str());
        p.articleNumber = art == "*" ? std::string() : art;
        CheckRuleSyntax(i);
    }
}

void ORDERFORM::CheckRuleSyntax(int product) {
    const std::string key = "Rule" + std::to_string(product);
    const std::string rules = Get(Distributor, key.c_str());
    std::string kept;
    for (const std::string& rule : Split(rules, '|')) {
        if (rule.empty() || rule == "*") continue;
        const char letter = rule[0];
        const std::string arg = rule.substr(1);
        std::vector<int> list;
        bool ok = false;
        switch (letter) {
            case 'D':
            case 'I':
            case 'X':
                ok = ProductList(arg, list);
                for (int other : list)
                    if (!Products[other].present && other < product) ok = false;
                break;
            case 'S':
            case 'U':
                // S and U have no argument check.
                ok = true;
                break;
            case 'T':
                ok = IsOrderDate(arg);
                break;
            default:
                ok = false;
        }
        if (!ok) {
            Problems.push_back(key + ": the rule \"" + rule + "\" is not understood and is ignored.");
            continue;
        }
        if (!kept.empty()) kept += '|';
        kept += rule;
    }
    // Only understood rules are kept, joined by '|', and when none remain the key becomes "*";
    // e.g. "D0|Q1" keeps "D0" and reports Q1.
    Distributor[key.c_str()] = kept.empty() ? "*" : kept.c_str();
}

int ORDERFORM::Amount(int product) const {
    if (product < 0 || product >= kOrderProducts || !Products[product].present) return 0;
    const int n = LeadingNumber(Value(("Amt" + std::to_string(product)).c_str()).c_str());
    // LeadingNumber's result is clamped to 0..999, and an absent product always counts 0.
    return n < 0 ? 0 : (n > 999 ? 999 : n);
}

void ORDERFORM::SetAmount(int product, int amount) {
    if (product < 0 || product >= kOrderProducts) return;
    // The amount is stored clamped even for a product that is not present; Amount still reads that
    // product as 0.
    Settings[("Amt" + std::to_string(product)).c_str()] =
        STRING(amount < 0 ? 0 : (amount > 999 ? 999 : amount));
}

bool ORDERFORM::RulesSendBack(const Question& ask, const STRING& caption, const std::string& today) {
    bool onceAsked = false;
    for (int i = 0; i < kOrderProducts; ++i) {
        // Only products that are ordered have their rules applied.
        if (Amount(i) == 0) continue;
        const std::string rules = Get(Distributor, ("Rule" + std::to_string(i)).c_str());
        for (const std::string& rule : Split(rules, '|')) {
            if (rule.empty() || rule == "*") continue;
            std::vector<int> list;
            // The list is parsed for every letter; for S, T and U it goes unused.
            ProductList(rule.substr(1), list);
            int sum = 0;
            for (int other : list) sum += Amount(other);
            unsigned message = 0;
            int depend = -1;
            switch (rule[0]) {
                case 'D':
                    if (sum == 0) message = 3132;
                    if (!list.empty()) depend = list.back();
                    break;
                case 'I':
                    if (sum == 0) message = 3131;
                    if (!list.empty()) depend = list.front();
                    break;
                case 'X':
                    if (sum >= 1) message = 3130;
                    if (!list.empty()) depend = list.front();
                    break;
                case 'S':
                    // S asks at most once per call, across all products.
                    if (!onceAsked) message = 3136;
                    onceAsked = true;
                    break;
                case 'T':
                    // The date must be valid and strictly earlier than today, compared as text.
                    if (IsOrderDate(rule.substr(1)) && today > rule.substr(1)) message = 3134;
                    break;
                case 'U':
                    message = 3135;
                    break;
                default:
                    break;
            }
            if (message == 0) continue;
            std::string text = Std(Text(message)) + Std(Text(3133));
            text = Replace(text, "$PRODDEPEND", depend >= 0 ? Products[depend].name : std::string());
            text = Replace(text, "$PRODSOURCE", Products[i].name);
            // The first true answer ends the check with true; false means every question was
            // answered false or none applied.
            if (ask(caption, STRING(text.c_str()))) return true;
        }
    }
    return false;
}

OrderTotals ORDERFORM::Totals() const {
    int amounts[kOrderProducts];
    for (int i = 0; i < kOrderProducts; ++i) amounts[i] = Amount(i);
    return TotalsFor(amounts);
}

OrderTotals ORDERFORM::TotalsFor(const int (&amounts)[kOrderProducts]) const {
    OrderTotals t;
    for (int i = 0; i < kOrderProducts; ++i) {
        // Amounts are clamped as in Amount, so TotalsFor can be given proposed amounts that were
        // never stored.
        const int amount = amounts[i] < 0 ? 0 : (amounts[i] > 999 ? 999 : amounts[i]);
        if (amount == 0 || !Products[i].present) continue;
        t.subtotal += Products[i].unitCents * amount;
        // Shipping is the largest single charge among the ordered products, not a sum: charges of
        // 400 and 700 give 700.
        if (Products[i].shippingCents > t.shipping) t.shipping = Products[i].shippingCents;
    }
    t.total = t.subtotal + t.shipping;
    return t;
}

STRING ORDERFORM::OrderText(const std::string& today) const {
    const std::string nl = "\r\n";
    const std::string appName = Value("AppName"), appVersion = Value("AppVersion");
    const std::string currency = Get(Distributor, "Currency");
    const std::string titles = Std(Text(3196));
    auto section = [&](int n, const std::string& extra) {
        std::string line = "--- " + OrderField(titles, n) + extra + " ";
        // Each section rule is exactly 55 characters: short titles are padded with '-', and long
        // ones are cut.
        if (line.size() < 55) line.append(55 - line.size(), '-');
        return line.substr(0, 55) + nl;
    };
    std::string out;
    // 1. the distributor
    out += section(0, "");
    for (const std::string& line : Lines(Get(Distributor, "Distributor"))) out += "  " + line + nl;
    out += " " + nl;
    // 2. the customer
    out += section(1, "");
    for (const char* key : {"UserName", "UserAddress1", "UserAddress2", "UserCity", "UserCountry"})
        out += "  " + Value(key) + nl;
    out += nl;
    for (const char* key : {"UserPhone", "UserFax", "UserEmail"}) out += "  " + Value(key) + nl;
    out += " " + nl;
    // 3. the products
    out += section(2, " [" + appName + " " + appVersion + "]");
    std::string articles;
    for (int i = 0; i < kOrderProducts; ++i) {
        const int amount = Amount(i);
        if (amount == 0) continue;
        const OrderProduct& p = Products[i];
        const std::string a = std::to_string(amount) + "x";
        const std::string price = CentsText(p.unitCents * amount);
        std::string name = p.name;
        // Names over 38 characters take two lines, with the price on the second; names over 45 are
        // cut to 42 characters plus "...".
        if (name.size() > 38) {
            if (name.size() > 45) name = name.substr(0, 42) + "...";
            out += "  " + Printf("%-4s%-50.49s\r\n%-46s %s\r\n", a.c_str(), name.c_str(), "", price.c_str());
        } else {
            out += "  " + Printf("%-4s%-40.39s %s\r\n", a.c_str(), name.c_str(), price.c_str());
        }
        if (!p.articleNumber.empty()) {
            if (!articles.empty()) articles += ", ";
            // Each article entry reads number:amount x unit price without padding, e.g.
            // "A1:2x12.50".
            articles += p.articleNumber + ":" + std::to_string(amount) + "x" + CentsText(p.unitCents, 0);
        }
    }
    const OrderTotals t = Totals();
    const std::string sums = Std(Text(3190));
    out += Printf("%-38s %12s\r\n", "", "----------");
    out += Printf("    %-30s %16s\r\n", OrderField(sums, 0).c_str(),
                  (currency + " " + CentsText(t.subtotal)).c_str());
    out += Printf("    %-40s %6s\r\n", OrderField(sums, 1).c_str(), CentsText(t.shipping).c_str());
    out += Printf("%-38s %12s\r\n", "", "==========");
    out += Printf("    %-30s %16s\r\n", OrderField(sums, 2).c_str(),
                  (currency + " " + CentsText(t.total)).c_str());
    out += "       (" + Std(Text(3197)) + " " + currency + ")" + nl;
    if (!articles.empty()) out += "  => " + articles + nl;
    if (!Value("UserLicense").empty()) out += "  => Ref: " + Value("UserLicense") + nl;
    out += " " + nl;
    // 4. the payment
    out += section(3, " " + appName + " " + appVersion);
    const int method = LeadingNumber(Value("UserPayMethod").c_str());
    // The pay method picks its field from text 3195. Methods 0 and 1 add card and expiry, 4 adds
    // account and bank plus the filled debit form, and 2 adds the distributor's bank lines.
    std::string pay = "  " + OrderField(Std(Text(3195)), method);
    if (method == 0 || method == 1) pay += ": " + Value("UserPayCreditcard") + "   " + Value("UserPayExp");
    if (method == 4) pay += ": " + Value("UserPayAccount") + " - " + Value("UserPayBank");
    out += pay + nl;
    if (method == 2)
        for (const std::string& line : Lines(Get(Distributor, "DistributorBank"))) out += "  " + line + nl;
    if (method == 4) {
        std::string user;
        for (const char* key : {"UserName", "UserAddress1", "UserAddress2", "UserCity", "UserCountry"})
            if (!Value(key).empty()) user += "    " + Value(key) + nl;
        std::string distributor;
        for (const std::string& line : Lines(Get(Distributor, "Distributor")))
            distributor += "    " + line + nl;
        std::string debit = kDirectDebit;
        debit = Replace(debit, "$USER", user);
        debit = Replace(debit, "$DISTRIBUTOR", distributor);
        debit = Replace(debit, "$ACCOUNT", Value("UserPayAccount"));
        debit = Replace(debit, "$BANK", Value("UserPayBank"));
        debit = Replace(debit, "$DATE", today);
        debit = Replace(debit, "$TOTAL", CentsText(t.total, 0) + " " + currency);
        out += debit;
    } else {
        // 5. the signature
        out += " " + nl + "  " + std::string(40, '-') + nl + "  " + today + " (Unterschrift/Signature)" + nl;
    }
    // 6. the remark
    const std::string comment = Value("UserComment");
    // A remark of one character or none is left out; a printed remark ends with the user's name,
    // mail and a form feed.
    if (comment.size() > 1) {
        out += section(4, " " + appName + " " + appVersion);
        for (const std::string& line : Lines(comment)) out += line + nl;
        out += Value("UserName") + nl + Value("UserEmail") + nl + "\f";
    }
    return STRING(out.c_str());
}

bool ORDERFORM::SaveSettings(const char* path) {
    // The card number and expiry are removed from Settings before saving, so they never reach the
    // file. Afterwards Value returns them empty, so an OrderText built later shows them empty.
    Settings.DeleteItem("UserPayCreditcard");
    Settings.DeleteItem("UserPayExp");
    return Settings.Save(path) == 1;
}

bool SaveOrderText(const std::string& path, const STRING& text) {
    // O_NOFOLLOW makes the open fail when the path's last part is a symbolic link; new files are
    // created with mode 0600.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // fchmod also sets 0600 on a file that existed before, whose mode open leaves unchanged.
    bool ok = ::fchmod(fd, 0600) == 0;
    const std::string bytes = Std(text);
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write that reports zero or an error stops the loop; short writes continue from where
        // they ended.
        if (n <= 0)
            ok = false;
        else
            done += static_cast<std::size_t>(n);
    }
    // A failing close also makes the result false.
    if (::close(fd) != 0) ok = false;
    return ok;
}

}  // namespace setup
