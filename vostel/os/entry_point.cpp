// The application entry point: prepares the process and calls the application's main function.
#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "vostel/core/binary.h"
#include "vostel/os/assert.h"
#include "vostel/os/entry_steps.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"

namespace {

using halvo::DirectoryOf;
using halvo::EqualsNoCase;
using halvo::ProgramDirectory;
using halvo::ReadCommandLineIni;

// The steps run in a fixed order. The directories are recorded before the current directory
// changes to the program directory. Logging switches act before the first LOGIT. The ini files are
// read after args[0] holds the full path. The language is chosen after SetArgs, because
// GetArgValue reads those arguments.
int RunApplication(HINSTANCE instance, std::vector<std::string> args, const char* commandLine, APPMAIN appMain) {
    // 1. The process's own state.
    std::setlocale(LC_TIME, "");
    // Captured now; envp is built from this copy just before appMain runs.
    std::vector<std::string> environment = platform::ProcessEnvironment();
    OSYS::RelTime(1);
    std::uint32_t mainThread = platform::ThreadId();

    // 2. Instances and directories.
    HALVOAPP::SetHinstanceAppRes(instance, instance);
    std::string startDir = platform::CurrentDirectory();
    std::string exePath = platform::ExecutablePath();
    std::string programDir = ProgramDirectory(DirectoryOf(exePath));
    HALVOAPP::SetDirectories(programDir.c_str(), startDir.c_str());
    // From here on, relative names such as "assert.log" resolve against the program directory.
    platform::SetCurrentDirectory(programDir);

    // 3-4. Logging switches act at once; element 0 becomes the program's full path.
    for (std::size_t i = 1; i < args.size(); ++i) LOGITARG(args[i].c_str());
    // An empty list gets a slot so that element 0 can hold the program path.
    if (args.empty()) args.emplace_back();
    args[0] = exePath;

    // 5. Extra arguments from "commandline.ini" files: beside the program, in the start folder,
    // and the program's own "<program>_commandline.ini" (its name without the program suffix).
    ReadCommandLineIni(programDir + "/commandline.ini", args);
    // The start folder is read only when it differs, compared without regard to case, so the same
    // file isn't read twice.
    if (!EqualsNoCase(startDir, programDir)) ReadCommandLineIni(startDir + "/commandline.ini", args);
    std::string suffix = platform::kProgramSuffix;
    // With an empty suffix the whole path matches, and "<full path>_commandline.ini" is read.
    if (exePath.size() >= suffix.size() &&
        EqualsNoCase(exePath.substr(exePath.size() - suffix.size()), suffix)) {
        ReadCommandLineIni(exePath.substr(0, exePath.size() - suffix.size()) + "_commandline.ini", args);
    }

    // argv holds pointers into the strings of args, so args must not change while argv and the
    // argument table in use are in use.
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    HALVOAPP::SetArgs(static_cast<int>(argv.size()), argv.data());

    // 6.
    for (std::size_t i = 0; i < args.size(); ++i) LOGIT("Program Argument %d= %s\n", static_cast<int>(i), args[i].c_str());
    LOGIT("APP::WinMain instance=%08x parm=%s, gMainThreadId= %08x\n",
          static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(instance)), BINARY::NULLCHECK(commandLine, "WinMain"),
          mainThread);

    // 7. Language: the "LANG" switch, else the user's locale.
    STRING lang = HALVOAPP::GetArgValue("LANG", 0);
    // A "LANG" argument wins over the user's locale.
    HALVOAPP::SetLanguage(lang.NotNull() ? HALVOAPP::LanguageFromText(lang.Buffer)
                                         : HALVOAPP::LanguageFromLocaleCode(platform::LocaleLanguage().c_str()));

    // 8.
    if (HALVOAPP::TestArgValue("STARTUPDELAY", 0)) {
        int seconds = static_cast<int>(HALVOAPP::GetArgValue("STARTUPDELAY", 0));
        // Values of 0 or below cause no delay.
        if (seconds > 0) platform::SleepMilliseconds(static_cast<unsigned>(seconds) * 1000u);
    }

    // 9.
    int result = 0;
    if (!appMain) {
        // A null main function gives a report and a result of 0.
        AssertMsg(0, "pfnAppMain", "halvoapp", __LINE__, nullptr, 0);
    } else {
        std::vector<const char*> envp;
        for (const std::string& entry : environment) envp.push_back(entry.c_str());
        // The null entries end the lists, but the count passed to appMain leaves them out.
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        result = appMain(static_cast<int>(args.size()), argv.data(), envp.data(), instance);
        LOGIT("AppMain returned %d\n", result);
    }

    // 10.
    LOGITARG("/LOGITCLOSE");
    // Cached blocks are written out before the process returns.
    BINARY::FlushCache();
    return result;
}

}  // namespace

int VostelEntryPoint(HINSTANCE instance, HINSTANCE, char* commandLine, APPMAIN appMain) {
    // The second instance argument is ignored, and the arguments come from the platform rather
    // than from commandLine.
    return RunApplication(instance, platform::ProcessArguments(), commandLine, appMain);
}

int VostelMain(int argc, char** argv, APPMAIN appMain) {
    std::vector<std::string> args(argv, argv + argc);
    std::string commandLine;
    // Rebuilt only for the log line, by joining the arguments after the program name with single
    // blanks; {"tool","-a","b"} gives "-a b".
    for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    return RunApplication(platform::ProgramModule(), std::move(args), commandLine.c_str(), appMain);
}
