// The lists of the setup description as records: list walks, names checked as paths, shortcut
// entries and file types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup/engine/description_entries.h"

namespace {

using setup::StartmenuEntry;

// Each item is followed by ",", so an empty list gives "" and a single item gives "a,".
std::string Join(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) out += item + ",";
    return out;
}

TEST(DescriptionLists, EmptyEntryEndsOrIsSkipped) {
    // With false the walk stops at the first empty entry and "c" is lost; with true empty entries,
    // a trailing one too, are passed over.
    EXPECT_EQ(Join(setup::ListEntries(STRING("a|b||c"), false)), "a,b,");
    EXPECT_EQ(Join(setup::ListEntries(STRING("a|b||c|"), true)), "a,b,c,");
    EXPECT_EQ(Join(setup::ListEntries(STRING(""), false)), "");
    EXPECT_EQ(Join(setup::ListEntries(STRING(), true)), "");
    // A dot inside an entry does not split it; the names are taken as they are.
    EXPECT_EQ(Join(setup::ListEntries(STRING("dao360|other.dll"), false)), "dao360,other.dll,");
}

TEST(DescriptionLists, PathsAreCheckedNames) {
    // The empty entry ends the list, so "after.txt" is never read and six paths remain.
    const std::vector<setup::DescriptionPath> paths = setup::PathList(
        STRING("readme.txt|doc\\guide.txt|..\\evil.txt|/etc/passwd|C:\\x.txt|a/../../b||after.txt"));
    ASSERT_EQ(paths.size(), 6u);
    const std::pair<const char*, bool> expected[] = {
        {"readme.txt", true}, {"doc/guide.txt", true}, {"", false}, {"", false}, {"", false}, {"", false}};
    for (std::size_t i = 0; i < paths.size(); ++i) {
        EXPECT_EQ(paths[i].checked, expected[i].first) << paths[i].text;
        EXPECT_EQ(paths[i].Safe(), expected[i].second) << paths[i].text;
    }
    // text keeps the raw entry, backslash included, while checked holds the converted name.
    EXPECT_EQ(paths[1].text, "doc\\guide.txt");
}

TEST(StartmenuOpts, EntriesAndTheDesktopShortcut) {
    // Entries split at "|" and fields at ";": name, target, arguments, icon file with ":index".
    // Blanks and tabs around fields are trimmed, and the empty entry between "||" is passed over
    // here, leaving six entries.
    const setup::StartmenuOptions options = setup::ParseStartmenuOpts(
        STRING("Program;prog.exe;;prog.exe:0| \tTool;*tool.exe;-x\t ||Web;https://example.com/;;|"
               "Editor;%PATH%\\notepad.exe;file.txt|Help;HTTP://example.com/"
               "help|Second;*bin\\second.exe;;icons\\s.ico"));
    ASSERT_EQ(options.entries.size(), 6u);
    // Tool at 1 and Second at 5 both start with "*"; the later index is kept.
    EXPECT_EQ(options.desktopEntry, 5);  // the last "*" entry counts

    const StartmenuEntry& program = options.entries[0];
    EXPECT_EQ(program.name.checked, "Program");
    EXPECT_EQ(program.kind, StartmenuEntry::Kind::File);
    EXPECT_EQ(program.targetFile.checked, "prog.exe");
    EXPECT_FALSE(program.desktop);
    EXPECT_TRUE(program.hasIcon);
    EXPECT_EQ(program.iconFile.checked, "prog.exe");
    EXPECT_EQ(program.iconIndex, 0);

    const StartmenuEntry& tool = options.entries[1];
    EXPECT_EQ(tool.name.checked, "Tool");
    EXPECT_TRUE(tool.desktop);
    EXPECT_EQ(tool.target, "*tool.exe");
    // target keeps the "*", and targetFile is the name without it.
    EXPECT_EQ(tool.targetFile.checked, "tool.exe");
    EXPECT_EQ(tool.arguments, "-x");
    EXPECT_FALSE(tool.hasIcon);

    EXPECT_EQ(options.entries[2].kind, StartmenuEntry::Kind::Url);
    EXPECT_EQ(options.entries[2].target, "https://example.com/");
    // Web's fourth field is present but empty, and hasIcon is still true; Tool, with only three
    // fields, has none.
    EXPECT_TRUE(options.entries[2].hasIcon);
    // A "%PATH%\" prefix makes a Module entry whose module is the name after it.
    EXPECT_EQ(options.entries[3].kind, StartmenuEntry::Kind::Module);
    EXPECT_EQ(options.entries[3].module, "notepad.exe");
    EXPECT_EQ(options.entries[3].arguments, "file.txt");
    EXPECT_EQ(options.entries[4].kind, StartmenuEntry::Kind::Url);
    EXPECT_EQ(options.entries[5].targetFile.checked, "bin/second.exe");
    EXPECT_EQ(options.entries[5].iconFile.checked, "icons/s.ico");
    // An icon field without ":index" gives index 0.
    EXPECT_EQ(options.entries[5].iconIndex, 0);
}

