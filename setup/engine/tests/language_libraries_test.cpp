// The language libraries built beside setup: every string and page template the engine asks for
// is there in each language, with the variables and formats its callers fill in.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/resources.h"
#include "setup/resources/setup_ids.h"

namespace {

const unsigned kStrings[] = {2900, 2901, 2902, 2903, 2904, 2905, 2906, 2907, 2909, 2911, 2912, 2913,
                             2914, 2915, 2916, 2917, 2918, 2919, 2920, 2921, 2922, 2923, 2932, 2933,
                             2934, 2935, 2936, 2937, 2938, 2939, 2950, 2951, 2980, 2983, 2984, 2985,
                             2986, 2987, 2988, 2989, 2990, 2992, 2993, 2994, 2995, 2997, 2998, 3000,
                             3008, 3009, 3010, 3011, 3013, 3300, 3301, 3302, 3303};

// What each caller fills in: the variables a text must hold and the number of "%s" it may have.
struct Filled {
    std::vector<unsigned> ids;  // joined in this order
    std::vector<const char*> variables;
    int formats;
};
const Filled kFilled[] = {
    {{2914}, {"$PROG"}, 0},
    {{2915}, {"$PROG"}, 0},
    {{2919}, {"$PROG"}, 0},
    {{2950}, {}, 1},
    {{2988}, {"$FILE", "$PROGRAM"}, 0},
    {{2989}, {"$PROGRAM"}, 0},
    {{2992}, {}, 1},
    {{2994}, {"$PROGRAM"}, 0},
    {{2998}, {"$PROGRAM"}, 0},
    {{3008, 3009}, {"$PROGRAM", "$DIR"}, 0},
    {{3010, 3011}, {"$PROGRAM", "$DIR"}, 0},
    {{2900}, {"Halvo"}, 0},
    {{2901}, {"Halvo"}, 0},
};

// Page templates and the control ids their pages rely on.
const std::pair<unsigned, std::vector<int>> kDialogs[] = {
    {IDD_WIZARD, {10782, 10783, 10793, 10792, 10791, 901, 10780, 10781, 2}},
    {IDD_WELCOME, {221, 222, 223}},
    {IDD_FOLDER, {201, 101, 202}},
    {IDD_LICENSE, {201, 101, 241}},
    {IDD_COPY, {901, 201}},
    {IDD_SHORTCUTS, {221, 222, 223, 241}},
    {IDD_ADVERTISE, {280, 281, 201, 101}},
    {IDD_FINISH, {2070, 281}},
    {IDD_CONFIGFOLDER, {221, 222, 223, 224, 225, 201, 101}},
    {IDD_DEFAULTCONFIG, {221, 222, 223, 224, 225, 401}},
    {IDD_FEEDBACK, {202, 110}},
    {IDD_REMOVE_CHOICE, {221, 222}},
    {IDD_REMOVING, {901, 201, 202}},
    {IDD_MAIL, {1001, 1002, 1003, 1004, 1005, 1009, 2}},
};

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class LanguageLibrary : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        library_ = platform::LoadModule(GetParam());
        ASSERT_NE(library_, nullptr) << platform::ModuleError();
    }
    void TearDown() override { platform::FreeModule(library_); }
    std::string Text(unsigned id) const { return platform::LoadStringResource(library_, id).value_or(""); }
    HINSTANCE library_ = nullptr;
};

TEST_P(LanguageLibrary, EveryStringWithWhatItsCallerFillsIn) {
    for (unsigned id : kStrings) EXPECT_NE(Text(id), "") << id;
    for (const Filled& filled : kFilled) {
        std::string text;
        for (unsigned id : filled.ids) text += Text(id);
        for (const char* variable : filled.variables)
            EXPECT_GE(Count(text, variable), 1) << filled.ids[0] << " " << variable;
        EXPECT_EQ(Count(text, "%s"), filled.formats) << filled.ids[0];
        EXPECT_EQ(Count(text, "%") - Count(text, "%s"), 0) << filled.ids[0];
    }
    EXPECT_EQ(Text(IDS_LANGUAGE_SUFFIX)[0], '.');
    EXPECT_EQ(Count(Text(IDS_DEFAULTCONFIG_LIST), "|"), 2);
    EXPECT_EQ(Text(IDS_LICENSE_LANGUAGE).find_first_not_of("0123456789"), std::string::npos);
}

TEST_P(LanguageLibrary, EveryPageTemplateWithItsControls) {
    for (const auto& [dialog, ids] : kDialogs) {
        const std::optional<platform::DialogTemplate> page = platform::LoadDialogResource(library_, dialog);
        ASSERT_TRUE(page.has_value()) << dialog;
        std::set<int> present;
        for (const platform::DialogControl& control : page->controls) {
            if (control.id > 0 && control.id != 0xFFFF) {
                EXPECT_TRUE(present.insert(control.id).second) << dialog << ": id " << control.id << " twice";
            }
        }
        for (int id : ids) EXPECT_EQ(present.count(id), 1u) << dialog << ": control " << id;
    }
}

INSTANTIATE_TEST_SUITE_P(Setup, LanguageLibrary, ::testing::Values(SETUP_ENGLISH, SETUP_GERMAN));

TEST(LanguageLibraries, GermanIsNotEnglish) {
    HINSTANCE english = platform::LoadModule(SETUP_ENGLISH);
    HINSTANCE german = platform::LoadModule(SETUP_GERMAN);
    ASSERT_TRUE(english && german);
    for (unsigned id : {IDS_TITLE, IDS_LANGUAGE_SUFFIX, IDS_NO_SETUP_CFG}) {
        EXPECT_NE(platform::LoadStringResource(english, id), platform::LoadStringResource(german, id)) << id;
    }
    EXPECT_EQ(platform::LoadStringResource(german, IDS_LICENSE_LANGUAGE).value_or(""), "49");
    EXPECT_NE(platform::LoadStringResource(english, IDS_LICENSE_LANGUAGE).value_or(""), "49");
    platform::FreeModule(english);
    platform::FreeModule(german);
}

}  // namespace
