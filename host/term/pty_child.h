// The program a terminal window runs: a child on a pseudo-terminal, the leader of its own session
// and process group, with nothing of ours open but the terminal. Ended as a whole group: SIGHUP
// first, SIGKILL for whatever is still there after a grace period.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace halvoterm {

class PtyChild {
public:
    PtyChild() = default;
    ~PtyChild();  // Hangup()
    PtyChild(const PtyChild&) = delete;
    PtyChild& operator=(const PtyChild&) = delete;

    // Starts command (a path or a name on PATH) with the terminal size and extra environment
    // ("NAME=value"). False with *error set when no terminal or no child could be had; a program
    // that cannot be run makes the child print why and exit with 127.
    bool Start(const std::vector<std::string>& command, int columns, int rows,
               const std::vector<std::string>& environment, std::string* error);

    int MasterFd() const { return master_; }  // non-blocking, close-on-exec; -1 when not started
    pid_t Pid() const { return pid_; }

    // What the program wrote: >0 bytes, 0 nothing now, -1 the terminal is gone (the program ended).
    long Read(char* buffer, std::size_t size);
    // Writes what the terminal takes now without waiting: the count written, -1 when it is gone.
    long WriteSome(const char* bytes, std::size_t count);
    void Resize(int columns, int rows, int pixelWidth = 0, int pixelHeight = 0);

    // True once the child has ended (reaped); its exit status then in ExitStatus().
    bool Ended();
    int ExitStatus() const { return status_; }

    // SIGHUP to the child's process group, SIGKILL to it after the grace period if the child has
    // not ended by then; closes the terminal. Returns at once when there is no child.
    void Hangup(std::chrono::milliseconds grace = std::chrono::milliseconds(2000));

private:
    int master_ = -1;
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
};

}  // namespace halvoterm
