// The REGEDIT4 text form: what the reader makes of each kind of line, what it skips and lists,
// and that the writer's text reads back to the same tree.
#include "platform/regedit_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::RegeditRoot;
using platform::RegKey;

// Root table for every read here: a HKEY_LOCAL_MACHINE header addresses the tree's top, and a
// HKEY_CLASSES_ROOT header addresses the Software\Classes path beneath it. A header naming any
// other root, such as HKEY_CURRENT_USER in the damaged-lines test, is listed as a problem.
const RegeditRoot kMachine[] = {{"HKEY_LOCAL_MACHINE", ""}, {"HKEY_CLASSES_ROOT", "Software\\Classes"}};

// Narrows each int to a char, so zeros and bytes above 0x7f can be written as plain numbers;
// {0x2a, 0, 0, 0} gives the four bytes of the dword 42, low byte first.
std::string Bytes(std::initializer_list<int> bytes) {
    std::string out;
    for (int b : bytes) out += static_cast<char>(b);
    return out;
}

// Each case puts one value line under a header and a key, then checks the type and raw bytes.
// String data gains a trailing zero: "plain" reads as 6 bytes. Dword text holds up to eight hex
// digits in either case and is stored low byte first, so 2A gives 2a 00 00 00. In hex(n), n
// becomes the type. The last case joins lines that end in a backslash, drops the next line's
// leading blanks, and accepts both \r\n and \n.
TEST(RegeditFile, ValueLines) {
    struct Case {
        const char* line;
        std::uint32_t type;
        std::string data;
    };
    const Case cases[] = {
        {R"("v"="plain")", platform::kRegString, std::string("plain\0", 6)},
        {R"("v"="q\"uo\\te")", platform::kRegString, std::string("q\"uo\\te\0", 8)},
        {R"("v"="C:\path")", platform::kRegString, std::string("C:\\path\0", 8)},  // a lone backslash stays
        {R"("v"="")", platform::kRegString, std::string("\0", 1)},
        {"\"v\" = \"spaced\" \t", platform::kRegString, std::string("spaced\0", 7)},
        {"\"v\"=dword:0000002a", platform::kRegDword, Bytes({0x2a, 0, 0, 0})},
        {"\"v\"=DWORD:2A", platform::kRegDword, Bytes({0x2a, 0, 0, 0})},
        {"\"v\"=dword:fffffffe", platform::kRegDword, Bytes({0xfe, 0xff, 0xff, 0xff})},
        {"\"v\"=hex:00,ff,7F", platform::kRegBinary, Bytes({0, 0xff, 0x7f})},
        {"\"v\"=hex:", platform::kRegBinary, ""},
        {"\"v\"=hex(2):25,00", platform::kRegExpandString, Bytes({0x25, 0})},
        {"\"v\"=hex(7):61,00,00", platform::kRegMultiString, Bytes({0x61, 0, 0})},
        {"\"v\"=hex(0):", platform::kRegNone, ""},
        {"\"v\"=hex:01,\\\r\n  02,\\\n\t03", platform::kRegBinary, Bytes({1, 2, 3})},
    };
    for (const Case& c : cases) {
        RegKey root;
        const auto result = platform::ReadRegedit(
            std::string("REGEDIT4\r\n\r\n[HKEY_LOCAL_MACHINE\\K]\r\n") + c.line + "\r\n", kMachine, root);
        EXPECT_TRUE(result.Clean()) << c.line << ": " << result.Summary();
        // The key is written as K and found as "k", and the value "v" is found as "V", so lookups
        // ignore case.
        const RegKey* key = root.FindSubkey("k");
        ASSERT_NE(key, nullptr) << c.line;
        const platform::RegValue* v = key->FindValue("V");
        ASSERT_NE(v, nullptr) << c.line;
        EXPECT_EQ(v->type, c.type) << c.line;
        EXPECT_EQ(v->data, c.data) << c.line;
    }
}

