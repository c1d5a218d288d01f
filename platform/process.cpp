/*
 * Answers questions about the running process from /proc, the C library and the environment, each
 * function working on its own with no state kept between calls. ExecutablePath and
 * CurrentDirectory return empty strings, and FileSizeAndTime and FileExists return false, when the
 * system call beneath them fails.
 */
#include "platform/process.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace platform {

std::string ExecutablePath() {
    std::string path(4096, '\0');
    // readlink writes no terminating NUL, so the string is cut to the n bytes it returned; failure
    // gives an empty path.
    ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return {};
    path.resize(static_cast<std::size_t>(n));
    return path;
}

std::vector<std::string> ProcessArguments() {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    std::size_t start = 0;
    // Arguments are NUL-terminated, so "ls\0-l\0" yields "ls" and "-l"; the last NUL starts no
    // empty argument, because start then equals the size.
    while (start < all.size()) {
        std::size_t end = all.find('\0', start);
        if (end == std::string::npos) end = all.size();
        args.emplace_back(all, start, end - start);
        start = end + 1;
    }
    return args;
}

std::vector<std::string> ProcessEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
    return env;
}

std::uint32_t ProcessId() { return static_cast<std::uint32_t>(getpid()); }

std::uint32_t ThreadId() { return static_cast<std::uint32_t>(syscall(SYS_gettid)); }

std::string CurrentDirectory() {
    std::string dir(4096, '\0');
    if (!getcwd(dir.data(), dir.size())) return {};
    // getcwd ends the name with a NUL inside the 4096-byte buffer; cutting there drops the unused
    // rest.
    dir.resize(dir.find('\0'));
    return dir;
}

bool SetCurrentDirectory(const std::string& path) { return chdir(path.c_str()) == 0; }

std::string SystemName() {
    utsname u{};
    if (uname(&u) != 0) return "<unknown>";
    return std::string(u.sysname) + " " + u.release;
}

std::string LocaleLanguage() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (!value || !*value) continue;
        std::string lang(value);
        // The first non-empty variable decides: "de_DE.UTF-8" gives "de", and a value with none of
        // these marks, such as "C", comes back whole.
        std::size_t end = lang.find_first_of("_.@");
        return lang.substr(0, end);
    }
    return {};
}

void DebugOutput(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

void SleepMilliseconds(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

std::int64_t NowMilliseconds() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

bool FileSizeAndTime(const std::string& path, std::int64_t& size, std::int64_t& mtime) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) return false;
    size = st.st_size;
    mtime = st.st_mtime;
    return true;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace platform
