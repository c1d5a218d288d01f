// WriteFileAtomic: the new content arrives whole, and any failure on the way leaves the old
// file byte for byte and no temporary file behind.
#include "platform/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/file.h"
#include "platform/syscalls.h"
#include "testing/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ScratchDirTest {
protected:
    int FilesInDir() const {
        return static_cast<int>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
};

TEST_F(AtomicFileTest, WritesNewAndReplacesOld) {
    const std::string path = Path("a.cfg");
    ASSERT_TRUE(platform::WriteFileAtomic(path.c_str(), "one\ntwo\n", true));
    EXPECT_EQ(Slurp(path), "one\r\ntwo\r\n");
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
    ASSERT_TRUE(platform::WriteFileAtomic(link.c_str(), "new", false));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Slurp(path), "new");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Failures injected at each step; the counters let a call succeed first and fail later.
int writesBeforeFailure = 0;
long PartialThenFull(int fd, const void* buf, std::size_t n) {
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
    const Case cases[] = {
        {"disk full at once", with([](platform::Syscalls& t) { t.write = PartialThenFull; }), ENOSPC},
        {"disk full halfway", with([](platform::Syscalls& t) { t.write = PartialThenFull; }), ENOSPC},
        {"fsync", with([](platform::Syscalls& t) { t.fsync = [](int) { return errno = EIO, -1; }; }), EIO},
        {"close", with([](platform::Syscalls& t) {
             t.close = [](int fd) {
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
        writesBeforeFailure = std::string(c.step) == "disk full halfway" ? 2 : 0;
        const std::string big(100000, 'n');
        bool ok;
        {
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
