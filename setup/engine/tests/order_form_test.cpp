// The order form's model: distributor files good and bad, prices in cents, rules answered Yes or
// No, card data kept out of "order.cfg", name cutting and the order text byte for byte.
#include "setup/engine/order_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include "testing/scratch_folder.h"

namespace setup {
namespace {

// Same kind of text lookup as the delivery tests. The rule texts carry $PRODSOURCE and
// $PRODDEPEND, which the form replaces with product names, and it adds " Correct?" to every
// question asked.
STRING FakeText(unsigned id) {
    static const std::map<unsigned, const char*> texts = {
        {3130, "X $PRODSOURCE/$PRODDEPEND."},
        {3131, "I $PRODSOURCE/$PRODDEPEND."},
        {3132, "D $PRODSOURCE/$PRODDEPEND."},
        {3133, " Correct?"},
        {3134, "T $PRODSOURCE."},
        {3135, "U $PRODSOURCE."},
        {3136, "S."},
        {3190, "Subtotal|Shipping|Total"},
        {3195, "Visa|Master|Transfer|Cheque|Debit|Cash"},
        {3196, "To|From|Order|Payment|Remark"},
        {3197, "all prices in"},
    };
    const auto it = texts.find(id);
    return it == texts.end() ? STRING("") : STRING(it->second);
}

// Each test rewrites both files and reloads them into the same form through Load.
class OrderFormTest : public SandboxTest {
protected:
    // Writes order.cfg and the distributor file "dist.cfg" and loads both.
    void Load(const std::string& distributor, const std::string& settings = "") {
        // order.cfg names dist.cfg as its one distributor; the test's extra settings are added
        // after the fixed three lines.
        Put(Path("order.cfg"), "AppName=Tool\r\nAppVersion=1.0\r\nDistributor=dist.cfg;Us\r\n" + settings);
        Put(Path("dist.cfg"), distributor);
        // The ".en" suffix is passed both to the settings load and to the distributor choice.
        ASSERT_TRUE(form.LoadSettings(Path("order.cfg").c_str(), STRING(".en")));
        // The result is kept rather than asserted, so a test can check that a partly bad
        // distributor file still counts as loaded.
        loaded = form.ChooseDistributor(form.DefaultDistributorIndex(), dir_.string(), STRING(".en"));
    }
    ORDERFORM form{FakeText};
    bool loaded = false;
};

// A dot or a comma may mark the cents, with at most two decimals. An empty text, three decimals, a
// sign, an exponent, letters, a trailing mark and a ten-digit amount are all refused.
TEST(OrderMoney, ParseAndPrintCents) {
    struct Case {
        const char* text;
        bool ok;
        long long cents;
    } cases[] = {{"10", true, 1000}, {"0.10", true, 10},  {"12,5", true, 1250},    {"7.05", true, 705},
                 {"", false, 0},     {"1.234", false, 0}, {"-3", false, 0},        {"1e3", false, 0},
                 {"abc", false, 0},  {"1.", false, 0},    {"9999999999", false, 0}};
    for (const Case& c : cases) {
        // cents starts at -1; it is only compared when the parse succeeded.
        long long cents = -1;
        EXPECT_EQ(ParseCents(c.text, cents), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(cents, c.cents) << c.text;
        }
    }
    // CentsText right-aligns to six characters: 5800 gives " 58.00", 5 gives "  0.05", and 99900
    // fills the width exactly.
    EXPECT_EQ(CentsText(5800), " 58.00");
    EXPECT_EQ(CentsText(99900), "999.00");
    EXPECT_EQ(CentsText(5), "  0.05");
}

// Only four-digit year, two-digit month and two-digit day, joined by "-", are taken. Months 00 and
// 13, missing leading zeros, other separators, a two-digit year and non-digits are all refused.
TEST(OrderMoney, DatesOnlyInTheFixedForm) {
    for (const char* good : {"2024-01-31", "1999-12-01"}) EXPECT_TRUE(IsOrderDate(good)) << good;
    for (const char* bad :
         {"2024-1-31", "2024/01/31", "2024-13-01", "2024-00-10", "24-01-31", "2024-01-3x", ""})
        EXPECT_FALSE(IsOrderDate(bad)) << bad;
}

// Each price is "price|shipping" in the distributor file. Shipping is the largest shipping price
// among ordered products, not their sum. In the third case: 7 × 0.10 + 3 × 0.20 = 1.30, shipping
// max(3, 1) = 3.00, total 4.30. The second case shows 999 × 0.10 twice staying exact at 199.80.
TEST_F(OrderFormTest, TotalsAreExactForEveryMix) {
    struct Case {
        const char* price0;
        const char* price1;
        int amount0, amount1;
        long long subtotal, shipping, total;
    } cases[] = {
        {"10|5", "20|8", 1, 2, 5000, 800, 5800},
        {"0.10|0", "0.10|0", 999, 999, 19980, 0, 19980},
        {"0.10|3", "0.20|1", 7, 3, 130, 300, 430},
        {"19.99|4", "20|8", 3, 0, 5997, 400, 6397},  // only ordered products carry shipping
    };
    for (const Case& c : cases) {
        Load(std::string("Prod0=A\r\nPrice0=") + c.price0 + "\r\nProd1=B\r\nPrice1=" + c.price1 + "\r\n");
        form.SetAmount(0, c.amount0);
        form.SetAmount(1, c.amount1);
        const OrderTotals t = form.Totals();
        EXPECT_EQ(t.subtotal, c.subtotal) << c.price0;
        EXPECT_EQ(t.shipping, c.shipping) << c.price0;
        EXPECT_EQ(t.total, c.total) << c.price0;
    }
}

// The third entry has no file name and is dropped, leaving two distributors.
// DefaultDistributor=b.cfg makes index 1 the default.
TEST_F(OrderFormTest, DistributorsAndTheirFiles) {
    Put(Path("order.cfg"), "Distributor=a.cfg;Shop A|b.cfg;Shop B|;nameless\r\nDefaultDistributor=b.cfg\r\n");
    Put(Path("b.cfg"), "Prod0=B\r\nPrice0=1|0\r\n");
    ASSERT_TRUE(form.LoadSettings(Path("order.cfg").c_str(), STRING("")));
    const auto list = form.Distributors();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].second, "Shop A");
    EXPECT_EQ(form.DefaultDistributorIndex(), 1);
    EXPECT_TRUE(form.ChooseDistributor(1, dir_.string(), STRING("")));
    EXPECT_TRUE(form.Products[0].present);
    // a.cfg is missing, so the choice fails, yet DefaultDistributor is still set to a.cfg, as the
    // next line checks.
    EXPECT_FALSE(form.ChooseDistributor(0, dir_.string(), STRING("")));  // a.cfg missing: reported
    EXPECT_EQ(std::string(form.Settings["DefaultDistributor"].CStr()), "a.cfg");
}

