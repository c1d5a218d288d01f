// Matching walks pattern and name once, remembering only the last "*": every other element takes
// exactly one character, so resuming behind that star is enough and the cost stays linear in
// practice (quadratic at worst), never exponential.
#include "setup/services/wildcard.h"

namespace unzip {
namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Same(char a, char b, bool ignoreCase) {
    return a == b || (ignoreCase && Lower(a) == Lower(b));
}

// The set that starts at pattern[pos] == '['; end receives the index behind its "]". False when
// the set isn't closed, and then "[" stands for itself.
bool ParseSet(std::string_view pattern, std::size_t pos, std::size_t& end) {
    std::size_t i = pos + 1;
    if (i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^')) ++i;
    if (i < pattern.size() && pattern[i] == ']') ++i;  // a leading "]" is a member
    while (i < pattern.size() && pattern[i] != ']') {
        if (pattern[i] == '\\' && i + 1 < pattern.size()) ++i;
        ++i;
    }
    if (i >= pattern.size()) return false;
    end = i + 1;
    return true;
}

bool InRange(char c, char lo, char hi) {
    const auto u = static_cast<unsigned char>(c);
    return u >= static_cast<unsigned char>(lo) && u <= static_cast<unsigned char>(hi);
}

// Whether c is in the set pattern[pos, end) (pos at "[", end behind "]").
bool SetHas(std::string_view pattern, std::size_t pos, std::size_t end, char c, bool ignoreCase) {
    std::size_t i = pos + 1;
    bool negate = false;
    if (pattern[i] == '!' || pattern[i] == '^') {
        negate = true;
        ++i;
    }
    const std::size_t last = end - 1;  // the closing "]"
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    bool found = false;
    while (i < last) {
        char lo = pattern[i];
        if (lo == '\\' && i + 1 < last) lo = pattern[++i];
        ++i;
        char hi = lo;
        if (i + 1 < last && pattern[i] == '-') {
            hi = pattern[i + 1];
            i += 2;
            if (hi == '\\' && i < last) hi = pattern[i++];
        }
        if (InRange(c, lo, hi) || (ignoreCase && (InRange(Lower(c), lo, hi) || InRange(upper, lo, hi))))
            found = true;
    }
    return found != negate;
}

}  // namespace

bool WildcardMatch(std::string_view pattern, std::string_view name, bool ignoreCase) {
    std::size_t p = 0, n = 0;
    std::size_t starP = std::string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size()) {
            const char pc = pattern[p];
            if (pc == '*') {
                while (p < pattern.size() && pattern[p] == '*') ++p;
                if (p == pattern.size()) return true;
                starP = p;
                starN = n;
                continue;
            }
            std::size_t next = p + 1;
            bool ok;
            if (pc == '?') {
                ok = true;
            } else if (pc == '[' && ParseSet(pattern, p, next)) {
                ok = SetHas(pattern, p, next, name[n], ignoreCase);
            } else if (pc == '\\' && p + 1 < pattern.size()) {
                ok = Same(pattern[p + 1], name[n], ignoreCase);
                next = p + 2;
            } else {
                ok = Same(pc, name[n], ignoreCase);
            }
            if (ok) {
                p = next;
                ++n;
                continue;
            }
        }
        if (starP == std::string_view::npos) return false;
        p = starP;
        n = ++starN;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

bool LiteralPattern(std::string_view pattern, std::string& literal) {
    literal.clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '*' || c == '?') return false;
        std::size_t end;
        if (c == '[' && ParseSet(pattern, i, end)) return false;
        if (c == '\\' && i + 1 < pattern.size()) {
            literal += pattern[++i];
            continue;
        }
        literal += c;
    }
    return true;
}

std::string EscapeWildcards(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 4);
    for (char c : name) {
        if (c == '*' || c == '?' || c == '[' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace unzip
