// The registry store on real files: the file it writes, key and value semantics, failures
// injected through the system-call seam, damaged files, and several processes at once.
#include "platform/registry_store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file.h"
#include "platform/regedit_file.h"
#include "platform/syscalls.h"
#include "testing/blocking_files.h"

namespace fs = std::filesystem;

namespace {

using namespace platform;

// Closes the key at the end of the scope.
struct Key {
    // A null handle means nothing was opened, so nothing is closed.
    HKEY h = nullptr;
    ~Key() {
        if (h) RegClose(h);
    }
};

// The store's string data carries its terminating zero, so Text("1") is the two bytes '1' and 0.
std::string Text(const char* s) {
    return std::string(s) + '\0';
}

class RegistryStoreTest : public ::testing::Test {
protected:
    // The folder is named after the test and the process id. HALVO_REGISTRY points the store at
    // reg_ inside it, and reg_ is not created here, because KeysOpenCreateAndDelete checks that
    // looking creates nothing. Reports go into reports_, and the previous reporter is restored in
    // TearDown.
    void SetUp() override {
        dir_ = fs::path(::testing::TempDir()) /
               ("regstore_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "_" + std::to_string(getpid()));  // builds run side by side must not share folders
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        reg_ = (dir_ / "reg").string();
        setenv("HALVO_REGISTRY", reg_.c_str(), 1);
        previous_ = SetRegReporter([this](const std::string& line) { reports_.push_back(line); });
    }
    void TearDown() override {
        SetRegReporter(previous_);
        unsetenv("HALVO_REGISTRY");
        fs::remove_all(dir_);
    }

    // Each root is kept in its own file, <reg_>/<root>.reg.
    std::string File(const char* root = "HKEY_CURRENT_USER") const { return reg_ + "/" + root + ".reg"; }
    // A missing file reads as the empty string.
    static std::string Disk(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Creates the parent folders and replaces any existing content, as a change by hand would.
    static void Put(const std::string& path, const std::string& bytes) {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Used with ".tmp" for leftover temporary files and with ".reg.corrupt-" for kept copies of
    // damaged files. reg_ must exist, or std::filesystem::directory_iterator throws.
    std::vector<std::string> FilesLike(const std::string& part) const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(reg_))
            if (e.path().filename().string().find(part) != std::string::npos)
                out.push_back(e.path().string());
        return out;
    }

    // Creates every missing key on the path, then sets the value, and returns the first nonzero
    // code. The key closes when Key leaves scope.
    static long Set(HKEY root, const char* path, const char* name, const std::string& data,
                    std::uint32_t type = kRegString) {
        Key k;
        if (long rc = RegCreate(root, path, &k.h)) return rc;
        return RegSetValue(k.h, name, type, data);
    }
    // The value's bytes, or "<error N>".
    static std::string Get(HKEY root, const char* path, const char* name, std::uint32_t* type = nullptr) {
        // Opens read-only. The tests below expect "<error 2>" where a key or value is not there.
        Key k;
        std::string data;
        long rc = RegOpen(root, path, false, &k.h);
        if (rc == kRegOk) rc = RegGetValue(k.h, name, type, &data);
        return rc == kRegOk ? data : "<error " + std::to_string(rc) + ">";
    }

    fs::path dir_;
    std::string reg_;
    std::vector<std::string> reports_;
    RegReporter previous_;
};

// The checked-in fixture must equal, byte for byte, what these calls write. Opening
// "software\\HALVO" for writing reaches the key that RegCreate made as Software\Halvo. Only the
// HKEY_CURRENT_USER file may appear.
TEST_F(RegistryStoreTest, FileMatchesTheFixtureByteForByte) {
    const std::string fixture = Disk(std::string(HALVO_TEST_DATA) + "/registry/HKEY_CURRENT_USER.reg");
    ASSERT_FALSE(fixture.empty());
    // Written through the store: the fixture's exact bytes.
    Key k;
    ASSERT_EQ(RegCreate(HKEY_CURRENT_USER, "Software\\Halvo\\Empty", &k.h), kRegOk);
    Key halvo;
    ASSERT_EQ(RegOpen(HKEY_CURRENT_USER, "software\\HALVO", true, &halvo.h), kRegOk);
    EXPECT_EQ(RegSetValue(halvo.h, "Name", kRegString, Text("Vek \"5\" in C:\\Program Files\\Vek")), kRegOk);
    EXPECT_EQ(RegSetValue(halvo.h, "Count", kRegDword, std::string("\x2a\0\0\0", 4)), kRegOk);
    EXPECT_EQ(RegSetValue(halvo.h, "Blob", kRegBinary, std::string("\x00\x01\x7f\x80\xfe\xff", 6)), kRegOk);
    EXPECT_EQ(RegSetValue(halvo.h, "", kRegString, Text("default")), kRegOk);
    EXPECT_EQ(RegSetValue(halvo.h, "Path", kRegExpandString, std::string("%\0", 2)), kRegOk);
    EXPECT_EQ(Disk(File()), fixture);
    EXPECT_FALSE(fs::exists(File("HKEY_LOCAL_MACHINE")));

    // And read back from the fixture by a fresh folder.
    const std::string other = (dir_ / "other").string();
    Put(other + "/HKEY_CURRENT_USER.reg", fixture);
    // The store goes by the variable as it stands on each call, so the reads that follow use the
    // copy of the fixture in the other folder.
    setenv("HALVO_REGISTRY", other.c_str(), 1);
    std::uint32_t type = 0;
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Halvo", "name", &type),
              Text("Vek \"5\" in C:\\Program Files\\Vek"));
    EXPECT_EQ(type, kRegString);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Halvo", "Blob"), std::string("\x00\x01\x7f\x80\xfe\xff", 6));
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Halvo", "", &type), Text("default"));
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\Halvo", "Path", &type), std::string("%\0", 2));
    EXPECT_EQ(type, kRegExpandString);
    Key empty;
    EXPECT_EQ(RegOpen(HKEY_CURRENT_USER, "Software\\Halvo\\Empty", false, &empty.h), kRegOk);
    EXPECT_TRUE(reports_.empty());
}

// The first spelling of a key or value name is kept (MixedCase, Value), while a later set in
// another case replaces the data, here with "2". Value names are listed in the order they were
// added.
TEST_F(RegistryStoreTest, NamesIgnoreCaseAndKeepTheirFirstCase) {
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "Software\\MixedCase", "Value", Text("1")), kRegOk);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "SOFTWARE\\mixedcase", "VALUE", Text("2")), kRegOk);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "software\\MIXEDCASE", "second", Text("3")), kRegOk);
    Key k;
    ASSERT_EQ(RegOpen(HKEY_CURRENT_USER, "Software", false, &k.h), kRegOk);
    std::vector<std::string> names;
    ASSERT_EQ(RegSubkeyNames(k.h, &names), kRegOk);
    EXPECT_EQ(names, std::vector<std::string>{"MixedCase"});
    Key m;
    ASSERT_EQ(RegOpen(k.h, "mixedCASE", false, &m.h), kRegOk);
    ASSERT_EQ(RegValueNames(m.h, &names), kRegOk);
    EXPECT_EQ(names, (std::vector<std::string>{"Value", "second"}));
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Software\\MixedCase", "value"), Text("2"));
}

