// STRING and WSTRING: null versus empty, comparisons, editing, searching, tokens, numbers,
// Format, UTF-8 decoding and 16-bit text.
#include "vostel/core/string.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "vostel/core/tests/strings_support.h"
#include "vostel/os/assert.h"

namespace {

// Passes the std::string's size along with its bytes, so embedded zero bytes reach STRING; the
// zero-byte cases below depend on that.
STRING Str(const std::string& s) {
    return STRING(BINARY(s.data(), static_cast<int>(s.size())));
}

// A null STRING has no buffer and an empty one has a zero-length buffer; the two never compare
// equal. CStr shows a null value as "<NULL>". Assigning a null pointer makes a string null again.
// UnNull turns null into non-null. SetDefault replaces only a null value, so an empty string keeps
// "".
TEST(StringTest, NullAndEmptyAreDifferent) {
    EXPECT_TRUE(STRING().IsNull());
    EXPECT_TRUE(STRING(static_cast<const char*>(nullptr)).IsNull());
    EXPECT_TRUE(STRING("").NotNull());
    EXPECT_FALSE(STRING() == STRING(""));
    EXPECT_TRUE(STRING() == STRING());
    EXPECT_TRUE(STRING() != "");
    EXPECT_TRUE(STRING() == static_cast<const char*>(nullptr));
    EXPECT_STREQ(STRING().CStr(), "<NULL>");
    STRING s("x");
    s = static_cast<const char*>(nullptr);
    EXPECT_TRUE(s.IsNull());
    EXPECT_TRUE(STRING().UnNull().NotNull());
    EXPECT_EQ(Bytes(STRING().SetDefault("dflt")), "dflt");
    EXPECT_EQ(Bytes(STRING("").SetDefault("dflt")), "");
}

// Each case gives only the expected equality and less-than, and all six operators are checked
// against those two flags.
TEST(StringTest, ComparisonsIgnoreCase) {
    struct Case {
        STRING a;
        const char* b;
        bool eq, lt;
    };
    // The "[" case fixes the folding direction: '[' is 0x5B, after 'A' (0x41) but before 'a'
    // (0x61), so "[" < "a" holds only if letters are folded to lower case before comparing.
    const Case cases[] = {
        {"Abc", "aBC", true, false},   {"a", "B", false, true},      {"b", "A", false, false},
        {"ab", "abc", false, true},    {STRING(), "a", false, true},  // "<NULL>" sorts before letters
        {"[", "a", false, true},        // '[' sits between the upper and lower case letters
        {"\xc4", "\xe4", false, true},  // only ASCII letters fold
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.eq) << c.a.CStr() << " " << c.b;
        // Comparing against a STRING as well as a const char* makes both operator== overloads
        // agree on every case.
        EXPECT_EQ(c.a == STRING(c.b), c.eq) << c.a.CStr() << " " << c.b;
        EXPECT_EQ(c.a < c.b, c.lt) << c.a.CStr() << " " << c.b;
        EXPECT_EQ(c.a >= c.b, !c.lt) << c.a.CStr() << " " << c.b;
        EXPECT_EQ(c.a <= c.b, c.lt || c.eq) << c.a.CStr() << " " << c.b;
        EXPECT_EQ(c.a > c.b, !c.lt && !c.eq) << c.a.CStr() << " " << c.b;
    }
    // Through BINARY references the comparison is by bytes.
    const STRING x("abc"), y("ABC");
    // The casts select BINARY's operator== instead of STRING's, which is why the case difference
    // counts here.
    EXPECT_FALSE(static_cast<const BINARY&>(x) == static_cast<const BINARY&>(y));
}

