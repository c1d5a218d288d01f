/*
 * Shows modal message boxes with no owner window, each brought to the foreground and logged first.
 * Show starts the window system, puts the application title in place of a null title and an empty
 * text in place of null, and returns the button pressed; YesNoMsgBox reduces that to 1 or 0.
 */
#include "setup/engine/message_boxes.h"

#include <string>

#include "platform/winsys/winsys.h"
#include "setup/engine/setup_state.h"
#include "vostel/os/logit.h"
#include "vostel/ui/ui_start.h"

namespace setup {

namespace {

int Show(const char* kind, const char* title, const char* text, UINT type) {
    halvo::ui::StartWindowSystem();
    const std::string shownTitle = title ? title : ApplicationTitle();
    const char* shownText = text ? text : "";
    LOGIT("WINHALVO::%s title=%s text=%s\n", kind, shownTitle.c_str(), shownText);
    return MessageBox(nullptr, shownText, shownTitle.c_str(), type | MB_SETFOREGROUND);
}

}  // namespace

void InfoMsgBox(const char* title, const char* text) {
    Show("InfoMsgBox", title, text, MB_ICONINFORMATION);
}

void ErrorMsgBox(const char* title, const char* text) {
    Show("ErrorMsgBox", title, text, MB_ICONERROR);
}

int YesNoMsgBox(const char* title, const char* text) {
    return Show("YesNoMsgBox", title, text, MB_ICONQUESTION | MB_YESNO) == IDYES ? 1 : 0;
}

void SystemErrorBox(const char* title, const char* text) {
    halvo::ui::StartWindowSystem();
    // Unlike Show, a null title stays empty here instead of becoming ApplicationTitle().
    const char* shownTitle = title ? title : "";
    const char* shownText = text ? text : "";
    LOGIT("SETUP::SystemErrorBox title=%s text=%s\n", shownTitle, shownText);
    MessageBox(nullptr, shownText, shownTitle, MB_ICONERROR | MB_SETFOREGROUND);
}

}  // namespace setup
