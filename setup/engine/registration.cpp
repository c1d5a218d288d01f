/*
 * Makes and records the desktop registrations of an installation: file types under the classes
 * root plus a shared-mime-info package, the uninstall record, and start menu and desktop shortcuts
 * with matching ".desktop" entries. RegisterFileTypes returns the root-classes list that
 * WriteUninstallRecord stores. The next run reads that list back through ReadUninstallValue to
 * decide which existing keys it may rewrite. MimePackagePath and the "halvo-<appId>-" entry names
 * come from IniKey, or from AppName when IniKey is empty, so the same product always gets the same
 * file names. MakeShortcuts writes its own values into the uninstall record, which it creates if
 * missing, and calls hooks 9 and 10 around its work.
 */
#include "setup/engine/registration.h"

#include <strings.h>

#include <set>

#include "platform/atomic_file.h"
#include "platform/file_attributes.h"
#include "platform/module.h"
#include "platform/paths.h"
#include "platform/program.h"
#include "platform/registry_store.h"
#include "platform/shell_link.h"
#include "setup/engine/description.h"
#include "setup/engine/description_entries.h"
#include "setup/engine/desktop_entries.h"
#include "setup/engine/language_library.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"
#include "vostel/os/registry.h"

namespace setup {

namespace {

// The edit verb: the desktop opens the file with the handler it chose for text (the mime package
// makes the type a kind of text/plain).
constexpr const char* kEditCommand = "xdg-open %1";

// A key counts as existing when it opens for reading, that is when hkApp is non-null.
bool KeyExists(const std::string& name) {
    REGISTRY key(HKEY_CLASSES_ROOT, name.c_str(), nullptr, REGISTRY_READ);
    return key.hkApp != nullptr;
}

// Writes the key's unnamed default value, creating the key if needed; if the key cannot be
// created, nothing is written and no error is reported.
void WriteDefault(const std::string& key, const std::string& data) {
    REGISTRY reg(HKEY_CLASSES_ROOT, key.c_str(), nullptr, REGISTRY_CREATE);
    if (reg.hkApp) reg.Write("", data.c_str());
}

// Joins with "|" and no trailing separator: {"a","b"} gives "a|b", and an empty list gives "".
std::string Join(const std::vector<std::string>& names) {
    std::string out;
    for (const std::string& name : names) {
        if (!out.empty()) out += "|";
        out += name;
    }
    return out;
}

// Both RegisterFileTypes and WriteUninstallRecord call this, so the recorded path is the one the
// package was written to.
std::string MimePackagePath(InstallState& state) {
    return XdgDataHome() + "/mime/packages/halvo-" +
           FileNamePart(state.IniKey().empty() ? state.Text("AppName") : state.IniKey()) + ".xml";
}

std::string ApplicationsFolder() {
    return XdgDataHome() + "/applications";
}

// The mime types of the file types whose open command is program (relative to the target).
std::vector<std::string> MimeTypesFor(InstallState& state, const std::string& program) {
    // The open command is cut at its first blank before the comparison, so "tool %1" matches the
    // program "tool".
    std::vector<std::string> types;
    for (const FileTypeEntry& type : ParseFileTypes(state.description["FileTypes"])) {
        if (!type.Registrable() || type.noOpenCommand) continue;
        std::string command = type.openCommand.checked;
        const std::size_t blank = command.find(' ');
        if (blank != std::string::npos) command.resize(blank);
        if (command == program) types.push_back(MimeTypeForClass(type.className));
    }
    return types;
}

}  // namespace

// Returns empty for an empty iniKey, a missing record or a null value, so callers need no separate
// existence check.
std::string ReadUninstallValue(const std::string& iniKey, const char* name) {
    if (iniKey.empty()) return {};
    REGISTRY record(HKEY_LOCAL_MACHINE, kUninstallKey, iniKey.c_str(), REGISTRY_READ);
    if (!record.hkApp) return {};
    const STRING value(record.Read(name));
    return value.IsNull() ? std::string() : std::string(value.CStr());
}

std::string RegisterFileTypes(InstallState& state) {
    // Keys listed by the product's earlier uninstall record belong to this product even though
    // they already exist now.
    std::set<std::string> owned;
    for (const std::string& name :
         ListEntries(STRING(ReadUninstallValue(state.IniKey(), "UninstallRootClasses").c_str()), true))
        owned.insert(name);
    // The trailing "/" lets the relative icon and command paths be appended directly.
    const std::string target = state.targetFolder + "/";
    std::string rootClasses;
    std::vector<MimeType> mimeTypes;
    std::vector<bool> textEdit;
    for (const FileTypeEntry& type : ParseFileTypes(state.description["FileTypes"])) {
        if (!type.complete) continue;  // fields missing: skipped
        if (!type.Registrable()) {
            LOGIT("SETUP::FileTypes %s refused: a name leads outside\n", type.extension.c_str());
            continue;
        }
        // An extension or class is taken over only when it is absent or was listed as this
        // product's earlier. For example, an existing ".txt" owned by another program keeps its
        // default value, while the class under it is still written.
        const bool extensionOurs = !KeyExists(type.extension) || owned.count(type.extension);
        const bool classOurs = !KeyExists(type.className) || owned.count(type.className);
        if (!classOurs) {
            // Another program's class: its commands are not ours to change.
            LOGIT("SETUP::FileTypes class %s belongs to another program: left alone\n",
                  type.className.c_str());
            continue;
        }
        if (extensionOurs) WriteDefault(type.extension, type.className);
        WriteDefault(type.className, type.description);
        WriteDefault(type.className + "\\DefaultIcon", target + type.iconFile.checked + type.iconSuffix);
        if (!type.noOpenCommand)
            WriteDefault(type.className + "\\Shell\\open\\command", target + type.openCommand.checked);
        if (type.textEdit) WriteDefault(type.className + "\\Shell\\edit\\command", kEditCommand);
        // Each accepted entry ends in "|"; WriteUninstallRecord drops the last one.
        if (extensionOurs) rootClasses += type.extension + "|";
        rootClasses += type.className + "|";
        // The glob drops a leading dot, so ".abc" gives "abc"; a lone "." or a name without a
        // leading dot is used as it stands.
        mimeTypes.push_back({MimeTypeForClass(type.className), type.description,
                             type.extension.size() > 1 && type.extension[0] == '.' ? type.extension.substr(1)
                                                                                   : type.extension});
        // Kept in step with mimeTypes: the same index describes the same type in MimePackageText.
        textEdit.push_back(type.textEdit);
    }
    // Every accepted type adds both a mime entry and its class to rootClasses, so a package is
    // written exactly when rootClasses is non-empty. The mime database is refreshed only when the
    // package was actually written.
    if (!mimeTypes.empty()) {
        const std::string path = MimePackagePath(state);
        platform::CreateFolderPath(XdgDataHome() + "/mime/packages");
        if (platform::WriteFileAtomic(path.c_str(), MimePackageText(mimeTypes, textEdit), false)) {
            UpdateMimeDatabase(XdgDataHome() + "/mime");
        }
    }
    return rootClasses;
}

// Without IniKey, or when the record cannot be created, nothing is written at all.
void WriteUninstallRecord(InstallState& state, const std::string& installedFiles, std::string rootClasses) {
    const std::string key = state.IniKey();
    if (key.empty()) return;
    REGISTRY record(HKEY_LOCAL_MACHINE, kUninstallKey, key.c_str(), REGISTRY_CREATE);
    if (!record.hkApp) return;
    // "a|b|" becomes "a|b", the form Join produces elsewhere.
    if (rootClasses.size() && rootClasses.back() == '|') rootClasses.pop_back();
    const std::string& t = state.targetFolder;
    record.Write("DisplayName", state.Text("StartmenuName").c_str());
    record.Write("DisplayVersion", state.Text("AppVersion").c_str());
    record.Write("DisplayIcon", (t + "/" + state.Text("UninstallIcon")).c_str());
    record.Write("Publisher", kPublisher);
    record.Write("URLInfoAbout", kPublisherUrl);
    record.Write("AppName", state.Text("AppName").c_str());
    record.Write("Version", state.Text("AppVersion").c_str());
    // With target "/opt/app" and key "K" this gives "\"/opt/app/setup\" -remove \"K\"", quoted so
    // blanks in either part survive.
    record.Write("UninstallString", ("\"" + t + "/setup\" -remove \"" + key + "\"").c_str());
    record.Write("UninstallFiles", installedFiles.c_str());
    record.Write("UninstallPath", t.c_str());
    record.Write("UninstallRootClasses", rootClasses.c_str());
    record.Write("UninstallProtect", state.Text("ProtectedFiles").c_str());
    const std::string email = state.Text("UninstallEmail");
    // An address without a ';' is not recorded.
    if (email.find(';') != std::string::npos) record.Write("UninstallEmail", email.c_str());
    // An empty rootClasses means no mime package was written, so an empty path is stored.
    record.Write("UninstallMimePackage", rootClasses.empty() ? "" : MimePackagePath(state).c_str());
}

// setting stays 1 unless StartmenuOpts has a desktop entry, and then takes DesktopIcon. When
// several entries are marked for the desktop, the last one wins.
std::string DesktopCandidate(InstallState& state, int& setting) {
    std::string candidate;
    setting = 1;
    for (const std::string& entry : ListEntries(state.description["StartmenuOpts"], true)) {
        const StartmenuEntry parsed = ParseStartmenuEntry(entry);
        if (!parsed.desktop) continue;
        setting = state.Number("DesktopIcon", "1");
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = entry.find(';', start);
            fields.push_back(entry.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        // The first character of the target field is replaced by '#', and fields past the third
        // are dropped. For example, "Edit;*edit;-n;x" becomes "Edit;#edit;-n", whose '#' later
        // sends it to the desktop.
        candidate = fields[0] + ";#" + (fields.size() > 1 ? fields[1].substr(1) : "") + ";" +
                    (fields.size() > 2 ? fields[2] : "");
    }
    return candidate;
}

void MakeShortcuts(InstallState& state, const ShortcutChoice& choice, const std::string& userPrograms,
                   const std::string& allPrograms, const std::string& desktopFolder) {
    const std::string base = choice.allUsers ? allPrograms : userPrograms;
    state.allUsers = choice.allUsers;
    STRING startMenu((base + "/" + state.Text("StartmenuName")).c_str());
    // Hook 9 may rewrite the start-menu folder before it is stored in state.
    if (NEWSETUPHOOKFN hook = NewSetupHookFunction()) hook(9, 0, nullptr, nullptr, 0, &startMenu);
    state.startMenuFolder = startMenu.CStr();

    std::vector<std::string> list;
    if (choice.startMenu) {
        platform::CreateFolderPath(state.startMenuFolder);
        for (const std::string& entry : ListEntries(state.description["StartmenuOpts"], true))
            list.push_back(entry);
        if (state.Number("StartmenuUninstall", "0") != 0) {
            const std::string name = ReplaceVariable(SetupString(IDS_UNINSTALL_SHORTCUT), "$PROGRAM",
                                                     state.Text("AppName").c_str())
                                         .CStr();
            // Adds a shortcut that runs the installed setup with "-remove <IniKey>", using setup's
            // own icon index 1.
            list.push_back(name + ";setup" + std::string(platform::kProgramSuffix) + ";-remove " +
                           state.IniKey() + ";setup" + platform::kProgramSuffix + ":1");
        }
    }
    int setting = 1;
    const std::string candidate = DesktopCandidate(state, setting);
    // The desktop candidate is added only when the desktop box was chosen, even without a start
    // menu.
    if (choice.desktop && !candidate.empty()) list.push_back(candidate);

    std::vector<std::string> startFiles, desktopFiles, desktopEntries;
    const std::string& t = state.targetFolder;
    const std::string appId = FileNamePart(state.IniKey().empty() ? state.Text("AppName") : state.IniKey());
    for (const std::string& text : list) {
        if (text.empty()) continue;
        StartmenuEntry entry = ParseStartmenuEntry(text);
        // A shortcut's name becomes a file name: one plain component, never a path.
        if (!entry.name.Safe() || entry.name.checked.find('/') != std::string::npos) {
            LOGIT("SETUP::Shortcut name refused: %s\n", entry.name.text.c_str());
            continue;
        }
        const std::string& name = entry.name.checked;
        if (entry.kind == StartmenuEntry::Kind::Url) {
            if (!choice.startMenu) continue;
            // A leading '*' or '#' of the target is a marker and is not part of the URL.
            const std::string url =
                entry.target.substr(entry.target[0] == '*' || entry.target[0] == '#' ? 1 : 0);
            if (platform::WriteInternetShortcut(state.startMenuFolder + "/" + name + ".URL", url)) {
                startFiles.push_back(name);
                DesktopEntry desktop{name, "", "", {}, "", "", url, {}};
                const std::string path =
                    ApplicationsFolder() + "/halvo-" + appId + "-" + FileNamePart(name) + ".desktop";
                platform::CreateFolderPath(ApplicationsFolder());
                if (platform::WriteFileAtomic(path.c_str(), DesktopEntryText(desktop), false))
                    desktopEntries.push_back(path);
            }
            continue;
        }
        // The '#' target marker, set by DesktopCandidate, puts the shortcut on the desktop instead
        // of in the start menu.
        const bool onDesktop = !entry.target.empty() && entry.target[0] == '#';
        std::string program;
        std::string relative;
        // A module shortcut points to the path of the loaded module; if it cannot be loaded, the
        // entry falls back to its target file inside the target folder.
        if (entry.kind == StartmenuEntry::Kind::Module) {
            HINSTANCE module = platform::LoadModule(entry.module.c_str());
            if (module) {
                program = platform::ModulePath(module);
                platform::FreeModule(module);
            }
        }
        if (program.empty()) {
            if (!entry.targetFile.Safe()) {
                LOGIT("SETUP::Shortcut %s refused: its target leads outside\n", name.c_str());
                continue;
            }
            relative = entry.targetFile.checked;
            program = t + "/" + relative;
        }
        // Start-menu entries are dropped when no start menu was chosen, but their target is still
        // checked first.
        if (!(onDesktop || choice.startMenu)) continue;
        const std::string folder = onDesktop ? desktopFolder : state.startMenuFolder;
        if (onDesktop) platform::CreateFolderPath(desktopFolder);
        platform::ShellLink link;
        link.target = program;
        link.arguments = entry.arguments;
        link.workDir = t;
        link.description = name;
        if (entry.hasIcon && entry.iconFile.Safe()) {
            link.iconFile = t + "/" + entry.iconFile.checked;
            link.iconIndex = entry.iconIndex;
        }
        // A link that cannot be written asserts, and its name is left out of every record, with no
        // .desktop entry made.
        if (!platform::WriteShellLink(folder + "/" + name + ".LNK", link)) {
            AssertMsg(0, "Programgroup entry or desktop icon", "install", __LINE__, name.c_str(), 1);
            continue;
        }
        (onDesktop ? desktopFiles : startFiles).push_back(name);
        DesktopEntry desktop;
        desktop.name = name;
        desktop.exec = program;
        desktop.arguments = platform::SplitCommandLine(entry.arguments);
        desktop.workDir = t;
        desktop.icon = link.iconFile;
        // relative is empty for a module shortcut, so only file types whose open command is empty
        // would match.
        desktop.mimeTypes = MimeTypesFor(state, relative);
        // Desktop shortcuts get their .desktop file directly in the desktop folder; start-menu
        // ones go to the applications folder under a product-specific name.
        const std::string path =
            onDesktop ? desktopFolder + "/" + FileNamePart(name) + ".desktop"
                      : ApplicationsFolder() + "/halvo-" + appId + "-" + FileNamePart(name) + ".desktop";
        if (!onDesktop) platform::CreateFolderPath(ApplicationsFolder());
        if (platform::WriteFileAtomic(path.c_str(), DesktopEntryText(desktop), false)) {
            platform::SetPermissionBits(path, 0755);  // desktops run only trusted (executable) entries
            desktopEntries.push_back(path);
        }
    }
    if (!desktopEntries.empty()) UpdateDesktopDatabase(ApplicationsFolder());

    // The record is opened with create rights, so these values are written even when
    // WriteUninstallRecord wrote nothing before.
    const std::string key = state.IniKey();
    if (!key.empty()) {
        REGISTRY record(HKEY_LOCAL_MACHINE, kUninstallKey, key.c_str(), REGISTRY_CREATE);
        if (record.hkApp) {
            if (!startFiles.empty() && (choice.startMenu || state.installMode == kModeNew)) {
                record.Write("UninstallStartmenu", state.startMenuFolder.c_str());
                record.Write("UninstallStartmenuFiles", Join(startFiles).c_str());
            }
            if (!desktopFiles.empty()) {
                record.Write("UninstallDesktopFiles", Join(desktopFiles).c_str());
                record.Write("UninstallDesktopFolder", desktopFolder.c_str());
            }
            if (!desktopEntries.empty())
                record.Write("UninstallDesktopEntries", Join(desktopEntries).c_str());
        }
    }
    // Hook 10 runs even when IniKey is empty; it then receives an empty text.
    STRING keyText(key.c_str());
    if (NEWSETUPHOOKFN hook = NewSetupHookFunction()) hook(10, 0, nullptr, nullptr, 0, &keyText);
}

}  // namespace setup