TEST(RegeditFile, DamagedLinesAreListedAndTheRestKept) {
    const char* text =
        "REGEDIT4\r\n"
        "[HKEY_LOCAL_MACHINE\\A]\r\n"
        "\"good1\"=\"x\"\r\n"
        "\"bad\"=dword:123456789\r\n"  // 4: nine digits
        "\"bad\"=hex:1,zz\r\n"         // 5
        "\"open=\"x\"\r\n"             // 6: name never closed
        "\"bad\"=\"open\r\n"           // 7: text never closed
        "\"bad\"=\"x\" tail\r\n"       // 8
        "garbage\r\n"                  // 9
        "\"bad\"=word:1\r\n"           // 10
        "[HKEY_CURRENT_USER\\B]\r\n"   // 11: another root's key
        "\"lost\"=\"y\"\r\n"           // 12: belongs to that key
        "[HKEY_LOCAL_MACHINE\\A\r\n"   // 13: no bracket
        "[HKEY_LOCAL_MACHINE\\A]\r\n"
        "; a comment\r\n"
        "\"good2\"=dword:1\r\n";
    RegKey root;
    const auto result = platform::ReadRegedit(text, kMachine, root);
    std::vector<int> lines;
    for (const auto& p : result.problems) lines.push_back(p.line);
    EXPECT_EQ(lines, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11, 12, 13}));
    EXPECT_EQ(result.problemCount, 10u);
    const RegKey* a = root.FindSubkey("A");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->Values().size(), 2u);
    EXPECT_EQ(a->Values()[0].name, "good1");
    EXPECT_EQ(a->Values()[1].name, "good2");
    EXPECT_EQ(root.Subkeys().size(), 1u);
    EXPECT_NE(result.Summary().find("line 4: "), std::string::npos);

    // Without the REGEDIT4 first line the text still reads, but one problem is counted. Empty text
    // does not come out clean either.
    RegKey noHeader;
    const auto headless = platform::ReadRegedit("[HKEY_LOCAL_MACHINE\\A]\n\"v\"=\"x\"\n", kMachine, noHeader);
    EXPECT_EQ(headless.problemCount, 1u);
    ASSERT_NE(noHeader.FindSubkey("a"), nullptr);
    EXPECT_NE(noHeader.FindSubkey("a")->FindValue("v"), nullptr);
    RegKey empty;
    EXPECT_FALSE(platform::ReadRegedit("", kMachine, empty).Clean());
}

// A file cut right behind a continuation backslash would read as a shorter value: damage, and the
// line that follows (a key, another value) is still read as itself.
TEST(RegeditFile, HexValueCutAfterAContinuationLine) {
    struct Case {
        const char* after;                // what follows line 4, "blob"=hex:01,02,\ and its line end
        int problemLine;                  // 0: none
        std::vector<std::string> values;  // of key A afterwards
        bool keyB;
    };
    const Case cases[] = {
        {"", 4, {"first"}, false},
        {"  ", 5, {"first"}, false},
        {"\r\n\"next\"=\"y\"\r\n", 5, {"first", "next"}, false},
        {"\"next\"=\"y\"\r\n", 4, {"first", "next"}, false},
        {"[HKEY_LOCAL_MACHINE\\B]\r\n\"next\"=\"y\"\r\n", 4, {"first"}, true},
        {"; a comment\r\n", 4, {"first"}, false},
        {"  03\r\n", 0, {"first", "blob"}, false},  // a whole value, for comparison
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.after);
        const std::string text = std::string("REGEDIT4\r\n[HKEY_LOCAL_MACHINE\\A]\r\n\"first\"=\"x\"\r\n") +
                                 "\"blob\"=hex:01,02,\\\r\n" + c.after;
        RegKey root;
        const auto result = platform::ReadRegedit(text, kMachine, root);
        if (c.problemLine == 0) {
            EXPECT_TRUE(result.Clean()) << result.Summary();
        } else {
            ASSERT_EQ(result.problemCount, 1u) << result.Summary();
            EXPECT_EQ(result.problems[0].line, c.problemLine);
            // The summary for this kind of damage says "cut off", which sets it apart from other
            // parse problems.
            EXPECT_NE(result.Summary().find("cut off"), std::string::npos) << result.Summary();
        }
        const RegKey* a = root.FindSubkey("A");
        ASSERT_NE(a, nullptr);
        std::vector<std::string> names;
        for (const auto& v : a->Values()) names.push_back(v.name);
        EXPECT_EQ(names, c.values);
        EXPECT_EQ(root.FindSubkey("B") != nullptr, c.keyB);
        if (const RegKey* b = root.FindSubkey("B")) {
            EXPECT_NE(b->FindValue("next"), nullptr);
        }
    }
}

