// The diagnostic log: switches, the line format and its limits, files and streams.
#include "vostel/os/logit.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "testing/scratch_folder.h"
#include "vostel/os/assert.h"

namespace {

class LogitTest : public SandboxTest {
protected:
    // Closing the log after each test keeps one test's open file out of the next, since logging
    // state lasts for the whole process.
    void TearDown() override {
        LOGITARG("/LOGITCLOSE");
        SandboxTest::TearDown();
    }
    // The log's lines after the two opening lines ("START LOGGING", "Running as").
    std::string Body(const std::string& path = "logit.log") {
        // Skips through the end of the "Running as" line. If that line is absent, the whole file
        // comes back.
        std::string all = Slurp(Path(path));
        std::size_t start = all.find("Running as ");
        if (start == std::string::npos) return all;
        return all.substr(all.find('\n', start) + 1);
    }
};

// Matches the per-line prefix: a bracketed stamp of 4 digits, 2 digits and 3 hex digits, then a
// space.
const std::regex kPrefix(R"(\[\d{4}\.\d{2}:[0-9a-f]{3}\] )");

TEST_F(LogitTest, OffUntilASwitchOpensTheLog) {
    EXPECT_EQ(LOGIT("x\n"), 0);
    EXPECT_FALSE(std::filesystem::exists(Path("logit.log")));
    EXPECT_EQ(LOGITARG("/LOGIT"), 1);
    EXPECT_EQ(LOGIT("x\n"), 1);
    std::string all = Slurp(Path("logit.log"));
    EXPECT_TRUE(std::regex_search(all, std::regex(R"(^\[\d{4}\.\d{2}:[0-9a-f]{3}\] START LOGGING at .+ \d\d:\d\d:\d\d\r\n)")))
        << all;
    EXPECT_NE(all.find("] Running as /"), std::string::npos);
    EXPECT_NE(all.find(" bytes, "), std::string::npos);
    EXPECT_EQ(LOGITARG("/LOGITCLOSE"), 1);
    EXPECT_EQ(LOGIT("y\n"), 0);
}

TEST_F(LogitTest, LineFormat) {
    LOGITARG("-logit");
    LOGIT("plain 100 percent\n");
    LOGIT("formatted %d %s\n", 42, "ok");
    LOGIT("two\nlines\n");
    LOGIT("no line end");
    std::string body = Body();
    // Each LOGIT call gets one prefix. Only a final "\n" becomes CRLF, an inner "\n" stays as it
    // is, and a call without one writes no line end.
    std::vector<std::string> expected = {"plain 100 percent\r\n", "formatted 42 ok\r\n", "two\nlines\r\n",
                                         "no line end"};
    std::string withoutPrefix = std::regex_replace(body, kPrefix, "");
    std::string joined;
    for (const auto& line : expected) joined += line;
    EXPECT_EQ(withoutPrefix, joined);
    EXPECT_EQ(std::distance(std::sregex_iterator(body.begin(), body.end(), kPrefix), std::sregex_iterator()), 4);
}

TEST_F(LogitTest, LongLinesAreCutAt8191Characters) {
    LOGITARG("/LOGIT");
    halvo::AssertCounter reports;
    std::string big(20000, 'x');
    LOGIT("%s\n", big.c_str());
    std::string body = Body();
    // The whole entry, prefix included, is 8191 characters, and the cut is reported once.
    EXPECT_EQ(body.size(), 8191u);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "howmany < sizeof(buf)");
}

TEST_F(LogitTest, LevelSwitchAndCategories) {
    LOGITARG("/LOGIT");
    // Skips when an earlier test in this process has already raised the level, because levels only
    // add up.
    if (halvo::LogitLevel() != 0) GTEST_SKIP() << "needs a process of its own (ctest runs it so)";
    LOGITARG("/D:3");
    EXPECT_EQ(halvo::LogitLevel(), 3u);
    EXPECT_EQ(LOGIF(2, "two\n"), 1);
    EXPECT_EQ(LOGIF(4, "four\n"), 0);
    // A null format only asks whether that level is on, and writes nothing.
    EXPECT_EQ(LOGIF(2, nullptr), 1);
    EXPECT_EQ(LOGIF(4, nullptr), 0);
    LOGITARG("-d:16");  // 3 | 16 = 0x13
    EXPECT_EQ(halvo::LogitLevel(), 0x13u);
    // Of the two category calls, only 0x12 is logged; its 0x10 bit is in the level 0x13, while
    // 0x20 is not.
    EXPECT_EQ(LOGIF(0x12, "category one\n"), 1);
    EXPECT_EQ(LOGIF(0x22, "category two\n"), 0);
    std::string body = Body();
    EXPECT_NE(body.find("two\r\n"), std::string::npos);
    EXPECT_EQ(body.find("four"), std::string::npos);
    EXPECT_EQ(body.find("category two"), std::string::npos);
}

