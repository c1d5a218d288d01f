// Reading and writing the REGEDIT4 text form. The reader goes line by line and never gives up on
// the whole file: a line it cannot use is listed and skipped, so one damaged line costs that
// line only.
#include "platform/regedit_file.h"

#include <cstdint>
#include <optional>

namespace platform {

namespace {

// Run compares the first non-blank line, with its trailing blanks trimmed, to this text exactly;
// WriteRegedit begins its output with it.
constexpr std::string_view kHeader = "REGEDIT4";
// Problem keeps only this many entries in problems, while problemCount still counts every one;
// Summary then adds the rest as a number.
constexpr std::size_t kKeptProblems = 20;
constexpr std::size_t kHexLineWidth = 77;  // plus the continuation backslash: at most 80 columns

// Carriage return counts as blank, so CR LF line ends and stray CRs are trimmed away with spaces
// and tabs.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

std::string_view TrimRight(std::string_view s) {
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Returns -1 for any character that is not a hex digit, and every caller treats a negative result
// as a parse failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only the first prefix.size() characters go through NamesEqual, and a string shorter than the
// prefix never matches.
bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && NamesEqual(s.substr(0, prefix.size()), prefix);
}

// 1 to 8 hex digits and nothing else.
std::optional<std::uint32_t> ParseHex32(std::string_view s) {
    // At most eight digits means the shifts cannot overflow 32 bits. For example, "2a" gives 42,
    // while "0x2a" fails on the 'x'.
    if (s.empty() || s.size() > 8) return std::nullopt;
    std::uint32_t v = 0;
    for (char c : s) {
        const int d = HexDigit(c);
        if (d < 0) return std::nullopt;
        v = (v << 4) | static_cast<std::uint32_t>(d);
    }
    return v;
}

// A quoted text at the start of s (which begins with the quote). Only \\ and \" are escapes;
// a backslash before anything else stands for itself. Returns the text and moves s behind the
// closing quote, or nullopt when the quote is never closed.
std::optional<std::string> TakeQuoted(std::string_view& s) {
    std::string out;
    // Starting at 1 skips the opening quote, which the caller has already checked.
    std::size_t i = 1;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') break;
        // For the input "a\"b" the result is a"b, and s moves past the final quote. A backslash in
        // the last position is kept as itself.
        if (c == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            out += s[++i];
        } else {
            out += c;
        }
    }
    // Reaching the end means no unescaped closing quote was found, and s is left untouched.
    if (i >= s.size()) return std::nullopt;
    s.remove_prefix(i + 1);
    return out;
}

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (char c : text) {
        // This escapes exactly the two characters that TakeQuoted unescapes, so a name or text
        // written here reads back unchanged.
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    out += '"';
}

// Comma-separated hex bytes; an empty list and one trailing comma are accepted.
std::optional<std::string> ParseHexBytes(std::string_view s) {
    std::string out;
    s = TrimRight(TrimLeft(s));
    while (!s.empty()) {
        // Each item must be one or two hex digits. " 01, 2 ,ff" gives bytes 01 02 ff. After a
        // trailing comma s trims to empty and the loop ends, but an empty item between two commas
        // fails.
        std::size_t comma = s.find(',');
        std::string_view item = TrimRight(TrimLeft(s.substr(0, comma)));
        if (item.empty() || item.size() > 2) return std::nullopt;
        int v = 0;
        for (char c : item) {
            const int d = HexDigit(c);
            if (d < 0) return std::nullopt;
            v = v * 16 + d;
        }
        out += static_cast<char>(v);
        if (comma == std::string_view::npos) break;
        s = TrimLeft(s.substr(comma + 1));
    }
    return out;
}

// Run drives NextLine over text_ with the cursor pos_ and lineNo_. Section sets key_, which the
// following Value lines write into. Continued may consume further lines or rewind the cursor.
class Reader {
public:
    Reader(std::string_view text, std::span<const RegeditRoot> roots, RegKey& root)
        : text_(text), roots_(roots), root_(root) {}

