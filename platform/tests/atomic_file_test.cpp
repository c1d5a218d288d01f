// WriteFileAtomic: the new content arrives whole, and any failure on the way leaves the old
// file byte for byte and no temporary file behind.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "platform/file.h"
#include "platform/syscalls.h"
#include "testing/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ScratchDirTest {
protected:
    // Counts every entry in the scratch folder; 1 means no temporary file is left beside the
    // target.
    int FilesInDir() const {
        return static_cast<int>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
};

TEST_F(AtomicFileTest, WritesNewAndReplacesOld) {
    const std::string path = Path("a.cfg");
    ASSERT_TRUE(platform::WriteFileAtomic(path.c_str(), "one\ntwo\n", true));
    // With the third argument true, each "\n" is written as "\r\n".
    EXPECT_EQ(Slurp(path), "one\r\ntwo\r\n");
    // Raw bytes with a NUL and 0x1A pass through unchanged when the flag is false.
    const std::string bytes("x\n\r\n\0\x1a", 6);
    ASSERT_TRUE(platform::WriteFileAtomic(path.c_str(), bytes, false));
    EXPECT_EQ(Slurp(path), bytes);
    ASSERT_TRUE(platform::WriteFileAtomic(path.c_str(), "", true));
    EXPECT_EQ(Slurp(path), "");
    EXPECT_EQ(FilesInDir(), 1);
}

