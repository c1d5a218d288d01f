/*
 * Splits the list values of the setup description into plain records. "|" lists become entries,
 * each entry is cut into ";" fields, and every name that becomes a path goes through
 * platform::NormaliseName via CheckDescriptionPath. Start-menu entries are classified by the
 * prefix of their target. File-type entries are split into class, description, icon index and
 * options, then flagged for completeness and key-name safety. Nothing keeps state; each call
 * builds its result from its argument.
 */
#include "setup/engine/description_entries.h"

#include <strings.h>

#include <cctype>

#include "setup/engine/description.h"

namespace setup {

namespace {

// A null STRING becomes an empty string; Length is used, so embedded NULs are kept.
std::string Text(const STRING& s) {
    return s.IsNull() ? std::string() : std::string(s.Buffer, static_cast<std::size_t>(s.Length()));
}

// Only blanks and tabs are stripped; an all-blank text gives an empty string.
std::string StripBlanks(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Fields separated by ";"; missing fields are empty.
std::vector<std::string> Fields(const std::string& entry, char separator) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // Every separator ends a field, so "a;;b" gives {"a","","b"}, "a;" gives {"a",""} and "" gives
    // {""}.
    for (;;) {
        const std::size_t end = entry.find(separator, start);
        fields.push_back(entry.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

std::string Field(const std::vector<std::string>& fields, std::size_t i) {
    return i < fields.size() ? fields[i] : std::string();
}

bool StartsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

bool IsKeyName(const std::string& name) {
    return !name.empty() && name.find_first_of("\\/") == std::string::npos && name != "." && name != "..";
}

}  // namespace

// With skipEmpty false, "a||b" gives {"a"}; with it set, {"a","b"}. A null list gives no entries.
std::vector<std::string> ListEntries(const STRING& list, bool skipEmpty) {
    std::vector<std::string> entries;
    if (list.IsNull()) return entries;
    for (const std::string& entry : Fields(Text(list), '|')) {
        if (entry.empty()) {
            if (skipEmpty) continue;
            break;
        }
        entries.push_back(entry);
    }
    return entries;
}

DescriptionPath CheckDescriptionPath(const std::string& text) {
    DescriptionPath path;
    path.text = text;
    path.check = platform::NormaliseName(text, path.checked);
    // Clearing checked on refusal means a refused name never carries a usable form, whatever
    // NormaliseName left in it.
    if (!path.Safe()) path.checked.clear();
    return path;
}

std::vector<DescriptionPath> PathList(const STRING& list) {
    std::vector<DescriptionPath> paths;
    for (const std::string& entry : ListEntries(list, false)) paths.push_back(CheckDescriptionPath(entry));
    return paths;
}

StartmenuEntry ParseStartmenuEntry(const std::string& entry) {
    const std::vector<std::string> fields = Fields(StripBlanks(entry), ';');
    StartmenuEntry result;
    result.name = CheckDescriptionPath(Field(fields, 0));
    result.target = Field(fields, 1);
    result.arguments = Field(fields, 2);
    // A "*" target fails the URL and "%PATH%" tests below, so a starred target is always
    // Kind::File.
    result.desktop = !result.target.empty() && result.target[0] == '*';
    if (StartsWithNoCase(result.target, "http://") || StartsWithNoCase(result.target, "https://")) {
        result.kind = StartmenuEntry::Kind::Url;
    } else if (StartsWithNoCase(result.target, "%PATH%\\") || StartsWithNoCase(result.target, "%PATH%/")) {
        result.kind = StartmenuEntry::Kind::Module;
        // Seven is the length of "%PATH%\" and of "%PATH%/".
        result.module = result.target.substr(7);
    } else {
        // A target made only of "*" and "#" leaves an empty name, which the check refuses.
        const std::size_t start = result.target.find_first_not_of("*#");
        result.targetFile =
            CheckDescriptionPath(start == std::string::npos ? std::string() : result.target.substr(start));
    }
    // A fourth field counts as an icon even when empty. "app.ico:3" gives "app.ico" and index 3;
    // without ":" the whole field is the file and the index is 0.
    if (fields.size() > 3) {
        result.hasIcon = true;
        const std::string& icon = fields[3];
        const std::size_t colon = icon.find(':');
        result.iconFile = CheckDescriptionPath(icon.substr(0, colon));
        result.iconIndex = colon == std::string::npos ? 0 : LeadingNumber(icon.c_str() + colon + 1);
    }
    return result;
}

StartmenuOptions ParseStartmenuOpts(const STRING& list) {
    StartmenuOptions options;
    for (const std::string& entry : ListEntries(list, true)) {
        // Entries of blanks only are skipped too, and desktopEntry ends on the last starred entry.
        if (StripBlanks(entry).empty()) continue;
        options.entries.push_back(ParseStartmenuEntry(entry));
        if (options.entries.back().desktop)
            options.desktopEntry = static_cast<int>(options.entries.size()) - 1;
    }
    return options;
}

FileTypeEntry ParseFileTypeEntry(const std::string& entry) {
    const std::vector<std::string> fields = Fields(StripBlanks(entry), ';');
    FileTypeEntry result;
    result.extension = Field(fields, 0);
    const std::string classField = Field(fields, 1);
    const std::size_t equals = classField.find('=');
    // "Doc=Document" splits into "Doc" and "Document"; without "=", the description is empty and
    // the entry is not complete.
    result.className = classField.substr(0, equals);
    result.description = equals == std::string::npos ? std::string() : classField.substr(equals + 1);
    result.openCommandText = Field(fields, 2);
    result.noOpenCommand = strcasecmp(result.openCommandText.c_str(), "{null}") == 0;
    // For "{null}" the open command keeps its default check, so Registrable relies on
    // noOpenCommand.
    if (!result.noOpenCommand) result.openCommand = CheckDescriptionPath(result.openCommandText);

    // Only the last comma counts, and only when everything after it is digits or "-". "app.ico,-2"
    // gives suffix ",-2" and file "app.ico"; "a,b" and "a," stay whole.
    std::string icon = Field(fields, 3);
    const std::size_t comma = icon.rfind(',');
    if (comma != std::string::npos) {
        const std::string index = icon.substr(comma + 1);
        const std::size_t digits = index.find_first_not_of("-0123456789");
        if (!index.empty() && digits == std::string::npos) {
            result.iconSuffix = icon.substr(comma);
            icon.resize(comma);
        }
    }
    result.iconFile = CheckDescriptionPath(icon);

    std::string options = Field(fields, 4);
    // The options are lower-cased so "{TextEdit}" matches too.
    for (char& c : options) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    result.textEdit = options.find("{textedit}") != std::string::npos;

    result.complete = !result.extension.empty() && !result.className.empty() && !result.description.empty() &&
                      !result.openCommandText.empty() && !Field(fields, 3).empty();
    result.keyNamesSafe = IsKeyName(result.extension) && IsKeyName(result.className);
    return result;
}

std::vector<FileTypeEntry> ParseFileTypes(const STRING& list) {
    std::vector<FileTypeEntry> types;
    for (const std::string& entry : ListEntries(list, false)) types.push_back(ParseFileTypeEntry(entry));
    return types;
}

}  // namespace setup