// Integer constructors cover each width up to the extremes. The double constructor takes a
// precision, where -1 drops trailing zeros: 3.0 gives "3" and 1.00004 gives "1". A fixed precision
// of 2 pads 2.5 to "2.50". Precision 0 gives "2" for 2.5, so halves are not rounded up. 1e20 is
// written out in full digits, with no exponent.
TEST(StringTest, Numbers) {
    struct Case {
        STRING s;
        const char* want;
    };
    const Case cases[] = {
        {STRING(0), "0"},
        {STRING(INT_MIN), "-2147483648"},
        {STRING(-5L), "-5"},
        {STRING(ULONG_MAX), "18446744073709551615"},
        {STRING(LLONG_MIN), "-9223372036854775808"},
        {STRING(ULLONG_MAX), "18446744073709551615"},
        {STRING(2.5, -1), "2.5"},
        {STRING(3.0, -1), "3"},
        {STRING(0.0, -1), "0"},
        {STRING(-1.25, -1), "-1.25"},
        {STRING(1.00004, -1), "1"},
        {STRING(10.0, -1), "10"},
        {STRING(2.5, 2), "2.50"},
        {STRING(2.5, 0), "2"},
        {STRING(1e20, -1), "100000000000000000000"},
    };
    for (const Case& c : cases) EXPECT_EQ(Bytes(c.s), c.want);
    // Converting to int parses the digits, and a null string converts to 0.
    EXPECT_EQ(static_cast<int>(STRING("12")), 12);
    EXPECT_EQ(static_cast<int>(STRING()), 0);
}

TEST(StringTest, AppendInsertConcat) {
    STRING s;
    // Append and << return the string, so they chain. Append("cdef", 2) takes only the first two
    // bytes.
    s.Append("ab").Append("cdef", 2).Append('!') << "?";
    EXPECT_EQ(Bytes(s), "abcd!?");
    s << Str(std::string("x\0y", 3));  // up to the first zero byte
    EXPECT_EQ(Bytes(s), "abcd!?x");
    // Appending a null pointer to a null string yields the text "<NULL>", even when a length is
    // given.
    EXPECT_EQ(Bytes(STRING().Append(nullptr)), "<NULL>");
    EXPECT_EQ(Bytes(STRING().Append(nullptr, 100)), "<NULL>");

    struct Case {
        const char* text;
        int pos;
        const char* want;
    };
    // A position equal to the length appends ("XY" at 3 gives "abcXY"). A position past the end,
    // or a negative one, leaves the text unchanged.
    const Case cases[] = {
        {"X", 0, "Xabc"}, {"X", 1, "aXbc"}, {"XY", 3, "abcXY"}, {"X", 4, "abc"}, {"X", -1, "abc"}};
    for (const Case& c : cases) {
        STRING t("abc");
        EXPECT_EQ(Bytes(t.Insert(c.text, c.pos)), c.want) << c.pos;
    }
    // AssertCounter records the reports raised while it lives. Inserting the string's own buffer
    // raises one report, yet the insert still happens: "a" + "abc" + "bc" gives "aabcbc".
    halvo::AssertCounter reports;
    STRING own("abc");
    own.Insert(own.Buffer, 1);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "text!=this->Buffer");
    EXPECT_EQ(Bytes(own), "aabcbc");

    // With ||, a null operand on the left adds nothing, while a null STRING on the right adds its
    // "<NULL>" text. null || "" is still non-null.
    EXPECT_EQ(Bytes(STRING("a") || STRING("b")), "ab");
    EXPECT_EQ(Bytes(STRING() || "b"), "b");
    EXPECT_EQ(Bytes(STRING("a") || STRING()), "a<NULL>");
    EXPECT_EQ(Bytes("x" || STRING("y")), "xy");
    EXPECT_EQ(Bytes(static_cast<const char*>(nullptr) || STRING("y")), "y");
    EXPECT_TRUE((STRING() || "").NotNull());
}

TEST(StringTest, Replace) {
    struct Case {
        const char* text;
        const char* from;
        const char* to;
        int caseSensitive;
        const char* want;
    };
    // The inserted text is not searched again, so "aaa" turns into six a's rather than looping. An
    // empty search text changes nothing. caseSensitive 0 matches "A" and "a" alike.
    const Case cases[] = {
        {"aaa", "a", "aa", 1, "aaaaaa"},  // inserted text is never searched again
        {"aAa", "A", "b", 0, "bbb"},
        {"aAa", "A", "b", 1, "aba"},
        {"abc", "abc", "abc", 1, "abc"},
        {"abc", "", "x", 1, "abc"},
        {"abcabc", "bc", "", 1, "aa"},
        {"Hello hello", "HELLO", "x", 0, "x x"},
        {"path\\to\\file", "\\", "/", 1, "path/to/file"},
        {"none", "zz", "y", 1, "none"},
    };
    for (const Case& c : cases) {
        STRING s(c.text);
        EXPECT_EQ(Bytes(s.Replace(c.from, c.to, c.caseSensitive)), c.want) << c.text;
    }
    STRING zero = Str(std::string("a\0a", 3));
    // Replacing stops at the zero byte, so only the first "a" becomes "bb". The bytes after the
    // zero are kept, for a length of 4.
    EXPECT_EQ(Bytes(zero.Replace("a", "bb", 1)), std::string("bb\0a", 4));  // text ends at the zero byte
    // iReplace is the case-insensitive form, so "x" matches "X".
    EXPECT_EQ(Bytes(STRING("aXa").iReplace("x", "--")), "a--a");
    STRING null;
    // Replace on a null string leaves it null.
    EXPECT_TRUE(null.Replace("a", "b", 1).IsNull());
}

