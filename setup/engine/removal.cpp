/*
 * Removes an installed product as far as its uninstall record in the registry names it, checking
 * every recorded path against the installation folder or a system folder before deleting anything.
 * ReadUninstallRecord fills an UninstallRecord from the record's values. RemoveInstalled then
 * calls the hooks, stops the service, and removes the files through a SafeFolder rooted at the
 * installation folder. It goes on to shortcuts, desktop entries, the mime package and file types,
 * and with removeAll the whole folder, the data folder and the settings keys. A refusal is logged
 * and skipped rather than ending the run, and the record itself is deleted last.
 */
#include "setup/engine/removal.h"

#include <strings.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

#include "platform/paths.h"
#include "platform/safe_path.h"
#include "setup/engine/description_entries.h"
#include "setup/engine/desktop_entries.h"
#include "setup/engine/hook_library.h"
#include "setup/engine/install_state.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/os/registry.h"

namespace setup {

namespace {

// An absent value gives an empty list without reaching ListEntries.
std::vector<std::string> List(REGISTRY& record, const char* name) {
    const STRING value(record.Read(name));
    if (value.IsNull()) return {};
    return ListEntries(value, true);
}

// An absent value reads as the empty string, so callers test empty() and never null.
std::string Value(REGISTRY& record, const char* name) {
    const STRING value(record.Read(name));
    return value.IsNull() ? std::string() : std::string(value.CStr());
}

// Trailing slashes go but a lone "/" stays: "/opt/app//" becomes "/opt/app". Folder checks below
// compare whole strings, so both sides must be trimmed alike.
std::string Trimmed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Empty when the platform reports no such folder, which every caller treats as "no folder to guard
// or use".
std::string SystemPath(int kind) {
    const STRING path = OSYS::GetWin32SystemPath(kind);
    return path.IsNull() ? std::string() : Trimmed(path.CStr());
}

// One plain file name: no separator, not "." or "..", not empty.
bool PlainName(const std::string& name) {
    // Both separators are refused, and so is an embedded NUL, which would cut the name short once
    // it reaches a C string.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// Whether path lies strictly beneath folder.
bool Beneath(const std::string& path, const std::string& folder) {
    // Example: folder "/opt/app/" trims to "/opt/app". "/opt/app/bin" lies beneath it, but
    // "/opt/app" itself does not, because the length must exceed f plus one. "/opt/application"
    // does not either, because the character after f must be '/'. A relative or empty folder never
    // holds anything.
    const std::string f = Trimmed(folder);
    return !f.empty() && f[0] == '/' && path.size() > f.size() + 1 && path.compare(0, f.size(), f) == 0 &&
           path[f.size()] == '/';
}

// Removes the plain-named file name in folder (never through a link on the way).
void RemoveIn(const std::string& folder, const std::string& name) {
    // Anything that is not one component in an absolute folder is dropped without a log. A folder
    // that SafeFolder cannot open also ends quietly. Remove gets false here for a file;
    // RemoveFiles passes true for its emptied folders.
    if (!PlainName(name) || folder.empty() || folder[0] != '/') return;
    auto base = platform::SafeFolder::Open(folder);
    if (base) base->Remove(name, false);
}

// A file of the record given as a full path: removed only when it is a plain name in one of the
// allowed folders.
bool RemoveRecordedPath(const std::string& path, const std::vector<std::string>& allowed,
                        const char* suffix) {
    // Example: ".../applications/app.desktop" with suffix ".desktop" splits into the folder
    // ".../applications" and the name "app.desktop". The name must be longer than the suffix, so
    // ".desktop" alone fails. The folder must equal an allowed folder exactly, so a subfolder of
    // one is refused. True means removal was attempted, which the caller uses to refresh a
    // database.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    const std::string folder = path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    const std::size_t n = std::string(suffix).size();
    if (!PlainName(name) || name.size() <= n || name.compare(name.size() - n, n, suffix) != 0) return false;
    for (const std::string& a : allowed) {
        if (!a.empty() && Trimmed(a) == folder) {
            RemoveIn(folder, name);
            return true;
        }
    }
    // Reached only by a well-formed name whose folder matched none of the allowed ones.
    LOGIT("SETUP::Remove refused %s: outside the folders of the installation\n", path.c_str());
    return false;
}

// Reads the default value of a class key; empty when the key cannot be opened or has no default.
std::string DefaultValue(const std::string& key) {
    REGISTRY reg(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REGISTRY_READ);
    if (!reg.hkApp) return {};
    const STRING value(reg.Read(""));
    return value.IsNull() ? std::string() : std::string(value.CStr());
}

// A parent that cannot be opened for writing leaves everything as it is.
void DeleteKeyTree(HKEY root, const std::string& parent, const std::string& name) {
    REGISTRY reg(root, parent.c_str(), nullptr, REGISTRY_WRITE);
    if (reg.hkApp) reg.DeleteKey(name.c_str(), 1);
}

// Deletes the file types of the record that are still this installation's: a class whose icon or
// open command lies in the installation folder, and an extension that points at such a class.
// Anything else (a shared class such as "*" or "Directory", a name with a separator) stays.
void RemoveClasses(const UninstallRecord& record) {
    // The trailing slash keeps "/opt/app" from claiming "/opt/app2/icon". compare() on a shorter
    // value compares only what is there and fails, so an empty icon or command never matches.
    const std::string prefix = Trimmed(record.folder) + "/";
    std::set<std::string> ours;
    // The first pass takes class names only (no leading dot), keeping a class when its icon or
    // open command starts inside the installation folder.
    for (const std::string& name : record.rootClasses) {
        if (name.empty() || name[0] == '.' || !PlainName(name)) continue;
        const std::string icon = DefaultValue(name + "\\DefaultIcon");
        const std::string open = DefaultValue(name + "\\Shell\\open\\command");
        if (icon.compare(0, prefix.size(), prefix) == 0 || open.compare(0, prefix.size(), prefix) == 0)
            ours.insert(name);
        else
            LOGIT("SETUP::Remove class %s left alone: not this installation's\n", name.c_str());
    }
    // This pass needs `ours` complete. An extension goes only when its default value names a class
    // of ours. A size below 2 excludes a bare ".".
    for (const std::string& name : record.rootClasses) {
        if (name.size() < 2 || name[0] != '.' || !PlainName(name)) continue;
        const std::string cls = DefaultValue(name);
        if (ours.count(cls))
            DeleteKeyTree(HKEY_CLASSES_ROOT, "", name);
        else
            LOGIT("SETUP::Remove extension %s left alone: it names another class\n", name.c_str());
    }
    // Classes are deleted after the extension pass has read its values.
    for (const std::string& name : ours) DeleteKeyTree(HKEY_CLASSES_ROOT, "", name);
}

// The installed files of the record with the protected names kept; folders emptied by it go too.
void RemoveFiles(const UninstallRecord& record) {
    // Each file removal goes through the SafeFolder of the installation folder, so when that
    // cannot be opened nothing of the list is removed.
    auto base = platform::SafeFolder::Open(record.folder);
    if (!base) return;
    std::set<std::string> folders;
    for (const std::string& entry : record.files) {
        std::string name;
        // The entry must pass NormaliseName as a relative name; a refused one is logged and
        // skipped, and the rest go on.
        if (platform::NormaliseName(entry, name) != platform::NameCheck::Ok) {
            LOGIT("SETUP::Remove refused %s: it leads outside the installation\n", entry.c_str());
            continue;
        }
        const std::size_t slash = name.rfind('/');
        const std::string leaf = slash == std::string::npos ? name : name.substr(slash + 1);
        bool kept = false;
        // Protection matches the last component only, case-insensitively: an entry "settings.ini"
        // keeps that file in every subfolder.
        for (const std::string& p : record.protect) kept = kept || strcasecmp(p.c_str(), leaf.c_str()) == 0;
        if (kept) continue;
        base->Remove(name, false);
        // Collects every ancestor folder of the name: "a/b/c.txt" adds "a/b" and "a". The std::set
        // sorts a parent before its children, so the reverse walk below tries "a/b" before "a".
        for (std::size_t at = name.rfind('/'); at != std::string::npos && at > 0;
             at = name.rfind('/', at - 1)) {
            folders.insert(name.substr(0, at));
        }
    }
    // Deepest first; a folder with anything left in it stays.
    for (auto it = folders.rbegin(); it != folders.rend(); ++it) base->Remove(*it, true);
}

// True only when dir equals, ignoring case, one of two system folders followed by a fixed
// subfolder and the record key. A folder above or below that is refused.
bool UnderHomeData(const std::string& dir, const std::string& key) {
    for (int kind : {5, 13}) {
        const std::string root = SystemPath(kind);
        if (!root.empty() && strcasecmp(dir.c_str(), (root + "/Halvo/" + key).c_str()) == 0) return true;
    }
    return false;
}

}  // namespace

// The key is later joined into registry paths and folder names. Refusing ".." anywhere also
// rejects a key such as "a..b".
bool RemovalKeySafe(const std::string& key) {
    return !key.empty() && key.find('\\') == std::string::npos && key.find('/') == std::string::npos &&
           key.find("..") == std::string::npos && key.find('\0') == std::string::npos;
}

// A value that is absent reads empty, and productName falls back to the key. On a false return
// after the key opened, r still holds what was read.
bool ReadUninstallRecord(const std::string& key, UninstallRecord& r) {
    if (!RemovalKeySafe(key)) return false;
    REGISTRY record(HKEY_LOCAL_MACHINE, kUninstallKey, key.c_str(), REGISTRY_READ);
    if (!record.hkApp) return false;
    r.key = key;
    r.folder = Trimmed(Value(record, "UninstallPath"));
    r.productName = Value(record, "AppName");
    if (r.productName.empty()) r.productName = key;
    r.files = List(record, "UninstallFiles");
    r.protect = List(record, "UninstallProtect");
    r.startmenu = Trimmed(Value(record, "UninstallStartmenu"));
    r.startmenuFiles = List(record, "UninstallStartmenuFiles");
    r.desktopFiles = List(record, "UninstallDesktopFiles");
    r.desktopFolder = Trimmed(Value(record, "UninstallDesktopFolder"));
    r.desktopEntries = List(record, "UninstallDesktopEntries");
    r.mimePackage = Value(record, "UninstallMimePackage");
    r.rootClasses = List(record, "UninstallRootClasses");
    return !r.folder.empty();
}

// The normalised form with "/" put back must equal f exactly, so any path that NormaliseName would
// change or reject is refused.
bool TreeRemovable(const std::string& folder, std::string& why) {
    const std::string f = Trimmed(folder);
    std::string norm;
    if (f.empty() || f[0] != '/' || platform::NormaliseName(f.substr(1), norm) != platform::NameCheck::Ok ||
        "/" + norm != f) {
        why = "not a plain absolute folder";
        return false;
    }
    // One component, such as "/opt", is refused.
    if (norm.find('/') == std::string::npos) {
        why = "a folder at the top of the system";
        return false;
    }
    const char* home = std::getenv("HOME");
    // f is refused when it equals a guarded folder or holds one. Beneath(g, f) puts g beneath f,
    // so f "/home" fails when HOME is "/home/u".
    std::vector<std::string> guarded = {platform::TempDir(), SystemPath(2),  SystemPath(5), SystemPath(13),
                                        SystemPath(0),       SystemPath(10), SystemPath(8)};
    if (home && *home) guarded.push_back(Trimmed(home));
    for (const std::string& g : guarded) {
        if (g.empty()) continue;
        if (f == g || Beneath(g, f)) {
            why = "it holds or is the folder " + g;
            return false;
        }
    }
    // A folder beneath these is refused too. "/usr" itself already failed as a single component.
    for (const char* system :
         {"/usr", "/etc", "/bin", "/sbin", "/lib", "/lib64", "/boot", "/dev", "/proc", "/sys", "/run"}) {
        if (Beneath(f, system)) {
            why = "a folder of the system";
            return false;
        }
    }
    return true;
}

// Only recorded names with ".LNK" or ".URL" added are removed, through RemoveIn, which refuses any
// name holding a separator. rmdir fails on a folder with anything left in it, so such a folder
// stays.
void RemoveStartMenuShortcuts(const std::string& folderIn, const std::vector<std::string>& names) {
    const std::string folder = Trimmed(folderIn);
    if (folder.empty()) return;
    // Only a folder beneath one of the programs folders, only the recorded shortcuts.
    if (!Beneath(folder, SystemPath(0)) && !Beneath(folder, SystemPath(10))) {
        LOGIT("SETUP::Remove refused start menu folder %s\n", folder.c_str());
        return;
    }
    for (const std::string& name : names) {
        RemoveIn(folder, name + ".LNK");
        RemoveIn(folder, name + ".URL");
    }
    ::rmdir(folder.c_str());
}

// The order matters: hooks, then the service, files, shortcuts and entries, then with removeAll
// the folder tree and settings, then file types and autostart, and the record last. When the
// service program is executable, it is run with "/STOP" and then "/UNINSTALL" before any file is
// removed.
void RemoveInstalled(const UninstallRecord& r, bool removeAll, void (*progress)(int percent)) {
    NEWSETUPHOOKFN newHook = NewSetupHookFunction();
    if (newHook) newHook(11, 0, nullptr, nullptr, 0, reinterpret_cast<void*>(static_cast<long>(removeAll)));
    if (SETUPHOOKFN oldHook = SetupHookFunction()) oldHook(3, r.folder.c_str());

    const std::string service = r.folder + "/service";
    if (access(service.c_str(), X_OK) == 0) {
        OSYS::StartProgram(service.c_str(), "/STOP", r.folder.c_str(), "Halvo Service-Control", 1);
        OSYS::StartProgram(service.c_str(), "/UNINSTALL", r.folder.c_str(), "Halvo Service-Control", 1);
    }

    RemoveFiles(r);

    RemoveStartMenuShortcuts(r.startmenu, r.startmenuFiles);
    // Desktop shortcuts are taken from the system desktop folder, not from the record's
    // desktopFolder.
    const std::string desktop = SystemPath(8);
    for (const std::string& name : r.desktopFiles) RemoveIn(desktop, name + ".LNK");
    bool applications = false;
    // The |= keeps the result of every entry, so the desktop database is updated once if any entry
    // was removed.
    for (const std::string& entry : r.desktopEntries)
        applications |= RemoveRecordedPath(entry, {XdgDataHome() + "/applications", desktop}, ".desktop");
    if (applications) UpdateDesktopDatabase(XdgDataHome() + "/applications");
    // The mime database is updated only when the package file passed the folder check.
    if (!r.mimePackage.empty() &&
        RemoveRecordedPath(r.mimePackage, {XdgDataHome() + "/mime/packages"}, ".xml"))
        UpdateMimeDatabase(XdgDataHome() + "/mime");

    if (removeAll) {
        std::string why;
        // Refusal is logged and the rest of the removal goes on: the data folder and settings keys
        // are still handled.
        if (TreeRemovable(r.folder, why)) {
            OSYS::TreeDel(r.folder.c_str(), "*.*", 1);
        } else {
            LOGIT("SETUP::Remove all refused for %s: %s\n", r.folder.c_str(), why.c_str());
        }
        const std::string settings = "Software\\Halvo\\" + r.key;
        REGISTRY user(HKEY_CURRENT_USER, settings.c_str(), nullptr, REGISTRY_READ);
        const std::string data = user.hkApp ? Trimmed(Value(user, "ApplicationDataDir")) : std::string();
        // The data folder comes from the user's settings and is removed only when it is a
        // directory matching UnderHomeData exactly.
        if (!data.empty() && OSYS::FileIsDirectory(data.c_str()) && UnderHomeData(data, r.key))
            OSYS::TreeDel(data.c_str(), "*.*", 1);
        DeleteKeyTree(HKEY_CURRENT_USER, "Software\\Halvo", r.key);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Halvo", r.key);
    }

    // File types are removed whether or not removeAll was chosen.
    RemoveClasses(r);
    {
        // Only a value that is there: the Run key itself is no business of a product without one.
        REGISTRY run(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", nullptr,
                     REGISTRY_READ);
        // A null value means the product has no autostart entry, and AutoRun is not called.
        const bool present = run.hkApp && STRING(run.Read(r.key.c_str())).NotNull();
        if (present) OSYS::AutoRun(r.key.c_str(), nullptr);
    }
    // The record goes last: a removal that dies before this point is found and finished by the
    // next one.
    DeleteKeyTree(HKEY_LOCAL_MACHINE, kUninstallKey, r.key);
    if (SETUPHOOKFN oldHook = SetupHookFunction()) oldHook(4, nullptr);
    if ((newHook = NewSetupHookFunction())) newHook(12, 0, nullptr, nullptr, 0, nullptr);
    // Progress is reported only after all the work: 21 calls from 0 to 100 in steps of 5, 50 ms
    // apart, about one second in all.
    if (progress) {
        for (int step = 0; step <= 20; ++step) {
            progress(step * 5);
            OSYS::Sleep(50);
        }
    }
    LOGIT("SETUP::Remove %s done\n", r.key.c_str());
}

}  // namespace setup