// The cases run in order and share state: "leaf" deletes A\Leaf without regard to case, so "Leaf"
// then finds nothing. B can't be deleted without withSubkeys because C is below it.
TEST_F(RegistryStoreTest, KeysOpenCreateAndDelete) {
    Key missing;
    EXPECT_EQ(RegOpen(HKEY_CURRENT_USER, "Software\\Nope", false, &missing.h), kRegNotFound);
    EXPECT_EQ(missing.h, nullptr);
    EXPECT_FALSE(fs::exists(reg_));  // looking creates nothing

    ASSERT_EQ(Set(HKEY_CURRENT_USER, "A\\B\\C", "v", Text("x")), kRegOk);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "A\\Leaf", "v", Text("x")), kRegOk);
    Key a, c;
    ASSERT_EQ(RegOpen(HKEY_CURRENT_USER, "A", true, &a.h), kRegOk);
    ASSERT_EQ(RegOpen(HKEY_CURRENT_USER, "A\\B\\C", true, &c.h), kRegOk);

    struct Case {
        const char* sub;
        bool withSubkeys;
        long rc;
    };
    const Case cases[] = {
        {"", true, kRegInvalidName},  // never the whole tree for a missing name
        {"\\", true, kRegInvalidName},
        {"Nope", true, kRegNotFound},
        {"B", false, kRegAccessDenied},  // has sub-keys
        {"leaf", false, kRegOk},
        {"Leaf", false, kRegNotFound},
        {"B", true, kRegOk},
    };
    for (const Case& tc : cases) EXPECT_EQ(RegDeleteKey(a.h, tc.sub, tc.withSubkeys), tc.rc) << tc.sub;

    // A handle to a deleted key fails from then on, and does not bring the key back.
    std::string data;
    // c was opened before B was deleted and is still open here.
    EXPECT_EQ(RegGetValue(c.h, "v", nullptr, &data), kRegKeyDeleted);
    EXPECT_EQ(RegSetValue(c.h, "v", kRegString, Text("y")), kRegKeyDeleted);
    Key again;
    EXPECT_EQ(RegOpen(HKEY_CURRENT_USER, "A\\B", false, &again.h), kRegNotFound);

    EXPECT_EQ(RegDeleteValue(a.h, "nothing"), kRegNotFound);
    Key readOnly;
    ASSERT_EQ(RegOpen(HKEY_CURRENT_USER, "A", false, &readOnly.h), kRegOk);
    // A handle opened with write set to false refuses every change.
    EXPECT_EQ(RegSetValue(readOnly.h, "v", kRegString, Text("y")), kRegAccessDenied);
    EXPECT_EQ(RegSetValue(a.h, "bad\nname", kRegString, Text("y")), kRegInvalidName);

    // A closed handle is invalid from then on, so a second close and any use of it fail. Closing a
    // predefined root such as HKEY_CURRENT_USER returns kRegOk.
    HKEY h = nullptr;
    ASSERT_EQ(RegOpen(HKEY_CURRENT_USER, "A", false, &h), kRegOk);
    EXPECT_EQ(RegClose(h), kRegOk);
    EXPECT_EQ(RegClose(h), kRegInvalidHandle);
    EXPECT_EQ(RegGetValue(h, "v", nullptr, &data), kRegInvalidHandle);
    EXPECT_EQ(RegClose(HKEY_CURRENT_USER), kRegOk);
}