    RegeditResult Run() {
        if (text_.substr(0, 3) == "\xEF\xBB\xBF") text_.remove_prefix(3);
        bool headerSeen = false;
        std::string_view line;
        // Blank lines are skipped before the header test, so the header may follow them. A
        // non-header first line is reported and is still handled as content.
        while (NextLine(line)) {
            std::string_view body = TrimLeft(line);
            if (TrimRight(body).empty()) continue;
            if (!headerSeen) {
                headerSeen = true;
                if (TrimRight(body) == kHeader) continue;
                Problem("no REGEDIT4 header");
            }
            if (body.front() == ';') continue;
            if (body.front() == '[') {
                Section(TrimRight(body));
            } else if (body.front() == '"' || body.front() == '@') {
                Value(body);
            } else {
                Problem("not a key or a value");
            }
        }
        // Text that is empty or holds only blank lines gets the header problem here.
        if (!headerSeen) Problem("no REGEDIT4 header");
        return std::move(result_);
    }

private:
    bool NextLine(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        // A trailing CR is dropped here as well, so a key name ending in ']' still closes under CR
        // LF line ends.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // After a last line with no newline, pos_ becomes size() + 1, which still ends the loop.
        // Text ending in '\n' yields no extra empty line.
        pos_ = end + 1;
        ++lineNo_;
        return true;
    }

    void Problem(std::string what) {
        // The line number is that of the line last read, which inside Continued can be the blank
        // continuation line that cut a value short.
        if (result_.problems.size() < kKeptProblems) result_.problems.push_back({lineNo_, std::move(what)});
        ++result_.problemCount;
    }

    // The path below the file's root that a section name stands for, or nullopt for a name
    // outside this file.
    std::optional<std::vector<std::string>> Resolve(std::string_view name) {
        // The part before the first backslash is matched against each root name in order. The rest
        // is split and appended after the parts of that root's prefix.
        const std::size_t slash = name.find('\\');
        const std::string_view rootName = name.substr(0, slash);
        for (const RegeditRoot& r : roots_) {
            if (!NamesEqual(rootName, r.name)) continue;
            std::vector<std::string> path = SplitKeyPath(r.prefix);
            if (slash != std::string_view::npos) {
                for (std::string& part : SplitKeyPath(name.substr(slash + 1)))
                    path.push_back(std::move(part));
            }
            return path;
        }
        return std::nullopt;
    }

    void Section(std::string_view body) {
        // key_ is cleared first, so after a rejected or removing section the values that follow
        // are reported as outside a key rather than landing in the previous key.
        key_ = nullptr;
        if (body.back() != ']') return Problem("a key name without its closing bracket");
        std::string_view name = body.substr(1, body.size() - 2);
        const bool remove = !name.empty() && name.front() == '-';
        if (remove) name.remove_prefix(1);
        auto path = Resolve(name);
        if (!path) return Problem("a key outside this file's root");
        if (path->size() > kRegMaxDepth) return Problem("a key nested too deeply");
        if (remove) {
            // An empty path means the name resolves to the file's root, which has no parent to
            // delete it from.
            if (path->empty()) return Problem("a removal of the whole root");
            const std::string last = path->back();
            path->pop_back();
            // Removing a key that does not exist is silent and counts as no problem.
            if (RegKey* parent = root_.Find(*path)) parent->DeleteSubkey(last);
            return;
        }
        RegKey* key = &root_;
        // EnsureSubkey creates every missing key on the way, so a section with no values still
        // leaves its key in the tree.
        for (const std::string& part : *path) key = &key->EnsureSubkey(part);
        key_ = key;
    }

