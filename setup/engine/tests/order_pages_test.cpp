// The order wizard's pages in this process, driven through automation as a person would: the
// payment page's rules (which fields take input, what is shown) for every method, and the
// products page (rows of products without a price hidden, the running total while typing, the
// amounts kept when going back), and the delivery page (Next off until a way out worked, the
// expired price list's note).
#include "setup/engine/order_pages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "platform/module.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/winsys.h"
#include "setup/engine/setup_state.h"
#include "setup/resources/setup_ids.h"
#include "testing/scratch_folder.h"
#include "vostel/os/halvoapp.h"

namespace {

namespace aut = winsys::automation;

// SetUp loads the English resource module and hands it both to setup's startup state and to the
// application, so pages find their dialogs and texts. TearDown undoes this in reverse, clearing
// the order session before the module is freed.
class OrderPagesTest : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        library_ = platform::LoadModule(SETUP_ENGLISH);
        ASSERT_NE(library_, nullptr);
        setup::Startup().resourceLibrary = library_;
        HALVOAPP::SetHinstanceAppRes(HALVOAPP::GetHandleInstanceApp(), library_);
    }
    void TearDown() override {
        // session_ is a fixture member, so the pointer to it is cleared before the fixture ends.
        setup::SetOrderSession(nullptr);
        setup::Startup().resourceLibrary = nullptr;
        HALVOAPP::SetHinstanceAppRes(HALVOAPP::GetHandleInstanceApp(), nullptr);
        platform::FreeModule(library_);
        ScratchDirTest::TearDown();
    }

    // The shop file is the only distributor; the caption becomes the title of every box, and today
    // is fixed so dates and expiry checks do not follow the clock.
    void Load(const std::string& shop) {
        Put(Path("order.cfg"), "AppName=Tool\r\nAppVersion=1.0\r\nDistributor=shop.cfg;Shop\r\n");
        Put(Path("shop.cfg"), shop);
        session_.caption = "Order Tool";
        session_.today = "2024-06-01";
        ASSERT_TRUE(session_.form.LoadSettings(Path("order.cfg").c_str(), STRING("")));
        ASSERT_TRUE(session_.form.ChooseDistributor(0, dir_.string(), STRING("")));
    }

    // Walks the order steps numbered in `which` (and the end page) while person drives them from
    // a thread of its own; true when the wizard was left.
    bool Walk(std::initializer_list<int> which, const std::function<void(setup::SETUPDIALOGBOX&)>& person) {
        // Steps are numbered from 1, hence step - 1. Each walk also takes the step kOrderLastStep
        // and the final step, and Run is given kOrderLastStep.
        setup::SETUPSTEP all[setup::kOrderSteps];
        setup::BuildOrderSteps(all);
        std::vector<setup::SETUPSTEP> steps;
        for (int step : which) steps.push_back(all[step - 1]);
        steps.push_back(all[setup::kOrderLastStep - 1]);
        steps.push_back(all[setup::kOrderSteps - 1]);
        // The session is set before the wizard is built, because its pages read the form from it.
        setup::SetOrderSession(&session_);
        setup::SETUPDIALOGBOX wizard(session_.caption.c_str(), "Leave?", -1);
        aut::Session automation(2000);
        // The person runs on its own thread, while Run keeps this thread's message loop going for
        // the wizard's windows.
        auto done = std::async(std::launch::async, [&] { person(wizard); });
        const int completed = wizard.Run(steps.data(), setup::kOrderLastStep);
        // After Run returns, messages are still pumped until the person is done, so any call of
        // theirs that waits on a window of this thread can finish.
        while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
            MSG msg;
            while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        }
        // get() hands back any exception thrown on the person's thread.
        done.get();
        // Run giving 1 is taken as the wizard having been left.
        return completed == 1;
    }

    // Waits until the wizard's loop runs the given step (a new showing of it after `after`).
    static HWND AwaitPage(setup::SETUPDIALOGBOX& wizard, int step, unsigned after = 0) {
        for (int i = 0; i < 4000; ++i) {
            if (wizard.InPageLoop() && wizard.CurrentStep() == step && wizard.PageSerial() > after)
                return wizard.Page();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "step " << step << " never shown";
        return nullptr;
    }

    // The walk ends by cancelling on the last step's page.
    static void Finish(setup::SETUPDIALOGBOX& wizard) {
        AwaitPage(wizard, setup::kOrderLastStep);
        EXPECT_TRUE(aut::Click(GetDlgItem(wizard.Frame(), IDCANCEL)));
    }

    HINSTANCE library_ = nullptr;
    setup::OrderSession session_;
};

