// halvoterm as a user meets it, under a real X server started here (Xvfb) with keys and the mouse
// from xdotool: a shell and a typed command, vttest's cursor and screen tests through the real
// pseudo-terminal, resizing, the scroll-back, selection and (bracketed) paste, closing the window.
// The program writes its screen to a file on SIGUSR1; that is what the tests read.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <thread>

#include "host/term/term_settings.h"
#include "testing/command_output.h"
#include "testing/scratch_folder.h"
#include "testing/xvfb_server.h"

// Spawn reads the inherited environment through this pointer and passes it to the child after the
// test's own entries.
extern char** environ;

using namespace std::chrono_literals;

namespace {

// Searches each colon-separated directory of PATH, or "/usr/bin:/bin" when PATH is unset, for an
// executable of that name. An empty PATH entry yields "/program", which is looked up from the
// root.
bool OnPath(const std::string& program) {
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    for (std::string dir; std::getline(path, dir, ':');)
        if (access((dir + "/" + program).c_str(), X_OK) == 0) return true;
    return false;
}

// Starts the command by posix_spawnp, so argv[0] is looked up on PATH, and returns its pid, or -1
// when spawning fails. Nothing here waits for the child; the caller must reap it.
pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envText(env);
    for (char** e = environ; *e; ++e) envText.emplace_back(*e);  // the first of a name wins
    std::vector<char*> envp;
    // envp points into envText's strings, so envText must not grow after this loop or the pointers
    // may no longer be valid.
    for (std::string& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
}

// A process counts as gone when kill with signal 0 fails, or when its /proc stat shows state Z, a
// zombie not yet reaped. The ") Z" search relies on the state field following the parenthesised
// command name.
bool Gone(pid_t pid) {
    if (kill(pid, 0) != 0) return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    return text.find(") Z") != std::string::npos;
}

// One X server for all the tests.
class XServer {
public:
    // Returns true at once while a server already runs. On failure it fills *why and leaves
    // server_ null. DISPLAY is set for the whole process, so the spawned terminal and every
    // xdotool call reach this server.
    static bool Start(std::string* why) {
        if (server_) return true;
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!OnPath(tool)) {
                *why = std::string(tool) + " is not installed (./run deps installs it)";
                return false;
            }
        server_ = std::make_unique<testing_support::XvfbServer>("1600x1000x24");
        // An empty display name is taken as the sign that Xvfb did not come up.
        if (server_->Display().empty()) {
            server_.reset();
            *why = "Xvfb did not start";
            return false;
        }
        setenv("DISPLAY", server_->Display().c_str(), 1);
        return true;
    }
    static void Stop() { server_.reset(); }

private:
    static inline std::unique_ptr<testing_support::XvfbServer> server_;
};

// The parsed screen file: row texts, grid size, cursor, scroll offset, history length and reverse
// flag, then the view's origin, size and cell size in pixels. The cell sizes default to 1, so
// width / cellWidth stays defined when the view line is missing.
struct DUMP {
    std::vector<std::string> rows;
    int columns = 0, lines = 0, cursorX = 0, cursorY = 0, scroll = 0, history = 0, reverse = 0;
    int x = 0, y = 0, width = 0, height = 0, cellWidth = 1, cellHeight = 1;
    std::string Text() const {
        std::string t;
        for (const std::string& r : rows) t += r + "\n";
        return t;
    }
    // Has matches across rows because Text joins them with newlines. For example, "60\n$" finds 60
    // ending one row and $ starting the next. HasRow instead needs a whole row to be equal.
    bool Has(const std::string& text) const { return Text().find(text) != std::string::npos; }
    bool HasRow(const std::string& text) const {
        return std::find(rows.begin(), rows.end(), text) != rows.end();
    }
};

class Halvoterm : public ScratchDirTest {
protected:
    // The X server is started once per suite. A failure is kept in started_ and why_, so every
    // test skips with the reason instead of failing.
    static void SetUpTestSuite() { started_ = XServer::Start(&why_); }
    static void TearDownTestSuite() { XServer::Stop(); }

