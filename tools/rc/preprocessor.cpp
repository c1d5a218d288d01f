/*
 * Turns a resource script into one flat token list, expanding object-like macros and obeying
 * conditional and include directives. Run resets the state, turns the option defines into macros
 * and reads the script. ProcessFile then walks each file character by character: lines that begin
 * with '#' go to Directive, and other active text goes through LexToken and then Emit, which
 * expands macros through Expand into out_. Each file keeps its own stack of open conditions, and
 * #include recurses into ProcessFile through Include and Find. Every token carries a group number
 * taken from nextGroup_, which is bumped at each blank, newline and block comment, so only tokens
 * written with nothing between them share a group. Location file numbers index files_, and the
 * script itself is file 0.
 */
#include "tools/rc/preprocessor.h"

#include <algorithm>
#include <cstdint>

#include "tools/rc/builtin_names.h"
#include "tools/rc/utf8.h"

namespace rc {

namespace {

// Each limit is checked where the recursion or growth happens and becomes a CompileError: include
// depth in Include, macro nesting in Expand, and parentheses in ConditionEvaluator.
constexpr int kMaxIncludeDepth = 32;
constexpr int kMaxMacroDepth = 64;
constexpr int kMaxParenDepth = 200;
constexpr std::size_t kMaxExpansion = 1u << 16;  // tokens from one use of a macro
constexpr std::size_t kMaxTokens = 1u << 18;     // tokens of a whole script

// Newline is left out on purpose, because it ends directives and lines and the callers count it
// separately.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}
bool IsIdentStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsIdentChar(char c) {
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Returns -1 for a character that is not a hex digit, and callers use that as their stop test; for
// example 'B' gives 11.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// True only when the last dot lies in the last path segment and the ASCII-lowercased extension is
// one of the C/C++ ones. For example "a/B.H" is true, and "dir.v2/res" is false because a '/'
// follows the dot. A matching include is processed header-only.
bool IsHeaderName(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string ext;
    for (char c : path.substr(dot + 1)) ext += static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return ext == "h" || ext == "hh" || ext == "hpp" || ext == "hxx" || ext == "c" || ext == "cc" ||
           ext == "cpp";
}

std::string_view SkipBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    return text.substr(i);
}

// Takes a C identifier off the front of text and advances text past it. If text does not start
// with a letter or underscore, it returns an empty view and leaves text unchanged, and callers
// test for that empty view to report a missing name.
std::string_view ReadIdentifier(std::string_view& text) {
    std::size_t i = 0;
    if (i < text.size() && IsIdentStart(text[i])) {
        while (i < text.size() && IsIdentChar(text[i])) ++i;
    }
    std::string_view name = text.substr(0, i);
    text.remove_prefix(i);
    return name;
}

// Evaluates the expression of #if and #elif on 64-bit values, with the operators and precedence
// of C (no ?:). Identifiers left after macro replacement count as 0.
class ConditionEvaluator {
public:
    // Only a reference to the token list is kept, so the vector must outlive the evaluator. Every
    // error is reported at where_, the location of the directive.
    ConditionEvaluator(const std::vector<Token>& tokens, Location where) : tokens_(tokens), where_(where) {}

    // The whole token list must form one expression, so leftover tokens such as the second number
    // in "1 2" are an error rather than being ignored.
    std::int64_t Run() {
        if (tokens_.empty()) throw CompileError(where_, "expected an expression after #if");
        std::int64_t value = Binary(0);
        if (pos_ < tokens_.size())
            throw CompileError(where_, "unexpected " + Describe(tokens_[pos_]) + " in #if");
        return value;
    }

private:
    // Binary operators by precedence level, loosest first.
    static int Level(const std::string& op) {
        // A higher level binds tighter, because Binary recurses from 0 up to 9 before reaching
        // Unary. An operator that is not in this table, such as ")", gets -1, which matches no
        // level, so the parse stops at it.
        static const std::pair<const char*, int> kLevels[] = {
            {"||", 0}, {"&&", 1}, {"|", 2},  {"^", 3},  {"&", 4}, {"==", 5}, {"!=", 5}, {"<", 6}, {">", 6},
            {"<=", 6}, {">=", 6}, {"<<", 7}, {">>", 7}, {"+", 8}, {"-", 8},  {"*", 9},  {"/", 9}, {"%", 9}};
        for (const auto& [name, level] : kLevels) {
            if (op == name) return level;
        }
        return -1;
    }

