/*
 * Tests MUTEXSEM as a recursive lock across one thread, several threads, several handles of one
 * name, and separate processes, and tests how it routes waits through the wait hook. The
 * cross-process cases start this same executable again with HALVO_TEST_MUTEX set. A static
 * initializer reads that variable before main and plays the holding or trying side. Helper drives
 * that side over a one-byte pipe protocol. MutexSemTest points TEMP at a folder of the test's own,
 * so the lock files of named mutexes land there and are removed afterwards. The closing TempDir
 * test checks the order in which the temporary folder is chosen.
 */
#include "vostel/os/mutexsem.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/lockfile.h"
#include "platform/paths.h"
#include "vostel/os/assert.h"
#include "vostel/os/eventsem.h"

// Declared so the helper's environment can be built from this process's own, since posix_spawn
// takes an explicit environment.
extern char** environ;

namespace {

// The second process of the named-mutex tests is this program again, started with
// HALVO_TEST_MUTEX=<mode>:<name>. It acts before main, so gtest never runs in it.
//   hold: obtains the mutex, writes 'H', then releases it on 'R' (answering 'r') or holds it
//         until killed; try: exits with the result of Obtain(0).
int RunMutexHelper() {
    // Without the variable this is an ordinary test run. The function returns 0, which is only
    // stored.
    const char* order = std::getenv("HALVO_TEST_MUTEX");
    if (!order) return 0;
    const std::string text(order);
    // The order is split at the first colon, so the name may contain colons of its own:
    // "hold:shared-42-3" gives mode "hold" and name "shared-42-3".
    const std::string mode = text.substr(0, text.find(':'));
    const std::string name = text.substr(text.find(':') + 1);
    MUTEXSEM mutex(0, name.c_str());
    // The exit code carries the result of Obtain(0): 1 if the lock was free, 0 if another process
    // holds it.
    if (mode == "try") _exit(mutex.Obtain(0));
    // Codes 90 to 92 mark failures of the helper itself and never equal the 0 or 1 that the parent
    // checks.
    if (!mutex.Obtain(5000)) _exit(90);
    char c = 'H';
    if (write(1, &c, 1) != 1) _exit(91);
    // The read blocks until the parent sends a byte or closes its end. Anything other than 'R'
    // exits without calling Release.
    if (read(0, &c, 1) == 1 && c == 'R') {
        mutex.Release();
        c = 'r';
        if (write(1, &c, 1) != 1) _exit(92);
    }
    // _exit skips static destructors and atexit handlers, so no gtest teardown runs in the helper.
    _exit(0);
}
// Initialising a namespace-scope constant runs the helper during static initialisation, before
// main.
const int helperDone = RunMutexHelper();

class Helper {
public:
    // Spawns /proc/self/exe, this same program, with its stdin and stdout wired to two pipes and
    // the order appended to a copy of the environment. O_CLOEXEC keeps every pipe end out of the
    // child except the two that are dup2'd to descriptors 0 and 1. If pipe2 fails, the object
    // stays unstarted with pid_ -1.
    Helper(const std::string& mode, const std::string& name) {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("HALVO_TEST_MUTEX=" + mode + ":" + name);
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char exe[] = "/proc/self/exe";
        char* argv[] = {exe, nullptr};
        // On a spawn failure pid_ becomes -1, so Started reports false and the destructor neither
        // kills nor waits.
        if (posix_spawn(&pid_, exe, &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        // The parent closes the child's ends, so reading out_ returns 0 once the child is gone
        // instead of blocking for ever.
        close(toChild[0]);
        close(fromChild[1]);
        in_ = toChild[1];
        out_ = fromChild[0];
    }
    // A helper still running is killed and reaped, so no process that holds the lock outlives the
    // test.
    ~Helper() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            Exit();
        }
        close(in_);
        close(out_);
    }
    bool Started() const { return pid_ > 0; }
    // Returns 0 on end of file or error. No expectation accepts 0, so a dead helper fails the
    // check instead of hanging.
    char Read() {
        char c = 0;
        return read(out_, &c, 1) == 1 ? c : 0;
    }
    // A fatal assertion in a void member returns only from Send, not from the calling test.
    void Send(char c) { ASSERT_EQ(write(in_, &c, 1), 1); }
    void Kill() { kill(pid_, SIGKILL); }
    // The exit code, or -1 when killed.
    int Exit() {
        int status = 0;
        // Setting pid_ to -1 marks the child as reaped, so the destructor neither kills it nor
        // waits for it again.
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1;
};

// Lock files go to a temporary folder of the test's own, through TEMP.
class MutexSemTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id in the folder name keeps concurrent runs of this program apart.
        dir_ = std::filesystem::path(::testing::TempDir()) / ("mutexsem_" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        // Records whether TEMP was set at all, so TearDown can tell a variable that was unset from
        // one that was empty.
        const char* old = std::getenv("TEMP");
        oldTemp_ = old ? old : "";
        hadTemp_ = old != nullptr;
        // Set before any Helper spawns, so child processes inherit this TEMP and their named
        // mutexes use the same lock files.
        setenv("TEMP", dir_.c_str(), 1);
    }
    void TearDown() override {
        if (hadTemp_) {
            setenv("TEMP", oldTemp_.c_str(), 1);
        } else {
            unsetenv("TEMP");
        }
        std::filesystem::remove_all(dir_);
    }
    // The process id plus a counter keeps names distinct between tests and between runs, for
    // example "same-1234-1".
    static std::string UniqueName(const char* stem) {
        static std::atomic<int> n{0};
        return std::string(stem) + "-" + std::to_string(getpid()) + "-" + std::to_string(++n);
    }
    // Obtain(0) from a thread of its own, released again at once.
    static int ObtainElsewhere(MUTEXSEM& mutex, int timeoutMs = 0) {
        int got = 0;
        // The caller can't test for itself whether the mutex is free, because a recursive Obtain
        // would succeed. A separate, joined thread gives an outside view with the result ready on
        // return.
        std::thread([&] {
            got = mutex.Obtain(timeoutMs);
            if (got) mutex.Release();
        }).join();
        return got;
    }

