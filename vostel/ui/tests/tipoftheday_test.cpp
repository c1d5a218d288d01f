// The tip of the day: the schedule in the registry, the order of tips and the count, the three
// forms of the tip list, and the window's texts, driven through automation.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "vostel/os/registry.h"
#include "vostel/ui/resources/library_ids.h"
#include "vostel/ui/tests/data/ui_tests_ids.h"
#include "vostel/ui/tests/ui_test_support.h"
#include "vostel/ui/tip_list.h"
#include "vostel/ui/winhalvo.h"

namespace {

using namespace uitest;

// Appends the literals in the order given, so a case lists its tips inline and the tip index
// matches the position in the braces; an empty list gives an array with no items.
STRINGARRAY Tips(std::initializer_list<const char*> tips) {
    STRINGARRAY list;
    for (const char* tip : tips) list.AppendItem(STRING(tip));
    return list;
}

// Copies each item through CStr into a std::string so that EXPECT_EQ can compare and print a whole
// tip list.
std::vector<std::string> Items(const STRINGARRAY& list) {
    std::vector<std::string> items;
    for (int i = 0; i < list.NumItems(); ++i) items.emplace_back(list[i].CStr());
    return items;
}

class TipOfTheDayTest : public UiTest {
protected:
    // Writes only the values that are given. A null argument leaves whatever the key already
    // holds, so after ClearSchedule a null style is truly missing.
    void SetSchedule(const char* style, const char* last, const char* count) {
        REGISTRY key(HKEY_CURRENT_USER, "Software\\Halvo", "TipApp", REGISTRY_CREATE);
        if (style) key.Write("TipOfDayStyle", style);
        if (last) key.Write("TipOfDayLast", last);
        if (count) key.Write("TipOfDayCount", count);
    }
    // Removes the whole application key, so no style, last day or count from an earlier case leaks
    // into the next one.
    void ClearSchedule() {
        REGISTRY base(HKEY_CURRENT_USER, "Software\\Halvo", nullptr, REGISTRY_CREATE);
        base.DeleteKey("TipApp", 1);
    }
    // Opens the key read-only after the call under test; the STRING comparison checks the exact
    // text the code wrote, such as "1" and not "01".
    STRING Value(const char* name) {
        REGISTRY key(HKEY_CURRENT_USER, "Software\\Halvo", "TipApp", REGISTRY_READ);
        return STRING(key.Read(name));
    }
    // The tip window once it shows a tip other than the one seen before (the window stays the same
    // from tip to tip; only its texts change).
    static HWND AwaitTip(const std::string& before) {
        // Looks for a dialog control with the tip text id and then climbs to its root window. The
        // window itself stays the same from tip to tip, so only its texts show progress.
        const au::Path path{au::Match::Class(WC_DIALOG), au::Match::Id(IDC_TIP_TEXT)};
        // 1000 rounds with a 5 ms sleep give the 5 s named in the failure message. Each round
        // searches again because the window may appear, or change its texts, at any moment.
        for (int i = 0; i < 1000; ++i) {
            const au::Found found = au::Find(path);
            if (found) {
                HWND tip = GetAncestor(found.hwnd, GA_ROOT);
                // The heading and the text joined by "|" form the key that tells one tip from the
                // next; Shown and every expected list use the same form, e.g. "Did you know
                // ...?|first".
                const std::string now = au::Text(Item(tip, IDC_TIP_HEADING)) + "|" + au::Text(found.hwnd);
                // The key always holds at least "|", so with before "" any visible tip is taken.
                // Otherwise a click that has not yet changed the texts is not mistaken for the
                // next tip.
                if (au::Visible(tip) && now != before) return tip;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Lists what is on screen, so a failing run shows which window came up instead.
        ADD_FAILURE() << "no new tip within 5 s; on screen: " << ::testing::PrintToString(au::OnScreen());
        return nullptr;
    }
    // Gives the stored day number as text: TipToday plus the offset, so -7 is the day a week ago
    // and 0 is today.
    static std::string Day(long offset) { return std::to_string(halvo::ui::TipToday() + offset); }

    // Shows the tips with someone at the screen who reads each one and then presses the buttons.
    std::vector<std::string> Shown(const STRINGARRAY& tips, int force, std::vector<int> presses,
                                   HWND owner = nullptr, std::string* caption = nullptr) {
        std::vector<std::string> seen;
        // The session makes automation wait up to kSessionMs for the tip window's thread to take
        // each click.
        au::Session session(kSessionMs);
        WithDriver(
            [&] {
                std::string last;
                // One press per expected tip: wait for a new tip, record it, click. With an empty
                // presses list the driver does nothing, and only the outcome on the test's thread
                // counts.
                for (int press : presses) {
                    // AwaitTip has already added a failure when it returns null, so the driver
                    // stops rather than clicking into nothing.
                    HWND tip = AwaitTip(last);
                    if (!tip) return;
                    // Overwritten on each round, so the caller gets the caption of the last tip
                    // seen.
                    if (caption) *caption = au::Text(tip);
                    last = au::Text(Item(tip, IDC_TIP_HEADING)) + "|" + au::Text(Item(tip, IDC_TIP_TEXT));
                    seen.push_back(last);
                    Ok(au::Click(Item(tip, press)));
                }
            },
            [&] {
                // Runs on the test's thread, which stays inside the tip window's loop until a
                // click ends it; the driver's thread is joined afterwards.
                WINHALVO::TipOfTheDay(owner, tips, STRING("TipApp"), force);
                return 0;
            });
        return seen;
    }
};

// Cases as traced by the expectations. Style 2, and a missing style, shows after one day. Style 3
// shows after two days (-1 no, -2 yes). Style 4 shows after seven days (-6 no, -7 yes). Styles
// "0", "5" and "junk" never show. A force of 1 shows regardless.
TEST_F(TipOfTheDayTest, ScheduleDecidesWhetherTipsAppear) {
    const struct {
        const char* style;  // null: missing (2)
        long lastOffset;    // days before today
        int force;
        bool shown;
    } cases[] = {
        {"1", 0, 0, true},     {nullptr, 0, 0, false}, {"2", 0, 0, false},    {"2", -1, 0, true},
        {"2", 0, 1, true},     {"3", -1, 0, false},    {"3", -2, 0, true},    {"4", -6, 0, false},
        {"4", -7, 0, true},    {"0", -100, 0, false},  {"5", -100, 0, false}, {"0", -100, 1, true},
        {"junk", 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.style ? c.style : "(none)") + " " + std::to_string(c.lastOffset));
        // Cleared first so that the null-style case really has no style value.
        ClearSchedule();
        // Every case starts with a count of "0", so a showing is seen as the count becoming "1".
        SetSchedule(c.style, Day(c.lastOffset).c_str(), "0");
        // Nobody is there: a tip that appears is closed at once by its default button.
        WINHALVO::TipOfTheDay(nullptr, Tips({"one", "two"}), STRING("TipApp"), c.force);
        // A tip that is shown moves the last day to today; one that is not shown leaves the last
        // day untouched. For example, with {"2", -1} the last day goes from yesterday to today and
        // the count from 0 to 1.
        EXPECT_EQ(Value("TipOfDayLast"), STRING(Day(c.shown ? 0 : c.lastOffset).c_str()));
        EXPECT_EQ(Value("TipOfDayCount"), STRING(c.shown ? "1" : "0"));
    }
}

// The count picks the next tip and wraps. With "3" and three tips it starts at the first tip and
// leaves 1. With "2" it shows the third tip, then the first, and leaves 1. Negative, overflowing
// and non-numeric counts start at the first tip. "  first\t" is trimmed. "Head|second" gives its
// own heading; the other tips get "Did you know ...?".
TEST_F(TipOfTheDayTest, TipsGoRoundAndTheCountIsKept) {
    const struct {
        const char* count;
        std::vector<int> presses;
        std::vector<std::string> seen;
        const char* countAfter;
    } cases[] = {
        {"3", {IDCANCEL}, {"Did you know ...?|first"}, "1"},
        {"0",
         {IDOK, IDOK, IDCANCEL},
         {"Did you know ...?|first", "Head|second", "Did you know ...?|third"},
         "3"},
        {"2", {IDOK, IDCANCEL}, {"Did you know ...?|third", "Did you know ...?|first"}, "1"},
        {"-5", {IDCANCEL}, {"Did you know ...?|first"}, "1"},
        {"99999999999999999999", {IDCANCEL}, {"Did you know ...?|first"}, "1"},
        {"x", {IDCANCEL}, {"Did you know ...?|first"}, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        // Style 1 with a last day of "0" shows at every start, so only the count varies between
        // cases.
        SetSchedule("1", "0", c.count);
        EXPECT_EQ(Shown(Tips({"  first\t", "Head|second", "third"}), 0, c.presses), c.seen);
        EXPECT_EQ(Value("TipOfDayCount"), STRING(c.countAfter));
    }
}

// With a count of "1" and no force, the blank tip at index 1 ends the showing before any window
// appears, yet the count still moves to 2. Forced, the blank tip is skipped and "third" is shown.
TEST_F(TipOfTheDayTest, EmptyTips) {
    // Not forced, an empty tip ends the showing; forced, it is passed over.
    SetSchedule("1", "0", "1");
    EXPECT_TRUE(Shown(Tips({"first", " ", "third"}), 0, {}).empty());
    EXPECT_EQ(Value("TipOfDayCount"), STRING("2"));
    SetSchedule("1", "0", "1");
    EXPECT_EQ(Shown(Tips({"first", " ", "third"}), 1, {IDCANCEL}),
              std::vector<std::string>{"Did you know ...?|third"});
    // Nothing but empty tips, forced: one pass and done.
    SetSchedule("1", "0", "0");
    // All tips are blank or empty, so with force the search makes one round and gives up instead
    // of looping.
    EXPECT_TRUE(Shown(Tips({"", " \t", ""}), 1, {}).empty());
    // An empty list shows nothing and makes no window.
    EXPECT_TRUE(Shown(Tips({}), 1, {}).empty());
}

TEST_F(TipOfTheDayTest, StyleChosenInTheWindowIsKept) {
    SetSchedule(nullptr, "0", "0");
    au::Session session(kSessionMs);
    // The owner's caption is "Halvo Terminal - session", and the expected tip caption "Halvo Tip
    // of the Day" carries its first word in front of the plain title.
    HWND owner = CreateWindowEx(0, WC_STATIC, "Halvo Terminal - session", WS_POPUP, 0, 0, 100, 100, nullptr,
                                nullptr, nullptr, nullptr);
    std::string caption;
    std::vector<std::string> styles;
    WithDriver(
        [&] {
            HWND tip = AwaitTip("");
            if (!tip) return;
            caption = au::Text(tip);
            HWND list = Item(tip, IDC_TIP_STYLE);
            styles = au::Items(list);
            // With no stored style the list preselects index 2, "Once a day", the same as the
            // missing style in ScheduleDecidesWhetherTipsAppear.
            EXPECT_EQ(au::Selection(list), std::vector<int>{2});
            // Index 4 is chosen and then Cancel is pressed; the stored "4" shows that the choice
            // is written even when the window is cancelled.
            Ok(au::Select(list, 4));
            Ok(au::Click(Item(tip, IDCANCEL)));
        },
        [&] {
            WINHALVO::TipOfTheDay(owner, Tips({"first"}), STRING("TipApp"), 1);
            return 0;
        });
    EXPECT_EQ(caption, "Halvo Tip of the Day");
    EXPECT_EQ(styles, (std::vector<std::string>{"Never", "At every start", "Once a day", "Every two days",
                                                "Once a week"}));
    EXPECT_EQ(Value("TipOfDayStyle"), STRING("4"));
    // An owner whose caption starts with "<" lends no word.
    SetWindowText(owner, "<untitled> Halvo");
    std::string second;
    // Shown with an owner and a caption pointer returns the caption of the only tip; the tip list
    // itself is not checked here.
    Shown(Tips({"first"}), 1, {IDCANCEL}, owner, &second);
    EXPECT_EQ(second, "Tip of the Day");
    DestroyWindow(owner);
}

// Traced from the expectations. In the line form, each non-blank line is trimmed and becomes a
// tip. In the section form, "[TIP]" matches in any case and "title=" gives the heading before "|".
// Each line of text is followed by a space, and a blank line gives "\r\n\r\n". Sections with no
// text are dropped. So "Press", "F1.", blank, "More." become "Press F1. \r\n\r\nMore. ".
TEST_F(TipOfTheDayTest, TipFileForms) {
    const struct {
        const char* name;
        const char* text;
        std::vector<std::string> tips;
    } cases[] = {
        {"lines", "one\r\n\r\n  two  \n\tthree\n", {"one", "two", "three"}},
        {"sections",
         "[TIP]\r\ntitle=Keys\r\nPress\r\nF1.\r\n\r\nMore.\r\n[tip]\r\nPlain tip\r\n[TIP]\r\n\r\n[TIP]\r\n",
         {"Keys|Press F1. \r\n\r\nMore. ", "Plain tip "}},
        {"text before the first section is a tip of its own", "intro\n[TIP]\nafter\n", {"intro ", "after "}},
        {"empty", "", {}},
        {"only markers", "[TIP]\n[TIP]\n", {}},
        {"a heading alone is no tip", "[TIP]\ntitle=Lonely\n", {}},
        {"trailing blank lines", "[TIP]\nlast\n\n\n", {"last "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Items(halvo::ui::TipsFromFileText(STRING(c.text))), c.tips);
    }
}

TEST_F(TipOfTheDayTest, TipsFromFileAndResources) {
    {
        // The file is written in binary so the "\r\n" pairs reach the file as written; the braces
        // close it before it is read.
        std::ofstream file(Path("tips.txt"), std::ios::binary);
        file << "[TIP]\r\ntitle=From file\r\nfile tip\r\n";
    }
    SetSchedule("1", "0", "0");
    au::Session session(kSessionMs);
    auto showOne = [&](std::function<void()> show) {
        std::string seen;
        WithDriver(
            [&] {
                HWND tip = AwaitTip("");
                if (!tip) return;
                seen = au::Text(Item(tip, IDC_TIP_HEADING)) + "|" + au::Text(Item(tip, IDC_TIP_TEXT));
                Ok(au::Click(Item(tip, IDCANCEL)));
            },
            [&] {
                show();
                return 0;
            });
        return seen;
    };
    EXPECT_EQ(showOne([&] {
                  WINHALVO::TipOfTheDay(nullptr, STRING(Path("tips.txt").c_str()), STRING("TipApp"), 1);
              }),
              "From file|file tip");
    // A count of 1 over the three ids from IDS_TIP_FIRST picks the second string, whose heading
    // and text are "Heading two" and "Second tip".
    SetSchedule("1", "0", "1");
    EXPECT_EQ(showOne([&] {
                  WINHALVO::TipOfTheDay(nullptr, IDS_TIP_FIRST, IDS_TIP_FIRST + 2, STRING("TipApp"), 1);
              }),
              "Heading two|Second tip");

    // No file: nothing happens, not even the schedule is touched.
    SetSchedule("1", "5", "0");
    WINHALVO::TipOfTheDay(nullptr, STRING(Path("missing.txt").c_str()), STRING("TipApp"), 1);
    EXPECT_EQ(Value("TipOfDayLast"), STRING("5"));
    // A reversed range is reported and shows nothing.
    halvo::AssertCounter reports;
    // From is greater than to. The report carries the condition text "idfrom <= idto", and no
    // window is awaited.
    WINHALVO::TipOfTheDay(nullptr, IDS_TIP_FIRST + 2, IDS_TIP_FIRST, STRING("TipApp"), 1);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "idfrom <= idto");
}

}  // namespace
