// A session without a window: the program on a real pseudo-terminal, its output on the host's
// screen, sizes, pastes, replies, the capture log, printer jobs and ending the process group.

#include "host/term/session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "testing/scratch_folder.h"

using namespace halvoterm;
using namespace std::chrono_literals;

namespace {

// Runs real programs through a Session and checks what reaches the screen, the history, the
// capture log, the printer jobs and the process group. Run builds TERMSETTINGS with the module at
// PLAVAN_MODULE_PATH, 100 rows of scroll-back, an emulation number (3 by default) and an options
// string, then starts the program. The tests drive the session only by polling: WaitFor pumps in
// 10 ms turns until the screen text holds a string, and WaitEnd pumps until Ended or 20 s pass.
// Tests whose program still waits for input finish with Child().Hangup so that no program outlives
// the test.
class SessionTest : public ScratchDirTest {
protected:
    std::unique_ptr<Session> Run(std::vector<std::string> command, int emulation = 3,
                                 std::string options = {}) {
        TERMSETTINGS s;
        s.module = PLAVAN_MODULE_PATH;
        s.emulation = emulation;
        s.options = std::move(options);
        s.command = std::move(command);
        s.scrollBackRows = 100;
        auto session = std::make_unique<Session>(s);
        // These are EXPECT and not ASSERT because gtest's ASSERT macros cannot be used in a
        // function that returns a value; a failure is recorded, the session is still returned, and
        // Error() says why.
        EXPECT_TRUE(session->HasInstance()) << session->Error();
        EXPECT_TRUE(session->StartProgram()) << session->Error();
        return session;
    }
    // Pumps until the screen holds the text or the time is up.
    static bool WaitFor(Session& s, const std::string& text, std::chrono::milliseconds limit = 5000ms) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            // Each Pump gets a deadline 10 ms ahead, so a turn ends even when the program writes
            // nothing, and the screen is checked after every turn.
            s.Pump(std::chrono::steady_clock::now() + 10ms);
            if (s.ScreenText().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(2ms);
        }
        return false;
    }
    static void WaitEnd(Session& s) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        // Stops at Ended or after 20 s without failing; callers check Ended themselves.
        while (!s.Ended() && std::chrono::steady_clock::now() < end) {
            s.Pump(std::chrono::steady_clock::now() + 10ms);
            std::this_thread::sleep_for(1ms);
        }
    }
};

TEST_F(SessionTest, OutputReachesTheScreenAndTheHistory) {
    // The first line is "red" in bold red (SGR 1;31), then a reset and " plain"; 40 numbered lines
    // and UTF-8 bytes for é and € follow, and the options "[3]{utf8}*" make emulation 3 decode
    // them.
    auto s =
        Run({"sh", "-c",
             "printf '\\033[1;31mred\\033[m plain\\r\\n'; seq 1 40; printf 'caf\\303\\251 \\342\\202\\254'"},
            3, "[3]{utf8}*");
    ASSERT_TRUE(WaitFor(*s, "caf\u00e9 \u20ac")) << s->ScreenText();
    WaitEnd(*s);
    EXPECT_TRUE(s->Ended());
    const vekhost::ScreenBuffer& screen = s->Screen();
    // The last text has no newline, so "café €" stays on row 23 of 24 and "40" sits on row 22.
    EXPECT_EQ(screen.Row(22), "40");
    // "red" and the first rows scrolled into the history, with their renditions.
    ASSERT_GE(s->History().Size(), 18);
    const vekhost::CELL* first = s->History().Cells(0);
    EXPECT_EQ(first[0].ch, 'r');
    EXPECT_EQ(first[0].fg, 1);
    // Bold is expected as bit 1 of attr, and red as foreground 1.
    EXPECT_TRUE(first[0].attr & (1 << 1));
    // Column 4 is the 'p' of "plain", after "red " and the SGR reset, so it has no attribute.
    EXPECT_EQ(first[4].ch, 'p');
    EXPECT_EQ(first[4].attr, 0);
}

TEST_F(SessionTest, SizeReachesTheProgram) {
    // stty size prints "rows columns", so Resize(100, 30), which takes columns first, shows up as
    // "30 100".
    auto s = Run({"sh", "-c", "stty size; read x; stty size; read x"});
    ASSERT_TRUE(WaitFor(*s, "24 80")) << s->ScreenText();
    s->Resize(100, 30);
    s->Send("\r");
    ASSERT_TRUE(WaitFor(*s, "30 100")) << s->ScreenText();
    // The emulation's own size change (132 columns) goes to the program too.
    s->Host().Feed("\x1b[?3h");
    s->SyncTerminalSize();
    EXPECT_EQ(s->Screen().Columns(), 132);
    // The second Send ends the shell's last read, so the program ends and WaitEnd returns.
    s->Send("\r");
    WaitEnd(*s);
    s->Child().Hangup();
}

