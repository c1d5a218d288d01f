// platform::File: open modes, text-mode conversion, sharing, and failures injected through the seam.
#include "platform/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/syscalls.h"
#include "platform/system_error.h"
#include "testing/blocking_files.h"
#include "testing/scratch_folder.h"

namespace fs = std::filesystem;

namespace {

// Each test works in a scratch folder. Path, Put and Slurp come from ScratchDirTest, and the tests
// compare Slurp's result with the bytes expected on disk, so it reads the file untranslated.
class FileTest : public ScratchDirTest {
protected:
    // The chunk size decides how Read calls split the data. The loop ends on 0 and also on -1, so
    // a read error looks like a short file. A failed open is recorded as a test failure and yields
    // "".
    static std::string ReadAll(const std::string& path, const char* mode, long long chunk = 7) {
        auto f = platform::File::Open(path.c_str(), mode);
        EXPECT_TRUE(f);
        if (!f) return {};
        std::string all, buf(static_cast<std::size_t>(chunk), '\0');
        for (long long n; (n = f->Read(buf.data(), chunk)) > 0;)
            all.append(buf.data(), static_cast<std::size_t>(n));
        return all;
    }
};

// Text modes ("w", "wt") write each LF as CR LF, even an LF that already follows a CR, so "b\r\n"
// becomes "b\r\r\n". Binary modes keep every byte, including NUL and 0x1A.
TEST_F(FileTest, WriteModesOnDisk) {
    struct Case {
        const char* mode;
        std::string data;
        std::string disk;
    };
    const Case cases[] = {
        {"w", "a\nb\r\nc", "a\r\nb\r\r\nc"},
        {"wt", "\n\n", "\r\n\r\n"},
        {"wb", "a\nb\r\n\x1a", "a\nb\r\n\x1a"},
        {"w+b", std::string("x\0y", 3), std::string("x\0y", 3)},
    };
    // Every case reuses one path, so each "w" open has to start the file afresh for the exact
    // comparison below to hold.
    for (const Case& c : cases) {
        const std::string path = Path("out.txt");
        auto f = platform::File::Open(path.c_str(), c.mode);
        ASSERT_TRUE(f) << c.mode;
        EXPECT_EQ(f->Write(c.data.data(), static_cast<long long>(c.data.size())),
                  static_cast<long long>(c.data.size()));
        EXPECT_TRUE(f->Close());
        EXPECT_EQ(Slurp(path), c.disk) << c.mode;
    }
}

TEST_F(FileTest, ReadModesFromDisk) {
    struct Case {
        const char* mode;
        std::string disk;
        std::string data;
    };
    // Text reads turn only CR LF pairs into LF, so "\r\r\n" becomes "\r\n". A lone CR stays, even
    // as the last byte. Reading stops at the first 0x1A, so "cd\r\n" after it is never returned.
    const Case cases[] = {
        {"r", "a\r\nb\r\r\nc\rd", "a\nb\r\nc\rd"},
        {"r",
         "ab\x1a"
         "cd\r\n",
         "ab"},
        {"r", "\r", "\r"},
        {"rb",
         "a\r\nb\x1a"
         "c",
         "a\r\nb\x1a"
         "c"},
    };
    for (const Case& c : cases) {
        const std::string path = Path("in.txt");
        Put(path, c.disk);
        // Chunks of 1, 2 and 3 split CR LF pairs across Read calls, while 8192 takes the whole
        // file at once; every split must give the same text.
        for (long long chunk : {1LL, 2LL, 3LL, 8192LL})
            EXPECT_EQ(ReadAll(path, c.mode, chunk), c.data) << c.mode;
    }
}

TEST_F(FileTest, CrLfAcrossTheReadBuffer) {
    // The CR is the last byte of the first 64 KiB the file reads.
    const std::string path = Path("big.txt");
    // The CR lands at offset 65535 and its LF at 65536, in the next buffer fill. A CR converted
    // without waiting for that fill would come out as "\r\n" or as a stray CR.
    std::string disk(65535, 'x');
    disk += "\r\nyz";
    Put(path, disk);
    EXPECT_EQ(ReadAll(path, "r", 8192), std::string(65535, 'x') + "\nyz");
}

// ReadLine returns the number of characters stored, counting the translated "\n". With a limit of
// 3, "two" is cut and the next call resumes at " and more\n", 10 characters. A last line without
// an end still counts its 4 characters, and 0 means the end.
TEST_F(FileTest, ReadLine) {
    const std::string path = Path("lines.txt");
    Put(path, "one\r\ntwo and more\r\nlast");
    auto f = platform::File::Open(path.c_str(), "r");
    ASSERT_TRUE(f);
    std::string line;
    EXPECT_EQ(f->ReadLine(line, 100), 4);
    EXPECT_EQ(line, "one\n");
    EXPECT_EQ(f->ReadLine(line, 3), 3);
    EXPECT_EQ(line, "two");
    EXPECT_EQ(f->ReadLine(line, 100), 10);
    EXPECT_EQ(line, " and more\n");
    EXPECT_EQ(f->ReadLine(line, 100), 4);
    EXPECT_EQ(line, "last");
    EXPECT_EQ(f->ReadLine(line, 100), 0);
}

TEST_F(FileTest, AppendAndReadWrite) {
    const std::string path = Path("a.txt");
    Put(path, "start\r\n");
    auto f = platform::File::Open(path.c_str(), "a");
    ASSERT_TRUE(f);
    f->Write("more\n", 5);
    // Size counts disk bytes, including the pending CR: 7 for "start\r\n" plus 6 for "more\r\n"
    // gives 13.
    EXPECT_EQ(f->Size(), 13);
    EXPECT_TRUE(f->Close());
    EXPECT_EQ(Slurp(path), "start\r\nmore\r\n");

    // In "r+b" the two bytes read are "st", so "AR" must overwrite the "ar" at offset 2.
    auto rw = platform::File::Open(path.c_str(), "r+b");
    ASSERT_TRUE(rw);
    char buf[2];
    EXPECT_EQ(rw->Read(buf, 2), 2);
    EXPECT_EQ(rw->Write("AR", 2), 2);  // lands behind the two bytes read, not behind the read-ahead
    EXPECT_TRUE(rw->Close());
    EXPECT_EQ(Slurp(path), "stARt\r\nmore\r\n");
}

TEST_F(FileTest, OpenFailures) {
    // errno is cleared so that LastError cannot pass on a code left by an earlier call.
    errno = 0;
    EXPECT_FALSE(platform::File::Open(Path("missing").c_str(), "r"));
    EXPECT_EQ(platform::LastError(), ENOENT);
    // An unknown mode letter fails with EINVAL rather than opening anything.
    EXPECT_FALSE(platform::File::Open(Path("x").c_str(), "q"));
    EXPECT_EQ(platform::LastError(), EINVAL);
    // A folder is refused for reading, and FileSize reports -1 for a folder just as for a missing
    // file.
    EXPECT_FALSE(platform::File::Open(dir_.string().c_str(), "r"));
    EXPECT_FALSE(platform::ErrorText(ENOENT).empty());
    EXPECT_EQ(platform::FileSize(Path("missing").c_str()), -1);
    EXPECT_EQ(platform::FileSize(dir_.string().c_str()), -1);
}

// A FIFO without a partner would block an open for ever.
TEST_F(FileTest, OpeningAFifoNeverWaits) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The watchdog reports through Fired whether an open below was kept waiting.
    FifoWatchdog watchdog(fifo);
    auto reader = platform::File::Open(fifo.c_str(), "rb");
    ASSERT_TRUE(reader);
    EXPECT_FALSE(reader->IsRegular());
    char c;
    EXPECT_EQ(reader->Read(&c, 1), 0);  // nobody writes: the end at once
    reader.reset();
    errno = 0;
    // Opening the FIFO to write with no reader fails at once with ENXIO.
    EXPECT_FALSE(platform::File::Open(fifo.c_str(), "w"));
    EXPECT_EQ(platform::LastError(), ENXIO);
    EXPECT_FALSE(watchdog.Fired()) << "an open waited for the other end";

