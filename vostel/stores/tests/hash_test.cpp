// HASH: the text form read and written byte for byte, the table operations, and the order and
// lookup rules checked against a plain linear scan and bubble sort.
#include "vostel/stores/hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <random>
#include <thread>

#include "platform/syscalls.h"
#include "vostel/os/assert.h"
#include "vostel/stores/tests/store_test_util.h"

using namespace storetest;

namespace {

// ---- reading ---------------------------------------------------------------------------------

TEST(HashText, ParsesLines) {
    // Each case gives the input text, the rows expected in table order, and the assert conditions
    // raised while parsing, in the order they fired; comparing the condition strings pins down
    // which check reported.
    struct Case {
        const char* name;
        std::string text;
        std::vector<Row> rows;             // in table order
        std::vector<std::string> reports;  // conditions, in order
    };
    // Shared empty report list for the cases that must parse without any report.
    const std::vector<std::string> none;
    const Case cases[] = {
        {"case variants are two keys", "a=1\nA=2\n", {{"a", "1"}, {"A", "2"}}, none},
        {"empty value is not null", "key=\n", {{"key", ""}}, none},
        {"line without = is reported", "key\nok=1", {{"ok", "1"}}, {"item.Find(\"=\")"}},
        {"comments", "# comment\n#\n// note\n\n#comment=1\n", {{"#comment", "1"}}, none},
        {"nothing trimmed", " k = v \nk=1\r\n", {{" k ", " v "}, {"k", "1\r"}}, none},
        {"first = splits", "k=a=b==c\n", {{"k", "a=b==c"}}, none},
        {"escapes",
         "k=\\x3d\\x7B\\n\\t\\r\\0\\z\\\\\\xff\n",
         {{"k", std::string("={\n\t\r\0\x1a\\\xff", 9)}},
         none},
        {"unknown escape keeps the character", "k=a\\qb\n", {{"k", "aqb"}}, {"FALSE"}},
        {"broken hex escape", "k=\\xZZ\n", {{"k", "xZZ"}}, {"isxdigit(xdigit[0])"}},
        {"binary value", "bin=={{AAEC/w==}}\n", {{"bin", std::string("\0\1\2\xff", 4), true}}, none},
        {"empty binary value", "bin=={{}}\n", {{"bin", "", true}}, none},
        {"half a binary marker is text", "k=={{x}\n", {{"k", "={{x}"}}, none},
        {"order ignores case, _ before letters",
         "b=2\na=1\n_=0\nB=3\nA=4\n",
         {{"_", "0"}, {"a", "1"}, {"A", "4"}, {"b", "2"}, {"B", "3"}},
         none},
        {"bracket key", "[x=1\n", {{"[x", "1"}}, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reports is created before the probe, so it also collects what the constructor's parse
        // raises; a fresh one per case keeps earlier cases' reports out.
        Reports reports;
        HashProbe h(Str(c.text));
        EXPECT_EQ(Rows(h), c.rows);
        // Ordinary lines never set the handle or the key string, so "#comment=1" stays a plain
        // row; only the header lines in the next test fill these fields.
        EXPECT_EQ(h.Handle, 0u);
        EXPECT_EQ(h.GetKeyString(), nullptr);
        EXPECT_EQ(reports.conditions, c.reports);
    }
}

TEST(HashText, HandleAndKeyStringLines) {
    // The "#Handle" and "#Key" lines fill the header fields and do not become rows; the key string
    // goes through the same escape decoding as values, so "\x3d" becomes "=".
    HashProbe h(Str("#Handle=7\n#KEY=a\\x3db\nz=1"));
    EXPECT_EQ(Rows(h), (std::vector<Row>{{"z", "1"}}));
    EXPECT_EQ(h.Handle, 7u);
    EXPECT_STREQ(h.GetKeyString(), "a=b");
    // Header names match in any case, and -1 reads as the all-ones unsigned handle. A "#Key" line
    // with nothing after it gives an empty key string, not the null that a table without the line
    // has.
    EXPECT_EQ(HashProbe(Str("#handle=-1\n")).Handle, 0xFFFFFFFFu);
    EXPECT_STREQ(HashProbe(Str("#Key=\n")).GetKeyString(), "");
}

TEST(HashText, DuplicateKeysKeepFileOrderAndTheFirstIsFound) {
    // The three keys are duplicates under the case-insensitive order, and they keep file order.
    HashProbe h(Str("k=1\nK=2\nk=3\n"));
    EXPECT_EQ(Rows(h), (std::vector<Row>{{"k", "1"}, {"K", "2"}, {"k", "3"}}));
    // Lookup ignores case and returns the first row of the equal run, so "K" finds "1". Once that
    // row is deleted, "k" finds the next one, "2".
    EXPECT_EQ(Bytes(h["K"]), "1");
    EXPECT_EQ(h.DeleteItem("k"), 1);
    EXPECT_EQ(Bytes(h["k"]), "2");
}

// ---- writing ---------------------------------------------------------------------------------

TEST(HashText, WritesLines) {
    // Each case fills an empty table and gives the exact text that AsString must produce.
    struct Case {
        const char* name;
        std::function<void(HASH&)> fill;
        std::string text;
    };
    // A zero handle and a null key string write no header line, as the empty-table and null-value
    // cases show.
    const Case cases[] = {
        {"empty table", [](HASH&) {}, ""},
        {"handle and escapes",
         [](HASH& h) {
             // Rows come out sorted, Name before Path, after the header lines. "=" in a value is
             // written as "\x3d", so the first "=" on the line still splits key from value, and a
             // backslash is doubled.
             h.SetHandle(7);
             h["Path"] = "C:\\x";
             h["Name"] = "A=B";
         },
         "#Handle=7\nName=A\\x3dB\nPath=C:\\\\x\n"},
        {"handle before key string",
         [](HASH& h) {
             // The header lines are written in a fixed order, handle first, whatever order they
             // were set in; handle 0xFFFFFFFF is written as -1.
             h.SetKeyString("rec");
             h.SetHandle(0xFFFFFFFF);
         },
         "#Handle=-1\n#Key=rec\n"},
        {"null value is written empty", [](HASH& h) { (void)h["n"]; }, "n=\n"},
        {"every escape",
         [](HASH& h) { h["v"] = Str(std::string("\0\t\n\r\x1a\\={}\x01\x7f\x80\xff a", 15)); },
         "v=\\0\\t\\n\\r\\z\\\\\\x3d\\x7b\\x7d\\x01\x7f\\x80\\xff a\n"},
        {"binary value",
         [](HASH& h) {
             // Writing through the reference fills the value held in the table. The flag set
             // afterwards makes AsString write the value in the "={{...}}" form instead of as
             // escaped text.
             STRING& v = h["bin"];
             v = Str(std::string("\0\1\2\xff", 4));
             v.SetFlag(STRINGFLAG_BINARYVALUE);
         },
         "bin=={{AAEC/w==}}\n"},
        {"key string keeps its text, escapes what would not read back",
         [](HASH& h) { h.SetKeyString("C:\\dir\nx=y \xe4"); }, "#Key=C:\\\\dir\\nx=y \xe4\n"},
        {"key string that would read as binary", [](HASH& h) { h.SetKeyString("={{AAEC}}"); },
         "#Key=\\x3d{{AAEC}}\n"},
    };
    // By the escape case, control bytes, the backslash, "=", braces and bytes from 0x80 up become
    // escapes, while 0x7f and the space stay raw. The key string escapes only what would break its
    // line or read as binary, so its "=" and high byte stay raw.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HASH h;
        c.fill(h);
        EXPECT_EQ(Bytes(h.AsString()), c.text);
        // Reading the output back and writing it again must give the same bytes, which checks that
        // every escape and the binary form read back into the same table.
        EXPECT_EQ(Bytes(HASH(h.AsString()).AsString()), c.text) << "read back and written again";
    }
}

TEST(HashText, BinaryLineWrittenBackUnchanged) {
    const std::string text = "#Handle=12\nbin=={{AAECAwQFBgc=}}\nz=plain\n";
    // A line already in binary form reads back as a flagged value, so writing it again reproduces
    // it rather than turning it into escaped text.
    EXPECT_EQ(Bytes(HASH(Str(text)).AsString()), text);
}

// Keys are written as they are; one that would break its line or the lines after it is
// reported and left out instead.
TEST(HashText, UnwritableKeysAreReportedAndLeftOut) {
    HASH h;
    // Each key carries something a key cannot hold in the line form: "=" would move the split,
    // line feed and carriage return would break the line, and so would the 0x1a byte that values
    // write as "\z".
    for (const char* key : {"a=b", "line\nbreak", "cr\r", "end\x1aoffile"}) h[key] = "x";
    h["good"] = "1";
    // The counter counts only the reports raised while it lives; made after filling, it sees only
    // those from AsString.
    halvo::AssertCounter counter;
    EXPECT_EQ(Bytes(h.AsString()), "good=1\n");
    // There is one report per unwritable key, four in all, and the writable key is still written.
    EXPECT_EQ(counter.Count(), 4);
    EXPECT_EQ(counter.Last().condition, "KeyWritable(key)");
}

TEST(HashText, EveryByteSurvivesTheRoundTrip) {
    HashProbe h;
    std::string all;
    // There is one single-byte value for each of the 256 byte values, under keys "v000" to "v255",
    // plus one value holding all of them.
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
        char key[8];
        std::snprintf(key, sizeof key, "v%03d", b);
        h[key] = Str(std::string(1, static_cast<char>(b)));
    }
    h["all"] = Str(all);
    h["empty"] = "";
    STRING& bin = h["bin"];
    bin = Str(all + all.substr(0, 100));
    bin.SetFlag(STRINGFLAG_BINARYVALUE);
    // A handle with the top bit set must come back unchanged after writing and reading.
    h.SetHandle(0x80000001);
    // With a null key string, the first pass writes no "#Key" line, and the table read back must
    // also report null.
    h.SetKeyString(nullptr);
    // A key that starts with "#" but is not a header name stays an ordinary row.
    h["#x"] = "hash sign";

