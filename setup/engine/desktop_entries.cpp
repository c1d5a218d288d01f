/*
 * Builds the text of freedesktop ".desktop" entries and of a shared-mime-info XML package,
 * escaping each value by the rules of its format. It derives mime type names and file-name parts
 * and runs the desktop's cache tools when they are found on PATH. An Exec line is built in layers:
 * each argument is quoted, "%" is doubled, then the whole line is value-escaped. Because value
 * escaping comes last, it doubles the backslashes that quoting added. XdgDataHome supplies the
 * base folder under which such files go.
 */
#include "setup/engine/desktop_entries.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "platform/program.h"
#include "vostel/os/logit.h"

namespace setup {

std::string DesktopValue(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case ' ':
                // Only a blank at the very start becomes "\s"; "  a" gives "\s a".
                out += i == 0 ? "\\s" : " ";
                break;
            default:
                out += c;
        }
    }
    return out;
}

namespace {

std::string ExecArgument(const std::string& arg) {
    // Reserved characters force quoting; inside quotes four characters take a backslash.
    const bool plain = !arg.empty() && arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`=%") == std::string::npos;
    std::string out;
    if (plain) {
        out = arg;
    } else {
        out = "\"";
        for (char c : arg) {
            if (c == '"' || c == '`' || c == '$' || c == '\\') out += '\\';
            out += c;
        }
        out += "\"";
    }
    // Doubling runs after quoting, so "50%" becomes "50%%" inside quotes (the "%" itself forces
    // the quotes).
    std::string doubled;
    for (char c : out) {
        doubled += c;
        if (c == '%') doubled += '%';
    }
    return doubled;
}

bool OnPath(const std::string& program, std::string& full) {
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string list(path);
    std::size_t start = 0;
    // Empty components are skipped rather than read as the current folder. The <= test lets the
    // last component be read. The first executable candidate wins.
    while (start <= list.size()) {
        std::size_t end = list.find(':', start);
        if (end == std::string::npos) end = list.size();
        const std::string dir = list.substr(start, end - start);
        if (!dir.empty()) {
            const std::string candidate = dir + "/" + program;
            if (::access(candidate.c_str(), X_OK) == 0) {
                full = candidate;
                return true;
            }
        }
        start = end + 1;
    }
    return false;
}

// A missing tool is only logged; the tool runs hidden and is waited for, and its exit code is
// logged, not returned.
void RunTool(const char* tool, const std::string& folder) {
    std::string full;
    if (!OnPath(tool, full)) {
        LOGIT("SETUP::Desktop %s not present\n", tool);
        return;
    }
    platform::ProgramStart start;
    start.path = full;
    start.args = {folder};
    start.hidden = true;
    start.wait = true;
    const int rc = platform::StartProcess(start);
    LOGIT("SETUP::Desktop %s %s rc=%d\n", tool, folder.c_str(), rc);
}

std::string Xml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            default:
                // Control characters below 0x20 other than tab, line feed and CR included, are
                // dropped.
                if (static_cast<unsigned char>(c) >= 0x20 || c == '\t') out += c;
        }
    }
    return out;
}

}  // namespace

std::string DesktopExec(const std::string& program, const std::vector<std::string>& arguments) {
    std::string line = ExecArgument(program);
    for (const std::string& arg : arguments) line += " " + ExecArgument(arg);
    return DesktopValue(line);
}

std::string DesktopEntryText(const DesktopEntry& entry) {
    std::string text = "[Desktop Entry]\nType=";
    // A URL makes a Link entry that gets a URL line and no Exec or Path line; an empty name is
    // written as "?".
    text += entry.url.empty() ? "Application" : "Link";
    text += "\nName=" + DesktopValue(entry.name.empty() ? std::string("?") : entry.name) + "\n";
    if (!entry.comment.empty()) text += "Comment=" + DesktopValue(entry.comment) + "\n";
    if (!entry.url.empty()) {
        text += "URL=" + DesktopValue(entry.url) + "\n";
    } else {
        text += "Exec=" + DesktopExec(entry.exec, entry.arguments) + "\n";
        if (!entry.workDir.empty()) text += "Path=" + DesktopValue(entry.workDir) + "\n";
    }
    if (!entry.icon.empty()) text += "Icon=" + DesktopValue(entry.icon) + "\n";
    if (!entry.mimeTypes.empty()) {
        text += "MimeType=";
        for (const std::string& type : entry.mimeTypes) text += DesktopValue(type) + ";";
        text += "\n";
    }
    return text;
}

// "My Doc" gives "application/x-my-doc"; an empty class name gives "application/x-" alone.
std::string MimeTypeForClass(const std::string& className) {
    std::string out = "application/x-";
    for (char c : className) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (std::isalnum(u))
            out += static_cast<char>(std::tolower(u));
        else if (c == '.' || c == '+' || c == '-')
            out += c;
        else
            out += '-';
    }
    return out;
}

std::string MimePackageText(const std::vector<MimeType>& types, const std::vector<bool>& textEdit) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n";
    for (std::size_t i = 0; i < types.size(); ++i) {
        text += "  <mime-type type=\"" + Xml(types[i].type) + "\">\n";
        text += "    <comment>" + Xml(types[i].comment) + "</comment>\n";
        // textEdit runs in step with types by index; a shorter vector counts the missing types as
        // not text-editable.
        if (i < textEdit.size() && textEdit[i]) text += "    <sub-class-of type=\"text/plain\"/>\n";
        text += "    <glob pattern=\"*." + Xml(types[i].extension) + "\"/>\n";
        text += "  </mime-type>\n";
    }
    text += "</mime-info>\n";
    return text;
}

// "My App" gives "My_App"; a leading "." or an empty result gets "_" in front, so ".x" gives "_.x"
// and "" gives "_".
std::string FileNamePart(const std::string& text) {
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += (std::isalnum(u) || c == '-' || c == '_' || c == '.') ? c : '_';
    }
    if (out.empty() || out[0] == '.') out.insert(0, "_");
    return out;
}

void UpdateDesktopDatabase(const std::string& applicationsFolder) {
    RunTool("update-desktop-database", applicationsFolder);
}

void UpdateMimeDatabase(const std::string& mimeFolder) {
    RunTool("update-mime-database", mimeFolder);
}

std::string XdgDataHome() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Only an absolute XDG_DATA_HOME is used; with HOME unset the result is "/.local/share".
    if (data && *data == '/') return data;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

}  // namespace setup
