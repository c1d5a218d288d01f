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

// Each of these string ids must load as non-empty from every language library.
const unsigned kStrings[] = {2900, 2901, 2902, 2903, 2904, 2905, 2906, 2907, 2909, 2911, 2912, 2913,
                             2914, 2915, 2916, 2917, 2918, 2919, 2920, 2921, 2922, 2923, 2932, 2933,
                             2934, 2935, 2936, 2937, 2938, 2939, 2950, 2951, 2980, 2983, 2984, 2985,
                             2986, 2987, 2988, 2989, 2990, 2992, 2993, 2994, 2995, 2997, 2998, 3000,
                             3008, 3009, 3010, 3011, 3013, 3300, 3301, 3302, 3303, 3100, 3101, 3102,
                             3103, 3104, 3105, 3106, 3107, 3108, 3109, 3110, 3111, 3112, 3113, 3114,
                             3115, 3116, 3117, 3118, 3119, 3120, 3121, 3122, 3130, 3131, 3132, 3133,
                             3134, 3135, 3136, 3178, 3179, 3180, 3181, 3182, 3183, 3184, 3185, 3186, 3187,
                             3188, 3189, 3190, 3191, 3192, 3193, 3194, 3195, 3196, 3197, 3198, 3199};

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
    {{3130, 3133}, {"$PRODSOURCE", "$PRODDEPEND"}, 0},
    {{3131, 3133}, {"$PRODSOURCE", "$PRODDEPEND"}, 0},
    {{3132, 3133}, {"$PRODSOURCE", "$PRODDEPEND"}, 0},
    {{3134, 3133}, {"$PRODSOURCE"}, 0},
    {{3135, 3133}, {"$PRODSOURCE"}, 0},
    {{3181}, {"$PROGRAM"}, 0},
    {{3185, 3186}, {"$PROG"}, 0},
    {{3188}, {"$FILE"}, 0},
    {{3192}, {"$OPERATION"}, 0},
    {{3193}, {"$OPERATION"}, 0},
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
    {IDD_ORDER_WELCOME, {280, 201}},
    {IDD_ORDER_DISTRIBUTOR, {401}},
    {IDD_ORDER_ONLINE, {200, 101}},
    {IDD_ORDER_PRODUCTS, {270, 271, 200, 201, 202, 203, 204, 205, 280, 281, 282, 283, 284, 285, 290, 291, 292, 293, 294, 295}},
    {IDD_ORDER_LICENSE, {201, 280, 281, 282}},
    {IDD_ORDER_ADDRESS, {201, 202, 203, 204, 205, 206, 207, 208}},
    {IDD_ORDER_PAYMENT, {220, 221, 222, 223, 224, 225, 201, 202, 203, 204, 280, 283, 284, 285}},
    {IDD_ORDER_REMARK, {200}},
    {IDD_ORDER_TEXT, {200}},
    {IDD_ORDER_DELIVERY, {106, 107, 108, 201, 202}},
    {IDD_ORDER_END, {}},
};

// The search restarts one character after each hit, so overlaps count: "aaa" holds "aa" twice.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Each test gets one library name. SetUp loads it and stops the test if that fails; TearDown frees
// it.
class LanguageLibrary : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        library_ = platform::LoadModule(GetParam());
        ASSERT_NE(library_, nullptr) << platform::ModuleError();
    }
    void TearDown() override { platform::FreeModule(library_); }
    // A missing string reads as "", so a check against "" catches both absent and empty texts.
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
        // Counting every "%" and taking away the "%s" hits leaves a nonzero number for any other
        // percent sign, such as "%d" or a lone "%".
        EXPECT_EQ(Count(text, "%") - Count(text, "%s"), 0) << filled.ids[0];
    }
    // On an empty string, [0] yields the terminating null, so a missing suffix fails the check
    // without reading past the end.
    EXPECT_EQ(Text(IDS_LANGUAGE_SUFFIX)[0], '.');
    EXPECT_EQ(Count(Text(IDS_DEFAULTCONFIG_LIST), "|"), 2);
    EXPECT_EQ(Text(IDS_LICENSE_LANGUAGE).find_first_not_of("0123456789"), std::string::npos);
    // The order's lists by field, and a cipher key Blowfish takes in whole blocks.
    const std::pair<unsigned, int> bars[] = {{3190, 2}, {3191, 2}, {3195, 5}, {3196, 4}, {3199, 1}};
    // Each pair is an id and how many "|" separators its text must hold.
    for (const auto& [id, n] : bars) EXPECT_EQ(Count(Text(id), "|"), n) << id;
    EXPECT_EQ(Text(IDS_ORDER_CIPHER_KEY).size() % 8, 0u);
}

// Every page template must load. Control ids above zero, other than 0xFFFF, must not repeat, and
// every listed id must be present.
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

// Runs both tests once for the English library and once for the German one.
INSTANTIATE_TEST_SUITE_P(Setup, LanguageLibrary, ::testing::Values(SETUP_ENGLISH, SETUP_GERMAN));

TEST(LanguageLibraries, GermanIsNotEnglish) {
    HINSTANCE english = platform::LoadModule(SETUP_ENGLISH);
    HINSTANCE german = platform::LoadModule(SETUP_GERMAN);
    ASSERT_TRUE(english && german);
    // The optionals are compared, so two missing strings would be equal and fail the check.
    for (unsigned id : {IDS_TITLE, IDS_LANGUAGE_SUFFIX, IDS_NO_SETUP_CFG}) {
        EXPECT_NE(platform::LoadStringResource(english, id), platform::LoadStringResource(german, id)) << id;
    }
    // German must carry exactly "49" here, and English must carry something else.
    EXPECT_EQ(platform::LoadStringResource(german, IDS_LICENSE_LANGUAGE).value_or(""), "49");
    EXPECT_NE(platform::LoadStringResource(english, IDS_LICENSE_LANGUAGE).value_or(""), "49");
    platform::FreeModule(english);
    platform::FreeModule(german);
}

}  // namespace