// HKEY_CLASSES_ROOT opens before any file exists. Its writes land in the HKEY_LOCAL_MACHINE file
// under Software\Classes, and no HKEY_CURRENT_USER file is created.
TEST_F(RegistryStoreTest, ClassesRootIsAViewOfTheMachineRoot) {
    Key cr;
    ASSERT_EQ(RegOpen(HKEY_CLASSES_ROOT, "", false, &cr.h), kRegOk);  // exists before anything is written
    ASSERT_EQ(Set(HKEY_CLASSES_ROOT, ".vek", "", Text("Vek.Session")), kRegOk);
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "Software\\Classes\\.VEK", ""), Text("Vek.Session"));
    EXPECT_NE(Disk(File("HKEY_LOCAL_MACHINE"))
                  .find("[HKEY_LOCAL_MACHINE\\Software\\Classes\\.vek]\r\n@=\"Vek.Session\""),
              std::string::npos);
    EXPECT_FALSE(fs::exists(File()));
    EXPECT_EQ(RegDeleteKey(HKEY_CLASSES_ROOT, ".vek", true), kRegOk);
    EXPECT_EQ(Get(HKEY_LOCAL_MACHINE, "Software\\Classes\\.vek", ""), "<error 2>");
}

// The next Get returns the edited text, so the store doesn't go on serving what it read before.
// The new text is one byte longer, so the file's size changes too.
TEST_F(RegistryStoreTest, ChangesByHandSeenOnNextUse) {
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "K", "v", Text("old")), kRegOk);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "v"), Text("old"));
    std::string text = Disk(File());
    text.replace(text.find("old"), 3, "new!");
    Put(File(), text);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "v"), Text("new!"));
}