TEST(StringTest, TrimChopCase) {
    struct Case {
        const char* text;
        char how;
        const char* set;
        const char* want;
    };
    // The side letter is accepted in upper or lower case (b, B, L, r, R). The set lists every byte
    // to strip. An empty set strips nothing, and a set that covers all the text leaves "".
    const Case cases[] = {
        {"  x  ", 'b', " ", "x"},      {"  x  ", 'L', " ", "x  "}, {"  x  ", 'r', " ", "  x"},
        {"\r\n\r\n", 'R', "\r\n", ""}, {"-+x+-", 'B', "+-", "x"},  {"  x  ", 'B', "", "  x  "},
    };
    for (const Case& c : cases) {
        STRING s(c.text);
        EXPECT_EQ(Bytes(s.Trim(c.how, c.set)), c.want) << c.text << " " << c.how;
    }
    {
        // An unknown side letter leaves the text untouched and raises exactly one report.
        halvo::AssertCounter reports;
        STRING s("  x  ");
        EXPECT_EQ(Bytes(s.Trim('Q', " ")), "  x  ");
        EXPECT_EQ(reports.Count(), 1);
        EXPECT_EQ(reports.Last().condition, "how=='L' || how=='R' || how=='B'");
    }
    // TrimCrLf drops the trailing "\r\n". Chop and ChopLeft remove one matching end byte and
    // return 1, or return 0 and change nothing. That takes "line" through "lin" to "in". Empty and
    // null strings return 0.
    STRING s("line\r\n");
    EXPECT_EQ(Bytes(s.TrimCrLf()), "line");
    EXPECT_EQ(s.Chop('e'), 1);
    EXPECT_EQ(s.Chop('e'), 0);
    EXPECT_EQ(s.ChopLeft('l'), 1);
    EXPECT_EQ(Bytes(s), "in");
    EXPECT_EQ(STRING("").ChopLeft('x'), 0);
    EXPECT_EQ(STRING().Chop('x'), 0);
    // Trim keeps a null string null.
    EXPECT_TRUE(STRING().Trim('B', " ").IsNull());
    STRING r("a,b;c,");
    // RemoveChars deletes every occurrence of each listed byte, not just a sequence.
    EXPECT_EQ(Bytes(r.RemoveChars(",;")), "abc");

    // Only ASCII letters change case. The bytes 0xC4 and 0xE4, spaces and digits pass through, and
    // a null string stays null.
    STRING mixed("MiXeD \xc4\xe4 1");
    EXPECT_EQ(Bytes(STRING(mixed).ToLower()), "mixed \xc4\xe4 1");
    EXPECT_EQ(Bytes(STRING(mixed).ToUpper()), "MIXED \xc4\xe4 1");
    EXPECT_TRUE(STRING().ToLower().IsNull());
}

