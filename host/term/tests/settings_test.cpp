// The command line and the settings file.

#include <gtest/gtest.h>

#include <cstdlib>

#include "host/term/term_settings.h"
#include "testing/scratch_folder.h"

using namespace halvoterm;

namespace {

// Checks ParseArguments against a table of cases, NormaliseOptions on a few strings, UserSettings
// saved to a file and read back through a new object, and SettingsPath under XDG_CONFIG_HOME. Each
// case of the table parses into fresh TERMSETTINGS. A failing case only has to leave a non-empty
// error; a passing case must give exactly the listed emulation, options, size and command.
TEST(Arguments, ReadAsATable) {
    struct CASE {
        std::vector<std::string> args;
        bool ok;
        int emulation;
        std::string options;
        int columns, rows;
        std::vector<std::string> command;
    };
    // The defaults are emulation 3 and 80x24. The names map to numbers (VT100 to 5, vt52 to 4,
    // linux and xterm to 13, dtterm to 14), in either case. Everything after "-e" or "--" is the
    // command, even "--size". A size without an "x", 1 column or 9999 rows, a negative font size,
    // a missing value and options meant for emulation 5 are all refused.
    const CASE cases[] = {
        {{}, true, 3, "", 80, 24, {}},
        {{"--emulation", "VT100"}, true, 5, "", 80, 24, {}},
        {{"--emulation", "vt52", "--size", "132x50"}, true, 4, "", 132, 50, {}},
        {{"--emulation", "linux", "--options", "{meta}"}, true, 13, "{meta}", 80, 24, {}},
        {{"--emulation", "xterm"}, true, 13, "", 80, 24, {}},  // served by its class
        {{"--emulation", "dtterm"}, true, 14, "", 80, 24, {}},
        {{"-e", "vttest", "-V"}, true, 3, "", 80, 24, {"vttest", "-V"}},
        {{"--", "sh", "-c", "--size"}, true, 3, "", 80, 24, {"sh", "-c", "--size"}},
        {{"--emulation", "vt999"}, false, 0, "", 0, 0, {}},
        {{"--emulation"}, false, 0, "", 0, 0, {}},
        {{"--size", "80"}, false, 0, "", 0, 0, {}},
        {{"--size", "1x24"}, false, 0, "", 0, 0, {}},
        {{"--size", "80x9999"}, false, 0, "", 0, 0, {}},
        {{"--font-size", "-3"}, false, 0, "", 0, 0, {}},
        {{"--options", "[5]{meta}*"}, false, 0, "", 0, 0, {}},  // for another emulation
        {{"-e"}, false, 0, "", 0, 0, {}},
        {{"--bogus"}, false, 0, "", 0, 0, {}},
    };
    for (const CASE& c : cases) {
        TERMSETTINGS s;
        std::string error;
        const bool ok = ParseArguments(c.args, s, &error);
        // The printed arguments name the failing case in each message.
        const std::string label = ::testing::PrintToString(c.args);
        ASSERT_EQ(ok, c.ok) << label << " " << error;
        if (!ok) {
            EXPECT_FALSE(error.empty()) << label;
            continue;
        }
        EXPECT_EQ(s.emulation, c.emulation) << label;
        EXPECT_EQ(s.options, c.options) << label;
        EXPECT_EQ(s.columns, c.columns) << label;
        EXPECT_EQ(s.rows, c.rows) << label;
        EXPECT_EQ(s.command, c.command) << label;
    }
}

TEST(Arguments, OptionsStringsNormalised) {
    // A bare options string gets the "[3]" prefix and the "*" end; text after "*" is dropped; a
    // string for another emulation, or one of 300 characters, gives "".
    EXPECT_EQ(NormaliseOptions(3, "{nrc:K}{meta}"), "[3]{nrc:K}{meta}*");
    EXPECT_EQ(NormaliseOptions(3, "[3]{meta}*"), "[3]{meta}*");
    EXPECT_EQ(NormaliseOptions(3, "[3]{meta}* trailing words"), "[3]{meta}*");
    EXPECT_EQ(NormaliseOptions(3, ""), "[3]*");
    EXPECT_EQ(NormaliseOptions(3, "[13]{meta}*"), "");
    EXPECT_EQ(NormaliseOptions(3, std::string(300, 'x')), "") << "longer than the module's room";
}

class SettingsFile : public ScratchDirTest {};

TEST_F(SettingsFile, KeptPerEmulationAndWrittenWhole) {
    const std::string path = Path("config/halvoterm/settings");
    {
        UserSettings s(path);
        // A file that does not exist yet gives empty options and font size 0.
        EXPECT_EQ(s.Options(3), "");
        EXPECT_EQ(s.FontSize(), 0);
        s.SetOptions(3, "[3]{meta}*");
        s.SetOptions(13, "[13]{utf8}*");
        s.SetFontSize(14);
        ASSERT_TRUE(s.Save());
    }
    UserSettings again(path);
    EXPECT_EQ(again.Options(3), "[3]{meta}*");
    EXPECT_EQ(again.Options(13), "[13]{utf8}*");
    // An emulation that was never set reads back as "".
    EXPECT_EQ(again.Options(5), "");
    EXPECT_EQ(again.FontSize(), 14);
    // Options are kept under a key per emulation number, such as "Options3".
    EXPECT_NE(Slurp(path).find("Options3=[3]"), std::string::npos) << Slurp(path);
}

TEST_F(SettingsFile, DamagedOrMissingValuesTakeDefaults) {
    const std::string path = Path("settings");
    // Holds a font size that is not a number, a key without "=", and a line of control bytes.
    Put(path, "FontSize=huge\r\nOptions3\r\n\x01\x02garbage\r\n");
    UserSettings s(path);
    EXPECT_EQ(s.FontSize(), 0);
    EXPECT_EQ(s.Options(3), "");
}

TEST_F(SettingsFile, PathFollowsXdgConfigHome) {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // The old value is kept so that it can be put back, since setenv changes it for the whole test
    // process.
    const std::string saved = old ? old : "";
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    EXPECT_EQ(SettingsPath(), dir_.string() + "/halvoterm/settings");
    // A relative XDG_CONFIG_HOME is not used.
    setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    EXPECT_EQ(SettingsPath().find("relative"), std::string::npos);
    if (old)
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