TEST_F(AtomicFileTest, KeepsPermissionsAndWritesThroughLinks) {
    const std::string path = Path("secret.cfg");
    Put(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const std::string link = Path("link.cfg");
    fs::create_symlink(path, link);
    // Writing through the link replaces the file it points to. The link stays a link, and the 0600
    // mode survives.
    ASSERT_TRUE(platform::WriteFileAtomic(link.c_str(), "new", false));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Slurp(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// An installer run by root with the user's HOME rewrites the user's files: they stay the user's.
TEST_F(AtomicFileTest, KeepsTheOwnerAndGroupOfTheFileItReplaces) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another account needs root";
    const std::string path = Path("user.cfg");
    Put(path, "old");
    ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    const std::string link = Path("link.cfg");
    fs::create_symlink(path, link);
    // Checked both directly and through a link; the stat is always on the target, whose owner,
    // group and mode must survive.
    for (const std::string& name : {path, link}) {
        ASSERT_TRUE(platform::WriteFileAtomic(name.c_str(), "new", true)) << name;
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4242u) << name;
        EXPECT_EQ(st.st_gid, 4343u) << name;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
    }
}

TEST_F(AtomicFileTest, OnlyARegularFileIsReplaced) {
    const std::string fifo = Path("fifo.cfg");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    errno = 0;
    // A FIFO is refused with EINVAL and left a FIFO; a directory is refused with EISDIR.
    EXPECT_FALSE(platform::WriteFileAtomic(fifo.c_str(), "new", true));
    EXPECT_EQ(errno, EINVAL);
    struct stat st {};
    ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    errno = 0;
    EXPECT_FALSE(platform::WriteFileAtomic(dir_.c_str(), "new", true));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(FilesInDir(), 1);
}

// The process id of a process that has ended.
pid_t DeadProcess() {
    // The child exits at once and is reaped, so its pid belongs to no running process.
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

TEST_F(AtomicFileTest, StaleTemporariesOfWritersNoLongerRunningAreRemoved) {
    const std::string path = Path("set.cfg");
    Put(path, "content");
    const std::string dead = std::to_string(DeadProcess());
    const std::string alive = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());
    const std::set<std::string> stale = {"set.cfg." + dead + "-0.tmp", "set.cfg." + dead + "-123.tmp"};
    const std::set<std::string> running = {"set.cfg." + alive + "-7.tmp", "set.cfg." + parent + "-1.tmp"};
    // Other names are not the writer's, whoever made them.
    const std::set<std::string> others = {"set.cfg." + dead + ".tmp",
                                          "set.cfg." + dead + "-x.tmp",
                                          "set.cfg." + dead + "-1.tmp.bak",
                                          "set.cfg.x" + dead + "-1.tmp",
                                          "set.cfgx." + dead + "-1.tmp",
                                          "other.cfg." + dead + "-1.tmp",
                                          "set.cfg.-1.tmp",
                                          "set.cfg.0-1.tmp",
                                          "set.cfg"};
    for (const auto* names : {&stale, &running, &others})
        for (const std::string& name : *names) Put(Path(name), "x");
    auto present = [&] {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.insert(e.path().filename().string());
        return out;
    };

    // Without the lock, only the temporaries of ended writers are removed.
    platform::RemoveStaleTemporaries(path.c_str(), false);
    std::set<std::string> expected = running;
    expected.insert(others.begin(), others.end());
    EXPECT_EQ(present(), expected);

    // Under a lock that keeps all other writers out, every temporary file is left over.
    platform::RemoveStaleTemporaries(path.c_str(), true);
    EXPECT_EQ(present(), others);
}

// Failures injected at each step; the counters let a call succeed first and fail later.
int writesBeforeFailure = 0;
long PartialThenFull(int fd, const void* buf, std::size_t n) {
    // Each allowed call writes at most 3 bytes, so callers must loop over short writes; after that
    // the call fails with ENOSPC.
    if (writesBeforeFailure-- > 0) return platform::RealSyscalls().write(fd, buf, n > 3 ? 3 : n);
    errno = ENOSPC;
    return -1;
}

TEST_F(AtomicFileTest, AnyFailureLeavesTheOldFileAlone) {
    struct Case {
        const char* step;
        platform::Syscalls table;
        int expectedErrno;
    };
    auto with = [](auto patch) {
        platform::Syscalls t = platform::RealSyscalls();
        patch(t);
        return t;
    };
    // Each case fails one step of the write; afterwards the old content must be intact and no
    // temporary file may remain.
    const Case cases[] = {
        {"disk full at once", with([](platform::Syscalls& t) { t.write = PartialThenFull; }), ENOSPC},
        {"disk full halfway", with([](platform::Syscalls& t) { t.write = PartialThenFull; }), ENOSPC},
        {"fsync", with([](platform::Syscalls& t) { t.fsync = [](int) { return errno = EIO, -1; }; }), EIO},
        {"close", with([](platform::Syscalls& t) {
             t.close = [](int fd) {
                 // The descriptor is really closed before the failure is reported, so the case
                 // leaks nothing.
                 platform::RealSyscalls().close(fd);
                 return errno = EIO, -1;
             };
         }),
         EIO},
        {"rename", with([](platform::Syscalls& t) {
             t.rename = [](const char*, const char*) { return errno = EXDEV, -1; };
         }),
         EXDEV},
        {"create", with([](platform::Syscalls& t) {
             t.open = [](const char*, int, int) { return errno = EACCES, -1; };
         }),
         EACCES},
    };
    const std::string path = Path("order.cfg");
    const std::string old("Name=old\r\nPath=C:\\\\x\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Put(path, old);
        // For "disk full halfway", two short writes take 3 + 3 = 6 of the 100000 bytes before
        // ENOSPC; every other case allows none.
        writesBeforeFailure = std::string(c.step) == "disk full halfway" ? 2 : 0;
        const std::string big(100000, 'n');
        bool ok;
        {
            // The replacement table holds only inside this block, so the checks below use the real
            // calls.
            platform::ScopedSyscalls scope(c.table);
            errno = 0;
            ok = platform::WriteFileAtomic(path.c_str(), big, true);
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(errno, c.expectedErrno);
        EXPECT_EQ(Slurp(path), old);
        EXPECT_EQ(FilesInDir(), 1) << "temporary file left behind";
    }
}

TEST_F(AtomicFileTest, DenyReadWriteRespectsOtherOpeners) {
    const std::string path = Path("list.cfg");
    Put(path, "old");
    auto reader = platform::File::Open(path.c_str(), "r", platform::Share::DenyWrite);
    ASSERT_TRUE(reader);
    errno = 0;
    // While a reader is open, the exclusive write is refused with EACCES and the old content
    // stays; once the reader is closed, it goes through.
    EXPECT_FALSE(platform::WriteFileAtomic(path.c_str(), "new", true, platform::Share::DenyReadWrite));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(Slurp(path), "old");
    reader.reset();
    EXPECT_TRUE(platform::WriteFileAtomic(path.c_str(), "new", true, platform::Share::DenyReadWrite));
    EXPECT_EQ(Slurp(path), "new");
    // A missing file has nobody to share with.
    EXPECT_TRUE(platform::WriteFileAtomic(Path("fresh").c_str(), "x", false, platform::Share::DenyReadWrite));
}

}  // namespace
