// Automation driving modal dialogs from a test thread while the window thread sits in its modal
// loop; waits that time out with their message; message boxes, file questions and the folder
// browser answered by automation, by scripted answers, or by nobody.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <utility>

#include "platform/winsys/common_questions.h"
#include "testing/scratch_folder.h"
#include "winsys_test_support.h"

namespace winsys_test {
namespace {

namespace au = winsys::automation;
using au::Match;

// Control ids of the Settings template; SettingsProc and the tests reach the controls through
// them.
constexpr int kName = 100, kAgree = 101, kColour = 102, kMore = 103;

// What SettingsProc saved when OK was pressed, plus the inner question's answer. Tests reset it
// with Answers{} before each dialog so a value from an earlier test cannot satisfy a check.
struct Answers {
    std::string name;
    UINT agree = 0;
    int colour = -1;
    INT_PTR inner = 0;
};
// One global, because the dialogs are started with init parameter 0 and SettingsProc has no other
// way to reach the test.
Answers g_answers;

// Fills the colour list on WM_INITDIALOG and acts only on button clicks. Returning FALSE leaves
// every other message to the dialog's default handling.
INT_PTR SettingsProc(HWND dialog, UINT msg, WPARAM w, LPARAM) {
    if (msg == WM_INITDIALOG) {
        // The list has no LBS_SORT, so items keep this order: "green" is index 1 and "blue" index
        // 2, as the tests expect.
        for (const char* colour : {"red", "green", "blue"})
            SendDlgItemMessage(dialog, kColour, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(colour));
        return TRUE;
    }
    // The list box has LBS_NOTIFY, so its LBN_ codes also arrive as WM_COMMAND. This filter makes
    // them fall through unhandled.
    if (msg != WM_COMMAND || HIWORD(w) != BN_CLICKED) return FALSE;
    switch (LOWORD(w)) {
        case IDOK:
            g_answers.name = GetWindowTextString(GetDlgItem(dialog, kName));
            g_answers.agree = IsDlgButtonChecked(dialog, kAgree);
            // LB_GETCURSEL gives LB_ERR when nothing is selected; the unattended test relies on
            // that.
            g_answers.colour = static_cast<int>(SendDlgItemMessage(dialog, kColour, LB_GETCURSEL, 0, 0));
            EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case kMore:  // a modal question inside the modal dialog
            // MessageBox runs its own modal loop, so this returns only once the inner question is
            // answered, while the Settings dialog stays open beneath it.
            g_answers.inner = MessageBox(dialog, "Really?", "Inner question", MB_YESNO | MB_ICONQUESTION);
            return TRUE;
        default:
            return FALSE;
    }
}

// OK carries BS_DEFPUSHBUTTON, the button the tests expect Enter and an unattended run to press.
platform::DialogTemplate Settings() {
    return Template(
        "Settings",
        {Control(WC_EDIT, "", kName, ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 10, 10, 100, 12),
         Control(WC_BUTTON, "I &agree", kAgree, BS_AUTOCHECKBOX | WS_TABSTOP, 10, 30, 100, 12),
         Control(WC_LISTBOX, "", kColour, LBS_NOTIFY | WS_TABSTOP, 10, 50, 100, 40),
         Control(WC_BUTTON, "More", kMore, WS_TABSTOP, 120, 50, 50, 14),
         Control(WC_BUTTON, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 120, 10, 50, 14),
         Control(WC_BUTTON, "Cancel", IDCANCEL, WS_TABSTOP, 120, 30, 50, 14)});
}

// When a test fails half-way, its questions are still open and their thread would never end:
// this answers whatever is left on screen with Cancel or No until nothing is.
void CloseLeftovers() {
    // Repeats because answering one question can leave another, such as the Settings dialog under
    // its inner MessageBox. It gives up after 100 rounds of at least 10 ms each.
    for (int round = 0; round < 100; ++round) {
        std::vector<HWND> open;
        EnumWindows(
            [](HWND hwnd, LPARAM list) {
                if (IsWindowVisible(hwnd)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&open));
        if (open.empty()) return;
        for (HWND hwnd : open) {
            // Windows disabled while a nested question was open are enabled again.
            EnableWindow(hwnd, TRUE);
            // A Yes/No box has no Cancel, so both IDCANCEL and IDNO are posted. The IDNO message
            // carries the button's handle as a click's WM_COMMAND would; it is null where the
            // window has no such button.
            PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED),
                        reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDNO)));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// The window thread: runs a modal question and hands back its answer; a test that fails before
// taking the answer closes what is left, so the thread ends.
template <class T>
class Pending {
public:
    explicit Pending(std::future<T> future) : future_(std::move(future)) {}
    // Movable so OnWindowThread can return it by value.
    Pending(Pending&&) = default;
    // A future from std::async blocks in its destructor until its thread ends. That would be
    // forever while a question stays open, so the leftovers are closed first. After get() the
    // future is no longer valid, and a ready one needs nothing, so only a still-running thread
    // triggers this.
    ~Pending() {
        if (future_.valid() && future_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            CloseLeftovers();
    }
    T get() { return future_.get(); }
    std::future_status wait_for(std::chrono::seconds time) { return future_.wait_for(time); }

private:
    std::future<T> future_;
};

// std::launch::async gives fn its own thread, which becomes the window thread. The result type
// follows fn, e.g. INT_PTR for DialogBoxIndirectParam.
template <class Fn>
auto OnWindowThread(Fn fn) {
    return Pending<decltype(fn())>(std::async(std::launch::async, fn));
}

TEST(Automation, DrivesAModalDialogFromAnotherThread) {
    au::Session session(5000);
    g_answers = Answers{};
    auto result = OnWindowThread([] {
        platform::DialogTemplate t = Settings();
        return DialogBoxIndirectParam(nullptr, &t, nullptr, SettingsProc, 0);
    });
    // OnWindowThread returns before the dialog exists, so the test thread waits for it by title.
    au::Found dialog = au::WaitForWindow({Match::Text("Settings")});
    ASSERT_TRUE(dialog) << dialog.message;
    HWND name = au::FindIn(dialog.hwnd, {Match::Id(kName)}).hwnd;
    ASSERT_TRUE(au::TypeText(name, "Ada"));
    // The template text is "I &agree"; the test expects the match to find it without the
    // ampersand.
    ASSERT_TRUE(au::SetCheck(au::FindIn(dialog.hwnd, {Match::Text("I agree")}).hwnd, BST_CHECKED));
    ASSERT_TRUE(au::Select(au::FindIn(dialog.hwnd, {Match::Id(kColour)}).hwnd, "blue"));
    EXPECT_EQ(au::Items(au::FindIn(dialog.hwnd, {Match::Id(kColour)}).hwnd),
              (std::vector<std::string>{"red", "green", "blue"}));
    EXPECT_EQ(au::CheckState(GetDlgItem(dialog.hwnd, kAgree)), BST_CHECKED);
    // A question inside the modal loop: its own loop nests in the first.
    ASSERT_TRUE(au::Click(GetDlgItem(dialog.hwnd, kMore)));
    au::Found inner = au::WaitForWindow({Match::Text("Inner question")});
    ASSERT_TRUE(inner) << inner.message;
    // The inner MessageBox has the dialog as its owner, so the dialog is disabled while the
    // question runs.
    EXPECT_FALSE(IsWindowEnabled(dialog.hwnd));  // the owner waits for the inner question
    ASSERT_TRUE(au::Click(au::FindIn(inner.hwnd, {Match::Text("Yes")}).hwnd));
    ASSERT_TRUE(au::WaitForClose(inner.hwnd));
    // Back in the dialog the focus is on "More" again, so Enter would press it: OK is clicked.
    ASSERT_TRUE(au::Click(GetDlgItem(dialog.hwnd, IDOK)));
    // A bounded wait, so a dialog that did not close fails after 5 s instead of blocking in get().
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(result.get(), IDOK);
    EXPECT_EQ(g_answers.name, "Ada");
    EXPECT_EQ(g_answers.agree, BST_CHECKED);
    // Index 2 is "blue" in the red, green, blue order SettingsProc filled.
    EXPECT_EQ(g_answers.colour, 2);
    EXPECT_EQ(g_answers.inner, IDYES);
}

// The input that ends a thread's outermost modal loop is taken even when the thread then reads
// its queue no more (it works on, or waits): the action returns at once, not when its wait runs
// out, and by then the question is gone and its owner enabled again.
TEST(Automation, InputThatEndsTheOutermostLoopIsTakenWhenTheThreadReadsNoFurther) {
    // An action that waited out its own timeout would take at least kWaitMs, so the check below
    // it, under half of that, shows it returned at once.
    constexpr int kWaitMs = 5000;
    au::Session session(kWaitMs);
    // The four ways to end the question, each with the value the modal call must return. Escape
    // and closing both give IDCANCEL.
    const struct {
        const char* way;
        bool box;  // a message box, else the Settings dialog
        std::function<au::Outcome(HWND)> act;
        INT_PTR result;
    } ways[] = {
        {"OK clicked", false, [](HWND d) { return au::Click(GetDlgItem(d, IDOK)); }, IDOK},
        {"Escape", false, [](HWND d) { return au::PressKey(d, VK_ESCAPE); }, IDCANCEL},
        {"closed", false, [](HWND d) { return au::Close(d); }, IDCANCEL},
        {"box answered", true, [](HWND d) { return au::Click(au::FindIn(d, {Match::Text("No")}).hwnd); },
         IDNO},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        // Atomic because the window thread writes it and the test thread reads it after the
        // action.
        std::atomic<HWND> owner{nullptr};
        // Captures by reference. way, released and owner all outlive the thread, because result,
        // declared after them, waits for it before they go.
        auto result = OnWindowThread([&] {
            HWND window = CreateWindowEx(0, WC_STATIC, "Owner", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100,
                                         nullptr, nullptr, nullptr, nullptr);
            owner = window;
            platform::DialogTemplate t = Settings();
            // Both kinds of question are titled "Settings", so one WaitForWindow serves every
            // case.
            INT_PTR answer = way.box ? MessageBox(window, "Go on?", "Settings", MB_YESNO)
                                     : DialogBoxIndirectParam(nullptr, &t, window, SettingsProc, 0);
            // Once the modal call returns, the thread blocks here and pumps no messages; this is
            // the state under test.
            released.wait();  // the thread reads its queue no more
            DestroyWindow(window);
            return answer;
        });
        // Lets the thread go on before it is awaited, also when the test stops half-way.
        struct LetGo {
            std::promise<void>& promise;
            bool given = false;
            void Now() {
                // std::exchange makes Now run once; a second set_value on a promise throws.
                if (!std::exchange(given, true)) promise.set_value();
            }
            ~LetGo() { Now(); }
        } letGo{release};
        au::Found question = au::WaitForWindow({Match::Text("Settings")});
        ASSERT_TRUE(question) << question.message;
        const auto start = std::chrono::steady_clock::now();
        au::Outcome done = way.act(question.hwnd);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_TRUE(done) << done.message;
        EXPECT_LT(took, std::chrono::milliseconds(kWaitMs / 2));
        // The question must already be destroyed when the action returns, even though its thread
        // is now blocked.
        EXPECT_FALSE(IsWindow(question.hwnd));
        EXPECT_TRUE(IsWindowEnabled(owner.load()));
        letGo.Now();
        // Called only after release, so the thread can get past its wait and return.
        EXPECT_EQ(result.get(), way.result);
    }
}

TEST(Automation, AWaitThatTimesOutNamesWhatWasExpectedAndWhatIsOnScreen) {
    au::Session session(5000);
    auto result = OnWindowThread([] {
        platform::DialogTemplate t = Settings();
        return DialogBoxIndirectParam(nullptr, &t, nullptr, SettingsProc, 0);
    });
    au::Found dialog = au::WaitForWindow({Match::Text("Settings")});
    ASSERT_TRUE(dialog);
    // The second argument replaces the session's 5000 ms wait, which is why the message reports 30
    // ms. The two matches print as a path joined by ">".
    au::Found missing = au::WaitForWindow({Match::ClassText("#32770", "Never shown"), Match::Id(5)}, 30);
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.message.find("expected [class \"#32770\" text \"Never shown\"] > [id 5] within 30 ms"),
              std::string::npos)
        << missing.message;
    // The message also lists what is on screen: the Settings dialog shows as class #32770 with its
    // title.
    EXPECT_NE(missing.message.find("#32770 \"Settings\""), std::string::npos) << missing.message;
    au::Found noButton = au::FindIn(dialog.hwnd, {Match::Text("Apply")});
    EXPECT_NE(noButton.message.find("[text \"Apply\"]"), std::string::npos);
    // Disabled first, so Click has to refuse and say why.
    EnableWindow(GetDlgItem(dialog.hwnd, kMore), FALSE);
    au::Outcome refused = au::Click(GetDlgItem(dialog.hwnd, kMore));
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message.find("disabled"), std::string::npos);
    // Closing ends the dialog with IDCANCEL, as in the "closed" case above.
    ASSERT_TRUE(au::Close(dialog.hwnd));
    EXPECT_EQ(result.get(), IDCANCEL);
}

// One message box case. An icon flag in type also makes the test check the icon shown.
struct BoxCase {
    const char* name;
    UINT type;
    // Negative values tell keys apart from button ids; -VK_ESCAPE means press Escape.
    int press;  // button id to click, or -VK_ESCAPE / -VK_RETURN for a key
    // 0 means the key must do nothing. The test then clicks No and expects IDNO.
    int result;
};

class MessageBoxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxes, AnswerWithTheButtonsId) {
    const BoxCase& c = GetParam();
    au::Session session(5000);
    auto result = OnWindowThread([&] { return MessageBox(nullptr, "Line one\r\nLine two", "Box", c.type); });
    au::Found box = au::WaitForWindow({Match::Text("Box")});
    ASSERT_TRUE(box) << box.message;
    // The text control keeps the CR LF pair as given.
    EXPECT_EQ(au::Text(GetDlgItem(box.hwnd, winsys::kMessageBoxTextId)), "Line one\r\nLine two");
    if (c.type & MB_ICONMASK) {  // the icon area holds the stock icon a driver draws
        LRESULT icon = 0;
        DWORD_PTR answer = 0;
        // SendMessageTimeout because the box belongs to the window thread; the 5000 ms cap makes a
        // hung thread fail the assert instead of blocking the test.
        ASSERT_TRUE(SendMessageTimeout(GetDlgItem(box.hwnd, winsys::kMessageBoxIconId), STM_GETICON, 0, 0, 0,
                                       5000, &answer));
        icon = static_cast<LRESULT>(answer);
        unsigned id = 0;
        ASSERT_TRUE(GetIconSize(reinterpret_cast<HICON>(icon), nullptr, &id));
        // Of the cases, only MB_ICONQUESTION expects IDI_QUESTION; the other icon case is
        // MB_ICONINFORMATION, which expects IDI_ASTERISK.
        EXPECT_EQ(id, (c.type & MB_ICONMASK) == MB_ICONQUESTION ? IDI_QUESTION : IDI_ASTERISK);
    }
    if (c.press > 0) {
        ASSERT_TRUE(au::Click(GetDlgItem(box.hwnd, c.press)));
    } else {
        ASSERT_TRUE(au::PressKey(box.hwnd, -c.press));
        if (c.result == 0) {  // the key did nothing: the box is still there; answer it
            EXPECT_TRUE(IsWindowVisible(box.hwnd));
            ASSERT_TRUE(au::Click(GetDlgItem(box.hwnd, IDNO)));
        }
    }
    // Expects IDNO for the do-nothing key case, since No was clicked afterwards.
    EXPECT_EQ(result.get(), c.result == 0 ? IDNO : c.result) << c.name;
}

