// HELPFILE over a folder of HTML pages: known topics, mappings and their limit, the walk up the
// window chain, and the name forms.
#include "vostel/ui/helpfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "vostel/ui/dialog.h"
#include "vostel/ui/tests/data/ui_tests_ids.h"
#include "vostel/ui/tests/ui_test_support.h"

namespace {

using namespace uitest;

class HelpfileTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        std::filesystem::create_directories(Path("help/html"));
        for (int topic : {5, IDD_SMALL, IDOK})
            std::ofstream(Path("help/html/topic-" + std::to_string(topic) + ".html")) << "x";
        std::ofstream(Path("help/index.html")) << "x";
    }
};

TEST_F(HelpfileTest, TopicsMappingsAndNames) {
    HELPFILE help;
    EXPECT_EQ(help.IsValid(), 0);
    EXPECT_EQ(help.Display(5), 0);
    help.SetFilename(Path("help.chm").c_str());
    ASSERT_EQ(help.IsValid(), 1);
    EXPECT_EQ(help.Display(5), 1);  // shown through the shell, only logged in tests
    EXPECT_EQ(help.Display(6), 0);
    EXPECT_EQ(help.TopicPage(5), STRING((Path("help") + "/html/topic-5.html").c_str()));
    EXPECT_EQ(help.AddMapping(6, 5), 1);
    EXPECT_EQ(help.Display(6), 1);
    EXPECT_EQ(help.Contents(), 1);  // index.html
    help.SetMainTopic(7);
    EXPECT_EQ(help.Contents(), 0);

    // The table holds 128 mappings; more are refused after the report.
    halvo::AssertCounter reports;
    for (int i = 1; i < 128; ++i) EXPECT_EQ(help.AddMapping(1000 + i, 5), 1);
    EXPECT_EQ(reports.Count(), 0);
    EXPECT_EQ(help.AddMapping(2000, 5), 0);
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().condition, "this->NumMappings<ARRAYMAX(this->Mappings)");
    EXPECT_EQ(help.Display(2000), 0);
    EXPECT_EQ(help.Display(1127), 1);

    // A relative name is taken beside the program; a name that names nothing leaves it invalid.
    HELPFILE missing;
    missing.SetFilename("no-such-help.chm");
    EXPECT_EQ(missing.IsValid(), 0);
}

TEST_F(HelpfileTest, DisplayWalksUpTheWindowChain) {
    HELPFILE help;
    help.SetFilename(Path("help").c_str());
    DIALOG dialog(IDD_SMALL, nullptr);
    // Cancel has no page, its dialog has (template 201); OK has its own.
    EXPECT_EQ(help.Display(dialog.SubWin(IDCANCEL)), 1);
    EXPECT_EQ(help.Display(dialog.SubWin(IDOK)), 1);
    HELPFILE none;
    none.SetFilename(Path("nothing").c_str());
    EXPECT_EQ(none.Display(dialog.SubWin(IDCANCEL)), 0);
    EXPECT_EQ(&HALVOAPP::GetAppHelp(), &HALVOAPP::GetAppHelp());
}

}  // namespace
