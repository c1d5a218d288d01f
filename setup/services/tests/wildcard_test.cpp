// The wildcard rules of the engine and the protected-files list, as a table.
#include "setup/services/wildcard.h"

#include <gtest/gtest.h>

namespace {

// One table row: match is the expected result of WildcardMatch(pattern, name, ignoreCase).
struct Case {
    const char* pattern;
    const char* name;
    bool ignoreCase;
    bool match;
};

// "*" matches any run, including an empty one and "/", and "?" matches exactly one character.
// "[...]" is a set or range, negated by "!" or "^"; a "]" placed first or escaped is literal, and
// an unclosed "[" stands for itself. "\" escapes the next character, and a trailing one matches
// itself. ignoreCase applies to ranges as well.
const Case kCases[] = {
    {"*", "", false, true},
    {"*", "any/thing", false, true},  // "*" crosses separators
    {"*.cfg", "sub/settings.cfg", false, true},
    {"*.cfg", "settings.cfg.bak", false, false},
    {"?", "", false, false},
    {"a?c", "abc", false, true},
    {"a?c", "ac", false, false},
    {"a*b*c", "aXXbYYbZZc", false, true},  // backtracking over several stars
    {"a*b*c", "aXXbYYbZZ", false, false},
    {"*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false, false},
    {"[abc]", "b", false, true},
    {"[abc]", "d", false, false},
    {"[a-z]x", "qx", false, true},
    {"[a-z]x", "Qx", false, false},
    {"[a-z]x", "Qx", true, true},
    {"[A-Z]x", "qX", true, true},
    {"[!a-z]", "q", false, false},
    {"[!a-z]", "5", false, true},
    {"[^0-9]", "5", false, false},
    {"[]]", "]", false, true},
    {"[a\\]]", "]", false, true},
    {"[abc", "[abc", false, true},  // an unclosed "[" is itself
    {"\\*", "*", false, true},
    {"\\*", "x", false, false},
    {"data\\[1\\].txt", "data[1].txt", false, true},
    {"data[1].txt", "data[1].txt", false, false},
    {"data[1].txt", "data1.txt", false, true},
    {"README.TXT", "readme.txt", false, false},
    {"README.TXT", "readme.txt", true, true},
    {"trailing\\", "trailing\\", false, true},
};

TEST(Wildcard, MatchesByTheTable) {
    for (const Case& c : kCases) {
        EXPECT_EQ(unzip::WildcardMatch(c.pattern, c.name, c.ignoreCase), c.match)
            << c.pattern << " vs " << c.name << (c.ignoreCase ? " (no case)" : "");
    }
}

// EscapeWildcards must give a pattern that LiteralPattern turns back into the exact name. That
// pattern must match the name alone, not the name with one more character.
TEST(Wildcard, EscapedNamesMatchOnlyThemselves) {
    for (const char* name : {"plain.txt", "data[1].txt", "what?.txt", "star*.txt", "back\\slash", "[!x]"}) {
        const std::string pattern = unzip::EscapeWildcards(name);
        std::string literal;
        EXPECT_TRUE(unzip::LiteralPattern(pattern, literal)) << name;
        EXPECT_EQ(literal, name);
        EXPECT_TRUE(unzip::WildcardMatch(pattern, name, false)) << name;
        EXPECT_FALSE(unzip::WildcardMatch(pattern, std::string(name) + "x", false)) << name;
    }
    std::string literal;
    // LiteralPattern fails on a live "*" or a closed set, but an unclosed "[" counts as plain
    // text.
    EXPECT_FALSE(unzip::LiteralPattern("*.txt", literal));
    EXPECT_FALSE(unzip::LiteralPattern("a[bc]", literal));
    EXPECT_TRUE(unzip::LiteralPattern("a[bc", literal));
    EXPECT_EQ(literal, "a[bc");
}

}  // namespace
