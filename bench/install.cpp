// An unattended installation of the product-sized archive (about 200 MB in 11,000 files) by the
// setup program, progress and registration included, beside "bsdtar -xf" of the same archive into
// the same kind of folder. And the wizard thread's message-loop latency while the copy step runs
// on its worker thread, sending progress to a window of that loop.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/product_archive.h"
#include "platform/winsys/winsys.h"
#include "setup/engine/copy_step.h"
#include "setup/engine/install_state.h"

namespace {

using Clock = std::chrono::steady_clock;

// A sandbox with setup, its English library, a description and the archive as "setup.fil".
std::string Sandbox() {
    const std::string archive = Archive();  // made first: making it clears the work folder
    // Removing the folder first lets the copy_file calls below succeed, since they fail when the
    // target already exists.
    const fs::path dir = WorkDir() / "install";
    fs::remove_all(dir);
    fs::create_directories(dir / "program");
    fs::create_directories(dir / "home");
    fs::copy_file(SETUP_PROGRAM, dir / "program" / "setup");
    fs::copy_file(SETUP_ENGLISH, dir / "program" / "setupenglish.so");
    // A link instead of a copy, so the 200 MB archive is not duplicated for every sandbox.
    fs::create_symlink(archive, dir / "program" / "setup.fil");
    std::ofstream(dir / "program" / "setup.cfg")
        << "AppName=Bench\r\nAppVersion=1.0\r\nIniKey=Bench\r\nStartmenuName=Bench\r\nInstallPath=Bench\r\n";
    // TargetFolder points at dir/out, which BM_SetupUnattended empties before each timed install.
    std::ofstream(dir / "response.cfg")
        << "AcceptLicence=1\r\nTargetFolder=" << (dir / "out").string() << "\r\n";
    return dir.string();
}

void BM_SetupUnattended(benchmark::State& state) {
    const std::string dir = Sandbox();
    // These assignments prefix the command, so they apply only to the setup process. The single
    // quotes keep each sandbox path one word even if it holds spaces.
    const std::string env = "HOME='" + dir + "/home' XDG_DATA_HOME='" + dir +
                            "/home/.local/share' XDG_CONFIG_HOME='" + dir +
                            "/home/.config' HALVO_REGISTRY='" + dir + "/registry' TEMP='" + dir +
                            "/home' HALVO_DISPLAY=null HALVO_NO_SHELL=1 ";
    for (auto _ : state) {
        state.PauseTiming();
        // The output and registry folders are cleared with the timer stopped, so every install
        // starts from an empty target and none sees the last one's registration.
        fs::remove_all(dir + "/out");
        fs::remove_all(dir + "/registry");
        state.ResumeTiming();
        // The shell's exit status comes back through Sh, and the setup's output is discarded so
        // printing does not weigh on the time.
        if (Sh(env + "'" + dir + "/program/setup' -response '" + dir + "/response.cfg' >/dev/null 2>&1") != 0)
            state.SkipWithError("setup failed");
    }
    fs::remove_all(dir);
}

void BM_BsdtarSameArchive(benchmark::State& state) {
    const std::string out = (WorkDir() / "install-bsdtar").string();
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(out);
        fs::create_directories(out);
        state.ResumeTiming();
        // -C extracts into the emptied folder, the same kind of target the setup writes to.
        if (Sh("bsdtar -xf '" + Archive() + "' -C '" + out + "'") != 0) state.SkipWithError("bsdtar failed");
    }
    fs::remove_all(out);
}

// ---- message-loop latency during the copy

constexpr UINT kPing = WM_USER + 300;
// PingProc fills this on the thread that runs the message loop. It is cleared per iteration and
// copied into the benchmark's own list afterwards.
std::vector<double> latencies;