TEST(StringTest, Searching) {
    const STRING s("Hello World, hello");
    // Pos returns the byte offset of the first match at or after the start. Starting at 3 skips
    // "Hello" and finds "hello"'s "llo" at 15. A start past the end gives -1, and a negative start
    // is treated as 0.
    EXPECT_EQ(s.Pos("llo"), 2);
    EXPECT_EQ(s.Pos("llo", 3), 15);
    EXPECT_EQ(s.Pos("llo", 100), -1);
    EXPECT_EQ(s.Pos("xyz"), -1);
    EXPECT_EQ(s.Pos("H", -5), 0);
    EXPECT_EQ(s.Pos(','), 11);
    // iPos ignores case. Starting at 1 it skips the "Hello" at 0 and finds the lower-case one at
    // 13.
    EXPECT_EQ(s.iPos("HELLO", 1), 13);
    EXPECT_EQ(s.iPos("world"), 6);
    // An empty needle is not found, even in an empty string.
    EXPECT_EQ(STRING("").Pos(""), -1);
    // Find reports the offset through the pointer and overwrites it with -1 on a miss, so the old
    // 99 does not survive.
    int pos = 99;
    EXPECT_TRUE(s.Find("World", &pos));
    EXPECT_EQ(pos, 6);
    EXPECT_FALSE(s.Find("world", &pos));
    EXPECT_EQ(pos, -1);
    EXPECT_TRUE(s.iFind("world", &pos));
    EXPECT_EQ(pos, 6);
    EXPECT_TRUE(s.Find('W', &pos));
    EXPECT_EQ(pos, 6);
    // FindLeft tests for a prefix, with iFindLeft ignoring case. On a null string it fails even
    // for an empty prefix.
    EXPECT_TRUE(s.FindLeft("Hell"));
    EXPECT_FALSE(s.FindLeft("hell"));
    EXPECT_TRUE(s.iFindLeft("hELL"));
    EXPECT_FALSE(STRING().FindLeft(""));
    EXPECT_EQ(STRING().Pos("N"), -1);

    EXPECT_EQ(Bytes(s.Left(5)), "Hello");
    EXPECT_EQ(Bytes(s.Right(5)), "hello");
    // Substr takes either a count or a set of stop bytes. From 6, it stops before ','. From 13
    // there is no ',', so it runs to the end. A start past the end still gives a non-null result.
    EXPECT_EQ(Bytes(s.Substr(6, 5)), "World");
    EXPECT_EQ(Bytes(s.Substr(6, ",")), "World");
    EXPECT_EQ(Bytes(s.Substr(13, ",")), "hello");
    EXPECT_TRUE(s.Substr(50, ",").NotNull());
}

// STRING's operator[] accepts an index equal to the length and returns the terminating zero.
// Out-of-range indexes raise a report carrying the index, length and text. Writes through them
// never reach the text, and indexing a null string reports too, for three reports in all.
TEST(StringTest, IndexAllowsTheTerminator) {
    STRING s("ab");
    EXPECT_EQ(s[2], 0);
    s[0] = 'X';
    EXPECT_EQ(Bytes(s), "Xb");
    halvo::AssertCounter reports;
    EXPECT_EQ(s[3], 0);
    EXPECT_EQ(reports.Last().condition, "i>=0 && i<=this->StrLen");
    EXPECT_EQ(reports.Last().info, "i= 3, len= 2, buf= Xb");
    s[-1] = 'Q';
    EXPECT_EQ(Bytes(s), "Xb");
    STRING null;
    EXPECT_EQ(null[0], 0);
    EXPECT_EQ(reports.Count(), 3);
}

TEST(StringTest, FormatKeepsWithinItsArea) {
    STRING s("old");
    // Format replaces the old text and returns the bytes written. FormatAppend adds to the end and
    // returns only the added bytes. "[7-x+y]" is 7 bytes.
    EXPECT_EQ(s.Format("%d-%s", 7, "x"), 3);
    EXPECT_EQ(Bytes(s), "7-x");
    EXPECT_EQ(s.FormatAppend("+%c", 'y'), 2);
    EXPECT_EQ(Bytes(s), "7-x+y");
    // Formatting from its own text is safe: the area is separate.
    EXPECT_EQ(s.Format("[%s]", s.CStr()), 7);
    EXPECT_EQ(Bytes(s), "[7-x+y]");

    struct Case {
        bool append;
        std::size_t length;
        int want;
        int reports;
    };
    // The boundaries follow from "rc<sizeof(buf)-1". Format writes 2046 bytes silently but cuts at
    // 2047 and reports from 2047 on, which means a 2048-byte area. FormatAppend has a 4096-byte
    // area (limit 4095), and the original "ab" stays in front, hence want + 2.
    const Case cases[] = {
        {false, 2046, 2046, 0}, {false, 2047, 2047, 1}, {false, 5000, 2047, 1},
        {true, 4094, 4094, 0},  {true, 4095, 4095, 1},  {true, 100000, 4095, 1},
    };
    for (const Case& c : cases) {
        halvo::AssertCounter reports;
        const std::string long_(c.length, 'x');
        STRING t("ab");
        const int n = c.append ? t.FormatAppend("%s", long_.c_str()) : t.Format("%s", long_.c_str());
        EXPECT_EQ(n, c.want) << c.length;
        EXPECT_EQ(t.Length(), c.append ? c.want + 2 : c.want) << c.length;
        EXPECT_EQ(reports.Count(), c.reports) << c.length;
        if (c.reports > 0) {
            EXPECT_EQ(reports.Last().condition, "rc<sizeof(buf)-1");
        }
    }
}

