// UNZIPPER: the listing walk, the protected-files and ask-before-overwrite rules, the folders it
// makes, the extracted flag and its results, on hand-made archives.
#include "setup/services/unzipper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "setup/services/tests/engine_fixture.h"
#include "setup/services/tests/zip_builder.h"
#include "vostel/os/assert.h"

namespace {

// Builds a deflated entry. Method 8 makes ziptest::Build pass the data through RawDeflate, yet the
// listing still reports the uncompressed size, so "12345" lists as 5.
ziptest::Entry File(const std::string& name, const std::string& data) {
    ziptest::Entry e;
    e.name = name;
    e.data = data;
    e.method = 8;
    return e;
}

// The overwrite question: records the texts it was asked with and gives a set answer.
struct Asked {
    // The recorded texts and the answer live in function-local statics because Ask is installed as
    // a plain function pointer and has no object to reach. SetUp empties and resets them before
    // every test.
    static std::vector<std::string>& Texts() {
        static std::vector<std::string> texts;
        return texts;
    }
    static int& Answer() {
        static int answer = 1;
        return answer;
    }
    // Answers the overwrite question in place of the real one: it keeps each text it is shown and
    // returns the set answer, which the cases below treat as 1 for Yes and 0 for No.
    static int Ask(const char* text) {
        Texts().push_back(text);
        return Answer();
    }
};

class Unzipper : public EngineFixture {
protected:
    // Installs Ask for every test and keeps the asker it replaced. TearDown puts that asker back,
    // so a test that changes or clears the asker does not carry over into the next one.
    void SetUp() override {
        EngineFixture::SetUp();
        Asked::Texts().clear();
        // Tests change the answer case by case, so it goes back to Yes before each test.
        Asked::Answer() = 1;
        previousAsker_ = UNZIPPER::SetOverwriteAsker(&Asked::Ask);
    }
    void TearDown() override {
        UNZIPPER::SetOverwriteAsker(previousAsker_);
        EngineFixture::TearDown();
    }

    // The names and sizes of a whole GetFirst/GetNext walk.
    static std::vector<std::pair<std::string, unsigned long>> Walk(UNZIPPER& u) {
        std::vector<std::pair<std::string, unsigned long>> out;
        STRING name;
        unsigned long size = u.GetFirst(name);
        // The walk ends when GetNext hands back an empty name, and the size returned with that
        // empty name must be 0.
        while (name.Length() > 0) {
            out.emplace_back(name.CStr(), size);
            size = u.GetNext(name);
        }
        EXPECT_EQ(size, 0u);
        return out;
    }