TEST_F(LogitTest, LevelSwitchOpensTheLog) {
    // The level only ever grows within a process, so expect what earlier tests left OR-ed in.
    std::uint32_t expected = halvo::LogitLevel() | 2;
    char line[32];
    // The switch writes one line holding the new level as 8 hex digits, and nothing else.
    std::snprintf(line, sizeof line, "LogitLevel %08x\r\n", static_cast<unsigned>(expected));
    EXPECT_EQ(LOGITARG("/LOG:2"), 1);
    EXPECT_TRUE(halvo::LoggingOn());
    EXPECT_EQ(std::regex_replace(Body(), kPrefix, ""), line);
}

TEST_F(LogitTest, LevelOnlySwitchDoesNotOpen) {
    // /D:n only sets the level. Unlike /LOG:n it does not open the log, so LOGIF still writes
    // nothing.
    EXPECT_EQ(LOGITARG("/D:7"), 1);
    EXPECT_FALSE(halvo::LoggingOn());
    EXPECT_EQ(LOGIF(1, "x"), 0);
}

TEST_F(LogitTest, FileForms) {
    LOGITARG("/LOGIT:named.log");
    LOGIT("first\n");
    LOGITARG("/LOGITKEEP:named.log");  // closes, then appends after an empty line
    LOGIT("second\n");
    LOGITARG("/LOGITCLOSE");
    std::string all = Slurp(Path("named.log"));
    EXPECT_NE(all.find("first\r\n\r\n["), std::string::npos) << all;
    EXPECT_NE(all.find("second\r\n"), std::string::npos);

    LOGITARG("/LOGITHARD:named.log");  // replaces the file
    LOGIT("third\n");
    all = Slurp(Path("named.log"));
    EXPECT_EQ(all.find("first"), std::string::npos);
    EXPECT_NE(all.find("third\r\n"), std::string::npos);
}

TEST_F(LogitTest, UniqueName) {
    // UNIQUE yields a name of the pattern checked below, and no other file such as logit.log is
    // created beside it.
    LOGITARG("-logit:UNIQUE");
    LOGITARG("/LOGITCLOSE");
    int found = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        EXPECT_TRUE(std::regex_match(entry.path().filename().string(), std::regex(R"(LOGIT_\d{9,}_\d{1,3}_[0-9A-F]+\.log)")))
            << entry.path();
        ++found;
    }
    EXPECT_EQ(found, 1);
}

TEST_F(LogitTest, StandardErrorStream) {
    ::testing::internal::CaptureStderr();
    // "stderr" as the file name sends lines to the standard error stream instead of a file.
    LOGITARG("/LOGIT:stderr");
    LOGIT("to the stream\n");
    LOGITARG("/LOGITCLOSE");
    std::string out = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("] to the stream\r\n"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(Path("logit.log")));
}

TEST_F(LogitTest, NotSwitches) {
    // These are not switches: no prefix, other names, /LOG and /D without a level, /LOGITCLOSE
    // with a value, and empty or prefix-only text. Each returns 0, and none opens the log.
    for (const char* arg : {"LOGIT", "/LOGX", "/LOG", "/D", "/LOGITCLOSE:x", "", "/"}) {
        EXPECT_EQ(LOGITARG(arg), 0) << arg;
    }
    EXPECT_EQ(LOGITARG(nullptr), 0);
    EXPECT_FALSE(halvo::LoggingOn());
}

TEST_F(LogitTest, NoAssertToggles) {
    EXPECT_FALSE(halvo::NoAssert());
    // Each /NOASSERT flips the setting, so a second one, in any case, turns it off again.
    LOGITARG("/NOASSERT");
    EXPECT_TRUE(halvo::NoAssert());
    LOGITARG("-noassert");
    EXPECT_FALSE(halvo::NoAssert());
}

TEST_F(LogitTest, LinesFromThreadsNeverInterleave) {
    LOGITARG("/LOGIT");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) LOGIT("thread %d line %03d %s\n", t, i, std::string(50, 'a' + t).c_str());
        });
    }
    for (auto& thread : threads) thread.join();
    std::string body = Body();
    // Each line must match whole, with 50 copies of its thread's letter. A line mixed with another
    // thread's text would not count toward the 800.
    std::regex line(R"(\[\d{4}\.\d{2}:[0-9a-f]{3}\] thread (\d) line \d{3} ([a-d])\2{49}\r\n)");
    EXPECT_EQ(std::distance(std::sregex_iterator(body.begin(), body.end(), line), std::sregex_iterator()), 800);
}

}  // namespace
