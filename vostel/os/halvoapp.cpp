/*
 * Keeps the process-wide application state in one lazily created, mutex-guarded record:
 * command-line arguments, the app and resource instance handles, the program and working
 * directories, and the language number. Switch queries copy the argument list under the lock and
 * then scan the copy through ForEachSwitch, so matching and logging run without the lock held.
 * SetArgs or AddArg must fill the list before TestArg, TestArgValue, GetArgValue or
 * GetLogitArgsString can find anything, and both directories stay empty until SetDirectories runs.
 * Language numbers come from words, plain numbers or two-letter locale codes.
 */
#include "vostel/os/halvoapp.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/process.h"
#include "vostel/os/clock_text.h"
#include "vostel/os/logit.h"

namespace {

// Default language of the record and the fallback of LanguageFromLocaleCode; it equals the "ENGL"
// word and the "en" code entry.
constexpr int kEnglish = 9;

struct AppState {
    std::mutex mutex;
    std::vector<std::string> args;
    HINSTANCE appInstance = nullptr;
    HINSTANCE resInstance = nullptr;
    std::string workDir;
    std::string programDir;
    int language = kEnglish;
};

// The record is allocated on first use and never destroyed, so calls made while other statics are
// torn down still find it.
AppState& State() {
    static AppState* state = new AppState;
    return *state;
}

// Returns a copy taken under the lock, so callers scan it unlocked and a concurrent SetArgs cannot
// change it under them.
std::vector<std::string> Args() {
    std::lock_guard lock(State().mutex);
    return State().args;
}

// An empty argument is never a switch; both "/" and "-" start one.
bool IsSwitch(const std::string& arg) { return !arg.empty() && (arg[0] == '/' || arg[0] == '-'); }

// Element 0 is the program's path, never a switch (on this platform it even begins with "/").
template <class Visit>
void ForEachSwitch(const std::vector<std::string>& args, const char* name, bool exact, Visit visit) {
    STRING wanted(name);
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (!IsSwitch(args[i])) continue;
        STRING body(args[i].c_str() + 1);
        // Exact lookups compare the whole body after the prefix character with the name, ignoring
        // case; the others use iFindLeft on the body, which GetArgValue relies on when it cuts the
        // name's length off the front.
        bool match = exact ? BINARY::STRICMP(body.Buffer, wanted.CStr(), 0) == 0 : body.iFindLeft(wanted.CStr());
        // A visitor that returns false ends the scan at this argument.
        if (match && !visit(i)) return;
    }
}

}  // namespace

int HALVOAPP::SetHinstanceAppRes(HINSTANCE app, HINSTANCE res) {
    std::lock_guard lock(State().mutex);
    State().appInstance = app;
    State().resInstance = res;
    return 1;
}

HINSTANCE HALVOAPP::GetHandleInstanceApp() {
    std::lock_guard lock(State().mutex);
    return State().appInstance;
}

HINSTANCE HALVOAPP::GetHandleInstanceRes() {
    std::lock_guard lock(State().mutex);
    return State().resInstance;
}

HINSTANCE HALVOAPP::ResourceModule(HINSTANCE inst) {
    // HINSTANCE_APPRES selects the resource handle stored by SetHinstanceAppRes; any other handle
    // passes through unchanged.
    return inst == HINSTANCE_APPRES ? GetHandleInstanceRes() : inst;
}

STRING HALVOAPP::GetGlobalWorkDir() {
    std::lock_guard lock(State().mutex);
    return STRING(State().workDir.c_str());
}

STRING HALVOAPP::GetProgramDir() {
    std::lock_guard lock(State().mutex);
    return STRING(State().programDir.c_str());
}

void HALVOAPP::SetDirectories(const char* programDir, const char* workDir) {
    std::lock_guard lock(State().mutex);
    State().programDir = programDir ? programDir : "";
    State().workDir = workDir ? workDir : "";
}

