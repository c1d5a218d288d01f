#include "platform/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(SplitCommandLine, QuotesAndBackslashes) {
    struct Case {
        const char* line;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"", {}},
        {"  a\tb  ", {"a", "b"}},
        {"\"two words\" x", {"two words", "x"}},
        {"a\"b c\"d", {"ab cd"}},
        {"\"\"", {""}},
        {R"(a\\b)", {R"(a\\b)"}},           // backslashes not before a quote stay
        {R"(\"quoted\")", {"\"quoted\""}},  // an escaped quote is a character
        {R"("a\\" b)", {R"(a\)", "b"}},     // an even run halves and the quote still closes
        {"\"open to the end", {"open to the end"}},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::SplitCommandLine(c.line), c.args) << c.line;
}

TEST(StartProcess, HiddenProgramsGetNoConsole) {
    platform::ProgramStart start;
    start.path = "sh";
    start.args = {"-c", "echo visible; test -t 0 && exit 3; read x; exit 4"};
    start.hidden = true;
    start.wait = true;
    // Standard input is /dev/null: read fails at once and the exit code is read's failure path.
    EXPECT_EQ(platform::StartProcess(start), 4);
    start.path = "";
    EXPECT_EQ(platform::StartProcess(start), -1);
}

}  // namespace
