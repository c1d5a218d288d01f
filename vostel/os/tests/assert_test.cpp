// The assertion report: details block in both languages, "assert.log", hook, asker, no-assert.
#include "vostel/os/assert.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/system_error.h"
#include "testing/scratch_folder.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"

namespace {

// The hook set up in SetUp counts reports and keeps the last one. TearDown puts back the previous
// hook, drops the asker, resets the language to 9 and closes the log.
class AssertTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        halvo::SetAppName("tester");
        previousHook_ = halvo::SetAssertHook([this](const ASSERTREPORT& r) {
            ++hookCalls_;
            last_ = r;
        });
    }
    void TearDown() override {
        halvo::SetAssertHook(previousHook_);
        halvo::SetAssertAsker(nullptr);
        HALVOAPP::SetLanguage(9);
        // "/NOASSERT" toggles the flag, as NonSilentReportAsksUnlessNoAssert shows, so a test that
        // left it on gets it switched off here.
        if (halvo::NoAssert()) LOGITARG("/NOASSERT");
        LOGITARG("/LOGITCLOSE");
        SandboxTest::TearDown();
    }

    halvo::AssertHook previousHook_;
    int hookCalls_ = 0;
    ASSERTREPORT last_;
};

TEST_F(AssertTest, PassingConditionDoesNothing) {
    // A passing condition returns 1, calls no hook and writes no log file.
    EXPECT_EQ(AssertMsg(1, "x", "strings", 1, nullptr, 0), 1);
    EXPECT_EQ(hookCalls_, 0);
    EXPECT_FALSE(std::filesystem::exists(Path("assert.log")));
}

TEST_F(AssertTest, SilentReportAppendsToAssertLog) {
    platform::SetLastError(0);
    // The last argument 1 makes the report silent: it goes to the hook and to assert.log. The path
    // shrinks to "strings", and error 0 shows as "0L" with empty text.
    EXPECT_EQ(AssertMsg(0, "i>=0 && i<this->StrLen", "C:\\src\\strings", 120, "i= 5, len= 3, buf= abc", 1), 1);
    const std::string details =
        "    Condition: i>=0 && i<this->StrLen\r\n    Location : strings line 120\r\n    Last Err.: 0L ()\r\n"
        "    Add. Info: i= 5, len= 3, buf= abc\r\n";
    EXPECT_EQ(last_.details, details);
    EXPECT_EQ(hookCalls_, 1);
    std::string log = Slurp(Path("assert.log"));
    ASSERT_EQ(log.rfind("--- tester --- ", 0), 0u) << log;
    EXPECT_NE(log.find(" ---\r\n\r\n" + details + "\r\n\r\n"), std::string::npos) << log;
    AssertMsg(0, "second", "x", 1, nullptr, 1);
    // The second report is appended, so the first header still starts the file.
    EXPECT_EQ(Slurp(Path("assert.log")).find("--- tester"), 0u);
    EXPECT_NE(Slurp(Path("assert.log")).find("second"), std::string::npos);
}

TEST_F(AssertTest, GermanDetailsAndSystemError) {
    HALVOAPP::SetLanguage(7);
    platform::SetLastError(2);
    AssertMsg(0, "buffer", "/home/src/strings.cpp", 7, nullptr, 1);
    // Language 7 switches the labels to German; a null info shows as "<null>".
    EXPECT_EQ(last_.details, "    Bedingung: buffer\r\n    Datei: strings.cpp Zeile 7\r\n    Code : 2L (" +
                                 platform::ErrorText(2) + ")\r\n    Info : <null>\r\n");
}

TEST_F(AssertTest, SourceTagIsTheLastPathPart) {
    const std::pair<const char*, const char*> cases[] = {
        {"strings", "strings"}, {"a\\b\\dynarray.cpp", "dynarray.cpp"}, {"d:osys", "osys"}, {"x/y:z\\w", "w"}};
    for (const auto& [path, tag] : cases) {
        AssertMsg(0, "c", path, 1, nullptr, 1);
        EXPECT_EQ(last_.source, tag) << path;
    }
}

TEST_F(AssertTest, ReportIsLogged) {
    LOGITARG("/LOGIT");
    AssertMsg(0, "cond", "tag", 3, "more", 1);
    std::string log = Slurp(Path("logit.log"));
    // "/LOGIT" turns logging on, so the report also reaches logit.log.
    EXPECT_NE(log.find("] *** ASSERTION FAILED: \r\n    Condition: cond\r\n"), std::string::npos) << log;
}

int askerCalls = 0;
std::string askerMessage;
int AnswerYes(const char*, const char* message) {
    ++askerCalls;
    askerMessage = message;
    return 1;
}

TEST_F(AssertTest, NonSilentReportAsksUnlessNoAssert) {
    askerCalls = 0;
    halvo::SetAssertAsker(AnswerYes);
    // Answering 1 continues and returns 1; a report shown to the asker is not handed to the hook.
    EXPECT_EQ(AssertMsg(0, "cond", "tag", 3, nullptr, 0), 1);
    EXPECT_EQ(askerCalls, 1);
    EXPECT_EQ(askerMessage.rfind("Unexpected condition encountered!\n\n", 0), 0u);
    EXPECT_NE(askerMessage.find("    Condition: cond\r\n"), std::string::npos);
    EXPECT_NE(askerMessage.find("\nDo you want to try to continue with the program?"), std::string::npos);
    EXPECT_EQ(hookCalls_, 0);  // shown, so not handed to the hook

    // The first toggle routes the report to the hook without asking; the second brings the asker
    // back.
    LOGITARG("/NOASSERT");
    AssertMsg(0, "cond", "tag", 3, nullptr, 0);
    EXPECT_EQ(askerCalls, 1);
    EXPECT_EQ(hookCalls_, 1);
    LOGITARG("/NOASSERT");
    AssertMsg(0, "cond", "tag", 3, nullptr, 0);
    EXPECT_EQ(askerCalls, 2);
}

TEST_F(AssertTest, WithoutAnAskerEveryReportIsSilent) {
    EXPECT_EQ(AssertMsg(0, "cond", "tag", 3, nullptr, 0), 1);
    EXPECT_EQ(hookCalls_, 1);
    // The report reaches the hook with silent still 0, as passed.
    EXPECT_EQ(last_.silent, 0);
}

TEST_F(AssertTest, AnsweringNoEndsTheProcess) {
    halvo::SetAssertAsker([](const char*, const char*) { return 0; });
    // An asker answering 0 makes the process exit with code 1; EXPECT_EXIT checks this in a child
    // process.
    EXPECT_EXIT(AssertMsg(0, "cond", "tag", 3, nullptr, 0), ::testing::ExitedWithCode(1), "");
}

TEST_F(AssertTest, CounterKeepsProvokedReportsQuiet) {
    halvo::SetAssertAsker(AnswerYes);
    askerCalls = 0;
    {
        // While the counter lives, reports reach neither the asker, the log file nor the test's
        // hook. They are only counted, and the hook comes back when the counter ends.
        halvo::AssertCounter counter;
        AssertMsg(0, "one", "tag", 1, nullptr, 0);
        AssertMsg(0, "two", "tag", 2, nullptr, 1);
        EXPECT_EQ(counter.Count(), 2);
        EXPECT_EQ(counter.Last().condition, "two");
    }
    EXPECT_EQ(askerCalls, 0);
    EXPECT_FALSE(std::filesystem::exists(Path("assert.log")));
    AssertMsg(0, "three", "tag", 3, nullptr, 1);
    EXPECT_EQ(hookCalls_, 1);  // the previous hook is back
}

}  // namespace