TEST_F(SessionTest, NothingInheritedButTheTerminal) {
    auto s = Run({"sh", "-c", "ls /proc/self/fd | tr '\\n' ' '; echo; ps -o pgid= -o sid= -p $$"});
    ASSERT_TRUE(WaitFor(*s, "0 1 2 ")) << s->ScreenText();
    WaitEnd(*s);
    const std::string row = s->Screen().Row(0);
    // The listing's own descriptor (ls's folder) is the only one beyond 0-2.
    EXPECT_LE(row.size(), std::string("0 1 2 3 ").size()) << row;
}

TEST_F(SessionTest, PastesBracketedOnlyWhenAsked) {
    // With raw mode and no echo, pasted bytes reach od unchanged. The first head reads the 4 bytes
    // of the plain paste; after the program turns on mode 2004, the second head reads 14 bytes: 6
    // for ESC [ 2 0 0 ~, then x and y, then 6 for ESC [ 2 0 1 ~.
    auto s = Run({"sh", "-c",
                  "stty raw -echo; printf 'ready\\r\\n'; head -c 4 | od -An -c; printf '\\033[?2004h'; "
                  "head -c 14 | od -An -c; read x"});
    ASSERT_TRUE(WaitFor(*s, "ready"));
    // The newlines are expected to arrive as CR, and there are no brackets because the program has
    // not asked for them yet.
    s->Paste(u"a\nb\n");
    ASSERT_TRUE(WaitFor(*s, "a  \\r   b  \\r")) << s->ScreenText();
    ASSERT_TRUE(WaitFor(*s, "\\r", 200ms));
    const auto end = std::chrono::steady_clock::now() + 2s;
    // Pumps until the session has seen the program's CSI ? 2004 h, so the next paste is sent
    // bracketed.
    while (!s->BracketedPaste() && std::chrono::steady_clock::now() < end)
        s->Pump(std::chrono::steady_clock::now() + 10ms);
    ASSERT_TRUE(s->BracketedPaste());
    s->Paste(u"x\x1by");  // the ESC inside is dropped
    ASSERT_TRUE(WaitFor(*s, "033   [   2   0   0   ~   x   y 033   [   2   0   1   ~")) << s->ScreenText();
    s->Child().Hangup();
}

TEST_F(SessionTest, RepliesGoToTheProgram) {
    // ESC [ c asks the terminal for its attributes; the emulation's reply must come back on the
    // program's input, where head shows its first 3 bytes.
    auto s = Run({"sh", "-c", "stty raw -echo; printf '\\033[c'; head -c 3 | od -An -c; read x"});
    ASSERT_TRUE(WaitFor(*s, "033   [   ?")) << s->ScreenText();
    s->Child().Hangup();
}

TEST_F(SessionTest, CaptureLogAndPrinterJobs) {
    // The program waits on read, so the capture log is in place before any output is written.
    auto s =
        Run({"sh", "-c", "read x; printf 'logged\\r\\n\\033[5iprinted\\r\\n\\033[4iafter\\r\\n'; read x"});
    ASSERT_TRUE(s->SetCaptureLog(Path("capture.log")));
    s->Send("\r");
    ASSERT_TRUE(WaitFor(*s, "after")) << s->ScreenText();
    // An empty path ends the log, so the file is complete before it is read.
    ASSERT_TRUE(s->SetCaptureLog(""));
    const std::string log = Slurp(Path("capture.log"));
    EXPECT_NE(log.find("logged"), std::string::npos) << log;
    // The text between ESC [ 5 i and ESC [ 4 i forms one finished job and must not appear on the
    // screen.
    const std::vector<FINISHEDJOB> jobs = s->TakeFinishedJobs();
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_NE(jobs[0].text.find("printed"), std::string::npos) << jobs[0].text;
    EXPECT_EQ(s->ScreenText().find("printed"), std::string::npos) << "printed text is not shown";
    // The user's own job: opened and ended from the menu.
    EXPECT_TRUE(s->StartPrinterJob());
    EXPECT_TRUE(s->PrinterJobOpen());
    s->EndPrinterJob();
    EXPECT_FALSE(s->PrinterJobOpen());
    EXPECT_EQ(s->TakeFinishedJobs().size(), 1u);
    // A log in a folder that does not exist is refused.
    EXPECT_FALSE(s->SetCaptureLog(Path("no/such/folder/log")));
    s->Child().Hangup();
}