// Order of choice: a nonempty HALVO_REGISTRY, with a trailing slash trimmed; else an absolute
// XDG_DATA_HOME plus halvo/registry; else HOME/.local/share/halvo/registry. A relative
// XDG_DATA_HOME or an empty HALVO_REGISTRY is passed over. HOME and XDG_DATA_HOME are restored
// afterwards, and TearDown unsets HALVO_REGISTRY.
TEST_F(RegistryStoreTest, DefaultFolderFollowsTheEnvironment) {
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto savedHome = saved("HOME"), savedXdg = saved("XDG_DATA_HOME");
    struct Case {
        const char* registry;
        const char* xdg;
        const char* home;
        const char* dir;
    };
    const Case cases[] = {
        {"/r/", "/x", "/h", "/r"},
        {nullptr, "/x/", "/h", "/x/halvo/registry"},
        {nullptr, "relative", "/h", "/h/.local/share/halvo/registry"},
        {"", nullptr, "/h", "/h/.local/share/halvo/registry"},
    };
    for (const Case& c : cases) {
        auto put = [](const char* name, const char* v) { v ? setenv(name, v, 1) : unsetenv(name); };
        put("HALVO_REGISTRY", c.registry);
        put("XDG_DATA_HOME", c.xdg);
        put("HOME", c.home);
        EXPECT_EQ(RegistryDir(), c.dir);
    }
    for (const auto& [name, value] : {std::pair{"HOME", savedHome}, std::pair{"XDG_DATA_HOME", savedXdg}})
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
}

// ---- failures injected through the seam ----------------------------------------------------

TEST_F(RegistryStoreTest, FullDiskKeepsTheOldFileAndTheOldValue) {
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "K", "v", Text("old")), kRegOk);
    const std::string before = Disk(File());
    Key k;
    ASSERT_EQ(RegOpen(HKEY_CURRENT_USER, "K", true, &k.h), kRegOk);
    {
        Syscalls t = RealSyscalls();
        // The lock file's 8-byte counter still fits; the registry file does not.
        t.write = [](int fd, const void* buf, std::size_t n) -> long {
            if (n > 8) {
                errno = ENOSPC;
                return -1;
            }
            return RealSyscalls().write(fd, buf, n);
        };
        ScopedSyscalls scope(t);
        EXPECT_EQ(RegSetValue(k.h, "v", kRegString, Text("new")), kRegDiskFull);
        EXPECT_EQ(RegSetValue(k.h, "other", kRegString, Text("x")), kRegDiskFull);
        HKEY sub = nullptr;
        EXPECT_EQ(RegCreate(k.h, "Sub", &sub), kRegDiskFull);
        EXPECT_EQ(sub, nullptr);
    }
    EXPECT_EQ(Disk(File()), before);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "v"), Text("old"));
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "other"), "<error 2>");
    EXPECT_TRUE(FilesLike(".tmp").empty());
    EXPECT_EQ(RegSetValue(k.h, "v", kRegString, Text("new")), kRegOk);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "v"), Text("new"));
}

TEST_F(RegistryStoreTest, FolderOrFileNotWritableMeansReadOnly) {
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "K", "v", Text("old")), kRegOk);
    const std::string before = Disk(File());
    Key writer;
    ASSERT_EQ(RegOpen(HKEY_CURRENT_USER, "K", true, &writer.h), kRegOk);
    // The lambda captures nothing, so the path it refuses is kept in a static.
    static std::string denied;
    // Refusing write access to the folder or to the file has the same effect: reads still open,
    // while write opens, creates, sets and deletes return kRegAccessDenied, even through the
    // writer handle opened earlier.
    for (const std::string& target : {reg_, File()}) {
        denied = target;
        Syscalls t = RealSyscalls();
        t.access = [](const char* path, int mode) {
            if ((mode & W_OK) && denied == path) {
                errno = EACCES;
                return -1;
            }
            return RealSyscalls().access(path, mode);
        };
        ScopedSyscalls scope(t);
        Key k;
        EXPECT_EQ(RegOpen(HKEY_CURRENT_USER, "K", true, &k.h), kRegAccessDenied) << target;
        EXPECT_EQ(RegOpen(HKEY_CURRENT_USER, "K", false, &k.h), kRegOk) << target;
        HKEY created = nullptr;
        EXPECT_EQ(RegCreate(HKEY_CURRENT_USER, "K", &created), kRegAccessDenied) << target;
        EXPECT_EQ(RegSetValue(writer.h, "v", kRegString, Text("new")), kRegAccessDenied) << target;
        EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, "K", true), kRegAccessDenied) << target;
    }
    EXPECT_EQ(Disk(File()), before);
}