// Each name either climbs out of the program folder "prog" or is absolute or drive-prefixed, while
// secret.cfg sits one level above it. Each one must fail, load no product and record a problem.
TEST_F(OrderFormTest, DistributorNamesThatLeaveTheFolderAreRefused) {
    std::filesystem::create_directories(dir_ / "prog");
    Put(Path("secret.cfg"), "Prod0=Secret\r\nPrice0=1|0\r\n");
    for (const std::string& name : std::vector<std::string>{"../secret.cfg", Path("secret.cfg"),
                                                            "C:secret.cfg", "sub/../../secret.cfg"}) {
        ORDERFORM f(FakeText);
        // Distributor is set directly, without LoadSettings, and the ";X" after the name supplies
        // the shown name.
        f.Settings["Distributor"] = (name + ";X").c_str();
        EXPECT_FALSE(f.ChooseDistributor(0, (dir_ / "prog").string(), STRING(""))) << name;
        EXPECT_FALSE(f.Products[0].present) << name;
        EXPECT_FALSE(f.Problems.empty()) << name;
    }
}

// Only the first product is sound. Price1 is not a number, Price2 is "*" (no price), one line has
// no "=", and 400 further product entries follow. Expire is not in the fixed date form.
TEST_F(OrderFormTest, BadDistributorFileLoadsWhatIsValid) {
    std::string file =
        "Prod0=Good\r\nPrice0=5|2\r\nRule0=X1|Q7|D9|T2024-1-1|U\r\n"
        "Prod1=NoNumber\r\nPrice1=five|2\r\n"
        "Prod2=Empty\r\nPrice2=*\r\n"
        "garbage line without equals\r\n";
    for (int i = 0; i < 400; ++i) file += "Prod" + std::to_string(100 + i) + "=Extra\r\n";
    Load(file, "Expire=31.12.2024\r\n");
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(form.Products[0].present);
    EXPECT_FALSE(form.Products[1].present);
    EXPECT_FALSE(form.Products[2].present);
    // Of Rule0 only the well-formed rules are kept; the malformed ones are dropped and reported.
    EXPECT_EQ(std::string(form.Distributor["Rule0"].CStr()), "X1|U");
    // An Expire value that cannot be read never makes the price list expired.
    EXPECT_FALSE(form.PriceListExpired("2030-01-01"));
    EXPECT_GE(form.Problems.size(), 5u);  // price, three rules, Expire
}