int HALVOAPP::TestArg(const char* name) {
    int found = 0;
    // Stops at the first exact match, so duplicates do not matter.
    ForEachSwitch(Args(), BINARY::NULLCHECK(name, "TestArg"), true, [&](std::size_t) {
        found = 1;
        return false;
    });
    LOGIT("TestArg(\"%s\") returned %d\n", BINARY::NULLCHECK(name, "TestArg"), found);
    return found;
}

int HALVOAPP::TestArgValue(const char* name, int n) {
    int count = 0;
    ForEachSwitch(Args(), BINARY::NULLCHECK(name, "TestArgValue"), false, [&](std::size_t) {
        ++count;
        return true;
    });
    // n is zero-based: n = 1 needs at least two matching switches, and a negative n always gives
    // 0.
    int found = n >= 0 && count >= n + 1 ? 1 : 0;
    LOGIT("TestArgValue(\"%s\", %d) returned %d\n", BINARY::NULLCHECK(name, "TestArgValue"), n, found);
    return found;
}

STRING HALVOAPP::GetArgValue(const char* name, int n) {
    const char* wanted = BINARY::NULLCHECK(name, "GetArgValue");
    std::vector<std::string> args = Args();
    STRING value;
    int seen = 0;
    ForEachSwitch(args, wanted, false, [&](std::size_t i) {
        // Skips the first n matches, so n = 0 takes the first; a negative n also takes the first.
        if (seen++ < n) return true;
        // Slash switches carry their value in the same argument after the name, with one leading
        // colon dropped: "/port:80" with name "port" gives "80".
        if (args[i][0] == '/') {
            std::string rest = args[i].substr(1 + std::string_view(wanted).size());
            if (!rest.empty() && rest[0] == ':') rest.erase(0, 1);
            value = rest.c_str();
        } else if (i + 1 < args.size()) {
            // Dash switches take the next argument as their value: "-port 80" gives "80"; a dash
            // switch in last place leaves the value empty.
            value = args[i + 1].c_str();
        }
        return false;
    });
    LOGIT("GetArgValue(\"%s\", %d) returned %s\n", wanted, n, value.CStr());
    return value;
}

STRING HALVOAPP::GetLogitArgsString() {
    STRING joined("");
    std::vector<std::string> args = Args();
    for (std::size_t i = 1; i < args.size(); ++i) {
        STRING arg(args[i].c_str());
        // Keeps only switches that iFindLeft matches against "/LOG" or "-LOG", joined by single
        // spaces.
        if (!arg.iFindLeft("/LOG") && !arg.iFindLeft("-LOG")) continue;
        if (joined.NotEmpty()) joined.Append(' ');
        joined << arg;
    }
    return joined;
}

void HALVOAPP::InitialLogit(const char* appName, const char* version, const char* buildDate) {
    LOGIT("%s Version %s\n", BINARY::NULLCHECK(appName, "InitialLogit"), BINARY::NULLCHECK(version, "InitialLogit"));
    LOGIT("Started %s %s\n", halvo::CurrentDateText().c_str(), halvo::CurrentTimeText().c_str());
    LOGIT("Compiled %s\n", BINARY::NULLCHECK(buildDate, "InitialLogit"));
    // The platform's current directory, next to the working directory stored by SetDirectories.
    LOGIT("Current Directory: %s (exe directory)\n", platform::CurrentDirectory().c_str());
    LOGIT("Working Directory: %s (gWorkDir, program started from here)\n", GetGlobalWorkDir().CStr());
    // Written without a line end: the next line, with its own prefix, completes it.
    LOGIT("Running under ");
    LOGIT("%s\n", platform::SystemName().c_str());
    LOGIT("\n");
}

int HALVOAPP::ArgCount() {
    std::lock_guard lock(State().mutex);
    return static_cast<int>(State().args.size());
}

STRING HALVOAPP::Arg(int i) {
    std::lock_guard lock(State().mutex);
    // An index out of range, negative included, gives an empty STRING.
    if (i < 0 || static_cast<std::size_t>(i) >= State().args.size()) return STRING();
    return STRING(State().args[static_cast<std::size_t>(i)].c_str());
}