// Prod2 has no price ("*") and Prod3's price is not a number, so only the first two rows may show.
const char* kShop =
    "Currency=EUR\r\nDistributorBank=Example "
    "Bank\r\nProd0=Tool\r\nPrice0=10|5\r\nProd1=Box\r\nPrice1=20|8\r\n"
    "Prod2=*\r\nPrice2=*\r\nProd3=Gone\r\nPrice3=cheap\r\n";

// For methods 0 to 5: the card fields are on for 0 and 1, the account fields for 4, and the
// transfer note with the bank details shows for 2 only.
TEST_F(OrderPagesTest, PaymentFieldsFollowTheMethod) {
    struct Case {
        int method;
        bool card, account, transferShown;
    } cases[] = {
        {0, true, false, false},  {1, true, false, false}, {2, false, false, true},
        {3, false, false, false}, {4, false, true, false}, {5, false, false, false},
    };
    for (const bool debit : {true, false}) {
        SCOPED_TRACE(debit ? "direct debit offered" : "no direct debit");
        Load(std::string(kShop) + (debit ? "BankEinzug=1\r\n" : "BankEinzug=0\r\n"));
        // A direct debit chosen before; where none is offered the page starts at Visa.
        session_.form.Settings["UserPayMethod"] = "4";
        int last = -1;
        const bool left = Walk({7}, [&](setup::SETUPDIALOGBOX& wizard) {
            HWND page = AwaitPage(wizard, 7);
            ASSERT_NE(page, nullptr);
            auto item = [page](int id) { return GetDlgItem(page, id); };
            // With direct debit offered the stored method 4 is checked; without it the page falls
            // back to method 0.
            EXPECT_EQ(aut::CheckState(item(IDC_ORDER_PAY0 + (debit ? 4 : 0))),
                      static_cast<UINT>(BST_CHECKED));
            EXPECT_EQ(aut::Visible(item(IDC_ORDER_PAY0 + 4)), debit);
            EXPECT_EQ(aut::Visible(item(IDC_ORDER_ACCOUNT)), debit);
            for (const Case& c : cases) {
                // Method 4's button is hidden without direct debit, so it is not tried.
                if (c.method == 4 && !debit) continue;
                SCOPED_TRACE("method " + std::to_string(c.method));
                EXPECT_TRUE(aut::SetCheck(item(IDC_ORDER_PAY0 + c.method), BST_CHECKED));
                EXPECT_EQ(aut::Enabled(item(IDC_ORDER_CARD)), c.card);
                EXPECT_EQ(aut::Enabled(item(IDC_ORDER_EXPIRY)), c.card);
                EXPECT_EQ(aut::Enabled(item(IDC_ORDER_ACCOUNT)), c.account);
                EXPECT_EQ(aut::Enabled(item(IDC_ORDER_BANK)), c.account);
                EXPECT_EQ(aut::Visible(item(IDC_ORDER_TRANSFER_NOTE)), c.transferShown);
                EXPECT_EQ(aut::Visible(item(IDC_ORDER_BANK_DETAILS)), c.transferShown);
                // last keeps the method checked last; Next must store it, as the check after the
                // walk shows.
                last = c.method;
            }
            EXPECT_EQ(aut::Text(item(IDC_ORDER_BANK_DETAILS)), "Example Bank");
            EXPECT_TRUE(aut::Click(GetDlgItem(wizard.Frame(), IDC_NEXT)));
            Finish(wizard);
        });
        EXPECT_TRUE(left);
        // The stored method is compared as text, since settings hold strings.
        EXPECT_EQ(session_.form.Value("UserPayMethod"), std::to_string(last));
    }
}

