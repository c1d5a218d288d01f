// What the Qt driver's tests share: the driver on Qt's offscreen platform (a child run under a
// real X server keeps its DISPLAY), and a settle that runs Qt's events and the thread's messages.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/qt/qt_display_driver.h"
#include "platform/winsys/winsys.h"

namespace qttest {

// Set by a test that runs a child of the test program under Xvfb: where the child writes.
inline constexpr const char* kChildOutput = "HALVO_QT_CHILD_OUT";

inline winsys::qt::QtDisplayDriver& QtDriver() {
    static const bool installed = [] {
        if (!std::getenv(kChildOutput)) setenv("QT_QPA_PLATFORM", "offscreen", 1);
        return winsys::qt::InstallQtDisplay();
    }();
    EXPECT_TRUE(installed);
    return *winsys::qt::CurrentQtDriver();
}

// Qt's events, then the thread's messages as a modeless dialog's loop runs them, until both are done.
inline void Settle() {
    for (int round = 0; round < 3; ++round) {
        QtDriver().ProcessEvents();
        MSG msg;
        while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
            if (root && IsDialogMessage(root, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
    }
}

}  // namespace qttest
