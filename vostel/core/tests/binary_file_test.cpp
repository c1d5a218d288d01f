// BINARY::Load and Save: text and byte modes checked on the disk, sharing, and failures that
// must neither report success nor lose the content in memory.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/file.h"
#include "platform/syscalls.h"
#include "platform/system_error.h"
#include "testing/blocking_files.h"
#include "testing/scratch_folder.h"
#include "vostel/core/string.h"
#include "vostel/core/tests/strings_support.h"

namespace {

using BinaryFileTest = ScratchDirTest;

// The explicit length keeps NUL bytes that a const char* constructor would stop at.
BINARY Bin(const std::string& s) {
    return BINARY(s.data(), static_cast<int>(s.size()));
}

// "w" writes each LF as CR LF; "wb" writes the bytes unchanged, including NUL, 0x1A and CR; each
// Save returns 1, even for empty content.
TEST_F(BinaryFileTest, SaveModesOnDisk) {
    struct Case {
        const char* mode;
        std::string data, disk;
    };
    const Case cases[] = {
        {"w", "one\ntwo\n", "one\r\ntwo\r\n"},
        {"wb", "one\ntwo\n", "one\ntwo\n"},
        {"wb", std::string("\0\x1a\r\n", 4), std::string("\0\x1a\r\n", 4)},
        {"w", "", ""},
    };
    for (const Case& c : cases) {
        const std::string path = Path("saved.txt");
        EXPECT_EQ(Bin(c.data).Save(path.c_str(), c.mode), 1) << c.mode;
        EXPECT_EQ(Slurp(path), c.disk) << c.mode;
    }
    // Saving a null BINARY creates an empty file and counts as success.
    EXPECT_EQ(BINARY().Save(Path("null.txt").c_str(), "wb"), 1);
    EXPECT_EQ(Slurp(Path("null.txt")), "");
}

// Text-mode loads turn CR LF into LF, stop at 0x1A and keep a CR that has no LF after it; "rb"
// keeps every byte. Each load replaces the previous "old".
TEST_F(BinaryFileTest, LoadModesFromDisk) {
    struct Case {
        const char* mode;
        std::string disk, data;
    };
    const Case cases[] = {
        {"r", "one\r\ntwo\r\n", "one\ntwo\n"},
        {"r",
         "text\x1a"
         "after",
         "text"},
        {"r", "lone\rcr", "lone\rcr"},
        {"rb",
         "one\r\ntwo\x1a"
         "after",
         "one\r\ntwo\x1a"
         "after"},
    };
    for (const Case& c : cases) {
        const std::string path = Path("load.txt");
        Put(path, c.disk);
        STRING s("old");
        EXPECT_EQ(s.Load(path.c_str(), c.mode), 1) << c.mode;
        EXPECT_EQ(Bytes(s), c.data) << c.mode;
    }
    // An empty file loads as a non-null empty buffer, not as null.
    Put(Path("empty"), "");
    BINARY empty;
    EXPECT_EQ(empty.Load(Path("empty").c_str(), "rb"), 1);
    EXPECT_TRUE(empty.NotNull());
    EXPECT_EQ(empty.Length(), 0);
}

TEST_F(BinaryFileTest, LargeFileRoundTrip) {
    std::string data;
    // 300000 bytes need several reads; the pattern keeps changing, so a misplaced or repeated
    // block would show.
    for (int i = 0; i < 300000; ++i) data.push_back(static_cast<char>(i * 7 + i / 256));
    const std::string path = Path("big.bin");
    ASSERT_EQ(Bin(data).Save(path.c_str(), "wb"), 1);
    BINARY back;
    ASSERT_EQ(back.Load(path.c_str(), "rb"), 1);
    EXPECT_EQ(Bytes(back), data);

    // In text mode every LF becomes CR LF on the disk and back.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
    ASSERT_EQ(Bin(text).Save(path.c_str(), "w"), 1);
    // Each of the 20000 LFs gains a CR on disk, hence size plus 20000.
    EXPECT_EQ(Slurp(path).size(), text.size() + 20000);
    ASSERT_EQ(back.Load(path.c_str(), "r"), 1);
    EXPECT_EQ(Bytes(back), text);
}

// A failed load keeps what was there, a null buffer stays null, and a null path or a missing
// folder makes Save return 0.
TEST_F(BinaryFileTest, MissingFileLeavesTheContent) {
    STRING s("keep me");
    EXPECT_EQ(s.Load(Path("missing.txt").c_str(), "r"), 0);
    EXPECT_EQ(Bytes(s), "keep me");
    BINARY null;
    EXPECT_EQ(null.Load(Path("missing.txt").c_str(), "rb"), 0);
    EXPECT_TRUE(null.IsNull());
    EXPECT_EQ(s.Load(nullptr, "r"), 0);
    EXPECT_EQ(Bin("x").Save(nullptr, "w"), 0);
    EXPECT_EQ(Bin("x").Save(Path("no/such/folder/f").c_str(), "w"), 0);
}

// A FIFO or a device given as the file: no waiting for a writer, no reading without end.
TEST_F(BinaryFileTest, FilesWithoutASizeNeitherBlockNorReadForEver) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    {
        FifoWatchdog watchdog(fifo);
        STRING s("old");
        // A FIFO with no writer loads as empty and returns 1.
        EXPECT_EQ(s.Load(fifo.c_str(), "r"), 1);  // nobody writes: empty
        EXPECT_EQ(Bytes(s), "");
        EXPECT_FALSE(watchdog.Fired()) << "the load waited for a writer";
    }
    const std::string zero = Path("zero");
    std::filesystem::create_symlink("/dev/zero", zero);
    // /dev/zero has no size and never ends; Load stops with EFBIG, keeps the old content, and
    // reads at most 1 MiB past kMaxUnsizedRead.
    ReadMeter meter(platform::kMaxUnsizedRead * 2);
    BINARY b = Bin("kept");
    EXPECT_EQ(b.Load(zero.c_str(), "rb"), 0);
    EXPECT_EQ(platform::LastError(), EFBIG);
    EXPECT_EQ(Bytes(b), "kept");
    EXPECT_LE(meter.Bytes(), platform::kMaxUnsizedRead + (1 << 20));
}