    for (const bool withKeyString : {false, true}) {
        SCOPED_TRACE(withKeyString ? "with key string" : "without key string");
        // Every byte but 0 in the key string (it is set from a C text).
        if (withKeyString) h.SetKeyString(all.c_str() + 1);
        const STRING text = h.AsString();
        // Without the key string, the text is printable ASCII and line feeds only, since values
        // escape every other byte and binary data is encoded. The key string keeps high bytes raw,
        // so the check is skipped in that pass.
        if (!withKeyString) {
            for (const char c : Bytes(text)) EXPECT_TRUE(c == '\n' || (c >= 0x20 && c <= 0x7f)) << int(c);
        }
        HashProbe back(text);
        EXPECT_EQ(Rows(back), Rows(h));
        EXPECT_EQ(back.Handle, 0x80000001u);
        EXPECT_EQ(Bytes(STRING(back.GetKeyString())), withKeyString ? all.substr(1) : "");
        EXPECT_EQ(back.GetKeyString() == nullptr, !withKeyString);
        EXPECT_EQ(Bytes(back.AsString()), Bytes(text));
    }
}

// ---- order and lookup against the plain algorithms -------------------------------------------

int RefCompare(const std::string& a, const std::string& b) {
    // _stricmp: lower-case forms, up to the terminator.
    for (std::size_t i = 0;; ++i) {
        // Past the end of a string the comparison sees 0, like a terminator, so a prefix sorts
        // before its longer keys. Lower-casing puts "_" (0x5f) before every letter:
        // RefCompare("B", "_") is 'b' - '_' = 3.
        const int ca = i < a.size() ? std::tolower(static_cast<unsigned char>(a[i])) : 0;
        const int cb = i < b.size() ? std::tolower(static_cast<unsigned char>(b[i])) : 0;
        if (ca != cb || ca == 0) return ca - cb;
    }
}

