// The push functions: what a person answers in the question each one opens, what comes back, what
// lands in the field, and what is only logged in tests (the shell, sounds, help pages).
#include "vostel/ui/datadialog_push.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <string>

#include "platform/winsys/common_questions.h"
#include "vostel/core/tests/strings_support.h"
#include "vostel/os/logit.h"
#include "vostel/ui/choosers.h"
#include "vostel/ui/helpfile.h"
#include "vostel/ui/tests/data/ui_tests_ids.h"
#include "vostel/ui/tests/ui_test_support.h"

// Stored fonts are read by offset: the record keeps the original layout.
static_assert(sizeof(LOGFONT) == 60);
static_assert(offsetof(LOGFONT, lfWeight) == 16);
static_assert(offsetof(LOGFONT, lfItalic) == 20);
static_assert(offsetof(LOGFONT, lfFaceName) == 28);

namespace {

using namespace uitest;

// Fixture that gives each push-function test a file to choose, a help tree with a topic-5 page,
// and a log file whose text its cases can search.
class PushFunctionTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // 'chosen/new.log' must exist so the file-name case can pick it; the folder case picks
        // 'chosen' itself.
        std::filesystem::create_directories(Path("chosen"));
        std::ofstream(Path("chosen/new.log")) << "x";
        // The help file is set to the 'help' folder, and topic-5.html matches the userData of 5 in
        // the help-topic case.
        std::filesystem::create_directories(Path("help/html"));
        std::ofstream(Path("help/html/topic-5.html")) << "x";
        HALVOAPP::GetAppHelp().SetFilename(Path("help").c_str());
        // Logging goes to push.log so Log() can read back what ShellOpen, PlaySound and the help
        // display wrote; TearDown closes the log before the base tear-down runs.
        LOGITARG(("/LOGIT:" + Path("push.log")).c_str());
    }
    void TearDown() override {
        LOGITARG("/LOGITCLOSE");
        UiTest::TearDown();
    }
    // Reads the whole log file on each call, so a case sees every line written so far, including
    // lines from earlier cases.
    std::string Log() {
        std::ifstream in(Path("push.log"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// Packs a control id or other small integer into the void* userData that a PUSHFUNCTION takes.
void* FieldId(int id) {
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(id));
}

// Runs the push function while the person (may be empty: nobody there) answers on a thread.
STRING Push(PUSHFUNCTION function, void* userData, HWND dialog, const STRING& value,
            std::function<void()> person) {
    // With no person the function runs alone, so any question it opens has nobody to answer it;
    // this is the 'nobody there' case.
    if (!person) return function(userData, dialog, value);
    au::Session session;
    // The person answers on its own thread while this thread runs the function, whose question
    // blocks it until it is answered.
    auto done = std::async(std::launch::async, std::move(person));
    STRING result = function(userData, dialog, value);
    // After the function returns, this thread keeps dispatching its messages until the person's
    // thread ends, so that thread is not left waiting on windows owned here; get() then rethrows
    // anything it threw.
    while (done.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    done.get();
    return result;
}

// Builds a person who waits for the window captioned caption, checks the shown texts first, then
// types each text into its field and clicks button; if no such window appears, nothing is typed or
// clicked.
std::function<void()> Answer(const char* caption, std::vector<std::pair<int, std::string>> typed, int button,
                             std::vector<std::pair<int, std::string>> shown = {}) {
    return [=] {
        HWND question = Await({au::Match::Text(caption)});
        if (!question) return;
        for (const auto& [id, text] : shown) EXPECT_EQ(au::Text(Item(question, id)), text) << id;
        for (const auto& [id, text] : typed) Ok(au::TypeText(Item(question, id), text));
        Ok(au::Click(Item(question, button)));
    };
}

// One row of the table: the function, its userData and value, the field's text before, and the
// person (null for nobody), built from the test folder.
struct PushCase {
    const char* name;
    PUSHFUNCTION function;
    int userData;
    const char* value;
    const char* fieldBefore;
    std::function<std::function<void()>(const std::string& folder)> person;
    const char* returned;    // null: the value itself
    const char* fieldAfter;  // null: as before; "@" prefix: the test folder followed by the rest
    const char* logged;      // a piece of the log, or null
};

// Turns a fieldAfter entry into the expected text: null gives an empty STRING, and '@/chosen' with
// folder '/t' gives '/t/chosen'.
STRING Expand(const char* text, const std::string& folder) {
    if (!text) return STRING();
    if (text[0] == '@') return STRING((folder + (text + 1)).c_str());
    return STRING(text);
}

TEST_F(PushFunctionTest, EachFunctionAsAPersonUsesIt) {
    using namespace halvo::ui;
    // The trailing slash is dropped so that folder plus '/chosen' has a single separator, matching
    // what the person types.
    std::string folder = Path("");
    if (!folder.empty() && folder.back() == '/') folder.pop_back();
    // The colour typed as 1, 2, 3 comes back as 1 + 2·256 + 3·65536 = 197121, a red of 999 comes
    // back as 255, and a cancelled or unanswered question returns the value unchanged.
    const PushCase cases[] = {
        {"folder chosen", &PushFnctBrowseForFolder, IDC_FOLDER, "Pick a folder|x", "/",
         [](const std::string& f) {
             return Answer("Browse For Folder", {{winsys::kFolderPathEditId, f + "/chosen"}}, IDOK,
                           {{winsys::kFolderPathEditId, "/"}});
         },
         nullptr, "@/chosen", nullptr},
        {"folder browser cancelled", &PushFnctEditDirectory, IDC_FOLDER, "Pick", "/",
         [](const std::string&) { return Answer("Browse For Folder", {}, IDCANCEL); }, nullptr, "/", nullptr},
        {"folder browser, nobody there", &PushFnctBrowseForFolder, IDC_FOLDER, "Pick", "/", nullptr, nullptr,
         "/", nullptr},
        {"file name chosen, start name from the value", &PushFnctEditFilename, IDC_FOLDER,
         "Open log|start.log\nLogs|*.log", "",
         [](const std::string& f) {
             return Answer("Open log", {{winsys::kFileNameEditId, f + "/chosen/new.log"}}, IDOK,
                           {{winsys::kFileNameEditId, "start.log"}});
         },
         nullptr, "@/chosen/new.log", nullptr},
        {"file name, the field's name first", &PushFnctEditFilename, IDC_FOLDER, "Open log|start.log",
         "mine.log",
         [](const std::string&) {
             return Answer("Open log", {}, IDCANCEL, {{winsys::kFileNameEditId, "mine.log"}});
         },
         nullptr, "mine.log", nullptr},
        {"colour chosen", &PushFnctSetColor, 0, "255", "",
         [](const std::string&) {
             return Answer("Color", {{kColorRedId, "1"}, {kColorGreenId, "2"}, {kColorBlueId, "3"}}, IDOK,
                           {{kColorRedId, "255"}, {kColorGreenId, "0"}, {kColorBlueId, "0"}});
         },
         "197121", "", nullptr},
        {"colour, too bright a part", &PushFnctSetColor, 0, "0", "",
         [](const std::string&) {
             return Answer("Color", {{kColorRedId, "999"}}, IDOK);
         },
         "255", "", nullptr},
        {"colour cancelled", &PushFnctSetColor, 0, "junk", "",
         [](const std::string&) { return Answer("Color", {}, IDCANCEL); }, nullptr, "", nullptr},
        {"colour, nobody there", &PushFnctSetColor, 0, "42", "", nullptr, nullptr, "", nullptr},
        {"shell exec", &PushFnctShellExec, IDC_FOLDER, "v", "doc.txt", nullptr, "", "doc.txt",
         "OSYS::ShellOpen doc.txt"},
        {"shell exec of nothing", &PushFnctShellExec, IDC_FOLDER, "v", "", nullptr, "", "", nullptr},
        {"open folder", &PushFnctOpenFolder, IDC_FOLDER, "v", "/tmp", nullptr, nullptr, "/tmp",
         "OSYS::ShellOpen /tmp"},
        {"show URL", &PushFnctShowUrl, 0, "https://example.org/x", "", nullptr, nullptr, "",
         "OSYS::ShellOpen https://example.org/x"},
        {"help topic", &PushFnctShowHelpTopic, 5, "v", "", nullptr, "", "", "HELPFILE::Display"},
        {"try sound", &PushFnctTrySound, IDC_FOLDER, "v", "ding.wav", nullptr, "", "ding.wav",
         "PlaySound ding.wav not played (HALVO_NO_SHELL=1)"},
    };
    // Each case gets a fresh dialog, so field text from one case cannot leak into the next; the
    // log, however, is shared by all cases.
    for (const PushCase& c : cases) {
        SCOPED_TRACE(c.name);
        DATADIALOG dialog(IDD_SETTINGS, nullptr);
        dialog.Show();
        // IDC_FOLDER is the field every case checks: cases whose userData is IDC_FOLDER read or
        // write it, and the others must leave it as set here.
        SetDlgItemText(dialog.hWnd, IDC_FOLDER, c.fieldBefore);
        const STRING value(c.value);
        const STRING result = Push(c.function, FieldId(c.userData), dialog.hWnd, value,
                                   c.person ? c.person(folder) : std::function<void()>());
        // A null returned means the function must give back the very value it was called with.
        EXPECT_EQ(result, c.returned ? STRING(c.returned) : value);
        EXPECT_EQ(GetWindowTextString(GetDlgItem(dialog.hWnd, IDC_FOLDER)),
                  std::string(c.fieldAfter ? Expand(c.fieldAfter, folder).CStr() : c.fieldBefore));
        if (c.logged) {
            EXPECT_NE(Log().find(c.logged), std::string::npos) << Log();
        }
    }
}

// Checks that a font record chosen once can be fed back in and edited, and that any value other
// than an empty one or a 60-byte one is refused.
TEST_F(PushFunctionTest, FontRecordsRoundTrip) {
    DATADIALOG dialog(IDD_SETTINGS, nullptr);
    // From an empty value: the chooser starts on the dialog font.
    const STRING chosen =
        Push(&PushFnctSetFont, nullptr, dialog.hWnd, STRING(""),
             Answer("Font", {{halvo::ui::kFontFaceId, "Courier"}, {halvo::ui::kFontSizeId, "12"}}, IDOK,
                    {{halvo::ui::kFontFaceId, "MS Shell Dlg"}, {halvo::ui::kFontSizeId, "8"}}));
    // The record is the raw LOGFONT bytes, so its length is sizeof(LOGFONT), which is 60.
    ASSERT_EQ(chosen.Length(), 60);
    LOGFONT font;
    std::memcpy(&font, chosen.Buffer, sizeof font);
    EXPECT_STREQ(font.lfFaceName, "Courier");
    // The height for size 12 is expected to be negative, the LOGFONT form for a character height.
    EXPECT_EQ(font.lfHeight, -16);
    // 400 is the normal weight; once bold is checked, the test expects 700.
    EXPECT_EQ(font.lfWeight, 400);
    // The stored record comes back into the chooser; bold and italic are set.
    const STRING again = Push(&PushFnctSetFont, nullptr, dialog.hWnd, chosen, [&] {
        HWND question = Await({au::Match::Text("Font")});
        EXPECT_EQ(au::Text(Item(question, halvo::ui::kFontFaceId)), "Courier");
        EXPECT_EQ(au::Text(Item(question, halvo::ui::kFontSizeId)), "12");
        Ok(au::SetCheck(Item(question, halvo::ui::kFontBoldId), BST_CHECKED));
        Ok(au::SetCheck(Item(question, halvo::ui::kFontItalicId), BST_CHECKED));
        Ok(au::Click(Item(question, IDOK)));
    });
    ASSERT_EQ(again.Length(), 60);
    std::memcpy(&font, again.Buffer, sizeof font);
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfItalic, 1);
    // Bytes 28 to 60 hold the face name, so the second choice changed weight and italic but left
    // the face as it was.
    EXPECT_EQ(std::memcmp(again.Buffer + 28, chosen.Buffer + 28, 32), 0);
    // Cancelled, or nobody there: the value stays, byte for byte.
    EXPECT_EQ(Push(&PushFnctSetFont, nullptr, dialog.hWnd, again, Answer("Font", {}, IDCANCEL)), again);
    // With nobody there, the same record comes back byte for byte.
    EXPECT_EQ(Push(&PushFnctSetFont, nullptr, dialog.hWnd, again, nullptr), again);
    // A value of another length is reported and not read.
    halvo::AssertCounter reports;
    EXPECT_EQ(Push(&PushFnctSetFont, nullptr, dialog.hWnd, STRING("short"), nullptr), STRING("short"));
    EXPECT_EQ(reports.Count(), 1);
    // The reported condition states the rule: only an empty value or one of exactly
    // sizeof(LOGFONT) bytes is read.
    EXPECT_EQ(reports.Last().condition, "font.Length()==sizeof(LOGFONT) || font.Length()==0");
}

}  // namespace