// The expiry day itself still counts as valid; only the day after is expired.
TEST_F(OrderFormTest, ExpiredPriceList) {
    Load("Prod0=A\r\nPrice0=1|0\r\n", "Expire=2024-06-30\r\n");
    EXPECT_FALSE(form.PriceListExpired("2024-06-30"));
    EXPECT_TRUE(form.PriceListExpired("2024-07-01"));
}

// The rules in Rule0 belong to product A; $PRODDEPEND names the product a rule points at, as "X
// A/B" shows. A Yes answer ends the questions and keeps the page; "U|X1" asks only U. A rule given
// twice, as in "S|S|U", is asked once.
TEST_F(OrderFormTest, RulesAskAndYesKeepsThePage) {
    struct Case {
        const char* rule0;
        int amount1;
        std::vector<bool> answers;       // given in turn
        std::vector<std::string> asked;  // questions expected
        bool sendBack;
    } cases[] = {
        {"X1", 1, {true}, {"X A/B. Correct?"}, true},
        {"X1", 1, {false}, {"X A/B. Correct?"}, false},
        {"X1", 0, {}, {}, false},
        {"D1;2", 0, {false}, {"D A/C. Correct?"}, false},
        {"I1;2", 0, {false}, {"I A/B. Correct?"}, false},
        {"I1;2", 1, {}, {}, false},
        {"S|S|U", 0, {false, false}, {"S. Correct?", "U A. Correct?"}, false},
        {"U|X1", 1, {true}, {"U A. Correct?"}, true},
        {"T2024-05-01", 0, {false}, {"T A. Correct?"}, false},
        {"T2099-05-01", 0, {}, {}, false},
        {"*", 1, {}, {}, false},
    };
    for (const Case& c : cases) {
        Load(std::string("Prod0=A\r\nPrice0=1|0\r\nRule0=") + c.rule0 +
             "\r\nProd1=B\r\nPrice1=1|0\r\nProd2=C\r\nPrice2=1|0\r\n");
        form.SetAmount(0, 1);
        form.SetAmount(1, c.amount1);
        std::vector<std::string> asked;
        std::size_t turn = 0;
        // The asker records each question and gives the answers in turn, then No once the list
        // runs out; every question must carry the caption as its title.
        const bool back = form.RulesSendBack(
            [&](const STRING& title, const STRING& text) {
                EXPECT_EQ(std::string(title.CStr()), "Order Tool");
                asked.push_back(text.CStr());
                // The cast is needed because a vector<bool> element is a proxy, not a bool.
                return turn < c.answers.size() ? static_cast<bool>(c.answers[turn++]) : false;
            },
            STRING("Order Tool"), "2024-06-01");
        EXPECT_EQ(back, c.sendBack) << c.rule0;
        EXPECT_EQ(asked, c.asked) << c.rule0;
    }
}

