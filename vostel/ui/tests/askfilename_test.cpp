// The file-name questions through automation: the filter entries made from the file types, the
// start folder and name, results without a trailing dot, lists of several files, and the results
// kept per thread.
#include "vostel/ui/askfilename.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "vostel/ui/tests/ui_test_support.h"

namespace {

using namespace uitest;

class AskFilenameTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        std::filesystem::create_directories(Path("docs"));
        for (const char* name : {"docs/a.txt", "docs/b.txt", "docs/c.log"}) std::ofstream(Path(name)) << "x";
    }

    // Answers the question titled title: remembers what it showed, types name, presses OK (or
    // Cancel when name is null).
    struct Shown {
        std::vector<std::string> filters;
        std::string folder, name;
    };
    static std::function<void()> Answer(const char* title, const char* name, Shown* shown = nullptr) {
        return [=] {
            HWND question = Await({au::Match::Text(title)});
            if (!question) return;
            if (shown) {
                shown->filters = au::Items(Item(question, winsys::kFilterComboId));
                shown->folder = au::Text(Item(question, winsys::kFolderTextId));
                shown->name = au::Text(Item(question, winsys::kFileNameEditId));
            }
            if (name) {
                Ok(au::TypeText(Item(question, winsys::kFileNameEditId), name));
                Ok(au::Click(Item(question, IDOK)));
                // A click that ends the question returns once it is gone; a refused name keeps
                // it open, and then Cancel ends it so the asking thread is not left waiting.
                if (au::Visible(question)) {
                    ADD_FAILURE() << "\"" << name << "\" was refused";
                    Ok(au::Click(Item(question, IDCANCEL)));
                }
            } else {
                Ok(au::Click(Item(question, IDCANCEL)));
            }
        };
    }
};

TEST_F(AskFilenameTest, FilterEntriesFromTheFileTypes) {
    const struct {
        const char* types;
        int language;
        std::vector<std::string> filters;
    } cases[] = {
        {"Text files|*.txt\nLogs|*.log", 9, {"Text files (*.txt)", "Logs (*.log)", "All Files (*.*)"}},
        {"Text files|*.txt", 7, {"Text files (*.txt)", "Alle Dateien (*.*)"}},
        {".txt\nText files|*.txt", 9, {"Text files (*.txt)", "All Files (*.*)"}},
        {"Everything|*.*\nText|*.txt", 9, {"Everything (*.*)", "Text (*.txt)"}},
        {nullptr, 9, {"All Files (*.*)"}},
        {"", 7, {"Alle Dateien (*.*)"}},
        {"no pattern line\r\nText|*.txt\r\n", 9, {"Text (*.txt)", "All Files (*.*)"}},
    };
    au::Session session(kSessionMs);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.types ? c.types : "(null)");
        HALVOAPP::SetLanguage(c.language);
        Shown shown;
        char* chosen = WithDriver(Answer("Pick", "a.txt", &shown), [&] {
            return AskFilename(nullptr, "Pick", Path("docs").c_str(), c.types);
        });
        EXPECT_EQ(shown.filters, c.filters);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(std::string(chosen), Path("docs") + "/a.txt");
    }
}

TEST_F(AskFilenameTest, TooLongFileTypesAreRefused) {
    std::string types;
    while (types.size() < 1500) types += "Some type|*.abc\n";
    halvo::AssertCounter reports;
    EXPECT_EQ(AskFilename(nullptr, "Pick", Path("docs").c_str(), types.c_str()), nullptr);
    EXPECT_EQ(AskFilenames(nullptr, "Pick", Path("docs").c_str(), types.c_str()), nullptr);
    EXPECT_EQ(reports.Count(), 2);
    EXPECT_EQ(reports.Last().condition, "_tcslen(filetypes)<2048");
    EXPECT_TRUE(au::OnScreen().empty());
}