// Passes from the last entry down, swapping neighbours in strictly descending order, until a
// pass makes no swap.
void RefBubbleSort(std::vector<Row>& rows) {
    // It swaps only when the left key is strictly greater, so equal keys never pass each other and
    // duplicates keep file order, as in the table.
    for (bool swapped = true; swapped;) {
        swapped = false;
        // i runs from size-1 down to 1; with zero or one row the inner loop does nothing.
        for (std::size_t i = rows.size(); i-- > 1;) {
            if (RefCompare(rows[i - 1].key, rows[i].key) > 0) {
                std::swap(rows[i - 1], rows[i]);
                swapped = true;
            }
        }
    }
}

// The scan from the front: stops at the first key not less than the one sought.
std::size_t RefScan(const std::vector<Row>& rows, const std::string& key) {
    // The result is where a new key would be inserted: the index of the first row not less than
    // key, or rows.size() when all are less. With keys "a", "b", "d" and the key "C", it returns
    // 2.
    std::size_t i = 0;
    while (i < rows.size() && RefCompare(rows[i].key, key) < 0) ++i;
    return i;
}

TEST(HashOrder, MatchesLinearScanAndBubbleSortOnRandomTables) {
    // A fixed seed gives the same tables on every run, so a failure can be reproduced.
    std::mt19937 rng(20240611);
    // Few letters, case variants and the bytes around the letters, so duplicates, case ties and
    // the "_" and "@" orderings come up often; lengths cross the eight bytes of the prefix.
    const std::string alphabet = "aAbB_@[`{z9\xe4\xc4";
    auto randomKey = [&] {
        std::string k;
        const int len = std::uniform_int_distribution<int>(0, 12)(rng);
        // About one key in three starts with an eight-byte prefix shared in two cases, so
        // comparisons have to go past it.
        const bool longPrefix = std::uniform_int_distribution<int>(0, 2)(rng) == 0;
        if (longPrefix) k = (rng() & 1) ? "SAMEPREF" : "samepref";
        for (int i = 0; i < len; ++i) k.push_back(alphabet[rng() % alphabet.size()]);
        return k;
    };
    for (int round = 0; round < 200; ++round) {
        const int n = std::uniform_int_distribution<int>(0, 60)(rng);
        std::vector<Row> fileOrder;
        std::string text;
        for (int i = 0; i < n; ++i) {
            std::string key = randomKey();
            // Keys that are empty or would start a comment line get a leading "k", so every line
            // of the text becomes one row.
            if (key.empty() || key.starts_with("//") || key == "#") key = "k" + key;
            fileOrder.push_back({key, std::to_string(i)});
            // The value is the line index, so the compared rows show which of several duplicates
            // sits where.
            text += key + "=" + std::to_string(i) + "\n";
        }
        HashProbe h(Str(text));
        std::vector<Row> expected = fileOrder;
        RefBubbleSort(expected);
        // The table must equal the stable bubble sort of the file order; the text is printed so
        // that a failing round can be replayed.
        ASSERT_EQ(Rows(h), expected) << text;

        for (int probe = 0; probe < 40; ++probe) {
            // Half the probes take a key from the table, guarded by n > 0 against a modulo by
            // zero; the rest are random and may or may not hit.
            const std::string key = probe % 2 == 0 && n > 0 ? fileOrder[rng() % n].key : randomKey();
            const std::size_t stop = RefScan(expected, key);
            // It is a hit only when the scan stops on a key equal to the probe when case is
            // ignored. KeyIndex must then give that first row of the run, and otherwise -1.
            const bool hit = stop < expected.size() && RefCompare(expected[stop].key, key) == 0;
            EXPECT_EQ(h.KeyIndex(key.c_str()), hit ? static_cast<int>(stop) : -1) << key;
            if (hit) {
                EXPECT_EQ(Bytes(h[key.c_str()]), expected[stop].value);
            } else {
                // A new key goes where the scan stopped.
                HashProbe copy(h);
                (void)copy[key.c_str()];
                // EnumKeys lists keys in table order, so the new key must sit at the scan's stop.
                // The copy leaves h unchanged for the probes that follow.
                EXPECT_EQ(Bytes(copy.EnumKeys()[static_cast<int>(stop)]), key);
            }
        }
    }
}

