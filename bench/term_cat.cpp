// halvoterm against xterm and tmux, all on one Xvfb server started here: the time for `cat` of a
// 50 MB file of coloured, scrolling text (timed inside the terminal by the shell around cat, the
// same script in each), and the time from a key pressed (XTest) to the changed pixels of the
// echoed character (the window's pixels polled with XGetImage), median of many keys.

#include <benchmark/benchmark.h>

#ifdef HALVOTERM_PATH

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/xvfb_server.h"

// Passed to posix_spawnp so that children inherit the process environment, including the DISPLAY,
// HOME and locale set by SETUP.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// argv[0] is looked up on PATH. The argv pointers point into args, which must outlive the call.
// Returns -1 when the spawn fails.
pid_t Spawn(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// Sends SIGTERM and polls up to 300 times at 10 ms, about 3 s, for the child to exit. It then
// sends SIGKILL and waits without a limit.
void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 300 && waitpid(pid, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(10ms);
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// The X server, the data file and the timing script, made once for every benchmark.
struct SETUP {
    // A non-empty error makes every benchmark skip with this text.
    std::string error;
    fs::path folder;
    std::string data, script;
    std::unique_ptr<testing_support::XvfbServer> xvfb;
    Display* display = nullptr;

    SETUP() {
        // The folder is per process id, so concurrent runs do not share files.
        folder = fs::temp_directory_path() / ("halvoterm_bench_" + std::to_string(getpid()));
        fs::create_directories(folder);
        // Points the terminals' home and config at the private folder, and sets a C locale for
        // every child spawned later.
        setenv("HOME", folder.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        setenv("LANG", "C", 1);
        setenv("LC_ALL", "C", 1);
        xvfb = std::make_unique<testing_support::XvfbServer>("1600x1000x24");
        // An empty display name means the server did not start. The constructor stops here,
        // leaving error set.
        if (xvfb->Display().empty()) {
            error = "Xvfb could not be started (./run deps installs it)";
            return;
        }
        setenv("DISPLAY", xvfb->Display().c_str(), 1);
        display = XOpenDisplay(nullptr);
        // A failed open only records the error; the data file and script are still made.
        if (!display) error = "cannot open the X display";

        // 50 MB of lines shorter than the screen is wide, each scrolling the screen, with a colour
        // change every few words.
        data = (folder / "coloured.txt").string();
        std::ofstream out(data, std::ios::binary);
        const char* words[] = {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel"};
        std::string line;
        // Lines are written until at least 50,000,000 bytes are out, so the last line may pass
        // that total.
        for (long long total = 0, n = 0; total < 50LL * 1000 * 1000; ++n) {
            // For example, n = 10 gives the bold number 10 in colour 2. It is followed by the
            // words from index 2 onward (charlie, delta, …), each in its own colour (10 + w) % 8.
            line = "\x1b[1;3" + std::to_string(n % 8) + "m" + std::to_string(n) + "\x1b[0m";
            for (int w = 0; w < 8; ++w)
                line += " \x1b[3" + std::to_string((n + w) % 8) + "m" + words[(n + w) % 8] + "\x1b[m";
            line += "\n";
            out << line;
            total += static_cast<long long>(line.size());
        }
        script = (folder / "timed_cat.sh").string();
        // The script sleeps half a second so startup is not timed. It writes the result to a .part
        // file and renames it, so WaitResult never reads a partly written number.
        std::ofstream(script) << "sleep 0.5\ns=$(date +%s%N)\ncat \"$1\"\ne=$(date +%s%N)\n"
                                 "echo $((e - s)) > \"$2.part\"\nmv \"$2.part\" \"$2\"\n";
    }
    // Closes the display before the X server is stopped. Using remove_all with an error_code keeps
    // the destructor from throwing.
    ~SETUP() {
        if (display) XCloseDisplay(display);
        xvfb.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

// The function-local static is built by the first benchmark that calls it and destroyed at exit.
SETUP& Setup() {
    static SETUP setup;
    return setup;
}

// Waits for the script's result: nanoseconds of cat, or -1.
long long WaitResult(const fs::path& result, std::chrono::seconds limit) {
    // Polls every 20 ms. A missing or empty file makes the read fail, so the loop keeps waiting
    // until limit, then returns -1.
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        std::ifstream in(result);
        long long ns = -1;
        if (in >> ns) return ns;
        std::this_thread::sleep_for(20ms);
    }
    return -1;
}

enum class TERMINAL { Halvoterm, Xterm, Tmux };

void Throughput(benchmark::State& state, TERMINAL terminal) {
    SETUP& s = Setup();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    for (auto _ : state) {
        const fs::path result = s.folder / "result";
        // Removes the previous result so a stale number from an earlier run is never read.
        fs::remove(result);
        pid_t pid = -1;
        const std::vector<std::string> timed = {"sh", s.script, s.data, result.string()};
        std::vector<std::string> args;
        switch (terminal) {
            case TERMINAL::Halvoterm:
                args = {HALVOTERM_PATH, "--size", "80x24", "-e"};
                break;
            case TERMINAL::Xterm:
                args = {"xterm", "-geometry", "80x24", "-e"};
                break;
            case TERMINAL::Tmux:
                // Runs tmux on its own server socket with no config file, in a detached 80 × 24
                // session; the timed script is appended as the session's command.
                args = {"tmux", "-L", "halvobench", "-f", "/dev/null", "new-session",
                        "-d",   "-x", "80",         "-y", "24"};
                break;
        }
        args.insert(args.end(), timed.begin(), timed.end());
        pid = Spawn(args);
        const long long ns = WaitResult(result, 600s);
        // The tmux command is reaped with a blocking waitpid, and then kill-server ends the
        // session. The other terminals are stopped with Stop.
        if (terminal == TERMINAL::Tmux) {
            waitpid(pid, nullptr, 0);
            pid = Spawn({"sh", "-c", "tmux -L halvobench kill-server 2>/dev/null"});
            waitpid(pid, nullptr, 0);
        } else {
            Stop(pid);
        }
        // Checked only after cleanup, so a failed run still leaves no terminal running.
        if (ns < 0) {
            state.SkipWithError("no result from the terminal");
            return;
        }
        // The manual time is the shell's own measurement of cat, in seconds, and leaves out
        // terminal startup.
        state.SetIterationTime(static_cast<double>(ns) / 1e9);
    }
    // Bytes are counted as the data file's size once per iteration.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(fs::file_size(s.data)));
}

// The window with the title, searched breadth-first from the root.
Window FindWindow(Display* d, const std::string& title) {
    // Windows are taken from the back of the vector, so children found last are visited first. The
    // first window whose name matches is returned, or 0 if none matches.
    std::vector<Window> queue = {DefaultRootWindow(d)};
    while (!queue.empty()) {
        const Window w = queue.back();
        queue.pop_back();
        char* name = nullptr;
        if (XFetchName(d, w, &name) && name) {
            const bool match = title == name;
            XFree(name);
            if (match) return w;
        }
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(d, w, &root, &parent, &children, &count)) {
            queue.insert(queue.end(), children, children + count);
            if (children) XFree(children);
        }
    }
    return 0;
}

// Copies bytes_per_line × height bytes of the image. It returns an empty vector when XGetImage
// fails, and two empty captures compare equal.
std::vector<unsigned char> Pixels(Display* d, Window w, int width, int height) {
    XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                              AllPlanes, ZPixmap);
    if (!image) return {};
    std::vector<unsigned char> bytes(image->data, image->data + image->bytes_per_line * image->height);
    XDestroyImage(image);
    return bytes;
}

void KeystrokeToPixels(benchmark::State& state, TERMINAL terminal) {
    SETUP& s = Setup();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    Display* d = s.display;
    const std::string title = "halvoterm-latency";
    // cat echoes through the terminal's line discipline; the cursor does not blink.
    const std::vector<std::string> program = {"sh", "-c", "printf '\\033[?12l'; exec cat"};
    // The tmux variant is not run here; every other terminal uses xterm.
    std::vector<std::string> args = terminal == TERMINAL::Halvoterm
                                        ? std::vector<std::string>{HALVOTERM_PATH, "--title", title, "-e"}
                                        : std::vector<std::string>{"xterm", "-T", title, "-e"};
    args.insert(args.end(), program.begin(), program.end());
    const pid_t pid = Spawn(args);
    Window w = 0;
    // Tries up to 500 times at 10 ms, about 5 s, for the titled window to appear.
    for (int i = 0; i < 500 && !w; ++i) {
        std::this_thread::sleep_for(10ms);
        w = FindWindow(d, title);
    }
    if (!w) {
        Stop(pid);
        state.SkipWithError("no window");
        return;
    }
    std::this_thread::sleep_for(500ms);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XWindowAttributes a;
    XGetWindowAttributes(d, w, &a);
    const int height = std::min(a.height, 120);  // the first rows, where the echo lands
    // The keys alternate a, b, a, b by k % 2.
    const KeyCode keys[] = {XKeysymToKeycode(d, XK_a), XKeysymToKeycode(d, XK_b)};
    std::vector<double> latencies;
    for (auto _ : state) {
        for (int k = 0; k < 60; ++k) {
            // XSync makes the server finish earlier requests before the "before" snapshot is
            // taken.
            XSync(d, False);
            const std::vector<unsigned char> before = Pixels(d, w, a.width, height);
            const KeyCode key = keys[k % 2];
            const auto start = Clock::now();
            XTestFakeKeyEvent(d, key, True, 0);
            XTestFakeKeyEvent(d, key, False, 0);
            XFlush(d);
            double ms = -1;
            // Busy-polls the pixels for up to one second. A key whose echo never shows in that
            // time is left out of latencies.
            while (Clock::now() - start < 1s) {
                if (Pixels(d, w, a.width, height) != before) {
                    ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
                    break;
                }
            }
            if (ms >= 0) latencies.push_back(ms);
            std::this_thread::sleep_for(30ms);
            // With 60 keys per iteration, only k = 39 sends Return, after the 40th key.
            if (k % 40 == 39) {  // a fresh line before the row fills
                XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Return), True, 0);
                XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Return), False, 0);
                XFlush(d);
                std::this_thread::sleep_for(100ms);
            }
        }
        if (latencies.empty()) {
            state.SkipWithError("no key changed the window's pixels");
            break;
        }
        std::sort(latencies.begin(), latencies.end());
        // Takes the upper middle element: with 60 samples the median is index 30 and p90 is index
        // 54.
        const double median = latencies[latencies.size() / 2];
        // Milliseconds are converted to the seconds that SetIterationTime expects.
        state.SetIterationTime(median / 1000);
        state.counters["median_ms"] = median;
        state.counters["p90_ms"] = latencies[latencies.size() * 9 / 10];
        state.counters["keys"] = static_cast<double>(latencies.size());
    }
    Stop(pid);
}

// Each benchmark runs one iteration and reports the time it measures itself, not wall time.
BENCHMARK_CAPTURE(Throughput, halvoterm, TERMINAL::Halvoterm)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Throughput, xterm, TERMINAL::Xterm)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Throughput, tmux, TERMINAL::Tmux)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeystrokeToPixels, halvoterm, TERMINAL::Halvoterm)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(KeystrokeToPixels, xterm, TERMINAL::Xterm)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

#else

namespace {
// Used when HALVOTERM_PATH is not defined. It registers a single benchmark that skips with the
// reason.
void TerminalNotBuilt(benchmark::State& state) {
    for (auto _ : state) state.SkipWithError("halvoterm is not built (Qt 6 missing)");
}
BENCHMARK(TerminalNotBuilt);
}  // namespace

#endif
