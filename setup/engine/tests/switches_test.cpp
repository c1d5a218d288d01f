// The values of setup's switches (WRITEREG/DELETEREG requests, the start-up delay) and the
// built-in new-style hook.
#include <gtest/gtest.h>

#include "setup/engine/hook_library.h"
#include "setup/engine/registry_switches.h"
#include "setup/engine/setup_entry.h"
#include "testing/scratch_folder.h"
#include "vostel/os/logit.h"

namespace {

// A value splits on "|" into app, name and data, and missing trailing fields become empty. More
// fields than maxFields are refused. An app that is empty, holds a slash or backslash, or is
// exactly "." or ".." is refused.
TEST(RegistryRequest, FieldsAndRefusals) {
    struct Case {
        const char* value;
        int maxFields;
        bool ok;
        const char *app, *name, *data;
    } cases[] = {
        {"MyApp|Path|/data", 3, true, "MyApp", "Path", "/data"},
        {"MyApp|Path|D:\\Data", 3, true, "MyApp", "Path", "D:\\Data"},
        {"MyApp|Path|", 3, true, "MyApp", "Path", ""},
        {"MyApp|Path", 3, true, "MyApp", "Path", ""},
        {"MyApp", 3, true, "MyApp", "", ""},
        {"My..App|Path|x", 3, true, "My..App", "Path", "x"},
        {"MyApp|Path|a|b", 3, false, "", "", ""},
        {"|Path|x", 3, false, "", "", ""},
        {"", 3, false, "", "", ""},
        {"Sub\\Key|Path|x", 3, false, "", "", ""},
        {"Sub/Key|Path|x", 3, false, "", "", ""},
        {"..|Path|x", 3, false, "", "", ""},
        {".|Path|x", 3, false, "", "", ""},
        {"MyApp|Path", 2, true, "MyApp", "Path", ""},
        {"MyApp|Path|x", 2, false, "", "", ""},
    };
    for (const Case& c : cases) {
        setup::RegistryRequest request;
        std::string why;
        // A refusal must come with a reason.
        EXPECT_EQ(setup::ParseRegistryRequest(STRING(c.value), c.maxFields, request, why), c.ok) << c.value;
        if (!c.ok) {
            EXPECT_FALSE(why.empty()) << c.value;
            continue;
        }
        EXPECT_EQ(request.app, c.app) << c.value;
        EXPECT_EQ(request.name, c.name) << c.value;
        EXPECT_EQ(request.data, c.data) << c.value;
    }
    setup::RegistryRequest request;
    std::string why;
    // A null STRING is refused like an empty one.
    EXPECT_FALSE(setup::ParseRegistryRequest(STRING(), 3, request, why));
}

TEST(StartupDelay, ClampedNotOverflowed) {
    // Negative and non-numeric values give 0, and leading digits are read ("2s" gives 2). "3601"
    // gives 3600. A value too large for int gives kMaxStartupDelay instead of overflowing.
    const std::pair<const char*, int> cases[] = {
        {"3", 3},       {"0", 0},       {"-5", 0},  {"99999999999", setup::kMaxStartupDelay},
        {"3600", 3600}, {"3601", 3600}, {"abc", 0}, {"2s", 2},
        {nullptr, 0}};
    for (const auto& [value, seconds] : cases) {
        EXPECT_EQ(setup::StartupDelaySeconds(value), seconds) << (value ? value : "<null>");
    }
}

using DummyHookTest = ScratchDirTest;

TEST_F(DummyHookTest, LogsItsCallAndAgrees) {
    // The built-in hook returned is the dummy itself.
    EXPECT_EQ(setup::NewSetupHookFunction(), &setup::NewSetupHookDummy);
    ASSERT_EQ(LOGITARG(("/LOGIT:" + Path("hook.log")).c_str()), 1);
    // The dummy returns 1 and logs its first two arguments and the pointer as eight hex digits
    // ending in CRLF.
    EXPECT_EQ(setup::NewSetupHookDummy(5, 2, nullptr, nullptr, 0, reinterpret_cast<void*>(0x1234)), 1);
    // The log is closed before reading so its line is in the file.
    LOGITARG("/LOGITCLOSE");
    EXPECT_NE(Slurp(Path("hook.log")).find("SETUP::NewSetupHookDummy 5 2 00001234\r\n"), std::string::npos);
}

}  // namespace