// Large tables take another sorting path; bubble sort is too slow there, so any stable sort
// with the same comparison serves as the reference (all stable sorts agree).
TEST(HashOrder, LargeTablesSortLikeAStableSort) {
    std::mt19937 rng(77);
    const std::string alphabet = "aAbB_@z9";
    std::vector<Row> fileOrder;
    std::string text;
    for (int i = 0; i < 20000; ++i) {
        // Shared prefixes that put the deciding bytes before, across and past the first 16.
        static const char* const prefixes[] = {"", "", "Prefix", "SamePrefixLong", "SamePrefixLongerThan16_"};
        std::string key = prefixes[rng() % 5];
        const int len = 1 + static_cast<int>(rng() % 5);
        for (int j = 0; j < len; ++j) key.push_back(alphabet[rng() % alphabet.size()]);
        fileOrder.push_back({key, std::to_string(i)});
        text += key + "=" + std::to_string(i) + "\n";
    }
    HashProbe h(Str(text));
    std::vector<Row> expected = fileOrder;
    // Any stable sort with the same comparison is a valid reference.
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Row& a, const Row& b) { return RefCompare(a.key, b.key) < 0; });
    // EXPECT_TRUE on == keeps a failure from printing all 20000 rows of both sides.
    EXPECT_TRUE(Rows(h) == expected);
    for (int probe = 0; probe < 200; ++probe) {
        const std::string& key = fileOrder[rng() % fileOrder.size()].key;
        // Every probe key is present, so KeyIndex must equal the scan's stop, the first row of the
        // equal run.
        EXPECT_EQ(h.KeyIndex(key.c_str()), static_cast<int>(RefScan(expected, key)));
    }
}