    // Each precedence level is one level of recursion, and the loop folds to the left, so
    // operators of equal level associate left. For example "1 - 2 - 3" at level 8 gives -1 and
    // then -4.
    std::int64_t Binary(int level) {
        if (level > 9) return Unary();
        std::int64_t left = Binary(level + 1);
        while (pos_ < tokens_.size() && tokens_[pos_].kind == TokenKind::Punct &&
               Level(tokens_[pos_].text) == level) {
            const std::string op = tokens_[pos_++].text;
            const std::int64_t right = Binary(level + 1);
            left = Apply(op, left, right);
        }
        return left;
    }

    // Arithmetic, bitwise and shift operators work on uint64 so that overflow wraps, and the shift
    // count is masked to 0..63, so "1 << 64" gives 1. Comparisons are signed. Both operands are
    // already evaluated before this is called, so "0 && 1/0" still throws.
    std::int64_t Apply(const std::string& op, std::int64_t a, std::int64_t b) {
        const auto ua = static_cast<std::uint64_t>(a);
        const auto ub = static_cast<std::uint64_t>(b);
        if (op == "||") return (a || b) ? 1 : 0;
        if (op == "&&") return (a && b) ? 1 : 0;
        if (op == "|") return static_cast<std::int64_t>(ua | ub);
        if (op == "^") return static_cast<std::int64_t>(ua ^ ub);
        if (op == "&") return static_cast<std::int64_t>(ua & ub);
        if (op == "==") return a == b;
        if (op == "!=") return a != b;
        if (op == "<") return a < b;
        if (op == ">") return a > b;
        if (op == "<=") return a <= b;
        if (op == ">=") return a >= b;
        if (op == "<<") return static_cast<std::int64_t>(ua << (ub & 63));
        if (op == ">>") return static_cast<std::int64_t>(ua >> (ub & 63));
        if (op == "+") return static_cast<std::int64_t>(ua + ub);
        if (op == "-") return static_cast<std::int64_t>(ua - ub);
        if (op == "*") return static_cast<std::int64_t>(ua * ub);
        // Only "/" and "%" can reach this point, since every other operator in the level table
        // returned above.
        if (b == 0) throw CompileError(where_, "division by zero in #if");
        // INT64_MIN / -1 would overflow, so the quotient wraps back to INT64_MIN and the remainder
        // is 0.
        if (a == INT64_MIN && b == -1) return op == "/" ? a : 0;
        return op == "/" ? a / b : a % b;
    }

    // A number gives its value, and an identifier left after expansion gives 0. Prefix operators
    // recurse, so "!-1" evaluates -1 and then gives 0.
    std::int64_t Unary() {
        if (pos_ >= tokens_.size()) throw CompileError(where_, "expected a value in #if");
        const Token& token = tokens_[pos_++];
        if (token.kind == TokenKind::Number) return token.value;
        if (token.kind == TokenKind::Identifier) return 0;
        if (token.kind == TokenKind::Punct) {
            if (token.text == "!") return Unary() == 0;
            if (token.text == "~") return static_cast<std::int64_t>(~static_cast<std::uint64_t>(Unary()));
            if (token.text == "-") return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(Unary()));
            if (token.text == "+") return Unary();
            if (token.text == "(") {
                // depth_ counts only open parentheses, so 201 nested "(" give an error.
                if (++depth_ > kMaxParenDepth)
                    throw CompileError(where_, "parentheses nest too deeply in #if");
                std::int64_t value = Binary(0);
                --depth_;
                // The inner Binary stopped at ")" because that token has no level, and the token
                // must be there to close the group.
                if (pos_ >= tokens_.size() || tokens_[pos_].text != ")")
                    throw CompileError(where_, "expected ')' in #if");
                ++pos_;
                return value;
            }
        }
        throw CompileError(where_, "unexpected " + Describe(token) + " in #if");
    }

    const std::vector<Token>& tokens_;
    Location where_;
    // Index of the next token that has not been consumed yet.
    std::size_t pos_ = 0;
    int depth_ = 0;
};

}  // namespace