// Card number and expiry are read from order.cfg but left out when it is saved again, while other
// user fields such as UserName are kept.
TEST_F(OrderFormTest, CardDataNeverWrittenBack) {
    Load("Prod0=A\r\nPrice0=1|0\r\n", "UserPayCreditcard=4111-1111-1111-1111\r\nUserPayExp=12/29\r\n");
    form.Settings["UserName"] = "Ann";
    ASSERT_TRUE(form.SaveSettings(Path("order.cfg").c_str()));
    const std::string saved = Slurp(Path("order.cfg"));
    EXPECT_EQ(saved.find("UserPayCreditcard"), std::string::npos);
    EXPECT_EQ(saved.find("UserPayExp"), std::string::npos);
    EXPECT_EQ(saved.find("4111"), std::string::npos);
    EXPECT_NE(saved.find("UserName=Ann"), std::string::npos);
    // An order.cfg that cannot be written keeps the old file.
    EXPECT_FALSE(form.SaveSettings(Path("missing/order.cfg").c_str()));
}

// Lines are padded to 56 characters before a break. A name of up to 38 characters keeps the price
// on its own line (6 + 38 + 9 = 53 characters). From 39 to 45 characters the price moves to a
// second line behind 46 spaces. At 46 and above the name is cut to 42 characters plus "...".
TEST_F(OrderFormTest, NameCutting) {
    struct Case {
        std::size_t length;
        std::string line;
    } cases[] = {
        {38, "  1x  " + std::string(38, 'n') + "     1.00\r\n"},
        {39, "  1x  " + std::string(39, 'n') + std::string(11, ' ') + "\r\n" + std::string(46, ' ') +
                 "   1.00\r\n"},
        {45, "  1x  " + std::string(45, 'n') + std::string(5, ' ') + "\r\n" + std::string(46, ' ') +
                 "   1.00\r\n"},
        {46, "  1x  " + std::string(42, 'n') + "..." + std::string(5, ' ') + "\r\n" + std::string(46, ' ') +
                 "   1.00\r\n"},
    };
    for (const Case& c : cases) {
        Load("Prod0=" + std::string(c.length, 'n') + "\r\nPrice0=1|0\r\n");
        form.SetAmount(0, 1);
        const std::string text = form.OrderText("2024-06-01").CStr();
        EXPECT_NE(text.find(c.line), std::string::npos) << c.length << "\n" << text;
    }
}

// The escaped "\r\n" in Distributor_0 becomes a new address line, and user fields that are not set
// still give their empty "  " lines. Pay method 3 picks the fourth name in the payment list
// (Cheque). ArtNo adds the "=>" line for that product only, and UserLicense becomes the "Ref:"
// line. The remark's "\n" turns into CRLF, is followed by name and e-mail, and the text ends with
// a form feed.
TEST_F(OrderFormTest, OrderTextByteForByte) {
    Load(
        "Distributor=Shop\r\nDistributor_0=\\r\\nStreet 1\r\nCurrency=EUR\r\n"
        "Prod0=Tool\r\nPrice0=10|5\r\nArtNo0=T-1\r\nProd1=Box\r\nPrice1=20|8\r\nProd2=Never\r\nPrice2=*\r\n",
        "UserName=Ann\r\nUserEmail=ann@example.org\r\nUserLicense=L-7\r\nUserPayMethod=3\r\nUserComment="
        "Hi\\nthere\r\n");
    form.SetAmount(0, 1);
    form.SetAmount(1, 2);
    form.SetAmount(2, 5);  // no price: never ordered
    const std::string expected =
        "--- To ------------------------------------------------\r\n"
        "  Shop\r\n"
        "  Street 1\r\n"
        " \r\n"
        "--- From ----------------------------------------------\r\n"
        "  Ann\r\n  \r\n  \r\n  \r\n  \r\n\r\n  \r\n  \r\n  ann@example.org\r\n"
        " \r\n"
        "--- Order [Tool 1.0] ----------------------------------\r\n"
        "  1x  Tool                                      10.00\r\n"
        "  2x  Box                                       40.00\r\n"
        "                                         ----------\r\n"
        "    Subtotal                             EUR  50.00\r\n"
        "    Shipping                                   8.00\r\n"
        "                                         ==========\r\n"
        "    Total                                EUR  58.00\r\n"
        "       (all prices in EUR)\r\n"
        "  => T-1:1x10.00\r\n"
        "  => Ref: L-7\r\n"
        " \r\n"
        "--- Payment Tool 1.0 ----------------------------------\r\n"
        "  Cheque\r\n"
        " \r\n"
        "  ----------------------------------------\r\n"
        "  2024-06-01 (Unterschrift/Signature)\r\n"
        "--- Remark Tool 1.0 -----------------------------------\r\n"
        "Hi\r\nthere\r\nAnn\r\nann@example.org\r\n\f";
    EXPECT_EQ(std::string(form.OrderText("2024-06-01").CStr()), expected);
}