// ---- table operations ------------------------------------------------------------------------

TEST(HashTable, LockedTableReportsAndStillAdds) {
    HASH h;
    // AllowNewKeys returns the lock state from before the call: 0 at first, then 1 after locking,
    // then 0 once it has already been unlocked.
    EXPECT_EQ(h.AllowNewKeys(0), 0);
    {
        halvo::AssertCounter counter;
        // A new key in a locked table raises the "!this->LockTable" report, but the key is added
        // anyway.
        h["new"] = "1";
        EXPECT_EQ(counter.Count(), 1);
        EXPECT_EQ(counter.Last().condition, "!this->LockTable");
        h["NEW"] = "2";  // present: no report
        EXPECT_EQ(counter.Count(), 1);
    }
    // The case-insensitive match put "2" into the existing row.
    EXPECT_EQ(Bytes(h["new"]), "2");
    EXPECT_EQ(h.AllowNewKeys(1), 1);
    EXPECT_EQ(h.AllowNewKeys(1), 0);
}

TEST(HashTable, ReadOnlyLookupOfMissingKey) {
    HASH h(Str("a=1\n"));
    const HASH& c = h;
    halvo::AssertCounter counter;
    // The read-only operator does not add a missing key; it returns a null value and reports,
    // giving the key as the info.
    EXPECT_TRUE(c["missing"].IsNull());
    EXPECT_EQ(counter.Last().condition, "rcidx!=-1");
    EXPECT_EQ(counter.Last().info, "missing");
    EXPECT_EQ(Bytes(c["A"]), "1");
    // CheckKey returns 1 or 0 and matches in any case.
    EXPECT_EQ(h.CheckKey("missing"), 0);
    EXPECT_EQ(h.CheckKey("A"), 1);
    // A lookup through the writable operator adds the key with a null value.
    EXPECT_TRUE(h["added"].IsNull());
    EXPECT_EQ(h.CheckKey("added"), 1);
}