// Only a reference to the file source is kept, so it must outlive the preprocessor.
Preprocessor::Preprocessor(FileSource& files, Options options)
    : source_(files), options_(std::move(options)) {}

// There is no lookup, so a file reached twice gets two indices. The returned index is what a
// Location's file number refers to.
int Preprocessor::AddFile(const std::string& path) {
    files_.push_back(path);
    return static_cast<int>(files_.size() - 1);
}

// Every piece of per-run state is cleared here, so one Preprocessor can run several scripts in
// turn.
std::vector<Token> Preprocessor::Run(const std::string& path) {
    out_.clear();
    files_.clear();
    macros_.clear();
    for (const auto& [name, value] : options_.defines) {
        Macro macro;
        // Defines get an empty Location. An empty value becomes "1", so a define given without a
        // value tests true in #if.
        macro.body = LexAll(value.empty() ? "1" : value, Location{});
        macros_[name] = std::move(macro);
    }
    std::optional<std::string> text = source_.Read(path);
    // The script is registered as file 0 even when it cannot be read, so the error can still name
    // it.
    if (!text) throw CompileError(Location{AddFile(path), 0}, "cannot read the script");
    ProcessFile(path, *text, false);
    // The end of the file lies on the script's last line.
    Token end;
    end.kind = TokenKind::End;
    int lines = 1;
    for (char c : *text) lines += c == '\n';
    if (!text->empty() && text->back() == '\n') --lines;
    end.where = Location{0, std::max(lines, 1)};
    out_.push_back(end);
    return std::move(out_);
}

// With headerOnly set, directives still run, so macros are defined and nested includes are read,
// but all other text is skipped like an inactive region.
void Preprocessor::ProcessFile(const std::string& path, const std::string& text, bool headerOnly) {
    const int file = AddFile(path);
    if (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0)
        throw CompileError(Location{file, 1}, "the file is UTF-16; save it as UTF-8");
    // The conditions belong to this file alone, so an #if must be closed by #endif in the same
    // file.
    std::vector<Condition> conditions;
    const auto active = [&] { return conditions.empty() || conditions.back().active; };
    // A UTF-8 byte order mark is skipped.
    std::size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    int line = 1;
    bool lineStart = true;
    const std::size_t n = text.size();

    while (pos < n) {
        const char c = text[pos];
        if (c == '\n') {
            ++line;
            ++pos;
            // Blanks and newlines advance the group, so tokens separated by white space never
            // share one.
            ++nextGroup_;
            lineStart = true;
            continue;
        }
        if (IsBlank(c)) {
            ++pos;
            ++nextGroup_;
            continue;
        }
        // This stops on the newline so that the newline branch counts the line and advances the
        // group.
        if (c == '/' && pos + 1 < n && text[pos + 1] == '/') {
            while (pos < n && text[pos] != '\n') ++pos;
            continue;
        }
        if (c == '/' && pos + 1 < n && text[pos + 1] == '*') {
            // Newlines inside the comment are counted so later locations stay right. An unclosed
            // comment is reported at the line where it starts.
            const std::size_t end = text.find("*/", pos + 2);
            if (end == std::string::npos) throw CompileError(Location{file, line}, "comment is not closed");
            line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(pos),
                                                text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
            pos = end + 2;
            ++nextGroup_;
            continue;
        }
        if (c == '#' && lineStart) {
            // One logical line: continuations joined, comments dropped, strings kept whole.
            const Location where{file, line};
            std::string logical;
            ++pos;
            bool inString = false;
            while (pos < n && text[pos] != '\n') {
                const char d = text[pos];
                // A backslash followed by a newline, or by CR LF, joins the next line. A backslash
                // followed by a CR with no LF after it falls through and is kept as text.
                if (d == '\\' && pos + 1 < n && (text[pos + 1] == '\n' || text[pos + 1] == '\r')) {
                    std::size_t next = pos + 1;
                    if (text[next] == '\r' && next + 1 < n && text[next + 1] == '\n') ++next;
                    if (text[next] == '\n') {
                        ++line;
                        pos = next + 1;
                        continue;
                    }
                }
                // Inside a string, a backslash copies the next character too, so an escaped quote
                // does not end the string, and "//" inside a string is kept.
                if (inString) {
                    logical += d;
                    if (d == '\\' && pos + 1 < n && text[pos + 1] != '\n')
                        logical += text[++pos];
                    else if (d == '"')
                        inString = false;
                    ++pos;
                    continue;
                }
                if (d == '"') inString = true;
                // The line comment ends the logical line. pos is left on the newline, which the
                // main loop then counts.
                if (d == '/' && pos + 1 < n && text[pos + 1] == '/') {
                    while (pos < n && text[pos] != '\n') ++pos;
                    break;
                }
                if (d == '/' && pos + 1 < n && text[pos + 1] == '*') {
                    const std::size_t end = text.find("*/", pos + 2);
                    if (end == std::string::npos)
                        throw CompileError(Location{file, line}, "comment is not closed");
                    line +=
                        static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(pos),
                                                    text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
                    pos = end + 2;
                    // A block comment becomes one space so the tokens on either side stay apart.
                    logical += ' ';
                    continue;
                }
                logical += d;
                ++pos;
            }
            // Directive is called in inactive regions too, because it must follow #if/#else/#endif
            // nesting there.
            Directive(logical, where, conditions, path);
            continue;
        }
        // Once any other character is seen, a '#' later on the same line is lexed as punctuation
        // rather than read as a directive.
        lineStart = false;
        if (!active() || headerOnly) {
            // Skipped text: only strings need care, so that a quote does not hide a comment.
            if (c == '"') {
                ++pos;
                while (pos < n && text[pos] != '"' && text[pos] != '\n') ++pos;
                if (pos < n && text[pos] == '"') ++pos;
            } else {
                ++pos;
            }
            continue;
        }
        // LexToken moves pos past one token and stamps it with this line. A string cannot span
        // lines.
        Token token = LexToken(text, pos, Location{file, line});
        Emit(token);
    }
    // The error is reported at the #if that is still open.
    if (!conditions.empty()) {
        throw CompileError(conditions.back().where, "#if is not closed by #endif before the end of the file");
    }
}