TEST(StringTest, CopyToBufAndRepeat) {
    struct Case {
        const char* text;
        int size;
        int rc;
        const char* copied;
    };
    // The size covers the terminator. At most size-1 bytes are copied and their count returned, so
    // "hello" into 4 bytes gives "hel" and 3. buf[size] staying '#' shows nothing is written past
    // the area.
    const Case cases[] = {{"hello", 4, 3, "hel"},
                          {"hello", 6, 5, "hello"},
                          {"hello", 5, 4, "hell"},
                          {"", 1, 0, ""},
                          {"hi", 1, 0, ""}};
    for (const Case& c : cases) {
        char buf[8];
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(STRING(c.text).CopyToBuf(buf, c.size), c.rc);
        EXPECT_STREQ(buf, c.copied);
        EXPECT_EQ(buf[c.size], '#');  // never past the area
    }
    char untouched = '#';
    // Size 0 writes nothing at all, not even a terminator.
    EXPECT_EQ(STRING("x").CopyToBuf(&untouched, 0), 0);
    EXPECT_EQ(untouched, '#');

    // Repeat with n yields n copies, and 0 or a negative count yields a single copy. 3 * INT_MAX
    // bytes cannot fit in int, so the result is null with a report.
    EXPECT_EQ(Bytes(STRING::Repeat("ab", 3)), "ababab");
    EXPECT_EQ(Bytes(STRING::Repeat("ab", 0)), "ab");
    EXPECT_EQ(Bytes(STRING::Repeat("ab", -4)), "ab");
    halvo::AssertCounter reports;
    EXPECT_TRUE(STRING::Repeat("abc", INT_MAX).IsNull());
    EXPECT_EQ(reports.Last().condition, "size<=INT_MAX");
}

TEST(StringTokenTest, Token) {
    struct Case {
        const char* text;
        int n;
        const char* delims;
        int flags;
        const char* want;  // null for a null token
    };
    // Every byte in the delimiter set splits, and adjacent delimiters make empty tokens. "x,,y"
    // has tokens 0 to 2, so 3 is null unless TOKEN_NONNULL turns it into "". Flag 1 returns the
    // rest of the text from token n on. "" holds one empty token. Splitting on "\n" alone leaves
    // the '\r'.
    const Case cases[] = {
        {"x,,y", 0, ",", 0, "x"},
        {"x,,y", 1, ",", 0, ""},
        {"x,,y", 2, ",", 0, "y"},
        {"x,,y", 3, ",", 0, nullptr},
        {"x,,y", 3, ",", STRING::TOKEN_NONNULL, ""},
        {"a b c", 1, " ", 1, "b c"},
        {"a,", 1, ",", 0, ""},
        {"a;b,c", 2, ";,", 0, "c"},
        {"", 0, ",", 0, ""},
        {"", 1, ",", 0, nullptr},
        {"line1\r\nline2", 0, "\n", 0, "line1\r"},
    };
    for (const Case& c : cases) {
        const STRING t = STRING(c.text).Token(c.n, c.delims, c.flags);
        if (c.want == nullptr) {
            EXPECT_TRUE(t.IsNull()) << c.text << " " << c.n;
        } else {
            EXPECT_TRUE(t.NotNull()) << c.text << " " << c.n;
            EXPECT_EQ(Bytes(t), c.want) << c.text << " " << c.n;
        }
    }
    EXPECT_EQ(Bytes(STRING("a  b").Word(1)), "");
    EXPECT_EQ(Bytes(STRING("a\tb").Tab(1)), "b");
    EXPECT_EQ(Bytes(STRING("a\nb\nc").Line(1, 1)), "b\nc");

    // The count is the number of delimiters plus one. A trailing delimiter therefore adds an empty
    // token, and both "" and null count 1.
    EXPECT_EQ(STRING("x,,y").NumTokens(","), 3);
    EXPECT_EQ(STRING("").NumTokens(","), 1);
    EXPECT_EQ(STRING("a,b,").NumTokens(","), 3);
    EXPECT_EQ(STRING().NumTokens(","), 1);

    // FindToken compares whole tokens without case. A prefix, or text spanning a delimiter, does
    // not match, and "" matches an empty token.
    EXPECT_EQ(STRING("red,Green,blue").FindToken("GREEN", ","), 1);
    EXPECT_EQ(STRING("red,,blue").FindToken("", ","), 1);
    EXPECT_EQ(STRING("red,green").FindToken("gre", ","), -1);
    EXPECT_EQ(STRING("red,green").FindToken("red,green", ","), -1);
}

