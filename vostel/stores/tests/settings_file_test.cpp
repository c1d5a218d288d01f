// The settings files of HASH and HASHLIST against what a careful operator meets: writers killed
// before their rename, a FIFO or a device in place of the file, a save by another account.
#include "vostel/stores/settings_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "platform/syscalls.h"
#include "testing/blocking_files.h"
#include "vostel/stores/hashlist.h"
#include "vostel/stores/tests/store_test_util.h"

using namespace storetest;

namespace {

class SettingsFile : public ScratchTest {
protected:
    std::set<std::string> Temporaries() const {
        std::set<std::string> out;
        for (const auto& e : fs::directory_iterator(dir_)) {
            const std::string name = e.path().filename().string();
            if (name.ends_with(".tmp")) out.insert(name);
        }
        return out;
    }
};

struct Saver {
    const char* what;
    std::function<int(const char* path, const char* value)> save;
    std::function<std::string(const char* path)> load;  // the value read back
};

const Saver kSavers[] = {
    {"HASH",
     [](const char* path, const char* value) {
         HASH h;
         h["value"] = value;
         return h.Save(path);
     },
     [](const char* path) {
         HASH h;
         return h.Load(path) == 1 ? Bytes(h["value"]) : std::string("<not loaded>");
     }},
    {"HASHLIST",
     [](const char* path, const char* value) {
         HASHLIST list;
         HASH h;
         h["value"] = value;
         list.AppendItem(h);
         return list.Save(path);
     },
     [](const char* path) {
         HASHLIST list;
         return list.Load(path) == 1 ? Bytes(list[0]["value"]) : std::string("<not loaded>");
     }},
};

int stopPipe = -1;

// A writer in another process that stops right before its rename, its temporary file written:
// it tells through the pipe and waits to be killed.
pid_t WriterStoppedBeforeRename(const Saver& saver, const std::string& path) {
    int fds[2];
    if (::pipe(fds) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        stopPipe = fds[1];
        platform::Syscalls t = platform::RealSyscalls();
        t.rename = [](const char*, const char*) {
            const char c = 1;
            if (::write(stopPipe, &c, 1) == 1) ::pause();
            return errno = EIO, -1;
        };
        platform::ScopedSyscalls scope(t);
        saver.save(path.c_str(), "from a writer that dies");
        ::_exit(1);
    }
    ::close(fds[1]);
    char c = 0;
    const bool stopped = ::read(fds[0], &c, 1) == 1;
    ::close(fds[0]);
    return stopped ? pid : -1;
}

// Kills and reaps the writer at the end of the scope at the latest.
class StoppedWriter {
public:
    StoppedWriter(const Saver& saver, const std::string& path)
        : pid_(WriterStoppedBeforeRename(saver, path)) {}
    ~StoppedWriter() { Kill(); }
    StoppedWriter(const StoppedWriter&) = delete;
    StoppedWriter& operator=(const StoppedWriter&) = delete;
    bool Stopped() const { return pid_ > 0; }
    void Kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_;
};

TEST_F(SettingsFile, SavesKilledBeforeTheirRenameLeaveNothingForGood) {
    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.what);
        const std::string path = Path("settings.cfg");
        ASSERT_EQ(saver.save(path.c_str(), "first"), 1);
        std::set<std::string> last;
        for (int round = 0; round < 3; ++round) {
            StoppedWriter writer(saver, path);
            ASSERT_TRUE(writer.Stopped());
            writer.Kill();
            // Each save clears what the writer killed before it left.
            const std::set<std::string> now = Temporaries();
            ASSERT_EQ(now.size(), 1u);
            EXPECT_NE(now, last);
            last = now;
        }
        ASSERT_EQ(saver.save(path.c_str(), "second"), 1);
        EXPECT_TRUE(Temporaries().empty());
        EXPECT_EQ(saver.load(path.c_str()), "second");

        // A writer still at work keeps its temporary file. (A HASH writer: a HASHLIST one holds
        // the file's sharing lock while it saves, and that refuses any other save.)
        StoppedWriter running(kSavers[0], path);
        ASSERT_TRUE(running.Stopped());
        const std::set<std::string> itsOwn = Temporaries();
        ASSERT_EQ(itsOwn.size(), 1u);
        ASSERT_EQ(saver.save(path.c_str(), "third"), 1);
        EXPECT_EQ(Temporaries(), itsOwn);
        EXPECT_EQ(saver.load(path.c_str()), "third");
        running.Kill();
        ASSERT_EQ(saver.save(path.c_str(), "fourth"), 1);
        EXPECT_TRUE(Temporaries().empty());
        fs::remove(path);
    }
}

// Loads must neither wait for a FIFO's writer nor read a device until memory runs out.
TEST_F(SettingsFile, OnlyARegularFileOfASettingsFileSizeIsLoaded) {
    struct Case {
        const char* what;
        std::function<void(const std::string&)> place;
        int error;
    };
    const std::string fifo = Path("target.fifo");
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, EINVAL},
        {"a link to a FIFO",
         [&](const std::string& p) {
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
             fs::create_symlink(fifo, p);
         },
         EINVAL},
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); }, EINVAL},
        {"a file too large",
         [](const std::string& p) {
             Put(p, "value=big\r\n");
             fs::resize_file(p, static_cast<std::uintmax_t>(platform::kMaxStoredFileSize) + 1);  // sparse
         },
         EFBIG},
    };
    const std::string path = Path("settings.cfg");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path);
        fs::remove(fifo);
        c.place(path);
        FifoWatchdog watchdog(path);
        ReadMeter meter(16 << 20);
        HASH h;
        h["value"] = "kept";
        errno = 0;
        EXPECT_EQ(h.Load(path.c_str()), 0);
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(Bytes(h["value"]), "kept");
        HASHLIST list;
        EXPECT_EQ(list.Load(path.c_str()), 0);
        EXPECT_EQ(list.NumItems(), 0);
        EXPECT_FALSE(watchdog.Fired()) << "a load waited for a FIFO's writer";
        EXPECT_LT(meter.Bytes(), 1 << 20);
    }
}

// An installer run by root with the user's HOME saves the user's settings: they stay the user's.
TEST_F(SettingsFile, SaveByAnotherAccountKeepsTheOwner) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another account needs root";
    for (const Saver& saver : kSavers) {
        SCOPED_TRACE(saver.what);
        const std::string path = Path("user.cfg");
        ASSERT_EQ(saver.save(path.c_str(), "first"), 1);
        ASSERT_EQ(::chown(path.c_str(), 4242, 4343), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        ASSERT_EQ(saver.save(path.c_str(), "second"), 1);
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 4242u);
        EXPECT_EQ(st.st_gid, 4343u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
}

}  // namespace