void HALVOAPP::SetArgs(int argc, const char* const* argv) {
    std::vector<std::string> args;
    // Null entries become empty strings; the list is built before the lock is taken, so only the
    // swap is guarded.
    for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
    std::lock_guard lock(State().mutex);
    State().args = std::move(args);
}

void HALVOAPP::AddArg(const char* arg) {
    std::lock_guard lock(State().mutex);
    State().args.emplace_back(arg ? arg : "");
}

int HALVOAPP::GetLanguage() {
    std::lock_guard lock(State().mutex);
    return State().language;
}

void HALVOAPP::SetLanguage(int language) {
    std::lock_guard lock(State().mutex);
    State().language = language;
}

int HALVOAPP::LanguageFromText(const char* text) {
    static constexpr std::pair<const char*, int> kWords[] = {
        {"GER", 7}, {"ENGL", 9}, {"FRENCH", 12}, {"HUNGARIAN", 14}};
    // Text that matches none of the words goes to atoi, so "12" gives 12 and text without leading
    // digits gives 0.
    const char* value = BINARY::NULLCHECK(text, "LanguageFromText");
    for (const auto& [word, number] : kWords) {
        if (BINARY::STRICMP(value, word, 0) == 0) return number;
    }
    return std::atoi(value);
}

int HALVOAPP::LanguageFromLocaleCode(const char* code) {
    // Primary language numbers of the original platform, by ISO 639-1 code.
    static constexpr std::pair<std::string_view, int> kCodes[] = {
        {"ar", 0x01}, {"bg", 0x02}, {"ca", 0x03}, {"zh", 0x04}, {"cs", 0x05}, {"da", 0x06}, {"de", 0x07},
        {"el", 0x08}, {"en", 0x09}, {"es", 0x0a}, {"fi", 0x0b}, {"fr", 0x0c}, {"he", 0x0d}, {"hu", 0x0e},
        {"is", 0x0f}, {"it", 0x10}, {"ja", 0x11}, {"ko", 0x12}, {"nl", 0x13}, {"nb", 0x14}, {"nn", 0x14},
        {"no", 0x14}, {"pl", 0x15}, {"pt", 0x16}, {"rm", 0x17}, {"ro", 0x18}, {"ru", 0x19}, {"hr", 0x1a},
        {"sr", 0x1a}, {"sk", 0x1b}, {"sq", 0x1c}, {"sv", 0x1d}, {"th", 0x1e}, {"tr", 0x1f}, {"ur", 0x20},
        {"id", 0x21}, {"uk", 0x22}, {"be", 0x23}, {"sl", 0x24}, {"et", 0x25}, {"lv", 0x26}, {"lt", 0x27},
        {"fa", 0x29}, {"vi", 0x2a}, {"hy", 0x2b}, {"az", 0x2c}, {"eu", 0x2d}, {"mk", 0x2f}, {"af", 0x36},
        {"ka", 0x37}, {"fo", 0x38}, {"hi", 0x39}, {"ms", 0x3e}, {"kk", 0x3f}, {"sw", 0x41}, {"uz", 0x43},
        {"tt", 0x44}, {"bn", 0x45}, {"pa", 0x46}, {"gu", 0x47}, {"ta", 0x49}, {"te", 0x4a}, {"kn", 0x4b},
        {"mr", 0x4e}, {"gl", 0x56}};
    std::string lower;
    // OR-ing each byte with 0x20 lowercases ASCII letters, so "EN" matches "en"; a null code
    // becomes empty and falls back to English.
    for (const char* p = code ? code : ""; *p; ++p) lower += static_cast<char>(*p | 0x20);
    // The whole string must equal a code, so "de_DE" matches nothing and gives English, not 0x07.
    for (const auto& [iso, number] : kCodes) {
        if (lower == iso) return number;
    }
    return kEnglish;
}