    UNZIPPER::OVERWRITEASKER previousAsker_ = nullptr;
};

TEST_F(Unzipper, OneEntryWalk) {
    const std::string zip = PutArchive("one.zip", ziptest::Build({File("only.txt", "12345")}));
    UNZIPPER u(zip.c_str(), "", "");
    STRING name;
    EXPECT_EQ(u.GetFirst(name), 5u);
    EXPECT_STREQ(name.CStr(), "only.txt");
    // Past the last entry GetNext gives size 0 and empties the name.
    EXPECT_EQ(u.GetNext(name), 0u);
    EXPECT_EQ(name.Length(), 0);
    // Total is a static, not a member of u; here it equals the single entry's 5 bytes.
    EXPECT_EQ(UNZIPPER::Total(), 5u);
    // GetFirst starts over.
    EXPECT_EQ(u.GetFirst(name), 5u);
    EXPECT_STREQ(name.CStr(), "only.txt");
}

TEST_F(Unzipper, ListsBeyondTheOriginalTableLimits) {
    std::vector<ziptest::Entry> entries;
    // A backslash name from host 0 must come out of the listing with slashes and in lower case, as
    // walk[0] checks.
    entries.push_back(File("DOS\\Style\\Name.txt", "b"));
    entries.back().host = 0;
    // A 355-character name: 200, plus 1 for the slash, plus 150, plus 4 for ".txt".
    entries.push_back(File(std::string(200, 'd') + "/" + std::string(150, 'n') + ".txt", "long"));
    // 400 more entries sized i % 7, so 0 to 6 bytes each; the last, many/399, has 399 % 7 = 0
    // bytes.
    for (int i = 0; i < 400; ++i)
        entries.push_back(File("many/" + std::to_string(i), std::string(i % 7, 'x')));
    const std::string zip = PutArchive("many.zip", ziptest::Build(entries));
    UNZIPPER u(zip.c_str(), "", "");
    const auto walk = Walk(u);
    // 402 = the DOS name + the long name + the 400 numbered entries, listed in archive order.
    ASSERT_EQ(walk.size(), 402u);
    EXPECT_EQ(walk[0].first, "dos/style/name.txt");
    EXPECT_EQ(walk[1].first.size(), 355u);
    EXPECT_EQ(walk[401], std::make_pair(std::string("many/399"), 399ul % 7));
    unsigned long total = 0;
    for (const auto& [name, size] : walk) total += size;
    EXPECT_EQ(UNZIPPER::Total(), total);

    STRING name;
    u.GetFirst(name);
    // Extracts every name exactly as the listing spells it; each Extract must return 1.
    for (STRING n = name; n.Length() > 0; u.GetNext(n))
        EXPECT_EQ(u.Extract(n.CStr(), dest_.c_str()), 1) << n.CStr();
    // The DOS entry lands under its converted, lower-case path.
    EXPECT_EQ(Slurp(dest_ + "/dos/style/name.txt"), "b");
    EXPECT_EQ(Slurp(dest_ + "/" + walk[1].first), "long");
}

TEST_F(Unzipper, FailedListingLeavesEmptyTablesAndReports) {
    const std::string zip = PutArchive("broken.zip", "no archive at all");
    // Counts the asserts raised while it lives. Opening a file that is no archive must raise
    // exactly one, from the unzipper source.
    halvo::AssertCounter counter;
    UNZIPPER u(zip.c_str(), "", "");
    EXPECT_EQ(counter.Count(), 1);
    EXPECT_EQ(counter.Last().condition, "error==FALSE");
    EXPECT_EQ(counter.Last().source, "unzipper");
    // Preset to "x" so the check shows GetFirst emptying the name on an empty listing.
    STRING name = "x";
    EXPECT_EQ(u.GetFirst(name), 0u);
    EXPECT_EQ(name.Length(), 0);
    EXPECT_EQ(UNZIPPER::Total(), 0u);
}

TEST_F(Unzipper, ProtectedFilesAreLeftAloneWhenTheyExist) {
    const std::string zip = PutArchive(
        "protected.zip", ziptest::Build({File("Settings.CFG", "new cfg"), File("sub/user.cfg", "new user"),
                                         File("keep.dat", "new dat"), File("app.bin", "new bin")}));
    // sub exists but sub/user.cfg does not, so that entry is protected and is still written.
    fs::create_directories(dest_ + "/sub");
    Put(dest_ + "/Settings.CFG", "old cfg");
    Put(dest_ + "/keep.dat", "old dat");
    Put(dest_ + "/app.bin", "old bin");
    // "\" in the list is the entries' "/"; plain names compare without case; wildcards too.
    UNZIPPER u(zip.c_str(), "", "*.cfg|sub\\USER.CFG;ignored|KEEP.DAT");
    // The third constructor argument is the protected list: items are split on "|", and any text
    // after ";" in an item is dropped. extracted is the flag Extract writes: 0 when the existing
    // file was kept, 1 when it was written. Extract itself returns 1 either way.
    struct Case {
        const char* entry;
        int extracted;
        const char* content;
    };
    const Case cases[] = {
        {"Settings.CFG", 0, "old cfg"},   // exists and matches *.cfg
        {"sub/user.cfg", 1, "new user"},  // matches, but doesn't exist yet
        {"keep.dat", 0, "old dat"},
        {"app.bin", 1, "new bin"},  // not protected: replaced
    };
    for (const Case& c : cases) {
        int flag = -1;
        EXPECT_EQ(u.Extract(c.entry, dest_.c_str(), &flag), 1) << c.entry;
        EXPECT_EQ(flag, c.extracted) << c.entry;
        EXPECT_EQ(Slurp(dest_ + "/" + c.entry), c.content) << c.entry;
    }
    // Protected files are kept without asking, so the asker is never called here.
    EXPECT_TRUE(Asked::Texts().empty());
}

TEST_F(Unzipper, AskBeforeOverwriting) {
    const std::string zip = PutArchive(
        "ask.zip", ziptest::Build({File("readme.txt", "new readme"), File("notes.txt", "new notes"),
                                   File("*.txt", "star"), File("license.txt", "new license")}));
    // The second argument is the ask list of "name;text" items split on "|", where the text is
    // what the asker is shown. No entry is named missing.txt, so it is never asked about.
    UNZIPPER ask(zip.c_str(), "missing.txt;never asked|README.TXT;the read-me file|*.txt;pattern|notes.txt",
                 "");
    fs::create_directories(dest_);
    // Only these three files exist beforehand. No file named "*.txt" exists yet, and the last two
    // cases rely on that.
    for (const char* name : {"readme.txt", "notes.txt", "license.txt"}) Put(dest_ + "/" + name, "old");

    // The cases run in order against the same folder. The second readme case is asked again
    // because the first kept the old file. The last "*.txt" case finds the file that the case
    // before it wrote.
    struct Case {
        const char* entry;
        int answer;
        std::vector<std::string> asked;
        int extracted;
        const char* content;
    };
    const Case cases[] = {
        {"readme.txt", 0, {"the read-me file"}, 0, "old"},  // No keeps the old file and is no failure
        {"readme.txt", 1, {"the read-me file"}, 1, "new readme"},
        {"notes.txt", 1, {"notes.txt"}, 1, "new notes"},  // no text: the entry's name
        {"license.txt", 0, {}, 1, "new license"},         // "*.txt" there is no wildcard
        {"*.txt", 1, {}, 1, "star"},                      // it names this entry, whose target is new
        {"*.txt", 0, {"pattern"}, 0, "star"},             // ... and exists now
    };
    for (const Case& c : cases) {
        // Each case sees only its own questions and its own answer.
        Asked::Texts().clear();
        Asked::Answer() = c.answer;
        int flag = -1;
        EXPECT_EQ(ask.Extract(c.entry, dest_.c_str(), &flag), 1) << c.entry;
        EXPECT_EQ(Asked::Texts(), c.asked) << c.entry;
        EXPECT_EQ(flag, c.extracted) << c.entry;
        EXPECT_EQ(Slurp(dest_ + "/" + c.entry), c.content) << c.entry;
    }
}

// Until the message box exists the question is answered Yes (and logged).
TEST_F(Unzipper, DefaultQuestionAnswersYes) {
    const std::string zip = PutArchive("default.zip", ziptest::Build({File("readme.txt", "new")}));
    // Clears the asker; TearDown still restores the one SetUp replaced.
    UNZIPPER::SetOverwriteAsker(nullptr);
    UNZIPPER u(zip.c_str(), "readme.txt;the read-me file", "");
    fs::create_directories(dest_);
    Put(dest_ + "/readme.txt", "old");
    int flag = -1;
    EXPECT_EQ(u.Extract("readme.txt", dest_.c_str(), &flag), 1);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(Slurp(dest_ + "/readme.txt"), "new");
}

TEST_F(Unzipper, MakesTheDestinationFolders) {
    const std::string zip = PutArchive("deep.zip", ziptest::Build({File("dir/file.txt", "x")}));
    UNZIPPER u(zip.c_str(), "", "");
    // None of A, B or C exists, so Extract must make them and dir beneath them. Console() is
    // printed only if the check fails.
    const std::string dest = dest_ + "/A/B/C";
    EXPECT_EQ(u.Extract("dir/file.txt", dest.c_str()), 1) << Console();
    EXPECT_EQ(Slurp(dest + "/dir/file.txt"), "x");
}

TEST_F(Unzipper, FolderEntryOfTheDestinationItselfSucceeds) {
    ziptest::Entry dot;
    dot.name = "./";
    // Unix directory mode 040755 goes in the high half of the external attributes, and the DOS
    // directory bit 0x10 in the low half.
    dot.attributes = 040755u << 16 | 0x10;
    const std::string zip = PutArchive("dot.zip", ziptest::Build({dot, File("./a.txt", "a")}));
    UNZIPPER u(zip.c_str(), "", "");
    const auto walk = Walk(u);
    ASSERT_EQ(walk.size(), 2u);
    EXPECT_EQ(walk[0].first, "./");
    int flag = -1;
    // Extracting the entry that names the destination itself returns 1 and sets the flag to 1.
    EXPECT_EQ(u.Extract("./", dest_.c_str(), &flag), 1) << Console();
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(u.Extract("./a.txt", dest_.c_str()), 1) << Console();
    EXPECT_EQ(Slurp(dest_ + "/a.txt"), "a");
}

TEST_F(Unzipper, FailuresReturnZero) {
    ziptest::Entry bad = File("bad.txt", std::string(1000, 'q'));
    // A wrong CRC in the central record. With no localCrc the local header carries it too, so both
    // headers disagree with the data. Extract returns 0, yet the flag it writes is 1.
    bad.crc = 1;
    ziptest::Entry evil = File("../evil.txt", "evil");
    const std::string zip =
        PutArchive("bad.zip", ziptest::Build({bad, evil, File("data[1].txt", "brackets")}));
    UNZIPPER u(zip.c_str(), "", "");
    int flag = -1;
    EXPECT_EQ(u.Extract("bad.txt", dest_.c_str(), &flag), 0);
    EXPECT_EQ(flag, 1);
    // A name that climbs out of the destination with ".." fails, and so does a name that is not in
    // the listing.
    EXPECT_EQ(u.Extract("../evil.txt", dest_.c_str()), 0);
    EXPECT_EQ(u.Extract("not-there.txt", dest_.c_str()), 0);
    ExpectNothingOutside();
    // A listed name holding wildcard characters is extracted as itself.
    EXPECT_EQ(u.Extract("data[1].txt", dest_.c_str()), 1) << Console();
    EXPECT_EQ(Slurp(dest_ + "/data[1].txt"), "brackets");
}

}  // namespace
