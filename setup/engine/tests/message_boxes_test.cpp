// setup's message boxes are the window system's: automation answers them, and with nobody there
// they take their default button.
#include "setup/engine/message_boxes.h"

#include <gtest/gtest.h>

#include "platform/winsys/automation.h"
#include "platform/winsys/winsys.h"

namespace {

using winsys::automation::Action;
using winsys::automation::Match;

void Answer(const char* title, int button) {
    winsys::automation::AddScriptedAnswer({Match::Text(title), {Action::ClickOn({Match::Id(button)})}});
}

TEST(SetupMessageBoxes, AnsweredThroughAutomation) {
    Answer("Question", IDNO);
    EXPECT_EQ(setup::YesNoMsgBox("Question", "Go on?"), 0);
    Answer("Question", IDYES);
    EXPECT_EQ(setup::YesNoMsgBox("Question", "Go on?"), 1);
    // Without a title the box takes the application title.
    Answer("Halvo", IDOK);
    setup::InfoMsgBox(nullptr, "Done.");
    Answer("Failure", IDOK);
    setup::ErrorMsgBox("Failure", "It did not work.");
    const winsys::automation::Outcome used = winsys::automation::VerifyScriptedAnswersUsed();
    EXPECT_TRUE(used) << used.message;
    winsys::automation::ClearScriptedAnswers();
}

TEST(SetupMessageBoxes, NobodyThereTakesTheDefault) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(setup::YesNoMsgBox("Unattended", "Go on?"), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("\"Unattended\": Go on?"), std::string::npos) << err;
}

}  // namespace
