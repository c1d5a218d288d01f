/*
 * Exercises the OSYS system layer inside the sandbox fixture: special folder paths built from the
 * environment and the registry, unique ids kept across calls and processes, the autostart value,
 * error texts, starting and waiting for threads, shutdown gated on CAP_SYS_BOOT, and the scroll
 * lock lamp. OsysHelper.Run is also the second process used by OsSandboxTest::RunHelper. When
 * HALVO_TEST_OSYS is set, it carries out one order, writes the output to descriptor 3 and exits.
 * Many tests count assertion reports with halvo::AssertCounter, so they check both a return value
 * and the condition text reported last.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "drop_capability.h"
#include "os_sandbox.h"
#include "platform/privileges.h"
#include "platform/program.h"
#include "vostel/os/assert.h"
#include "vostel/os/filename.h"
#include "vostel/os/osys.h"
#include "vostel/os/registry.h"

namespace {

// Maps a null STRING to "<null>", so null results compare like any other std::string.
std::string Text(const STRING& s) {
    return s.IsNull() ? "<null>" : s.CStr();
}

void Reply(const std::string& text) {
    // The whole reply goes out in one write. A short or failed write ends the process with status
    // 3 instead of 0, so the parent never takes a cut list for a full one.
    if (write(3, text.data(), text.size()) != static_cast<ssize_t>(text.size())) _exit(3);
}

// The second process of the tests below (see OsSandboxTest::RunHelper).
TEST(OsysHelper, Run) {
    // Without the order in the environment the test is skipped, so an ordinary run of the suite
    // does nothing here.
    const char* order = std::getenv("HALVO_TEST_OSYS");
    if (!order) GTEST_SKIP() << "runs only as a helper process";
    const std::string text(order);
    std::ostringstream out;
    // Prints four placeholder expansions, then sets the 27 names %NAME7% to %NAME33%. It reports
    // only the result code of the last set, followed by the expansions of the last two names.
    if (text == "shelltable") {
        for (const char* path : {"%APPDATA%/a", "%USERPROFILE%/b", "%USERDESKTOP%/c", "%USERPICTURES%/d"})
            out << path << "=" << FILENAME(path).CStr() << "\n";
        // The vector is static, so the strings passed by pointer to ShellStringSet live until the
        // process exits.
        static std::vector<std::string> names;
        for (int i = 7; i <= 33; ++i) names.push_back("%NAME" + std::to_string(i) + "%");
        int rc = 0;
        for (int i = 7; i <= 33; ++i) {
            const std::string value = "/n" + std::to_string(i) + "/";
            // i - 7 maps 7..33 onto indexes 0..26. rc is overwritten on each pass, so "set33" is
            // the result for %NAME33% alone.
            rc = FILENAME::ShellStringSet(names[static_cast<std::size_t>(i - 7)].c_str(), value.c_str(), 0);
        }
        out << "set33=" << rc << "\n";
        for (const char* path : {"%NAME32%/x", "%NAME33%/x"})
            out << path << "=" << FILENAME(path).CStr() << "\n";
    } else if (text.rfind("ids", 0) == 0) {
        // The order has the form "ids32:40" or "ids64:40". The count starts at offset 6, after the
        // five-letter kind and the colon, so n = 40.
        const int n = std::atoi(text.c_str() + 6);
        for (int i = 0; i < n; ++i) {
            // Only a kind starting with "ids64" draws 64-bit ids; any other "ids" order draws
            // 32-bit ones.
            out << (text.compare(0, 5, "ids64") == 0 ? OSYS::GetUniqueId64() : OSYS::GetUniqueId()) << "\n";
        }
    }
    Reply(out.str());
    _exit(0);
}

class OsysSystemTest : public OsSandboxTest {};

TEST_F(OsysSystemTest, SpecialFoldersAreSeededFromTheEnvironment) {
    // As root, folder 2 and the common folders 10 to 13 resolve to system-wide paths, as the table
    // below expects.
    const bool root = geteuid() == 0;
    const std::string h = home_;
    const std::string data = h + "/.local/share";
    std::filesystem::create_directories(h + "/.config");
    // The desktop comes from user-dirs.dirs with $HOME expanded (folder 8). The pictures folder
    // comes straight from XDG_PICTURES_DIR (folder 7).
    Put(h + "/.config/user-dirs.dirs", "# written by the desktop\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    Set("XDG_PICTURES_DIR", h + "/Bilder");

    struct Case {
        int folder;
        std::string path;
    };
    const Case cases[] = {
        {0, data + "/halvo/Start Menu/Programs/"},
        {1, h + "/.config/autostart/"},
        {2, root ? "/opt/" : h + "/.local/opt/"},
        {5, h + "/.config/"},
        {6, h + "/Documents/"},
        {7, h + "/Bilder/"},
        {8, h + "/Schreibtisch/"},
        {9, data + "/halvo/SendTo/"},
        {10, root ? "/usr/local/share/halvo/Start Menu/Programs/" : data + "/halvo/Start Menu/Programs/"},
        {11, root ? "/etc/xdg/autostart/" : h + "/.config/autostart/"},
        {12, root ? "/usr/local/share/halvo/Documents/" : h + "/Documents/"},
        {13, root ? "/var/lib/" : data + "/"},
    };
    // Every expected path ends in a slash. The folder number is printed on a failure.
    for (const auto& c : cases) EXPECT_EQ(Text(OSYS::GetWin32SystemPath(c.folder)), c.path) << c.folder;
    // Resolving the folders also creates the start menu folder on disk.
    EXPECT_TRUE(std::filesystem::is_directory(data + "/halvo/Start Menu/Programs"));

    // A value the user changed stays, with the environment expanded in it.
    {
        // Writes "Personal" as the user would. The inner scope ends the REGISTRY object before
        // folder 6 is read again.
        REGISTRY reg(HKEY_CURRENT_USER,
                     "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", nullptr,
                     REGISTRY_WRITE);
        ASSERT_EQ(reg.Write("Personal", "%HOME%/Papers"), 1);
    }
    // The stored value wins over the default: "%HOME%/Papers" comes back as h + "/Papers/", with
    // the environment expanded and a slash appended.
    EXPECT_EQ(Text(OSYS::GetWin32SystemPath(6)), h + "/Papers/");

    halvo::AssertCounter reports;
    // Folder 3 is not in the table. It gives a null path and exactly one report, with the
    // condition "FALSE".
    EXPECT_TRUE(OSYS::GetWin32SystemPath(3).IsNull());
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "FALSE");

    // A registry that can be neither read nor seeded: a null path, reported silently.
    Put(Path("not-a-folder"), "x");
    // A plain file where the registry should live can be neither read nor created. The report is
    // silent and names the folder in its info.
    Set("HALVO_REGISTRY", Path("not-a-folder"));
    EXPECT_TRUE(OSYS::GetWin32SystemPath(5).IsNull());
    EXPECT_EQ(reports.Count(), 2);
    EXPECT_EQ(reports.Last().condition, "rc==ERROR_SUCCESS");
    EXPECT_EQ(reports.Last().info, "GetWin32SystemPath 5");
    EXPECT_EQ(reports.Last().silent, 1);
}

TEST_F(OsysSystemTest, UniqueIdsIncreaseAndAreKeptInTheRegistry) {
    const unsigned long a = OSYS::GetUniqueId();
    const unsigned long b = OSYS::GetUniqueId();
    const unsigned long c = OSYS::GetUniqueId();
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    // b must equal a + 1 only when the first id equals the current time in seconds. Otherwise
    // strict growth is all that is required.
    if (OSYS::GetLTime() == a) {
        EXPECT_EQ(b, a + 1);  // same second: consecutive
    }
    REGISTRY reg(HKEY_LOCAL_MACHINE, "Software\\Halvo", nullptr, REGISTRY_READ);
    // The last id handed out is stored as UniqueIdLast under HKEY_LOCAL_MACHINE Software\Halvo.
    EXPECT_EQ(reg.ReadDword("UniqueIdLast"), c);

    const unsigned long long x = OSYS::GetUniqueId64();
    const unsigned long long y = OSYS::GetUniqueId64();
    EXPECT_LT(x, y);
    // Shifted right by 16 bits, a 64-bit id is never above the current time in seconds.
    EXPECT_LE(x >> 16, static_cast<unsigned long long>(OSYS::GetLTime()));
}

TEST_F(OsysSystemTest, UniqueIdsStayUniqueAcrossProcesses) {
    for (const char* kind : {"ids32", "ids64"}) {
        std::string out[2];
        // Two helper processes draw 40 ids each at the same time. Each thread writes only its own
        // slot of out.
        std::thread first([&] { RunHelper(std::string(kind) + ":40", out[0]); });
        std::thread second([&] { RunHelper(std::string(kind) + ":40", out[1]); });
        first.join();
        second.join();
        std::set<unsigned long long> seen;
        int total = 0;
        for (const auto& o : out) {
            std::istringstream in(o);
            // previous restarts at 0 for each helper, so growth is checked within one process.
            // Distinctness across both processes comes from the set below.
            unsigned long long id, previous = 0;
            while (in >> id) {
                EXPECT_GT(id, previous) << kind;
                previous = id;
                seen.insert(id);
                ++total;
            }
        }
        EXPECT_EQ(total, 80) << kind;
        EXPECT_EQ(seen.size(), 80u) << kind;
    }
}

TEST_F(OsysSystemTest, AutoRunWritesTheRunValue) {
    const std::string quoted = "\"" + Text(OSYS::GetExeFileName()) + "\"";
    struct Case {
        const char* name;
        const char* command;
        std::string stored;
    };
    // "<SELF>", "<ownfile>", the pointer value 1 and the program's own path all store the quoted
    // executable path. Any other command is stored exactly as given.
    const Case cases[] = {{"self", "<SELF>", quoted},
                          {"own", "<ownfile>", quoted},
                          {"one", reinterpret_cast<const char*>(1), quoted},
                          {"exe", nullptr, quoted},
                          {"other", "/usr/bin/prog -x", "/usr/bin/prog -x"}};
    const std::string exe = Text(OSYS::GetExeFileName());
    for (const auto& c : cases) {
        // A null command in the table stands for the executable's path, because a real nullptr
        // removes the value, as shown below.
        ASSERT_EQ(OSYS::AutoRun(c.name, c.command ? c.command : exe.c_str()), 1) << c.name;
        REGISTRY run(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", nullptr,
                     REGISTRY_READ);
        EXPECT_EQ(Text(STRING(run.Read(c.name))), c.stored) << c.name;
    }
    // nullptr deletes "other", after which reading it gives a null STRING.
    EXPECT_EQ(OSYS::AutoRun("other", nullptr), 1);
    REGISTRY run(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", nullptr,
                 REGISTRY_READ);
    EXPECT_TRUE(run.Read("other").IsNull());
}

TEST(OsysSystem, ErrorTextsAndSystemType) {
    EXPECT_EQ(Text(OSYS::GetLastErrorString(ENOENT)), "No such file or directory");
    errno = EACCES;
    // With this value cast to unsigned long, the text follows the current errno, here EACCES. An
    // unknown code such as 999999 gives "<no error>".
    EXPECT_EQ(Text(OSYS::GetLastErrorString(static_cast<unsigned long>(-4711L))), "Permission denied");
    EXPECT_EQ(Text(OSYS::GetLastErrorString(999999)), "<no error>");
    errno = ENOSPC;
    EXPECT_EQ(OSYS::GetLastError(), static_cast<unsigned long>(ENOSPC));
    EXPECT_EQ(OSYS::GetOSType(), 5);
    EXPECT_TRUE(OSYS::ComputerName().NotEmpty());
}

// Written by the started threads and read by the test, hence atomics.
std::atomic<unsigned long> gSeen{0};
std::atomic<bool> gRelease{false};

void Record(unsigned long p) {
    gSeen = p;
}
int Blocked(unsigned long p) {
    while (!gRelease) OSYS::Sleep(1);
    gSeen = p;
    return 0;
}
int TakeBlock(unsigned long p) {
    // The parameter is the address of a THREADPARAM3 block. The thread checks the marker, stores A
    // + B and releases the block with std::free, so it owns the block once started.
    auto* block = reinterpret_cast<THREADPARAM3*>(p);
    const bool ok = block->Marker == kThreadParamMarker;
    gSeen = ok ? block->A + block->B : 0;
    std::free(block);
    return 0;
}

TEST(OsysThreads, StartWaitAndParameterBlock) {
    void* t = OSYS::CreateThread(Record, 42);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(OSYS::WaitThread(t, 0), 1);
    EXPECT_EQ(gSeen, 42ul);

    gRelease = false;
    void* blocked = OSYS::CreateThread2(Blocked, 7);
    EXPECT_EQ(OSYS::WaitThread(blocked, 30), 0);  // still running: the handle stays
    gRelease = true;
    EXPECT_EQ(OSYS::WaitThread(blocked, 5000), 1);
    EXPECT_EQ(gSeen, 7ul);

    // A pointer-sized value passes through the block whole.
    const unsigned long big = 0x123456789ul;
    // TakeBlock receives A = 0x123456789 and B = 1, so gSeen = big + 1 shows the value was not cut
    // to 32 bits.
    void* three = OSYS::CreateThread3(TakeBlock, big, 1);
    EXPECT_EQ(OSYS::WaitThread(three, -1), 1);
    EXPECT_EQ(gSeen, big + 1);

    halvo::AssertCounter reports;
    // A null handle returns 0 and reports "hThread!=NULL".
    EXPECT_EQ(OSYS::WaitThread(nullptr, 0), 0);
    EXPECT_EQ(reports.Last().condition, "hThread!=NULL");
}

std::atomic<int> gShutdownCalls{0};
std::atomic<int> gShutdownReboot{-1};
// Installed through SetShutdownRequest. It counts calls and records whether a reboot was asked
// for.
int RecordShutdown(bool reboot) {
    ++gShutdownCalls;
    gShutdownReboot = reboot ? 1 : 0;
    return 1;
}

TEST(OsysSystem, ShutdownOnlyWithThePrivilege) {
    const auto previous = platform::SetShutdownRequest(RecordShutdown);
    gShutdownCalls = 0;
    // Capabilities are per thread on Linux, so dropping CAP_SYS_BOOT on this joined thread leaves
    // the main thread's set as it was.
    std::thread([] {
        ASSERT_TRUE(DropPermitted(CAP_SYS_BOOT));
        halvo::AssertCounter reports;
        // Without the capability, SystemShutdown makes one report with the condition "ok" and
        // never calls the request.
        OSYS::SystemShutdown(1);
        EXPECT_EQ(reports.Count(), 1);
        EXPECT_EQ(reports.Last().condition, "ok");
    }).join();
    EXPECT_EQ(gShutdownCalls, 0);

    // With the capability permitted, argument 0 makes one call with reboot false.
    if (platform::CapabilityPermitted(CAP_SYS_BOOT)) {
        std::thread([] { OSYS::SystemShutdown(0); }).join();
        EXPECT_EQ(gShutdownCalls, 1);
        EXPECT_EQ(gShutdownReboot, 0);
    }
    // Restores the previous request, so later tests see the platform's own.
    platform::SetShutdownRequest(previous);
}

TEST_F(OsysSystemTest, ScrollLockLampFollowsTheMode) {
    const std::string led = Path("leds/input3::scrolllock");
    std::filesystem::create_directories(led);
    Put(led + "/brightness", "0\n");
    // Points the platform at a sandbox folder holding one scroll lock lamp with a brightness file.
    platform::SetLedsFolder(Path("leds"));

    OSYS::ControlScrollLockLed(0);
    EXPECT_EQ(Slurp(led + "/brightness"), "0\n");  // already off: left alone
    OSYS::ControlScrollLockLed(1);
    // The written value has no newline, so the comparison tells a rewrite apart from the untouched
    // "0\n".
    EXPECT_EQ(Slurp(led + "/brightness"), "1");
    OSYS::ControlScrollLockLed(2);
    EXPECT_EQ(Slurp(led + "/brightness"), "0");
    {
        halvo::AssertCounter reports;
        OSYS::ControlScrollLockLed(3);
        // Mode 3 is unknown: it reports "FALSE" and leaves the lamp as it was.
        EXPECT_EQ(reports.Last().condition, "FALSE");
    }
    EXPECT_EQ(Slurp(led + "/brightness"), "0");

    platform::SetLedsFolder(Path("none"));
    OSYS::ControlScrollLockLed(2);  // no lamp: nothing to do
    // Cleared at the end so the sandbox path is not used after this test.
    platform::SetLedsFolder("");
}

}  // namespace