    // A plain file answers IsRegular with true, the contrast to the FIFO above.
    auto regular = platform::File::Open(Path("plain").c_str(), "w");
    ASSERT_TRUE(regular);
    EXPECT_TRUE(regular->IsRegular());
}

TEST_F(FileTest, SharingConflicts) {
    using platform::Share;
    struct Case {
        Share held;
        Share wanted;
        bool opens;
    };
    // Both opens read. The table records which pairs of held and wanted sharing open: DenyNone on
    // either side lets the second open through, while DenyWrite against DenyReadWrite, in either
    // order, fails with EACCES.
    const Case cases[] = {
        {Share::DenyWrite, Share::DenyWrite, true},      {Share::DenyWrite, Share::DenyReadWrite, false},
        {Share::DenyReadWrite, Share::DenyWrite, false}, {Share::DenyReadWrite, Share::DenyNone, true},
        {Share::DenyNone, Share::DenyReadWrite, true},
    };
    const std::string path = Path("shared.txt");
    Put(path, "keep");
    // holder and other are released at the end of each pass, so every case starts with the file
    // unopened.
    for (const Case& c : cases) {
        auto holder = platform::File::Open(path.c_str(), "rb", c.held);
        ASSERT_TRUE(holder);
        auto other = platform::File::Open(path.c_str(), "rb", c.wanted);
        EXPECT_EQ(other != nullptr, c.opens);
        if (!c.opens) {
            EXPECT_EQ(platform::LastError(), EACCES);
        }
    }
    // A denied "w" open leaves the file as it was.
    auto holder = platform::File::Open(path.c_str(), "rb", Share::DenyReadWrite);
    // A "w" open truncates, so the refusal has to come before any truncation for "keep" to
    // survive.
    EXPECT_FALSE(platform::File::Open(path.c_str(), "w", Share::DenyReadWrite));
    EXPECT_EQ(Slurp(path), "keep");
}

