// A sandbox for tests of the OS services: besides the fresh current folder of SandboxTest, HOME,
// the XDG folders, the registry, the temporary folder and the shell point into it, so nothing a
// test does reaches the real user's files. RunHelper starts this test program again as a second
// process in the same sandbox.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testing/scratch_folder.h"

extern char** environ;

class OsSandboxTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        home_ = Path("home");
        std::filesystem::create_directories(home_);
        std::filesystem::create_directories(Path("temp"));
        Set("HOME", home_);
        Set("XDG_CONFIG_HOME", home_ + "/.config");
        Set("XDG_DATA_HOME", home_ + "/.local/share");
        Set("XDG_DESKTOP_DIR", "");
        Set("XDG_DOCUMENTS_DIR", "");
        Set("XDG_PICTURES_DIR", "");
        Set("HALVO_REGISTRY", Path("registry"));
        Set("TEMP", Path("temp"));
        Set("HALVO_NO_SHELL", "1");
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value.first) {
                setenv(name.c_str(), value.second.c_str(), 1);
            } else {
                unsetenv(name.c_str());
            }
        }
        SandboxTest::TearDown();
    }

    // Sets an environment variable for this test; an empty value removes it.
    void Set(const std::string& name, const std::string& value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved_[name] = {old != nullptr, old ? old : ""};
        }
        if (value.empty()) {
            unsetenv(name.c_str());
        } else {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }

    // Runs this program again with HALVO_TEST_OSYS=order, so that only the test OsysHelper.Run
    // runs there; what it writes to descriptor 3, and its exit code.
    static int RunHelper(const std::string& order, std::string& output) {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("HALVO_TEST_OSYS=" + order);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        int pipeFds[2];
        if (pipe(pipeFds) != 0) return -1;
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            dup2(pipeFds[1], 3);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, 1);
            if (pipeFds[1] != 3) close(pipeFds[1]);
            execle("/proc/self/exe", "helper", "--gtest_filter=OsysHelper.Run", static_cast<char*>(nullptr),
                   envp.data());
            _exit(127);
        }
        close(pipeFds[1]);
        output.clear();
        char buf[4096];
        ssize_t n;
        while ((n = read(pipeFds[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<std::size_t>(n));
        close(pipeFds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string home_;

private:
    std::map<std::string, std::pair<bool, std::string>> saved_;
};
