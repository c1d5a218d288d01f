// METAHASH: records addressed and created by their key string.
#include "vostel/stores/metahash.h"

#include <gtest/gtest.h>

#include "vostel/stores/tests/store_test_util.h"

using namespace storetest;

namespace {

// Collects the record names from EnumKeys, in table order.
std::vector<std::string> Names(const METAHASH& m) {
    const STRINGARRAY names = m.EnumKeys();
    std::vector<std::string> out;
    for (int i = 0; i < names.NumItems(); ++i) out.push_back(Bytes(names[i]));
    return out;
}

TEST(MetaHash, CreatesRecordsOnFirstAccess) {
    METAHASH m;
    // Indexing with a new name creates the record. Names match in any case, so "X" reaches the "x"
    // record and the first spelling is kept.
    m["x"]["k"] = "v";
    m["X"]["k2"] = "w";
    EXPECT_EQ(m.NumItems(), 1);
    EXPECT_EQ(Names(m), std::vector<std::string>{"x"});
    EXPECT_EQ(m.CheckKey("X"), 1);
    EXPECT_EQ(m.CheckKey(Str("y")), 0);
    EXPECT_EQ(Bytes(m["x"]["k2"]), "w");
}

TEST(MetaHash, AllowNewKeysHasTheOppositeSense) {
    METAHASH m;
    // Here AllowNewKeys returns whether new keys were allowed before the call, 1 at first. A name
    // added while new keys are disallowed is reported but still created.
    EXPECT_EQ(m.AllowNewKeys(0), 1);
    {
        Reports reports;
        m["y"]["a"] = "1";
        EXPECT_EQ(reports.conditions, std::vector<std::string>{"this->NewKeysAllowed"});
    }
    EXPECT_EQ(m.CheckKey("y"), 1);
    EXPECT_EQ(m.AllowNewKeys(1), 0);
}

TEST(MetaHash, NumbersNameRecordsByTheirDecimalText) {
    METAHASH m;
    // A number names a record by its decimal text, so 5, 5UL and "5" reach the same record through
    // the int, unsigned long and text overloads.
    m[5]["a"] = "1";
    m[7UL]["b"] = "2";
    EXPECT_EQ(Names(m), (std::vector<std::string>{"5", "7"}));
    EXPECT_EQ(m.CheckKey(5UL), 1);
    EXPECT_EQ(m.CheckKey(6UL), 0);
    EXPECT_EQ(m.CheckKey("7"), 1);
    EXPECT_EQ(m.DeleteItem(5), 1);
    EXPECT_EQ(m.DeleteItem(7UL), 1);
    EXPECT_EQ(m.NumItems(), 0);
}

TEST(MetaHash, DeletingAMissingNameIsReportedAndStillReturnsOne) {
    METAHASH m;
    m["a"];
    Reports reports;
    // DeleteItem returns 1 even when the name is missing, with the "idx!=-1" report; "A" then
    // deletes "a" because names match in any case.
    EXPECT_EQ(m.DeleteItem("b"), 1);
    EXPECT_EQ(m.NumItems(), 1);
    EXPECT_EQ(reports.conditions, std::vector<std::string>{"idx!=-1"});
    EXPECT_EQ(m.DeleteItem("A"), 1);
    m["c"];
    m.DeleteAllItems();
    EXPECT_EQ(m.NumItems(), 0);
}

class MetaHashFile : public ScratchTest {};

TEST_F(MetaHashFile, NamesTravelAsKeyLines) {
    METAHASH m;
    m["first"]["v"] = "1";
    m["second name"]["v"] = "2=two";
    const std::string path = Path("meta.cfg");
    // Each record is saved as a section with its name on a "#Key" line, with CRLF line ends on
    // disk, and Load takes the names back from those lines.
    EXPECT_EQ(m.Save(path.c_str()), 2);
    EXPECT_EQ(Disk(path), "[#0]\r\n#Key=first\r\nv=1\r\n\r\n[#1]\r\n#Key=second name\r\nv=2\\x3dtwo\r\n\r\n");
    METAHASH back;
    EXPECT_EQ(back.Load(path.c_str()), 2);
    EXPECT_EQ(Names(back), (std::vector<std::string>{"first", "second name"}));
    EXPECT_EQ(Bytes(back["SECOND NAME"]["v"]), "2=two");
}

}  // namespace