// lParam carries the send time as a steady_clock tick count, so each entry is the delay from
// PostMessage to dispatch. For example, a ping posted at tick t and handled 0.4 ms later records
// 0.4.
LRESULT PingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == kPing) {
        const auto sent = Clock::time_point(Clock::duration(static_cast<Clock::rep>(lParam)));
        latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        return 0;
    }
    return DefWindowProc(hwnd, msg, wParam, lParam);
}

// The copy step's UI callbacks are routed to the progress control, and AskRetry answers no to any
// retry question.
class WindowUi : public setup::CopyUi {
public:
    explicit WindowUi(HWND progress) : progress_(progress) {}
    void Status(const std::string& text) override { SetWindowText(progress_, text.c_str()); }
    void Progress(int percent) override {
        SendMessage(progress_, PBM_SETPOS, static_cast<WPARAM>(percent), 0);
    }
    bool AskRetry(const std::string&) override { return false; }

private:
    HWND progress_;
};

void BM_MessageLoopLatencyDuringCopy(benchmark::State& state) {
    WNDCLASS wc;
    wc.lpfnWndProc = PingProc;
    wc.lpszClassName = "HalvoBenchPing";
    RegisterClass(&wc);
    const std::string archive = Archive();
    const fs::path dir = WorkDir() / "latency";
    std::vector<double> all;
    for (auto _ : state) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::create_symlink(archive, dir / "setup.fil");
        const fs::path previous = fs::current_path();
        // The copy step runs with dir as the working directory, beside the linked setup.fil; the
        // previous directory is restored after the loop.
        fs::current_path(dir);
        // Both windows belong to this thread, the one whose loop is measured.
        HWND window =
            CreateWindowEx(0, "HalvoBenchPing", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        HWND progress =
            CreateWindowEx(0, PROGRESS_CLASS, "", WS_CHILD, 0, 0, 100, 10, window, nullptr, nullptr, nullptr);
        latencies.clear();
        // The copier sets this flag when the copy step returns, which stops both the pinger and
        // the loop below.
        std::atomic<bool> done{false};
        setup::InstallState install;
        install.description["AppName"] = STRING("Bench");
        install.targetFolder = (dir / "out").string();
        std::thread copier([&] {
            WindowUi ui(progress);
            setup::RunCopyStep(install, ui, nullptr, nullptr);
            done = true;
            // WM_NULL wakes a GetMessage that may be waiting with no ping queued, so the loop sees
            // done and ends.
            PostMessage(window, WM_NULL, 0, 0);
        });
        std::thread pinger([&] {
            while (!done) {
                // A ping goes out about every 2 ms while the copy runs, each stamped with the
                // current tick count.
                PostMessage(window, kPing, 0, static_cast<LPARAM>(Clock::now().time_since_epoch().count()));
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
        MSG msg;
        while (!done) {
            // GetMessage returns 0 for WM_QUIT and -1 on error; either one ends the loop early.
            if (GetMessage(&msg, nullptr, 0, 0) <= 0) break;
            DispatchMessage(&msg);
        }
        copier.join();
        pinger.join();
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
        DestroyWindow(window);
        fs::current_path(previous);
        all.insert(all.end(), latencies.begin(), latencies.end());
    }
    fs::remove_all(dir);
    // Sorting gives the percentiles by index. With 1000 pings, p50 is all[500], p99 is all[990],
    // and max is the last entry.
    std::sort(all.begin(), all.end());
    if (!all.empty()) {
        state.counters["pings"] = static_cast<double>(all.size());
        state.counters["p50_ms"] = all[all.size() / 2];
        state.counters["p99_ms"] = all[all.size() * 99 / 100];
        state.counters["max_ms"] = all.back();
    }
}

}  // namespace

// Real time is used because the work runs in a child process, whose CPU time this process's timer
// would not include.
BENCHMARK(BM_SetupUnattended)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BsdtarSameArchive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
// A single iteration means one full copy step, and its ping latencies make up all the counters.
BENCHMARK(BM_MessageLoopLatencyDuringCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