TEST(HashTable, DeleteAndRename) {
    HashProbe h(Str("a=1\nb=2\nc=3\n"));
    // The delete matches case-insensitively and returns 1. Deleting the now-missing "b", or a null
    // key, returns 0.
    EXPECT_EQ(h.DeleteItem("B"), 1);
    EXPECT_EQ(h.DeleteKey("b"), 0);
    EXPECT_EQ(h.DeleteItem(nullptr), 0);

    h.AllowNewKeys(0);
    halvo::AssertCounter counter;
    EXPECT_EQ(h.RenameItem("a", "z"), 1);  // the lock is suspended for the rename
    EXPECT_EQ(counter.Count(), 0);
    // The lock is restored once the rename is done.
    EXPECT_EQ(h.LockTable, 1);
    EXPECT_EQ(Rows(h), (std::vector<Row>{{"c", "3"}, {"z", "1"}}));
    // The row "c" keeps its spelling and takes z's value "1", and "z" is gone.
    EXPECT_EQ(h.RenameeKey("z", "C"), 1);  // onto an existing key: overwrites its value
    EXPECT_EQ(Rows(h), (std::vector<Row>{{"c", "1"}}));
    EXPECT_EQ(h.RenameItem("c", "C"), 1);  // a new case for the same key
    EXPECT_EQ(Rows(h), (std::vector<Row>{{"C", "1"}}));
    // A missing or null source name returns 0 and changes nothing.
    EXPECT_EQ(h.RenameItem("gone", "x"), 0);
    EXPECT_EQ(h.RenameItem(nullptr, "x"), 0);
}

TEST(HashTable, AppendAddsAndOverwrites) {
    HashProbe a(Str("x=1\ny=2\n")), b(Str("Y=20\nz=30\n"));
    // Append copies b's rows into a. A key already present, y against Y, takes b's value but keeps
    // a's spelling, and new keys go in sorted order.
    a.Append(b);
    EXPECT_EQ(Rows(a), (std::vector<Row>{{"x", "1"}, {"y", "20"}, {"z", "30"}}));
    // Appending a table to itself leaves it as it was.
    a.Append(a);
    EXPECT_EQ(Rows(a), (std::vector<Row>{{"x", "1"}, {"y", "20"}, {"z", "30"}}));
}

TEST(HashTable, CrossAppendOnTwoThreadsDoesNotDeadlock) {
    HASH a(Str("a=1\n")), b(Str("b=2\n"));
    // Each thread appends one table into the other, in opposite directions; the test finishes only
    // if the two never wait on each other forever.
    std::thread t([&] {
        for (int i = 0; i < 300; ++i) a.Append(b);
    });
    for (int i = 0; i < 300; ++i) b.Append(a);
    t.join();
    // Each table has received the other's key at least once.
    EXPECT_EQ(a.CheckKey("b") + b.CheckKey("a"), 2);
}

TEST(HashTable, ValueReferencesSurviveInsertions) {
    HASH h;
    // The reference must stay valid through 2000 insertions, so the table must not move existing
    // values as it grows.
    STRING& first = h["m"];
    first = "kept";
    for (int i = 0; i < 2000; ++i) h[STRING(i)] = "x";
    first.Append("!");
    EXPECT_EQ(Bytes(h["m"]), "kept!");
}

TEST(HashTable, CopiesAreDeep) {
    HASH a(Str("#Handle=3\n#Key=k\nv=1\n"));
    // The lock is set before the copy and cleared after it, so b's LockTable of 1 shows the lock
    // state was copied.
    a.AllowNewKeys(0);
    HashProbe b;
    static_cast<HASH&>(b) = a;
    a.AllowNewKeys(1);
    a["v"] = "changed";
    // Changing a after the copy leaves b's row, handle and key string as copied.
    EXPECT_EQ(Bytes(b["v"]), "1");
    EXPECT_EQ(b.Handle, 3u);
    EXPECT_STREQ(b.GetKeyString(), "k");
    EXPECT_EQ(b.LockTable, 1);
}

// ---- files -----------------------------------------------------------------------------------

class HashFile : public ScratchTest {};

TEST_F(HashFile, SaveWritesTheFixtureByteForByte) {
    HashProbe h;
    h.SetHandle(42);
    h.SetKeyString("order");
    h["Name"] = "A=B";
    h["Path"] = "C:\\Program Files\\x";
    h["Remark"] = "two\nlines\tand a ^Z: \x1a";
    h["Empty"] = "";
    STRING& logo = h["Logo"];
    logo = Str(std::string("\x89PNG\r\n\x1a\n", 8));
    logo.SetFlag(STRINGFLAG_BINARYVALUE);
    h["_first"] = "{braces}";
    const std::string path = Path("order.cfg");
    // Save returns 1 on success, and the file must match the fixture byte for byte.
    ASSERT_EQ(h.Save(path.c_str()), 1);
    EXPECT_EQ(Disk(path), Fixture("written.cfg"));

    HashProbe back;
    ASSERT_EQ(back.Load(path.c_str()), 1);
    EXPECT_EQ(Rows(back), Rows(h));
}

