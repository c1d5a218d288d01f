/*
 * Copies an older installation's "Options" and "Script" folders and a few single files into a new
 * configuration folder, then rewrites the old folder's path in two copied settings files. Source
 * names are looked up with case ignored, and a source that is missing comes back as an empty path.
 * ReadWhole, CopyOne and CopyTree turn an empty path into a quiet false, so each copy step can be
 * tried in order without checks in between. Every single file is written atomically and replaced
 * whole.
 */
#include "setup/engine/vek_migration.h"

#include <dirent.h>
#include <strings.h>

#include <fstream>
#include <sstream>

#include "platform/atomic_file.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/os/registry.h"

namespace setup {

namespace {

// False for an empty path, which is what EntryIgnoringCase returns when nothing matches, and for a
// directory. Only a bad stream counts as a read failure.
bool ReadWhole(const std::string& path, std::string& bytes) {
    if (path.empty() || OSYS::FileIsDirectory(path.c_str())) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream content;
    content << in.rdbuf();
    bytes = content.str();
    return !in.bad();
}

// One file copied under a new name, replaced whole at the target.
bool CopyOne(const std::string& from, const std::string& to) {
    std::string bytes;
    if (!ReadWhole(from, bytes)) return false;
    const bool ok = platform::WriteFileAtomic(to.c_str(), bytes, false);
    LOGIT("SETUP::Migrate %s -> %s %s\n", from.c_str(), to.c_str(), ok ? "copied" : "failed");
    return ok;
}

// A missing source returns false before anything is logged, so only copies that were actually
// tried appear in the log.
bool CopyTree(const std::string& from, const std::string& to) {
    if (from.empty() || !OSYS::FileIsDirectory(from.c_str())) return false;
    const bool ok = OSYS::TreeCopy(from.c_str(), to.c_str(), "*.*", 1, 0) != 0;
    LOGIT("SETUP::Migrate tree %s -> %s %s\n", from.c_str(), to.c_str(), ok ? "copied" : "failed");
    return ok;
}

// The copied settings file name in folder (any case): the old folder's path after prefix becomes
// "%VEKFILES%". The file is replaced whole.
void RewriteOldFolder(const std::string& folder, const char* name, const char* prefix,
                      const std::string& oldFolder) {
    const std::string path = EntryIgnoringCase(folder, name);
    std::string text;
    if (!ReadWhole(path, text)) return;
    const std::string changed = ReplaceOldFolder(text, prefix, oldFolder);
    if (changed != text && !platform::WriteFileAtomic(path.c_str(), changed, false))
        LOGIT("SETUP::Migrate %s could not be rewritten\n", path.c_str());
}

// Drops trailing slashes but keeps a lone "/": "/a/b//" becomes "/a/b", and "/" stays "/".
std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

// The exact name is tried first. If several entries differ only in case, the first one readdir
// returns wins.
std::string EntryIgnoringCase(const std::string& folder, const std::string& name) {
    if (folder.empty() || name.empty()) return {};
    const std::string exact = folder + "/" + name;
    if (OSYS::FileExists(exact.c_str())) return exact;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return {};
    std::string found;
    while (dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, name.c_str()) == 0) {
            found = folder + "/" + entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

// Both paths are trimmed before comparing, so "/opt/Vek/" and "/OPT/vek" count as the same folder
// and nothing is offered.
bool MigrationOffered(const std::string& oldHome, const std::string& target) {
    const std::string old = Trimmed(oldHome);
    if (old.empty() || !OSYS::FileIsDirectory(old.c_str())) return false;
    if (strcasecmp(old.c_str(), Trimmed(target).c_str()) == 0) return false;
    for (const char* sub : {"Script", "Options"}) {
        const std::string path = EntryIgnoringCase(old, sub);
        if (path.empty() || !OSYS::FileIsDirectory(path.c_str())) return false;
    }
    return true;
}

// An empty oldFolder would match every bare prefix + '"', so the text is returned unchanged
// instead.
std::string ReplaceOldFolder(std::string text, const std::string& prefix, const std::string& oldFolder) {
    if (oldFolder.empty()) return text;
    const std::string what = prefix + "\"" + oldFolder;
    const std::string with = prefix + "\"%VEKFILES%";
    // The search resumes after the inserted text, so it is never scanned again. For example, with
    // prefix "Path=" and old folder "/home/v", the text Path="/home/v/a" becomes
    // Path="%VEKFILES%/a".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
        text.replace(at, what.size(), with);
    return text;
}

// Every step is tried even when an earlier one failed. A missing source only skips its own copy.
void MigrateVekData(const std::string& oldHomeIn, const std::string& configFolder) {
    const std::string oldHome = Trimmed(oldHomeIn);
    const std::string options = EntryIgnoringCase(oldHome, "Options");
    const std::string target = configFolder + "/Options";
    // The backup first: the old version keeps working with its own options whatever follows.
    CopyTree(options, oldHome + "/OptionsV4.bak");
    CopyTree(options, target);
    CopyTree(EntryIgnoringCase(oldHome, "Script"), configFolder + "/Script");
    // Made after the tree copies so the single-file copies below have a folder even when "Options"
    // did not exist.
    OSYS::CreateDirectoryPath(target.c_str());
    CopyOne(EntryIgnoringCase(oldHome, "Colortable.cfg"), target + "/Colortable.ini");
    // The phone-book fallback is written as "VEKHOSTS.INI". The case-ignoring lookup in the second
    // rewrite still finds it under either name.
    if (!CopyOne(EntryIgnoringCase(options, "VEKHOSTS.INI"), target + "/VekHosts.ini"))
        CopyOne(EntryIgnoringCase(oldHome, "PHONEBK"), target + "/VEKHOSTS.INI");
    RewriteOldFolder(target, "standard.cfg", "Path=", oldHome);
    RewriteOldFolder(target, "vekhosts.ini", "script=", oldHome);
}

void MigrateVek4Data(const std::string& oldHomeIn, const std::string& target) {
    const std::string oldHome = Trimmed(oldHomeIn);
    CopyTree(EntryIgnoringCase(oldHome, "OPTIONS"), target + "/OPTIONS");
    CopyTree(EntryIgnoringCase(oldHome, "SCRIPT"), target + "/SCRIPT");
    CopyOne(EntryIgnoringCase(oldHome, "PHONEBK"), target + "/PHONEBK");
}

// The key is created if it is missing. The value is written only when the key could be opened.
void ClearGlobalScbs() {
    REGISTRY rexx(HKEY_CURRENT_USER, "Software\\Enterprise Alternatives\\REXX\\ExecOptions", nullptr,
                  REGISTRY_CREATE);
    if (rexx.hkApp) rexx.WriteDword("GlobalSCBs", 0);
}

}  // namespace setup