// The text opens with a UTF-8 byte order mark and uses bare \n line ends, and both read clean. @
// is the default value, with the name "". "A"=- removes the value a despite the case. [-...\GONE]
// removes Gone with its subkey Deep, which was added earlier, so removal works on the tree built
// so far. Doubled backslashes in a header add no empty levels, so Odd is a direct child of the
// root.
TEST(RegeditFile, SectionsRemovalsAndTheClassesView) {
    const char* text =
        "\xEF\xBB\xBFREGEDIT4\n"
        "[HKEY_CLASSES_ROOT\\.txt]\n"
        "@=\"txtfile\"\n"
        "[HKEY_LOCAL_MACHINE\\Gone\\Deep]\n"
        "\"x\"=\"1\"\n"
        "[HKEY_LOCAL_MACHINE\\Keep]\n"
        "\"a\"=\"1\"\n"
        "\"b\"=\"2\"\n"
        "\"A\"=-\n"
        "[-HKEY_LOCAL_MACHINE\\GONE]\n"
        "[HKEY_LOCAL_MACHINE\\\\Odd\\\\]\n";
    RegKey root;
    const auto result = platform::ReadRegedit(text, kMachine, root);
    EXPECT_TRUE(result.Clean()) << result.Summary();
    const RegKey* txt = root.Find({"software", "CLASSES", ".TXT"});
    ASSERT_NE(txt, nullptr);
    ASSERT_NE(txt->FindValue(""), nullptr);
    EXPECT_EQ(txt->FindValue("")->data, std::string("txtfile\0", 8));
    EXPECT_EQ(root.FindSubkey("gone"), nullptr);
    ASSERT_NE(root.FindSubkey("keep"), nullptr);
    ASSERT_EQ(root.FindSubkey("keep")->Values().size(), 1u);
    EXPECT_EQ(root.FindSubkey("keep")->Values()[0].name, "b");
    EXPECT_NE(root.FindSubkey("Odd"), nullptr);
}

// Whatever the writer produces reads back to the same tree and the same text.
void ExpectRoundTrip(const RegKey& tree) {
    const std::string text = platform::WriteRegedit(tree, "HKEY_LOCAL_MACHINE");
    RegKey back;
    const auto result = platform::ReadRegedit(text, kMachine, back);
    EXPECT_TRUE(result.Clean()) << result.Summary() << "\n" << text;
    EXPECT_EQ(platform::WriteRegedit(back, "HKEY_LOCAL_MACHINE"), text);
    for (const auto& v : tree.FindSubkey("k")->Values()) {
        const platform::RegValue* got = back.FindSubkey("k")->FindValue(v.name);
        ASSERT_NE(got, nullptr) << v.name;
        EXPECT_EQ(got->type, v.type) << v.name;
        EXPECT_EQ(got->data, v.data) << v.name;
    }
}