    std::filesystem::path dir_;
    std::string oldTemp_;
    bool hadTemp_ = false;
};

// Two obtains by the owner need two releases: after the first release another thread is still
// refused, and only after the second does it get the lock.
TEST_F(MutexSemTest, RecursiveOwnerMustReleaseAsOftenAsItObtained) {
    MUTEXSEM mutex;
    ASSERT_EQ(mutex.Obtain(-1), 1);
    ASSERT_EQ(mutex.Obtain(0), 1);
    EXPECT_EQ(ObtainElsewhere(mutex), 0);
    mutex.Release();
    EXPECT_EQ(ObtainElsewhere(mutex), 0);
    mutex.Release();
    EXPECT_EQ(ObtainElsewhere(mutex), 1);
}

// An initial owner of 1 makes the constructing thread the owner. A release by a non-owner and a
// release beyond the obtain count each raise one assertion report and leave ownership as it was.
TEST_F(MutexSemTest, InitiallyOwnedAndMisusedRelease) {
    halvo::AssertCounter reports;
    MUTEXSEM mutex(1);
    EXPECT_EQ(ObtainElsewhere(mutex), 0);
    std::thread([&] { mutex.Release(); }).join();  // not the owner
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "ok");
    EXPECT_EQ(ObtainElsewhere(mutex), 0);
    mutex.Release();
    mutex.Release();  // one more than obtained
    EXPECT_EQ(reports.Count(), 2);
    EXPECT_EQ(ObtainElsewhere(mutex), 1);
}

