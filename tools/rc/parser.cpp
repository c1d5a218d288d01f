/*
 * Turns the preprocessor's tokens into a Script. CompileScript runs the Preprocessor and hands its
 * tokens to a Parser, which reads statements from top to bottom. The Parser appends dialogs,
 * string-table entries and data resources straight into the shared CompileResult, reading data
 * files and checking images through the preprocessor as it goes. The first problem throws a
 * CompileError. CompileScript catches it, records the file, line and message, and discards the
 * partial script; warnings build up in the result either way. In both outcomes the preprocessor's
 * file list, with repeats removed, is attached for dependency output.
 */
#include "tools/rc/parser.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "platform/resource_format.h"
#include "tools/rc/builtin_names.h"
#include "tools/rc/images.h"
#include "tools/rc/utf8.h"

namespace rc {

namespace {

// Style bits the parser sets itself: the default for a dialog with no STYLE, the bits CAPTION and
// FONT add, and the WS_CHILD | WS_VISIBLE base that every control starts from.
constexpr std::uint32_t WS_POPUP = 0x80000000u, WS_CHILD = 0x40000000u, WS_VISIBLE = 0x10000000u,
                        WS_CAPTION = 0x00C00000u, WS_BORDER = 0x00800000u, WS_SYSMENU = 0x00080000u,
                        WS_GROUP = 0x00020000u, WS_TABSTOP = 0x00010000u, DS_SETFONT = 0x40u;
// Unary recurses once for each "(", so this bound makes deeply nested input fail with a message
// instead of recursing without limit.
constexpr int kMaxParenDepth = 200;

// How a control's arguments begin. Text takes text then an id. NoText starts with the id. Icon
// takes text that may be a bare name and makes width and height optional. Generic is CONTROL's
// full form with a class and a style.
enum class Form { Text, NoText, Icon, Generic };

struct ControlKind {
    std::string_view keyword;
    std::string_view className;
    std::uint32_t style;  // besides WS_CHILD | WS_VISIBLE
    Form form;
};

// DialogResource matches these keywords case-insensitively. The style is ORed onto WS_CHILD |
// WS_VISIBLE; for DEFPUSHBUTTON that gives WS_CHILD | WS_VISIBLE | 0x1 | WS_TABSTOP before any
// style the script adds. CONTROL's empty class is replaced by the one the script names.
constexpr ControlKind kControlKinds[] = {
    {"CONTROL", "", 0, Form::Generic},
    {"LTEXT", "Static", 0x0 | WS_GROUP, Form::Text},
    {"RTEXT", "Static", 0x2 | WS_GROUP, Form::Text},
    {"CTEXT", "Static", 0x1 | WS_GROUP, Form::Text},
    {"PUSHBUTTON", "Button", 0x0 | WS_TABSTOP, Form::Text},
    {"DEFPUSHBUTTON", "Button", 0x1 | WS_TABSTOP, Form::Text},
    {"PUSHBOX", "Button", 0xA | WS_TABSTOP, Form::Text},
    {"CHECKBOX", "Button", 0x2 | WS_TABSTOP, Form::Text},
    {"AUTOCHECKBOX", "Button", 0x3 | WS_TABSTOP, Form::Text},
    {"STATE3", "Button", 0x5 | WS_TABSTOP, Form::Text},
    {"AUTO3STATE", "Button", 0x6 | WS_TABSTOP, Form::Text},
    {"RADIOBUTTON", "Button", 0x4 | WS_TABSTOP, Form::Text},
    {"AUTORADIOBUTTON", "Button", 0x9 | WS_TABSTOP, Form::Text},
    {"GROUPBOX", "Button", 0x7, Form::Text},
    {"EDITTEXT", "Edit", 0x0 | WS_BORDER | WS_TABSTOP, Form::NoText},
    {"LISTBOX", "ListBox", 0x1 | WS_BORDER, Form::NoText},
    {"COMBOBOX", "ComboBox", 0x1 | WS_TABSTOP, Form::NoText},
    {"SCROLLBAR", "ScrollBar", 0x0, Form::NoText},
    {"ICON", "Static", 0x3, Form::Icon},
};

// The predefined window classes, by name and by their numbers in binary templates.
constexpr std::pair<std::string_view, std::uint32_t> kClasses[] = {{"Button", 0x80},    {"Edit", 0x81},
                                                                   {"Static", 0x82},    {"ListBox", 0x83},
                                                                   {"ScrollBar", 0x84}, {"ComboBox", 0x85}};

// Accepted after a resource's type in any order and number, then ignored.
constexpr std::string_view kMemoryOptions[] = {"PRELOAD", "LOADONCALL", "FIXED",  "MOVEABLE", "DISCARDABLE",
                                               "PURE",    "IMPURE",     "SHARED", "NONSHARED"};
// Known type keywords that fail with an error, rather than becoming a user-defined type named by
// the word.
constexpr std::string_view kUnsupportedTypes[] = {"MENU",    "MENUEX",   "ACCELERATORS", "VERSIONINFO",
                                                  "CURSOR",  "FONT",     "MESSAGETABLE", "ANICURSOR",
                                                  "ANIICON", "PLUGPLAY", "VXD",          "DLGINCLUDE"};

// Case folding covers ASCII letters only; every other byte, including those of UTF-8 letters, must
// match exactly.
bool SameWord(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
        if (up(a[i]) != up(b[i])) return false;
    }
    return true;
}

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return out;
}