// Cases are named by their index because their descriptions contain spaces, which googletest does
// not accept in parameter names. "enter takes the second default" expects IDNO because
// MB_DEFBUTTON2 makes No the default of Yes, No, Cancel.
INSTANTIATE_TEST_SUITE_P(Boxes, MessageBoxes,
                         ::testing::Values(BoxCase{"ok", MB_OK | MB_ICONINFORMATION, IDOK, IDOK},
                                           BoxCase{"escape on a lone ok", MB_OK, -VK_ESCAPE, IDOK},
                                           BoxCase{"yes", MB_YESNO | MB_ICONQUESTION, IDYES, IDYES},
                                           BoxCase{"escape does nothing without cancel", MB_YESNO, -VK_ESCAPE,
                                                   0},
                                           BoxCase{"enter takes the second default",
                                                   MB_YESNOCANCEL | MB_DEFBUTTON2, -VK_RETURN, IDNO},
                                           BoxCase{"escape is cancel", MB_YESNOCANCEL, -VK_ESCAPE, IDCANCEL},
                                           BoxCase{"retry", MB_ABORTRETRYIGNORE, IDRETRY, IDRETRY}),
                         [](const auto& info) { return std::to_string(info.index); });

// There is no Session and no second thread: each question here is expected to return at once with
// its default answer.
TEST(Automation, NobodyToAnswerTakesTheDefaultAndLogsTheQuestion) {
    ReportCatcher reports;
    // MB_DEFBUTTON2 makes No the default of a Yes/No box.
    EXPECT_EQ(MessageBox(nullptr, "Delete it?", "Unattended", MB_YESNO | MB_DEFBUTTON2), IDNO);
    ASSERT_FALSE(reports.Logs().empty());
    EXPECT_NE(reports.Logs().back().find("message box \"Unattended\": Delete it?"), std::string::npos)
        << reports.Logs().back();
    EXPECT_NE(reports.Logs().back().find("\"No\""), std::string::npos);
    // A modal dialog with nobody there presses its default button.
    g_answers = Answers{};
    platform::DialogTemplate t = Settings();
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, SettingsProc, 0), IDOK);
    // OK is pressed with nothing picked in the list, so colour is LB_ERR.
    EXPECT_EQ(g_answers.colour, LB_ERR);
    winsys::FileQuestion question;
    question.title = "Pick";
    // A file question with nobody there answers with an empty result.
    EXPECT_FALSE(winsys::AskFile(question));
}

