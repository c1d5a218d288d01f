// WINHALVO's boxes driven through automation: plain boxes with their answers and log lines, the
// "don't show again" state and layout, and the Yes/No box of assertion reports.
#include "vostel/ui/winhalvo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "vostel/os/logit.h"
#include "vostel/ui/library_resources.h"
#include "vostel/ui/resources/library_ids.h"
#include "vostel/ui/tests/ui_test_support.h"

namespace {

using namespace uitest;

class WinhalvoTest : public UiTest {
protected:
    // Reads the whole log file in binary, so the line endings written by the log arrive unchanged
    // for find.
    std::string LogText() {
        std::ifstream in(Path("ui.log"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

TEST_F(WinhalvoTest, PlainBoxesAnswerAndLog) {
    // Sends the log to ui.log in the test's folder; "/LOGITCLOSE" at the end of the test closes it
    // again.
    LOGITARG(("/LOGIT:" + Path("ui.log")).c_str());
    const struct {
        const char* name;
        std::function<int()> box;
        int answer;  // the button pressed
        int result;
    } cases[] = {
        {"InfoMsgBox",
         [] {
             WINHALVO::InfoMsgBox(nullptr, "T1", "info text");
             return 0;
         },
         IDOK, 0},
        {"WarningMsgBox",
         [] {
             WINHALVO::WarningMsgBox(nullptr, "T2", "warning text");
             return 0;
         },
         IDOK, 0},
        {"ErrorMsgBox",
         [] {
             WINHALVO::ErrorMsgBox(nullptr, "T3", "error text");
             return 0;
         },
         IDOK, 0},
        {"YesNoMsgBox", [] { return WINHALVO::YesNoMsgBox(nullptr, "T4", "yes?"); }, IDYES, 1},
        {"YesNoMsgBox", [] { return WINHALVO::YesNoMsgBox(nullptr, "T5", "no?"); }, IDNO, 0},
        {"YesNoCancelMsgBox", [] { return WINHALVO::YesNoCancelMsgBox(nullptr, "T6", "yes?"); }, IDYES, 1},
        {"YesNoCancelMsgBox", [] { return WINHALVO::YesNoCancelMsgBox(nullptr, "T7", "no?"); }, IDNO, 0},
        {"YesNoCancelMsgBox", [] { return WINHALVO::YesNoCancelMsgBox(nullptr, "T8", "cancel?"); }, IDCANCEL,
         -1},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.answer));
        // The title is rebuilt as "T" plus the case's position, so the literal titles T1 to T8
        // must stay in the same order as the cases, or the driver waits for the wrong box.
        const std::string title = "T" + std::to_string(++n);
        // A fresh session per case keeps automation waiting for the box that case opens.
        au::Session session(kSessionMs);
        const int result = WithDriver(
            [&] {
                HWND box = Await({au::Match::Text(title)});
                Ok(au::Click(Item(box, c.answer)));
            },
            c.box);
        EXPECT_EQ(result, c.result);
        // Each box writes a line naming the function, the title and the start of the text, e.g.
        // "WINHALVO::YesNoMsgBox title=T4 text=".
        EXPECT_NE(LogText().find("WINHALVO::" + std::string(c.name) + " title=" + title + " text="),
                  std::string::npos);
    }
    LOGITARG("/LOGITCLOSE");
}

TEST_F(WinhalvoTest, TitleFallsBackToTheApplicationName) {
    au::Session session(kSessionMs);
    WithDriver(
        [&] {
            // With a null title the box's caption is "Ui Tests", and the text control still shows
            // the given text.
            HWND box = Await({au::Match::Text("Ui Tests")});
            EXPECT_EQ(au::Text(Item(box, winsys::kMessageBoxTextId)), "no title");
            Ok(au::Click(Item(box, IDOK)));
        },
        [] {
            WINHALVO::InfoMsgBox(nullptr, nullptr, "no title");
            return 0;
        });
    // The library's own name stands in when the application's module has none.
    EXPECT_EQ(STRING(platform::LoadStringResource(halvo::ui::LibraryResources(7), IDS_APP_TITLE)->c_str()),
              STRING("Halvo"));
}

// Language 12 gets the same English strings as 9. The style names are one string with "|" between
// them. The tip dialog's IDOK button carries the next-tip text, and the don't-show-again template
// has each listed id exactly once.
TEST_F(WinhalvoTest, LibraryResourcesInBothLanguages) {
    const struct {
        int language;
        const char* styles;
        const char* nextTip;
    } cases[] = {
        {9, "Never|At every start|Once a day|Every two days|Once a week", "&Next Tip"},
        {7, "Nie|Bei jedem Start|Einmal am Tag|Alle zwei Tage|Einmal pro Woche",
         "&N\xC3\xA4"
         "chster Tipp"},
        {12, "Never|At every start|Once a day|Every two days|Once a week", "&Next Tip"},
    };
    for (const auto& c : cases) {
        HINSTANCE module = halvo::ui::LibraryResources(c.language);
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(*platform::LoadStringResource(module, IDS_TIP_STYLES), c.styles);
        const auto tip = platform::LoadDialogResource(module, IDD_TIPOFTHEDAY);
        ASSERT_TRUE(tip);
        bool found = false;
        // Searches every control rather than taking the first IDOK, so the check does not depend
        // on the order of controls in the template.
        for (const auto& control : tip->controls)
            found = found || (control.id == IDOK && control.text == c.nextTip);
        EXPECT_TRUE(found);
        const auto box = platform::LoadDialogResource(module, IDD_DONTSHOWAGAIN);
        ASSERT_TRUE(box);
        for (int id : {IDOK, IDYES, IDNO, IDC_DSA_TEXT, IDC_DSA_ICON, IDC_DSA_CHECK}) {
            int count = 0;
            for (const auto& control : box->controls) count += control.id == id;
            EXPECT_EQ(count, 1) << id;
        }
    }
}

// The don't-show-again box: the state before, what the person does, the result and the state after.
TEST_F(WinhalvoTest, DontShowAgainState) {
    // Traced from the cases. Any stored value other than "0" skips the box, returns -1 and is left
    // as it was. A value of "0", an empty value or a missing key shows the box. OK and Yes return
    // 1, No returns 0, and closing a Yes/No box returns 1. The stored value then becomes "1" if
    // ticked and "0" if not, even where no key existed.
    const struct {
        const char* name;
        const char* before;  // null: no key
        int style;
        bool tick;
        int press;  // 0: close the window
        int result;
        const char* after;
    } cases[] = {
        {"ticked before", "1", MB_ICONINFORMATION, false, -1, -1, "1"},
        {"any number but 0", "7", MB_ICONQUESTION | MB_YESNO, false, -1, -1, "7"},
        {"no key, OK", nullptr, MB_ICONINFORMATION, false, IDOK, 1, "0"},
        {"0, ticked, OK", "0", MB_ICONWARNING, true, IDOK, 1, "1"},
        {"empty, OK", "", MB_ICONERROR, false, IDOK, 1, "0"},
        {"ticked and No", nullptr, MB_ICONQUESTION | MB_YESNO, true, IDNO, 0, "1"},
        {"Yes", "0", MB_ICONQUESTION | MB_YESNO, false, IDYES, 1, "0"},
        {"closed", nullptr, MB_ICONQUESTION | MB_YESNO, true, 0, 1, "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HASH state;
        if (c.before) state["Ask"] = c.before;
        int result;
        // press -1 marks the cases where the box must not appear; there is no driver, so a box
        // that did appear would go unanswered.
        if (c.press < 0) {
            // Nothing is shown: no session needed, nothing waits.
            result = WINHALVO::DontShowAgainMessage(c.style, nullptr, "Box", "text", state, "Ask");
            // OnScreen is empty, which shows that the skipped box never made a window.
            EXPECT_TRUE(au::OnScreen().empty());
        } else {
            au::Session session(kSessionMs);
            result = WithDriver(
                [&] {
                    HWND box = Await({au::Match::Text("Box")});
                    if (c.tick) Ok(au::SetCheck(Item(box, IDC_DSA_CHECK), BST_CHECKED));
                    // press 0 closes the window through its frame instead of clicking a button.
                    Ok(c.press ? au::Click(Item(box, c.press)) : au::Close(box));
                },
                [&] {
                    return WINHALVO::DontShowAgainMessage(c.style, nullptr, "Box", "text", state, "Ask");
                });
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(state["Ask"], STRING(c.after));
    }
}

TEST_F(WinhalvoTest, DontShowAgainWithoutKeyIsReported) {
    HASH state;
    halvo::AssertCounter reports;
    au::Session session(kSessionMs);
    const int result = WithDriver([&] { Ok(au::Click(Item(Await({au::Match::Text("Box")}), IDOK))); },
                                  [&] {
                                      // With a null state key the box is still shown and OK
                                      // returns 1, but the call reports "pstatekey" and writes
                                      // nothing into the state.
                                      return WINHALVO::DontShowAgainMessage(MB_ICONINFORMATION, nullptr,
                                                                            "Box", "text", state, nullptr);
                                  });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "pstatekey");
    EXPECT_EQ(state.EnumKeys().NumItems(), 0);
}

// Layout in pixels from the null driver's fixed metrics: 8-point text is 6 x 13 per character,
// dialog units 6 x 13, icons 32 x 32. The check box is 192 x 8 units (288 x 13 pixels), the buttons
// 48 x 16 units (72 x 26 pixels).
TEST_F(WinhalvoTest, DontShowAgainLayout) {
    // 60 characters × 6 pixels give the 360-pixel wide text. Narrower texts get the check box's
    // 288 pixels, and the client width is the text width plus 92 (288 → 380, 360 → 452).
    const std::string wide(60, 'w');
    const struct {
        const char* name;
        std::string text;
        int style;
        RECT textRect;  // left, top, width, height
        int checkY;
        int buttonsY;
        int clientWidth;
    } cases[] = {
        {"short line", "Hello", MB_OK, {62, 20, 288, 13}, 53, 86, 380},
        {"empty text", "", MB_OK, {62, 20, 288, 13}, 53, 86, 380},
        {"wide line", wide, MB_OK, {62, 20, 360, 13}, 53, 86, 452},
        {"three lines", "a\r\nb\rc", MB_OK, {62, 20, 288, 39}, 79, 112, 380},
        {"empty lines count", "a\n\n" + wide, MB_YESNO, {62, 20, 360, 39}, 79, 112, 452},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HASH state;
        au::Session session(kSessionMs);
        WithDriver(
            [&] {
                HWND box = Await({au::Match::Text("Layout")});
                RECT client, text, check, button;
                GetClientRect(box, &client);
                HWND textWindow = Item(box, IDC_DSA_TEXT);
                GetWindowRect(textWindow, &text);
                GetWindowRect(Item(box, IDC_DSA_CHECK), &check);
                // The low four bits of the style hold the button group; MB_YESNO puts Yes first,
                // otherwise OK is the first button.
                HWND first = Item(box, (c.style & 0xF) == MB_YESNO ? IDYES : IDOK);
                GetWindowRect(first, &button);
                POINT origin{0, 0};
                ClientToScreen(box, &origin);
                EXPECT_EQ(text.left - origin.x, c.textRect.left);
                EXPECT_EQ(text.top - origin.y, c.textRect.top);
                EXPECT_EQ(text.right - text.left, c.textRect.right);
                EXPECT_EQ(text.bottom - text.top, c.textRect.bottom);
                EXPECT_EQ(check.top - origin.y, c.checkY);
                EXPECT_EQ(button.top - origin.y, c.buttonsY);
                EXPECT_EQ(client.right, c.clientWidth);
                // The check box and the buttons are centred.
                EXPECT_NEAR((check.left + check.right) / 2 - origin.x, c.clientWidth / 2, 1);
                if ((c.style & 0xF) == MB_YESNO) {
                    RECT no;
                    GetWindowRect(Item(box, IDNO), &no);
                    // Yes and No lie 10 pixels apart, and the pair is centred as one block.
                    EXPECT_EQ(no.left - button.right, 10);
                    EXPECT_NEAR((button.left + no.right) / 2 - origin.x, c.clientWidth / 2, 1);
                    EXPECT_FALSE(au::Visible(Item(box, IDOK)));
                } else {
                    EXPECT_NEAR((button.left + button.right) / 2 - origin.x, c.clientWidth / 2, 1);
                    EXPECT_FALSE(au::Visible(Item(box, IDYES)));
                    EXPECT_FALSE(au::Visible(Item(box, IDNO)));
                }
                // The text control holds the text as given, separators included, so the layout
                // measures lines without altering the shown text.
                EXPECT_EQ(au::Text(textWindow), c.text);
                Ok(au::Close(box));
            },
            [&] {
                return WINHALVO::DontShowAgainMessage(c.style | MB_ICONINFORMATION, nullptr, "Layout",
                                                      c.text.c_str(), state, "k");
            });
    }
}

TEST_F(WinhalvoTest, AssertionReportsAskThroughAYesNoBox) {
    // SetAssertAsker returns the asker that was in place; it is put back at the end so later tests
    // are not asked through a box.
    halvo::AssertAsker own = halvo::SetAssertAsker(&halvo::ui::AskAssertYesNo);
    au::Session session(kSessionMs);
    const int result = WithDriver(
        [&] {
            const au::Found box = au::WaitForWindow({au::Match::Class(WC_DIALOG)});
            ASSERT_TRUE(box) << box.message;
            // The box text must contain "Unexpected condition encountered!" and the caption " / ";
            // answering Yes makes AssertMsg return 1.
            EXPECT_NE(
                au::Text(Item(box.hwnd, winsys::kMessageBoxTextId)).find("Unexpected condition encountered!"),
                std::string::npos);
            EXPECT_TRUE(au::Text(box.hwnd).find(" / ") != std::string::npos);
            Ok(au::Click(Item(box.hwnd, IDYES)));
        },
        [] { return AssertMsg(0, "1 == 2", "winsys_test", 1, "asked", 0); });
    // The result is checked only after the driver has been joined, so a failed ASSERT in the
    // driver leaves the box to the loop's own handling and still ends the test here.
    EXPECT_EQ(result, 1);
    halvo::SetAssertAsker(own);
}

}  // namespace
