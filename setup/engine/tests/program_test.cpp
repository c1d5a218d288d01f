// The setup program run as a process in a sandbox: its folder holds a copy of the program and
// the language and hook libraries a test chooses; HOME, XDG_*, the registry and TEMP point into
// the test's folder and the display is the null one, so message boxes are logged and written to
// standard error.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "setup/engine/exit_codes.h"
#include "vostel/os/registry.h"
#include "vostel/os/tests/os_sandbox.h"

namespace {

namespace fs = std::filesystem;

// What one run of the program leaves behind for the checks.
struct RunResult {
    // Stays -1 unless the process exited normally, for example when a signal killed it.
    int exitCode = -1;
    std::string err;  // standard error: the boxes
    std::string log;  // "logit.log" in the program folder
    double seconds = 0;
};

// Each test installs the program into programDir_, runs it with Run, and checks the exit code,
// standard error and "logit.log".
class SetupProgramTest : public OsSandboxTest {
protected:
    void SetUp() override {
        OsSandboxTest::SetUp();
        // The null display takes the place of windows, so message boxes appear on standard error.
        Set("HALVO_DISPLAY", "null");
        // The locale variables are cleared and LANG is set to C, so the language the program picks
        // depends only on what a test sets.
        Set("LC_ALL", "");
        Set("LC_MESSAGES", "");
        Set("LANG", "C");
        // Cleared so the loader finds no libraries elsewhere unless a test points it there on
        // purpose.
        Set("LD_LIBRARY_PATH", "");
        // Tests may change this before calling Install, as the deep-path and development-folder
        // tests do.
        programDir_ = Path("program");
    }

    // Copies the program and the named libraries ("english", "german", a hook "both", "old",
    // "new", "none") into the program folder. hookName is the file name the hook gets.
    void Install(const std::vector<std::string>& languages, const std::string& hook = "",
                 const std::string& hookName = "SETUPHOOK.so") {
        fs::create_directories(programDir_);
        fs::copy_file(SETUP_PROGRAM, programDir_ + "/setup", fs::copy_options::overwrite_existing);
        for (const std::string& language : languages) {
            // Any name other than "german" copies the English library; the file is named
            // "setup<name>.so", so "english" becomes "setupenglish.so".
            const char* library = language == "german" ? SETUP_GERMAN : SETUP_ENGLISH;
            fs::copy_file(library, programDir_ + "/setup" + language + ".so",
                          fs::copy_options::overwrite_existing);
        }
        // An empty hook installs none; otherwise "setup_testhook_<hook>.so" is copied under
        // hookName, which lets a test try the lowercase name as well.
        if (!hook.empty()) {
            fs::copy_file(std::string(SETUP_TESTHOOKS) + "/setup_testhook_" + hook + ".so",
                          programDir_ + "/" + hookName, fs::copy_options::overwrite_existing);
        }
    }

    // Runs the program from startDir (default: the test's folder) with logging into its folder.
    RunResult Run(std::vector<std::string> args, const std::string& startDir = "") {
        // /LOGIT always comes first, so the log shows it as argument 1 and the test's own
        // arguments from 2 on.
        args.insert(args.begin(), "/LOGIT");
        const std::string errFile = Path("stderr.txt");
        // The log is removed first, so a run that writes none is not checked against an old one.
        const std::string logFile = (workDir_.empty() ? programDir_ : workDir_) + "/logit.log";
        fs::remove(logFile);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            // A failed chdir exits with 126 and a failed execv with 127, so the test sees these
            // codes instead of the program's.
            if (!startDir.empty() && chdir(startDir.c_str()) != 0) _exit(126);
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int devNull = open("/dev/null", O_RDWR);
            // Standard input and output go to /dev/null, so only standard error is kept, in
            // "stderr.txt".
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(err, 2);
            const std::string program = programDir_ + "/setup";
            std::vector<char*> argv{const_cast<char*>(program.c_str())};
            // The pointers point into args, which this function owns and which lives until execv.
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        RunResult result;
        int status = 0;
        // The time includes the whole process, which the startup-delay test relies on.
        waitpid(pid, &status, 0);
        result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = Slurp(errFile);
        result.log = Slurp(logFile);
        return result;
    }

    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    // Returns a null STRING when the key cannot be opened, which tests check with IsNull.
    static STRING ReadValue(const char* key, const char* name) {
        REGISTRY reg(HKEY_LOCAL_MACHINE, key, nullptr, REGISTRY_READ);
        return reg.hkApp ? STRING(reg.Read(name)) : STRING();
    }

