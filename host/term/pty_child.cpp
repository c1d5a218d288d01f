#include "host/term/pty_child.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

extern char** environ;

namespace halvoterm {

namespace {

// Every descriptor above stderr, also those a library opened without close-on-exec.
void CloseInheritedDescriptors() {
#ifdef SYS_close_range
    if (syscall(SYS_close_range, 3U, ~0U, 0U) == 0) return;
#endif
    const long limit = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (limit > 0 ? limit : 65536); ++fd) close(static_cast<int>(fd));
}

void ResetSignals() {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int s = 1; s < NSIG; ++s) sigaction(s, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

// Whether a process of the group still runs. Zombies do not count: who reaps them once their
// parent is gone is not ours to wait for.
bool GroupRuns(pid_t group) {
    if (kill(-group, 0) != 0) return false;
    DIR* proc = opendir("/proc");
    if (!proc) return true;
    bool runs = false;
    while (const dirent* entry = readdir(proc)) {
        if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
        const std::string path = std::string("/proc/") + entry->d_name + "/stat";
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char stat[512];
        const ssize_t n = read(fd, stat, sizeof stat - 1);
        close(fd);
        if (n <= 0) continue;
        stat[n] = '\0';
        // "pid (name) state ppid pgrp ...": the name may hold anything, so read after the last ')'.
        const char* after = std::strrchr(stat, ')');
        char state = 0;
        int parent = 0, pgrp = 0;
        if (after && std::sscanf(after + 1, " %c %d %d", &state, &parent, &pgrp) == 3 && pgrp == group &&
            state != 'Z' && state != 'X') {
            runs = true;
            break;
        }
    }
    closedir(proc);
    return runs;
}

}  // namespace

PtyChild::~PtyChild() {
    Hangup();
}

bool PtyChild::Start(const std::vector<std::string>& command, int columns, int rows,
                     const std::vector<std::string>& environment, std::string* error) {
    const auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + ": " + std::strerror(errno);
        if (master_ >= 0) close(master_);
        master_ = -1;
        return false;
    };
    if (command.empty()) {
        errno = EINVAL;
        return fail("no command");
    }
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return fail("posix_openpt");
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("grantpt");
    char name[128];
    if (ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
    Resize(columns, rows);

    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<char*> argv;
    for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('=') + 1);
        bool replaced = false;
        for (const std::string& mine : environment) replaced |= mine.compare(0, key.size(), key) == 0;
        if (!replaced) envText.push_back(entry);
    }
    envText.insert(envText.end(), environment.begin(), environment.end());
    std::vector<char*> envp;
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) return fail("fork");
    if (pid == 0) {
        // The child: a session of its own with the terminal as its controlling terminal.
        setsid();
        const int slave = open(name, O_RDWR);
        if (slave < 0) _exit(127);
        ioctl(slave, TIOCSCTTY, 0);
        dup2(slave, 0);
        dup2(slave, 1);
        dup2(slave, 2);
        CloseInheritedDescriptors();
        ResetSignals();
        execvpe(argv[0], argv.data(), envp.data());
        const char* why = std::strerror(errno);
        (void)!write(2, "halvoterm: cannot run ", 22);
        (void)!write(2, argv[0], std::strlen(argv[0]));
        (void)!write(2, ": ", 2);
        (void)!write(2, why, std::strlen(why));
        (void)!write(2, "\r\n", 2);
        _exit(127);
    }
    pid_ = pid;
    reaped_ = false;
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    return true;
}

long PtyChild::Read(char* buffer, std::size_t size) {
    if (master_ < 0) return -1;
    for (;;) {
        const ssize_t n = read(master_, buffer, size);
        if (n > 0) return n;
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return 0;
        return -1;  // EIO: the last holder of the terminal's other side is gone
    }
}

long PtyChild::WriteSome(const char* bytes, std::size_t count) {
    if (master_ < 0) return -1;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = write(master_, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            break;
        } else {
            return done > 0 ? static_cast<long>(done) : -1;
        }
    }
    return static_cast<long>(done);
}

void PtyChild::Resize(int columns, int rows, int pixelWidth, int pixelHeight) {
    if (master_ < 0) return;
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_xpixel = static_cast<unsigned short>(pixelWidth);
    size.ws_ypixel = static_cast<unsigned short>(pixelHeight);
    ioctl(master_, TIOCSWINSZ, &size);  // the kernel sends SIGWINCH to the foreground group
}

bool PtyChild::Ended() {
    if (pid_ < 0) return true;
    if (reaped_) return true;
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_ || (r < 0 && errno == ECHILD)) {
        reaped_ = true;
        status_ = r == pid_ ? status : -1;
    }
    return reaped_;
}

void PtyChild::Hangup(std::chrono::milliseconds grace) {
    if (pid_ > 0) {
        kill(-pid_, SIGHUP);
        kill(-pid_, SIGCONT);  // a stopped group must run to see the hangup
        // The grace period is the whole group's: members may outlive the leader.
        const auto deadline = std::chrono::steady_clock::now() + grace;
        while ((!Ended() || GroupRuns(pid_)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Members of the group that outlive their leader, or a leader that ignores SIGHUP.
        kill(-pid_, SIGKILL);
        while (!Ended()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pid_ = -1;
    }
    if (master_ >= 0) close(master_);
    master_ = -1;
}

}  // namespace halvoterm
