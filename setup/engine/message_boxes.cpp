#include "setup/engine/message_boxes.h"

#include <cstdio>
#include <string>

#include "setup/engine/setup_state.h"
#include "vostel/os/logit.h"

namespace setup {

namespace {

// A box with nobody to answer it: its title and text go to the log and to standard error, and
// its default button answers.
int ShowUnattended(const char* kind, const char* title, const char* text, int defaultAnswer) {
    const std::string shownTitle = title ? title : ApplicationTitle();
    const char* shownText = text ? text : "";
    LOGIT("WINHALVO::%s title=%s text=%s\n", kind, shownTitle.c_str(), shownText);
    std::fprintf(stderr, "%s: %s\n", shownTitle.c_str(), shownText);
    std::fflush(stderr);
    return defaultAnswer;
}

}  // namespace

void InfoMsgBox(const char* title, const char* text) {
    ShowUnattended("InfoMsgBox", title, text, 1);
}

void ErrorMsgBox(const char* title, const char* text) {
    ShowUnattended("ErrorMsgBox", title, text, 1);
}

int YesNoMsgBox(const char* title, const char* text) {
    return ShowUnattended("YesNoMsgBox", title, text, 1);
}

void SystemErrorBox(const char* title, const char* text) {
    const char* shownTitle = title ? title : "";
    const char* shownText = text ? text : "";
    LOGIT("SETUP::SystemErrorBox title=%s text=%s\n", shownTitle, shownText);
    std::fprintf(stderr, "%s: %s\n", shownTitle, shownText);
    std::fflush(stderr);
}

}  // namespace setup