// With direct debit offered and method 4, the account line is followed by a form feed and a second
// page. The total there reads "10.00 EUR", and no signature line is printed. Switching to method 0
// prints the card number and expiry instead.
TEST_F(OrderFormTest, DirectDebitAndCardLines) {
    Load("BankEinzug=1\r\nCurrency=EUR\r\nProd0=A\r\nPrice0=10|0\r\n",
         "UserPayMethod=4\r\nUserPayAccount=123\r\nUserPayBank=Bank 100\r\n");
    form.SetAmount(0, 1);
    std::string text = form.OrderText("2024-06-01").CStr();
    EXPECT_NE(text.find("  Debit: 123 - Bank 100\r\n\f                 E I N Z U G S"), std::string::npos)
        << text;
    EXPECT_NE(text.find("10.00 EUR"), std::string::npos);
    EXPECT_EQ(text.find("Unterschrift/Signature"), std::string::npos);
    form.Settings["UserPayMethod"] = "0";
    form.Settings["UserPayCreditcard"] = "1111";
    form.Settings["UserPayExp"] = "01/30";
    text = form.OrderText("2024-06-01").CStr();
    EXPECT_NE(text.find("  Visa: 1111   01/30\r\n"), std::string::npos);
}

// The text must be written unchanged, CR and form feed included. The file must get mode 0600, read
// and write for its owner only, and a missing folder makes the save fail.
TEST_F(OrderFormTest, SavedTextIsUnchangedAndPrivate) {
    const std::string text = "line 1\r\nline 2\r\n\f";
    ASSERT_TRUE(SaveOrderText(Path("order.txt"), STRING(text.c_str())));
    EXPECT_EQ(Slurp(Path("order.txt")), text);
    struct stat st {};
    ASSERT_EQ(::stat(Path("order.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(SaveOrderText(Path("no/such/order.txt"), STRING(text.c_str())));
}

}  // namespace
}  // namespace setup

namespace setup {
namespace {

// HALVO_SAMPLE is the folder of the sample order files, loaded with the ".GER" suffix; the
// expected total is written as its parts in cents.
TEST(OrderSample, TheSampleProductsOrderFilesLoadCleanly) {
    ORDERFORM form(FakeText);
    ASSERT_TRUE(form.LoadSettings(HALVO_SAMPLE "/order.cfg", STRING(".GER")));
    EXPECT_EQ(form.Distributors().size(), 1u);
    ASSERT_TRUE(form.ChooseDistributor(form.DefaultDistributorIndex(), HALVO_SAMPLE, STRING(".GER")));
    // The message after << is only built when the check fails, so front() is then called on a
    // non-empty list.
    EXPECT_TRUE(form.Problems.empty()) << form.Problems.front();
    EXPECT_FALSE(form.PriceListExpired("2026-01-01"));
    EXPECT_TRUE(form.Products[0].present && form.Products[1].present && form.Products[2].present);
    EXPECT_FALSE(form.Products[3].present);
    form.SetAmount(0, 3);
    form.SetAmount(2, 1);
    EXPECT_EQ(form.Totals().total, 3 * 2990 + 1250 + 800);
}

}  // namespace
}  // namespace setup
