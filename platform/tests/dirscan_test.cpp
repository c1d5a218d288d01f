/*
 * Checks platform::WildcardMatch against a table of patterns and names, and against one costly
 * pattern. The table sets the rules: letters match regardless of case, and "?" takes exactly one
 * character. A "*" takes any run, including none. A trailing ".*" also matches a name without a
 * dot. Bytes beyond ASCII are compared as they stand.
 */
#include "platform/dirscan.h"

#include <gtest/gtest.h>

#include <string>

TEST(WildcardMatch, Table) {
    struct Case {
        const char* pattern;
        const char* name;
        bool match;
    };
    const Case cases[] = {
        {"*", "", true},
        {"*", "anything.at.all", true},
        {"*.*", "noext", true},
        {"*.*", "..", true},
        {"*.txt", "A.TXT", true},
        {"*.txt", "a.txt.bak", false},
        {"?", "", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*a*b", "xaXbXb", true},  // the second "*" has to back off twice
        {"*a*b", "xaXbXc", false},
        {"a**b", "ab", true},
        {"readme.*", "README", true},
        {"readme.*", "README.md", true},
        {"readme.*", "READMEX", false},
        {"name", "NAME", true},
        {"name", "names", false},
        {"", "", true},
        {"", "x", false},
        {"\xc3\xa4*", "\xc3\xa4rger", true},  // bytes of UTF-8 names compare as they are
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " / " << c.name;
}

// Forty stars before a "b", against 20000 "a"s, can never match. The result is easy to get; what
// the test exercises is that the matcher does not retry every split of the name among the stars.
TEST(WildcardMatch, ManyStarsStayCheap) {
    const std::string pattern = std::string(40, '*') + "b";
    const std::string name(20000, 'a');
    EXPECT_FALSE(platform::WildcardMatch(pattern, name));
}