TEST(StartmenuOpts, NamesLeavingTheirFolderAreMarked) {
    struct Case {
        const char* entry;
        bool name, target, icon;
        int iconIndex;
    } cases[] = {
        {"Prog;prog.exe;;prog.exe:3", true, true, true, 3},
        {"..\\..\\Startup\\Evil;prog.exe", false, true, true, 0},
        {"Prog;..\\..\\bin\\sh", true, false, true, 0},
        {"Prog;/bin/sh", true, false, true, 0},
        {"Prog;prog.exe;;..\\x.ico:2", true, true, false, 2},
        {"Prog;prog.exe;;:5", true, true, false, 5},
        {";prog.exe", false, true, true, 0},
    };
    for (const Case& c : cases) {
        const StartmenuEntry entry = setup::ParseStartmenuEntry(c.entry);
        EXPECT_EQ(entry.name.Safe(), c.name) << c.entry;
        EXPECT_EQ(entry.targetFile.Safe(), c.target) << c.entry;
        // Icon expectations are checked only when the entry reports an icon.
        if (entry.hasIcon) {
            EXPECT_EQ(entry.iconFile.Safe(), c.icon) << c.entry;
            EXPECT_EQ(entry.iconIndex, c.iconIndex) << c.entry;
        }
    }
}

TEST(FileTypes, EntriesAndWhatMayBeRegistered) {
    struct Case {
        const char* entry;
        bool complete, keysSafe, registrable;
        const char* icon;
        const char* suffix;
        bool noOpen, textEdit;
    } cases[] = {
        {".log;LogFile=Log file;view.exe;view.exe,1;{textedit}", true, true, true, "view.exe", ",1", false,
         true},
        {" .cfg;CfgFile=Settings;{NULL};icons\\cfg.ico\t", true, true, true, "icons/cfg.ico", "", true,
         false},
        {".txt;TextFile=Text;edit.exe;edit.exe,-2;{TextEdit} other", true, true, true, "edit.exe", ",-2",
         false, true},
        {".a;A=;a.exe;a.ico", false, true, false, "a.ico", "", false, false},
        {".a;A;a.exe;a.ico", false, true, false, "a.ico", "", false, false},
        {".a;A=Alpha;;a.ico", false, true, false, "a.ico", "", false, false},
        {".a;A=Alpha;a.exe", false, true, false, "", "", false, false},
        {";A=Alpha;a.exe;a.ico", false, false, false, "a.ico", "", false, false},
        {".a;..\\Software\\X=Alpha;a.exe;a.ico", true, false, false, "a.ico", "", false, false},
        {".a;A=Alpha;..\\..\\bin\\sh;a.ico", true, true, false, "a.ico", "", false, false},
        {".a;A=Alpha;a.exe;/etc/icon.ico,1", true, true, false, "", ",1", false, false},
        {".a;A=Alpha;a.exe;a,b.ico", true, true, true, "a,b.ico", "", false, false},
    };
    for (const Case& c : cases) {
        const setup::FileTypeEntry type = setup::ParseFileTypeEntry(c.entry);
        EXPECT_EQ(type.complete, c.complete) << c.entry;
        EXPECT_EQ(type.keyNamesSafe, c.keysSafe) << c.entry;
        EXPECT_EQ(type.Registrable(), c.registrable) << c.entry;
        EXPECT_EQ(type.iconFile.checked, c.icon) << c.entry;
        EXPECT_EQ(type.iconSuffix, c.suffix) << c.entry;
        EXPECT_EQ(type.noOpenCommand, c.noOpen) << c.entry;
        EXPECT_EQ(type.textEdit, c.textEdit) << c.entry;
    }
    const setup::FileTypeEntry log =
        setup::ParseFileTypeEntry(".log;LogFile=Log file = text;view.exe;view.exe");
    EXPECT_EQ(log.extension, ".log");
    EXPECT_EQ(log.className, "LogFile");
    EXPECT_EQ(log.description, "Log file = text");
    EXPECT_EQ(log.openCommand.checked, "view.exe");

    // The walk over the list ends at an empty entry.
    EXPECT_EQ(setup::ParseFileTypes(STRING(".a;A=Alpha;a.exe;a.ico||.b;B=Beta;b.exe;b.ico")).size(), 1u);
}

}  // namespace
