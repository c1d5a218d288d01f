// Shortcut files as the original platform's shell writes them: ".LNK" shell links in the published
// Shell Link Binary File Format, and ".URL" Internet shortcuts. Texts come in as UTF-8 (the
// library's 8-bit code page) and are stored as UTF-16 where the format has Unicode strings.
#pragma once

#include <string>

namespace platform {

struct ShellLink {
    std::string target;       // absolute: stored as link information; relative: as relative path
    std::string arguments;    // empty: none
    std::string workDir;      // empty: none
    std::string description;  // empty: none
    std::string iconFile;     // empty: no icon location
    int iconIndex = 0;
};

// The bytes of the link file.
std::string ShellLinkBytes(const ShellLink& link);

// Writes the link file; a failed write leaves no file behind. False with errno set on failure
// (EINVAL when a text is too long for the format).
bool WriteShellLink(const std::string& path, const ShellLink& link);

// The content of an Internet shortcut: "[InternetShortcut]" and "URL=" lines with CR LF.
std::string InternetShortcutText(const std::string& url);

// Writes an Internet shortcut. An address with a line break is refused (EINVAL): it would add
// lines of its own to the file.
bool WriteInternetShortcut(const std::string& path, const std::string& url);

}  // namespace platform
