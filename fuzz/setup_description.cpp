// A setup description from any bytes: loading, the language and continuation keys, the welcome
// warning, the default target folder and the entry records. Nothing may crash; afterwards no key
// holds a "." or is a continuation of another key, and no name accepted as a path can leave its
// folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "setup/engine/description.h"
#include "setup/engine/description_entries.h"
#include "vostel/os/assert.h"

namespace {

void CheckPath(const setup::DescriptionPath& path) {
    if (!path.Safe()) {
        if (!path.checked.empty()) __builtin_trap();
        return;
    }
    const std::string& name = path.checked;
    if (name.empty() || name[0] == '/' || name.find('\0') != std::string::npos) __builtin_trap();
    const std::string padded = "/" + name + "/";
    if (padded.find("/../") != std::string::npos || padded.find("//") != std::string::npos) __builtin_trap();
}

// The description file of this process, removed again when the process ends.
struct FuzzFile {
    std::string path = "/tmp/fuzz_setup_description_" + std::to_string(getpid()) + ".cfg";
    ~FuzzFile() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Malformed lines are reported on purpose; keep the reports silent and out of the logs.
    static halvo::AssertCounter* quiet = new halvo::AssertCounter;
    (void)quiet;
    static const FuzzFile fuzzFile;
    const std::string& file = fuzzFile.path;
    if (size == 0) return 0;

    static const char* const kSuffixes[] = {".ger", ".eng", "", ".G", "_0"};
    const STRING suffix(kSuffixes[data[0] % 5]);
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) return 0;
    std::fwrite(data + 1, 1, size - 1, out);
    std::fclose(out);

    HASH table;
    if (!setup::LoadDescription(table, file.c_str())) return 0;
    setup::PostProcessDescription(table, suffix);

    const STRINGARRAY keys = table.EnumKeys();
    for (int i = 0; i < keys.NumItems(); ++i) {
        const STRING& key = keys[i];
        if (key.IsNull() || static_cast<int>(std::char_traits<char>::length(key.Buffer)) != key.Length())
            continue;
        if (key.Pos('.') >= 0) __builtin_trap();
        if (key.Pos('_') >= 0) continue;
        for (int n = 0; n < 12; ++n) {
            STRING part;
            part.Format("%s_%d", key.Buffer, n);
            if (table.CheckKey(part.Buffer)) __builtin_trap();
        }
    }

    setup::WelcomeWarning(table["WelcomeWarning"], "2026-12-13");
    setup::ReplaceVariable(table["FinishMsg"], "$PROGRAM", table["AppName"].CStr());
    setup::DescriptionNumber(table, "DesktopIcon", "1");
    std::string folder, why;
    setup::TargetFolderFromInstallPath(table["InstallPath"], "/nonexistent/program files/", folder, why);

    const setup::StartmenuOptions options = setup::ParseStartmenuOpts(table["StartmenuOpts"]);
    if (options.desktopEntry >= static_cast<int>(options.entries.size())) __builtin_trap();
    for (const setup::StartmenuEntry& entry : options.entries) {
        CheckPath(entry.name);
        CheckPath(entry.targetFile);
        CheckPath(entry.iconFile);
    }
    for (const setup::FileTypeEntry& type : setup::ParseFileTypes(table["FileTypes"])) {
        CheckPath(type.openCommand);
        CheckPath(type.iconFile);
        if (type.Registrable() && (type.className.find('\\') != std::string::npos || type.extension.empty()))
            __builtin_trap();
    }
    for (const char* key : {"CopyToDest", "DeleteAfterExtract"}) {
        for (const setup::DescriptionPath& path : setup::PathList(table[key])) CheckPath(path);
    }
    CheckPath(setup::CheckDescriptionPath(setup::DescriptionText(table, "UninstallIcon", "").CStr()));
    return 0;
}