    void Value(std::string_view body) {
        std::string name;
        // The whole value is parsed before key_ is checked, so a malformed line outside a key
        // reports its parse problem instead.
        if (body.front() == '@') {
            body.remove_prefix(1);
        } else {
            auto quoted = TakeQuoted(body);
            if (!quoted) return Problem("a value name without its closing quote");
            name = std::move(*quoted);
        }
        body = TrimLeft(body);
        if (body.empty() || body.front() != '=') return Problem("a value without '='");
        body = TrimLeft(body.substr(1));

        std::uint32_t type = 0;
        std::string data;
        bool remove = false;
        if (!body.empty() && body.front() == '"') {
            auto text = TakeQuoted(body);
            if (!text) return Problem("a text without its closing quote");
            if (!TrimRight(body).empty()) return Problem("characters after a text");
            type = kRegString;
            data = std::move(*text);
            // Stored text carries one trailing zero byte, which FitsQuoted requires, so text
            // values go back out in quoted form.
            data += '\0';
        } else if (TrimRight(body) == "-") {
            remove = true;
        } else if (StartsWithNoCase(body, "dword:")) {
            auto v = ParseHex32(TrimRight(body.substr(6)));
            if (!v) return Problem("a dword that is not 1 to 8 hex digits");
            type = kRegDword;
            // The value is stored low byte first: dword:0000002a gives the bytes 2a 00 00 00.
            for (int i = 0; i < 4; ++i) data += static_cast<char>((*v >> (8 * i)) & 0xFF);
        } else if (StartsWithNoCase(body, "hex")) {
            body.remove_prefix(3);
            type = kRegBinary;
            bool typeOk = true;
            // "hex:" means binary, while "hex(7):" takes 7, read as hex, as the type. A missing
            // ')' or a bad number is reported as a missing type.
            if (!body.empty() && body.front() == '(') {
                const std::size_t close = body.find(')');
                auto t =
                    close == std::string_view::npos ? std::nullopt : ParseHex32(body.substr(1, close - 1));
                if (t) {
                    type = *t;
                    body.remove_prefix(close + 1);
                } else {
                    typeOk = false;
                }
            }
            if (!typeOk || body.empty() || body.front() != ':')
                return Problem("a hex value without its type");
            auto list = Continued(body.substr(1));
            if (!list) return Problem("a hex value cut off after a continuation line");
            auto bytes = ParseHexBytes(*list);
            if (!bytes) return Problem("hex bytes that are not pairs of hex digits");
            data = std::move(*bytes);
        } else {
            return Problem("a value of unknown form");
        }
        if (key_ == nullptr) return Problem("a value outside a key");
        if (remove) {
            key_->DeleteValue(name);
        } else {
            key_->SetValue(name, type, data);
        }
    }

    // The hex list with its continuation lines ("\" at the end of a line) joined on; nullopt when
    // a continuation line is missing: the file ends, or a blank line, a key or another value
    // follows (that line is read again as itself). Such a value was cut short, not written so.
    std::optional<std::string> Continued(std::string_view first) {
        std::string all;
        std::string_view part = TrimRight(first);
        // "01,\" followed by "  02" joins into "01,02". The cursor is saved before each
        // continuation line so that a line starting a new entry can be rewound and read again by
        // Run.
        while (!part.empty() && part.back() == '\\') {
            all.append(part.substr(0, part.size() - 1));
            const std::size_t pos = pos_;
            const int lineNo = lineNo_;
            std::string_view next;
            if (!NextLine(next)) return std::nullopt;
            part = TrimRight(TrimLeft(next));
            // A blank line or the end of the text is consumed, not rewound.
            if (part.empty()) return std::nullopt;
            if (part.front() == '[' || part.front() == '"' || part.front() == '@' || part.front() == ';') {
                pos_ = pos;
                lineNo_ = lineNo;
                return std::nullopt;
            }
        }
        all.append(part);
        return all;
    }