// For messages: a numbered name such as 101 prints as "101", and a named one prints as its
// upper-case name.
std::string NameText(const ResourceName& name) {
    return name.IsName() ? name.name : std::to_string(name.id);
}

// A recursive-descent parser over one token vector. It writes each resource into result_.script as
// soon as it is complete, so a thrown error leaves partial output behind, which CompileScript then
// discards.
class Parser {
public:
    Parser(std::vector<Token> tokens, Preprocessor& pp, CompileResult& result)
        : tokens_(std::move(tokens)), pp_(pp), result_(result) {}

    void Run() {
        while (Peek().kind != TokenKind::End) Statement();
    }

private:
    const Token& Peek() const { return tokens_[pos_]; }
    // Never moves past the last token, so once the end is reached Peek keeps returning it. The
    // returned reference points into tokens_, which nothing changes after construction.
    const Token& Next() {
        const Token& token = tokens_[pos_];
        if (pos_ + 1 < tokens_.size()) ++pos_;
        return token;
    }
    // Keywords match without regard to case, so BEGIN, begin and Begin are the same.
    static bool IsWord(const Token& token, std::string_view word) {
        return token.kind == TokenKind::Identifier && SameWord(token.text, word);
    }
    static bool IsPunct(const Token& token, std::string_view text) {
        return token.kind == TokenKind::Punct && token.text == text;
    }
    bool AcceptPunct(std::string_view text) {
        if (!IsPunct(Peek(), text)) return false;
        Next();
        return true;
    }
    bool AcceptWord(std::string_view word) {
        if (!IsWord(Peek(), word)) return false;
        Next();
        return true;
    }
    // The message takes the form "expected X, found Y", placed at the given token.
    [[noreturn]] void Fail(const Token& at, const std::string& expected) {
        throw CompileError(at.where, "expected " + expected + ", found " + Describe(at));
    }
    void ExpectComma(const std::string& before) {
        if (!AcceptPunct(",")) Fail(Peek(), "',' before " + before);
    }
    // BEGIN and "{", and END and "}", are interchangeable and may be mixed within one block.
    bool AtBegin() const { return IsWord(Peek(), "BEGIN") || IsPunct(Peek(), "{"); }
    bool AtEnd() const { return IsWord(Peek(), "END") || IsPunct(Peek(), "}"); }
    void ExpectBegin() {
        if (!AtBegin()) Fail(Peek(), "BEGIN");
        Next();
    }
    void Warn(Location where, const std::string& text) {
        result_.warnings.push_back(Place(where) + ": warning: " + text);
    }
    // A file index that is negative or out of range prints as "?".
    std::string Place(Location where) const {
        const auto& files = pp_.Files();
        const std::string file = where.file >= 0 && where.file < static_cast<int>(files.size())
                                     ? files[static_cast<std::size_t>(where.file)]
                                     : "?";
        return file + ":" + std::to_string(where.line);
    }