    std::string programDir_;
    std::string workDir_;  // where "logit.log" is written when it is not the program folder
};

// Both macros print the searched text on failure, and they take further << parts such as a case
// label.
#define EXPECT_HAS(text, part) EXPECT_TRUE(Has(text, part)) << "missing \"" << (part) << "\" in:\n" << (text)
#define EXPECT_LACKS(text, part) \
    EXPECT_FALSE(Has(text, part)) << "unexpected \"" << (part) << "\" in:\n" << (text)

// An order run that nobody answers is cancelled; the log must show where the arguments came from
// and how each switch was tested.
TEST_F(SetupProgramTest, StartUpLogLines) {
    Install({"english"});
    const RunResult run = Run({"-order"});
    EXPECT_EQ(run.exitCode, setup::kExitCancelled);
    // Compared with the resolved path, because the program logs the path it resolved.
    const std::string dir = fs::canonical(programDir_).string();
    for (const std::string& line : std::vector<std::string>{
             "Trying " + dir + "/commandline.ini\r\n", "Trying " + dir + "/setup_commandline.ini\r\n",
             "Program Argument 0= " + dir + "/setup\r\n", "Program Argument 1= /LOGIT\r\n",
             "Program Argument 2= -order\r\n", std::string("APP::WinMain instance="),
             std::string("parm=/LOGIT -order, gMainThreadId= "),
             std::string("GetArgValue(\"LANG\", 0) returned <NULL>\r\n"),
             std::string("TestArgValue(\"STARTUPDELAY\", 0) returned 0\r\n"),
             std::string("TestArg(\"AUTODIR\") returned 0\r\n"),
             std::string("TestArg(\"ORDER\") returned 1\r\n"), std::string("SETUP::Order cancelled\r\n"),
             std::string("AppMain returned 4\r\n")}) {
        EXPECT_HAS(run.log, line);
    }
    EXPECT_HAS(run.err, "wizard page");
}

// Switches are accepted as /NAME:value, -name value or in any case, "/ORDERX" does not count as
// ORDER, and "-order" takes precedence over "-remove".
TEST_F(SetupProgramTest, RunModes) {
    Install({"english"});
    struct Case {
        std::vector<std::string> args;
        bool withDescription;
        int exitCode;
        std::vector<std::string> log;
        std::string err;
    } cases[] = {
        {{"/LANG:ENGL", "-remove", "VEK5"},
         false,
         setup::kExitFailed,
         {"SETUP::LoadLanguageLibrary language=9", "SETUP::Remove key=VEK5"},
         "\"Halvo Uninstall\": Files missing or this software has already been uninstalled!"},
        {{"-remove"}, false, setup::kExitFailed, {"SETUP::Remove key=<NULL>"}, "already been uninstalled!"},
        {{"-removeall"},
         false,
         setup::kExitFailed,
         {"TestArgValue(\"REMOVE\", 0) returned 1", "SETUP::Remove key=<NULL>"},
         "already been uninstalled!"},
        {{"/REMOVE:VEK5"},
         false,
         setup::kExitFailed,
         {"SETUP::Remove key=VEK5"},
         "already been uninstalled!"},
        {{"/Order"}, false, setup::kExitCancelled, {"SETUP::Order cancelled"}, "wizard page"},
        {{"/ORDERX"}, false, setup::kExitFailed, {"TestArg(\"ORDER\") returned 0"}, "setup.cfg is missing"},
        {{},
         false,
         setup::kExitFailed,
         {"SETUP::LoadDescription cannot read setup.cfg"},
         "\"Halvo Setup\": The file setup.cfg is missing"},
        {{}, true, setup::kExitCancelled, {"SETUP::Install cancelled"}, "wizard page"},
        {{"-autodir", "-order"}, false, setup::kExitCancelled, {"SETUP::AppMain AUTODIR "}, "wizard page"},
        {{"-order", "-remove", "X"}, false, setup::kExitCancelled, {"SETUP::Order cancelled"}, "wizard page"},
    };
    for (const Case& c : cases) {
        std::string what;
        for (const std::string& arg : c.args) what += arg + " ";
        // The install cases need "setup.cfg"; every other case runs with it removed.
        if (c.withDescription) {
            Put(programDir_ + "/setup.cfg", "AppName=Demo\r\n");
        } else {
            fs::remove(programDir_ + "/setup.cfg");
        }
        const RunResult run = Run(c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << what;
        for (const std::string& line : c.log) EXPECT_HAS(run.log, line) << what;
        EXPECT_HAS(run.err, c.err) << what;
    }
}

// German takes AppName.ger "Demo DE" and the plain AppVersion "1." joined with AppVersion_0 "0"
// into "1.0"; C takes the plain AppName and AppVersion.eng "2." with the same "0" into "2.0".
TEST_F(SetupProgramTest, DescriptionInTheUsersLanguage) {
    Install({"english", "german"});
    Put(programDir_ + "/setup.cfg",
        "AppName=Demo\r\nAppName.ger=Demo DE\r\nAppVersion=1.\r\nAppVersion_0=0\r\nAppVersion.eng=2.\r\n");
    const std::pair<const char*, const char*> cases[] = {{"de_DE.UTF-8", "SETUP::Install Demo DE 1.0\r\n"},
                                                         {"C", "SETUP::Install Demo 2.0\r\n"}};
    for (const auto& [locale, line] : cases) {
        Set("LANG", locale);
        const RunResult run = Run({});
        EXPECT_EQ(run.exitCode, setup::kExitCancelled) << locale;
        EXPECT_HAS(run.log, line) << locale;
    }
}

// Each doubled backslash in InstallPath becomes "/" in the target folder; a path that climbs out
// with ".." is refused and the run fails.
TEST_F(SetupProgramTest, InstallPathBeneathProgramFiles) {
    Install({"english"});
    Put(programDir_ + "/setup.cfg", "AppName=Demo\r\nInstallPath=Halvo\\\\Demo\r\n");
    RunResult run = Run({});
    EXPECT_EQ(run.exitCode, setup::kExitCancelled);
    EXPECT_HAS(run.log, "/Halvo/Demo\r\n");
    EXPECT_HAS(run.log, "SETUP::Install target folder /");

    Put(programDir_ + "/setup.cfg", "AppName=Demo\r\nInstallPath=\\\\..\\\\..\\\\etc\r\n");
    run = Run({});
    EXPECT_EQ(run.exitCode, setup::kExitFailed);
    EXPECT_HAS(run.log, "SETUP::Install InstallPath \"/../../etc\" does not name a folder beneath");
    EXPECT_HAS(run.err, "lies outside the program files folder");
}

// A removal record whose UninstallPath points at a folder that does not exist.
TEST_F(SetupProgramTest, RemovalOfARecordedProduct) {
    Install({"english"});
    {
        // The inner block closes the key before the program runs.
        REGISTRY record(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall", "VEK5",
                        REGISTRY_CREATE);
        ASSERT_EQ(record.Write("UninstallPath", Path("installed").c_str()), 1);
    }
    // Nothing of it is left to copy from: the removal goes on here; with nobody to answer its
    // wizard it is cancelled and the record stays.
    const RunResult run = Run({"-remove", "VEK5"});
    EXPECT_EQ(run.exitCode, setup::kExitCancelled);
    EXPECT_HAS(run.log, "Cannot copy to temp directory. Local uninstall.");
    EXPECT_HAS(run.log, "SETUP::Remove cancelled");
    // A TestAccess of 1 means the record still exists.
    EXPECT_EQ(
        REGISTRY::TestAccess(HKEY_LOCAL_MACHINE,
                             "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\VEK5", REGISTRY_READ),
        1);
    // Looking for a product that is not there leaves no empty record behind.
    EXPECT_EQ(Run({"-remove", "OTHER"}).exitCode, setup::kExitFailed);
    // A TestAccess of 0 means the failed lookup created no key.
    EXPECT_EQ(
        REGISTRY::TestAccess(HKEY_LOCAL_MACHINE,
                             "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\OTHER", REGISTRY_READ),
        0);
}

// Blank lines and the blanks around a line are dropped; only "commandline.ini" files in the
// program's own folder count.
TEST_F(SetupProgramTest, CommandLineIniFiles) {
    Install({"english"});
    fs::create_directories(Path("start"));
    // Only the program's own folder is read: a file in the folder setup was started from is not.
    Put(Path("start/commandline.ini"), "-remove\r\nSTART\r\n");
    // "  -order \t" becomes the single argument "-order", and the blank lines add nothing.
    Put(programDir_ + "/commandline.ini", "\r\n  -order \t\r\n\r\n");
    RunResult run = Run({}, Path("start"));
    EXPECT_EQ(run.exitCode, setup::kExitCancelled);
    const std::string dir = fs::canonical(programDir_).string();
    EXPECT_HAS(run.log, "Processing " + dir + "/commandline.ini done");
    EXPECT_HAS(run.log, "Program Argument 2= -order\r\n");
    EXPECT_LACKS(run.log, "Program Argument 3=");
    EXPECT_LACKS(run.log, "start/commandline.ini");
    EXPECT_HAS(run.log, "SETUP::Order cancelled");

    // The program's own "<program>_commandline.ini" adds its lines after those, logging switches
    // included; blanks inside a line stay part of the argument.
    fs::remove(programDir_ + "/commandline.ini");
    // The trailing blanks are cut, but the blank between "two" and "words" stays in the value.
    Put(programDir_ + "/setup_commandline.ini", "-writereg\r\n  MyApp|Note|two words  \r\n");
    run = Run({});
    EXPECT_EQ(run.exitCode, setup::kExitOk);
    EXPECT_HAS(run.log, "Processing " + dir + "/setup_commandline.ini done");
    EXPECT_STREQ(ReadValue("Software\\Halvo\\MyApp", "Note").CStr(), "two words");

    // One that cannot be read as a file adds nothing.
    fs::remove(programDir_ + "/setup_commandline.ini");
    // A folder with the file's name is tried and then skipped.
    fs::create_directory(programDir_ + "/commandline.ini");
    run = Run({"-order"});
    EXPECT_EQ(run.exitCode, setup::kExitCancelled);
    EXPECT_HAS(run.log, "Trying " + dir + "/commandline.ini\r\n");
    EXPECT_LACKS(run.log, "Program Argument 3=");
}

TEST_F(SetupProgramTest, DevelopmentBuildFolder) {
    // Run from "Release" below a source folder, setup works in the source folder: its language
    // libraries and first "commandline.ini" lie there, the second beside the program itself.
    const std::string source = Path("src");
    programDir_ = source + "/Release";
    // Run then looks for "logit.log" in the source folder.
    workDir_ = source;
    // Nothing is installed beside the program except the program itself; the English library lies
    // only in the source folder.
    Install({});
    fs::copy_file(SETUP_ENGLISH, source + "/setupenglish.so");
    Put(source + "/main.cpp", "");
    // The two files together give "-writereg MyApp|Dev|yes": the switch comes from the source
    // folder and its value from the Release folder.
    Put(source + "/commandline.ini", "-writereg\r\n");
    Put(programDir_ + "/commandline.ini", "MyApp|Dev|yes\r\n");
    const RunResult run = Run({});
    EXPECT_EQ(run.exitCode, setup::kExitOk);
    const std::string src = fs::canonical(source).string();
    EXPECT_HAS(run.log, "SETUP::LoadLanguageLibrary loaded " + src + "/setupenglish.so");
    EXPECT_HAS(run.log, "Processing " + src + "/Release/commandline.ini done");
    EXPECT_STREQ(ReadValue("Software\\Halvo\\MyApp", "Dev").CStr(), "yes");
}

// Writing confirms with a box; deleting is silent and fails the second time, once the value is
// gone.
TEST_F(SetupProgramTest, WriteAndDeleteRegistryValues) {
    Install({"english"});
    RunResult run = Run({"-writereg", "MyApp|Path|/data"});
    EXPECT_EQ(run.exitCode, setup::kExitOk);
    EXPECT_HAS(run.err, "\"Halvo Setup\": The setting has been saved.");
    EXPECT_HAS(run.log, "WINHALVO::InfoMsgBox title=Halvo Setup text=The setting has been saved.");
    EXPECT_STREQ(ReadValue("Software\\Halvo\\MyApp", "Path").CStr(), "/data");

    // Empty data is a text value of one byte, its terminating zero.
    EXPECT_EQ(Run({"/WRITEREG:MyApp|Empty|"}).exitCode, setup::kExitOk);
    {
        REGISTRY reg(HKEY_LOCAL_MACHINE, "Software\\Halvo", "MyApp", REGISTRY_READ);
        char buf[8] = {};
        unsigned long len = sizeof buf;
        // Read returns 1 and len 1: the value holds only its terminating zero.
        EXPECT_EQ(reg.Read("Empty", buf, &len), 1);
        EXPECT_EQ(len, 1u);
    }

    run = Run({"-deletereg", "MyApp|Path"});
    EXPECT_EQ(run.exitCode, setup::kExitOk);
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(ReadValue("Software\\Halvo\\MyApp", "Path").IsNull());
    EXPECT_EQ(Run({"-deletereg", "MyApp|Path"}).exitCode, setup::kExitFailed);
}

// With HALVO_NO_GUESS set, the same successful write ends with 3, and the box text gets "; this
// run must not guess" appended.
TEST_F(SetupProgramTest, UnattendedRunThatMustNotGuess) {
    Install({"english"});
    Set("HALVO_NO_GUESS", "1");
    const RunResult run = Run({"-writereg", "MyApp|Path|/data"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_HAS(run.err, "\"Halvo Setup\": The setting has been saved.; this run must not guess");
}

// Too many parts, an empty or climbing key name, a "/" in the key, or no value at all are all
// refused before anything is written.
TEST_F(SetupProgramTest, RefusedRegistryRequestsWriteNothing) {
    Install({"english"});
    const std::vector<std::vector<std::string>> requests = {
        {"-writereg", "MyApp|Path|a|b"},
        {"-writereg", "|Path|x"},
        {"-writereg", "..|Path|x"},
        {"-writereg", "..\\..\\X|Path|x"},
        {"-writereg", "Sub/Key|Path|x"},
        {"-writereg"},
        {"/WRITEREG"},
    };
    for (const auto& request : requests) {
        const RunResult run = Run(request);
        EXPECT_EQ(run.exitCode, setup::kExitFailed) << request.back();
        EXPECT_HAS(run.err, "\"Halvo Setup\": The setting could not be saved.");
        EXPECT_HAS(run.log, "SETUP::WriteReg refused ");
    }
    // Neither the key nor its parent exists afterwards, so a refusal creates nothing, even
    // partway.
    EXPECT_EQ(REGISTRY::TestAccess(HKEY_LOCAL_MACHINE, "Software\\Halvo", REGISTRY_READ), 0);
    EXPECT_EQ(REGISTRY::TestAccess(HKEY_LOCAL_MACHINE, "Software", REGISTRY_READ), 0);

    const RunResult run = Run({"-deletereg", "..\\Other|Path"});
    EXPECT_EQ(run.exitCode, setup::kExitFailed);
    EXPECT_HAS(run.log, "SETUP::DeleteReg refused ");
}

// The locale picks the German library only when it is installed; /LANG takes a name or a number,
// an unknown name falls back to English, and an unknown number is logged as given while the
// English texts are shown.
TEST_F(SetupProgramTest, LanguageChoice) {
    struct Case {
        const char* locale;
        std::vector<std::string> libraries;
        std::vector<std::string> args;
        int language;
        const char* text;
    } cases[] = {
        {"de_DE.UTF-8", {"english", "german"}, {}, 7, "Die Einstellung wurde gespeichert."},
        {"de_DE.UTF-8", {"english"}, {}, 9, "The setting has been saved."},
        {"C", {"english", "german"}, {}, 9, "The setting has been saved."},
        {"en_GB.UTF-8", {"english", "german"}, {"/LANG:GER"}, 7, "Die Einstellung wurde gespeichert."},
        {"de_DE.UTF-8", {"english", "german"}, {"-LANG", "ENGL"}, 9, "The setting has been saved."},
        {"C", {"english", "german"}, {"/lang:7"}, 7, "Die Einstellung wurde gespeichert."},
        {"C", {"english", "german"}, {"/LANG:FRENCH"}, 9, "The setting has been saved."},
        {"hu_HU.UTF-8", {"english"}, {}, 9, "The setting has been saved."},
        {"fr_FR.UTF-8", {"english"}, {"/LANG:42"}, 42, "The setting has been saved."},
    };
    for (const Case& c : cases) {
        // The folder is rebuilt for every case, so no library from the case before is left behind.
        fs::remove_all(programDir_);
        Install(c.libraries);
        Set("LANG", c.locale);
        std::vector<std::string> args = c.args;
        args.push_back("-writereg");
        args.push_back("MyApp|Path|x");
        const RunResult run = Run(args);
        const std::string what = std::string(c.locale) + " " + (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(run.exitCode, setup::kExitOk) << what;
        EXPECT_HAS(run.log, "SETUP::LoadLanguageLibrary language=" + std::to_string(c.language) + "\r\n")
            << what;
        EXPECT_HAS(run.err, c.text) << what;
    }
}

// The libraries in LD_LIBRARY_PATH are not used, in either locale, so the run stops before it
// reads any switch.
TEST_F(SetupProgramTest, NoEnglishLibraryEndsWithCode99) {
    // A library the loader could find elsewhere is never taken.
    fs::create_directories(Path("elsewhere"));
    fs::copy_file(SETUP_ENGLISH, Path("elsewhere/setupenglish.so"));
    fs::copy_file(SETUP_GERMAN, Path("elsewhere/setupgerman.so"));
    Set("LD_LIBRARY_PATH", Path("elsewhere"));
    const std::string dir = Path("program");
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        Set("LANG", locale);
        fs::remove_all(programDir_);
        Install({});
        const RunResult run = Run({"-order"});
        EXPECT_EQ(run.exitCode, setup::kExitNoLanguageLibrary) << locale;
        EXPECT_HAS(run.err, "\"Halvo Application\": DLL not found:\r" + fs::canonical(dir).string() +
                                "/setupenglish.so");
        EXPECT_HAS(run.log, "SETUP::SystemErrorBox title=Halvo Application text=DLL not found:\r");
        EXPECT_HAS(run.log, "AppMain returned 99");
        // The run ends before arguments are handled.
        EXPECT_LACKS(run.log, "TestArg(\"ORDER\")");
    }
}

// The hook may export SetupHook, NewSetupHook, both or neither, under an upper- or lowercase name;
// /ADMIN requests go only to SetupHook, and the exit code stays OK in every case.
TEST_F(SetupProgramTest, HookLibrary) {
    struct Case {
        const char* hook;
        const char* fileName;
        std::vector<std::string> args;
        std::vector<std::string> err;
        std::vector<std::string> errAbsent;
        std::vector<std::string> log;
        // Set for libraries that load but lack SetupHook; only these must write "assert.log".
        bool reportsMissingSetupHook;
    } cases[] = {
        {"both",
         "SETUPHOOK.so",
         {"/ADMIN:ADDPRINTER"},
         {"testhook SetupHook 256 ADDPRINTER", "\"Halvo Setup\": The printer has been added."},
         {},
         {"SetupHook found, NewSetupHook found", "SETUP::FreeHookLibrary "},
         false},
        {"both",
         "setuphook.so",
         {"-admin", "REMOVEPRINTER"},
         {"testhook SetupHook 256 REMOVEPRINTER", "\"Halvo Setup\": The printer has been removed."},
         {},
         {},
         false},
        {"both",
         "SETUPHOOK.so",
         {"/ADMIN:REFUSE"},
         {"testhook SetupHook 256 REFUSE"},
         {"printer"},
         {"SETUP::Admin SetupHook(256, REFUSE) returned 0"},
         false},
        {"both", "SETUPHOOK.so", {"/ADMIN:OTHER"}, {"testhook SetupHook 256 OTHER"}, {"printer"}, {}, false},
        {"old",
         "SETUPHOOK.so",
         {"/ADMIN:ADDPRINTER"},
         {"The printer has been added."},
         {},
         {"SetupHook found, NewSetupHook missing"},
         false},
        {"new",
         "SETUPHOOK.so",
         {"/ADMIN:ADDPRINTER"},
         {},
         {"testhook", "printer"},
         {"SetupHook missing, NewSetupHook found", "SETUP::Admin no SetupHook for ADDPRINTER"},
         true},
        {"none",
         "SETUPHOOK.so",
         {"/ADMIN:ADDPRINTER"},
         {},
         {"testhook", "printer"},
         {"SetupHook missing, NewSetupHook missing"},
         true},
        {"", "", {"/ADMIN:ADDPRINTER"}, {}, {"printer"}, {"SETUP::LoadHookLibrary no hook library"}, false},
    };
    for (const Case& c : cases) {
        fs::remove_all(programDir_);
        Install({"english"}, c.hook, c.fileName);
        const RunResult run = Run(c.args);
        const std::string what = std::string(c.hook) + " " + c.args.back();
        EXPECT_EQ(run.exitCode, setup::kExitOk) << what;
        for (const std::string& part : c.err) EXPECT_HAS(run.err, part) << what;
        for (const std::string& part : c.errAbsent) EXPECT_LACKS(run.err, part) << what;
        for (const std::string& part : c.log) EXPECT_HAS(run.log, part) << what;
        // For every other case, the read must come back empty.
        const std::string assertLog = Slurp(programDir_ + "/assert.log");
        if (c.reportsMissingSetupHook) {
            EXPECT_HAS(assertLog, "Condition: fpSetupHook") << what;
            EXPECT_HAS(assertLog, "--- Halvo (Setup 1.00) --- ") << what;
            EXPECT_HAS(assertLog, "main line 74") << what;
        } else {
            EXPECT_EQ(assertLog, "") << what;
        }
    }
}

// Even with the loader pointed at a folder holding a complete hook, only the program folder is
// searched.
TEST_F(SetupProgramTest, HookLibraryOnlyFromTheProgramFolder) {
    Install({"english"});
    fs::create_directories(Path("elsewhere"));
    fs::copy_file(std::string(SETUP_TESTHOOKS) + "/setup_testhook_both.so", Path("elsewhere/SETUPHOOK.so"));
    Set("LD_LIBRARY_PATH", Path("elsewhere"));
    const RunResult run = Run({"/ADMIN:ADDPRINTER"});
    EXPECT_EQ(run.exitCode, setup::kExitOk);
    EXPECT_HAS(run.log, "SETUP::LoadHookLibrary no hook library");
    EXPECT_LACKS(run.err, "testhook");
}

// The delay is taken in both switch forms, and a negative value is logged and waited as 0 seconds.
TEST_F(SetupProgramTest, StartupDelay) {
    Install({"english"});
    struct Case {
        std::vector<std::string> args;
        int seconds;
    } cases[] = {
        {{"/STARTUPDELAY:1", "-order"}, 1},
        {{"-STARTUPDELAY", "1", "-order"}, 1},
        {{"/STARTUPDELAY:-5", "-order"}, 0},
    };
    for (const Case& c : cases) {
        const RunResult run = Run(c.args);
        EXPECT_EQ(run.exitCode, setup::kExitCancelled) << c.args[0];
        EXPECT_HAS(run.log, "SETUP::WinMain start-up delay " + std::to_string(c.seconds) + " seconds")
            << c.args[0];
        // The measured run time must be at least the logged delay.
        EXPECT_GE(run.seconds, c.seconds) << c.args[0];
    }
}

// Deepens the folder to more than 300 characters; the log must show argument 0 in full.
TEST_F(SetupProgramTest, LongProgramPathIsNotCut) {
    std::string deep = Path("program");
    while (deep.size() < 300) deep += "/a_rather_long_folder_name_for_setup";
    programDir_ = deep;
    Install({"english"});
    const RunResult run = Run({"-writereg", "MyApp|Path|/data"});
    EXPECT_EQ(run.exitCode, setup::kExitOk);
    EXPECT_HAS(run.log, "Program Argument 0= " + fs::canonical(deep).string() + "/setup\r\n");
}

}  // namespace
