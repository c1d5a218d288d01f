// The removal wizard: feedback (11), the remove-all choice (12) and the removal itself (7), with
// the feedback mail's parts built from the uninstall record.
#pragma once

#include <string>

#include "setup/engine/removal.h"
#include "setup/engine/setup_dialog_box.h"
#include "vostel/core/string.h"

namespace setup {

inline constexpr int kRemovalSteps = 4;

// One removal; the pages bind their controls to its texts.
struct RemovalRun {
    UninstallRecord record;
    std::string title;                // the removal title, also of the remove-all question
    STRING removeAll = "0";           // "1": the choice page's radio 222, remove everything
    bool removeAllConfirmed = false;  // an unattended run chose remove-all: no question
    STRING feedbackText = "";         // the feedback page's note
    STRING feedbackSent = "";         // "1" once a note went to the mail dialog

    bool RemoveAll() const { return removeAll.NotNull() && removeAll == "1"; }
};

// The run the pages work on, for the length of the wizard.
void SetRemovalPagesState(RemovalRun* run);

void BuildRemovalSteps(SETUPSTEP (&steps)[kRemovalSteps]);

struct FeedbackMail {
    std::string sender, recipient, server, subject, body;
};
// The mail of the feedback page from UninstallEmail ("recipient;server"), the product name and
// version; false when the address or server is malformed. The subject comes from the registry:
// control characters never reach the header.
bool BuildFeedbackMail(const std::string& uninstallEmail, const std::string& product,
                       const std::string& version, const std::string& body, FeedbackMail& mail);

}  // namespace setup
