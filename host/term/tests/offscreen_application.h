// One application object for every test of the binary that needs Qt (fonts, widgets), offscreen:
// Qt allows one per process, made on first use and kept until the process ends.
#pragma once

#include <QApplication>

namespace halvotermtest {

inline void NeedApplication() {
    static int argc = 1;
    static char name[] = "halvoterm_tests";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

}  // namespace halvotermtest