// Every other call to write, read, flock and fsync fails with EINTR, and each write passes at most
// 5 bytes, so partial writes occur too. The set and the later read must still succeed.
TEST_F(RegistryStoreTest, InterruptedCallsAreRetried) {
    static std::atomic<int> interrupts;
    Syscalls t = RealSyscalls();
    auto interrupted = [] {
        if (interrupts.fetch_add(1) % 2 == 0) {
            errno = EINTR;
            return true;
        }
        return false;
    };
    // The function pointer is static so the capture-free lambdas below can reach it.
    static bool (*interrupt)() = interrupted;
    t.write = [](int fd, const void* buf, std::size_t n) -> long {
        return interrupt() ? -1 : RealSyscalls().write(fd, buf, n > 5 ? 5 : n);
    };
    t.read = [](int fd, void* buf, std::size_t n) -> long {
        return interrupt() ? -1 : RealSyscalls().read(fd, buf, n);
    };
    t.flock = [](int fd, int op) { return interrupt() ? -1 : RealSyscalls().flock(fd, op); };
    t.fsync = [](int fd) { return interrupt() ? -1 : RealSyscalls().fsync(fd); };
    ScopedSyscalls scope(t);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "K", "v", Text("value")), kRegOk);
    // Appending CRLF changes the file, so the Get after it reads the file again through the seam.
    Put(File(), Disk(File()) + "\r\n");  // a change by hand: the next read loads the file again
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "v"), Text("value"));
    // More than 10 interrupts shows the failing calls really went through the seam.
    EXPECT_GT(interrupts.load(), 10);
}

// ---- damaged files -------------------------------------------------------------------------

const char kDamaged[] =
    "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"a\"=\"1\"\r\n\"b\"=hex:zz\r\n\"c\"=dword:00000003\r\n";

TEST_F(RegistryStoreTest, DamagedFileIsKeptAsideAndItsReadablePartKept) {
    Put(File(), kDamaged);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "a"), Text("1"));
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "c"), std::string("\3\0\0\0", 4));
    const auto copies = FilesLike(".reg.corrupt-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Disk(copies[0]), kDamaged);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find(File()), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find("line 5"), std::string::npos) << reports_[0];
    EXPECT_NE(reports_[0].find(copies[0]), std::string::npos) << reports_[0];
    // The file itself now holds the readable part and reads clean.
    RegKey tree;
    const RegeditRoot roots[] = {{"HKEY_CURRENT_USER", ""}};
    EXPECT_TRUE(ReadRegedit(Disk(File()), roots, tree).Clean());
    EXPECT_NE(tree.Find({"K"})->FindValue("c"), nullptr);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "K", "d", Text("4")), kRegOk);
    EXPECT_EQ(reports_.size(), 1u);
    EXPECT_EQ(FilesLike(".reg.corrupt-").size(), 1u);
}