// The conditional directives are handled even in inactive regions, while every other directive
// does nothing there. taken records whether some branch of the current #if group has already been
// chosen.
void Preprocessor::Directive(const std::string& line, Location where, std::vector<Condition>& conditions,
                             const std::string& path) {
    std::string_view rest = SkipBlanks(line);
    if (rest.empty()) return;  // a lone "#"
    const std::string name(ReadIdentifier(rest));
    rest = SkipBlanks(rest);
    const bool active = conditions.empty() || conditions.back().active;

    if (name == "if" || name == "ifdef" || name == "ifndef") {
        // An #if inside an inactive region is marked taken and its expression is never evaluated.
        // Its #elif and #else therefore stay off as well: in "#if 0 / #if X / #else", the inner
        // #else stays off.
        Condition condition{active, false, false, false, where};
        if (active) {
            bool value;
            if (name == "if") {
                value = Evaluate(rest, where);
            } else {
                std::string_view text = rest;
                const std::string macro(ReadIdentifier(text));
                if (macro.empty()) throw CompileError(where, "expected a macro name after #" + name);
                // Built-in names count as defined even though they are not in macros_.
                const bool defined = macros_.count(macro) > 0 || IsBuiltin(macro);
                value = name == "ifdef" ? defined : !defined;
            }
            condition.active = value;
            condition.taken = value;
        } else {
            condition.taken = true;
        }
        conditions.push_back(condition);
        return;
    }
    if (name == "elif") {
        if (conditions.empty()) throw CompileError(where, "#elif without #if");
        Condition& condition = conditions.back();
        if (condition.sawElse) throw CompileError(where, "#elif after #else");
        // Take "#if 0 … #elif 1 … #elif 1": the first #elif turns on and sets taken, and the
        // second sees taken and stays off.
        if (condition.parentActive && !condition.taken) {
            condition.active = Evaluate(rest, where);
            condition.taken = condition.active;
        } else {
            condition.active = false;
        }
        return;
    }
    if (name == "else") {
        if (conditions.empty()) throw CompileError(where, "#else without #if");
        Condition& condition = conditions.back();
        if (condition.sawElse) throw CompileError(where, "a second #else for the same #if");
        condition.sawElse = true;
        // #else turns on only when the enclosing region is active and no earlier branch was taken.
        condition.active = condition.parentActive && !condition.taken;
        condition.taken = true;
        return;
    }
    if (name == "endif") {
        if (conditions.empty()) throw CompileError(where, "#endif without #if");
        conditions.pop_back();
        return;
    }
    if (!active) return;

    if (name == "define") {
        Define(rest, where);
    } else if (name == "undef") {
        const std::string macro(ReadIdentifier(rest));
        if (macro.empty()) throw CompileError(where, "expected a macro name after #undef");
        macros_.erase(macro);
    } else if (name == "include") {
        Include(rest, where, path);
    } else if (name == "pragma") {
        std::string_view text = rest;
        if (ReadIdentifier(text) == "once") onceFiles_.insert(path);
    } else if (name == "error") {
        // The message keeps the rest of the logical line, with comments already removed.
        throw CompileError(where, "#error " + std::string(rest));
    } else if (name == "warning" || name == "line" || name == "ident") {
        // Nothing to do for a resource script.
    } else if (name.empty()) {
        throw CompileError(where, "expected a directive name after '#'");
    } else {
        throw CompileError(where, "unknown directive #" + name);
    }
}