    // Numbers: C operators and precedence on 32-bit values that wrap.
    std::uint32_t Expression(const std::string& what) { return Or(what); }
    // Precedence from loosest to tightest is |, then &, then + and -, then *, / and %, then unary
    // operators; each level groups left to right. Example: "1 + 2 * 3 | 8" gives 7 | 8 = 15.
    std::uint32_t Or(const std::string& what) {
        std::uint32_t value = And(what);
        while (AcceptPunct("|")) value |= And(what);
        return value;
    }
    std::uint32_t And(const std::string& what) {
        std::uint32_t value = Sum(what);
        while (AcceptPunct("&")) value &= Sum(what);
        return value;
    }
    // Arithmetic wraps modulo 2^32: "0 - 1" gives 0xFFFFFFFF, which Coordinate reads back as -1.
    std::uint32_t Sum(const std::string& what) {
        std::uint32_t value = Product(what);
        for (;;) {
            if (AcceptPunct("+"))
                value += Product(what);
            else if (AcceptPunct("-"))
                value -= Product(what);
            else
                return value;
        }
    }
    std::uint32_t Product(const std::string& what) {
        std::uint32_t value = Unary(what);
        for (;;) {
            if (AcceptPunct("*")) {
                value *= Unary(what);
            } else if (IsPunct(Peek(), "/") || IsPunct(Peek(), "%")) {
                const Token& op = Next();
                const std::uint32_t divisor = Unary(what);
                if (divisor == 0) throw CompileError(op.where, "division by zero");
                value = op.text == "/" ? value / divisor : value % divisor;
            } else {
                return value;
            }
        }
    }
    std::uint32_t Unary(const std::string& what) {
        const Token& token = Peek();
        // token was taken before the operator was consumed, so a nesting error points at the "(".
        if (AcceptPunct("-")) return 0u - Unary(what);
        if (AcceptPunct("~")) return ~Unary(what);
        if (AcceptPunct("+")) return Unary(what);
        if (AcceptPunct("(")) {
            if (++depth_ > kMaxParenDepth) throw CompileError(token.where, "parentheses nest too deeply");
            const std::uint32_t value = Or(what);
            --depth_;
            if (!AcceptPunct(")")) Fail(Peek(), "')'");
            return value;
        }
        // Identifiers have a value only when BuiltinValue knows them; any other word is reported
        // as undefined.
        if (token.kind == TokenKind::Number) return Next().value;
        if (token.kind == TokenKind::Identifier) {
            if (auto value = BuiltinValue(token.text)) {
                Next();
                return *value;
            }
            if (IsWord(token, "NOT")) throw CompileError(token.where, "NOT may only stand in a style");
            throw CompileError(token.where,
                               "expected " + what + ", found " + Describe(token) + ", which is not defined");
        }
        // Anything else that starts a term, such as a string or a ",", fails here.
        Fail(token, what);
    }

    // Styles: terms OR-ed into the default, "NOT term" clearing bits from what is there so far.
    std::uint32_t Style(std::uint32_t base, const std::string& what) {
        // Terms apply from left to right. NOT reads a single unary term and clears its bits; any
        // other term is read at & level, so it may hold + or &, and is ORed in. Example: from
        // WS_CHILD | WS_VISIBLE, "NOT WS_VISIBLE | WS_BORDER" gives 0x40800000. A later term can
        // set a cleared bit again.
        std::uint32_t value = base;
        do {
            if (AcceptWord("NOT"))
                value &= ~Unary(what);
            else
                value |= And(what);
        } while (AcceptPunct("|"));
        return value;
    }

    std::int16_t Coordinate(const std::string& what) {
        const Token& at = Peek();
        // Read as signed, so "-5" (0xFFFFFFFB) passes as -5. The allowed range is -32768 to 32767.
        const auto value = static_cast<std::int32_t>(Expression(what));
        if (value < -32768 || value > 32767)
            throw CompileError(at.where, what + " " + std::to_string(value) + " does not fit in 16 bits");
        return static_cast<std::int16_t>(value);
    }

    std::uint16_t Word(const std::string& what) {
        const Token& at = Peek();
        // Read as unsigned, so "-1" wraps to 0xFFFFFFFF and is refused.
        const std::uint32_t value = Expression(what);
        if (value > 0xFFFF)
            throw CompileError(at.where, what + " " + std::to_string(value) + " does not fit in 16 bits");
        return static_cast<std::uint16_t>(value);
    }

    // One or more adjacent string literals.
    std::string Text(const std::string& what) {
        if (Peek().kind != TokenKind::String) Fail(Peek(), what);
        // Adjacent literals join: "ab" "cd" gives "abcd".
        std::string text;
        while (Peek().kind == TokenKind::String) text += Next().text;
        return text;
    }

