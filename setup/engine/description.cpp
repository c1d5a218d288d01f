/*
 * Turns the setup description files into a HASH and answers queries on it, each with a fallback.
 * Keys with a language suffix and numbered continuation keys are folded into their base keys. It
 * also works out the welcome warning for a given day, fills in message variables and derives the
 * default target folder. All functions are free and keep no state of their own: each works on the
 * table or strings it is given. PostProcessDescription expects a loaded table, and LoadAdvertise
 * runs the two in that order.
 */
#include "setup/engine/description.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/paths.h"
#include "platform/safe_path.h"
#include "vostel/os/logit.h"

namespace setup {

namespace {

// Each base key is probed for all twelve numbers; a missing number is skipped rather than ending
// the search, so Name_0 and Name_5 are both appended.
constexpr int kContinuations = 12;  // Name_0 .. Name_11

// An empty suffix yields false, so no key counts as a language key for the current language.
bool EndsWithNoCase(const STRING& text, const STRING& suffix) {
    const int n = suffix.Length();
    return n > 0 && text.Length() >= n &&
           BINARY::STRICMP(text.Buffer + text.Length() - n, suffix.Buffer, 0) == 0;
}

}  // namespace

// On failure the table is replaced by an empty HASH, so callers never see keys it held before.
int LoadDescription(HASH& table, const char* path) {
    if (table.Load(path)) return 1;
    table = HASH();
    LOGIT("SETUP::LoadDescription cannot read %s\n", path ? path : "<NULL>");
    return 0;
}

STRING DescriptionText(HASH& table, const char* key, const char* fallback) {
    // Only a null value falls back; a key present with an empty value returns that empty text.
    STRING value = table[key];
    return value.IsNull() ? STRING(fallback) : value;
}

// strtoll skips leading blanks and takes a sign, so " 42abc" gives 42, "-7" gives -7 and "x" gives
// 0. An out-of-range run such as "99999999999" saturates and is clamped to INT_MAX.
int LeadingNumber(const char* text) {
    if (!text) return 0;
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text) return 0;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

int DescriptionNumber(HASH& table, const char* key, const char* fallback) {
    const STRING value = DescriptionText(table, key, fallback);
    return value.IsNull() ? 0 : LeadingNumber(value.Buffer);
}

void PostProcessDescription(HASH& table, const STRING& suffix) {
    STRINGARRAY keys = table.EnumKeys();
    for (int i = 0; i < keys.NumItems(); ++i) {
        const STRING key = keys[i];
        // The keys are enumerated once up front, so deleting and adding keys inside the loop does
        // not disturb the walk. Example with suffix ".ger": "Title.ger" overwrites "Title", then
        // it and "Title.eng" are deleted.
        if (key.IsNull() || key.Pos('.') < 0) continue;
        // A base that still holds a "." would be a language key again ("A.x.ger"): it is dropped
        // like every other one, so no key with a "." is left whatever the order of the keys.
        if (EndsWithNoCase(key, suffix)) {
            const STRING base = key.Left(key.Length() - suffix.Length());
            if (base.Length() > 0 && base.Pos('.') < 0) {
                const STRING value = table[key.Buffer];
                table[base.Buffer] = value;
            }
        }
        table.DeleteItem(key.Buffer);
    }

    // The first pass removed keys and may have created base keys, so the list is taken again.
    keys = table.EnumKeys();
    for (int i = 0; i < keys.NumItems(); ++i) {
        const STRING key = keys[i];
        // Keys holding "_" are skipped so a continuation key is never treated as a base of its
        // own. Example: "Text", "Text_0", "Text_2" leave "Text" holding its value, then Text_0's,
        // then Text_2's.
        if (key.IsNull() || key.Pos('_') >= 0 || !table.CheckKey(key.Buffer)) continue;
        for (int n = 0; n < kContinuations; ++n) {
            STRING part;
            part.Format("%s_%d", key.Buffer, n);
            if (!table.CheckKey(part.Buffer)) continue;
            const STRING value = table[part.Buffer];
            table[key.Buffer] << value;
            // A file may repeat a key; readers see only its first value, so every copy goes.
            while (table.DeleteItem(part.Buffer)) {
            }
        }
    }
}

bool LoadAdvertise(HASH& table, const char* path, const STRING& suffix) {
    // A null or empty path is treated as unreadable without calling Load.
    if (!path || !*path || !table.Load(path)) {
        table = HASH();
        return false;
    }
    PostProcessDescription(table, suffix);
    return true;
}

std::string TodayText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from zero, hence the +1900 and +1 below.
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

STRING WelcomeWarning(const STRING& value, const std::string& today) {
    if (value.IsNull()) return STRING("");
    static constexpr const char* kPrefix = "ShowOnly=";
    // When iFindLeft does not find the prefix, the whole value is the warning.
    if (!value.iFindLeft(kPrefix)) return value;
    const int lineEnd = value.Pos('\n');
    STRING condition = lineEnd < 0 ? value : value.Left(lineEnd);
    STRING warning = lineEnd < 0 ? STRING("") : value.Substr(lineEnd + 1);
    condition = condition.Substr(static_cast<int>(std::char_traits<char>::length(kPrefix)));
    // A file written with CR LF line ends leaves a CR behind the date.
    condition.Trim('R', "\r \t");
    // A condition with nothing after the prefix shows the warning on every day.
    if (condition.Length() == 0) return warning;
    const char comparison = condition.Buffer[0];
    const STRING date = condition.Substr(1);
    // Zero-padded YYYY-MM-DD text sorts like the dates it names, so a string compare orders the
    // days. On the day itself todayIsLater is false: "<" keeps the warning and ">" drops it. Any
    // other comparison character keeps it.
    const bool todayIsLater = BINARY::STRICMP(today.c_str(), date.CStr(), 0) > 0;
    if (comparison == '<' && todayIsLater) return STRING("");
    if (comparison == '>' && !todayIsLater) return STRING("");
    return warning;
}

STRING ReplaceVariable(const STRING& text, const char* variable, const char* value) {
    STRING result = text;
    // A null text or an empty variable returns the text unchanged; a null value replaces with
    // nothing.
    if (result.IsNull() || !variable || !*variable) return result;
    result.Replace(variable, value ? value : "", 1);
    return result;
}

bool TargetFolderFromInstallPath(const STRING& installPath, const std::string& programFiles,
                                 std::string& folder, std::string& why) {
    // Both outputs are cleared first, so a refused value leaves folder empty.
    folder.clear();
    why.clear();
    if (installPath.IsNull()) return true;
    std::string value(installPath.Buffer, static_cast<std::size_t>(installPath.Length()));
    for (char& c : value) {
        if (c == platform::kForeignSeparator) c = platform::kPathSeparator;
    }
    // A "*" value is taken as an absolute folder as written, with no name check and no link check.
    if (!value.empty() && value[0] == '*') {
        folder = value.substr(1);
        return true;
    }

    // Leading separators are skipped, so "\Product" is checked as the relative "Product". The min
    // keeps an all-separator value from indexing past the end; it becomes an empty name.
    std::string name;
    const platform::NameCheck check =
        platform::NormaliseName(std::string_view(value).substr(std::min(
                                    value.find_first_not_of(platform::kPathSeparator), value.size())),
                                name);
    if (check != platform::NameCheck::Ok) {
        why = "InstallPath \"" + value + "\" does not name a folder beneath the program files folder (" +
              platform::NameCheckText(check) + ")";
        return false;
    }
    std::string base = programFiles;
    if (base.empty() || base.back() != platform::kPathSeparator) base += platform::kPathSeparator;
    // Nothing beneath a program files folder that does not exist yet can be a link.
    if (std::unique_ptr<platform::SafeFolder> beneath = platform::SafeFolder::Open(base)) {
        platform::EntryState state;
        // Only an opened base is examined; when the program files folder cannot be opened, the
        // name is accepted unchecked.
        const platform::Beneath result = beneath->Examine(name, state);
        if (result == platform::Beneath::Unsafe || state.type == platform::EntryType::Link) {
            why = "InstallPath \"" + value + "\" leads through a symbolic link beneath " + base;
            return false;
        }
    }
    // The normalised name is joined to the base, not the text as written.
    folder = base + name;
    return true;
}

}  // namespace setup
