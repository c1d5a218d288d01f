/*
 * Runs the process from start to exit code: it fixes the time zone and time locale, fills the
 * shared StartupState with the program's folders, makes the work folder current, builds the
 * argument store from argv plus the lines of up to three "commandline.ini" files, sets the
 * language, waits out an optional start-up delay, then calls AppMain and frees the caches and
 * libraries. CollectArguments reads StartupState fields that SetupEntry fills, so those must be
 * set before it runs.
 */
#include "setup/engine/setup_entry.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "setup/engine/description.h"
#include "setup/engine/hook_library.h"
#include "setup/engine/language_library.h"
#include "setup/engine/setup_main.h"
#include "setup/engine/setup_state.h"
#include "vostel/core/binary.h"
#include "vostel/os/entry_steps.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/ui/ui_start.h"

namespace setup {

// Clamps the leading number of the text: below 0 gives 0 and above kMaxStartupDelay gives 3600, so
// 7200 becomes 3600 and -5 becomes 0.
int StartupDelaySeconds(const char* value) {
    const int seconds = LeadingNumber(value);
    if (seconds < 0) return 0;
    return seconds > kMaxStartupDelay ? kMaxStartupDelay : seconds;
}

namespace {

// The argument store: element 0 the program's full path, then the arguments, then the lines of
// the "commandline.ini" files.
std::vector<std::string> CollectArguments(int argc, char** argv, const StartupState& state) {
    std::vector<std::string> args(argv, argv + argc);
    // Only the real arguments, never element 0, are passed to LOGITARG, and this happens before
    // the ini lines are appended, so ini lines never reach it.
    for (std::size_t i = 1; i < args.size(); ++i) LOGITARG(args[i].c_str());
    // With argc 0 the vector would be empty and args[0] would be out of range; one empty element
    // keeps the store starting with the path.
    if (args.empty()) args.emplace_back();
    args[0] = state.programPath;

    // The work folder's file is read first, then the program folder's, then the one named after
    // the program, so their lines follow the arguments in that order.
    halvo::ReadCommandLineIni(state.workDir + "/commandline.ini", args);
    // When both folders are the same (compared without case), the second read is skipped so the
    // same lines are not added twice.
    if (!halvo::EqualsNoCase(state.programFolder, state.workDir)) {
        halvo::ReadCommandLineIni(state.programFolder + "/commandline.ini", args);
    }
    // A path "<dir>/setup" followed by the platform suffix yields "<dir>/setup_commandline.ini"; a
    // path without that suffix reads no third file.
    const std::string suffix = platform::kProgramSuffix;
    const std::string& path = state.programPath;
    if (path.size() >= suffix.size() &&
        halvo::EqualsNoCase(path.substr(path.size() - suffix.size()), suffix)) {
        halvo::ReadCommandLineIni(path.substr(0, path.size() - suffix.size()) + "_commandline.ini", args);
    }
    return args;
}

}  // namespace

// The order matters: the folders must be in StartupState before CollectArguments, the argument
// store before the LANG and STARTUPDELAY lookups, and AppMain before the libraries are freed.
int SetupEntry(int argc, char** argv) {
    // 1. The process's own state. An empty TZ would mean UTC here; the local zone is wanted.
    unsetenv("TZ");
    // tzset rereads the zone after TZ is removed; only LC_TIME takes the user's locale, the other
    // categories are left as they are.
    tzset();
    std::setlocale(LC_TIME, "");
    // The environment is captured at the start and handed to AppMain as envp in step 5.
    std::vector<std::string> environment = platform::ProcessEnvironment();
    OSYS::RelTime(1);
    const std::uint32_t mainThread = platform::ThreadId();

    // 2. Folders and arguments.
    const HINSTANCE instance = platform::ProgramModule();
    HALVOAPP::SetHinstanceAppRes(instance, instance);
    StartupState& state = Startup();
    state.programPath = platform::ExecutablePath();
    state.programFolder = halvo::DirectoryOf(state.programPath);
    state.workDir = halvo::ProgramDirectory(state.programFolder);
    state.startDir = platform::CurrentDirectory();
    HALVOAPP::SetDirectories(state.workDir.c_str(), state.startDir.c_str());
    // From here on, relative names resolve against the work folder, not the folder setup was
    // started from.
    platform::SetCurrentDirectory(state.workDir);
    // The window system takes the place of the common controls started here.
    halvo::ui::StartWindowSystem();

    std::vector<std::string> args = CollectArguments(argc, argv, state);
    std::vector<const char*> argvStore;
    // argvStore points into the strings of args, so args must not change while those pointers are
    // in use.
    for (const std::string& arg : args) argvStore.push_back(arg.c_str());
    HALVOAPP::SetArgs(static_cast<int>(argvStore.size()), argvStore.data());
    for (std::size_t i = 0; i < args.size(); ++i)
        LOGIT("Program Argument %d= %s\n", static_cast<int>(i), args[i].c_str());

    std::string commandLine;
    // The logged command line is rebuilt from the raw argv only, joined with single spaces:
    // {"setup","-x","-y"} gives "-x -y", without any ini lines.
    for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    LOGIT("APP::WinMain instance=%08x parm=%s, gMainThreadId= %08x\n",
          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(instance)), commandLine.c_str(), mainThread);

    // 3. Language: the LANG switch, else the user's locale.
    const STRING lang = HALVOAPP::GetArgValue("LANG", 0);
    // LANG with a value picks the language from its text; otherwise the code of the user's locale
    // decides.
    HALVOAPP::SetLanguage(lang.NotNull()
                              ? HALVOAPP::LanguageFromText(lang.Buffer)
                              : HALVOAPP::LanguageFromLocaleCode(platform::LocaleLanguage().c_str()));

    // 4. Start-up delay.
    if (HALVOAPP::TestArgValue("STARTUPDELAY", 0)) {
        const int seconds = StartupDelaySeconds(HALVOAPP::GetArgValue("STARTUPDELAY", 0).Buffer);
        LOGIT("SETUP::WinMain start-up delay %d seconds\n", seconds);
        // Clamped to at most 3600 seconds, so the product is at most 3,600,000 ms and fits the
        // unsigned multiplication.
        platform::SleepMilliseconds(static_cast<unsigned>(seconds) * 1000u);
    }

    // 5. The job.
    std::vector<const char*> envp;
    for (const std::string& entry : environment) envp.push_back(entry.c_str());
    // Both arrays end with a null pointer, as argv and envp do; the count passed is args.size(),
    // which does not include it.
    argvStore.push_back(nullptr);
    envp.push_back(nullptr);
    const int result = AppMain(static_cast<int>(args.size()), argvStore.data(), envp.data(), instance);
    LOGIT("AppMain returned %d\n", result);

    // 6. Clean-up.
    LOGITARG("/LOGITCLOSE");
    // Clean-up runs whatever AppMain returned; the language library is freed only here.
    BINARY::FlushCache();
    FreeHookLibrary();
    FreeLanguageLibrary();
    return result;
}

}  // namespace setup