    // A resource's name: a number, a name of letters, or a quoted name; names are upper case.
    ResourceName Name(const std::string& what) {
        const Token& at = Peek();
        ResourceName name;
        // Quoted names are upper-cased too, so "about" and ABOUT name the same resource. An empty
        // quoted name is refused.
        if (at.kind == TokenKind::String) {
            name.name = Upper(Next().text);
            if (name.name.empty()) throw CompileError(at.where, "a resource name may not be empty");
            return name;
        }
        // An identifier that IsBuiltin does not know is taken as a name. Builtin words fall
        // through and are read as numbers.
        if (at.kind == TokenKind::Identifier && !IsBuiltin(at.text)) {
            name.name = Upper(Next().text);
            return name;
        }
        // Numbered names must lie in 0..65535; "-1" wraps to 0xFFFFFFFF and is refused.
        name.id = Expression(what);
        if (name.id > 0xFFFF)
            throw CompileError(at.where,
                               "resource number " + std::to_string(name.id) + " does not fit in 16 bits");
        return name;
    }

    void SkipMemoryOptions() {
        // Passes repeat until one finds no option, so the options may come in any order and may
        // repeat.
        for (bool more = true; more;) {
            more = false;
            for (std::string_view option : kMemoryOptions) {
                if (AcceptWord(option)) more = true;
            }
        }
    }

    void Language() {
        // Reads a language and a sub-language, each either a bare non-builtin word, which is
        // skipped, or an expression. Both values are discarded.
        for (int i = 0; i < 2; ++i) {
            if (i) ExpectComma("the sub-language");
            if (Peek().kind == TokenKind::Identifier && !IsBuiltin(Peek().text))
                Next();  // LANG_* names
            else
                Expression("a language number");
        }
    }

    void Statement() {
        const Token& at = Peek();
        // The words checked here are keywords only at the start of a statement; anywhere else they
        // would be read as names.
        if (AcceptWord("STRINGTABLE")) return StringTable();
        if (AcceptWord("LANGUAGE")) return Language();
        if (AcceptWord("VERSION") || AcceptWord("CHARACTERISTICS")) {
            Expression("a number");
            return;
        }
        // Only these tokens can start a name: a number, a word, a string, or "(" or "-" opening an
        // expression.
        if (at.kind != TokenKind::Number && at.kind != TokenKind::Identifier &&
            at.kind != TokenKind::String && !IsPunct(at, "(") && !IsPunct(at, "-"))
            Fail(at, "a resource number or name, or STRINGTABLE");
        const ResourceName name = Name("a resource number or name");
        const Token& type = Peek();
        // Type words are tried in a fixed order: the known keywords, then the refused ones, then
        // builtin constants as type numbers. Any other word becomes a user-defined type with an
        // upper-case name, such as png becoming "PNG".
        if (type.kind == TokenKind::Identifier) {
            Next();
            if (IsWord(type, "DIALOG")) return DialogResource(name, false, at.where);
            if (IsWord(type, "DIALOGEX")) return DialogResource(name, true, at.where);
            if (IsWord(type, "ICON")) return Data(ResourceName{resfmt::kTypeIcon, {}}, name, true, at.where);
            if (IsWord(type, "BITMAP"))
                return Data(ResourceName{resfmt::kTypeBitmap, {}}, name, true, at.where);
            if (IsWord(type, "RCDATA"))
                return Data(ResourceName{resfmt::kTypeRawData, {}}, name, false, at.where);
            // HTML is stored under type number 23, raw and unchecked.
            if (IsWord(type, "HTML")) return Data(ResourceName{23, {}}, name, false, at.where);
            for (std::string_view unsupported : kUnsupportedTypes) {
                if (IsWord(type, unsupported))
                    throw CompileError(type.where,
                                       "resource type " + Upper(unsupported) + " is not supported");
            }
            if (auto number = BuiltinValue(type.text)) return TypedData(*number, name, type, at.where);
            if (IsWord(type, "STRINGTABLE"))
                throw CompileError(type.where, "STRINGTABLE takes no resource number");
            return Data(ResourceName{0, Upper(type.text)}, name, false, at.where);
        }
        // A numeric type must fit in 16 bits; TypedData then picks the handling.
        if (type.kind == TokenKind::Number) return TypedData(Word("a resource type"), name, type, at.where);
        // A quoted type becomes a named type; an empty quoted type falls through to the error.
        if (type.kind == TokenKind::String && !type.text.empty()) {
            Next();
            return Data(ResourceName{0, Upper(type.text)}, name, false, at.where);
        }
        Fail(type, "a resource type (DIALOG, DIALOGEX, ICON, BITMAP, RCDATA or a type of your own)");
    }