// Obtain(0) returns at once without the lock, while Obtain(40) waits at least its full timeout
// before giving up. A long timeout succeeds once the owner releases.
TEST_F(MutexSemTest, TimedObtainGivesUpOrGetsTheLockWhenReleased) {
    MUTEXSEM mutex;
    EVENTSEM held, letGo;
    std::thread owner([&] {
        mutex.Obtain(-1);
        held.Post();
        letGo.Wait(-1);
        mutex.Release();
    });
    held.Wait(-1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(mutex.Obtain(0), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20));
    EXPECT_EQ(mutex.Obtain(40), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(40));
    letGo.Post();
    EXPECT_EQ(mutex.Obtain(10000), 1);
    mutex.Release();
    owner.join();
}

// Four threads take the lock twice per step, 2000 steps each, so 8000 holds only if nesting works
// and no increment is lost.
TEST_F(MutexSemTest, KeepsThreadsOutOfEachOthersWay) {
    MUTEXSEM mutex;
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                // A failed obtain ends the thread, which leaves the total short of 8000 and is
                // caught by the expectation.
                if (!mutex.Obtain(-1)) return;
                mutex.Obtain(-1);
                ++counter;
                mutex.Release();
                mutex.Release();
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(counter, 8000);
}

// Two handles of one name share the owner and the count. This thread obtains through first and
// again through second, and another thread gets the lock only after both releases. The lock file
// must lie in the fixture's TEMP folder.
TEST_F(MutexSemTest, HandlesOfOneNameAreOneMutex) {
    const std::string name = UniqueName("same");
    MUTEXSEM first(0, name.c_str());
    MUTEXSEM second(0, name.c_str());
    ASSERT_EQ(first.Obtain(0), 1);
    EXPECT_EQ(second.Obtain(0), 1);  // same owner: recursive across handles
    second.Release();
    EXPECT_EQ(ObtainElsewhere(second), 0);
    first.Release();
    EXPECT_EQ(ObtainElsewhere(second), 1);
    EXPECT_TRUE(std::filesystem::exists(platform::LockFile::PathFor(name)));
    EXPECT_EQ(platform::LockFile::PathFor(name).rfind(dir_.string() + "/", 0), 0u);

    // A name that the file system can't take as it is still makes a mutex of its own.
    MUTEXSEM odd(1, "Global\\odd/name");
    EXPECT_EQ(ObtainElsewhere(odd), 0);
    odd.Release();
}

TEST_F(MutexSemTest, NamedMutexHeldByAnotherProcess) {
    const std::string name = UniqueName("shared");
    MUTEXSEM mutex(0, name.c_str());
    {
        Helper helper("hold", name);
        ASSERT_TRUE(helper.Started());
        // The helper writes 'H' only after it holds the lock, so reading it orders the checks
        // below after its acquisition.
        ASSERT_EQ(helper.Read(), 'H');
        EXPECT_EQ(mutex.Obtain(0), 0);
        EXPECT_EQ(mutex.Obtain(30), 0);
        // While this thread waits for the other process, the other threads of this one queue.
        std::thread waiter([&] {
            if (mutex.Obtain(10000)) mutex.Release();
        });
        // After 'R' the helper releases and answers 'r'. This thread then competes with the
        // waiter, and its 10-second Obtain succeeds in either order because the waiter releases at
        // once.
        helper.Send('R');
        EXPECT_EQ(helper.Read(), 'r');
        EXPECT_EQ(mutex.Obtain(10000), 1);
        EXPECT_EQ(helper.Exit(), 0);
        mutex.Release();
        waiter.join();
    }
    {
        // The roles swap here: while this process holds the mutex, a try helper exits 0, and after
        // the release a second helper exits 1.
        ASSERT_EQ(mutex.Obtain(0), 1);
        Helper helper("try", name);
        ASSERT_TRUE(helper.Started());
        EXPECT_EQ(helper.Exit(), 0);
        mutex.Release();
        Helper again("try", name);
        EXPECT_EQ(again.Exit(), 1);
    }
}

