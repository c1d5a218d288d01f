/*
 * Turns the command line into one TERMSETTINGS record and keeps the user's settings in a HASH
 * table tied to a single file. ParseArguments walks the arguments in order, checking numbers
 * through ReadNumber and names through EmulationByName, and checks an options string only at the
 * end with NormaliseOptions, once the emulation is fixed. UserSettings loads its file once when
 * constructed, answers every lookup through Get, and writes changes back only when Save is called.
 */
#include "host/term/term_settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "plavan/emulations.h"

namespace halvoterm {

namespace {

// The lambda takes unsigned char, so bytes above 0x7F reach tolower as non-negative values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Only plain decimal digits are accepted, at most six, so no sign, space or overflow ever reaches
// stoi (999999 still fits an int). For example "0096" gives 96, while "-3" and "12x" fail. out
// changes only on success.
bool ReadNumber(const std::string& text, int low, int high, int& out) {
    if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), ::isdigit)) return false;
    const int n = std::stoi(text);
    if (n < low || n > high) return false;
    out = n;
    return true;
}

}  // namespace

// The lowered name is compared with each table entry's lowered name and with its terminal type,
// and the first hit wins. A few extra aliases follow; anything else gives -1.
int EmulationByName(const std::string& name) {
    const std::string wanted = Lower(name);
    for (const plavan::EMULATION& e : plavan::kEmulations)
        if (wanted == Lower(std::string(e.name)) || wanted == e.termType) return e.number;
    if (wanted == "suncde" || wanted == "sun") return plavan::EMU_SUNCDE;
    if (wanted == "sni") return plavan::EMU_SNI97801;
    return -1;
}

std::string Usage() {
    return "usage: halvoterm [--emulation vt220|vt100|vt102|vt52|linux|xterm|dtterm|97801]\n"
           "                 [--options TEXT] [--font-size POINTS] [--size COLUMNSxROWS]\n"
           "                 [--scrollback ROWS] [--title TEXT] [--print-folder FOLDER]\n"
           "                 [--module NAME] [--dump-file FILE] [-e COMMAND [ARGUMENTS...]]\n";
}

// A value option consumes the next argument. "-e" or "--" ends parsing, and everything after it
// becomes the command, so those arguments are never read as options. When an option is repeated,
// the last value counts. On failure, out may already hold values from earlier arguments.
bool ParseArguments(const std::vector<std::string>& args, TERMSETTINGS& out, std::string* error) {
    const auto fail = [&](const std::string& text) {
        if (error) *error = text;
        return false;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-e" || arg == "--") {
            out.command.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            if (out.command.empty()) return fail(arg + " needs a command");
            break;
        }
        const bool takesValue = arg == "--emulation" || arg == "--options" || arg == "--font-size" ||
                                arg == "--size" || arg == "--scrollback" || arg == "--title" ||
                                arg == "--dump-file" || arg == "--module" || arg == "--print-folder";
        if (!takesValue) return fail("unknown argument \"" + arg + "\"");
        // For example, "--size" as the last argument fails here instead of reading past the end.
        if (i + 1 >= args.size()) return fail(arg + " needs a value");
        const std::string& value = args[++i];
        if (arg == "--emulation") {
            out.emulation = EmulationByName(value);
            if (out.emulation < 0) return fail("unknown emulation \"" + value + "\"");
            // The module handles xterm but creates no instance of it: its class, Linux, serves.
            if (out.emulation == plavan::EMU_XTERM) out.emulation = plavan::EMU_LINUX;
        } else if (arg == "--options") {
            out.options = value;
            out.optionsGiven = true;
        } else if (arg == "--font-size") {
            if (!ReadNumber(value, 4, 96, out.fontSize)) return fail("font size must be 4 to 96 points");
        } else if (arg == "--size") {
            // The value is split at the first lowercase 'x'. "80x24" gives 80 and 24. "80X24",
            // "80x" and "80x24x2" all fail, because there is no 'x', an empty part, or a part that
            // is not all digits.
            const std::size_t x = value.find('x');
            if (x == std::string::npos || !ReadNumber(value.substr(0, x), 2, 400, out.columns) ||
                !ReadNumber(value.substr(x + 1), 2, 200, out.rows))
                return fail("size must be COLUMNSxROWS (2-400 x 2-200)");
        } else if (arg == "--scrollback") {
            // 0 is allowed and keeps no scroll-back at all.
            if (!ReadNumber(value, 0, 1000000, out.scrollBackRows))
                return fail("scroll-back rows: 0 to 1000000");
        } else if (arg == "--title") {
            out.title = value;
        } else if (arg == "--dump-file") {
            out.dumpFile = value;
        } else if (arg == "--module") {
            out.module = value;
        } else {
            // Only --print-folder can reach this branch, since takesValue admits no other name.
            out.printFolder = value;
        }
    }
    // Options are checked against the emulation they are for once both are known.
    if (out.optionsGiven && NormaliseOptions(out.emulation, out.options).empty())
        return fail("options \"" + out.options + "\" are not for this emulation");
    return true;
}

// Worked through for emulation 3: "abc def" keeps "abc", becomes "abc*" and returns "[3]abc*".
// "[3]abc*" strips and restores its own prefix and also returns "[3]abc*". "[5]x" returns empty.
// An empty text returns "[3]*".
std::string NormaliseOptions(int emulation, const std::string& text) {
    const std::string prefix = "[" + std::to_string(emulation) + "]";
    // The module reads tokens up to the first white space.
    std::string body = text.substr(0, text.find_first_of(" \t\r\n"));
    if (!body.empty() && body[0] == '[') {
        if (body.compare(0, prefix.size(), prefix) != 0) return {};
        body.erase(0, prefix.size());
    }
    if (body.empty() || body.back() != '*') body += '*';
    // Room of the module's options text.
    if (prefix.size() + body.size() >= 256) return {};
    return prefix + body;
}

// XDG_CONFIG_HOME counts only when it is an absolute path. An unset or empty HOME falls back to
// /tmp.
std::string SettingsPath() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = std::string(home) + "/.config";
    else
        base = "/tmp";
    return base + "/halvoterm/settings";
}

UserSettings::UserSettings(std::string path) : path_(std::move(path)) {
    // A missing or unreadable file leaves the table empty: every setting takes its default.
    std::error_code ignored;
    if (std::filesystem::exists(path_, ignored)) values_.Load(path_.c_str());
}

// An absent key and an empty stored value both give an empty string.
std::string UserSettings::Get(const std::string& key) const {
    if (!values_.CheckKey(key.c_str())) return {};
    const STRING& value = values_[key.c_str()];
    return value.Length() > 0 ? std::string(value.CStr()) : std::string();
}

std::string UserSettings::Options(int emulation) const {
    return Get("Options" + std::to_string(emulation));
}

void UserSettings::SetOptions(int emulation, const std::string& options) {
    values_[("Options" + std::to_string(emulation)).c_str()] = STRING(options.c_str());
}

// A stored value that is not a number, or lies outside 4 to 96, reads as 0, the same as no value.
int UserSettings::FontSize() const {
    int points = 0;
    return ReadNumber(Get("FontSize"), 4, 96, points) ? points : 0;
}

void UserSettings::SetFontSize(int points) {
    values_["FontSize"] = STRING(std::to_string(points).c_str());
}

bool UserSettings::Save() const {
    std::error_code ignored;
    // Folder creation errors are ignored here; success is judged only by HASH::Save returning 1.
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
    return values_.Save(path_.c_str()) == 1;
}

}  // namespace halvoterm