    void TypedData(std::uint32_t type, const ResourceName& name, const Token& at, Location where) {
        // Dialogs and string tables given by type number are refused. The group-icon type is
        // stored as an icon, and icon and bitmap types get the image check.
        if (type == resfmt::kTypeDialog || type == resfmt::kTypeString)
            throw CompileError(at.where,
                               "write dialogs and strings with DIALOG and STRINGTABLE, not by type number");
        if (type == resfmt::kTypeGroupIcon) type = resfmt::kTypeIcon;
        const bool image = type == resfmt::kTypeIcon || type == resfmt::kTypeBitmap;
        Data(ResourceName{type, {}}, name, image, where);
    }

    void StringTable() {
        SkipMemoryOptions();
        // Before BEGIN only LANGUAGE, VERSION and CHARACTERISTICS may appear.
        while (!AtBegin()) {
            if (AcceptWord("LANGUAGE"))
                Language();
            else if (AcceptWord("VERSION") || AcceptWord("CHARACTERISTICS"))
                Expression("a number");
            else
                Fail(Peek(), "BEGIN");
        }
        Next();
        while (!AtEnd()) {
            const Token& at = Peek();
            // Gives a clear message when the file ends before END.
            if (at.kind == TokenKind::End) Fail(at, "END of the STRINGTABLE");
            const std::uint32_t id = Expression("a string number");
            if (id > 0xFFFF)
                throw CompileError(at.where,
                                   "string number " + std::to_string(id) + " does not fit in 16 bits");
            // The comma between the number and the text is optional.
            AcceptPunct(",");
            std::string text = Text("the text of string " + std::to_string(id));
            // Strings are keyed by number across every STRINGTABLE block, so a number used twice
            // anywhere fails and names where it was first defined.
            auto [it, fresh] = result_.script.strings.emplace(id, StringResource{text, at.where});
            if (!fresh)
                throw CompileError(at.where, "string " + std::to_string(id) + " is defined twice (first at " +
                                                 Place(it->second.where) + ")");
            // Counts characters, not bytes; the warning beyond kStringLimit leaves the text stored
            // whole.
            const std::size_t characters = CountCharacters(text);
            if (characters > kStringLimit)
                Warn(at.where, "string " + std::to_string(id) + " has " + std::to_string(characters) +
                                   " characters; only the first " + std::to_string(kStringLimit) +
                                   " are read");
        }
        Next();
    }

