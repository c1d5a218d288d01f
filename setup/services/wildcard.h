// Wildcard patterns of the extraction engine and of the protected-files list: "*" matches any run
// of characters (separators included), "?" any one character, "[...]" one character of a set with
// ranges ("a-z"), negated by a leading "!" or "^"; "\" makes the next character literal.
#pragma once

#include <string>
#include <string_view>

namespace unzip {

// Whether name matches pattern; with ignoreCase, letters compare without regard to case.
bool WildcardMatch(std::string_view pattern, std::string_view name, bool ignoreCase);

// True when pattern holds no wildcard (escapes allowed); literal then receives the text it matches.
bool LiteralPattern(std::string_view pattern, std::string& literal);

// name as a pattern that matches exactly name: every "*", "?", "[" and "\" gets a "\" before it.
std::string EscapeWildcards(std::string_view name);

}  // namespace unzip