// Fault injection: every call goes through the seam.
int g_eintrLeft = 0;
long g_writeCalls = 0;

TEST_F(FileTest, EintrIsRetried) {
    // Starts from the real calls and replaces only write and read; ScopedSyscalls installs the
    // table for the rest of the test.
    platform::Syscalls t = platform::RealSyscalls();
    t.write = [](int fd, const void* buf, std::size_t n) -> long {
        ++g_writeCalls;
        if (g_eintrLeft > 0) {
            --g_eintrLeft;
            errno = EINTR;
            return -1;
        }
        // Short writes too: the rest must follow.
        return platform::RealSyscalls().write(fd, buf, n > 3 ? 3 : n);
    };
    t.read = [](int fd, void* buf, std::size_t n) -> long {
        if (g_eintrLeft > 0) {
            --g_eintrLeft;
            errno = EINTR;
            return -1;
        }
        return platform::RealSyscalls().read(fd, buf, n);
    };
    platform::ScopedSyscalls scope(t);
    const std::string path = Path("eintr.txt");
    // The two EINTR failures fall on the first writes, when Close flushes; with the two short
    // writes that makes at least 4 write calls.
    g_eintrLeft = 2;
    auto f = platform::File::Open(path.c_str(), "w");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Write("line\n", 5), 5);
    EXPECT_TRUE(f->Close());
    EXPECT_EQ(Slurp(path), "line\r\n");
    EXPECT_GE(g_writeCalls, 4);
    // Three EINTR failures come before any data, and each must be retried for the whole text to
    // arrive.
    g_eintrLeft = 3;
    EXPECT_EQ(ReadAll(path, "r"), "line\n");
}

TEST_F(FileTest, NoSpaceIsReported) {
    platform::Syscalls t = platform::RealSyscalls();
    t.write = [](int, const void*, std::size_t) -> long {
        errno = ENOSPC;
        return -1;
    };
    t.fsync = [](int) {
        errno = EIO;
        return -1;
    };
    const std::string path = Path("full.txt");
    {
        platform::ScopedSyscalls scope(t);
        auto f = platform::File::Open(path.c_str(), "wb");
        ASSERT_TRUE(f);
        EXPECT_EQ(f->Write("abc", 3), 3);  // buffered
        // Sync fails with ENOSPC, not with fsync's EIO, so the buffered bytes are flushed first
        // and that failure is the one reported.
        EXPECT_FALSE(f->Sync());
        EXPECT_EQ(platform::LastError(), ENOSPC);
        // The three bytes are still unwritten, so Close fails again with the same code.
        EXPECT_FALSE(f->Close());
        EXPECT_EQ(platform::LastError(), ENOSPC);

        auto g = platform::File::Open(path.c_str(), "wb");
        ASSERT_TRUE(g);
        // Far more data than is held back, so Write itself reaches the failing write and returns
        // -1 instead of a count.
        std::string big(200000, 'x');
        EXPECT_EQ(g->Write(big.data(), static_cast<long long>(big.size())), -1);
        EXPECT_FALSE(g->Close());
    }
    // The scope has ended and the real calls are back, so the same path now opens, syncs and
    // closes with 3 bytes on disk.
    auto f = platform::File::Open(path.c_str(), "wb");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->Write("abc", 3), 3);
    EXPECT_TRUE(f->Sync());
    EXPECT_TRUE(f->Close());
    EXPECT_EQ(platform::FileSize(path.c_str()), 3);
}

TEST_F(FileTest, AccessDeniedOnOpen) {
    platform::Syscalls t = platform::RealSyscalls();
    // Every open fails with EACCES, and File::Open must pass that code on through LastError.
    t.open = [](const char*, int, int) {
        errno = EACCES;
        return -1;
    };
    platform::ScopedSyscalls scope(t);
    EXPECT_FALSE(platform::File::Open(Path("denied").c_str(), "w"));
    EXPECT_EQ(platform::LastError(), EACCES);
}

}  // namespace