    void DialogResource(const ResourceName& name, bool extended, Location where) {
        // Names are compared as parsed, so dialog 1 and dialog ONE are different resources.
        for (const Dialog& other : result_.script.dialogs) {
            if (other.name == name)
                throw CompileError(where, "dialog " + NameText(name) + " is defined twice (first at " +
                                              Place(other.where) + ")");
        }
        Dialog dialog;
        dialog.name = name;
        dialog.extended = extended;
        dialog.where = where;
        SkipMemoryOptions();
        // x, y, width and height each must fit in a signed 16-bit value.
        dialog.x = Coordinate("the dialog's x");
        ExpectComma("the dialog's y");
        dialog.y = Coordinate("the dialog's y");
        ExpectComma("the dialog's width");
        dialog.cx = Coordinate("the dialog's width");
        ExpectComma("the dialog's height");
        dialog.cy = Coordinate("the dialog's height");
        // Only DIALOGEX takes a help id after the height.
        if (extended && AcceptPunct(",")) dialog.helpId = Expression("a help id");

        bool hasStyle = false;
        // Statements may come in any order and may repeat; for each field the last one wins.
        while (!AtBegin()) {
            const Token& at = Peek();
            if (AcceptWord("STYLE")) {
                dialog.style = Style(0, "a style");
                hasStyle = true;
            } else if (AcceptWord("EXSTYLE")) {
                dialog.exStyle = Style(0, "an extended style");
            } else if (AcceptWord("CAPTION")) {
                dialog.caption = Text("the caption text");
                dialog.hasCaption = true;
            } else if (AcceptWord("FONT")) {
                dialog.pointSize = Word("a point size");
                ExpectComma("the font name");
                dialog.fontName = Text("the font name");
                dialog.hasFont = true;
                // The DIALOGEX font tail is weight, then italic (any nonzero counts as true), then
                // a character set from 0 to 255. Each part may appear only if the one before it
                // did.
                if (extended && AcceptPunct(",")) {
                    dialog.weight = Word("a font weight");
                    if (AcceptPunct(",")) {
                        dialog.italic = Expression("0 or 1 for italic") != 0;
                        if (AcceptPunct(",")) {
                            const Token& charsetAt = Peek();
                            const std::uint32_t charset = Expression("a character set");
                            if (charset > 255)
                                throw CompileError(
                                    charsetAt.where,
                                    "character set " + std::to_string(charset) + " does not fit in 8 bits");
                            dialog.charset = static_cast<std::uint8_t>(charset);
                        }
                    }
                }
            } else if (AcceptWord("MENU")) {
                dialog.menu = Name("a menu name");
            } else if (AcceptWord("CLASS")) {
                // A numbered class is stored as "#" followed by the number, so CLASS 5 gives "#5".
                if (Peek().kind == TokenKind::String)
                    dialog.className = Text("a class name");
                else
                    dialog.className = "#" + std::to_string(Word("a class name or number"));
            } else if (AcceptWord("LANGUAGE")) {
                Language();
            } else if (AcceptWord("VERSION") || AcceptWord("CHARACTERISTICS")) {
                Expression("a number");
            } else {
                Fail(at, "BEGIN or a dialog statement (STYLE, EXSTYLE, CAPTION, FONT, MENU, CLASS)");
            }
        }
        Next();
        // Defaults are applied after all statements. With no STYLE the style is WS_POPUP |
        // WS_BORDER | WS_SYSMENU = 0x80880000. CAPTION adds WS_CAPTION and FONT adds DS_SETFONT
        // even to an explicit STYLE.
        if (!hasStyle) dialog.style = WS_POPUP | WS_BORDER | WS_SYSMENU;
        if (dialog.hasCaption) dialog.style |= WS_CAPTION;
        if (dialog.hasFont) dialog.style |= DS_SETFONT;

        while (!AtEnd()) {
            const Token& at = Peek();
            const ControlKind* kind = nullptr;
            // The loop keeps the last match, but the keywords are all distinct, so at most one can
            // match.
            for (const ControlKind& candidate : kControlKinds) {
                if (IsWord(at, candidate.keyword)) kind = &candidate;
            }
            if (!kind) Fail(at, "a control (CONTROL, LTEXT, PUSHBUTTON, EDITTEXT, ...) or END");
            Next();
            dialog.controls.push_back(ControlStatement(*kind, extended));
        }
        Next();
        result_.script.dialogs.push_back(std::move(dialog));
    }

    // The text is either string literals, a bare name (only where namesAllowed is set), or a
    // 16-bit number stored as an ordinal; ICON 1 gives textId 1.
    void ControlText(Control& control, bool namesAllowed) {
        const Token& at = Peek();
        if (at.kind == TokenKind::String) {
            control.text = Text("the control's text");
        } else if (namesAllowed && at.kind == TokenKind::Identifier && !IsBuiltin(at.text)) {
            control.text = Upper(Next().text);
        } else {
            control.textIsOrdinal = true;
            control.textId = Word("the control's text");
        }
    }

    std::int32_t ControlId(bool extended) {
        const Token& at = Peek();
        const auto id = static_cast<std::int32_t>(Expression("a control id"));
        // For DIALOG the id must lie between -32768 and 65535, so both the signed and the unsigned
        // 16-bit spelling pass. DIALOGEX keeps all 32 bits.
        if (!extended && (id < -32768 || id > 65535))
            throw CompileError(at.where, "control id " + std::to_string(id) + " does not fit in 16 bits");
        return id;
    }

