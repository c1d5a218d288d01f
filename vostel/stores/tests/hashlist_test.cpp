// HASHLIST: the sectioned text form, searches, the multi-key sort, unique handles and files.
#include "vostel/stores/hashlist.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/syscalls.h"
#include "vostel/stores/tests/store_test_util.h"

using namespace storetest;

namespace {

// Each record's own text form, in list order.
std::vector<std::string> RecordTexts(const HASHLIST& list) {
    std::vector<std::string> texts;
    // Each record's own AsString text, so the cases can be checked without section lines.
    for (int i = 0; i < list.NumItems(); ++i) texts.push_back(Bytes(list[i].AsString()));
    return texts;
}

// Builds a record by parsing its text form.
HASH Record(const std::string& text) {
    return HASH(Str(text));
}

TEST(HashListText, WritesSectionsAndReadsThemBack) {
    HASHLIST list;
    HASH first = Record("a=1\n");
    first.SetHandle(3);
    HASH second = Record("b=two\\nlines\n");
    second.SetKeyString("x");
    list.AppendItem(first);
    list.AppendItem(second);
    // Each record is written as a "[#i]" line numbered by position, then its own text including
    // its header lines, then a blank line.
    const std::string text = "[#0]\n#Handle=3\na=1\n\n[#1]\n#Key=x\nb=two\\nlines\n\n";
    EXPECT_EQ(Bytes(list.AsString()), text);

    HASHLIST back;
    back.AppendItem(Record("old=1\n"));
    // FromString drops the record already held and returns the number it read.
    EXPECT_EQ(back.FromString(Str(text)), 2);
    EXPECT_EQ(Bytes(back.AsString()), text);
    EXPECT_EQ(back[0].Handle, 3u);
    EXPECT_EQ(Bytes(back[1]["b"]), "two\nlines");
    // An empty list writes nothing at all.
    EXPECT_EQ(Bytes(HASHLIST().AsString()), "");
}

// A record key that begins with "[" would split its record when read back.
TEST(HashListText, BracketKeysAreReportedAndLeftOut) {
    HASHLIST list;
    HASH rec;
    rec["[x"] = "1";
    rec["y"] = "2";
    list.AppendItem(rec);
    Reports reports;
    // Inside a list, a key starting with "[" is reported and left out, since its line would read
    // back as a section; the same record written alone keeps it.
    EXPECT_EQ(Bytes(list.AsString()), "[#0]\ny=2\n\n");
    EXPECT_EQ(reports.conditions, std::vector<std::string>{"KeyWritable(key)"});
    EXPECT_EQ(Bytes(rec.AsString()), "[x=1\ny=2\n");  // fine in a plain file
}

TEST(HashListText, ReadsSections) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> records;  // each record's text form
        std::vector<std::string> reports;
    };
    const std::vector<std::string> none;
    // Section numbers are ignored, and only the line divides. Text before the first section is
    // reported and dropped, but blank lines are not. Without any section line the whole text is
    // one record, and malformed section lines still divide after their report.
    const Case cases[] = {
        {"numbers are not used", "[#5]\na=1\n[#2]\nb=2\n", {"a=1\n", "b=2\n"}, none},
        {"text before the first section is dropped", "x=1\n[#0]\na=1\n", {"a=1\n"}, {"Section.Length()==0"}},
        {"empty lines before the first section are fine", "\n\n[#0]\na=1\n", {"a=1\n"}, none},
        {"no section line: one record", "a=1\nb=2\n", {"a=1\nb=2\n"}, none},
        {"malformed section lines still divide",
         "[0]\na=1\n[#1\nb=2\n",
         {"a=1\n", "b=2\n"},
         {"buf[1]=='#'", "buf[buf.Length()-2]==']'"}},
        {"empty record in the middle", "[#0]\n[#1]\na=1\n", {"", "a=1\n"}, none},
        {"empty record at the end", "[#0]\na=1\n\n[#1]\n\n", {"a=1\n", ""}, none},
        {"nothing", "", {}, none},
        {"last line without line feed", "[#0]\na=1", {"a=1\n"}, none},
        {"bad line inside a record", "[#0]\nbad line\nc=3\n", {"c=3\n"}, {"item.Find(\"=\")"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reports reports;
        HASHLIST list;
        // FromString returns the number of records read, which is also the count of record texts.
        EXPECT_EQ(list.FromString(Str(c.text)), static_cast<int>(c.records.size()));
        EXPECT_EQ(RecordTexts(list), c.records);
        EXPECT_EQ(reports.conditions, c.reports);
    }
}

TEST(HashListText, ConstructorRefusesANumber) {
    Reports reports;
    // Text "12" raises the "(int)data==0" report and gives an empty list, while a null STRING
    // gives an empty list without a report.
    EXPECT_EQ(HASHLIST(Str("12")).NumItems(), 0);
    EXPECT_EQ(reports.conditions, std::vector<std::string>{"(int)data==0"});
    EXPECT_EQ(HASHLIST(Str("[#0]\na=1\n")).NumItems(), 1);
    EXPECT_EQ(HASHLIST(STRING()).NumItems(), 0);
}

TEST(HashList, GetUniqueHandle) {
    struct Case {
        std::vector<std::uint32_t> handles;
        unsigned long expected;
    };
    // With no nonzero handle the result is 16534. Otherwise it is one more than the highest handle
    // in any order, so {9, 0, 3} gives 10. For {0xFFFFFFFF, 1, 2, 4} that would wrap, so it
    // returns 3, the lowest free handle.
    const Case cases[] = {
        {{}, 16534},
        {{0, 0}, 16534},
        {{3, 9}, 10},
        {{9, 0, 3}, 10},
        // Plus 1 would wrap to 0: the lowest free handle instead.
        {{0xFFFFFFFF, 1, 2, 4}, 3},
    };
    for (const Case& c : cases) {
        HASHLIST list;
        for (const std::uint32_t h : c.handles) {
            HASH r;
            r.SetHandle(h);
            list.AppendItem(r);
        }
        EXPECT_EQ(list.GetUniqueHandle(), c.expected) << ::testing::PrintToString(c.handles);
    }
}

TEST(HashList, Searches) {
    HASHLIST list(
        Str("[#0]\n#Handle=5\nName=Alpha\nAge=9\n[#1]\nName=alphabet\nAge=10\n[#2]\nName=\nNull=x\n"));
    (void)list[2]["NullValue"];
    int marker = 0;
    list[1].SetUserData(&marker);

    // FindHandle returns the first record holding the handle, or -1. FindUserData(nullptr) finds
    // record 0, whose user data was never set.
    EXPECT_EQ(list.FindHandle(5), 0);
    EXPECT_EQ(list.FindHandle(6), -1);
    EXPECT_EQ(list.FindUserData(&marker), 1);
    EXPECT_EQ(list.FindUserData(nullptr), 0);

    struct Case {
        const char* key;
        const char* value;
        int exact;
        int expected;
    };
    // With exact set, the whole value must match ignoring case, so "ALPHABET" finds record 1.
    // Without it a prefix is enough, so "alph" and "" find record 0 first. A null value matches
    // neither "" nor nullptr.
    const Case cases[] = {
        {"name", "ALPHABET", 1, 1}, {"Name", "alph", 0, 0},
        {"Name", "alph", 1, -1},    {"Name", "", 1, 2},
        {"Name", "", 0, 0},         {"Missing", "x", 0, -1},
        {"NullValue", "", 0, -1},   {"NullValue", nullptr, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.FindItem(c.key, c.value, c.exact), c.expected)
            << c.key << " " << (c.value ? c.value : "null") << " " << c.exact;
    // Numbers are compared as decimal text; the prefix "1" skips record 0's "9" and finds "10".
    EXPECT_EQ(list.FindItem("Age", 10, 1), 1);
    EXPECT_EQ(list.FindItem("Age", 9UL, 1), 0);
    EXPECT_EQ(list.FindItem("Age", Str("1"), 0), 1);
}

TEST(HashList, SortsByKeys) {
    const STRING text =
        Str("[#0]\nName=a\nAge=10\n[#1]\nName=B\nAge=9\n[#2]\nName=c\nAge=100\n[#3]\nName=B\nAge=20\n");
    struct Case {
        std::vector<const char*> keys;
        int flags;
        std::vector<std::string> order;  // Name;Age
    };
    // Flag 1 compares numerically (9, 10, 20, 100), and flag 0 compares text, so "100" comes
    // before "20" and "9". Flag 0x08 reverses the order. Names compare with case, so "B" (0x42)
    // sorts before "a" (0x61), unlike the key order of a table.
    const Case cases[] = {
        {{"Age"}, 1, {"B;9", "a;10", "B;20", "c;100"}},
        {{"Age"}, 0, {"a;10", "c;100", "B;20", "B;9"}},
        {{"Age"}, 0x09, {"c;100", "B;20", "a;10", "B;9"}},
        {{"Name", "Age"}, 0, {"B;20", "B;9", "a;10", "c;100"}},
        {{"Name", "Age"}, 0x08, {"c;100", "a;10", "B;9", "B;20"}},
        // Numeric applies to every key: the names all read as 0.
        {{"Name", "Age"}, 1, {"B;9", "a;10", "B;20", "c;100"}},
    };
    for (const Case& c : cases) {
        HASHLIST list(text);
        std::vector<const char*> keys = c.keys;
        list.Sort(keys.data(), static_cast<int>(keys.size()), c.flags);
        std::vector<std::string> got;
        for (int i = 0; i < list.NumItems(); ++i)
            got.push_back(Bytes(list[i]["Name"]) + ";" + Bytes(list[i]["Age"]));
        EXPECT_EQ(got, c.order) << c.keys[0] << " " << c.keys.size() << " " << c.flags;
    }
    HASHLIST list(text);
    // The one- and two-key overloads give the same orders as the array form.
    list.Sort("Name", 0);
    EXPECT_EQ(Bytes(list[0]["Name"]), "B");
    list.Sort("Name", "Age", 0);
    EXPECT_EQ(Bytes(list[1]["Age"]), "9");

    Reports reports;
    // The missing key raises "rcidx!=-1" first, the same report as a read-only lookup of a missing
    // key.
    list.Sort("Missing", 0);
    ASSERT_FALSE(reports.conditions.empty());
    EXPECT_EQ(reports.conditions[0], "rcidx!=-1");
}

TEST(HashList, CopiesAreDeep) {
    HASHLIST a(Str("[#0]\nk=1\n"));
    HASHLIST b(a);
    HASHLIST c;
    c = a;
    // Both the copy constructor and assignment copy the records themselves.
    a[0]["k"] = "2";
    EXPECT_EQ(Bytes(b[0]["k"]), "1");
    EXPECT_EQ(Bytes(c[0]["k"]), "1");
}

class HashListFile : public ScratchTest {};

TEST_F(HashListFile, SaveWritesTheFixtureAndLoadInsertsAtTheFront) {
    HASHLIST list(Str("[#0]\n#Handle=3\nName=B\nAge=9\n[#1]\n#Key=second\nName=a=1\nAge=10\n"));
    const std::string path = Path("list.cfg");
    // Save returns the number of records written.
    EXPECT_EQ(list.Save(path.c_str()), 2);
    EXPECT_EQ(Disk(path), Fixture("list.cfg"));

    HASHLIST loaded(Str("[#0]\nexisting=1\n"));
    // Load inserts the records read before the existing ones and returns how many it read.
    EXPECT_EQ(loaded.Load(path.c_str()), 2);
    ASSERT_EQ(loaded.NumItems(), 3);
    EXPECT_EQ(loaded[0].Handle, 3u);
    EXPECT_EQ(Bytes(loaded[1]["Name"]), "a=1");
    EXPECT_EQ(Bytes(loaded[2]["existing"]), "1");

    // An empty list still saves successfully, returning 1, and leaves an empty file.
    EXPECT_EQ(HASHLIST().Save(path.c_str()), 1);
    EXPECT_EQ(Disk(path), "");
    // A missing file returns 0 and leaves the three records.
    EXPECT_EQ(loaded.Load(Path("missing.cfg").c_str()), 0);
    EXPECT_EQ(loaded.NumItems(), 3);
}

TEST_F(HashListFile, FailedSaveKeepsTheOldFile) {
    const std::string path = Path("list.cfg");
    Put(path, Fixture("list.cfg"));
    HASHLIST list(Str("[#0]\nnew=1\n[#1]\nnew=2\n"));

    platform::Syscalls table = platform::RealSyscalls();
    // Only fsync fails, after the data was written, and the save must still return 0 and keep the
    // old file.
    table.fsync = [](int) { return errno = ENOSPC, -1; };
    {
        platform::ScopedSyscalls scope(table);
        EXPECT_EQ(list.Save(path.c_str()), 0);
    }
    EXPECT_EQ(Disk(path), Fixture("list.cfg"));

    // Another opener that denies writers: the save is refused, as its exclusive open would be.
    auto reader = platform::File::Open(path.c_str(), "r", platform::Share::DenyWrite);
    ASSERT_TRUE(reader);
    EXPECT_EQ(list.Save(path.c_str()), 0);
    reader.reset();
    EXPECT_EQ(Disk(path), Fixture("list.cfg"));
    // Once the reader closes, the same save succeeds and leaves only the one file.
    EXPECT_EQ(list.Save(path.c_str()), 2);
    EXPECT_EQ(FilesInDir(), 1);
}

}  // namespace
