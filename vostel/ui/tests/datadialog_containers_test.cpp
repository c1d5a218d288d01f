// The page containers with three pages each (the box with two): turning pages, rules that cross
// pages, the ways out and what each writes back.
#include "vostel/ui/datadialog_containers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "vostel/core/tests/strings_support.h"
#include "vostel/ui/datadialog_items.h"
#include "vostel/ui/helpfile.h"
#include "vostel/ui/tests/data/ui_tests_ids.h"
#include "vostel/ui/tests/ui_test_support.h"

namespace {

using namespace uitest;

class ContainerTest : public UiTest {};

// The entries of the third page's list. The list stores the selected index in level, so "high" is
// stored as 2.
STRINGARRAY Levels() {
    STRINGARRAY entries;
    for (const char* text : {"low", "mid", "high"}) entries.AppendItem(STRING(text));
    return entries;
}

// The values behind the three pages.
struct Settings {
    // Starting values. The checks build a fresh Settings to tell the values written back from
    // those left untouched.
    STRING useProxy{"0"}, proxy{"old-proxy"}, host{"old-host"}, mode{"0"}, level{"0"};
};

// One container type: a caption to find its window by, a factory, and a way to turn pages as a
// person does.
struct Kind {
    const char* name;
    const char* caption;
    std::function<std::unique_ptr<DATADIALOGBASE>()> make;
    // Turns to a page as a person does (on the person's thread).
    std::function<void(HWND container, int page)> turn;
};

const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = {
        {"tree", "Tree",
         [] { return std::make_unique<DATADIALOGTREE>(IDD_TREE, nullptr, IDC_PAGETREE, IDC_PAGEFRAME); },
         [](HWND d, int page) {
             const char* titles[] = {"First", "Second", "Third"};
             // The tree turns pages by selecting a title; the title field must then show the same
             // text.
             Ok(au::Select(Item(d, IDC_PAGETREE), std::string(titles[page])));
             EXPECT_EQ(au::Text(Item(d, IDC_PAGETITLE)), titles[page]);
         }},
        {"book", "Book", [] { return std::make_unique<DATADIALOGBOOK>(IDD_BOOK, nullptr, IDC_PAGETABS); },
         [](HWND d, int page) { Ok(au::Select(Item(d, IDC_PAGETABS), page)); }},
        {"sheet", "Options", [] { return std::make_unique<DATADIALOGPROP>(nullptr); },
         [](HWND d, int page) { Ok(au::Select(Item(d, DATADIALOGPROP::TabId), page)); }},
    };
    return kinds;
}

const STRINGARRAY kLevels = Levels();

// Three pages bound to the settings, with a rule in each direction across pages.
std::vector<HWND> AddPages(DATADIALOGBASE& container, Settings& s) {
    DATADIALOG* first = container.AddPage(IDD_PAGE1, "First");
    DATADIALOG* second = container.AddPage(IDD_PAGE2, "Second");
    DATADIALOG* third = container.AddPage(IDD_PAGE3, "Third");
    // The page a binding is on decides which page window holds its control.
    first->AddItem(new CHECKDATADIALOGITEM(IDC_P1_CHECK, s.useProxy));
    first->AddItem(new ENTRYDATADIALOGITEM(IDC_P1_TEXT, s.proxy, 40));
    second->AddItem(new ENTRYDATADIALOGITEM(IDC_P2_TEXT, s.host, 40));
    second->AddItem(new RADIODATADIALOGITEM(IDC_P2_RADIO_A, s.mode, 0));
    second->AddItem(new RADIODATADIALOGITEM(IDC_P2_RADIO_B, s.mode, 1));
    third->AddItem(new LISTDATADIALOGITEM(IDC_P3_LIST, s.level, kLevels));
    // "Through proxy" only with a proxy; the proxy's name not while going direct.
    container.AutoDisable(second->hWnd, IDC_P2_RADIO_B, first->hWnd, IDC_P1_CHECK, DATADIALOG::IfNotSet);
    // The proxy name on page one is disabled while radio A is set, so it starts disabled with mode
    // "0".
    second->AutoDisable(first->hWnd, IDC_P1_TEXT, IDC_P2_RADIO_A, DATADIALOG::IfSet);
    return {first->hWnd, second->hWnd, third->hWnd};
}

void ExpectShown(const std::vector<HWND>& pages, int shown) {
    // Exactly the given page is visible, and every other page is hidden.
    for (int i = 0; i < static_cast<int>(pages.size()); ++i)
        EXPECT_EQ(au::Visible(pages[i]), i == shown) << i;
}

