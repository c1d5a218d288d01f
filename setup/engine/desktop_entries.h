// The freedesktop side of the registrations: ".desktop" entries for the shortcuts (so the product
// shows in the desktop's menu) and a shared-mime-info package for the file types, written with
// the escaping rules of those formats, and the desktop's caches brought up to date.
#pragma once

#include <string>
#include <vector>

namespace setup {

// A value of a desktop entry: "\" as "\\", line feed, CR and tab as "\n", "\r", "\t", a leading
// blank as "\s".
std::string DesktopValue(const std::string& text);

// The Exec value for program and its arguments: each quoted where it needs it ("\"", "`", "$" and
// "\" escaped inside the quotes), "%" doubled, then escaped as a value.
std::string DesktopExec(const std::string& program, const std::vector<std::string>& arguments);

struct DesktopEntry {
    std::string name;
    std::string comment;
    std::string exec;  // program (absolute)
    std::vector<std::string> arguments;
    std::string workDir;
    std::string icon;  // absolute path or empty
    std::string url;   // a Link entry when set
    std::vector<std::string> mimeTypes;
};
std::string DesktopEntryText(const DesktopEntry& entry);

struct MimeType {
    std::string type;  // "application/x-..."
    std::string comment;
    std::string extension;  // without its dot
};
// The package: a mime-info document with one mime-type per file type (sub-class of text/plain
// when the type has the text-edit option, so the desktop's text editor is offered for it).
std::string MimePackageText(const std::vector<MimeType>& types, const std::vector<bool>& textEdit);

// The mime type name for a class: "application/x-" and the class name reduced to [a-z0-9.+-].
std::string MimeTypeForClass(const std::string& className);

// A file-name-safe form of text for the entries' own file names.
std::string FileNamePart(const std::string& text);

// Runs update-desktop-database / update-mime-database on folder when the program is on PATH.
void UpdateDesktopDatabase(const std::string& applicationsFolder);
void UpdateMimeDatabase(const std::string& mimeFolder);

// $XDG_DATA_HOME or ~/.local/share.
std::string XdgDataHome();

}  // namespace setup