// For "#define A(x) x", the parameter list up to the first ')' is dropped and the macro is marked
// function-like, so any use of it in Expand is an error. An object-like name needs a blank after
// it, so "#define A+1" is rejected, while "#define EMPTY" expands to nothing.
void Preprocessor::Define(std::string_view rest, Location where) {
    const std::string name(ReadIdentifier(rest));
    if (name.empty()) throw CompileError(where, "expected a macro name after #define");
    Macro macro;
    if (!rest.empty() && rest.front() == '(') {
        // Function-like macros are kept only so that a header defining one still compiles.
        const std::size_t close = rest.find(')');
        if (close == std::string_view::npos)
            throw CompileError(where, "expected ')' in the parameters of " + name);
        rest.remove_prefix(close + 1);
        macro.functionLike = true;
    } else if (!rest.empty() && !IsBlank(rest.front())) {
        throw CompileError(where, "expected a blank after the macro name " + name);
    }
    // The body is lexed when the macro is defined, with the location of the #define; Expand
    // replaces that location with the place of use.
    macro.body = LexAll(rest, where);
    macros_[name] = std::move(macro);
}

void Preprocessor::Include(std::string_view rest, Location where, const std::string& path) {
    std::string name;
    bool quoted = true;
    // The quoted form searches beside the including file first, and the <...> form searches the
    // include directories first. The macro form is searched like the quoted form.
    if (!rest.empty() && (rest.front() == '"' || rest.front() == '<')) {
        const char close = rest.front() == '"' ? '"' : '>';
        quoted = close == '"';
        const std::size_t end = rest.find(close, 1);
        if (end == std::string_view::npos)
            throw CompileError(where, std::string("expected ") + close + " after #include");
        name = std::string(rest.substr(1, end - 1));
        if (!SkipBlanks(rest.substr(end + 1)).empty()) {
            throw CompileError(where, "unexpected text after the file name of #include");
        }
    } else {
        std::vector<Token> tokens;
        std::vector<const std::string*> activeMacros;
        // Each token gets its own expansion budget. The result must be exactly one string token,
        // so after "#define RES \"a.h\"" the line "#include RES" works.
        for (const Token& token : LexAll(rest, where)) {
            std::size_t budget = kMaxExpansion;
            Expand(token, tokens, activeMacros, budget, 0);
        }
        if (tokens.size() != 1 || tokens[0].kind != TokenKind::String) {
            throw CompileError(where, "expected \"file\" or <file> after #include");
        }
        name = tokens[0].text;
    }
    name = NormalisePath(name);
    if (name.empty()) throw CompileError(where, "expected a file name after #include");
    // Checked before opening the file, so a file that includes itself stops after 32 levels.
    if (depth_ >= kMaxIncludeDepth)
        throw CompileError(where, "#include nests too deeply (does a file include itself?)");

    std::optional<std::pair<std::string, std::string>> found = Find(name, path, quoted);
    if (!found) {
        // When the name has no '/', rfind gives npos and npos + 1 wraps to 0, so the whole name is
        // used. A missing file whose base name is a system header is skipped without an error.
        const std::string base = name.substr(name.rfind('/') + 1);
        if (IsSystemHeader(base)) return;  // its names are built in
        throw CompileError(where, "cannot open the include file '" + name + "'");
    }
    if (onceFiles_.count(found->first)) return;
    ++depth_;
    // Files with a C/C++ extension contribute only their directives.
    ProcessFile(found->first, found->second, IsHeaderName(found->first));
    --depth_;
}