    void SetUp() override {
        if (!started_) GTEST_SKIP() << "no X server for the window tests: " << why_;
        ScratchDirTest::SetUp();
    }
    // A terminal still running gets SIGTERM and is reaped; Exited sets pid_ to -1, which skips
    // this. The scratch folder is only torn down when SetUp got far enough to set it up, since a
    // skipped SetUp returns before ScratchDirTest::SetUp.
    void TearDown() override {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        if (started_) ScratchDirTest::TearDown();
    }

    // The title is unique per test, so the window search finds only this terminal. Options go
    // before -e and the command after it. HOME and XDG_CONFIG_HOME point into the scratch folder,
    // so settings are read and saved there, and LANG/LC_ALL=C fix the locale.
    void Start(std::vector<std::string> command, std::vector<std::string> options = {}) {
        title_ =
            std::string("halvoterm-test-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::vector<std::string> args = {HALVOTERM_PATH, "--title", title_, "--dump-file",
                                         Path("screen.txt")};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("-e");
        args.insert(args.end(), command.begin(), command.end());
        pid_ = Spawn(args, {"HOME=" + dir_.string(), "XDG_CONFIG_HOME=" + Path("config"), "LANG=C",
                            "LC_ALL=C", "PS1=$ ", "ENV=", "ASAN_OPTIONS=detect_leaks=0", "TERM_TEST=1"});
        ASSERT_GT(pid_, 0);
        // Polls xdotool every 20 ms, for up to 300 tries (about 6 s), for a window whose name is
        // exactly the title. The first id found is kept and focused with --sync, so typed keys
        // reach it.
        for (int i = 0; i < 300 && window_.empty(); ++i) {
            std::this_thread::sleep_for(20ms);
            std::istringstream found(
                testing_support::CommandOutput("xdotool search --name '^" + title_ + "$' 2>/dev/null"));
            std::getline(found, window_);
        }
        ASSERT_FALSE(window_.empty()) << "no window";
        Xdo("windowfocus --sync " + window_);
    }
    void Xdo(const std::string& args) { testing_support::CommandOutput("xdotool " + args + " 2>/dev/null"); }
    // The text is wrapped in single quotes for the shell, so it must not itself contain a single
    // quote.
    void Type(const std::string& text) { Xdo("type --delay 2 '" + text + "'"); }
    void Key(const std::string& keys) { Xdo("key " + keys); }