// The file must still hold "held" at the end, so neither refused call touched it.
TEST_F(BinaryFileTest, SharingDeniesWhileHeld) {
    const std::string path = Path("held.txt");
    Put(path, "held");
    {
        // Save denies other readers and writers, so a file held shared cannot be saved over.
        auto reader = platform::File::Open(path.c_str(), "rb", platform::Share::DenyWrite);
        ASSERT_TRUE(reader);
        EXPECT_EQ(Bin("new").Save(path.c_str(), "wb"), 0);
        BINARY b;
        EXPECT_EQ(b.Load(path.c_str(), "rb"), 1);  // another reader is fine
        EXPECT_EQ(Bytes(b), "held");
    }
    {
        // A handle that denies reading and writing makes Load fail and keep "mine".
        auto writer = platform::File::Open(path.c_str(), "r+b", platform::Share::DenyReadWrite);
        ASSERT_TRUE(writer);
        STRING s("mine");
        EXPECT_EQ(s.Load(path.c_str(), "rb"), 0);
        EXPECT_EQ(Bytes(s), "mine");
    }
    EXPECT_EQ(Slurp(path), "held");
}

// A global, because the read hook is a lambda without captures.
int g_readsBeforeFailure = 0;

TEST_F(BinaryFileTest, FailuresAreNotReportedAsSuccess) {
    const std::string path = Path("fail.txt");
    {
        platform::Syscalls t = platform::RealSyscalls();
        // Every write fails with ENOSPC, so Save must return 0.
        t.write = [](int, const void*, std::size_t) -> long {
            errno = ENOSPC;
            return -1;
        };
        platform::ScopedSyscalls scope(t);
        EXPECT_EQ(Bin("data").Save(path.c_str(), "wb"), 0);
    }
    Put(path, std::string(20000, 'z'));
    {
        platform::Syscalls t = platform::RealSyscalls();
        t.read = [](int fd, void* buf, std::size_t n) -> long {
            // With the count at 1, the first read passes at most 8192 bytes and the second fails
            // with EIO, so the 20000-byte file is only partly read; Load must return 0 and keep
            // "old".
            if (g_readsBeforeFailure-- > 0)
                return platform::RealSyscalls().read(fd, buf, n < 8192 ? n : 8192);
            errno = EIO;
            return -1;
        };
        platform::ScopedSyscalls scope(t);
        g_readsBeforeFailure = 1;
        STRING s("old");
        EXPECT_EQ(s.Load(path.c_str(), "rb"), 0);
        EXPECT_EQ(Bytes(s), "old");
    }
}

}  // namespace
