// REGISTRY: opening and naming keys, typed values and their read rules, enumeration, copies,
// deletion, access tests, closing, and the log lines, against registry files in a sandbox.
#include "vostel/os/registry.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/syscalls.h"
#include "testing/scratch_folder.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

namespace {

// The fixture gives each test a fresh sandbox folder and points HALVO_REGISTRY at its "registry"
// subfolder, so every registry file the library writes lands there; UserFile reads the
// current-user file back byte for byte.
class RegistryTest : public SandboxTest {
protected:
    void SetUp() override {
        SandboxTest::SetUp();
        // The last argument 1 replaces any HALVO_REGISTRY already in the environment, so a value
        // from outside can never send writes past the sandbox.
        setenv("HALVO_REGISTRY", Path("registry").c_str(), 1);
    }
    void TearDown() override {
        // Unset before the sandbox is removed, so no later code is left with a path into a deleted
        // folder.
        unsetenv("HALVO_REGISTRY");
        SandboxTest::TearDown();
    }
    // Slurp yields an empty string when the file does not exist, so a find on it then simply
    // fails.
    std::string UserFile() { return Slurp(Path("registry/HKEY_CURRENT_USER.reg")); }
};

// Exposes the naming rule.
struct Namer : REGISTRY {
    using REGISTRY::NameFromBaseAndApp;
};

// The std::string takes exactly Length bytes, so embedded zeros and bytes above 0x7F compare
// exactly; "<null>" keeps a null value apart from an empty one.
std::string Str(const BINARY& b) {
    return b.IsNull() ? "<null>" : std::string(b.Buffer, static_cast<std::size_t>(b.Length()));
}

TEST_F(RegistryTest, NameFromBaseAndApp) {
    struct Case {
        const char* base;
        const char* app;
        const char* name;
    };
    // The cases pin the joining rule by example: "Software\Halvo" and "Vek" gain one backslash
    // between them, a trailing backslash on app is dropped, a doubled backslash comes through as
    // two, an empty base still yields a leading backslash, and an empty or null app leaves base as
    // it is.
    const Case cases[] = {
        {"Software\\Halvo", "Vek", "Software\\Halvo\\Vek"},
        {"Software\\Halvo\\", "\\Vek\\", "Software\\Halvo\\Vek"},
        {"Software\\Halvo\\\\", "\\\\Vek", "Software\\Halvo\\\\Vek"},
        {"Software\\Halvo\\", nullptr, "Software\\Halvo\\"},  // without app: base as it is
        {"Software\\Halvo", "", "Software\\Halvo"},
        {"", "Vek", "\\Vek"},
    };
    for (const Case& c : cases) EXPECT_EQ(Str(Namer::NameFromBaseAndApp(c.base, c.app)), c.name) << c.base;
    // Only when both parts are null is the result null rather than empty.
    EXPECT_TRUE(Namer::NameFromBaseAndApp(nullptr, nullptr).IsNull());
}

TEST_F(RegistryTest, ShortConstructorCreatesBelowTheChosenRoot) {
    {
        // The block ends reg's life before UserFile reads the file. The third argument 1 picks
        // HKEY_CURRENT_USER, 0 picks HKEY_LOCAL_MACHINE, and any other number is taken as the root
        // handle itself.
        REGISTRY reg("App", "Software\\Halvo\\", 1);
        ASSERT_NE(reg.hkApp, nullptr);
        EXPECT_EQ(reg.hkBase, HKEY_CURRENT_USER);
        EXPECT_EQ(Str(reg.GetKeyName()), "Software\\Halvo\\App");
        EXPECT_EQ(reg.Write("v", "1"), 1);
    }
    // The file holds a bracketed section line for the full key path, followed by one quoted
    // name=value line, each ending in CR LF.
    EXPECT_NE(UserFile().find("[HKEY_CURRENT_USER\\Software\\Halvo\\App]\r\n\"v\"=\"1\"\r\n"),
              std::string::npos);
    REGISTRY machine("App", "Software\\Halvo", 0);
    EXPECT_EQ(machine.hkBase, HKEY_LOCAL_MACHINE);
    // Any other number is the root itself.
    REGISTRY classes(".vek", "", static_cast<int>(reinterpret_cast<std::intptr_t>(HKEY_CLASSES_ROOT)));
    // The root handle is passed through the int argument by casting it.
    ASSERT_NE(classes.hkApp, nullptr);
    EXPECT_EQ(classes.hkBase, HKEY_CLASSES_ROOT);
    // The key made under HKEY_CLASSES_ROOT is expected to be visible as Software\Classes below
    // HKEY_LOCAL_MACHINE.
    EXPECT_EQ(REGISTRY::TestAccess(HKEY_LOCAL_MACHINE, "Software\\Classes\\.vek", REGISTRY_READ), 1);
}

TEST_F(RegistryTest, OpenFailuresAndTheirReports) {
    // Counts the reports made while it lives; Last gives the condition, info and silent flag of
    // the newest one.
    halvo::AssertCounter asserts;
    REGISTRY missing(HKEY_CURRENT_USER, "Software", "Nope", REGISTRY_READ);
    EXPECT_EQ(missing.hkApp, nullptr);
    EXPECT_TRUE(missing.KeyName.IsNull());
    EXPECT_EQ(asserts.Count(), 0);  // the long constructor reports nothing

    // Flag value 259 is rejected with the report "FALSE", and the TestAccess below confirms that
    // no key was created.
    REGISTRY badFlags(HKEY_CURRENT_USER, "Software", "X", static_cast<REGISTRYFLAGS>(259));
    EXPECT_EQ(badFlags.hkApp, nullptr);
    ASSERT_EQ(asserts.Count(), 1);
    EXPECT_EQ(asserts.Last().condition, "FALSE");
    EXPECT_EQ(REGISTRY::TestAccess(HKEY_CURRENT_USER, "Software\\X", REGISTRY_READ), 0);

    REGISTRY bracket("<App>", "Software", 1);
    ASSERT_EQ(asserts.Count(), 2);
    EXPECT_EQ(asserts.Last().condition, "app[0]!='<'");
    EXPECT_NE(bracket.hkApp, nullptr);  // reported, then carried on

    // Root number 7 is taken as a handle and fails to open. The report's info joins app, base and
    // root with slashes, and it is a silent one.
    REGISTRY badRoot("App", "Base", 7);
    EXPECT_EQ(badRoot.hkApp, nullptr);
    ASSERT_EQ(asserts.Count(), 3);
    EXPECT_EQ(asserts.Last().condition, "this->hkApp!=NULL");
    EXPECT_EQ(asserts.Last().info, "App/Base/7");
    EXPECT_EQ(asserts.Last().silent, 1);

    // A key that could not be opened fails every call.
    unsigned long len = 10;
    char buf[10];
    // Starts non-null, so the EnumKeyNames check below shows that a failing call also clears it.
    STRING names("x");
    EXPECT_EQ(badRoot.Write("v", "x"), 0);
    EXPECT_EQ(badRoot.WriteDword("v", 1), 0);
    // A failed Read also sets the length to 0.
    EXPECT_EQ(badRoot.Read("v", buf, &len), 0);
    EXPECT_EQ(len, 0u);
    EXPECT_TRUE(badRoot.Read("v").IsNull());
    EXPECT_EQ(badRoot.EnumKeyNames(names), 0);
    EXPECT_TRUE(names.IsNull());
    EXPECT_EQ(badRoot.EnumKeyNames().NumItems(), 0);
    EXPECT_EQ(badRoot.DeleteValue("v"), 0);
    EXPECT_EQ(badRoot.DeleteKey("v", 1), 0);
    // Even with a valid, open target, a copy from a key that never opened fails.
    EXPECT_EQ(badRoot.CopyTo(bracket, 1), 0);
}

TEST_F(RegistryTest, EveryValueTypeRoundTrips) {
    REGISTRY reg(HKEY_CURRENT_USER, "Software\\Halvo", "Types", REGISTRY_CREATE);
    ASSERT_NE(reg.hkApp, nullptr);
    std::string every;
    // Binary values must keep every byte value from 0 to 255, zero included.
    for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
    // The texts include an empty one, quotes and backslashes that the file must escape, and bytes
    // above 0x7F.
    const char* texts[] = {"abc", "", "say \"hi\" in C:\\Program Files\\",
                           "Gr\xC3\xBC\xC3\x9F"
                           "e \xE2\x82\xAC 5"};
    for (int i = 0; i < 4; ++i) ASSERT_EQ(reg.Write(("t" + std::to_string(i)).c_str(), texts[i]), 1);
    ASSERT_EQ(reg.Write("stringobj", STRING("obj")), 1);
    ASSERT_EQ(reg.Write("bin", every.data(), 256), 1);
    ASSERT_EQ(reg.Write("binobj", BINARY("\0\1", 2)), 1);
    unsigned long len = 3;
    // With an unsigned long* the length comes from the pointer, here 3 bytes.
    ASSERT_EQ(reg.Write("binlen", "xyz", &len), 1);
    ASSERT_EQ(reg.WriteDword("dw", 0xFEDCBA98ul), 1);
    // A null name writes the key's default value, which is read back below by the name "".
    ASSERT_EQ(reg.Write(nullptr, "default"), 1);

    // A later object (so the file, not memory) gives back the same bytes.
    REGISTRY again(HKEY_CURRENT_USER, "SOFTWARE\\halvo\\types", nullptr, REGISTRY_READ);
    // again opened the path in another letter case, so key names are matched without regard to
    // case.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Str(again.Read(("t" + std::to_string(i)).c_str())), texts[i]);
    EXPECT_EQ(Str(again.Read("stringobj")), "obj");
    EXPECT_EQ(Str(again.Read("bin")), every);
    EXPECT_EQ(Str(again.Read("binobj")), std::string("\0\1", 2));
    EXPECT_EQ(Str(again.Read("binlen")), "xyz");
    EXPECT_EQ(Str(again.Read("")), "default");
    EXPECT_EQ(again.ReadDword("dw"), 0xFEDCBA98ul);
    int asInt = 0;
    EXPECT_EQ(again.ReadDword("dw", &asInt), 1);
    // The int overload gets the same 32-bit pattern, read as a signed number.
    EXPECT_EQ(asInt, static_cast<int>(0xFEDCBA98u));
    EXPECT_TRUE(again.Read("missing").IsNull());
    EXPECT_EQ(again.Write("v", "x"), 0);  // opened for reading only
    // Inside the file, quotes and backslashes in text values are each escaped with a backslash.
    EXPECT_NE(UserFile().find("\"t2\"=\"say \\\"hi\\\" in C:\\\\Program Files\\\\\""), std::string::npos);
}

TEST_F(RegistryTest, ReadIntoABuffer) {
    REGISTRY reg("App", "Software", 1);
    reg.Write("s", "abc");
    reg.Write("b", "\x01\x02\x03\x04\x05", 5);
    struct Case {
        const char* name;
        unsigned long capacity;
        int ok;
        unsigned long len;
        std::string bytes;  // what the buffer starts with afterwards
    };
    // "abc" is stored with its zero, so its length is 4. With capacity 10 a second zero follows;
    // with capacity 4 only the stored four bytes are written; with capacity 3 nothing is written
    // and the length becomes 0. A 5-byte binary value gets a zero behind it only when there is
    // room for it.
    const Case cases[] = {
        {"s", 10, 1, 4, std::string("abc\0\0", 5)},  // the text's zero, then the one added behind it
        {"s", 4, 1, 4, std::string("abc\0#", 5)},    // no room for the extra zero
        {"s", 3, 0, 0, "#####"},
        {"b", 5, 1, 5, "\x01\x02\x03\x04\x05"},
        {"b", 6, 1, 5, std::string("\x01\x02\x03\x04\x05\0", 6)},
        {"none", 10, 0, 0, "#####"},
    };
    for (const Case& c : cases) {
        char buf[16];
        // The '#' fill shows exactly which bytes each call wrote.
        std::memset(buf, '#', sizeof buf);
        unsigned long len = c.capacity;
        EXPECT_EQ(reg.Read(c.name, buf, &len), c.ok) << c.name << c.capacity;
        EXPECT_EQ(len, c.len) << c.name << c.capacity;
        EXPECT_EQ(std::string(buf, c.bytes.size()), c.bytes) << c.name << c.capacity;
        // The int-capacity overload returns the length read, or 0 when it fails.
        EXPECT_EQ(reg.Read(c.name, buf, static_cast<int>(c.capacity)), static_cast<int>(c.len));
    }
    char buf[4];
    // A negative capacity fails, and so do a null buffer and a null length.
    EXPECT_EQ(reg.Read("s", buf, -1), 0);
    EXPECT_EQ(reg.Read("s", nullptr, nullptr), 0);

    // Read(name) gives at most 8192 bytes.
    const std::string limit(8192, 'x');
    // Exactly 8192 bytes still come back from Read(name); one byte more gives a null result.
    reg.Write("big", limit.data(), 8192);
    EXPECT_EQ(reg.Read("big").Length(), 8192);
    reg.Write("big", (limit + "y").data(), 8193);
    EXPECT_TRUE(reg.Read("big").IsNull());
}

TEST_F(RegistryTest, ReadDwordOnlyForFourBytesThatAreNoText) {
    REGISTRY reg("App", "Software", 1);
    reg.WriteDword("dw", 42);
    reg.Write("s", "abc");  // four bytes with its zero
    reg.Write("b4", "\x07\0\0\0", 4);
    reg.Write("b3", "\x07\0\0", 3);
    struct Case {
        const char* name;
        int ok;
        unsigned long value;
    };
    // A DWORD value and any 4-byte binary value read as numbers. The text "abc" is also four bytes
    // with its zero but is refused as text, and 3 bytes are too few.
    const Case cases[] = {{"dw", 1, 42}, {"b4", 1, 7}, {"s", 0, 0}, {"b3", 0, 0}, {"none", 0, 0}};
    for (const Case& c : cases) {
        unsigned long v = 99;
        EXPECT_EQ(reg.ReadDword(c.name, &v), c.ok) << c.name;
        EXPECT_EQ(v, c.ok ? c.value : 99u) << c.name;  // untouched on failure
        // The one-argument form gives 0 whenever the read fails.
        EXPECT_EQ(reg.ReadDword(c.name), c.value) << c.name;
    }
}

TEST_F(RegistryTest, EnumerateValueNames) {
    REGISTRY reg("App", "Software", 1);
    STRING out;
    // With no values, the count is 0 and out is set to an empty, non-null text.
    EXPECT_EQ(reg.EnumKeyNames(out), 0);
    EXPECT_TRUE(out.NotNull() && out.Length() == 0);
    reg.Write("a", "1");
    reg.Write("b", "2");
    REGISTRY sub("Sub", "Software\\App", 1);  // sub-keys are not listed
    EXPECT_EQ(reg.EnumKeyNames(out), 2);
    // Value names are joined with '|'.
    EXPECT_EQ(Str(out), "a|b");
    const std::string longName(600, 'n');  // names come whole
    reg.WriteDword(longName.c_str(), 1);
    STRINGARRAY names = reg.EnumKeyNames();
    ASSERT_EQ(names.NumItems(), 3);
    EXPECT_EQ(Str(names[0]), "a");
    EXPECT_EQ(Str(names[2]), longName);
}

TEST_F(RegistryTest, CopyToKeepsOrOverwrites) {
    REGISTRY src("Src", "Software", 1);
    src.Write("s", "new");
    src.WriteDword("d", 5);
    src.Write("b", "\x01\x02", 2);
    src.Write("empty", "", 0);
    // 65537 bytes: read back as null from the copy target below.
    const std::string huge(65537, 'h');
    src.Write("huge", huge.data(), static_cast<int>(huge.size()));

    auto seed = [](REGISTRY& dst) {
        dst.Write("s", "old");
        dst.Write("b", "", 0);  // present but empty: copied over even without overwrite
    };
    {
        REGISTRY dst("Keep", "Software", 1);
        // Each target is seeded with "s" holding an old text and "b" empty, before either kind of
        // copy.
        seed(dst);
        // With overwrite 0, the existing "s" keeps "old", the missing "d" is added, and the empty
        // "b" is replaced.
        EXPECT_EQ(src.CopyTo(dst, 0), 1);
        EXPECT_EQ(Str(dst.Read("s")), "old");
        EXPECT_EQ(dst.ReadDword("d"), 5u);
        EXPECT_EQ(Str(dst.Read("b")), "\x01\x02");
        EXPECT_TRUE(dst.Read("huge").IsNull());  // beyond what a copy carries
    }
    {
        REGISTRY dst("Over", "Software", 1);
        seed(dst);
        // This overload names the target by root and path and overwrites every value it carries.
        EXPECT_EQ(src.CopyTo(HKEY_CURRENT_USER, "Software\\Over", 1), 1);
        EXPECT_EQ(Str(dst.Read("s")), "new");
        unsigned long len = 8;
        char buf[8];
        EXPECT_EQ(dst.Read("s", buf, &len), 1);
        EXPECT_EQ(len, 4u);  // still a text value with its zero
    }
    // Base "Software\" and app "\Fresh" join to Software\Fresh, created here. Of the five source
    // values only s, d, b and empty arrive, since huge is not carried.
    EXPECT_EQ(src.CopyTo(HKEY_LOCAL_MACHINE, "Software\\", "\\Fresh", 0), 1);
    REGISTRY fresh(HKEY_LOCAL_MACHINE, "Software\\Fresh", nullptr, REGISTRY_READ);
    EXPECT_EQ(fresh.EnumKeyNames().NumItems(), 4);
}

TEST_F(RegistryTest, DeleteValuesAndKeys) {
    REGISTRY reg("App", "Software", 1);
    reg.Write("v", "1");
    REGISTRY leaf("Leaf", "Software\\App", 1);
    REGISTRY deep("Deep", "Software\\App\\Tree\\Inner", 1);
    EXPECT_EQ(reg.DeleteValue("v"), 1);
    EXPECT_EQ(reg.DeleteValue("v"), 0);
    EXPECT_EQ(reg.DeleteKey("Tree", 0), 0);  // has sub-keys
    EXPECT_EQ(reg.DeleteKey("Leaf", 0), 1);
    // With the recursive flag, Tree is removed together with Inner and Deep below it.
    EXPECT_EQ(reg.DeleteKey("Tree", 1), 1);
    EXPECT_EQ(reg.DeleteKey("", 1), 0);  // never the key's whole tree
    EXPECT_EQ(reg.DeleteKey(nullptr, 1), 0);
    EXPECT_EQ(REGISTRY::TestAccess(HKEY_CURRENT_USER, "Software\\App", "Tree", REGISTRY_READ), 0);
    EXPECT_EQ(REGISTRY::TestAccess(HKEY_CURRENT_USER, "Software\\App", REGISTRY_READ), 1);
    EXPECT_EQ(deep.Write("v", "x"), 0);  // its key is gone
}

TEST_F(RegistryTest, TestAccessReadAndWrite) {
    REGISTRY reg("App", "Software\\Halvo", 1);
    EXPECT_EQ(REGISTRY::TestAccess(HKEY_CURRENT_USER, "Software\\Halvo", "App", REGISTRY_READ), 1);
    EXPECT_EQ(REGISTRY::TestAccess(HKEY_CURRENT_USER, "Software\\Halvo", "App", REGISTRY_WRITE), 1);
    EXPECT_EQ(REGISTRY::TestAccess(HKEY_CURRENT_USER, "Software\\Halvo\\Nope", REGISTRY_WRITE), 0);
    // A registry folder we may not write: readable, not writable.
    platform::Syscalls t = platform::RealSyscalls();
    t.access = [](const char*, int mode) {
        if (mode & W_OK) {
            errno = EACCES;
            return -1;
        }
        return 0;
    };
    platform::ScopedSyscalls scope(t);
    EXPECT_EQ(REGISTRY::TestAccess(HKEY_CURRENT_USER, "Software\\Halvo", "App", REGISTRY_READ), 1);
    // A create test needs write permission on the folder, so it fails while a read test still
    // succeeds.
    EXPECT_EQ(REGISTRY::TestAccess(HKEY_CURRENT_USER, "Software\\Halvo", "App", REGISTRY_CREATE), 0);
    REGISTRY writer(HKEY_CURRENT_USER, "Software\\Halvo\\App", nullptr, REGISTRY_WRITE);
    EXPECT_EQ(writer.hkApp, nullptr);
}

TEST_F(RegistryTest, CloseHandleTwice) {
    REGISTRY reg("App", "Software", 1);
    ASSERT_NE(reg.hkApp, nullptr);
    // Closing clears hkApp; a second close finds nothing to do, and the key name is kept.
    reg.CloseHandle();
    EXPECT_EQ(reg.hkApp, nullptr);
    reg.CloseHandle();
    EXPECT_EQ(reg.hkApp, nullptr);
    EXPECT_EQ(reg.Write("v", "x"), 0);
    EXPECT_EQ(Str(reg.GetKeyName()), "Software\\App");
}

TEST_F(RegistryTest, LogLinesAtLevelTwo) {
    LOGITARG("/LOGIT");
    LOGITARG("/D:2");
    {
        REGISTRY reg("App", "Software", 1);
        reg.Write("s", "abc");
        reg.Write("b", "\x01", 1);
        reg.WriteDword("d", 42);
        reg.Read("s");
        reg.Read("missing");
        reg.DeleteValue("s");
        reg.DeleteKey("nokey", 0);
    }
    // The log is closed before Slurp reads logit.log, which lands in the sandbox because that is
    // the current folder.
    LOGITARG("/LOGITCLOSE");
    const std::string log = Slurp(Path("logit.log"));
    // A DWORD write is logged as a String write with the number as its data. A missing value and a
    // missing key both log error=2.
    for (const char* line :
         {"] REGISTRY::Write String value= s; data=abc, error=00000000\r\n",
          "] REGISTRY::Write binary value= b, error=00000000\r\n",
          "] REGISTRY::Write String value= d; data=42, error=00000000\r\n",
          "] REGISTRY::Read key=s, ok=1, error=0\r\n", "] REGISTRY::Read key=missing, ok=0, error=2\r\n",
          "] REGISTRY::delete value= s, error=0\r\n", "] REGISTRY::delete key= nokey, error=2\r\n"})
        EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
}

TEST_F(RegistryTest, DamagedFileIsReportedInTheLog) {
    std::filesystem::create_directories(Path("registry"));
    Put(Path("registry/HKEY_CURRENT_USER.reg"),
        "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\App]\r\n\"a\"=\"1\"\r\n\"b\"=dword:xyz\r\n");
    LOGITARG("/LOGIT");
    REGISTRY reg(HKEY_CURRENT_USER, "Software\\App", nullptr, REGISTRY_READ);
    EXPECT_EQ(Str(reg.Read("a")), "1");
    LOGITARG("/LOGITCLOSE");
    const std::string log = Slurp(Path("logit.log"));
    EXPECT_NE(log.find("HKEY_CURRENT_USER.reg is damaged (line 5: "), std::string::npos) << log;
    // The log also names a file with ".corrupt-" in its name.
    EXPECT_NE(log.find(".corrupt-"), std::string::npos) << log;
}

}  // namespace