    // Asks the running terminal for its screen by SIGUSR1 and waits up to about 3 s for the file.
    // It parses four parts: a size/cursor line, one line per screen row, a scroll/history/reverse
    // line, then a view/cell line. If no file appears, the DUMP keeps its defaults and has no
    // rows.
    DUMP Screen() {
        const std::string path = Path("screen.txt");
        // Removing the old dump first means only a dump written after this signal can satisfy the
        // wait below.
        std::filesystem::remove(path);
        kill(pid_, SIGUSR1);
        for (int i = 0; i < 300 && !std::filesystem::exists(path); ++i) std::this_thread::sleep_for(10ms);
        DUMP d;
        std::ifstream in(path);
        std::string line;
        std::getline(in, line);
        std::sscanf(line.c_str(), "size %d %d cursor %d %d", &d.columns, &d.lines, &d.cursorX, &d.cursorY);
        // At most d.lines rows are read; a short file leaves fewer rows.
        for (int r = 0; r < d.lines && std::getline(in, line); ++r) d.rows.push_back(line);
        std::getline(in, line);
        std::sscanf(line.c_str(), "scroll %d history %d reverse %d", &d.scroll, &d.history, &d.reverse);
        std::getline(in, line);
        std::sscanf(line.c_str(), "view %d %d %d %d cell %d %d", &d.x, &d.y, &d.width, &d.height,
                    &d.cellWidth, &d.cellHeight);
        return d;
    }
    // The screen once it satisfies the check, or the last one read after the time is up.
    DUMP WaitFor(const std::function<bool(const DUMP&)>& ok, std::chrono::milliseconds limit = 8000ms) {
        // At least one screen is always read, even with a zero limit, because the check follows
        // the do body.
        const auto end = std::chrono::steady_clock::now() + limit;
        DUMP d;
        do {
            d = Screen();
            if (ok(d)) break;
            std::this_thread::sleep_for(30ms);
        } while (std::chrono::steady_clock::now() < end);
        return d;
    }
    DUMP WaitFor(const std::string& text) {
        return WaitFor([&](const DUMP& d) { return d.Has(text); });
    }
    // Polls waitpid without blocking every 10 ms. Once the terminal is reaped, pid_ becomes -1, so
    // TearDown does not signal a pid the system may have handed out again.
    bool Exited(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    // Static so that what SetUpTestSuite records is seen by every test of the suite.
    static inline bool started_ = false;
    static inline std::string why_;
    pid_t pid_ = -1;
    std::string title_, window_;
};

// The prompt is "$ " from PS1 in Start's environment, so WaitFor("$") waits for the shell. seq 1
// 60 writes more lines than the screen shows, and at least 30 must land in the history.
TEST_F(Halvoterm, TypedCommandScrollBackAndClosing) {
    Start({"sh"});
    WaitFor("$");
    Type("echo $((6*7)) answer");
    Key("Return");
    DUMP d = WaitFor("42 answer");
    EXPECT_TRUE(d.Has("$ echo $((6*7)) answer\n42 answer\n$")) << d.Text();
    Type("seq 1 60");
    Key("Return");
    d = WaitFor("60\n$");
    ASSERT_GE(d.history, 30) << "rows scrolled into the history";

    // The wheel and Shift+PageUp go back in the history; a key comes back to the live screen.
    Xdo("mousemove " + std::to_string(d.x + 20) + " " + std::to_string(d.y + 20) + " click 4");
    // X button 4 is the wheel turned up. The view scrolls back by some amount, which is only
    // required to be positive.
    d = WaitFor([](const DUMP& s) { return s.scroll > 0; }, 3000ms);
    EXPECT_GT(d.scroll, 0);
    Key("shift+Prior");
    const int wheel = d.scroll;
    d = WaitFor([&](const DUMP& s) { return s.scroll > wheel; }, 3000ms);
    // Shift+PageUp must add exactly 23 rows to the offset the wheel left.
    EXPECT_EQ(d.scroll, wheel + 23);
    // A typed key must bring the view back to the live screen, offset 0.
    Type("x");
    d = WaitFor([](const DUMP& s) { return s.scroll == 0; }, 3000ms);
    EXPECT_EQ(d.scroll, 0);
}

// The options page as real widgets: Ctrl+Shift+O opens it, Tab reaches the first check box after
// the national list, Space checks it, Enter presses OK; the settings file keeps the new string.
TEST_F(Halvoterm, OptionsPageChangesTheSavedOptions) {
    // Starts with "[3]{nrc:K}*" and expects "{del}" before the final '*' once the check box is
    // ticked. The settings file is reread every 20 ms for up to about 6 s, since the terminal's
    // own process writes it.
    Start({"sh"}, {"--options", "[3]{nrc:K}*"});
    WaitFor("$");
    Key("ctrl+shift+o");
    std::string page;
    // The options page is found by its exact window name, polled the same way as the main window.
    for (int i = 0; i < 300 && page.empty(); ++i) {
        std::this_thread::sleep_for(20ms);
        std::istringstream found(
            testing_support::CommandOutput("xdotool search --name '^Options$' 2>/dev/null"));
        std::getline(found, page);
    }
    ASSERT_FALSE(page.empty()) << "no options page";
    Xdo("windowfocus --sync " + page);
    Key("Tab");
    Key("space");
    Key("Return");
    std::string saved;
    for (int i = 0; i < 300 && saved != "[3]{nrc:K}{del}*"; ++i) {
        std::this_thread::sleep_for(20ms);
        saved = halvoterm::UserSettings(Path("config") + "/halvoterm/settings").Options(3);
    }
    EXPECT_EQ(saved, "[3]{nrc:K}{del}*");
}

// Ignored signals stay ignored in children, so the background sleep ignores SIGHUP as well. Only
// ending the whole group ends it, and that must happen within 6 s of Ctrl+Shift+Q.
TEST_F(Halvoterm, ClosingEndsTheProgramsGroupAlsoWhatIgnoresSighup) {
    Start({"sh", "-c", "trap '' HUP; sleep 1000 & echo sleeper $!; wait"});
    const DUMP d = WaitFor("sleeper ");
    const std::string text = d.Text();
    // The pid is the number after "sleeper ", which is 8 characters long; atoi stops at the first
    // non-digit.
    const pid_t sleeper = std::atoi(text.c_str() + text.find("sleeper ") + 8);
    ASSERT_GT(sleeper, 0) << text;
    const auto begin = std::chrono::steady_clock::now();
    Key("ctrl+shift+q");
    EXPECT_TRUE(Exited(10s)) << "the window did not close";
    // The sleeper is not this process's child, so Gone is polled instead of waitpid.
    for (int i = 0; i < 300 && !Gone(sleeper); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(Gone(sleeper)) << "a member of the program's group outlived the window";
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 6s) << "SIGKILL follows after the grace period";
}

// exec makes cat the program itself, writing random bytes without end. Each screen request must
// come back within 2 s, and quitting must still close the window.
TEST_F(Halvoterm, EndlessRandomOutputLeavesTheWindowResponsive) {
    // With the printer on line: random data opens print jobs all the time.
    std::filesystem::create_directories(Path("prints"));
    Start({"sh", "-c", "exec cat /dev/urandom"}, {"--print-folder", Path("prints")});
    std::this_thread::sleep_for(300ms);
    // Each screen request goes through the window's event loop: answered while the flood goes on.
    for (int i = 0; i < 3; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        const DUMP d = Screen();
        EXPECT_GT(d.columns, 0);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 2s);
    }
    // Focus is set again with --sync, so the quit key reaches the terminal window.
    Xdo("windowfocus --sync " + window_);
    Key("ctrl+shift+q");
    EXPECT_TRUE(Exited(10s)) << "the window did not close during the flood";
    // At least one file must appear in the print folder.
    EXPECT_FALSE(std::filesystem::is_empty(Path("prints"))) << "jobs were printed";
}

