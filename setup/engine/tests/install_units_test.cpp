// The pieces of an installation in-process: version order, the target-folder rule, progress,
// desktop-entry escaping, the copy journal, and the copy step under a full disk at every write.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include "platform/syscalls.h"
#include "setup/engine/copy_step.h"
#include "setup/engine/copy_transaction.h"
#include "setup/engine/desktop_entries.h"
#include "setup/engine/install_state.h"
#include "testing/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

// Each row gives two version strings and the sign CompareVersions must return. When both sides are
// dotted numbers, the parts compare as numbers, so "4.9" comes before "4.10" even though text
// order says otherwise. A missing trailing part matches zero, so "5" equals "5.0" and "5.0.1" is
// after "5.0".
TEST(InstallVersions, DottedNumbersCompareAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"4.9", "4.10", -1}, {"4.10", "4.9", 1},  {"5.0", "5.0", 0},   {"5", "5.0", 0},
        {"5.0.1", "5.0", 1}, {"4.9b", "4.10", 1},  // not both numbers: text, case ignored
        {"ABC", "abc", 0},   {"", "1.0", -1},     {"1..2", "1.2", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(setup::CompareVersions(c.a, c.b), c.order) << c.a << " vs " << c.b;
}

// SettleTargetFolder gets the typed folder, the product name, the home folder and the default
// install folder. In the rows, a root, a drive, /opt, the home folder or the install folder itself
// each gain "/Note", with any trailing slash dropped first. Any other folder, such as
// ".../Other/", is kept and loses only its trailing slash. The long row checks that a path past
// sixty-four characters comes back whole.
TEST(InstallTargetFolder, BareFoldersGetTheProductName) {
    struct Case {
        const char* typed;
        const char* settled;
    } cases[] = {
        {"/", "/Note"},
        {"D:", "D:/Note"},
        {"/opt", "/opt/Note"},
        {"/home/u", "/home/u/Note"},
        {"/home/u/", "/home/u/Note"},
        {"/home/u/.local/opt", "/home/u/.local/opt/Note"},
        {"/home/u/.local/opt/Other/", "/home/u/.local/opt/Other"},
        {"/srv/apps/a-very-long-folder-name-that-goes-on-and-on-well-beyond-sixty-four-characters/x",
         "/srv/apps/a-very-long-folder-name-that-goes-on-and-on-well-beyond-sixty-four-characters/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setup::SettleTargetFolder(c.typed, "Note", "/home/u", "/home/u/.local/opt/"), c.settled)
            << c.typed;
}

// In these rows an empty total counts as finished, and done beyond total is capped at 100. Results
// round down: UINT64_MAX/2 over UINT64_MAX is just under a half, so it gives 49. The
// 3000000000/4000000000 row gives 75 only if the math does not cut to 32 bits.
TEST(InstallProgress, SixtyFourBitsAndEmptyArchives) {
    struct Case {
        std::uint64_t done;
        std::uint64_t total;
        int percent;
    } cases[] = {
        {0, 0, 100},
        {0, 100, 0},
        {50, 100, 50},
        {99, 100, 99},
        {100, 100, 100},
        {150, 100, 100},
        {3000000000ULL, 4000000000ULL, 75},  // beyond 32 bits
        {UINT64_MAX / 2, UINT64_MAX, 49},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setup::ProgressPercent(c.done, c.total), c.percent) << c.done << "/" << c.total;
}

TEST(DesktopEntries, ValuesAndExecAreEscaped) {
    // A leading space becomes \s, while tab, newline, carriage return and backslash each become a
    // backslash pair.
    EXPECT_EQ(setup::DesktopValue(" lead\ttab\nline\\back\r"), "\\slead\\ttab\\nline\\\\back\\r");
    // Exec quoting: an argument with a space or one of $ " ` is quoted. Inside quotes each of
    // those characters and each backslash gets a backslash, and that backslash is doubled again by
    // value escaping. A % is doubled.
    struct Case {
        std::string program;
        std::vector<std::string> args;
        const char* exec;
    } cases[] = {
        {"/opt/Note/note", {}, "/opt/Note/note"},
        {"/opt/My Note/note", {"docs/read me.txt"}, "\"/opt/My Note/note\" \"docs/read me.txt\""},
        {"/opt/n",
         {"$HOME", "a\"b", "`x`", "50%"},
         "/opt/n \"\\\\$HOME\" \"a\\\\\"b\" \"\\\\`x\\\\`\" \"50%%\""},
        {"/opt/n", {"back\\slash"}, "/opt/n \"back\\\\\\\\slash\""},
        {"/opt/n", {"line\nbreak"}, "/opt/n \"line\\nbreak\""},
    };
    for (const Case& c : cases) EXPECT_EQ(setup::DesktopExec(c.program, c.args), c.exec) << c.program;
    // A name holding a newline must stay on its Name= line, so the bracketed text cannot start a
    // new group in the file.
    setup::DesktopEntry entry;
    entry.name = "Note\n[Desktop Action x]";
    entry.exec = "/opt/n";
    const std::string text = setup::DesktopEntryText(entry);
    EXPECT_NE(text.find("Name=Note\\n[Desktop Action x]\n"), std::string::npos) << text;
    // The expected results show lowercasing, space and slash turned into hyphens, and an
    // "application/x-" prefix. For file names, slash and space become underscores and a leading
    // underscore is added before the dots.
    EXPECT_EQ(setup::MimeTypeForClass("My App.File/x"), "application/x-my-app.file-x");
    EXPECT_EQ(setup::FileNamePart("../a b"), "_.._a_b");
}

// Read maps each path under a folder, relative to it, to the file's bytes or to "<folder>" for a
// directory, and gives an empty tree when the folder is absent. Write makes parent folders before
// each file.
class CopyJournalTest : public ScratchDirTest {
protected:
    Tree Read(const std::string& folder) {
        Tree tree;
        if (!fs::exists(folder)) return tree;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            tree[fs::relative(entry.path(), folder).string()] =
                entry.is_regular_file() ? Slurp(entry.path().string()) : std::string("<folder>");
        return tree;
    }
    void Write(const std::string& folder, const Tree& tree) {
        for (const auto& [name, bytes] : tree) {
            fs::create_directories(fs::path(folder + "/" + name).parent_path());
            Put(folder + "/" + name, bytes);
        }
    }
};

TEST_F(CopyJournalTest, RollbackRestoresCommitKeeps) {
    const std::string target = Path("app");
    const Tree old = {{"a", "old a"}, {"sub/b", "old b"}};
    // The same setup runs twice, rolled back on the first pass and committed on the second.
    for (bool commit : {false, true}) {
        fs::remove_all(target);
        Write(target, old);
        const Tree before = Read(target);
        setup::CopyTransaction copy;
        ASSERT_TRUE(copy.Begin(target));
        // Each name is touched before it is changed; a repeated "a" and a folder name ending in a
        // slash must both be accepted.
        for (const char* name : {"a", "sub/b", "new/deep/c", "new/", "a"})
            ASSERT_TRUE(copy.Touch(name)) << name;
        // Names that climb out of the target or are absolute are refused.
        EXPECT_FALSE(copy.Touch("../outside"));
        EXPECT_FALSE(copy.Touch("/abs"));
        // What the copy does: replace (remove, create) and create.
        fs::remove(target + "/a");
        Put(target + "/a", "new a");
        fs::create_directories(target + "/new/deep");
        Put(target + "/new/deep/c", "c");
        if (commit) {
            ASSERT_TRUE(copy.Commit());
            // After commit only the new and untouched entries remain: no aside copy and no
            // journal.
            EXPECT_EQ(Read(target), (Tree{{"a", "new a"},
                                          {"sub", "<folder>"},
                                          {"sub/b", "old b"},
                                          {"new", "<folder>"},
                                          {"new/deep", "<folder>"},
                                          {"new/deep/c", "c"}}));
        } else {
            copy.Rollback();
            // Rollback must bring back the exact earlier tree, removing new/ and new/deep as well
            // as restoring a.
            EXPECT_EQ(Read(target), before);
        }
    }
    // A folder the copy made goes again with a rollback.
    fs::remove_all(target);
    {
        setup::CopyTransaction copy;
        ASSERT_TRUE(copy.Begin(target));
        ASSERT_TRUE(copy.Touch("x"));
        Put(target + "/x", "x");
    }  // neither committed nor rolled back: the destructor rolls back
    // Begin was called on a missing folder, so rolling back removes the target folder itself.
    EXPECT_FALSE(fs::exists(target));
}

// Going by the expected trees, "A" lines name files with a .setup-aside copy, "C" lines name
// created files and "D" lines name created folders. Without a COMMIT line, Recover restores the
// aside copies and removes what was created. With it, Recover deletes only the aside copies.
TEST_F(CopyJournalTest, RecoveryFinishesOrRollsBack) {
    const std::string target = Path("app");
    struct Case {
        const char* journal;
        Tree expected;
        setup::CopyTransaction::Recovered outcome;
    } cases[] = {
        // Killed before the mark: put back, remove created, a cut last line is ignored.
        {"A a\nC n\nD d\nC d/e\nA b",
         {{"a", "old a"}, {"b", "new b"}},
         setup::CopyTransaction::Recovered::RolledBack},
        // Killed after the mark: the new files stay, the aside copies go.
        {"A a\nC n\nD d\nC d/e\nCOMMIT\n",
         {{"a", "new a"}, {"b", "new b"}, {"n", "n"}, {"d", "<folder>"}, {"d/e", "e"}},
         setup::CopyTransaction::Recovered::Finished},
        // Hostile lines name nothing outside.
        {"C ../../victim\nA /etc/passwd\n",
         {{"a", "new a"}, {"b", "new b"}, {"n", "n"}, {"d", "<folder>"}, {"d/e", "e"}},
         setup::CopyTransaction::Recovered::RolledBack},
    };
    // A file beside the target must survive every case untouched.
    Put(Path("victim"), "keep");
    for (const Case& c : cases) {
        fs::remove_all(target);
        Write(target, {{"a", "new a"}, {"a.setup-aside", "old a"}, {"b", "new b"}, {"n", "n"}, {"d/e", "e"}});
        // The hostile case's expected tree has no aside copy, so that file is removed before
        // recovery.
        if (std::string(c.journal).find("passwd") != std::string::npos) fs::remove(target + "/a.setup-aside");
        Put(target + "/.setup-journal", c.journal);
        EXPECT_EQ(setup::CopyTransaction::Recover(target), c.outcome) << c.journal;
        EXPECT_EQ(Read(target), c.expected) << c.journal;
    }
    EXPECT_EQ(Slurp(Path("victim")), "keep");
    // Each recovery removed the journal, so a further call finds Nothing.
    EXPECT_EQ(setup::CopyTransaction::Recover(target), setup::CopyTransaction::Recovered::Nothing);
}

// The copy step's windows stand in for a person who answers No to the extraction question.
class NoRetryUi : public setup::CopyUi {
public:
    void Status(const std::string&) override {}
    void Progress(int percent) override { last = percent; }
    bool AskRetry(const std::string&) override {
        ++asked;
        return false;
    }
    int asked = 0;
    int last = -1;
};

// Read by the captureless write hook: -1 means no limit, 0 fails the next write, and a positive
// value counts down one per write.
int writesLeft = -1;

class CopyStepTest : public SandboxTest {};

// The archive holds six files split over d0 and d1 plus an empty dummy.tmp. extra.txt is copied
// through CopyToDest. The target starts with an older d0/f0 and a keep.txt the run must leave
// alone.
TEST_F(CopyStepTest, FullDiskAtEveryWriteRollsBack) {
    Tree product;
    for (int i = 0; i < 6; ++i)
        product["d" + std::to_string(i % 2) + "/f" + std::to_string(i)] = std::string(3000 + i, 'p');
    product["dummy.tmp"] = "";
    const std::string tree = Path("tree");
    for (const auto& [name, bytes] : product) {
        fs::create_directories(fs::path(tree + "/" + name).parent_path());
        Put(tree + "/" + name, bytes);
    }
    ASSERT_EQ(std::system(("cd '" + tree + "' && zip -q -r -X '" + Path("setup.fil") + "' .").c_str()), 0);
    Put(Path("extra.txt"), "extra");
    const std::string target = Path("app");
    fs::create_directories(target + "/d0");
    Put(target + "/d0/f0", "old f0");
    Put(target + "/keep.txt", "keep");
    const auto before = [&] {
        Tree t;
        for (const auto& e : fs::recursive_directory_iterator(target))
            t[fs::relative(e.path(), target).string()] =
                e.is_regular_file() ? Slurp(e.path().string()) : "<folder>";
        return t;
    };
    const Tree old = before();

    platform::Syscalls full = platform::RealSyscalls();
    // Once writesLeft reaches zero, every write fails with ENOSPC, as on a full disk, until
    // writesLeft is reset.
    full.write = [](int fd, const void* buf, std::size_t n) -> long {
        if (writesLeft == 0) {
            errno = ENOSPC;
            return -1;
        }
        if (writesLeft > 0) --writesLeft;
        return platform::RealSyscalls().write(fd, buf, n);
    };
    bool completed = false;
    int failedRuns = 0;
    // Runs allow 0, 1, 2, … writes until one completes, capped at 500. Each failed run must have
    // asked to retry and must leave the target byte for byte as it was.
    for (int allowed = 0; !completed && allowed < 500; ++allowed) {
        setup::InstallState state;
        state.description["AppName"] = STRING("Note");
        state.description["CopyToDest"] = STRING("extra.txt");
        state.targetFolder = target;
        NoRetryUi ui;
        writesLeft = allowed;
        {
            // The failing write is installed only for this block, so the test's own reads and
            // writes are not limited.
            platform::ScopedSyscalls scope(full);
            completed = setup::RunCopyStep(state, ui, nullptr, nullptr);
        }
        writesLeft = -1;
        if (!completed) {
            ++failedRuns;
            EXPECT_GE(ui.asked, 1) << allowed;
            EXPECT_EQ(before(), old) << "full disk after " << allowed << " writes";
        } else {
            EXPECT_EQ(ui.last, 100);
        }
    }
    ASSERT_TRUE(completed);
    // More than six failed runs means the disk filled at several different points of the copy
    // before it got through.
    EXPECT_GT(failedRuns, 6);
    // A finished run replaced d0/f0, copied extra.txt, did not install dummy.tmp and removed its
    // journal.
    EXPECT_EQ(Slurp(target + "/d0/f0"), product["d0/f0"]);
    EXPECT_EQ(Slurp(target + "/extra.txt"), "extra");
    EXPECT_FALSE(fs::exists(target + "/dummy.tmp"));
    EXPECT_FALSE(fs::exists(target + "/.setup-journal"));
}

}  // namespace
