// The options page through the window system, as a person uses it: the page opens from an options
// string, boxes and lists are changed by clicks, OK rebuilds the string; Cancel keeps the old one.
// Also the unknown-key box over a real owner window, and the window reports read from a real window.
#include "host/options_page.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "platform/resources.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/winsys.h"
#include "plavan/tests/harness.h"

namespace {

namespace au = winsys::automation;
using plavantest::Module;
using plavantest::Open;

// Runs driver on a thread of its own (the person at the screen) while work runs here; afterwards
// this thread goes on taking its messages until the person is done, as a program's loop would.
template <class WORK>
auto WithDriver(std::function<void()> driver, WORK&& work) {
    auto person = std::async(std::launch::async, std::move(driver));
    auto result = work();
    while (person.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    person.get();
    return result;
}

// Looks up the child of page with control id; a miss is recorded as a non-fatal failure with the
// lookup's message, and found.hwnd is returned anyway, so the caller's next action reports its own
// failure too.
HWND Item(HWND page, int id) {
    const au::Found found = au::FindIn(page, {au::Match::Id(id)});
    EXPECT_TRUE(found) << found.message;
    return found.hwnd;
}

// Records a failed automation action, with its message, without stopping the driver, so the
// remaining clicks still run and the page can still close.
void Ok(const au::Outcome& outcome) {
    EXPECT_TRUE(outcome) << outcome.message;
}

// A snapshot of the page, compared field by field with a PAGECASE's start values.
struct PAGEREAD {
    std::vector<int> checked;        // ids of checked boxes
    std::vector<std::string> lists;  // per list 210-212: the selected entry, "-" when absent
};

// Boxes 200–209 count only when present and in BST_CHECKED, so checked lists ids in ascending
// order; lists 210–212 give "-" when absent, "" when nothing is selected, otherwise the text of
// the first selected entry (items.at throws if that index is out of range).
PAGEREAD Read(HWND page) {
    PAGEREAD read;
    for (int id = 200; id <= 209; ++id) {
        const au::Found box = au::FindIn(page, {au::Match::Id(id)});
        if (box && au::CheckState(box.hwnd) == BST_CHECKED) read.checked.push_back(id);
    }
    for (int id = 210; id <= 212; ++id) {
        const au::Found list = au::FindIn(page, {au::Match::Id(id)});
        if (!list) {
            read.lists.push_back("-");
            continue;
        }
        const auto items = au::Items(list.hwnd);
        const auto selection = au::Selection(list.hwnd);
        read.lists.push_back(selection.empty() ? "" : items.at(selection.front()));
    }
    return read;
}

struct PAGECASE {
    int emulation;
    std::string options;
    // These must be in Read's order: ascending box ids, then one entry each for lists 210, 211 and
    // 212.
    std::vector<int> checkedAtStart;
    std::vector<std::string> listsAtStart;
    // The driver clicks these in order, then makes the list choices, then presses OK.
    std::vector<int> toggle;                          // boxes clicked
    std::vector<std::pair<int, std::string>> select;  // list entries chosen
    std::string saved;                                // the string after OK
};

TEST(OptionsPage, OpensFromTheStringAndRebuildsItOnOk) {
    // Trace of the first case: emulation 3 opens from nrc:K, del and utf8 with boxes 200 and 207
    // checked and German in list 210; clicking 200 and 209 and choosing Swedish gives nrc:H with
    // noxterm, keeps utf8 and drops del; the fourth case shows an empty string opening with
    // Graphics in list 212, and OK then writes nrc:B and csrgraph though neither was chosen.
    const std::vector<PAGECASE> cases{
        {3,
         "[3]{nrc:K}{del}{utf8}*",
         {200, 207},
         {"German", "-", "-"},
         {200, 209},
         {{210, "Swedish"}},
         "[3]{nrc:H}{utf8}{noxterm}*"},
        {2,
         "[2]{nopad}{csrasc}*",
         {201},
         {"-", "-", "ASCII"},
         {206, 203},
         {{212, "Graphics"}},
         "[2]{nrc:B}{csrgraph}{nopad}{color}{meta}*"},
        {13,
         "[13]{meta}{csribm}*",
         {203},
         {"ASCII", "IBM/PC", "-"},
         {},
         {{211, "UTF-8"}, {210, "French"}},
         "[13]{nrc:R}{csrutf8}{meta}*"},
        {5, "", {}, {"-", "-", "Graphics"}, {205}, {}, "[5]{nrc:B}{csrgraph}{vt100fk}*"},
        {14, "[14]*", {}, {"-", "-", "-"}, {203}, {}, "[14]{nrc:B}{meta}*"},
    };
    // Each case gets a fresh terminal and automation session, so no page state carries over.
    for (const PAGECASE& c : cases) {
        SCOPED_TRACE(c.options + " on " + std::to_string(c.emulation));
        auto t = Open(c.emulation);
        au::Session session;
        // RunOptionsPage rewrites this string on OK, so a copy keeps c.options intact for the
        // trace message.
        std::string options = c.options;
        const auto result = WithDriver(
            [&] {
                const au::Found page = au::WaitForWindow({au::Match::Text("Options")});
                // ASSERT_TRUE inside the lambda returns only from the driver, not from the test.
                ASSERT_TRUE(page) << page.message;
                const PAGEREAD start = Read(page.hwnd);
                EXPECT_EQ(start.checked, c.checkedAtStart);
                EXPECT_EQ(start.lists, c.listsAtStart);
                for (int id : c.toggle) Ok(au::Click(Item(page.hwnd, id)));
                for (const auto& [id, entry] : c.select) Ok(au::Select(Item(page.hwnd, id), entry));
                // OK must come after every change because it closes the page.
                Ok(au::Click(Item(page.hwnd, IDOK)));
            },
            [&] { return vekhost::RunOptionsPage(*t, Module().Handle(), nullptr, options); });
        EXPECT_EQ(result, IDOK);
        EXPECT_EQ(options, c.saved);
    }
}

// Box 200 is clicked before Cancel, so the page has changed, yet the string must come back byte
// for byte.
TEST(OptionsPage, CancelKeepsTheString) {
    auto t = Open(3);
    au::Session session;
    std::string options = "[3]{nrc:K}{del}*";
    const auto result = WithDriver(
        [&] {
            const au::Found page = au::WaitForWindow({au::Match::Text("Options")});
            ASSERT_TRUE(page) << page.message;
            Ok(au::Click(Item(page.hwnd, 200)));
            Ok(au::Click(Item(page.hwnd, IDCANCEL)));
        },
        [&] { return vekhost::RunOptionsPage(*t, Module().Handle(), nullptr, options); });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(options, "[3]{nrc:K}{del}*");
}

// Both emulations show a "No Options" text and have no box 200; either button closes the page, and
// the string passed in, "[4]*" even for emulation 15, is never rewritten.
TEST(OptionsPage, PagesWithoutOptionsOnlyClose) {
    for (const auto& [emulation, text] :
         {std::pair{4, "No Options (VT52)"}, std::pair{15, "No Options (97801)"}}) {
        for (const int button : {IDOK, IDCANCEL}) {
            auto t = Open(emulation);
            au::Session session;
            std::string options = "[4]*";
            const auto result = WithDriver(
                [&] {
                    const au::Found page = au::WaitForWindow({au::Match::Text("Options")});
                    ASSERT_TRUE(page) << page.message;
                    EXPECT_TRUE(au::FindIn(page.hwnd, {au::Match::Text(text)}));
                    EXPECT_FALSE(au::FindIn(page.hwnd, {au::Match::Id(200)}));
                    Ok(au::Click(Item(page.hwnd, button)));
                },
                [&] { return vekhost::RunOptionsPage(*t, Module().Handle(), nullptr, options); });
            EXPECT_EQ(result, button);
            EXPECT_EQ(options, "[4]*");
        }
    }
}

TEST(OptionsPage, GermanTexts) {
    // The German table is fetched from the module's exports and wrapped by BuiltInResources into a
    // handle used in place of Module().Handle(), so the page's title and labels come out in German
    // while the saved string is the same as in English.
    auto* table = dlsym(Module().Handle(), "plavan_resources_german");
    ASSERT_NE(table, nullptr);
    const HINSTANCE german = platform::BuiltInResources(static_cast<const resfmt::Table*>(table));
    auto t = Open(3);
    au::Session session;
    std::string options = "[3]*";
    const auto result = WithDriver(
        [&] {
            const au::Found page = au::WaitForWindow({au::Match::Text("Optionen")});
            ASSERT_TRUE(page) << page.message;
            EXPECT_EQ(au::Text(Item(page.hwnd, 209)), "xterm-Erweiterungen abschalten");
            Ok(au::Click(Item(page.hwnd, 209)));
            Ok(au::Click(Item(page.hwnd, IDOK)));
        },
        [&] { return vekhost::RunOptionsPage(*t, german, nullptr, options); });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(options, "[3]{nrc:B}{noxterm}*");
}

// The host's windows as windows of the window system.
class ModelWindows : public ::testing::Test {
protected:
    // main_ is left hidden at x 40, y 50, 600 by 380, titled "Remote shell";
    // WindowReportsReadTheWindow expects exactly these numbers back, so changing them means
    // changing its replies.
    void SetUp() override {
        main_ = CreateWindowEx(0, "Static", "Remote shell", WS_OVERLAPPEDWINDOW, 40, 50, 600, 380, nullptr,
                               nullptr, nullptr, nullptr);
        owner_ = CreateWindowEx(0, "Static", "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600,
                                nullptr, nullptr, nullptr, nullptr);
        // A failed ASSERT in SetUp skips the test body; TearDown still runs.
        ASSERT_TRUE(main_ && owner_);
    }
    void TearDown() override {
        DestroyWindow(main_);
        DestroyWindow(owner_);
    }
    HWND main_ = nullptr;
    HWND owner_ = nullptr;
};

TEST_F(ModelWindows, UnknownKeyBoxIsAnsweredOverTheOwner) {
    auto t = Open(4);
    // The terminal is handed both windows before the key is sent, so the box it raises can take
    // owner_ as its owner.
    t->UseWindows(main_, owner_);
    au::Session session;
    HWND boxOwner = nullptr;
    std::string text;
    const int sent = WithDriver(
        [&] {
            const au::Found box = au::WaitForWindow({au::Match::Text("VEK")});
            ASSERT_TRUE(box) << box.message;
            boxOwner = GetWindow(box.hwnd, GW_OWNER);
            text = au::Text(Item(box.hwnd, winsys::kMessageBoxTextId));
            EXPECT_TRUE(au::FindIn(box.hwnd, {au::Match::Id(IDYES)}));
            Ok(au::Click(Item(box.hwnd, IDNO)));
        },
        [&] { return t->Call([](EmulatorBase& e) { return e.SendKey("BackTab"); }); });
    // Answering No makes SendKey return less than 1 and send nothing at all.
    EXPECT_LT(sent, 1);
    EXPECT_EQ(boxOwner, owner_);
    EXPECT_EQ(text, "BackTab is an unknown key for this emulation!");
    EXPECT_EQ(t->Sent(), "");
}

TEST_F(ModelWindows, WindowReportsReadTheWindow) {
    auto t = Open(3);
    t->UseWindows(main_, owner_);
    t->Feed("\x1b[13t\x1b[14t\x1b[21t\x1b[11t");
    // Trace: the position reply carries y 50 then x 40, the size reply height 380 then width 600,
    // the title reply "Remote shell" closed by BEL, and the state reply 1 for a window that is not
    // minimized.
    EXPECT_EQ(t->Sent(), "\x1b[3;50;40t\x1b[4;380;600t\x1b]0;Remote shell\x07\x1b[1t");
    t->ClearRecords();
    // The title holds a BEL, and the reply below shows it removed ("atitle"), since a BEL also
    // ends the title reply.
    SetWindowText(main_, "a\x07title");
    // Setting WS_MINIMIZE in the style is enough to turn the state reply from 1 into 2 without
    // showing the window.
    SetWindowLongPtr(main_, GWL_STYLE, GetWindowLongPtr(main_, GWL_STYLE) | WS_MINIMIZE);
    t->Feed("\x1b[21t\x1b[11t");
    EXPECT_EQ(t->Sent(), "\x1b]0;atitle\x07\x1b[2t");
}

}  // namespace
