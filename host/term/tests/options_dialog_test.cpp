// The settings dialog: the emulation's options page opened from the menu, an option changed by a
// click, and the new options string both in the running instance and in the settings file.
#include <gtest/gtest.h>

#include <QAction>
#include <chrono>
#include <future>

#include "host/term/main_window.h"
#include "host/term/session.h"
#include "host/term/tests/offscreen_application.h"
#include "platform/winsys/automation.h"
#include "platform/winsys/winsys.h"
#include "testing/scratch_folder.h"

using namespace halvoterm;

namespace {

namespace au = winsys::automation;

class OptionsDialogTest : public ScratchDirTest {};

TEST_F(OptionsDialogTest, ChangedOptionReachesTheSettingsFile) {
    halvotermtest::NeedApplication();

    TERMSETTINGS settings;
    settings.module = PLAVAN_MODULE_PATH;
    settings.emulation = 3;
    settings.options = "[3]{nrc:K}{utf8}*";
    settings.fontSize = 11;
    Session session(settings);
    ASSERT_TRUE(session.HasInstance()) << session.Error();
    UserSettings user(Path("settings"));
    MainWindow window(session, settings, user);

    QAction* edit = nullptr;
    for (QAction* action : window.findChildren<QAction*>())
        if (action->text() == "Emulation options...") edit = action;
    ASSERT_NE(edit, nullptr);

    au::Session person;
    auto driver = std::async(std::launch::async, [] {
        const au::Found page = au::WaitForWindow({au::Match::Text("Options")});
        ASSERT_TRUE(page) << page.message;
        for (const int id : {200, 207, IDOK}) {
            const au::Found control = au::FindIn(page.hwnd, {au::Match::Id(id)});
            ASSERT_TRUE(control) << control.message;
            const au::Outcome clicked = au::Click(control.hwnd);
            EXPECT_TRUE(clicked) << clicked.message;
        }
    });
    edit->trigger();
    // Messages keep flowing until the person is done, as in the program's own loop.
    while (driver.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
    }
    driver.get();

    EXPECT_EQ(session.Options(), "[3]{nrc:K}{del}*");
    EXPECT_EQ(UserSettings(Path("settings")).Options(3), "[3]{nrc:K}{del}*");
}

}  // namespace