    // Predefined classes come back in their table spelling, so "button" gives "Button". Other
    // quoted classes are kept as written. Words must be predefined or known to BuiltinClassName.
    // Numbers must be one of the kClasses numbers; anything else fails.
    std::string ClassName() {
        const Token& at = Peek();
        if (at.kind == TokenKind::String) {
            std::string name = Text("a window class");
            for (const auto& [known, number] : kClasses) {
                if (SameWord(name, known)) return std::string(known);
            }
            if (name.empty()) throw CompileError(at.where, "a window class may not be empty");
            return name;
        }
        if (at.kind == TokenKind::Identifier) {
            for (const auto& [known, number] : kClasses) {
                if (IsWord(at, known)) {
                    Next();
                    return std::string(known);
                }
            }
            if (auto name = BuiltinClassName(at.text)) {
                Next();
                return std::string(*name);
            }
        }
        if (at.kind == TokenKind::Number) {
            for (const auto& [known, number] : kClasses) {
                if (at.value == number) {
                    Next();
                    return std::string(known);
                }
            }
        }
        Fail(at, "a window class (\"Button\", EDIT, WC_TREEVIEW, ...)");
    }

    Control ControlStatement(const ControlKind& kind, bool extended) {
        Control control;
        control.className = std::string(kind.className);
        const std::uint32_t base = WS_CHILD | WS_VISIBLE | kind.style;
        // CONTROL's style starts from WS_CHILD | WS_VISIBLE alone, with no bits from the kind.
        if (kind.form == Form::Generic) {
            ControlText(control, true);
            ExpectComma("the control id");
            control.id = ControlId(extended);
            ExpectComma("the window class");
            control.className = ClassName();
            ExpectComma("the style");
            control.style = Style(WS_CHILD | WS_VISIBLE, "a style");
            ExpectComma("x");
            control.x = Coordinate("x");
            ExpectComma("y");
            control.y = Coordinate("y");
            ExpectComma("the width");
            control.cx = Coordinate("the width");
            ExpectComma("the height");
            control.cy = Coordinate("the height");
            if (AcceptPunct(",")) {
                control.exStyle = Style(0, "an extended style");
                if (extended && AcceptPunct(",")) control.helpId = Expression("a help id");
            }
            return control;
        }
        // NoText kinds start with the id, so no text is read and no comma expected.
        if (kind.form != Form::NoText) {
            ControlText(control, kind.form == Form::Icon);
            ExpectComma("the control id");
        }
        control.id = ControlId(extended);
        ExpectComma("x");
        control.x = Coordinate("x");
        ExpectComma("y");
        control.y = Coordinate("y");
        control.style = base;
        if (kind.form == Form::Icon) {
            // ICON text, id, x, y [, width, height [, style [, extended style]]]
            if (!AcceptPunct(",")) return control;
            control.cx = Coordinate("the width");
            ExpectComma("the height");
            control.cy = Coordinate("the height");
        } else {
            ExpectComma("the width");
            control.cx = Coordinate("the width");
            ExpectComma("the height");
            control.cy = Coordinate("the height");
        }
        // The optional style starts from base, so "LTEXT ..., WS_BORDER" keeps WS_GROUP unless NOT
        // removes it.
        if (AcceptPunct(",")) {
            control.style = Style(base, "a style");
            if (AcceptPunct(",")) {
                control.exStyle = Style(0, "an extended style");
                if (extended && AcceptPunct(",")) control.helpId = Expression("a help id");
            }
        }
        return control;
    }

    void Data(const ResourceName& type, const ResourceName& name, bool image, Location where) {
        // A duplicate needs both the same type and the same name; the same name under another type
        // is allowed.
        for (const DataResource& other : result_.script.data) {
            if (other.type == type && other.name == name)
                throw CompileError(where, "resource " + NameText(name) + " of type " + NameText(type) +
                                              " is defined twice (first at " + Place(other.where) + ")");
        }
        DataResource data;
        data.type = type;
        data.name = name;
        data.where = where;
        SkipMemoryOptions();
        // Only non-image data may be written inline. Images always come from a file, so a BEGIN
        // after ICON fails as a missing file name.
        if (!image && AtBegin()) {
            InlineData(data);
        } else {
            const Token& at = Peek();
            std::string file;
            // An unquoted name is rebuilt from the spelling of every token in the first token's
            // group, so a path split into several tokens is joined back together.
            if (at.kind == TokenKind::String) {
                file = Text("a file name");
            } else if (at.kind != TokenKind::End && !AtBegin()) {
                // An unquoted file name runs to the next blank.
                const std::uint32_t group = at.group;
                while (Peek().kind != TokenKind::End && Peek().group == group) file += Next().spelling;
            }
            if (file.empty()) Fail(at, "a file name");
            // On success the bytes of the file come back as the pair's second member and are moved
            // into the resource.
            auto found = pp_.Open(file, at.where);
            if (!found) throw CompileError(at.where, "cannot open the file '" + file + "'");
            data.bytes = std::move(found->second);
            // Image types keep the kind, size and image count that the check found; other data is
            // stored unchecked.
            if (image) {
                ImageInfo info;
                const std::string problem = CheckImage(data.bytes, info);
                if (!problem.empty()) throw CompileError(at.where, "'" + file + "': " + problem);
                data.kind = info.kind;
                data.width = info.width;
                data.height = info.height;
                data.count = info.count;
            }
        }
        result_.script.data.push_back(std::move(data));
    }