TEST(StringTokenTest, Editing) {
    struct Case {
        const char* text;
        char op;  // R(eplace), I(nsert), D(elete)
        int n;
        const char* want;
    };
    // ReplaceToken and InsertToken past the last token pad with empty tokens ("a" with token 3
    // replaced gives "a,,,X"). Inserting at the token count appends. DeleteToken removes the token
    // with one delimiter, and does nothing when the index is out of range.
    const Case cases[] = {
        {"a,b,c", 'R', 1, "a,X,c"},
        {"a,b,c", 'R', 0, "X,b,c"},
        {"a,b,c", 'R', 2, "a,b,X"},
        {"a", 'R', 3, "a,,,X"},
        {"", 'R', 0, "X"},
        {"a,b,c", 'I', 1, "a,X,b,c"},
        {"a,b,c", 'I', 0, "X,a,b,c"},
        {"a,b,c", 'I', 3, "a,b,c,X"},
        {"a", 'I', 2, "a,,X"},
        {"a,b,c", 'D', 1, "a,c"},
        {"a,b,c", 'D', 0, "b,c"},
        {"a,b,c", 'D', 2, "a,b"},
        {"a", 'D', 0, ""},
        {"a,b", 'D', 5, "a,b"},
        {"a,,b", 'D', 1, "a,b"},
    };
    for (const Case& c : cases) {
        STRING s(c.text);
        switch (c.op) {
            case 'R':
                s.ReplaceToken(c.n, ",", "X");
                break;
            case 'I':
                s.InsertToken(c.n, ",", "X");
                break;
            default:
                s.DeleteToken(c.n, ",");
                break;
        }
        EXPECT_EQ(Bytes(s), c.want) << c.text << " " << c.op << c.n;
    }
    // The delimiter must be exactly one byte. Each call with ",;", "" or ",," raises a report and
    // leaves "a,b" unchanged.
    halvo::AssertCounter reports;
    STRING s("a,b");
    s.ReplaceToken(0, ",;", "X");
    s.InsertToken(0, "", "X");
    s.DeleteToken(0, ",,");
    EXPECT_EQ(reports.Count(), 3);
    EXPECT_EQ(reports.Last().condition, "strlen(delim)==1");
    EXPECT_EQ(Bytes(s), "a,b");
}

TEST(StringTest, UtfDecode) {
    struct Case {
        std::string in, out;
        int reports;
        const char* last;
    };
    // Each 2- or 3-byte sequence becomes one byte, the low 8 bits of its code point (U+00E4 gives
    // 0xE4). A bad lead byte is dropped with a report while the byte after it is kept, and a stray
    // continuation byte is dropped. A 4-byte sequence is not decoded: all 4 bytes report and
    // vanish.
    const Case cases[] = {
        {"plain", "plain", 0, nullptr},
        {"\xc3\xa4", "\xe4", 0, nullptr},
        {"a\xc3\x84z", "a\xc4z", 0, nullptr},
        {"\xe2\x82\xac", "\xac", 0, nullptr},  // U+20AC keeps its low byte
        {"\xc3", "", 1, "count<=this->StrLen"},
        {"\xe2\x82", "", 2, "FALSE"},  // lead skipped, then the stray continuation byte
        {"\xc3"
         "A",
         "A", 1, "!((char2 & 0xC0) != 0x80)"},
        {"\xe2"
         "A\x82",
         "A", 2, "FALSE"},
        {"\x80x", "x", 1, "FALSE"},
        {"\xf0\x9f\x98\x80", "", 4, "FALSE"},
    };
    for (const Case& c : cases) {
        halvo::AssertCounter reports;
        EXPECT_EQ(Bytes(Str(c.in).UtfDecode()), c.out) << c.in;
        EXPECT_EQ(reports.Count(), c.reports) << c.in;
        // The report text is compared only when the case expects reports and one arrived.
        if (c.last != nullptr && reports.Count() > 0) {
            EXPECT_EQ(reports.Last().condition, c.last) << c.in;
        }
    }
}