TEST(AutomationDeathTest, ARunThatMustNotGuessEndsNamingTheQuestion) {
    // The threadsafe style runs the child by re-running the test binary instead of forking a
    // process that has threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The policy is set inside the statement, so only the child process exits. The expected text
    // escapes "?" because it is a regular expression.
    EXPECT_EXIT(
        {
            winsys::SetUnansweredPolicy(winsys::UnansweredPolicy::Exit);
            MessageBox(nullptr, "Overwrite the file?", "Copy", MB_YESNO);
        },
        ::testing::ExitedWithCode(winsys::kUnansweredExitCode),
        "nobody to answer the message box \"Copy\": Overwrite the file\\?");
}

// No OnWindowThread: the questions run on the test thread, and the scripts answer them when their
// windows appear.
TEST(Automation, ScriptedAnswersRunWhenTheirWindowAppears) {
    au::ClearScriptedAnswers();
    // Clicks Yes although No is the default (MB_DEFBUTTON2), so IDYES proves the script ran rather
    // than the default.
    au::AddScriptedAnswer({Match::Text("Question"), {au::Action::ClickOn({Match::Text("Yes")})}});
    // Actions run in order. The final Enter presses the default OK after the fields are filled.
    au::AddScriptedAnswer(
        {Match::Text("Settings"),
         {au::Action::TypeInto({Match::Id(kName)}, "Bob"), au::Action::CheckOn({Match::Id(kAgree)}, true),
          au::Action::SelectIn({Match::Id(kColour)}, "green"), au::Action::PressKey(VK_RETURN)}});
    EXPECT_EQ(MessageBox(nullptr, "Go on?", "Question", MB_YESNO | MB_DEFBUTTON2), IDYES);
    g_answers = Answers{};
    platform::DialogTemplate t = Settings();
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, &t, nullptr, SettingsProc, 0), IDOK);
    EXPECT_EQ(g_answers.name, "Bob");
    EXPECT_EQ(g_answers.agree, BST_CHECKED);
    // "green" is index 1 in the order SettingsProc filled.
    EXPECT_EQ(g_answers.colour, 1);
    EXPECT_TRUE(au::VerifyScriptedAnswersUsed());
    // No "Licence" window ever appears, so verification fails and names this match.
    au::AddScriptedAnswer({Match::Text("Licence"), {au::Action::ClickOn({Match::Id(IDOK)})}});
    au::Outcome unused = au::VerifyScriptedAnswersUsed();
    EXPECT_FALSE(unused);
    EXPECT_NE(unused.message.find("[text \"Licence\"]"), std::string::npos) << unused.message;
    // Cleared so the scripts cannot answer questions in later tests.
    au::ClearScriptedAnswers();
}

