// The resource compiler on scripts held in memory: what each statement yields, the preprocessor,
// and errors that name the right file and line.
#include <gtest/gtest.h>

#include <string>

#include "rc_test_support.h"
#include "tools/rc/parser.h"

namespace rc {
namespace {

// One script covers the string syntax: a lower-case keyword, an optional comma, escapes, a quote
// written doubled or escaped, raw UTF-8 and an id computed from a macro. It also has adjacent
// literals joined, an L prefix, hex and octal escapes, an empty text, and braces in place of BEGIN
// and END.
TEST(Strings, TextsReadBackExactly) {
    MemoryFiles files;
    files.Put("main.rc",
              "#define BASE 10\n"
              "stringtable begin\n"  // keywords ignore case
              "  1, \"plain\"\n"
              "  2 \"a\\nb\\tc\\\\d \"\"q\"\" \\\"e\\\"\"\n"  // escapes, doubled and escaped quote
              "  3 \"Gr\xC3\xB6\xC3\x9F"
              "e \xE2\x82\xAC\"\n"                  // UTF-8 as it is
              "  BASE + 4, \"joined \" \"text\"\n"  // adjacent literals, id expression
              "  5 L\"wide\"\n"
              "  6 \"\\x41\\102\\r\\a\"\n"
              "  7 \"\"\n"
              "END\n"
              "STRINGTABLE { 0xFFFF \"last\" }\n");
    const CompileResult result = CompileScript("main.rc", files, {});
    ASSERT_TRUE(result.ok) << result.ErrorText();
    // BASE + 4 gives 14, and \x41 and the octal \102 give A and B. 0xFFFF is the largest id within
    // the 16 bits string numbers are held to.
    const std::pair<std::uint32_t, std::string> expected[] = {{1, "plain"},
                                                              {2, "a\nb\tc\\d \"q\" \"e\""},
                                                              {3,
                                                               "Gr\xC3\xB6\xC3\x9F"
                                                               "e \xE2\x82\xAC"},
                                                              {14, "joined text"},
                                                              {5, "wide"},
                                                              {6, "AB\r\a"},
                                                              {7, ""},
                                                              {0xFFFF, "last"}};
    // The size check proves no extra string appeared, such as one from a doubled quote ending a
    // literal early.
    ASSERT_EQ(result.script.strings.size(), std::size(expected));
    for (const auto& [id, text] : expected) {
        ASSERT_TRUE(result.script.strings.count(id)) << id;
        EXPECT_EQ(result.script.strings.at(id).text, text) << id;
    }
}

// The limit falls between 255 and 256 characters. String 3 holds 255 x and a two-byte UTF-8 letter
// and is warned about too, so the count is of characters, not bytes.
TEST(Strings, OverlongTextIsWarnedAbout) {
    MemoryFiles files;
    files.Put("main.rc", "STRINGTABLE\nBEGIN\n 1 \"" + std::string(255, 'x') + "\"\n 2 \"" +
                             std::string(256, 'y') + "\"\n 3 \"" + std::string(255, 'x') +
                             "\xC3\xA4\"\nEND\n");
    const CompileResult result = CompileScript("main.rc", files, {});
    ASSERT_TRUE(result.ok) << result.ErrorText();
    // rfind at position 0 matches only at the start, so these check that each warning begins with
    // the file, line, id and count.
    ASSERT_EQ(result.warnings.size(), 2u);
    EXPECT_EQ(result.warnings[0].rfind("main.rc:4: warning: string 2 has 256 characters", 0), 0u)
        << result.warnings[0];
    EXPECT_EQ(result.warnings[1].rfind("main.rc:5: warning: string 3 has 256 characters", 0), 0u)
        << result.warnings[1];
}

// A control's style starts at 0x50000000, and the expression is merged into it from left to right:
// NOT clears bits and every other term is ORed in.
TEST(Styles, ExpressionsAndNotAgainstTheDefault) {
    struct Case {
        std::string expression;
        std::uint32_t style;
    };
    // NOT WS_VISIBLE turns the default into 0x40000000, so WS_VISIBLE is 0x10000000. WS_TABSTOP
    // set and then cleared leaves only 2. 0x10 + 2 * 3 - 1 is 21, 0x15, so * binds tighter. 7 / 2
    // % 2 is 3 % 2, which is 1. -1 sets every bit, and the L, u and UL suffixes leave 1 | 2 | 4 as
    // 7.
    const Case cases[] = {
        {"0", 0x50000000},
        {"NOT WS_VISIBLE", 0x40000000},
        {"SS_ICON | NOT WS_VISIBLE | WS_DISABLED", 0x48000003},
        {"WS_TABSTOP | NOT WS_TABSTOP | 2", 0x50000002},
        {"(WS_TABSTOP | 4) & ~4", 0x50010000},
        {"0x10 + 2 * 3 - 1", 0x50000015},
        {"-1", 0xFFFFFFFF},
        {"MY_STYLE", 0x50800004},
        {"7 / 2 % 2", 0x50000001},
        {"1L | 2u | 4UL", 0x50000007},
    };
    for (const Case& c : cases) {
        const Dialog dialog = OneDialog(
            "#define MY_STYLE (WS_BORDER|4)\n1 DIALOG 0,0,10,10\nBEGIN\n CONTROL \"\",1,\"Static\"," +
            c.expression + ",0,0,1,1\nEND\n");
        ASSERT_EQ(dialog.controls.size(), 1u) << c.expression;
        EXPECT_EQ(dialog.controls[0].style, c.style) << c.expression;
    }
}

// DIALOG with no STYLE gets the default 0x80880000. DIALOGEX takes a fifth number, the help id,
// and accepts DISCARDABLE, LANGUAGE and the dialog statements before BEGIN.
TEST(Dialogs, DefaultsOptionsAndControlForms) {
    const Dialog plain = OneDialog("IDD_X DIALOG 1,2,3,4 BEGIN END");
    EXPECT_EQ(plain.name.name, "IDD_X");
    EXPECT_FALSE(plain.extended);
    EXPECT_EQ(plain.style, 0x80880000u);  // WS_POPUP | WS_BORDER | WS_SYSMENU
    EXPECT_FALSE(plain.hasFont);
    EXPECT_FALSE(plain.hasCaption);

    const Dialog ex = OneDialog(
        "7 DIALOGEX DISCARDABLE -5, 6, 70, 80, 99\n"
        "CAPTION \"Title\"\nFONT 9, \"Sans\"\nMENU MAINMENU\nCLASS \"MyClass\"\nLANGUAGE LANG_ENGLISH, "
        "SUBLANG_ENGLISH_US\n"
        "BEGIN\n"
        "  ICON \"APPICON\", 10, 1, 2\n"
        "  ICON APPICON, 11, 1, 2, 0, 0, SS_CENTERIMAGE\n"
        "  CONTROL 5, 12, STATIC, SS_BITMAP, 0, 0, 9, 9\n"
        "  CONTROL \"\", 13, 0x80, BS_GROUPBOX, 0, 0, 9, 9, WS_EX_TRANSPARENT, 44\n"
        "  CONTROL \"\", 14, WC_TREEVIEW, 0, 0, 0, 9, 9\n"
        "  EDITTEXT 15, 0, 0, 9, 9, ES_NUMBER, WS_EX_CLIENTEDGE, 45\n"
        "  PUSHBUTTON \"x\", -1, 0, 0, 9, 9\n"
        "END\n");
    EXPECT_TRUE(ex.extended);
    EXPECT_EQ(ex.x, -5);
    EXPECT_EQ(ex.helpId, 99u);
    EXPECT_EQ(ex.style, 0x80880000u | 0x00C00000u | 0x40u);  // caption and font add their styles
    EXPECT_EQ(ex.caption, "Title");
    EXPECT_EQ(ex.fontName, "Sans");
    EXPECT_EQ(ex.pointSize, 9);
    EXPECT_EQ(ex.menu.name, "MAINMENU");
    EXPECT_EQ(ex.className, "MyClass");
    ASSERT_EQ(ex.controls.size(), 7u);
    // An ICON control takes its text quoted or bare and, with no size given, reports a width of 0.
    const Control& named = ex.controls[0];
    EXPECT_EQ(named.text, "APPICON");
    EXPECT_FALSE(named.textIsOrdinal);
    EXPECT_EQ(named.cx, 0);
    EXPECT_EQ(ex.controls[1].text, "APPICON");
    // 0x50000203 is the default 0x50000000 plus 3, the SS_ICON value the style test shows, plus
    // SS_CENTERIMAGE, so ICON adds SS_ICON by itself.
    EXPECT_EQ(ex.controls[1].style, 0x50000203u);
    // A number as the CONTROL text makes it an ordinal, and the bare STATIC, class number 0x80 and
    // WC_TREEVIEW become the class names checked below.
    EXPECT_TRUE(ex.controls[2].textIsOrdinal);
    EXPECT_EQ(ex.controls[2].textId, 5u);
    EXPECT_EQ(ex.controls[2].className, "Static");
    EXPECT_EQ(ex.controls[3].className, "Button");
    EXPECT_EQ(ex.controls[3].exStyle, 0x20u);
    EXPECT_EQ(ex.controls[3].helpId, 44u);
    EXPECT_EQ(ex.controls[4].className, "SysTreeView32");
    // EDITTEXT's 0x50812000 is the default plus 0x00800000 (WS_BORDER, by the style test's
    // MY_STYLE), 0x00010000 (WS_TABSTOP) and ES_NUMBER's 0x2000.
    EXPECT_EQ(ex.controls[5].style, 0x50812000u);
    EXPECT_EQ(ex.controls[5].exStyle, 0x200u);
    EXPECT_EQ(ex.controls[5].helpId, 45u);
    // A control id of -1 stays negative, since Control::id is signed.
    EXPECT_EQ(ex.controls[6].id, -1);

    // FONT in a DIALOGEX may add weight, italic and character set after the name; 0x40000040 is
    // WS_CHILD plus the 0x40 that FONT adds.
    const Dialog styled = OneDialog("1 DIALOGEX 0,0,1,1 STYLE WS_CHILD FONT 8, \"A\", 700, 1, 238 BEGIN END");
    EXPECT_EQ(styled.style, 0x40000040u);  // STYLE replaces the default
    EXPECT_EQ(styled.weight, 700);
    EXPECT_EQ(styled.italic, 1);
    EXPECT_EQ(styled.charset, 238);
}

// One script exercises the preprocessor: a header guarded twice over and included twice, another
// found through the include folder, and a winres.h that no file supplies yet causes no error. It
// also has #if with defined in both forms, #elif and #else, a skipped block holding an open quote
// and a nested #error, a predefined name, #undef, shifts and modulo, and a define from the
// options.
TEST(Preprocessor, ConditionalsDefinesAndIncludes) {
    MemoryFiles files;
    // LONG_DEF continues onto the next line through the backslash and its trailing comment is
    // dropped, so it expands to (IDS_A + 1), which is 11.
    files.Put("/src/ids.h",
              "#pragma once\n#ifndef IDS_H\n#define IDS_H\n"
              "#define IDS_A 10\n"
              "#define LONG_DEF \\\n   (IDS_A + 1)  /* continued */\n"
              "#define MACRO(x) ((x) + 1)\n"
              "struct NotForRc { int x; };  // only directives count in a header\n"
              "#endif\n");
    files.Put("/inc/more.h", "#define IDS_B 20\n#define NAME \"from include dir\"\n");
    files.Put(
        "/src/main.rc",
        "#include \"ids.h\"\n#include \"ids.h\"\n#include <more.h>\n#include \"winres.h\"\n"
        "#if defined(IDS_A) && IDS_A == 10 && !defined NOPE\n"
        "#  define PICK 1\n"
        "#elif 1\n#  define PICK 2\n"
        "#else\n#  define PICK 3\n#endif\n"
        "#if 0\n  garbage \" that is never read\n#  if 1\n#  error nested\n#  endif\n#else\n#  define "
        "ELSE_TAKEN 5\n#endif\n"
        "#ifdef WS_CHILD\n#define BUILTIN_SEEN 1\n#endif\n"
        "#define GONE 1\n#undef GONE\n"
        "#if (3 << 2) != 12 || -1 > 0 || 7 % 4 != 3\n#error arithmetic\n#endif\n"
        "STRINGTABLE BEGIN\n"
        "  IDS_A \"a\"\n  LONG_DEF \"b\"\n  IDS_B NAME\n  30 + PICK \"pick\"\n  40 + ELSE_TAKEN \"else\"\n"
        "  50 + BUILTIN_SEEN \"builtin\"\n  FROM_COMMAND_LINE \"d\"\n"
        "#ifdef GONE\n  99 \"undefined again\"\n#endif\n"
        "END\n");
    Options options;
    options.includeDirs = {"/inc"};
    options.defines = {{"FROM_COMMAND_LINE", "60"}};
    const CompileResult result = CompileScript("/src/main.rc", files, options);
    ASSERT_TRUE(result.ok) << result.ErrorText();
    // PICK is 1 because the first true branch wins, giving 31. ELSE_TAKEN comes from the #else of
    // the #if 0, giving 45. WS_CHILD is predefined, giving 51. String 99 is absent because GONE
    // was undefined.
    const std::pair<std::uint32_t, std::string> expected[] = {
        {10, "a"},       {11, "b"}, {20, "from include dir"}, {31, "pick"}, {45, "else"},
        {51, "builtin"}, {60, "d"}};
    EXPECT_EQ(result.script.strings.size(), std::size(expected));
    for (const auto& [id, text] : expected) {
        ASSERT_TRUE(result.script.strings.count(id)) << id;
        EXPECT_EQ(result.script.strings.at(id).text, text);
    }
    // Files lists each file once, in the order read: ids.h once despite two includes, and no entry
    // for winres.h.
    EXPECT_EQ(result.script.files, (std::vector<std::string>{"/src/main.rc", "/src/ids.h", "/inc/more.h"}));
}

// A bare file name with a backslash and a quoted one with a slash both resolve beside the script,
// and MOVEABLE and PURE are accepted. Resource and type names are upper-cased and RCDATA takes
// inline values. The numeric type 24, a custom type and RT_MANIFEST all load the same manifest.
TEST(Data, FilesImagesAndInlineBytes) {
    MemoryFiles files;
    files.Put("/p/main.rc",
              "1 ICON res\\app.ico\n"
              "Logo BITMAP MOVEABLE PURE \"res/logo.bmp\"\n"
              "2 RCDATA { 1, 2L, \"ab\", -1, 0x1234 }\n"
              "3 24 \"app.manifest\"\n"
              "4 MyType \"app.manifest\"\n"
              "5 RT_MANIFEST app.manifest\n");
    files.Put("/p/res/app.ico", TinyIco());
    files.Put("/p/res/logo.bmp", TinyBmp(3, 2));
    files.Put("/p/app.manifest", "<xml/>");
    const CompileResult result = CompileScript("/p/main.rc", files, {});
    ASSERT_TRUE(result.ok) << result.ErrorText();
    const auto& data = result.script.data;
    ASSERT_EQ(data.size(), 6u);
    // ICON gives type 3 and kind 3, and its bytes are the file unchanged.
    EXPECT_EQ(data[0].type.id, 3u);
    EXPECT_EQ(data[0].kind, 3u);
    EXPECT_EQ(data[0].bytes, TinyIco());
    EXPECT_EQ(data[1].name.name, "LOGO");
    EXPECT_EQ(data[1].type.id, 2u);
    EXPECT_EQ(data[1].width, 3u);
    EXPECT_EQ(data[1].height, 2u);
    // Plain numbers become 16-bit little-endian words and an L suffix a 32-bit one, while strings
    // add their bytes with no terminator. That makes 2 + 4 + 2 + 2 + 2 = 12 bytes, with -1 as FF
    // FF and 0x1234 as 34 12.
    EXPECT_EQ(data[2].bytes, std::string("\x01\x00\x02\x00\x00\x00"
                                         "ab\xFF\xFF\x34\x12",
                                         12));
    EXPECT_EQ(data[3].type.id, 24u);
    EXPECT_EQ(data[3].bytes, "<xml/>");
    EXPECT_EQ(data[4].type.name, "MYTYPE");
    EXPECT_EQ(data[5].type.id, 24u);
    EXPECT_EQ(result.script.files.size(), 4u);  // the script, the icon, the bitmap, the manifest once
}

// Each broken script must fail at the named file and line, with a message that contains the given
// text.
TEST(Errors, PointAtTheFileAndLine) {
    struct Case {
        std::string script;
        std::string file;
        int line;
        std::string message;
    };
    const std::string dialog = "1 DIALOG 0, 0, 10, 10\nBEGIN\n";
    // An unclosed string is reported on its own line, a missing END on the last line of the file,
    // and an unclosed comment where it opens. 70000 is too big for a string number and for an
    // RCDATA word, and 4294967296 for any number. The LTEXT missing its height fails at END on the
    // next line. Errors inside an included header name that header and line, such as the #if at
    // broken.h:3. SELF is not expanded inside its own body, so the parser meets it as an undefined
    // name. loop.h includes itself until the depth limit stops it.
    const Case cases[] = {
        {"STRINGTABLE\nBEGIN\n  1 \"one\"\n  2 \"two\n", "main.rc", 4, "string is not closed on its line"},
        {"STRINGTABLE\nBEGIN\n  1 \"one\"\n  1 \"again\"\nEND\n", "main.rc", 4,
         "string 1 is defined twice (first at main.rc:3)"},
        {"STRINGTABLE\nBEGIN\n  1 \"one\"\n", "main.rc", 3,
         "expected END of the STRINGTABLE, found the end of the file"},
        {"STRINGTABLE\nBEGIN\n  IDS_MISSING \"x\"\nEND\n", "main.rc", 3,
         "expected a string number, found 'IDS_MISSING', which is not defined"},
        {"STRINGTABLE\nBEGIN\n  1 two\nEND\n", "main.rc", 3, "expected the text of string 1, found 'two'"},
        {"STRINGTABLE\nBEGIN\n  70000 \"x\"\nEND\n", "main.rc", 3,
         "string number 70000 does not fit in 16 bits"},
        {"STRINGTABLE\nBEGIN\n  1 \"bad \\q\"\nEND\n", "main.rc", 3,
         "unknown escape sequence '\\q' in a string"},
        {"STRINGTABLE\nBEGIN\n  1 \"\xC3\x28\"\nEND\n", "main.rc", 3, "string is not valid UTF-8"},
        {"STRINGTABLE\nBEGIN\n  1 / 0 \"x\"\nEND\n", "main.rc", 3, "division by zero"},
        {"STRINGTABLE\nBEGIN\n  4294967296 \"x\"\nEND\n", "main.rc", 3,
         "number 4294967296 does not fit in 32 bits"},
        {"STRINGTABLE\nBEGIN\n  12ab \"x\"\nEND\n", "main.rc", 3, "malformed number '12ab'"},
        {"STRINGTABLE\n/* open\n comment\n", "main.rc", 2, "comment is not closed"},
        {dialog + "  LTEXT \"x\" 1, 0, 0, 5, 5\nEND\n", "main.rc", 3,
         "expected ',' before the control id, found '1'"},
        {dialog + "  LTEXT \"x\", 1, 0, 0, 5\nEND\n", "main.rc", 4,
         "expected ',' before the height, found 'END'"},
        {dialog + "  BUTTON \"x\", 1, 0, 0, 5, 5\nEND\n", "main.rc", 3,
         "expected a control (CONTROL, LTEXT, PUSHBUTTON, EDITTEXT, ...) or END, found 'BUTTON'"},
        {dialog + "  CONTROL \"x\", 1, \"Button\", 0, 0, 0, 5\nEND\n", "main.rc", 4,
         "expected ',' before the height"},
        {dialog + "  CONTROL \"x\", 1, 77, 0, 0, 0, 5, 5\nEND\n", "main.rc", 3, "expected a window class"},
        {dialog + "  LTEXT \"x\", 1, 40000, 0, 5, 5\nEND\n", "main.rc", 3, "x 40000 does not fit in 16 bits"},
        {dialog + "  LTEXT \"x\", 1, (((0, 0, 5, 5\nEND\n", "main.rc", 3, "expected ')', found ','"},
        {dialog + "  LTEXT \"x\", 1, NOT 1, 0, 5, 5\nEND\n", "main.rc", 3, "NOT may only stand in a style"},
        {dialog + "  LTEXT \"x\", 1, 0, 0, 5, 5\n", "main.rc", 3, "found the end of the file"},
        {"1 DIALOG 0, 0, 10, 10\nCAPTION \"x\"\nTITLE \"y\"\nBEGIN\nEND\n", "main.rc", 3,
         "expected BEGIN or a dialog statement (STYLE, EXSTYLE, CAPTION, FONT, MENU, CLASS), found 'TITLE'"},
        {"1 DIALOG 0, 0, 10\nBEGIN\nEND\n", "main.rc", 2,
         "expected ',' before the dialog's height, found 'BEGIN'"},
        {"1 DIALOG 0,0,1,1 BEGIN END\n\n1 DIALOGEX 0,0,1,1 BEGIN END\n", "main.rc", 3,
         "dialog 1 is defined twice (first at main.rc:1)"},
        {"1 MENU\nBEGIN\nEND\n", "main.rc", 1, "resource type MENU is not supported"},
        {"1 5 \"x\"\n", "main.rc", 1, "write dialogs and strings with DIALOG and STRINGTABLE"},
        {"\n1 ICON \"missing.ico\"\n", "main.rc", 2, "cannot open the file 'missing.ico'"},
        {"1 ICON \"text.txt\"\n", "main.rc", 1, "'text.txt': not a PNG, BMP or ICO file"},
        {"1 ICON\n", "main.rc", 1, "expected a file name, found the end of the file"},
        {"1 RCDATA { 70000 }\n", "main.rc", 1, "value 70000 does not fit in 16 bits"},
        {"}\n", "main.rc", 1, "expected a resource number or name, or STRINGTABLE, found '}'"},
        {"1 \"\"\n", "main.rc", 1, "expected a resource type"},
        {"#include \"nothere.h\"\n", "main.rc", 1, "cannot open the include file 'nothere.h'"},
        {"#include \"broken.h\"\n", "broken.h", 3, "#if is not closed by #endif"},
        {"#include \"bad_directive.h\"\n", "bad_directive.h", 2, "unknown directive #defien"},
        {"#if 1\n#else\n#else\n#endif\n", "main.rc", 3, "a second #else for the same #if"},
        {"\n#endif\n", "main.rc", 2, "#endif without #if"},
        {"#if (1\n#endif\n", "main.rc", 1, "expected ')' in #if"},
        {"#if 1 / 0\n#endif\n", "main.rc", 1, "division by zero in #if"},
        {"#error stop here\n", "main.rc", 1, "#error stop here"},
        {"#define SELF SELF + 1\nSTRINGTABLE BEGIN\n SELF \"x\"\nEND\n", "main.rc", 3,
         "expected a string number, found 'SELF', which is not defined"},
        {"#include \"ids.h\"\nSTRINGTABLE BEGIN\n TWICE(1) \"x\"\nEND\n", "main.rc", 3,
         "the function-like macro 'TWICE' cannot be used in a resource script"},
        {"#include \"loop.h\"\n", "loop.h", 1, "#include nests too deeply"},
        {"\xFF\xFE/\0/\0", "main.rc", 1, "the file is UTF-16; save it as UTF-8"},
    };
    for (const Case& c : cases) {
        MemoryFiles files;
        // Each case gets fresh files; the helper files beside main.rc matter only to the cases
        // that include or open them.
        files.Put("main.rc", c.script);
        files.Put("text.txt", "hello");
        files.Put("broken.h", "#define A 1\n\n#if A\n#define B 2\n");
        files.Put("bad_directive.h", "#define OK 1\n#defien WRONG 2\n");
        files.Put("ids.h", "#define TWICE(x) ((x) * 2)\n");
        files.Put("loop.h", "#include \"loop.h\"\n");
        const CompileResult result = CompileScript("main.rc", files, {});
        ASSERT_FALSE(result.ok) << c.script;
        EXPECT_EQ(result.errorFile, c.file) << c.script;
        EXPECT_EQ(result.errorLine, c.line) << c.script << "\n" << result.ErrorText();
        EXPECT_NE(result.message.find(c.message), std::string::npos) << result.ErrorText();
    }
}

TEST(Errors, MacroExpansionIsBounded) {
    std::string script;
    for (int i = 0; i < 30; ++i)
        script += "#define M" + std::to_string(i) + " M" + std::to_string(i + 1) + " M" +
                  std::to_string(i + 1) + "\n";
    script += "STRINGTABLE BEGIN\n M0 \"x\"\nEND\n";
    MemoryFiles files;
    files.Put("main.rc", script);
    const CompileResult result = CompileScript("main.rc", files, {});
    ASSERT_FALSE(result.ok);
    EXPECT_EQ(result.errorLine, 32);
    EXPECT_EQ(result.message, "macro expansion is too large");
}

}  // namespace
}  // namespace rc