// An absolute name is tried as it is. Otherwise, quoted includes try the including file's folder
// first, then the include directories in option order; angle includes try the directories first
// and the folder last. The first candidate that reads wins, and its path and contents are returned
// together.
std::optional<std::pair<std::string, std::string>> Preprocessor::Find(const std::string& name,
                                                                      const std::string& from,
                                                                      bool besideFirst) {
    std::vector<std::string> candidates;
    if (!name.empty() && name.front() == '/') {
        candidates.push_back(name);
    } else {
        const std::string beside = FolderOf(from) + name;
        if (besideFirst) candidates.push_back(beside);
        for (const std::string& dir : options_.includeDirs) {
            // "inc" and "inc/" both give "inc/a.h", and an empty directory gives just "a.h".
            candidates.push_back(dir.empty() || dir.back() == '/' ? dir + name : dir + "/" + name);
        }
        if (!besideFirst) candidates.push_back(beside);
    }
    for (const std::string& candidate : candidates) {
        std::optional<std::string> bytes = source_.Read(candidate);
        if (bytes) return std::make_pair(candidate, std::move(*bytes));
    }
    return std::nullopt;
}

// Searches relative to the file named by a Location; an unknown file index searches from an empty
// path. A file that is found is registered in files_ but is not processed.
std::optional<std::pair<std::string, std::string>> Preprocessor::Open(const std::string& name,
                                                                      Location from) {
    const std::string from_path = from.file >= 0 && from.file < static_cast<int>(files_.size())
                                      ? files_[static_cast<std::size_t>(from.file)]
                                      : std::string();
    auto found = Find(NormalisePath(name), from_path, true);
    if (found) AddFile(found->first);
    return found;
}

// "defined X" and "defined(X)" are turned into 1 or 0 before expansion, so their name is never
// expanded. A built-in name that is not shadowed by a macro becomes its value. Everything else is
// expanded, and ConditionEvaluator counts any identifiers that remain as 0.
bool Preprocessor::Evaluate(std::string_view expression, Location where) {
    const std::vector<Token> raw = LexAll(expression, where);
    std::vector<Token> tokens;
    std::vector<const std::string*> activeMacros;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i].kind == TokenKind::Identifier && raw[i].text == "defined") {
            const bool paren = i + 1 < raw.size() && raw[i + 1].text == "(";
            const std::size_t at = i + (paren ? 2 : 1);
            if (at >= raw.size() || raw[at].kind != TokenKind::Identifier)
                throw CompileError(where, "expected a macro name after 'defined'");
            if (paren && (at + 1 >= raw.size() || raw[at + 1].text != ")"))
                throw CompileError(where, "expected ')' after 'defined(" + raw[at].text + "'");
            Token value = raw[i];
            value.kind = TokenKind::Number;
            value.value = macros_.count(raw[at].text) > 0 || IsBuiltin(raw[at].text) ? 1 : 0;
            tokens.push_back(value);
            // i is moved to the name or to the ")", and the loop's ++i then steps past it.
            i = at + (paren ? 1 : 0);
            continue;
        }
        // A user macro with the same name as a built-in wins, because only names that are not
        // macros are looked up as built-ins.
        if (raw[i].kind == TokenKind::Identifier && !macros_.count(raw[i].text)) {
            if (auto value = BuiltinValue(raw[i].text)) {
                Token number = raw[i];
                number.kind = TokenKind::Number;
                number.value = *value;
                tokens.push_back(number);
                continue;
            }
        }
        std::size_t budget = kMaxExpansion;
        Expand(raw[i], tokens, activeMacros, budget, 0);
    }
    return ConditionEvaluator(tokens, where).Run() != 0;
}

