// OSYS: shortcuts (".LNK" links and ".URL" Internet shortcuts), program start and the shell's
// "open".
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/program.h"
#include "platform/shell_link.h"
#include "vostel/os/assert.h"
#include "vostel/os/filename.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"

namespace {

// A path argument in the platform's separators, without shell strings being touched.
std::string PathText(const char* path) {
    // A null path gives an empty string. Any other path is first assigned to a FILENAME, and the
    // returned text is taken from that FILENAME.
    if (!path) return {};
    FILENAME name;
    name = path;
    return name.CStr();
}

}  // namespace

int OSYS::CreateShellLink(const char* linkFile, const char* target, const char* args, const char* workDir,
                          const char* description, const char* iconFile, int iconIndex) {
    if (!linkFile || !target) return 0;
    FILENAME file(linkFile);
    // If the last four characters do not match ".LNK" under BINARY::STRICMP, trailing dots are cut
    // and ".LNK" is appended. For example, "menu." becomes "menu.LNK", and a name shorter than
    // four characters always gets the suffix.
    if (file.Length() < 4 || BINARY::STRICMP(file.Right(4).CStr(), ".LNK", 0) != 0) {
        int len = file.Length();
        while (len > 0 && file.Buffer[len - 1] == '.') --len;
        file.Cut(len);
        file << ".LNK";
    }
    platform::ShellLink link;
    link.target = PathText(target);
    link.arguments = args ? args : "";
    // Without a working directory, the link starts in the target's own folder. That folder is
    // taken from the target argument as passed, not from the converted link.target.
    link.workDir = workDir ? PathText(workDir) : FILENAME(target).JustPath().CStr();
    link.description = description ? description : "";
    // The icon is set only when a file is given and the index is not negative. Otherwise the link
    // keeps ShellLink's defaults for both fields.
    if (iconFile && iconIndex >= 0) {
        link.iconFile = PathText(iconFile);
        link.iconIndex = iconIndex;
    }
    const bool ok = platform::WriteShellLink(file.CStr(), link);
    LOGIT("OSYS::CreateShellLink %s -> %s returns %d\n", file.CStr(), link.target.c_str(), ok ? 1 : 0);
    return ok ? 1 : 0;
}

int OSYS::CreateShellLinkUrl(const char* urlFile, const char* url, const char* /*reserved*/) {
    AssertMsg(STRING(urlFile).Right(4) == ".URL", "STRING(lnkfile).Right(4)==\".URL\"", "osys", __LINE__,
              BINARY::NULLCHECK(urlFile, "CreateShellLinkUrl"), 0);
    // Returns 0 for a null file name or URL. Otherwise it returns 1 only when the shortcut was
    // written.
    if (!urlFile || !url) return 0;
    const FILENAME file(urlFile);
    const bool ok = platform::WriteInternetShortcut(file.CStr(), url);
    LOGIT("OSYS::CreateShellLinkUrl %s -> %s returns %d\n", file.CStr(), url, ok ? 1 : 0);
    return ok ? 1 : 0;
}

int OSYS::StartProgram(const char* path, const char* args, const char* workDir, const char* title, int wait) {
    // A missing or empty path gives -1 without starting anything. Any other result is the code
    // returned by StartProcess.
    if (!path || !*path) return -1;
    platform::ProgramStart start;
    // A leading '*' asks for a hidden start and is stripped from the path, so "*tool" runs "tool"
    // hidden.
    start.hidden = path[0] == '*';
    std::string program = start.hidden ? path + 1 : path;
    // The command line quotes the path; one that comes quoted already is taken as it stands.
    if (!program.empty() && program[0] == '"') {
        const auto words = platform::SplitCommandLine(program);
        // Only the first word is kept as the program. Anything after the closing quote is dropped,
        // so arguments must come through args.
        program = words.empty() ? "" : words[0];
    }
    start.path = PathText(program.c_str());
    if (args && *args) start.args = platform::SplitCommandLine(args);
    if (workDir && *workDir) start.workDir = PathText(workDir);
    // Any non-zero wait makes StartProcess wait. The title is only logged and is never passed on.
    start.wait = wait != 0;
    LOGIT("START PROGRAM: %s %s\n", start.path.c_str(), args ? args : "");
    if (title && *title) LOGIT("START PROGRAM: title %s\n", title);
    const int rc = platform::StartProcess(start);
    LOGIT("START PROGRAM: rc= %d\n", rc);
    LOGIT("START PROGRAM: return\n");
    return rc;
}

int OSYS::ShellOpen(const char* file, const char* workDir) {
    if (!file) return 0;
    LOGIT("OSYS::ShellOpen %s\n", file);
    // Both Started and OnlyLogged return 1. Only Failed falls through, logs the failure and
    // returns 0.
    switch (platform::ShellOpen(file, workDir ? PathText(workDir) : std::string())) {
        case platform::ShellResult::Started:
            return 1;
        case platform::ShellResult::OnlyLogged:
            LOGIT("OSYS::ShellOpen not started (HALVO_NO_SHELL=1)\n");
            return 1;
        case platform::ShellResult::Failed:
            break;
    }
    LOGIT("OSYS::ShellOpen %s failed\n", file);
    return 0;
}