// vttest's menus 1 (cursor movements) and 2 (screen features), screen by screen.
TEST_F(Halvoterm, VttestCursorMovementsAndScreenFeatures) {
    // Each step presses Return, waits for its check, then asserts it, so a mismatch reports the
    // step's label and the screen. width80 is the view width at 80 columns; the 132-column steps
    // are compared against it.
    if (!OnPath("vttest")) GTEST_SKIP() << "vttest is not installed (./run deps installs it)";
    Start({"vttest"});
    DUMP d = WaitFor("Enter choice number");
    const int width80 = d.width;
    // A row past the end of the dump reads as "", so checks on a short dump fail instead of
    // indexing out of range.
    const auto row = [](const DUMP& s, int r) {
        return r < static_cast<int>(s.rows.size()) ? s.rows[static_cast<std::size_t>(r)] : "";
    };
    const auto stars = [](int n) { return std::string(static_cast<std::size_t>(n), '*'); };
    struct STEP {
        const char* label;
        std::function<bool(const DUMP&)> ok;
    };
    // The returned checks hold row and stars by reference, so they must not outlive this test
    // body. At 80 columns, row 1 must be "*", 78 '+' and "*".
    const auto border = [&](int columns) {
        return [&, columns](const DUMP& s) {
            return s.columns == columns && row(s, 0) == stars(columns) && row(s, 23) == stars(columns) &&
                   row(s, 1) == "*" + std::string(static_cast<std::size_t>(columns - 2), '+') + "*" &&
                   row(s, 12).find("E middle  there should be a frame of E's") != std::string::npos;
        };
    };
    // Both ends of rows 2 and 5 carry a letter with columns-2 spaces between; for example, at 80
    // columns there are 78 spaces.
    const auto autowrap = [&](int columns) {
        return [&, columns](const DUMP& s) {
            const std::string gap(static_cast<std::size_t>(columns - 2), ' ');
            return s.columns == columns && row(s, 2) == "M" + gap + "m" && row(s, 3) == "N" &&
                   row(s, 4) == "n" && row(s, 5) == "O" + gap + "o" && row(s, 19) == "z";
        };
    };
    // Row 0 is one column short of the full width and row 1 is empty. Rows 2 and 19 carry the mode
    // sentence, and reverse must match: 1 on the light screens, 0 on the dark ones.
    const auto mode = [&](int columns, const char* background, int reverse) {
        return [&, columns, background, reverse](const DUMP& s) {
            const std::string line = std::to_string(columns) + " column mode, " + background + " background.";
            return s.columns == columns && s.reverse == reverse &&
                   row(s, 0).size() == static_cast<std::size_t>(columns - 1) && row(s, 1).empty() &&
                   row(s, 2) == "  This is " + line &&
                   row(s, 19).rfind("                   This is " + line, 0) == 0;
        };
    };
    // One check per Return press, in the order vttest's menu 1 shows its screens; the last is the
    // menu again at 80 columns.
    const STEP menu1[] = {
        {"border at 80 columns", border(80)},
        {"border at 132 columns", border(132)},
        {"autowrap at 80", autowrap(80)},
        {"autowrap at 132", autowrap(132)},
        {"controls inside sequences",
         [&](const DUMP& s) {
             for (int r = 3; r <= 6; ++r)
                 if (row(s, r) != "A B C D E F G H I") return false;
             return true;
         }},
        {"leading zeros", [&](const DUMP& s) { return row(s, 3) == "This is a correct sentence"; }},
        {"back at the menu", [&](const DUMP& s) { return s.Has("Enter choice number") && s.columns == 80; }},
    };
    Type("1");
    for (const STEP& step : menu1) {
        Key("Return");
        d = WaitFor(step.ok);
        ASSERT_TRUE(step.ok(d)) << step.label << "\n" << d.Text();
        // At 132 columns the view must exceed 1.5 times its 80-column width; for example, 640 px
        // at 80 columns needs more than 960.
        if (d.columns == 132) {
            EXPECT_GT(d.width, width80 * 3 / 2) << "the window follows 132 columns";
        }
    }
    const std::string line(10, ' ');
    // One check per Return press through menu 2, ending back at the menu.
    const STEP menu2[] = {
        {"wrap around",
         [&](const DUMP& s) {
             return row(s, 0) == stars(80) && row(s, 2) == stars(80) && row(s, 3).empty();
         }},
        {"tab stops",
         [&](const DUMP& s) {
             return row(s, 0) == row(s, 1) && row(s, 0).rfind("      *     *     *", 0) == 0;
         }},
        {"132 columns, light", mode(132, "light", 1)},
        {"80 columns, light", mode(80, "light", 1)},
        {"132 columns, dark", mode(132, "dark", 0)},
        {"80 columns, dark", mode(80, "dark", 0)},
        {"soft scroll in a region",
         [&](const DUMP& s) { return row(s, 12) == "Soft scroll down region [12..13] size 2 Line 29"; }},
        {"soft scroll of the screen",
         [&](const DUMP& s) {
             return row(s, 1) == "Soft scroll down region [1..24] size 24 Line 29" &&
                    row(s, 23) == "Soft scroll down region [1..24] size 24 Line 7";
         }},
        {"jump scroll in a region",
         [&](const DUMP& s) { return row(s, 12) == "Jump scroll down region [12..13] size 2 Line 29"; }},
        {"jump scroll of the screen",
         [&](const DUMP& s) { return row(s, 23) == "Jump scroll down region [1..24] size 24 Line 7"; }},
        {"origin mode, bottom",
         [&](const DUMP& s) {
             return row(s, 22) ==
                        "This line should be the one above the bottom of the screen. Push <RETURN>" &&
                    row(s, 23) == "Origin mode test. This line should be at the bottom of the screen.";
         }},
        {"origin mode, top",
         [&](const DUMP& s) {
             return row(s, 0) == "This line should be at the top of the screen. Push <RETURN>" &&
                    row(s, 23) == "Origin mode test. This line should be at the bottom of the screen.";
         }},
        {"renditions, dark",
         [&](const DUMP& s) {
             return s.Has("bold underline blink negative") && s.Has("Dark background.") && s.reverse == 0;
         }},
        {"renditions, light", [&](const DUMP& s) { return s.Has("Light background.") && s.reverse == 1; }},
        {"save and restore cursor with line drawing",
         [&](const DUMP& s) {
             for (int r = 0; r < 4; ++r)
                 if (row(s, r) != "AAAAA") return false;
             return s.Has("stars:     **********  **********") &&
                    s.Has("line:      \u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500\u2500  ") &&
                    s.Has("diamonds:  \u2666\u2666\u2666\u2666\u2666\u2666\u2666\u2666\u2666\u2666");
         }},
        {"back at the menu", [&](const DUMP& s) { return s.Has("Enter choice number"); }},
    };
    Type("2");
    for (const STEP& step : menu2) {
        Key("Return");
        d = WaitFor(step.ok);
        ASSERT_TRUE(step.ok(d)) << step.label << " (reverse " << d.reverse << ")\n" << d.Text();
    }
}