TEST_F(HashFile, LoadSkipsMalformedLinesAndUsesTheRest) {
    const std::string path = Path("setup.cfg");
    Put(path, Fixture("malformed.cfg"));
    HashProbe h;
    Reports reports;
    // Load still returns 1: malformed lines are reported in file order and skipped, and the other
    // lines are used.
    ASSERT_EQ(h.Load(path.c_str()), 1);
    EXPECT_EQ(reports.conditions,
              (std::vector<std::string>{"item.Find(\"=\")", "FALSE", "isxdigit(xdigit[0])"}));
    EXPECT_EQ(Rows(h), (std::vector<Row>{{"AppName", "Demo"},
                                         {"Bad", "aqb"},
                                         {"Broken", "xZZ"},
                                         {"Target", "C:\\Demo"},
                                         {"Version", "1.0 = final"}}));
    EXPECT_EQ(h.Handle, 5u);
}

TEST_F(HashFile, LoadReplacesTheTableButKeepsAKeyStringTheFileLacks) {
    const std::string path = Path("a.cfg");
    // The file ends in CRLF, yet the value read is "2", whereas text parsed in memory keeps the
    // "\r" (see the "nothing trimmed" case).
    Put(path, "b=2\r\n");
    HashProbe h(Str("#Handle=9\na=1\n"));
    h.SetKeyString("mine");
    int data = 0;
    h.SetUserData(&data);
    h.AllowNewKeys(0);
    // Load replaces the rows and resets the handle, the user data and the lock, but keeps a key
    // string the file does not set.
    ASSERT_EQ(h.Load(path.c_str()), 1);
    EXPECT_EQ(Rows(h), (std::vector<Row>{{"b", "2"}}));
    EXPECT_STREQ(h.GetKeyString(), "mine");
    EXPECT_EQ(h.Handle, 0u);
    EXPECT_EQ(h.UserData, nullptr);
    EXPECT_EQ(h.LockTable, 0);

    Put(path, "#Key=theirs\r\n");
    // A file with its own "#Key" line replaces the key string.
    ASSERT_EQ(h.Load(path.c_str()), 1);
    EXPECT_STREQ(h.GetKeyString(), "theirs");
}

TEST_F(HashFile, MissingFileLeavesTheTable) {
    HashProbe h(Str("a=1\n"));
    // A missing file or a null path returns 0 and leaves the rows; a save into a missing directory
    // returns 0.
    EXPECT_EQ(h.Load(Path("none.cfg").c_str()), 0);
    EXPECT_EQ(h.Load(nullptr), 0);
    EXPECT_EQ(Rows(h), (std::vector<Row>{{"a", "1"}}));
    EXPECT_EQ(h.Save(Path("no/such/dir.cfg").c_str()), 0);
}

TEST_F(HashFile, FullDiskDuringSaveKeepsTheOldFile) {
    const std::string path = Path("order.cfg");
    HASH h;
    h["Name"] = "old";
    ASSERT_EQ(h.Save(path.c_str()), 1);
    const std::string before = Disk(path);

    for (int i = 0; i < 5000; ++i) h[STRING(i)] = "new value";
    platform::Syscalls table = platform::RealSyscalls();
    // Every write fails with ENOSPC: the comma expression sets errno and yields -1.
    table.write = [](int, const void*, std::size_t) -> long { return errno = ENOSPC, -1; };
    {
        // The scope puts the real syscalls back at the end of the block.
        platform::ScopedSyscalls scope(table);
        EXPECT_EQ(h.Save(path.c_str()), 0);
    }
    // The old file is unchanged, and it is the only file left, so the failed save left no
    // temporary file behind.
    EXPECT_EQ(Disk(path), before);
    EXPECT_EQ(FilesInDir(), 1);
}

}  // namespace
