// The values of setup's switches: WRITEREG/DELETEREG requests and the start-up delay.
#include <gtest/gtest.h>

#include "setup/engine/registry_switches.h"
#include "setup/engine/setup_entry.h"

namespace {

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
    EXPECT_FALSE(setup::ParseRegistryRequest(STRING(), 3, request, why));
}

TEST(StartupDelay, ClampedNotOverflowed) {
    const std::pair<const char*, int> cases[] = {{"3", 3},          {"0", 0},       {"-5", 0},
                                                 {"99999999999", setup::kMaxStartupDelay},
                                                 {"3600", 3600},    {"3601", 3600}, {"abc", 0},
                                                 {"2s", 2},         {nullptr, 0}};
    for (const auto& [value, seconds] : cases) {
        EXPECT_EQ(setup::StartupDelaySeconds(value), seconds) << (value ? value : "<null>");
    }
}

}  // namespace