// The check accepts a view slightly below the requested 1000 by 500. The grid is the view divided
// by the cell size; for example, 1000 by 444 px with 8 by 16 cells gives 125 columns and 27 rows.
TEST_F(Halvoterm, ResizingReachesTheProgramBothWays) {
    Start({"sh"});
    WaitFor("$");
    // The window made larger: the grid and the program follow.
    Xdo("windowsize " + window_ + " 1000 500");
    DUMP d = WaitFor([](const DUMP& s) { return s.width >= 990 && s.height >= 440; });
    const int columns = d.width / d.cellWidth, rows = d.height / d.cellHeight;
    EXPECT_EQ(d.columns, columns);
    EXPECT_EQ(d.lines, rows);
    Type("stty size");
    Key("Return");
    // stty size prints rows first, so with the numbers above the row to find is "27 125".
    const std::string answer = std::to_string(rows) + " " + std::to_string(columns);
    d = WaitFor([&](const DUMP& s) { return s.HasRow(answer); });
    EXPECT_TRUE(d.HasRow(answer)) << d.Text();

    // The program asks for a size (CSI 8 t): the window follows, and so does the terminal's size.
    Type(
        "printf \"\\033[8;30;100t\"; i=0; while [ \"$(stty size)\" != \"30 100\" ] && [ $i -lt 50 ]; do "
        "sleep 0.1; i=$((i+1)); done; stty size");
    // The typed line sends CSI 8;30;100 t, then polls stty size every 0.1 s, up to 50 times, until
    // the terminal reports 30 rows by 100 columns.
    Key("Return");
    // A row that is stty's answer, not the typed command.
    d = WaitFor([](const DUMP& s) { return s.HasRow("30 100"); });
    EXPECT_TRUE(d.HasRow("30 100")) << d.Text();
    // The view then holds the new grid exactly, with no spare pixels.
    EXPECT_EQ(d.width, 100 * d.cellWidth);
    EXPECT_EQ(d.height, 30 * d.cellHeight);
}