struct Way {
    const char* name;
    int saveWhenClosing;
    std::function<void(HWND container)> person;
    int result;
    bool saved;
};

// OK returns IDOK and saves. Cancel and a plain close return 0 and save nothing. With
// SaveWhenClosing(1), closing returns 1 and saves.
const std::vector<Way> kWays = {
    {"OK", 0, [](HWND d) { Ok(au::Click(Item(d, IDOK))); }, IDOK, true},
    {"Cancel", 0, [](HWND d) { Ok(au::Click(Item(d, IDCANCEL))); }, 0, false},
    {"closing, not saved", 0, [](HWND d) { Ok(au::Close(d)); }, 0, false},
    {"closing, saved", 1, [](HWND d) { Ok(au::Close(d)); }, 1, true},
};

TEST_F(ContainerTest, PagesTurnShareRulesAndSaveOnlyWhenMeantTo) {
    std::filesystem::create_directories(Path("help/html"));
    // A topic file named after IDD_PAGE2 lets Help on page two find its topic.
    std::ofstream(Path("help/html/topic-" + std::to_string(IDD_PAGE2) + ".html")) << "x";
    HALVOAPP::GetAppHelp().SetFilename(Path("help").c_str());
    for (const Kind& kind : Kinds()) {
        for (const Way& way : kWays) {
            SCOPED_TRACE(std::string(kind.name) + ", " + way.name);
            au::Session session;
            Settings s;
            std::unique_ptr<DATADIALOGBASE> container = kind.make();
            const std::vector<HWND> pages = AddPages(*container, s);
            ASSERT_EQ(container->NumPages(), 3);
            container->SaveWhenClosing(way.saveWhenClosing);
            const int result = WithDriver(
                [&] {
                    SCOPED_TRACE(std::string(kind.name) + ", " + way.name);
                    HWND d = Await({au::Match::Text(kind.caption)});
                    ExpectShown(pages, 0);
                    EXPECT_FALSE(au::Enabled(Item(pages[1], IDC_P2_RADIO_B)));
                    EXPECT_FALSE(au::Enabled(Item(pages[0], IDC_P1_TEXT)));
                    Ok(au::SetCheck(Item(pages[0], IDC_P1_CHECK), BST_CHECKED));
                    // Setting the check on page one enables radio B on page two, even though that
                    // page is hidden.
                    EXPECT_TRUE(au::Enabled(Item(pages[1], IDC_P2_RADIO_B)));
                    kind.turn(d, 1);
                    ExpectShown(pages, 1);
                    // Help shows the page's topic and leaves the dialog open.
                    Ok(au::Click(Item(d, IDHELP)));
                    Ok(au::Click(Item(pages[1], IDC_P2_RADIO_B)));
                    // Clicking B clears A, which enables the proxy name on page one.
                    EXPECT_TRUE(au::Enabled(Item(pages[0], IDC_P1_TEXT)));
                    Ok(au::TypeText(Item(pages[1], IDC_P2_TEXT), "new-host"));
                    kind.turn(d, 2);
                    ExpectShown(pages, 2);
                    // Selecting "high", index 2, which is stored as "2".
                    Ok(au::Select(Item(pages[2], IDC_P3_LIST), 2));
                    way.person(d);
                },
                [&] { return container->Process(0); });
            EXPECT_EQ(result, way.result);
            // The last page turned to stays current after the dialog ends, whichever way it was
            // left.
            EXPECT_EQ(container->GetCurrentPageIdx(), 2);
            const Settings before;
            EXPECT_EQ(s.useProxy, way.saved ? STRING("1") : before.useProxy);
            EXPECT_EQ(s.host, way.saved ? STRING("new-host") : before.host);
            // Radio B's value is 1, so a saving way stores mode "1".
            EXPECT_EQ(s.mode, way.saved ? STRING("1") : before.mode);
            EXPECT_EQ(s.level, way.saved ? STRING("2") : before.level);
            // Nothing is typed into the proxy field, so even a saving way writes back its old
            // value.
            EXPECT_EQ(s.proxy, before.proxy);
        }
    }
}

TEST_F(ContainerTest, StartPageAndPagesByIndex) {
    au::Session session;
    for (const Kind& kind : Kinds()) {
        SCOPED_TRACE(kind.name);
        Settings s;
        std::unique_ptr<DATADIALOGBASE> container = kind.make();
        const std::vector<HWND> pages = AddPages(*container, s);
        EXPECT_EQ(container->Page(1)->hWnd, pages[1]);
        EXPECT_EQ(container->Page(3), nullptr);
        // Page takes an index here; out-of-range indexes on either side give null.
        EXPECT_EQ(container->Page(-1), nullptr);
        WithDriver(
            [&] {
                HWND d = Await({au::Match::Text(kind.caption)});
                ExpectShown(pages, 1);
                Ok(au::Click(Item(d, IDOK)));
            },
            [&] { return container->Process(1); });
        EXPECT_EQ(container->GetCurrentPageIdx(), 1);
    }
}