TEST_F(OrderPagesTest, ProductsShowPricesAndARunningTotal) {
    Load(kShop);
    const bool left = Walk({4, 5}, [&](setup::SETUPDIALOGBOX& wizard) {
        HWND page = AwaitPage(wizard, 4);
        ASSERT_NE(page, nullptr);
        auto item = [page](int id) { return GetDlgItem(page, id); };
        // Rows 2 to 5 stay hidden: the row without a price, the row whose price does not parse,
        // and rows with no product.
        EXPECT_EQ(aut::Text(item(IDC_ORDER_PRICES_IN)), "All prices in (EUR)");
        EXPECT_EQ(aut::Text(item(IDC_ORDER_PRODUCT0 + 1)), "Box");
        EXPECT_EQ(aut::Text(item(IDC_ORDER_PRICE0 + 1)), "20.00");
        for (int hidden : {2, 3, 4, 5}) {
            EXPECT_FALSE(aut::Visible(item(IDC_ORDER_PRODUCT0 + hidden))) << hidden;
            EXPECT_FALSE(aut::Visible(item(IDC_ORDER_AMOUNT0 + hidden))) << hidden;
        }
        // The running total starts at 0.00. After typing 1 Tool and 2 Box it reads 50.00 + 8.00
        // shipping = 58.00.
        EXPECT_EQ(aut::Text(item(IDC_ORDER_RUNNING_TOTAL)), "Total: EUR 0.00");
        EXPECT_TRUE(aut::TypeText(item(IDC_ORDER_AMOUNT0), "1"));
        EXPECT_TRUE(aut::TypeText(item(IDC_ORDER_AMOUNT0 + 1), "2"));
        EXPECT_EQ(aut::Text(item(IDC_ORDER_RUNNING_TOTAL)), "Total: EUR 58.00");
        EXPECT_TRUE(aut::Click(GetDlgItem(wizard.Frame(), IDC_NEXT)));

        // The licence page shows the same totals; back on the products page the amounts are there.
        HWND licence = AwaitPage(wizard, 5);
        ASSERT_NE(licence, nullptr);
        EXPECT_EQ(aut::Text(GetDlgItem(licence, IDC_ORDER_SUBTOTAL)), "50.00 EUR");
        EXPECT_EQ(aut::Text(GetDlgItem(licence, IDC_ORDER_SHIPPING)), "8.00 EUR");
        EXPECT_EQ(aut::Text(GetDlgItem(licence, IDC_ORDER_TOTAL)), "58.00 EUR");
        // Each showing of a page raises PageSerial by one, so the products page comes back after
        // serial, and the licence page after that must come later again (serial + 1).
        const unsigned serial = wizard.PageSerial();
        EXPECT_TRUE(aut::Click(GetDlgItem(wizard.Frame(), IDC_BACK)));
        page = AwaitPage(wizard, 4, serial);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(aut::Text(GetDlgItem(page, IDC_ORDER_AMOUNT0 + 1)), "2");
        EXPECT_EQ(aut::Text(GetDlgItem(page, IDC_ORDER_RUNNING_TOTAL)), "Total: EUR 58.00");
        EXPECT_TRUE(aut::Click(GetDlgItem(wizard.Frame(), IDC_NEXT)));
        AwaitPage(wizard, 5, serial + 1);
        EXPECT_TRUE(aut::Click(GetDlgItem(wizard.Frame(), IDC_NEXT)));
        Finish(wizard);
    });
    EXPECT_TRUE(left);
    // The amounts typed on the page are kept in the form after the wizard is left.
    EXPECT_EQ(session_.form.Amount(0), 1);
    EXPECT_EQ(session_.form.Amount(1), 2);
}

