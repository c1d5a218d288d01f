// The wizard's walk through a step table, with page functions that return scripted buttons: skip,
// Back, Next and Cancel (with the question answered through automation), the first and last step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/module.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/winsys.h"
#include "setup/engine/setup_dialog_box.h"
#include "setup/engine/setup_state.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/assert.h"
#include "vostel/os/halvoapp.h"

namespace {

namespace aut = winsys::automation;

std::vector<int> script;   // the button each page shown returns, in order
std::vector<int> visited;  // the steps shown

// Records the step shown, then hands back the first scripted button and drops it; an empty script
// gives Cancel rather than reading past the end, and each case checks afterwards that every
// scripted button was used.
int ScriptedPage(setup::SETUPDIALOGBOX& wizard, DATADIALOG&) {
    visited.push_back(wizard.CurrentStep());
    if (script.empty()) return setup::kResultCancel;
    const int result = script.front();
    script.erase(script.begin());
    return result;
}

class WizardWalkTest : public ::testing::Test {
protected:
    // The English resource module goes to both the setup startup state and the application's
    // resources so the wizard can load its dialogs and strings; TearDown clears both references
    // before it frees the module.
    void SetUp() override {
        library_ = platform::LoadModule(SETUP_ENGLISH);
        ASSERT_NE(library_, nullptr);
        setup::Startup().resourceLibrary = library_;
        HALVOAPP::SetHinstanceAppRes(HALVOAPP::GetHandleInstanceApp(), library_);
    }
    void TearDown() override {
        // Scripted answers are cleared so that one test's automation cannot answer a dialog of the
        // next.
        aut::ClearScriptedAnswers();
        setup::Startup().resourceLibrary = nullptr;
        HALVOAPP::SetHinstanceAppRes(HALVOAPP::GetHandleInstanceApp(), nullptr);
        platform::FreeModule(library_);
    }
    HINSTANCE library_ = nullptr;
};

TEST_F(WizardWalkTest, ButtonsMoveThroughTheSteps) {
    constexpr int kNext = IDC_NEXT, kBack = IDC_BACK, kSkip = setup::kResultSkip,
                  kCancel = setup::kResultCancel;
    // One walk: the buttons the pages return in order, the answer to the cancel question (null
    // scripts none), the step ids expected to be shown, Run's expected result and the expected
    // number of assertion reports.
    struct Case {
        const char* what;
        std::vector<int> buttons;
        const char* cancelAnswer;  // the cancel question's answer, or null
        std::vector<int> steps;
        int result;
        int reports;
    } cases[] = {
        {"a first step that skips goes on", {kSkip, kNext, kCancel}, nullptr, {1, 2, 3}, 1, 0},
        {"skip repeats the way it came",
         {kNext, kNext, kBack, kSkip, kNext, kNext, kCancel},
         nullptr,
         {1, 2, 3, 2, 1, 2, 3},
         1,
         0},
        {"Back on the first step stays there", {kBack, kNext, kNext, kCancel}, nullptr, {1, 1, 2, 3}, 1, 1},
        {"Cancel answered No shows the step again",
         {kNext, kCancel, kNext, kCancel},
         "No",
         {1, 2, 2, 3},
         1,
         0},
        {"Cancel answered Yes ends the wizard", {kNext, kCancel}, "Yes", {1, 2}, 0, 0},
    };
    // Each case gets its own step table, script, answers and wizard, so no walk depends on the one
    // before. In the second case, Next goes 1 to 2 and 2 to 3, Back goes 3 to 2, Skip on 2 keeps
    // going back to 1, then Next, Next and Cancel give the visited steps 1, 2, 3, 2, 1, 2, 3.
    for (const Case& c : cases) {
        setup::SETUPSTEP steps[] = {
            {1, IDS_WELCOME_TITLE, IDS_WELCOME_SUBTITLE, IDD_WELCOME, 0, ScriptedPage, 0},
            {2, IDS_LICENSE_TITLE, IDS_LICENSE_SUBTITLE, IDD_LICENSE, 0, ScriptedPage, 0},
            {3, IDS_FINISH_TITLE, IDS_FINISH_SUBTITLE, IDD_FINISH, 0, ScriptedPage, 0},
            {setup::kStepEnd, 0, 0, 0, 0, nullptr, 0},
        };
        script = c.buttons;
        visited.clear();
        aut::ClearScriptedAnswers();
        // The answer matches the window whose text is "Walk", the title given to the wizard below,
        // and clicks its Yes or No button.
        if (c.cancelAnswer) {
            aut::AddScriptedAnswer({aut::Match::Text("Walk"),
                                    {aut::Action::ClickOn({aut::Match::Id(
                                        std::string(c.cancelAnswer) == "Yes" ? IDYES : IDNO)})},
                                    true});
        }
        // Counts the assertion reports raised during the run; Back on the first step is expected
        // to raise exactly one.
        halvo::AssertCounter reports;
        setup::SETUPDIALOGBOX wizard("Walk", "Leave?", -1);
        // In these cases Run gives 1 when the walk ends with a Cancel that has no scripted answer,
        // and 0 when the cancel question is answered Yes.
        EXPECT_EQ(wizard.Run(steps, 3), c.result) << c.what;
        EXPECT_EQ(visited, c.steps) << c.what;
        EXPECT_EQ(reports.Count(), c.reports) << c.what;
        EXPECT_TRUE(script.empty()) << c.what;
    }
}

// Checks the frame before any step runs: the placeholder is hidden and controls 100 and 101 are 3D
// horizontal lines two pixels high. A run with a single step then checks that this step hides Back
// and Next and labels Cancel "Finish".
TEST_F(WizardWalkTest, FrameLayoutAndLastStepButtons) {
    setup::SETUPDIALOGBOX wizard("Walk", "Leave?", -1);
    HWND frame = wizard.Frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(frame, IDC_PLACEHOLDER)));
    char name[64];
    for (int id : {100, 101}) {
        HWND line = GetDlgItem(frame, id);
        ASSERT_NE(line, nullptr) << id;
        GetClassName(line, name, sizeof name);
        EXPECT_STREQ(name, "HalvoWinClassHline3D");
        RECT r{};
        GetWindowRect(line, &r);
        EXPECT_EQ(r.bottom - r.top, 2) << id;
    }
    // These are statics because the page function is a lambda without captures, so it can serve as
    // a page function pointer and can reach test data only through statics.
    static HWND back, next, cancel;
    static std::string cancelText;
    setup::SETUPSTEP steps[] = {
        {7, IDS_FINISH_TITLE, IDS_FINISH_SUBTITLE, IDD_FINISH, 0,
         [](setup::SETUPDIALOGBOX& w, DATADIALOG&) {
             back = GetDlgItem(w.Frame(), IDC_BACK);
             next = GetDlgItem(w.Frame(), IDC_NEXT);
             cancel = GetDlgItem(w.Frame(), IDCANCEL);
             EXPECT_FALSE(IsWindowVisible(back));
             EXPECT_FALSE(IsWindowVisible(next));
             cancelText = GetWindowTextString(cancel);
             return setup::kResultCancel;
         },
         0},
        {setup::kStepEnd, 0, 0, 0, 0, nullptr, 0},
    };
    // The page returns Cancel with no scripted answer and Run gives 1, as in the walk cases; the
    // Cancel text is checked only after Run returns.
    EXPECT_EQ(wizard.Run(steps, 7), 1);
    EXPECT_EQ(cancelText, "Finish");
}

}  // namespace