    std::string_view text_;
    std::span<const RegeditRoot> roots_;
    RegKey& root_;
    RegKey* key_ = nullptr;
    std::size_t pos_ = 0;
    int lineNo_ = 0;
    RegeditResult result_;
};

// Text values go out as "text" when the quoted form gives back the same bytes: one zero at the
// end and no other control character but the tab (a line break would end the line).
bool FitsQuoted(const RegValue& v) {
    if (v.type != kRegString || v.data.empty() || v.data.back() != '\0') return false;
    // The last byte is the required zero and is not scanned. A zero earlier in the data fails the
    // check because it is below 0x20.
    for (std::size_t i = 0; i + 1 < v.data.size(); ++i) {
        const auto c = static_cast<unsigned char>(v.data[i]);
        if (c < 0x20 && c != '\t') return false;
    }
    return true;
}

// Picks the first form that reads back as the same type and bytes: quoted text, then dword for
// exactly four bytes, else hex.
void AppendValue(std::string& out, const RegValue& v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Width is counted from the start of the name, so a long name leaves less room on the first
    // hex line.
    std::size_t lineStart = out.size();
    if (v.name.empty()) {
        out += '@';
    } else {
        AppendQuoted(out, v.name);
    }
    out += '=';
    if (FitsQuoted(v)) {
        AppendQuoted(out, std::string_view(v.data).substr(0, v.data.size() - 1));
    } else if (v.type == kRegDword && v.data.size() == 4) {
        std::uint32_t value = 0;
        // Bytes are read back low byte first, the reverse of the reader, and always printed as 8
        // digits: 2a 00 00 00 becomes dword:0000002a.
        for (int i = 3; i >= 0; --i)
            value = (value << 8) | static_cast<unsigned char>(v.data[static_cast<std::size_t>(i)]);
        out += "dword:";
        for (int shift = 28; shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 0xF];
    } else {
        out += "hex";
        // Any type other than binary is written without leading zeros, so type 7 becomes
        // "hex(7):"; the do loop writes "0" for type 0.
        if (v.type != kRegBinary) {
            out += '(';
            std::string digits;
            std::uint32_t t = v.type;
            do {
                digits.insert(digits.begin(), kDigits[t & 0xF]);
                t >>= 4;
            } while (t != 0);
            out += digits;
            out += ')';
        }
        out += ':';
        for (std::size_t i = 0; i < v.data.size(); ++i) {
            const auto byte = static_cast<unsigned char>(v.data[i]);
            const bool last = i + 1 == v.data.size();
            // A byte is wrapped when its "xx," (or "xx" for the last byte) would pass
            // kHexLineWidth, so the backslash keeps the line within 80 columns.
            if (out.size() - lineStart + (last ? 2 : 3) > kHexLineWidth) {
                out += "\\\r\n  ";
                // lineStart is set two characters back so that the two-space indent counts toward
                // the next line's width.
                lineStart = out.size() - 2;
            }
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
            if (!last) out += ',';
        }
    }
    out += "\r\n";
}

void AppendKey(std::string& out, const RegKey& key, std::string& path, bool isRoot) {
    // Every key below the root gets a section even with no values, so empty keys come back on
    // reading.
    if (!isRoot || !key.Values().empty()) {
        out += "\r\n[";
        out += path;
        out += "]\r\n";
        for (const RegValue& v : key.Values()) AppendValue(out, v);
    }
    for (const auto& [name, sub] : key.Subkeys()) {
        // path grows in place for each subkey and is cut back to mark afterwards, so one string
        // serves the whole recursion.
        const std::size_t mark = path.size();
        path += '\\';
        path += sub->Name();
        AppendKey(out, *sub, path, false);
        path.resize(mark);
    }
}

}  // namespace

std::string RegeditResult::Summary() const {
    std::string out;
    for (const RegeditProblem& p : problems) {
        if (!out.empty()) out += "; ";
        out += "line " + std::to_string(p.line) + ": " + p.what;
    }
    // With 25 problems, the output is the 20 kept entries joined by "; ", followed by "; 5 more".
    if (problemCount > problems.size())
        out += "; " + std::to_string(problemCount - problems.size()) + " more";
    return out;
}

RegeditResult ReadRegedit(std::string_view text, std::span<const RegeditRoot> roots, RegKey& root) {
    // root is changed in place, so after problems it still holds everything that parsed, including
    // removals already applied.
    return Reader(text, roots, root).Run();
}

std::string WriteRegedit(const RegKey& root, std::string_view rootName) {
    std::string out(kHeader);
    out += "\r\n";
    std::string path(rootName);
    AppendKey(out, root, path, true);
    // A blank line comes before each section, and this final CR LF ends the text after the last
    // one.
    out += "\r\n";
    return out;
}

}  // namespace platform