// Each source token gets a fresh budget. The size is checked after expansion, so out_ can exceed
// kMaxTokens by one expansion before the error is thrown.
void Preprocessor::Emit(const Token& token) {
    std::vector<const std::string*> activeMacros;
    std::size_t budget = kMaxExpansion;
    Expand(token, out_, activeMacros, budget, 0);
    if (out_.size() > kMaxTokens) throw CompileError(token.where, "the script is too large");
}

// active holds the names of the macros currently being expanded, so a macro that refers to itself,
// directly or through another, emits its name as a plain identifier instead of looping: "#define A
// A+1" gives "A + 1". No macro is added or removed during expansion, so the stored key addresses
// stay valid.
void Preprocessor::Expand(const Token& token, std::vector<Token>& out,
                          std::vector<const std::string*>& active, std::size_t& budget, int depth) {
    if (token.kind == TokenKind::Identifier) {
        auto it = macros_.find(token.text);
        if (it != macros_.end() && std::find(active.begin(), active.end(), &it->first) == active.end()) {
            if (it->second.functionLike) {
                throw CompileError(token.where, "the function-like macro '" + token.text +
                                                    "' cannot be used in a resource script");
            }
            if (depth >= kMaxMacroDepth)
                throw CompileError(token.where, "macro '" + token.text + "' nests too deeply");
            active.push_back(&it->first);
            // The expansion keeps its own word groups and reports errors at the place of use.
            std::map<std::uint32_t, std::uint32_t> groups;
            const std::vector<Token> body = it->second.body;
            for (Token part : body) {
                auto [slot, fresh] = groups.emplace(part.group, 0);
                if (fresh) slot->second = nextGroup_++;
                part.group = slot->second;
                part.where = token.where;
                Expand(part, out, active, budget, depth + 1);
            }
            active.pop_back();
            return;
        }
    }
    // The budget counts only tokens that are emitted, not the macros passed through on the way.
    if (budget == 0) throw CompileError(token.where, "macro expansion is too large");
    --budget;
    out.push_back(token);
}

// Every token gets the same location, and newlines count as blanks. The final bump keeps the next
// lexed text from sharing a group with the last token here.
std::vector<Token> Preprocessor::LexAll(std::string_view text, Location where) {
    std::vector<Token> tokens;
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (IsBlank(text[pos]) || text[pos] == '\n') {
            ++pos;
            ++nextGroup_;
            continue;
        }
        tokens.push_back(LexToken(text, pos, where));
    }
    ++nextGroup_;
    return tokens;
}

