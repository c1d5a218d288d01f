// The removal wizard: feedback (11), the remove-all choice (12) and the removal itself (7), with
// the feedback mail's parts built from the uninstall record.
#pragma once

#include <string>

#include "setup/engine/removal.h"
#include "setup/engine/setup_dialog_box.h"

namespace setup {

inline constexpr int kRemovalSteps = 4;

struct RemovalRun {
    UninstallRecord record;
    std::string title;  // the removal title, also of the remove-all question
    bool removeAll = false;
    bool removeAllConfirmed = false;  // an unattended run chose remove-all: no question
    bool feedbackSent = false;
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