// Opening the copy fails with ENOSPC: reads still work, while every change and every write open
// returns kRegIoFailed, and the damaged file keeps its bytes. The report says that no copy could
// be kept.
TEST_F(RegistryStoreTest, DamagedFileThatCannotBeKeptIsNeverOverwritten) {
    Put(File(), kDamaged);
    Syscalls t = RealSyscalls();
    t.open = [](const char* path, int flags, int mode) {
        if (std::string(path).find(".corrupt-") != std::string::npos) {
            errno = ENOSPC;
            return -1;
        }
        return RealSyscalls().open(path, flags, mode);
    };
    {
        ScopedSyscalls scope(t);
        EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "a"), Text("1"));
        EXPECT_EQ(Set(HKEY_CURRENT_USER, "K", "d", Text("4")), kRegIoFailed);
        Key writer;
        EXPECT_EQ(RegOpen(HKEY_CURRENT_USER, "K", true, &writer.h), kRegIoFailed);
        ASSERT_FALSE(reports_.empty());
        EXPECT_NE(reports_[0].find("no copy could be kept"), std::string::npos) << reports_[0];
        EXPECT_EQ(Disk(File()), kDamaged);
    }
    // Once a copy can be made, changes go through; opening for writing is the first to try.
    Key writer;
    EXPECT_EQ(RegOpen(HKEY_CURRENT_USER, "K", true, &writer.h), kRegOk);
    EXPECT_EQ(FilesLike(".reg.corrupt-").size(), 1u);
    EXPECT_EQ(Set(HKEY_CURRENT_USER, "K", "d", Text("4")), kRegOk);
    EXPECT_EQ(FilesLike(".reg.corrupt-").size(), 1u);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "d"), Text("4"));
}

// The value cut after its continuation line is dropped entirely. The rest is kept, a copy is made,
// and the report says "cut off".
TEST_F(RegistryStoreTest, FileCutAfterAContinuationLineIsDamaged) {
    const std::string cut =
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"a\"=\"1\"\r\n\"blob\"=hex:01,02,03,\\\r\n";
    Put(File(), cut);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "a"), Text("1"));
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "blob"), "<error 2>");  // never a shortened value
    const auto copies = FilesLike(".reg.corrupt-");
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Disk(copies[0]), cut);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("cut off"), std::string::npos) << reports_[0];
}

// Something that is no regular file in place of the registry file: a FIFO would block every open
// for ever, a device such as /dev/zero would be read until memory runs out.
TEST_F(RegistryStoreTest, NoRegularFileInPlaceFailsEveryCallAtOnce) {
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "K", "v", Text("1")), kRegOk);
    const std::string target = reg_ + "/target.fifo";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> place;
        const char* says;
    };
    // The cases are a FIFO, a link to a FIFO, a link to /dev/zero, and a sparse file one byte over
    // kMaxStoredFileSize.
    const Case cases[] = {
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
        {"a link to a FIFO",
         [&](const std::string& p) {
             ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
             fs::create_symlink(target, p);
         },
         "not a regular file"},
        {"a link to /dev/zero", [](const std::string& p) { fs::create_symlink("/dev/zero", p); },
         "not a regular file"},
        {"a file too large",
         [](const std::string& p) {
             Put(p, "REGEDIT4\r\n");
             fs::resize_file(p, static_cast<std::uintmax_t>(kMaxStoredFileSize) + 1);  // sparse
         },
         "more than a registry file may"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // target is removed as well, so the link case can make its FIFO again in each loop.
        fs::remove(File());
        fs::remove(target);
        c.place(File());
        struct stat before {};
        // lstat looks at the entry itself, so for a link the later check shows the link was
        // neither replaced nor followed to a write.
        ASSERT_EQ(::lstat(File().c_str(), &before), 0);
        reports_.clear();
        {
            FifoWatchdog watchdog(File());
            ReadMeter meter(16 << 20);
            // Two rounds of every kind of call, read-only and writing, each failing with
            // kRegIoFailed.
            for (int call = 0; call < 2; ++call) {
                Key k;
                EXPECT_EQ(RegOpen(HKEY_CURRENT_USER, "K", false, &k.h), kRegIoFailed);
                EXPECT_EQ(RegOpen(HKEY_CURRENT_USER, "K", true, &k.h), kRegIoFailed);
                EXPECT_EQ(RegCreate(HKEY_CURRENT_USER, "New", &k.h), kRegIoFailed);
                EXPECT_EQ(RegSetValue(HKEY_CURRENT_USER, "x", kRegString, Text("x")), kRegIoFailed);
            }
            EXPECT_FALSE(watchdog.Fired()) << "a call waited for the other end of a FIFO";
            // The byte total must stay under 1 MiB, so /dev/zero and the sparse file are never
            // read through.
            EXPECT_LT(meter.Bytes(), 1 << 20);
        }
        // The place is reported once; the second round of calls adds no report.
        ASSERT_EQ(reports_.size(), 1u);  // once, not on every call
        EXPECT_NE(reports_[0].find(c.says), std::string::npos) << reports_[0];
        struct stat after {};
        ASSERT_EQ(::lstat(File().c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_size, before.st_size);
        EXPECT_TRUE(FilesLike(".reg.corrupt-").empty());
    }
    // A regular file put back in its place is used at once.
    fs::remove(File());
    // A regular file is used on the next call, so the earlier failure is not kept.
    Put(File(), "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"v\"=\"2\"\r\n");
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "v"), Text("2"));
}

