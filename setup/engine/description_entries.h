// The lists of the setup description as plain records: "|"-separated lists, names that become
// paths below the target folder (each with its check by the path checkpoint), the shortcut
// entries of StartmenuOpts and the file types of FileTypes.
#pragma once

#include <string>
#include <vector>

#include "platform/safe_path.h"
#include "vostel/core/string.h"
#include "vostel/stores/hash.h"

namespace setup {

// The entries of a "|" list. An empty entry ends the list unless skipEmpty is set, in which
// case empty entries are passed over.
std::vector<std::string> ListEntries(const STRING& list, bool skipEmpty);

// A name from the description that becomes a path below the target folder (or another base).
// Only a Safe() name may be used, and then through its checked form beneath the base.
struct DescriptionPath {
    std::string text;     // as written
    std::string checked;  // "/"-joined components; empty when refused
    platform::NameCheck check = platform::NameCheck::Empty;
    bool Safe() const { return check == platform::NameCheck::Ok; }
};
DescriptionPath CheckDescriptionPath(const std::string& text);

// CopyToDest, DeleteAfterExtract: lists of names relative to the target folder (an empty entry
// ends the list).
std::vector<DescriptionPath> PathList(const STRING& list);

// One StartmenuOpts entry: "name;target;arguments;icon:index".
struct StartmenuEntry {
    enum class Kind { File, Url, Module };
    DescriptionPath name;  // field 0: the shortcut file, without extension
    std::string target;    // field 1 as written
    Kind kind = Kind::File;
    bool desktop = false;        // the target begins with "*"
    DescriptionPath targetFile;  // Kind::File: the target without leading "*" and "#"
    std::string module;          // Kind::Module: the module name behind "%PATH%\"
    std::string arguments;       // field 2
    bool hasIcon = false;        // field 3 present
    DescriptionPath iconFile;    // field 3 before ":"
    int iconIndex = 0;           // field 3 after ":"
};

struct StartmenuOptions {
    std::vector<StartmenuEntry> entries;  // empty entries skipped
    int desktopEntry = -1;                // the last entry marked "*", -1 when none
};
StartmenuOptions ParseStartmenuOpts(const STRING& list);
StartmenuEntry ParseStartmenuEntry(const std::string& entry);

// One FileTypes entry: ".ext;Class=Description;open command;icon[,index];options".
struct FileTypeEntry {
    std::string extension;        // field 0
    std::string className;        // field 1 before "="
    std::string description;      // field 1 after "="
    std::string openCommandText;  // field 2 as written
    bool noOpenCommand = false;   // field 2 is "{null}"
    DescriptionPath openCommand;  // field 2 (not for "{null}")
    DescriptionPath iconFile;     // field 3 without the icon index suffix
    std::string iconSuffix;       // ",<index>" as written, passed through
    bool textEdit = false;        // field 4 holds "{textedit}"
    // Fields 0, 2, 3 and both parts of field 1 are given.
    bool complete = false;
    // Extension and class name are single registry key names (no "\" or "/", not "." or "..").
    bool keyNamesSafe = false;
    bool Registrable() const {
        return complete && keyNamesSafe && (noOpenCommand || openCommand.Safe()) && iconFile.Safe();
    }
};
std::vector<FileTypeEntry> ParseFileTypes(const STRING& list);
FileTypeEntry ParseFileTypeEntry(const std::string& entry);

}  // namespace setup
