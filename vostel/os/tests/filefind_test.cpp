/*
 * Tests a directory walk that yields names matching a wildcard mask without regard to case. It
 * writes each found name into the caller's STRING, sets that STRING to null once the walk ends,
 * and reports Windows-style attributes and modification time. The fixture builds a per-process
 * folder holding plain, dotted, hidden, read-only, subfolder and symlinked entries. Walk drives
 * IsFound and FindNext to the end. Copies of a FILEFIND share one walk position and one output
 * name.
 */
#include "vostel/os/filefind.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

class FileFindTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps parallel runs from sharing a folder, and any leftover from an
        // earlier run is removed first.
        dir_ = fs::path(::testing::TempDir()) / ("filefind_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "Sub");
        for (const char* name :
             {"Readme.TXT", "notes.txt", "data.bin", "noext", "a.b.c", ".hidden", "locked.txt"}) {
            std::ofstream(dir_ / name) << name;
        }
        // Only the owner's read bit is left, so the walk should report the file as read-only.
        fs::permissions(dir_ / "locked.txt", fs::perms::owner_read);
        fs::create_directory_symlink(dir_ / "Sub", dir_ / "link");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Pattern(const std::string& mask) const { return (dir_ / mask).string(); }

    // Every name the walk yields, checking that *name follows the walk.
    static std::set<std::string> Walk(const std::string& pattern) {
        // Starting from a non-null value proves the walk overwrites the name and then nulls it at
        // the end.
        STRING name("stale");
        FILEFIND find(pattern.c_str(), &name);
        std::set<std::string> names;
        while (find.IsFound()) {
            EXPECT_TRUE(name.NotNull());
            names.insert(name.CStr());
            find.FindNext();
        }
        EXPECT_TRUE(name.IsNull());
        // Once the walk has ended, FindNext keeps returning 0.
        EXPECT_EQ(find.FindNext(), 0);
        return names;
    }

    fs::path dir_;
};

TEST_F(FileFindTest, WildcardsMatchWithoutRegardToCase) {
    const std::set<std::string> all = {".",     "..",      "Readme.TXT", "notes.txt", "data.bin", "noext",
                                       "a.b.c", ".hidden", "locked.txt", "Sub",       "link"};
    struct Case {
        const char* mask;
        std::set<std::string> expected;
    };
    const Case cases[] = {
        {"*", all},
        {"*.*", all},
        {"*.txt", {"Readme.TXT", "notes.txt", "locked.txt"}},
        {"?otes.TXT", {"notes.txt"}},
        {"README.*", {"Readme.TXT"}},
        {"noext.*", {"noext"}},
        {"*.b*", {"a.b.c", "data.bin"}},
        {"a*c", {"a.b.c"}},
        {"sub", {"Sub"}},
        {"?", {"."}},
        {"missing*", {}},
    };
    // Among the cases, a mask with a dot still matches names that have none ("noext.*"), "*.*"
    // matches everything, and a lone "?" matches only the one-character entry ".".
    for (const Case& c : cases) EXPECT_EQ(Walk(Pattern(c.mask)), c.expected) << c.mask;
}

TEST_F(FileFindTest, NothingFoundLeavesTheNameNull) {
    for (const std::string& pattern :
         {Pattern("missing*"), Pattern("nofolder/*"), Pattern(""), std::string()}) {
        STRING name("stale");
        FILEFIND find(pattern.empty() ? nullptr : pattern.c_str(), &name);
        EXPECT_EQ(find.IsFound(), 0) << pattern;
        EXPECT_TRUE(name.IsNull()) << pattern;
        EXPECT_EQ(find.GetAttributes(), 0u);
    }
}

TEST_F(FileFindTest, AttributesAndModificationTime) {
    struct Case {
        const char* name;
        unsigned long set, clear;
    };
    const Case cases[] = {
        {"Sub", FILE_ATTRIBUTE_DIRECTORY, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN},
        {"notes.txt", FILE_ATTRIBUTE_ARCHIVE, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY},
        {"locked.txt", FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_DIRECTORY},
        {".hidden", FILE_ATTRIBUTE_HIDDEN, FILE_ATTRIBUTE_DIRECTORY},
        // A link to a folder is not walked into.
        {"link", FILE_ATTRIBUTE_REPARSE_POINT, FILE_ATTRIBUTE_DIRECTORY},
    };
    for (const Case& c : cases) {
        // A null name pointer is accepted when only attributes are wanted.
        FILEFIND find(Pattern(c.name).c_str(), nullptr);
        ASSERT_EQ(find.IsFound(), 1) << c.name;
        EXPECT_EQ(find.GetAttributes() & c.set, c.set) << c.name;
        // TestAttribute returns 1 when any of the given bits is set, so the clear bits give 0 and
        // set|clear gives 1.
        EXPECT_EQ(find.TestAttribute(c.clear), 0) << c.name;
        EXPECT_EQ(find.TestAttribute(c.set | c.clear), 1) << c.name;
    }

    // 2001-02-03 04:05:06.0000007 UTC
    const timespec times[2] = {{981173106, 700}, {981173106, 700}};
    ASSERT_EQ(utimensat(AT_FDCWD, Pattern("data.bin").c_str(), times, 0), 0);
    FILEFIND find(Pattern("DATA.BIN").c_str(), nullptr);
    ASSERT_EQ(find.IsFound(), 1);
    const FILETIME time = find.GetModTime();
    const unsigned long long ticks =
        (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    // FILETIME counts 100 ns ticks since 1601. That is 981173106 s plus the 11644473600 s between
    // the 1601 and 1970 epochs, times 10^7, plus 700 ns, which is 7 ticks.
    EXPECT_EQ(ticks, (981173106ull + 11644473600ull) * 10000000ull + 7);
}

TEST_F(FileFindTest, CopiesShareTheWalkAndOutliveEachOther) {
    STRING name;
    std::set<std::string> seen;
    // The constructor already finds the first match, so its name is taken before any FindNext.
    auto find = std::make_unique<FILEFIND>(Pattern("*.txt").c_str(), &name);
    seen.insert(name.CStr());
    {
        FILEFIND copy = *find;
        EXPECT_EQ(copy.FindNext(), 1);  // moves the shared walk and writes the shared name
        seen.insert(name.CStr());
        // Destroying the original in the middle of the walk must not end the walk that the copy
        // still uses.
        find.reset();
        EXPECT_EQ(copy.FindNext(), 1);
        seen.insert(name.CStr());
        // There are three .txt names in all, so the third FindNext ends the walk.
        EXPECT_EQ(copy.FindNext(), 0);
    }
    EXPECT_EQ(seen, (std::set<std::string>{"Readme.TXT", "notes.txt", "locked.txt"}));
}

}  // namespace
