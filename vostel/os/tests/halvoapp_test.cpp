// The argument store and its tests, the language, the start banner and the entry point.
#include "vostel/os/halvoapp.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/process.h"
#include "testing/scratch_folder.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

namespace {

class HalvoAppTest : public SandboxTest {
protected:
    // Closing the log, clearing the arguments and setting language 9 again undoes each test's
    // changes to the static HALVOAPP and logging state.
    void TearDown() override {
        LOGITARG("/LOGITCLOSE");
        HALVOAPP::SetArgs(0, nullptr);
        HALVOAPP::SetLanguage(9);
        SandboxTest::TearDown();
    }
    // Prepends a program path as argv[0], so the listed arguments start at index 1 as on a real
    // command line.
    static void Args(std::vector<const char*> args) {
        args.insert(args.begin(), "/usr/bin/program");
        HALVOAPP::SetArgs(static_cast<int>(args.size()), args.data());
    }
};

TEST_F(HalvoAppTest, TestArgMatchesTheWholeName) {
    Args({"/ORDERX", "-remove", "plain", "/x:1"});
    // TestArg accepts "/" or "-" as a prefix, ignores case and needs the whole name to match. So
    // "ORDER" misses "/ORDERX", and neither "plain" (no prefix) nor argv[0] is ever matched.
    const std::pair<const char*, int> cases[] = {
        {"ORDER", 0}, {"orderx", 1}, {"REMOVE", 1}, {"plain", 0}, {"x", 0}, {"x:1", 1}, {"usr/bin/program", 0}};
    for (const auto& [name, expected] : cases) EXPECT_EQ(HALVOAPP::TestArg(name), expected) << name;
}

TEST_F(HalvoAppTest, TestArgValueCountsPrefixes) {
    Args({"/ORDERX", "-order:2", "/other"});
    // TestArgValue counts arguments whose name starts with the given text. "/ORDERX" and
    // "-order:2" both match "ORDER", so index 1 exists and index 2 does not.
    EXPECT_EQ(HALVOAPP::TestArgValue("ORDER", 0), 1);
    EXPECT_EQ(HALVOAPP::TestArgValue("ORDER", 1), 1);
    EXPECT_EQ(HALVOAPP::TestArgValue("ORDER", 2), 0);
    EXPECT_EQ(HALVOAPP::TestArgValue("NONE", 0), 0);
}

TEST_F(HalvoAppTest, GetArgValueForms) {
    struct Case {
        std::vector<const char*> args;
        const char* name;
        int n;
        const char* expected;  // nullptr: a null string
    };
    // A value is the next argument after a bare "-" switch, the text after the first ":", or the
    // rest glued to the name. A bare "/LANG" gives an empty value, while "-LANG" with nothing
    // after it gives null. With n, same-named switches count in order: "/A:1" is 0, "-a 2" is 1
    // and "/a3" is 2.
    const Case cases[] = {
        {{"-LANG", "FRENCH"}, "LANG", 0, "FRENCH"},
        {{"/lang:ger"}, "LANG", 0, "ger"},
        {{"/LANGGER"}, "LANG", 0, "GER"},
        {{"/LANG::x"}, "LANG", 0, ":x"},
        {{"/LANG"}, "LANG", 0, ""},
        {{"-LANG"}, "LANG", 0, nullptr},
        {{"/A:1", "-a", "2", "/a3"}, "a", 1, "2"},
        {{"/A:1", "-a", "2", "/a3"}, "a", 2, "3"},
        {{"/A:1"}, "A", 1, nullptr},
        {{}, "LANG", 0, nullptr},
    };
    for (const auto& c : cases) {
        Args(c.args);
        STRING value = HALVOAPP::GetArgValue(c.name, c.n);
        if (c.expected) {
            EXPECT_TRUE(value.NotNull() && value == c.expected) << c.name << " " << c.n << " " << value.CStr();
        } else {
            EXPECT_TRUE(value.IsNull()) << c.name << " " << c.n << " " << value.CStr();
        }
    }
}

TEST_F(HalvoAppTest, LogitArgsAreHandedOn) {
    Args({"/LOGIT:x.log", "/order", "-log:3", "/Logitkeep", "-LANG"});
    // Only the logging switches pass through, joined by single spaces in their original order.
    // With none present, the result is empty but not null.
    EXPECT_STREQ(HALVOAPP::GetLogitArgsString().CStr(), "/LOGIT:x.log -log:3 /Logitkeep");
    Args({"/order"});
    STRING none = HALVOAPP::GetLogitArgsString();
    EXPECT_TRUE(none.NotNull() && none.Length() == 0);
}

TEST_F(HalvoAppTest, LanguageNumbers) {
    const std::pair<const char*, int> texts[] = {{"GER", 7}, {"engl", 9}, {"French", 12}, {"HUNGARIAN", 14},
                                                 {"16", 16}, {"german", 0}};
    for (const auto& [text, number] : texts) EXPECT_EQ(HALVOAPP::LanguageFromText(text), number) << text;
    const std::pair<const char*, int> codes[] = {{"de", 7}, {"en", 9}, {"fr", 12}, {"hu", 14},
                                                 {"it", 16}, {"xx", 9}, {"", 9}};
    for (const auto& [code, number] : codes) EXPECT_EQ(HALVOAPP::LanguageFromLocaleCode(code), number) << code;
}

TEST_F(HalvoAppTest, StartBanner) {
    LOGITARG("/LOGIT");
    HALVOAPP::SetDirectories("/prog", "/start");
    HALVOAPP::InitialLogit("Setup", "1.2", "Dec 12 2026");
    // Stripping the bracketed line prefixes lets each banner line be found as one unbroken string.
    std::string log = std::regex_replace(Slurp(Path("logit.log")), std::regex(R"(\[\d{4}\.\d{2}:[0-9a-f]{3}\] )"), "");
    EXPECT_NE(log.find("Setup Version 1.2\r\nStarted "), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(Started \d{4}-\d\d-\d\d \d\d:\d\d:\d\d\r\n)")));
    EXPECT_NE(log.find("Compiled Dec 12 2026\r\nCurrent Directory: " + dir_.string() + " (exe directory)\r\n"),
              std::string::npos);
    EXPECT_NE(log.find("Working Directory: /start (gWorkDir, program started from here)\r\n"), std::string::npos);
    EXPECT_NE(log.find("Running under " + platform::SystemName() + "\r\n\r\n"), std::string::npos) << log;
}

// What the application main saw, for the entry-point tests.
std::vector<std::string> seenArgs;
// These are globals because RecordingMain is passed as a plain function pointer and cannot
// capture.
int seenLanguage = 0;
bool sawEnvironment = false;

int RecordingMain(int argc, const char** argv, const char** envp, HINSTANCE) {
    seenArgs.assign(argv, argv + argc);
    seenLanguage = HALVOAPP::GetLanguage();
    for (const char** e = envp; *e; ++e) sawEnvironment |= std::string(*e).rfind("HOME=", 0) == 0;
    // It returns 42 only if argv is null-terminated, so the expected 42 checks that as well.
    return argv[argc] == nullptr ? 42 : -1;
}

TEST_F(HalvoAppTest, EntryPointRunsTheApplication) {
    // Lines of commandline.ini are trimmed of spaces, tabs and CR, blank lines are skipped, and
    // its arguments follow the real ones. Its /LANG:FRENCH sets language 12 before the application
    // runs.
    Put(Path("commandline.ini"), "  /EXTRA1 \r\n\r\n\t-extra2\t\r\n   \n/LANG:FRENCH");
    char* argv[] = {const_cast<char*>("prog"), const_cast<char*>("-logit:run.log"), const_cast<char*>("plain")};
    seenArgs.clear();
    // As the expected list shows, VostelMain replaces argv[0] with the executable's full path and
    // passes the environment on.
    EXPECT_EQ(VostelMain(3, argv, RecordingMain), 42);
    std::vector<std::string> expected = {platform::ExecutablePath(), "-logit:run.log", "plain", "/EXTRA1", "-extra2",
                                         "/LANG:FRENCH"};
    EXPECT_EQ(seenArgs, expected);
    EXPECT_EQ(seenLanguage, 12);
    EXPECT_TRUE(sawEnvironment);
    EXPECT_EQ(HALVOAPP::GetGlobalWorkDir(), dir_.c_str());
    EXPECT_EQ(HALVOAPP::GetHandleInstanceApp(), platform::ProgramModule());
    EXPECT_EQ(HALVOAPP::GetHandleInstanceRes(), platform::ProgramModule());
    // The program directory became the current one; the log was opened there and closed at the end.
    std::string programDir = HALVOAPP::GetProgramDir().CStr();
    EXPECT_EQ(platform::CurrentDirectory(), programDir);
    EXPECT_FALSE(halvo::LoggingOn());
    std::string log = Slurp(programDir + "/run.log");
    std::filesystem::remove(programDir + "/run.log");
    // The log records the search for commandline.ini in the starting folder, the added arguments
    // counted from index 3, and the application's return value.
    EXPECT_NE(log.find("Trying " + dir_.string() + "/commandline.ini\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("Program Argument 3= /EXTRA1\r\n"), std::string::npos);
    EXPECT_NE(log.find("GetArgValue(\"LANG\", 0) returned FRENCH\r\n"), std::string::npos);
    EXPECT_NE(log.find("AppMain returned 42\r\n"), std::string::npos);
}

TEST_F(HalvoAppTest, EntryPointWithoutApplicationReports) {
    halvo::AssertCounter reports;
    char* argv[] = {const_cast<char*>("prog")};
    // Without an application function, VostelMain returns 0 and reports pfnAppMain once.
    EXPECT_EQ(VostelMain(1, argv, nullptr), 0);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "pfnAppMain");
}

}  // namespace