class FileQuestions : public ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        // Two files match *.txt and one does not; sub is a folder for the save and browse tests.
        for (const char* name : {"a.txt", "b.txt", "c.log"}) std::ofstream(Path(name)) << "x";
        std::filesystem::create_directory(Path("sub"));
    }
    std::string dir() const { return dir_.string(); }
};

TEST_F(FileQuestions, OpenOneFileThroughItsList) {
    au::Session session(5000);
    auto result = OnWindowThread([&] {
        winsys::FileQuestion q;
        q.title = "Open text";
        q.initialFolder = dir();
        q.filters = {{"Text files (*.txt)", "*.txt"}, {"All Files (*.*)", "*.*"}};
        return winsys::AskFile(q);
    });
    au::Found box = au::WaitForWindow({Match::Text("Open text")});
    ASSERT_TRUE(box) << box.message;
    HWND files = GetDlgItem(box.hwnd, winsys::kFileListId);
    // Only files matching the first filter are listed; the folder sub is not among them.
    EXPECT_EQ(au::Items(files), (std::vector<std::string>{"a.txt", "b.txt"}));
    ASSERT_TRUE(au::Select(GetDlgItem(box.hwnd, winsys::kFilterComboId), "All Files (*.*)"));
    EXPECT_EQ(au::Items(files), (std::vector<std::string>{"a.txt", "b.txt", "c.log"}));
    // Picking a file in the list writes its name into the file name edit.
    ASSERT_TRUE(au::Select(files, "c.log"));
    EXPECT_EQ(au::Text(GetDlgItem(box.hwnd, winsys::kFileNameEditId)), "c.log");
    ASSERT_TRUE(au::Click(GetDlgItem(box.hwnd, IDOK)));
    auto chosen = result.get();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, (std::vector<std::string>{Path("c.log")}));
}