TEST_F(SessionTest, HangupEndsTheWholeGroupAlsoWhenSighupIsIgnored) {
    // The shell ignores SIGHUP, the background sleep inherits that, and $! prints the sleeper's
    // pid after "started".
    auto s = Run({"sh", "-c", "trap '' HUP; sleep 100 & trap '' HUP; echo started $!; wait"});
    ASSERT_TRUE(WaitFor(*s, "started"));
    const std::string row = s->Screen().Row(0);
    const pid_t sleeper = std::stoi(row.substr(row.find(' ') + 1));
    const auto begin = std::chrono::steady_clock::now();
    // The grace period is 300 ms; Hangup must end the group within 3 s even though SIGHUP alone
    // ends none of its members.
    s->Child().Hangup(300ms);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
    EXPECT_TRUE(s->Child().Ended());
    // The background member of the group is gone too (or a zombie of init's, never running).
    std::this_thread::sleep_for(50ms);
    // kill with signal 0 fails once the process is gone; a zombie shows state Z right after the
    // ")" in its stat line.
    EXPECT_TRUE(kill(sleeper, 0) != 0 ||
                Slurp("/proc/" + std::to_string(sleeper) + "/stat").find(") Z") != std::string::npos);
}

TEST_F(SessionTest, MembersOutlivingTheLeaderGetTheHangupFirst) {
    // The leader ends at once; its background member ends itself on SIGHUP within the grace.
    auto s = Run({"sh", "-c",
                  "sh -c 'trap \"echo hup > " + Path("hup.txt") +
                      "; exit\" HUP; echo started; while :; do sleep 0.05; done' & sleep 0.5"});
    ASSERT_TRUE(WaitFor(*s, "started"));
    // Waits at most 300 × 10 ms for the leader to end.
    for (int i = 0; i < 300 && !s->Child().Ended(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(s->Child().Ended());
    const auto begin = std::chrono::steady_clock::now();
    s->Child().Hangup(2000ms);
    // The member ends as soon as it gets SIGHUP, so Hangup returns long before the 2000 ms grace
    // is over.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1500ms) << "no need to wait out the grace period";
    EXPECT_EQ(Slurp(Path("hup.txt")), "hup\n");
}

TEST_F(SessionTest, ProgramThatCannotRunOrEndsAtOnce) {
    auto missing = Run({"/no/such/program"});
    // The session reports a program that cannot run on the screen, with exit status 127.
    ASSERT_TRUE(WaitFor(*missing, "cannot run /no/such/program")) << missing->ScreenText();
    WaitEnd(*missing);
    EXPECT_TRUE(missing->Ended());
    // The child's own end can come after the session's Ended, so this waits up to 5 s more.
    for (int i = 0; i < 500 && !missing->Child().Ended(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(WEXITSTATUS(missing->Child().ExitStatus()), 127);
    auto quick = Run({"true"});
    WaitEnd(*quick);
    EXPECT_TRUE(quick->Ended());
}

TEST_F(SessionTest, RandomBytesLeaveTheScreenSound) {
    // After 3 MB of random bytes, ESC c resets the terminal, the SGR is reset, G0 and G1 are set
    // to ASCII and SI selects G0, so "done" must be shown as plain text whatever state the random
    // bytes left behind.
    auto s =
        Run({"sh", "-c", "head -c 3000000 /dev/urandom; printf '\\033c\\033[0m\\033(B\\033)B\\017done'"});
    WaitEnd(*s);
    ASSERT_TRUE(s->Ended());
    // No drawing request may have fallen outside the screen.
    EXPECT_EQ(s->Host().Screen().OffScreenRequests(), 0);
    EXPECT_NE(s->ScreenText().find("done"), std::string::npos) << s->ScreenText();
}

TEST_F(SessionTest, InputForAProgramThatReadsNothingNeverBlocks) {
    // exec sleep never reads, so everything sent has to wait in the session.
    auto s = Run({"sh", "-c", "stty raw -echo; echo waiting; exec sleep 100"});
    ASSERT_TRUE(WaitFor(*s, "waiting"));
    const auto begin = std::chrono::steady_clock::now();
    const std::string block(1 << 20, 'x');
    for (int i = 0; i < 20; ++i) s->Send(block);
    // 20 sends of 1 MiB must return within 1 s in total, so Send queues the bytes and does not
    // block.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
    EXPECT_TRUE(s->HasPendingOutput());
    EXPECT_GT(s->DroppedOutput(), 0u) << "beyond the limit input is dropped, not kept without end";
    s->Child().Hangup(100ms);
    // Once the program is gone, FlushOutput throws away whatever input was still waiting.
    s->FlushOutput();
    EXPECT_FALSE(s->HasPendingOutput()) << "nothing waits for a program that is gone";
}

TEST(SessionModule, MissingModuleIsReported) {
    // The module path does not exist, so no instance is made and Error() says "cannot load".
    TERMSETTINGS s;
    s.module = "/no/such/module";
    Session session(s);
    EXPECT_FALSE(session.HasInstance());
    EXPECT_NE(session.Error().find("cannot load"), std::string::npos);
}

}  // namespace