// An installer run by root with the user's HOME writes the user's registry: it stays the user's.
TEST_F(RegistryStoreTest, WriteByAnotherAccountKeepsTheOwner) {
    // Giving the file to the arbitrary ids 4242 and 4343 needs root. After a rewrite the file must
    // keep that owner, group and mode 0600.
    if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another account needs root";
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "K", "v", Text("1")), kRegOk);
    ASSERT_EQ(::chown(File().c_str(), 4242, 4343), 0);
    ASSERT_EQ(::chmod(File().c_str(), 0600), 0);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "K", "v", Text("2")), kRegOk);
    struct stat st {};
    ASSERT_EQ(::stat(File().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 4242u);
    EXPECT_EQ(st.st_gid, 4343u);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "K", "v"), Text("2"));
}

// ---- several processes ---------------------------------------------------------------------

// Runs body in a child process; the child's exit status is body's result.
pid_t Spawn(const std::function<int()>& body) {
    // The child ends with _exit, which skips the exit handlers and stdio flushing it shares with
    // the parent's test process.
    const pid_t pid = fork();
    if (pid == 0) _exit(body());
    return pid;
}

// A child killed by a signal counts as 128 plus the signal number, as the SIGKILL check below
// expects. A failed waitpid gives -1.
int ExitCode(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(RegistryStoreTest, ProcessesWritingAtOnceLoseNothing) {
    // The parent and two children make three writers, each writing 60 values, and each child's
    // failure count is its exit code.
    constexpr int kWriters = 3, kEach = 60;
    // The folder goes away under this process's open lock file and comes back: the new lock
    // file must be the one everybody locks.
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "Shared", "seed", Text("gone")), kRegOk);
    fs::remove_all(reg_);
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "Shared", "seed", Text("0")), kRegOk);
    auto writer = [](int w) {
        int failures = 0;
        for (int i = 0; i < kEach; ++i) {
            const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            // Alternate between one key all share and keys of their own, created on the way.
            const std::string path = i % 2 ? "Shared" : "Own\\W" + std::to_string(w);
            if (Set(HKEY_CURRENT_USER, path.c_str(), name.c_str(), Text(name.c_str())) != kRegOk) ++failures;
        }
        return failures;
    };
    std::vector<pid_t> kids;
    // w is copied into the lambda, so each child writes under its own number.
    for (int w = 1; w < kWriters; ++w) kids.push_back(Spawn([&, w] { return writer(w); }));
    EXPECT_EQ(writer(0), 0);
    for (pid_t pid : kids) EXPECT_EQ(ExitCode(pid), 0);

    // All 180 values must be present afterwards, seed must hold its last value, and the file must
    // read clean.
    for (int w = 0; w < kWriters; ++w) {
        for (int i = 0; i < kEach; ++i) {
            const std::string name = "w" + std::to_string(w) + "_" + std::to_string(i);
            const std::string path = i % 2 ? "Shared" : "Own\\W" + std::to_string(w);
            EXPECT_EQ(Get(HKEY_CURRENT_USER, path.c_str(), name.c_str()), Text(name.c_str())) << name;
        }
    }
    EXPECT_EQ(Get(HKEY_CURRENT_USER, "Shared", "seed"), Text("0"));
    RegKey tree;
    const RegeditRoot roots[] = {{"HKEY_CURRENT_USER", ""}};
    EXPECT_TRUE(ReadRegedit(Disk(File()), roots, tree).Clean());
    EXPECT_TRUE(reports_.empty());
}

