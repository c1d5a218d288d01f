// STRINGARRAY: splitting, matching, every sort flag on one set of items, joining, and line files
// checked byte for byte on the disk.
#include "vostel/core/stringarray.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/syscalls.h"
#include "testing/scratch_folder.h"
#include "vostel/os/assert.h"

namespace {

using Lines = std::vector<std::string>;

// Copies each item by its Length, so empty items and embedded bytes come back exactly.
Lines Items(const STRINGARRAY& a) {
    Lines v;
    for (int i = 0; i < a.NumItems(); ++i)
        v.emplace_back(a[i].Buffer, static_cast<std::size_t>(a[i].Length()));
    return v;
}

// Appends the items in order through c_str, so each item ends at its first zero byte.
STRINGARRAY Make(const Lines& lines) {
    STRINGARRAY a;
    for (const std::string& s : lines) a.AppendItem(STRING(s.c_str()));
    return a;
}

// Exposes the protected MaxItems slot count so the tests can watch the array grow.
class Slots : public STRINGARRAY {
public:
    int Count() const { return MaxItems; }
};

// 64 appends fill the first allocation exactly, and the 65th adds another 64 slots, for 128.
TEST(StringArrayTest, DefaultGrowsBy64) {
    Slots a;
    for (int i = 0; i < 64; ++i) a.AppendItem(STRING("x"));
    EXPECT_EQ(a.Count(), 64);
    a.AppendItem(STRING("65th"));
    EXPECT_EQ(a.Count(), 128);
}

TEST(StringArrayTest, SplitsAtEveryDelimiter) {
    struct Case {
        const char* text;
        const char* delims;
        Lines items;
    };
    // Every delimiter byte ends an item. Adjacent delimiters and a trailing delimiter give empty
    // items, and "" gives one empty item.
    const Case cases[] = {
        {"a,,b", ",", {"a", "", "b"}},    {"a\n", "\n", {"a", ""}}, {"", ",", {""}},
        {"a;b,c", ";,", {"a", "b", "c"}}, {",", ",", {"", ""}},     {"no delimiter", ",", {"no delimiter"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Items(STRINGARRAY(STRING(c.text), c.delims)), c.items) << c.text;

    // Splitting a null STRING yields no items and exactly one report.
    halvo::AssertCounter reports;
    STRINGARRAY none{STRING(), ","};
    EXPECT_EQ(none.NumItems(), 0);
    ASSERT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "source.NotNull()");
}

TEST(StringArrayTest, FindItemModes) {
    const STRINGARRAY a = Make({"ABC", "7", "Hello World", "abc", "-12 apples"});
    struct Case {
        const char* text;
        MATCHMODE mode;
        int index;
    };
    // EXACT, LEFT and SUBSTRING ignore case, and the first match wins, so "abc" finds "ABC" at 0.
    // An empty prefix matches item 0. NUMBER compares values: "007" matches "7", and " -12"
    // matches "-12 apples", so leading spaces and text after the number are ignored.
    const Case cases[] = {
        {"abc", MATCH_EXACT, 0},     {"ab", MATCH_EXACT, -1},      {"ab", MATCH_LEFT, 0},
        {"hello w", MATCH_LEFT, 2},  {"world", MATCH_LEFT, -1},    {"WORLD", MATCH_SUBSTRING, 2},
        {"o w", MATCH_SUBSTRING, 2}, {"xyz", MATCH_SUBSTRING, -1}, {"007", MATCH_NUMBER, 1},
        {" -12", MATCH_NUMBER, 4},   {"8", MATCH_NUMBER, -1},      {"", MATCH_LEFT, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(a.FindItem(c.text, c.mode), c.index) << c.text << " mode " << c.mode;
    EXPECT_EQ(Make({"x"}).FindItem("x", MATCH_EXACT), 0);
    // An empty array returns -1.
    EXPECT_EQ(STRINGARRAY().FindItem("x", MATCH_EXACT), -1);
}

TEST(StringArrayTest, SortFlags) {
    const Lines input = {"10", "9", "100", "B", "a", "-3"};
    // Text orders are unique; the numeric ones tie "B" and "a" (both 0), so only values are compared.
    struct Case {
        int flags;
        Lines text;
        std::vector<int> numbers;
    };
    // With flags 0 the order is by bytes, so 'B' (0x42) comes before 'a' (0x61) and "-3" comes
    // first. 0x10 folds case and puts "a" first, and 0x08 reverses either order. 0x01 sorts by
    // value, and adding 0x10 then changes nothing.
    const Case cases[] = {
        {0x00, {"-3", "10", "100", "9", "B", "a"}, {}},
        {0x08, {"a", "B", "9", "100", "10", "-3"}, {}},
        {0x10, {"-3", "10", "100", "9", "a", "B"}, {}},
        {0x18, {"B", "a", "9", "100", "10", "-3"}, {}},
        {0x01, {}, {-3, 0, 0, 9, 10, 100}},
        {0x09, {}, {100, 10, 9, 0, 0, -3}},
        {0x11, {}, {-3, 0, 0, 9, 10, 100}},  // numeric wins over case
        {0x19, {}, {100, 10, 9, 0, 0, -3}},
    };
    for (const Case& c : cases) {
        STRINGARRAY a = Make(input);
        a.Sort(c.flags);
        if (c.numbers.empty()) {
            EXPECT_EQ(Items(a), c.text) << "flags " << c.flags;
        } else {
            std::vector<int> values;
            for (const std::string& s : Items(a)) values.push_back(std::atoi(s.c_str()));
            EXPECT_EQ(values, c.numbers) << "flags " << c.flags;
        }
    }
    // Beyond int, values stop at the limits rather than wrap around.
    STRINGARRAY big = Make({"99999999999", "1", "-99999999999"});
    big.Sort(0x01);
    EXPECT_EQ(Items(big), (Lines{"-99999999999", "1", "99999999999"}));
}

TEST(StringArrayTest, AsString) {
    // Joining puts "\n" between items, but the result loses trailing line feeds. So {"a", "", ""}
    // and {"a\n"} both give "a", while an inner empty item still leaves "\n\n". An empty array
    // gives "".
    EXPECT_EQ(std::string(Make({"a", "", ""}).AsString().CStr()), "a");
    EXPECT_EQ(std::string(Make({"a", "", "b"}).AsString().CStr()), "a\n\nb");
    EXPECT_EQ(std::string(Make({"a\n"}).AsString().CStr()), "a");
    EXPECT_EQ(std::string(STRINGARRAY().AsString().CStr()), "");
}

// Path, Put and Slurp come from the ScratchDirTest fixture's folder.
class StringArrayFileTest : public ScratchDirTest {};

TEST_F(StringArrayFileTest, SaveWritesTextModeLines) {
    struct Case {
        Lines items;
        int quote;
        std::string disk;
        int result;
    };
    // Save ends each item with "\r\n" and returns the item count. An empty array writes an empty
    // file and returns 1. Quote 1 writes a line feed as "\n" and a backslash as "\\", and a path
    // that cannot be opened returns 0.
    const Case cases[] = {
        {{"a", "b"}, 0, "a\r\nb\r\n", 2},
        {{"", "x", ""}, 0, "\r\nx\r\n\r\n", 3},
        {{}, 0, "", 1},
        {{"line\nbreak", "back\\slash", "plain"}, 1, "line\\nbreak\r\nback\\\\slash\r\nplain\r\n", 3},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Make(c.items).Save(Path("out.txt").c_str(), c.quote), c.result);
        EXPECT_EQ(Slurp(Path("out.txt")), c.disk);
    }
    EXPECT_EQ(Make({"a"}).Save(Path("no/such/dir/out.txt").c_str(), 0), 0);
}

TEST_F(StringArrayFileTest, SaveOnAFullDiskFails) {
    // Only the write hook fails, with ENOSPC, and only while scope lives.
    platform::Syscalls full = platform::RealSyscalls();
    full.write = [](int, const void*, std::size_t) -> long {
        errno = ENOSPC;
        return -1;
    };
    platform::ScopedSyscalls scope(full);
    EXPECT_EQ(Make({"a", "b"}).Save(Path("full.txt").c_str(), 0), 0);
    // An empty array never calls write, so Save still returns 1.
    EXPECT_EQ(STRINGARRAY().Save(Path("full.txt").c_str(), 0), 1);  // nothing to write, nothing lost
}

TEST_F(StringArrayFileTest, QuotedRoundTrip) {
    // With quoting, CR, LF, tab, backslash, an empty item and high bytes all survive Save followed
    // by Load.
    const Lines items = {"line\nbreak", "cr\r\nlf", "tab\tand\\", "", "\x80\x01 bytes", "last"};
    ASSERT_EQ(Make(items).Save(Path("q.txt").c_str(), 1), 6);
    STRINGARRAY back;
    EXPECT_EQ(back.Load(Path("q.txt").c_str(), 1), 6);
    EXPECT_EQ(Items(back), items);
}

TEST_F(StringArrayFileTest, LoadLines) {
    const std::string longLine(100000, 'L');  // beyond one read piece
    struct Case {
        std::string disk;
        Lines items;
    };
    // Load ends lines at "\r\n" or "\n" and returns the number of lines. It keeps a line longer
    // than one read piece whole, and joins a CR LF split across blocks.
    const Case cases[] = {
        {"x\r\ny\r\nlast", {"x", "y", "last"}},  // a last line without a line feed counts
        {"x\n\n", {"x", ""}},                    // an empty line counts, an empty last line not
        {"", {}},
        {"a\rb\r\n", {"a\rb"}},                   // a lone CR stays
        {"before\r\n\032after\r\n", {"before"}},  // 0x1A ends a text file
        {"s\r\n" + longLine + "\r\ne", {"s", longLine, "e"}},
        {std::string(65535, 'L') + "\r\nz", {std::string(65535, 'L'), "z"}},  // CR LF across a read block
        {"a\r", {"a\r"}},  // a CR without LF is no line break
    };
    for (const Case& c : cases) {
        Put(Path("in.txt"), c.disk);
        STRINGARRAY a;
        EXPECT_EQ(a.Load(Path("in.txt").c_str(), 0), static_cast<int>(c.items.size()));
        EXPECT_EQ(Items(a), c.items) << c.disk.substr(0, 20);
    }
    // A missing file gives 0.
    STRINGARRAY none;
    EXPECT_EQ(none.Load(Path("missing.txt").c_str(), 0), 0);
}

// Each Load puts the new lines in front of the existing items, so the second load lands before the
// first.
TEST_F(StringArrayFileTest, LoadInsertsBeforeExistingItems) {
    Put(Path("in.txt"), "one\r\ntwo\r\n");
    STRINGARRAY a = Make({"old1", "old2"});
    EXPECT_EQ(a.Load(Path("in.txt").c_str(), 0), 2);
    EXPECT_EQ(Items(a), (Lines{"one", "two", "old1", "old2"}));
    EXPECT_EQ(a.Load(Path("in.txt").c_str(), 0), 2);
    EXPECT_EQ(Items(a), (Lines{"one", "two", "one", "two", "old1", "old2"}));
}

}  // namespace
