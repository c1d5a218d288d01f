// Programs over posix_spawn; the shell over xdg-open; the lamp over the LED class of sysfs.
#include "platform/program.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <thread>

extern char** environ;

namespace platform {
namespace {

// The pointers refer into words, which must outlive the result; the trailing null ends the list as
// exec expects.
std::vector<char*> Argv(std::vector<std::string>& words) {
    std::vector<char*> argv;
    for (auto& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    return argv;
}

int WaitFor(pid_t pid) {
    int status = 0;
    // Retries when a signal interrupts the wait; any other error gives -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A process ended by signal 9 reports 137, the shell's convention.
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

int RealShutdown(bool reboot) {
    ProgramStart start;
    start.path = "shutdown";
    start.args = {reboot ? "-r" : "-P", "now"};
    start.hidden = true;
    start.wait = true;
    // Runs "shutdown -r now" or "shutdown -P now" and waits; the result is 1 only when it exits
    // with 0.
    return StartProcess(start) == 0 ? 1 : 0;
}

// Atomic so that tests may swap the request from any thread while another thread calls
// RequestShutdown.
std::atomic<ShutdownRequest> gShutdown{&RealShutdown};

std::mutex gLedsMutex;
std::string gLedsFolder = "/sys/class/leds";

std::vector<std::string> ScrollLockFiles() {
    std::string folder;
    {
        // Copies the folder under the lock, then scans without holding it.
        std::lock_guard<std::mutex> lock(gLedsMutex);
        folder = gLedsFolder;
    }
    std::vector<std::string> files;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return files;
    while (const dirent* d = readdir(dir)) {
        const std::string name = d->d_name;
        const std::string suffix = "scrolllock";
        // An entry such as "input3::scrolllock" gives "<folder>/input3::scrolllock/brightness".
        if (name.size() >= suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            files.push_back(folder + "/" + name + "/brightness");
    }
    closedir(dir);
    return files;
}

}  // namespace

int StartProcess(const ProgramStart& start) {
    if (start.path.empty()) return -1;
    std::vector<std::string> words{start.path};
    words.insert(words.end(), start.args.begin(), start.args.end());
    auto argv = Argv(words);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!start.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, start.workDir.c_str());
    // The child reopens descriptors 0 to 2 on /dev/null before the program runs.
    if (start.hidden) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = -1;
    // A path without a slash goes through posix_spawnp, which searches PATH.
    const bool search = start.path.find('/') == std::string::npos;
    const int rc = search ? posix_spawnp(&pid, start.path.c_str(), &actions, nullptr, argv.data(), environ)
                          : posix_spawn(&pid, start.path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawn returns its error rather than setting errno, so it is stored there for the
        // caller.
        errno = rc;
        return -1;
    }
    if (start.wait) return WaitFor(pid);
    // Nobody waits for it here, so a watcher collects its exit and no zombie stays behind.
    std::thread([pid] { WaitFor(pid); }).detach();
    return 0;
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
    std::vector<std::string> args;
    std::string current;
    bool inArg = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\\') {
            std::size_t n = 0;
            while (i < line.size() && line[i] == '\\') ++n, ++i;
            if (i < line.size() && line[i] == '"') {
                // Each pair of backslashes before a quote becomes one: three give one backslash
                // and a literal quote, two give one backslash and toggle quoting.
                current.append(n / 2, '\\');
                if (n % 2) {
                    current += '"';
                } else {
                    quoted = !quoted;
                }
            } else {
                current.append(n, '\\');
                // Backslashes not before a quote stay as they are; stepping back lets the loop's
                // increment land on the character after the run.
                --i;
            }
            inArg = true;
        } else if (c == '"') {
            quoted = !quoted;
            // Setting inArg here makes "" an empty argument rather than nothing.
            inArg = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArg) args.push_back(current);
            current.clear();
            inArg = false;
        } else {
            current += c;
            inArg = true;
        }
    }
    if (inArg) args.push_back(current);
    return args;
}

ShellResult ShellOpen(const std::string& target, const std::string& workDir) {
    const char* noShell = std::getenv("HALVO_NO_SHELL");
    if (noShell && std::string(noShell) == "1") return ShellResult::OnlyLogged;
    ProgramStart start;
    start.path = "xdg-open";
    start.args = {target};
    start.workDir = workDir;
    start.hidden = true;
    // Started means xdg-open was spawned, not that the target opened, since it is not waited for.
    return StartProcess(start) == 0 ? ShellResult::Started : ShellResult::Failed;
}

int RequestShutdown(bool reboot) {
    return gShutdown.load()(reboot);
}

ShutdownRequest SetShutdownRequest(ShutdownRequest request) {
    return gShutdown.exchange(request ? request : &RealShutdown);
}

int ScrollLockLed() {
    for (const auto& file : ScrollLockFiles()) {
        std::ifstream in(file);
        int value = 0;
        // The first lamp whose file yields a number decides; any nonzero brightness counts as on.
        if (in >> value) return value != 0 ? 1 : 0;
    }
    return -1;
}

bool SetScrollLockLed(bool on) {
    bool any = false;
    for (const auto& file : ScrollLockFiles()) {
        std::ofstream out(file);
        out << (on ? "1" : "0");
        out.flush();
        if (out) any = true;
    }
    return any;
}

void SetLedsFolder(const std::string& folder) {
    std::lock_guard<std::mutex> lock(gLedsMutex);
    gLedsFolder = folder.empty() ? "/sys/class/leds" : folder;
}

}  // namespace platform