TEST_F(FileQuestions, OpenSeveralSaveWithTheDefaultExtensionAndCancel) {
    au::Session session(5000);
    auto several = OnWindowThread([&] {
        winsys::FileQuestion q;
        q.title = "Several";
        q.initialFolder = dir();
        q.multipleSelection = true;
        q.filters = {{"Text files", "*.txt"}};
        return winsys::AskFile(q);
    });
    au::Found box = au::WaitForWindow({Match::Text("Several")});
    ASSERT_TRUE(box) << box.message;
    HWND files = GetDlgItem(box.hwnd, winsys::kFileListId);
    ASSERT_TRUE(au::Select(files, "a.txt"));
    // The true argument adds to the selection; the name edit then shows both names quoted and
    // separated by a space.
    ASSERT_TRUE(au::Select(files, "b.txt", true));
    EXPECT_EQ(au::Text(GetDlgItem(box.hwnd, winsys::kFileNameEditId)), "\"a.txt\" \"b.txt\"");
    ASSERT_TRUE(au::PressKey(box.hwnd, VK_RETURN));
    EXPECT_EQ(several.get(), (std::vector<std::string>{Path("a.txt"), Path("b.txt")}));

    // No title is set, so the save question is found by the title "Save As".
    auto save = OnWindowThread([&] {
        winsys::FileQuestion q;
        q.kind = winsys::FileQuestion::Kind::Save;
        q.initialFolder = dir();
        q.initialName = "old.txt";
        q.defaultExtension = "txt";
        return winsys::AskFile(q);
    });
    box = au::WaitForWindow({Match::Text("Save As")});
    ASSERT_TRUE(box) << box.message;
    HWND name = GetDlgItem(box.hwnd, winsys::kFileNameEditId);
    EXPECT_EQ(au::Text(name), "old.txt");
    // Typing a folder name and pressing Enter moves the question into that folder without
    // answering it.
    ASSERT_TRUE(au::TypeText(name, "sub"));  // a folder: the question goes there and stays
    ASSERT_TRUE(au::PressKey(box.hwnd, VK_RETURN));
    EXPECT_EQ(au::Text(GetDlgItem(box.hwnd, winsys::kFolderTextId)), Path("sub"));
    // The typed name "new" gets defaultExtension "txt" and is placed in sub, the folder the
    // question moved to.
    ASSERT_TRUE(au::TypeText(name, "new"));
    ASSERT_TRUE(au::Click(GetDlgItem(box.hwnd, IDOK)));
    EXPECT_EQ(save.get(), (std::vector<std::string>{Path("sub/new.txt")}));

    auto cancelled = OnWindowThread([&] {
        winsys::FileQuestion q;
        q.title = "Cancelled";
        return winsys::AskFile(q);
    });
    box = au::WaitForWindow({Match::Text("Cancelled")});
    ASSERT_TRUE(box);
    // Escape cancels, giving an empty result.
    ASSERT_TRUE(au::PressKey(box.hwnd, VK_ESCAPE));
    EXPECT_FALSE(cancelled.get());
}

TEST_F(FileQuestions, FolderBrowserAnswersWithoutATrailingSeparator) {
    au::Session session(5000);
    // The starting folder is given with a trailing "/"; the answer must have none.
    auto result = OnWindowThread([&] { return winsys::BrowseForFolder(nullptr, "Where to?", dir() + "/"); });
    au::Found box = au::WaitForWindow({Match::Text("Browse For Folder")});
    ASSERT_TRUE(box) << box.message;
    ASSERT_TRUE(au::Select(GetDlgItem(box.hwnd, winsys::kFolderTreeListId), "sub"));
    ASSERT_TRUE(au::Click(GetDlgItem(box.hwnd, IDOK)));
    auto chosen = result.get();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(*chosen, Path("sub"));
}

}  // namespace
}  // namespace winsys_test
