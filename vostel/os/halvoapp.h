// HALVOAPP: process-wide application services — the argument store and its tests, the module
// instances, the start directory, the language and the start banner of the log.
#pragma once

#include <cstdint>

#include "platform/win_types.h"
#include "vostel/core/string.h"

class HELPFILE;

// The module argument (-1) that stands for the application's resource module.
inline const HINSTANCE HINSTANCE_APPRES = reinterpret_cast<HINSTANCE>(static_cast<std::intptr_t>(-1));

class HALVOAPP {
public:
    // Module handles: the program's own is null (or platform::ProgramModule()); a language
    // library becomes the resource instance once loaded.
    static int SetHinstanceAppRes(HINSTANCE app, HINSTANCE res);
    static HINSTANCE GetHandleInstanceApp();
    static HINSTANCE GetHandleInstanceRes();
    // inst, or the resource instance when inst is HINSTANCE_APPRES.
    static HINSTANCE ResourceModule(HINSTANCE inst);
    static STRING GetGlobalWorkDir();
    // The application's help (defined with the help class among the windowing classes).
    static HELPFILE& GetAppHelp();

    static int TestArg(const char* name);
    static int TestArgValue(const char* name, int n);
    static STRING GetArgValue(const char* name, int n);
    static STRING GetLogitArgsString();
    static void InitialLogit(const char* appName, const char* version, const char* buildDate);

    // The argument store: element 0 is the executable's full path, then the command-line
    // arguments, then the lines of "commandline.ini" files.
    static int ArgCount();
    static STRING Arg(int i);
    static void SetArgs(int argc, const char* const* argv);  // replaces the store (tests, embedders)
    static void AddArg(const char* arg);

    // Primary language identifier (7 German, 9 English, 12 French, 14 Hungarian, ...).
    static int GetLanguage();
    static void SetLanguage(int language);
    // The language number for a "LANG" value or a locale's language code: "GER" 7, "ENGL" 9,
    // "FRENCH" 12, "HUNGARIAN" 14, a decimal number as it stands, a code like "de" by its table.
    static int LanguageFromText(const char* text);
    static int LanguageFromLocaleCode(const char* code);
    static STRING GetProgramDir();
    static void SetDirectories(const char* programDir, const char* workDir);
};

using APPMAIN = int (*)(int argc, const char** argv, const char** envp, HINSTANCE instance);

// Prepares the process (arguments, "commandline.ini", logging, language), calls appMain and
// returns its result. commandLine is only logged; the arguments come from the process itself.
int VostelEntryPoint(HINSTANCE instance, HINSTANCE previous, char* commandLine, APPMAIN appMain);

// The same for a program started through main(): the arguments are taken from argv.
int VostelMain(int argc, char** argv, APPMAIN appMain);