    // Raw data written out: strings as their bytes, numbers as 16-bit words or, with an L
    // suffix, 32-bit words, both little-endian.
    void InlineData(DataResource& data) {
        // Consumes the BEGIN that Data saw.
        Next();
        while (!AtEnd()) {
            const Token& at = Peek();
            if (at.kind == TokenKind::End) Fail(at, "END of the data");
            if (at.kind == TokenKind::String) {
                data.bytes += Text("data");
            } else {
                // Only a first token that is itself an L-suffixed number makes the item 32-bit.
                // Example: "1L + 2" gives 4 bytes, but "(1L)" gives 2.
                const bool isLong = at.kind == TokenKind::Number && at.isLong;
                const std::uint32_t value = Expression("a number or a string");
                const auto asSigned = static_cast<std::int32_t>(value);
                // Plain items must lie between -32768 and 65535 seen as signed. "-1" passes and
                // gives FF FF; 0x12345 needs an L.
                if (!isLong && (asSigned < -32768 || asSigned > 65535))
                    throw CompileError(at.where,
                                       "value " + std::to_string(asSigned) +
                                           " does not fit in 16 bits; write it with an L suffix for 32");
                // Low byte first: 0x1234 is stored as 34 12.
                for (int i = 0; i < (isLong ? 4 : 2); ++i)
                    data.bytes += static_cast<char>(value >> (8 * i) & 0xFF);
            }
            AcceptPunct(",");
            // The running size is checked after each item, so inline data cannot grow beyond the
            // limit for files.
            if (data.bytes.size() > kMaxFileSize) throw CompileError(at.where, "the data is too large");
        }
        Next();
    }

    // The Parser owns the tokens; the last one is expected to be the End token that the parsing
    // loops stop on.
    std::vector<Token> tokens_;
    // The index of the token Peek returns.
    std::size_t pos_ = 0;
    // The current depth of parentheses inside Unary, checked against kMaxParenDepth.
    int depth_ = 0;
    // Used for file names in messages and for opening data files.
    Preprocessor& pp_;
    // Receives every parsed resource and warning.
    CompileResult& result_;
};

}  // namespace

std::string CompileResult::ErrorText() const {
    // A line of 0 is left out: "a.rc: error: ..." against "a.rc:12: error: ...".
    return errorFile + (errorLine > 0 ? ":" + std::to_string(errorLine) : std::string()) +
           ": error: " + message;
}

CompileResult CompileScript(const std::string& path, FileSource& files, const Options& options) {
    CompileResult result;
    Preprocessor pp(files, options);
    try {
        // The preprocessor runs inside the try as well, so its CompileErrors are reported the same
        // way.
        Parser parser(pp.Run(path), pp, result);
        parser.Run();
        result.ok = true;
    } catch (const CompileError& error) {
        const auto& names = pp.Files();
        const int file = error.Where().file;
        // An error whose file index is unknown is charged to the script itself.
        result.errorFile =
            file >= 0 && file < static_cast<int>(names.size()) ? names[static_cast<std::size_t>(file)] : path;
        result.errorLine = error.Where().line;
        result.message = error.what();
        // Clears whatever the Parser had stored before the error.
        result.script = Script{};
    }
    // Removes repeats while keeping the first-seen order of the files.
    std::set<std::string> seen;
    for (const std::string& file : pp.Files()) {
        if (seen.insert(file).second) result.script.files.push_back(file);
    }
    return result;
}

}  // namespace rc