TEST_F(AskFilenameTest, StartNameAndResults) {
    au::Session session(kSessionMs);
    const struct {
        std::string start;
        const char* typed;
        std::string folder;  // shown; empty: not checked
        std::string name;    // in the name field when the question opens
        std::string result;  // empty: null
    } cases[] = {
        {Path("docs"), "b2.txt", Path("docs"), "", Path("docs/b2.txt")},
        {Path("docs") + "/c2.log", "c3.log", Path("docs"), "c2.log", Path("docs/c3.log")},
        {Path("docs") + "\\a2.txt", "a3.txt", Path("docs"), "a2.txt", Path("docs/a3.txt")},
        {Path("docs"), "new.", Path("docs"), "", Path("docs/new")},
        {Path("docs"), nullptr, Path("docs"), "", ""},
    };
    // Names that do not exist yet, so saving asks nothing more.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start + " " + (c.typed ? c.typed : "(cancel)"));
        Shown shown;
        char* chosen = WithDriver(Answer("Save", c.typed, &shown), [&] {
            return AskSaveAsFilename(nullptr, "Save", c.start.c_str(), "Text|*.txt");
        });
        if (!c.folder.empty()) {
            EXPECT_EQ(shown.folder, c.folder);
        }
        EXPECT_EQ(shown.name, c.name);
        EXPECT_EQ(chosen ? std::string(chosen) : std::string(), c.result);
    }
    // A bare name starts in the current folder (the test's folder); opening needs the file there.
    std::ofstream("x.txt") << "x";
    Shown shown;
    char* chosen = WithDriver(Answer("Open", "x.txt", &shown),
                              [&] { return AskFilename(nullptr, "Open", "x.txt", nullptr); });
    EXPECT_EQ(shown.name, "x.txt");
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(std::filesystem::path(chosen).filename(), "x.txt");
}

TEST_F(AskFilenameTest, SeveralFilesAsAList) {
    au::Session session(kSessionMs);
    char** list = WithDriver(Answer("Many", "\"a.txt\" \"b.txt\""), [&] {
        return AskFilenames(nullptr, "Many", Path("docs").c_str(), "Text|*.txt");
    });
    ASSERT_NE(list, nullptr);
    std::vector<std::string> paths;
    for (char** p = list; *p; ++p) paths.emplace_back(*p);
    EXPECT_EQ(paths, (std::vector<std::string>{Path("docs/a.txt"), Path("docs/b.txt")}));
    // Freed by the call without title and types; a second such call has nothing to free.
    EXPECT_EQ(AskFilenames(nullptr, nullptr, nullptr, nullptr), nullptr);
    halvo::AssertCounter reports;
    EXPECT_EQ(AskFilenames(nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "pTab!=NULL");

    // One file is the one full path; a list not freed is freed when the next question replaces it.
    char** one = WithDriver(Answer("Many", "a.txt"),
                            [&] { return AskFilenames(nullptr, "Many", Path("docs").c_str(), nullptr); });
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(std::string(one[0]), Path("docs/a.txt"));
    EXPECT_EQ(one[1], nullptr);
    char** next = WithDriver(Answer("Many", "b.txt"),
                             [&] { return AskFilenames(nullptr, "Many", Path("docs").c_str(), nullptr); });
    EXPECT_EQ(reports.Count(), 2);
    EXPECT_EQ(reports.Last().condition, "pTab==NULL");
    ASSERT_NE(next, nullptr);
    AskFilenameFreeList(next);
    // Something that is no such list is refused, not freed.
    char* fake[] = {nullptr};
    AskFilenameFreeList(fake);
    EXPECT_EQ(reports.Count(), 3);
}

TEST_F(AskFilenameTest, ResultsBelongToTheAskingThread) {
    au::Session session(kSessionMs);
    char* mine = WithDriver(Answer("Mine", "a.txt"),
                            [&] { return AskFilename(nullptr, "Mine", Path("docs").c_str(), nullptr); });
    ASSERT_NE(mine, nullptr);
    std::string theirs;
    std::thread other([&] {
        char* result = WithDriver(Answer("Theirs", "b.txt"), [&] {
            return AskFilename(nullptr, "Theirs", Path("docs").c_str(), nullptr);
        });
        theirs = result ? result : "";
    });
    other.join();
    EXPECT_EQ(theirs, Path("docs/b.txt"));
    EXPECT_EQ(std::string(mine), Path("docs/a.txt"));
}

}  // namespace
