// The sandbox the whole-run tests of setup share: setup with its language library and a hook
// library that writes its calls to standard error, a "setup.cfg" and a "setup.fil" packed with
// Info-ZIP zip; HOME, XDG_*, the registry and TEMP in the test's folder, the null display, and a
// response file that answers the wizard through automation.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "setup/engine/exit_codes.h"
#include "testing/command_output.h"
#include "vostel/os/registry.h"
#include "vostel/os/tests/os_sandbox.h"

namespace setup_sandbox {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

constexpr const char* kRecordKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Note";

struct RunResult {
    int exitCode = -1;
    std::string err;
};

class SetupInstallTest : public OsSandboxTest {
protected:
    void SetUp() override {
        OsSandboxTest::SetUp();
        Set("HALVO_DISPLAY", "null");
        Set("LANG", "C");
        Set("LC_ALL", "");
        Set("LC_MESSAGES", "");
        Set("LD_LIBRARY_PATH", "");
        Set("XDG_DESKTOP_DIR", "");
        program_ = Path("program");
        target_ = Path("apps/Note");
        fs::create_directories(program_);
        fs::copy_file(SETUP_PROGRAM, program_ + "/setup");
        fs::copy_file(SETUP_ENGLISH, program_ + "/setupenglish.so");
        fs::copy_file(std::string(SETUP_TESTHOOKS) + "/setup_testhook_both.so", program_ + "/SETUPHOOK.so");
        SetUp_Registry();
    }

    void SetUp_Registry() {
        // Running as root the machine-wide folders would be the real ones: point them here.
        REGISTRY version(HKEY_LOCAL_MACHINE, "Software\\Microsoft\\Windows\\CurrentVersion", nullptr,
                         REGISTRY_CREATE);
        version.Write("ProgramFilesDir", Path("apps").c_str());
        REGISTRY folders(HKEY_LOCAL_MACHINE,
                         "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", nullptr,
                         REGISTRY_CREATE);
        folders.Write("Common Programs", Path("common/Programs").c_str());
    }

    // The description of version with extra lines; the product tree of that version packed.
    void Product(const std::string& version, const Tree& files, const std::string& extra = "") {
        Put(program_ + "/setup.cfg",
            "AppName=Note\r\nAppVersion=" + version +
                "\r\nIniKey=Note\r\nStartmenuName=Note\r\nInstallPath=Note\r\nUninstallIcon=note.png\r\n"
                "CopyToDest=setup|setupenglish.so\r\n" +
                extra);
        Pack(files);
    }

    void Pack(const Tree& files) {
        const std::string tree = Path("tree");
        fs::remove_all(tree);
        for (const auto& [name, bytes] : files) {
            fs::create_directories(fs::path(tree + "/" + name).parent_path());
            Put(tree + "/" + name, bytes);
        }
        fs::remove(program_ + "/setup.fil");
        const std::string command = "cd '" + tree + "' && zip -q -r -X '" + program_ + "/setup.fil' .";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    void Response(const std::string& lines) { Put(Path("response.cfg"), lines); }

    // setup run with "/LOGIT" (while logit_ is set; the log goes to the program's folder),
    // "-response <file>" and the extra arguments.
    pid_t Start(const std::vector<std::string>& extra = {}) {
        const std::string errFile = Path("stderr.txt");
        const pid_t pid = fork();
        if (pid == 0) {
            const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int devNull = open("/dev/null", O_RDWR);
            dup2(devNull, 0);
            dup2(devNull, 1);
            dup2(err, 2);
            const std::string program = program_ + "/setup";
            const std::string response = Path("response.cfg");
            std::vector<std::string> args = {program, "-response", response};
            if (logit_) args.insert(args.begin() + 1, "/LOGIT");
            args.insert(args.end(), extra.begin(), extra.end());
            std::vector<char*> argv;
            for (std::string& arg : args) argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        return pid;
    }

    RunResult Finish(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        RunResult result;
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = Slurp(Path("stderr.txt"));
        return result;
    }

    RunResult Run(const std::vector<std::string>& extra = {}) { return Finish(Start(extra)); }

    // setup -remove key from the installation folder, then the wait for its copy in TEMP. No log:
    // it would be written into the folders being emptied.
    RunResult Remove(const std::string& key = "Note", const std::string& response = "") {
        Response(response);
        program_ = target_;
        logit_ = std::getenv("REMOVE_TEST_LOG") != nullptr;
        RunResult run = Run({"-remove", key});
        logit_ = true;
        WaitForCopy();
        run.err = Slurp(Path("stderr.txt"));
        return run;
    }

    // The copy ends by taking its private folder away.
    void WaitForCopy() {
        for (int i = 0; i < 400; ++i) {
            bool running = false;
            if (fs::exists(Path("temp")))
                for (const auto& entry : fs::directory_iterator(Path("temp")))
                    running |= entry.path().filename().string().rfind("halvo-remove-", 0) == 0;
            if (!running) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::string logs;
        for (const auto& entry : fs::recursive_directory_iterator(Path("temp")))
            if (entry.path().filename() == "logit.log") logs += Slurp(entry.path().string());
        ADD_FAILURE() << "the temporary copy did not end:\n" << Slurp(Path("stderr.txt")) << logs;
    }

    static Tree Read(const std::string& folder) {
        Tree tree;
        if (!fs::exists(folder)) return tree;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            const std::string name = fs::relative(entry.path(), folder).string();
            tree[name] = entry.is_regular_file() ? Slurp(entry.path().string()) : std::string("<folder>");
        }
        return tree;
    }

    static std::string Value(const char* name, const char* key = kRecordKey) {
        REGISTRY reg(HKEY_LOCAL_MACHINE, key, nullptr, REGISTRY_READ);
        const STRING value = reg.hkApp ? STRING(reg.Read(name)) : STRING();
        return value.IsNull() ? std::string("<none>") : std::string(value.CStr());
    }

    static bool Has(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }

    std::string program_;
    std::string target_;
    bool logit_ = true;
};

#define EXPECT_HAS(text, part) EXPECT_TRUE(Has(text, part)) << "missing \"" << (part) << "\" in:\n" << (text)
#define EXPECT_LACKS(text, part) \
    EXPECT_FALSE(Has(text, part)) << "unexpected \"" << (part) << "\" in:\n" << (text)

}  // namespace setup_sandbox