// Holding Shift as the delivery page opens leaves out the expired price list's reminder.
TEST_F(OrderPagesTest, DeliveryOpensNextOnlyOnceAWayWorked) {
    const struct {
        const char* what;
        bool expired;
        bool shiftHeld;
    } cases[] = {
        {"current price list", false, false},
        {"expired price list", true, false},
        {"expired price list, Shift held", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The expiry reminder shows only for an expired list without Shift held, and the choose
        // hint shows in its place otherwise.
        const bool reminded = c.expired && !c.shiftHeld;
        Load(kShop);
        session_.form.SetAmount(0, 1);
        session_.expired = c.expired;
        session_.delivered = false;
        // Printing goes into this PDF file, so the print button can succeed without a printer.
        setenv("HALVO_PRINT_TO", Path("order.pdf").c_str(), 1);
        const bool left = Walk({9, 10}, [&](setup::SETUPDIALOGBOX& wizard) {
            HWND text = AwaitPage(wizard, 9);
            ASSERT_NE(text, nullptr);
            EXPECT_NE(aut::Text(GetDlgItem(text, IDC_ORDER_FIELD)).find("1x  Tool"), std::string::npos);
            // A person holding Shift: its key-down is taken before the click on Next, its
            // key-up only once the delivery page is there.
            if (c.shiftHeld) PostMessage(text, WM_KEYDOWN, VK_SHIFT, 0x002A0001);
            EXPECT_TRUE(aut::Click(GetDlgItem(wizard.Frame(), IDC_NEXT)));
            HWND page = AwaitPage(wizard, 10);
            ASSERT_NE(page, nullptr);
            HWND next = GetDlgItem(wizard.Frame(), IDC_NEXT);
            // Next is off when the delivery page opens, since nothing has been delivered yet.
            EXPECT_FALSE(aut::Enabled(next));
            EXPECT_EQ(aut::Visible(GetDlgItem(page, IDC_ORDER_EXPIRED)), reminded);
            EXPECT_EQ(aut::Visible(GetDlgItem(page, IDC_ORDER_CHOOSE)), !reminded);
            if (c.shiftHeld) PostMessage(page, WM_KEYUP, VK_SHIFT, static_cast<LPARAM>(0xC02A0001u));
            if (reminded) {
                EXPECT_NE(aut::Text(GetDlgItem(page, IDC_ORDER_EXPIRED)).find("of Tool has"),
                          std::string::npos);
            }
            // Enter clicks the focused button (mail), which fails here without a mail address:
            // said so, and Next stays off.
            const unsigned serial = wizard.PageSerial();
            EXPECT_TRUE(aut::PressKey(page, VK_RETURN));
            HWND failed = aut::WaitForWindow(
                              {aut::Match::Text("Order Tool"), aut::Match::Id(winsys::kMessageBoxTextId)})
                              .hwnd;
            ASSERT_NE(failed, nullptr);
            // rfind with position 0 checks that the box text begins with the failure sentence.
            EXPECT_EQ(aut::Text(failed).rfind("The order could not be sent.", 0), 0u) << aut::Text(failed);
            EXPECT_TRUE(aut::Click(GetDlgItem(GetParent(failed), IDOK)));
            EXPECT_EQ(wizard.PageSerial(), serial);
            EXPECT_FALSE(aut::Enabled(next));
            const aut::Outcome printed = aut::Click(GetDlgItem(page, IDC_ORDER_PRINT));
            EXPECT_TRUE(printed) << printed.message;
            HWND box = aut::WaitForWindow(
                           {aut::Match::Text("Order Tool"), aut::Match::Id(winsys::kMessageBoxTextId)})
                           .hwnd;
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(aut::Text(box), "The order has been printed.");
            EXPECT_TRUE(aut::Click(GetDlgItem(GetParent(box), IDOK)));
            // Once printing worked, Next turns on and the choose hint goes away.
            EXPECT_TRUE(aut::Enabled(next));
            EXPECT_FALSE(aut::Visible(GetDlgItem(page, IDC_ORDER_CHOOSE)));
            EXPECT_TRUE(aut::Click(next));
            Finish(wizard);
        });
        // Unset after the walk so the print target does not reach later cases or tests.
        unsetenv("HALVO_PRINT_TO");
        EXPECT_TRUE(left);
        // A successful delivery is recorded in the session, and the PDF must exist.
        EXPECT_TRUE(session_.delivered);
        EXPECT_TRUE(std::filesystem::exists(Path("order.pdf")));
    }
}

}  // namespace