// The values are chosen so that each writer form appears: all 256 byte values, quotes and
// backslashes in a name and in data, UTF-8, the default name, line breaks, an inner zero, a
// missing or lone trailing zero, a full and a short dword, and a type number with no name.
TEST(RegeditFile, WriterKeepsEveryValueExact) {
    RegKey tree;
    RegKey& k = tree.EnsureSubkey("k");
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    k.SetValue("every byte", platform::kRegBinary, all);
    k.SetValue("quote \" and \\ in a name", platform::kRegString, std::string("say \"hi\" C:\\dir\\\0", 17));
    k.SetValue("utf8", platform::kRegString,
               std::string("Gr\xC3\xBC\xC3\x9F"
                           "e \xE2\x82\xAC\0",
                           12));
    k.SetValue("", platform::kRegString, std::string("default\0", 8));
    k.SetValue("line break", platform::kRegString, std::string("a\r\nb\0", 5));
    k.SetValue("inner zero", platform::kRegString, std::string("a\0b\0", 4));
    k.SetValue("no zero", platform::kRegString, "abc");
    k.SetValue("empty text", platform::kRegString, std::string("\0", 1));
    k.SetValue("dword", platform::kRegDword, Bytes({0x2a, 0, 0, 0x80}));
    k.SetValue("short dword", platform::kRegDword, Bytes({1, 2}));
    k.SetValue("type 0x20000", 0x20000, "x");
    ExpectRoundTrip(tree);

    const std::string text = platform::WriteRegedit(tree, "HKEY_LOCAL_MACHINE");
    EXPECT_NE(text.find("\r\n\"quote \\\" and \\\\ in a name\"=\"say \\\"hi\\\" C:\\\\dir\\\\\"\r\n"),
              std::string::npos);
    EXPECT_NE(text.find("\r\n@=\"default\"\r\n"), std::string::npos);
    // A string with CR LF can't sit on one quoted line, so it is written as hex(1) with every
    // byte, the final zero included. A string with no trailing zero takes the same form, which
    // keeps its bytes exact.
    EXPECT_NE(text.find("\r\n\"line break\"=hex(1):61,0d,0a,62,00\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n\"no zero\"=hex(1):61,62,63\r\n"), std::string::npos);
    // Bytes 2a 00 00 80 are written as eight hex digits, highest byte first: 8000002a.
    EXPECT_NE(text.find("\r\n\"dword\"=dword:8000002a\r\n"), std::string::npos);
    // Two bytes can't be written as dword:, so they fall back to hex(4) with the bytes as given.
    EXPECT_NE(text.find("\r\n\"short dword\"=hex(4):01,02\r\n"), std::string::npos);
    // The type number is written in hex, so 0x20000 becomes hex(20000), and "x" is byte 78.
    EXPECT_NE(text.find("\r\n\"type 0x20000\"=hex(20000):78\r\n"), std::string::npos);
    // Long hex lists wrap with "\" and stay within 80 columns.
    std::size_t start = 0, lines = 0;
    // Splits the text at each CRLF and checks that no line is longer than 80 characters.
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2, ++lines)
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);
    // The 256-byte value alone needs about 768 characters of hex, so more than 12 lines shows that
    // the list was wrapped.
    EXPECT_GT(lines, 12u);
}

// Keys with no values still get a header line. Subkeys come out as Alpha, beta, zeta and not in
// the order they were made. Every section is preceded by a blank line, and the text ends with a
// blank line, all in CRLF.
TEST(RegeditFile, EmptyKeysSurviveAndSubkeysComeInNameOrder) {
    RegKey tree;
    tree.EnsureSubkey("Software").EnsureSubkey("zeta");
    tree.EnsureSubkey("Software")
        .EnsureSubkey("Alpha")
        .SetValue("v", platform::kRegDword, Bytes({1, 0, 0, 0}));
    tree.EnsureSubkey("Software").EnsureSubkey("beta");
    EXPECT_EQ(platform::WriteRegedit(tree, "HKEY_CURRENT_USER"),
              "REGEDIT4\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software]\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\Alpha]\r\n\"v\"=dword:00000001\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\beta]\r\n"
              "\r\n[HKEY_CURRENT_USER\\Software\\zeta]\r\n"
              "\r\n");
}

}  // namespace