// 150 values make each rewrite slow when every write is cut to 64 bytes and delayed by 150
// microseconds.
TEST_F(RegistryStoreTest, WriterKilledMidWriteLeavesTheOldOrTheNewFile) {
    // Enough values that each rewrite takes a while through the slowed-down writes below.
    {
        Key k;
        ASSERT_EQ(RegCreate(HKEY_CURRENT_USER, "Bulk", &k.h), kRegOk);
        for (int i = 0; i < 150; ++i)
            ASSERT_EQ(
                RegSetValue(k.h, "value" + std::to_string(i), kRegString, Text("some text to make lines")),
                kRegOk);
    }
    int killedMidWrite = 0;
    // In each round the child sends its counter down the pipe before each set. The parent waits
    // until the counter reaches 3, then sleeps 3, 10, 17 or 24 ms before the kill, so the kill
    // lands at different points in a write.
    for (int round = 0; round < 4; ++round) {
        const std::size_t tempsBefore = FilesLike(".tmp").size();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = Spawn([&] {
            close(fds[0]);
            Syscalls t = RealSyscalls();
            t.write = [](int fd, const void* buf, std::size_t n) -> long {
                std::this_thread::sleep_for(std::chrono::microseconds(150));
                return RealSyscalls().write(fd, buf, n > 64 ? 64 : n);
            };
            ScopedSyscalls scope(t);
            Key k;
            if (RegOpen(HKEY_CURRENT_USER, "Bulk", true, &k.h) != kRegOk) return 1;
            for (std::uint32_t i = 1;; ++i) {
                if (::write(fds[1], &i, sizeof i) != sizeof i) return 2;
                if (RegSetValue(k.h, "counter", kRegDword, std::string(reinterpret_cast<char*>(&i), 4)) !=
                    kRegOk)
                    return 3;
            }
        });
        close(fds[1]);
        std::uint32_t last = 0, got = 0;
        while (last < 3 && read(fds[0], &got, sizeof got) == sizeof got) last = got;
        // After the kill, whatever is left in the pipe is drained, so last is the counter whose
        // set had begun.
        std::this_thread::sleep_for(std::chrono::milliseconds(7 * round + 3));
        kill(pid, SIGKILL);
        EXPECT_EQ(ExitCode(pid), 128 + SIGKILL);
        while (read(fds[0], &got, sizeof got) == sizeof got) last = got;
        close(fds[0]);
        // A new .tmp file means the child died during a rewrite, and at least one of the four
        // rounds must catch that.
        if (FilesLike(".tmp").size() > tempsBefore) ++killedMidWrite;

        RegKey tree;
        const RegeditRoot roots[] = {{"HKEY_CURRENT_USER", ""}};
        const auto parsed = ReadRegedit(Disk(File()), roots, tree);
        EXPECT_TRUE(parsed.Clean()) << parsed.Summary();
        std::uint32_t type = 0;
        const std::string counter = Get(HKEY_CURRENT_USER, "Bulk", "counter", &type);
        ASSERT_EQ(counter.size(), 4u) << counter;
        std::uint32_t value = 0;
        std::memcpy(&value, counter.data(), 4);
        // The write under way when the child died (last) either made it or left the one before.
        EXPECT_TRUE(value == last || value + 1 == last) << "value " << value << ", last started " << last;
        // 151 values means the 150 set at the start plus counter.
        EXPECT_EQ(tree.Find({"Bulk"})->Values().size(), 151u);
    }
    EXPECT_GT(killedMidWrite, 0);
    EXPECT_TRUE(reports_.empty());
    // The next change clears what the dead writers left behind.
    ASSERT_EQ(Set(HKEY_CURRENT_USER, "Bulk", "after", Text("x")), kRegOk);
    EXPECT_TRUE(FilesLike(".tmp").empty());
}

}  // namespace