// Reads exactly 23 bytes: the 6-byte ESC[200~, the 11 bytes of PASTE-ME-42 and the 6-byte
// ESC[201~. Reading only the pasted bytes lets od print the whole paste.
TEST_F(Halvoterm, SelectionPastesBackBracketedWhenAsked) {
    Start({"sh", "-c",
           "echo PASTE-ME-42; stty raw -echo; printf 'ready\\r\\n\\033[?2004h'; head -c 23 | od -An -c; "
           "sleep 100"});
    DUMP d = WaitFor("ready");
    ASSERT_TRUE(d.Has("PASTE-ME-42")) << d.Text();
    // y is the middle of the first row, which holds PASTE-ME-42 since echo ran first. The drag
    // runs from inside the first cell to 2 px inside the 11th, covering all 11 characters.
    const int y = d.y + d.cellHeight / 2;
    // Dragged over the word from its first cell to its last, then pasted with the middle button.
    Xdo("mousemove " + std::to_string(d.x + 2) + " " + std::to_string(y) + " mousedown 1 mousemove " +
        std::to_string(d.x + 6) + " " + std::to_string(y) + " mousemove " +
        std::to_string(d.x + 11 * d.cellWidth - 2) + " " + std::to_string(y) + " mouseup 1");
    // The middle button pastes the selection just made by the drag.
    Xdo("click 2");
    // The tail of the end marker showing means all 23 bytes have arrived.
    d = WaitFor("   0   1   ~");
    EXPECT_TRUE(d.Has("033   [   2   0   0   ~   P   A   S   T   E   -   M   E   -   4")) << d.Text();
    EXPECT_TRUE(d.Has("2 033   [   2")) << d.Text();  // the raw terminal makes no CR of LF
    // od prints 16 bytes per line, so bytes 17 to 23 form its second line. On an 80-column grid
    // without CR, that line starts at column 64. Its first four fields fill the row, and "   0   1
    // ~" wraps onto the next one.
    EXPECT_TRUE(d.Has("\n   0   1   ~")) << d.Text();
}

}  // namespace