// Needs pos < text.size(), and moves pos past one token. spelling keeps the raw source text, while
// text holds the decoded string, the identifier, the number as written or the punctuation.
Token Preprocessor::LexToken(std::string_view text, std::size_t& pos, Location where) {
    Token token;
    token.where = where;
    token.group = nextGroup_;
    const std::size_t start = pos;
    const std::size_t n = text.size();
    const char c = text[pos];

    // An 'L' or 'l' directly before a quote is skipped; otherwise the letter starts an identifier.
    if ((c == 'L' || c == 'l') && pos + 1 < n && text[pos + 1] == '"')
        ++pos;  // wide strings read as any other
    if (text[pos] == '"') {
        token.kind = TokenKind::String;
        ++pos;
        std::string value;
        for (;;) {
            if (pos >= n || text[pos] == '\n') throw CompileError(where, "string is not closed on its line");
            const char d = text[pos++];
            if (d == '"') {
                // "a""b" reads as one string a"b, not as two strings joined.
                if (pos < n && text[pos] == '"') {  // a doubled quote stands for one
                    value += '"';
                    ++pos;
                    continue;
                }
                break;
            }
            if (d != '\\') {
                value += d;
                continue;
            }
            if (pos >= n || text[pos] == '\n') throw CompileError(where, "string is not closed on its line");
            const char e = text[pos++];
            switch (e) {
                case 'n':
                    value += '\n';
                    break;
                case 't':
                    value += '\t';
                    break;
                case 'r':
                    value += '\r';
                    break;
                case 'a':
                    value += '\a';
                    break;
                case 'b':
                    value += '\b';
                    break;
                case 'f':
                    value += '\f';
                    break;
                case 'v':
                    value += '\v';
                    break;
                case '\\':
                    value += '\\';
                    break;
                case '"':
                    value += '"';
                    break;
                case '\'':
                    value += '\'';
                    break;
                case 'x': {
                    // At most two hex digits are read, so "\x123" gives the byte 0x12 followed by
                    // '3'.
                    int byte = 0, digits = 0;
                    while (digits < 2 && pos < n && HexValue(text[pos]) >= 0)
                        byte = byte * 16 + HexValue(text[pos++]), ++digits;
                    if (digits == 0) throw CompileError(where, "expected hex digits after \\x in a string");
                    value += static_cast<char>(byte);
                    break;
                }
                default:
                    // Up to three octal digits are read: "\101" is allowed, and "\400" (256) is an
                    // error.
                    if (e >= '0' && e <= '7') {
                        int byte = e - '0', digits = 1;
                        while (digits < 3 && pos < n && text[pos] >= '0' && text[pos] <= '7')
                            byte = byte * 8 + (text[pos++] - '0'), ++digits;
                        if (byte > 255) throw CompileError(where, "octal escape beyond 255 in a string");
                        value += static_cast<char>(byte);
                        break;
                    }
                    throw CompileError(where,
                                       std::string("unknown escape sequence '\\") + e + "' in a string");
            }
        }
        // Escapes can produce arbitrary bytes, so validity is checked on the decoded value.
        if (!IsValidUtf8(value)) throw CompileError(where, "string is not valid UTF-8");
        token.text = std::move(value);
    } else if (IsIdentStart(c)) {
        token.kind = TokenKind::Identifier;
        while (pos < n && IsIdentChar(text[pos])) ++pos;
        token.text = std::string(text.substr(start, pos - start));
    } else if (IsDigit(c)) {
        token.kind = TokenKind::Number;
        std::uint64_t value = 0;
        bool digits = false;
        if (c == '0' && pos + 1 < n && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
            pos += 2;
            while (pos < n && HexValue(text[pos]) >= 0) {
                value = value * 16 + static_cast<std::uint64_t>(HexValue(text[pos++]));
                digits = true;
                // The loop stops once the value passes 32 bits, which keeps the 64-bit accumulator
                // from wrapping before the error below.
                if (value > 0xFFFFFFFFu) break;
            }
        } else {
            while (pos < n && IsDigit(text[pos])) {
                value = value * 10 + static_cast<std::uint64_t>(text[pos++] - '0');
                digits = true;
                if (value > 0xFFFFFFFFu) break;
            }
        }
        // Any mix of u/U/l/L suffixes is accepted, and isLong is set only by l or L.
        while (pos < n && (text[pos] == 'l' || text[pos] == 'L' || text[pos] == 'u' || text[pos] == 'U')) {
            token.isLong |= text[pos] == 'l' || text[pos] == 'L';
            ++pos;
        }
        // Trailing identifier characters make the number malformed: "12ab" is rejected, and "0x"
        // fails because it has no digits. "08" is read as decimal 8.
        std::size_t end = pos;
        while (end < n && IsIdentChar(text[end])) ++end;
        const std::string spelled(text.substr(start, end - start));
        // Size is checked before form, so "99999999999x" is reported as too large.
        if (value > 0xFFFFFFFFu) throw CompileError(where, "number " + spelled + " does not fit in 32 bits");
        if (!digits || end != pos) throw CompileError(where, "malformed number '" + spelled + "'");
        token.value = static_cast<std::uint32_t>(value);
        token.text = spelled;
    } else {
        token.kind = TokenKind::Punct;
        // Only these two-character operators are joined. Any other byte, non-ASCII included,
        // becomes one-character punctuation, so "->" is '-' then '>'.
        static const char* const kPairs[] = {"&&", "||", "==", "!=", "<=", ">=", "<<", ">>"};
        std::size_t length = 1;
        for (const char* pair : kPairs) {
            if (pos + 1 < n && text[pos] == pair[0] && text[pos + 1] == pair[1]) length = 2;
        }
        pos += length;
        token.text = std::string(text.substr(start, length));
    }
    token.spelling = std::string(text.substr(start, pos - start));
    return token;
}

}  // namespace rc