TEST(WideStringTest, ConversionsBothWays) {
    // Each byte becomes one 16-bit unit, so 2 units take 4 bytes of StrLen. A zero unit follows
    // them.
    const WSTRING w("A\xe4", -1);
    EXPECT_EQ(w.Length(), 2);
    EXPECT_EQ(w.StrLen, 4);
    EXPECT_EQ(w.Units()[0], u'A');
    EXPECT_EQ(w.Units()[1], 0xE4);
    EXPECT_EQ(w.Units()[2], 0);
    EXPECT_EQ(Bytes(STRING(w)), "A\xe4");

    const unsigned short units[] = {u'h', 0x263A, u'i', 0};
    // Narrowing keeps only the low byte of each unit, so 0x263A gives 0x3A. A count of 2 stops
    // after two units.
    EXPECT_EQ(Bytes(STRING(units)), "h\x3ai");  // the high byte is lost
    EXPECT_EQ(Bytes(STRING(units, 2)), "h\x3a");
    EXPECT_TRUE(STRING(static_cast<const unsigned short*>(nullptr)).IsNull());
    STRING flagged("old");
    // FromWideChar replaces the text but keeps flag bit 8.
    flagged.SetFlag(8);
    EXPECT_EQ(Bytes(flagged.FromWideChar(units)), "h\x3ai");
    EXPECT_EQ(flagged.CheckFlag(8), 1);  // the owner's bits stay
    // A count of -1 stops at the zero unit (3 here). A null pointer or a null STRING gives a null
    // WSTRING. WSTRING("abc", 2) widens only two bytes.
    EXPECT_EQ(WSTRING(units, -1).Length(), 3);
    EXPECT_EQ(WSTRING(units, 1).Length(), 1);
    EXPECT_TRUE(WSTRING(static_cast<const unsigned short*>(nullptr), 3).IsNull());
    EXPECT_TRUE(WSTRING(STRING()).IsNull());
    EXPECT_EQ(WSTRING("abc", 2).Length(), 2);

    WSTRING a;
    a = STRING("xy");
    EXPECT_EQ(a.Length(), 2);
    // Appending one unit from the array, then 0x1234, gives 4 units. Narrowing back turns 0x1234
    // into 0x34.
    a.Append(units, 1);
    a.Append(static_cast<unsigned short>(0x1234));
    EXPECT_EQ(a.Length(), 4);
    EXPECT_EQ(a[3], 0x1234);
    EXPECT_EQ(a.Units()[4], 0);
    EXPECT_EQ(Bytes(STRING(a)), "xyh\x34");
    a.FromChar(a.Text(), 1);  // its own bytes: the first byte, 'x'
    EXPECT_EQ(a.Length(), 1);
    EXPECT_EQ(a[0], u'x');
    // UnNull on a null WSTRING gives an empty buffer whose first unit is the zero terminator.
    EXPECT_TRUE(WSTRING().UnNull().NotNull());
    EXPECT_EQ(WSTRING().UnNull().Units()[0], 0);

    halvo::AssertCounter reports;
    // Unlike STRING's, WSTRING's operator[] rejects an index equal to the length. A write through
    // -1 goes elsewhere, so a[0] is still 'x' after the two reports.
    EXPECT_EQ(a[1], 0);
    a[-1] = 7;
    EXPECT_EQ(reports.Count(), 2);
    EXPECT_EQ(reports.Last().condition, "i>=0 && i<this->StrLen");
    EXPECT_EQ(a[0], u'x');
}

}  // namespace