TEST_F(MutexSemTest, NamedMutexIsFreedWhenItsOwnerProcessDies) {
    const std::string name = UniqueName("orphan");
    // The helper is killed while it holds the lock and never releases it, yet an Obtain that waits
    // still succeeds, so the lock lasts only as long as the holding process.
    Helper helper("hold", name);
    ASSERT_TRUE(helper.Started());
    ASSERT_EQ(helper.Read(), 'H');
    MUTEXSEM mutex(1, name.c_str());  // initial ownership is only granted if nobody holds it
    // Initial ownership was refused, so no thread of this process owns the mutex: neither another
    // thread nor this one can obtain it.
    EXPECT_EQ(ObtainElsewhere(mutex), 0);
    EXPECT_EQ(mutex.Obtain(0), 0);
    helper.Kill();
    EXPECT_EQ(mutex.Obtain(10000), 1);
    mutex.Release();
}

// Without a hook, WinObtain waits plainly. With a hook installed, Obtain goes through it only
// after SetAutoWinObtain(1) and only on this thread, and it waits plainly again after
// SetAutoWinObtain(0). The previous hook is restored at the end.
TEST_F(MutexSemTest, WinObtainWaitsThroughTheHookAndAutoWinObtainRoutesThisThread) {
    static std::atomic<int> hookCalls{0};
    // A stand-in for the message loop: waits in short slices.
    auto hook = +[](const std::function<int(int)>& attempt, int timeoutMs) {
        ++hookCalls;
        for (int waited = 0;; waited += 5) {
            const int rc = attempt(0);
            if (rc != 0 || waited >= timeoutMs) return rc;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    MUTEXSEM mutex;
    EXPECT_EQ(mutex.WinObtain(0), 1);  // no hook yet: a plain wait
    mutex.Release();

    const halvo::WinWaitHook previous = halvo::SetWinWaitHook(hook);
    EXPECT_EQ(mutex.Obtain(0), 1);
    EXPECT_EQ(hookCalls, 0);
    mutex.Release();
    mutex.SetAutoWinObtain(1);
    EXPECT_EQ(mutex.Obtain(0), 1);
    EXPECT_EQ(hookCalls, 1);
    EXPECT_EQ(ObtainElsewhere(mutex, 20), 0);  // other threads wait plainly
    EXPECT_EQ(hookCalls, 1);
    mutex.Release();
    mutex.SetAutoWinObtain(0);
    EXPECT_EQ(mutex.Obtain(0), 1);
    EXPECT_EQ(hookCalls, 1);
    mutex.Release();
    halvo::SetWinWaitHook(previous);
}

}  // namespace

// TEMP wins over TMPDIR, an empty TEMP counts as unset, a trailing slash is dropped, and /tmp is
// the last resort. Both variables are restored afterwards, unset if they were unset before.
TEST(TempDir, TakesTempThenTmpdirThenTmp) {
    struct Case {
        const char* temp;
        const char* tmpdir;
        const char* expected;
    };
    const Case cases[] = {
        {"/a/temp", "/b/tmpdir", "/a/temp"}, {"/a/temp/", nullptr, "/a/temp"}, {"", "/b/tmpdir", "/b/tmpdir"},
        {nullptr, "/b/tmpdir", "/b/tmpdir"}, {nullptr, nullptr, "/tmp"},
    };
    const char* oldTemp = std::getenv("TEMP");
    const char* oldTmpdir = std::getenv("TMPDIR");
    // The values are copied because the pointers from getenv may no longer be valid after setenv.
    const std::string savedTemp = oldTemp ? oldTemp : "", savedTmpdir = oldTmpdir ? oldTmpdir : "";
    auto set = [](const char* var, const char* value) { value ? setenv(var, value, 1) : unsetenv(var); };
    for (const Case& c : cases) {
        set("TEMP", c.temp);
        set("TMPDIR", c.tmpdir);
        EXPECT_EQ(platform::TempDir(), c.expected)
            << (c.temp ? c.temp : "-") << " " << (c.tmpdir ? c.tmpdir : "-");
    }
    set("TEMP", oldTemp ? savedTemp.c_str() : nullptr);
    set("TMPDIR", oldTmpdir ? savedTmpdir.c_str() : nullptr);
}