TEST_F(ContainerTest, SheetApplyWritesAtOnceAndCaptionFollowsTheLanguage) {
    au::Session session;
    Settings s;
    DATADIALOGPROP sheet(nullptr);
    const std::vector<HWND> pages = AddPages(sheet, s);
    // The page headings are bold, in a font of the sheet's own.
    HFONT heading = reinterpret_cast<HFONT>(SendMessage(Item(pages[0], IDC_HEADING), WM_GETFONT, 0, 0));
    LOGFONT font;
    ASSERT_NE(GetObject(heading, sizeof font, &font), 0);
    // 700 is the bold weight (FW_BOLD).
    EXPECT_EQ(font.lfWeight, 700);
    WithDriver(
        [&] {
            HWND d = Await({au::Match::Text("Options")});
            Ok(au::Select(Item(d, DATADIALOGPROP::TabId), 1));
            Ok(au::TypeText(Item(pages[1], IDC_P2_TEXT), "applied"));
            Ok(au::Click(Item(d, DATADIALOGPROP::ApplyId)));
            Ok(au::TypeText(Item(pages[1], IDC_P2_TEXT), "cancelled"));
            // Cancel does not undo what Apply already wrote: host keeps "applied", not
            // "cancelled".
            Ok(au::Click(Item(d, IDCANCEL)));
        },
        [&] { return sheet.Process(0); });
    EXPECT_EQ(s.host, STRING("applied"));
    HALVOAPP::SetLanguage(7);
    DATADIALOGPROP german(nullptr);
    // With language 7, a new sheet's caption comes out as "Optionen".
    EXPECT_EQ(german.GetText(), STRING("Optionen"));
}

TEST_F(ContainerTest, BoxWithEmbeddedPages) {
    for (const Way& way : kWays) {
        if (way.saveWhenClosing) continue;  // a box always writes back when closed
        SCOPED_TRACE(way.name);
        au::Session session;
        DATADIALOGBOX box(IDD_BOX, nullptr);
        DATADIALOG* first = box.AddPage(IDD_PAGE1);
        DATADIALOG* second = box.AddPage(IDD_PAGE2);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        // A box finds its pages by dialog id, not by index.
        EXPECT_EQ(box.Page(IDD_PAGE2), second);
        EXPECT_EQ(box.Page(IDD_PAGE3), nullptr);
        STRING own("0"), proxy("old"), host("old");
        box.AddItem(new CHECKDATADIALOGITEM(IDC_BOX_CHECK, own));
        first->AddItem(new ENTRYDATADIALOGITEM(IDC_P1_TEXT, proxy, 40));
        second->AddItem(new ENTRYDATADIALOGITEM(IDC_P2_TEXT, host, 40));
        // The box's own check disables the text on page two while it is set.
        box.AutoDisable(second->hWnd, IDC_P2_TEXT, box.hWnd, IDC_BOX_CHECK, DATADIALOG::IfSet);
        const bool closing = std::string(way.name).find("closing") != std::string::npos;
        const int result = WithDriver(
            [&] {
                HWND d = Await({au::Match::Text("Box")});
                EXPECT_TRUE(au::Visible(first->hWnd));
                // A box shows its pages together, not one at a time.
                EXPECT_TRUE(au::Visible(second->hWnd));
                Ok(au::TypeText(Item(first->hWnd, IDC_P1_TEXT), "new"));
                Ok(au::TypeText(Item(second->hWnd, IDC_P2_TEXT), "new"));
                Ok(au::SetCheck(Item(d, IDC_BOX_CHECK), BST_CHECKED));
                EXPECT_FALSE(au::Enabled(Item(second->hWnd, IDC_P2_TEXT)));
                way.person(d);
            },
            [&] { return box.Process(); });
        // Closing the box's window is no Cancel: everything is written back.
        const bool saved = way.saved || closing;
        // Closing returns IDCANCEL, yet the values are written back.
        EXPECT_EQ(result, closing ? IDCANCEL : way.result);
        EXPECT_EQ(own, STRING(saved ? "1" : "0"));
        EXPECT_EQ(proxy, STRING(saved ? "new" : "old"));
        EXPECT_EQ(host, STRING(saved ? "new" : "old"));
    }
}

}  // namespace
