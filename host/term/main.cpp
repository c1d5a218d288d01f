// halvoterm: a terminal window on the plug-in emulations, running the user's shell or a command.

#include <signal.h>

#include <QApplication>
#include <QMessageBox>
#include <clocale>
#include <cstdio>

#include "host/term/main_window.h"
#include "host/term/session.h"
#include "host/term/term_settings.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    halvoterm::TERMSETTINGS settings;
    std::string error;
    for (const std::string& a : args)
        if (a == "--help" || a == "-h") {
            std::fputs(halvoterm::Usage().c_str(), stdout);
            return 0;
        }
    if (!halvoterm::ParseArguments(args, settings, &error)) {
        std::fprintf(stderr, "halvoterm: %s\n%s", error.c_str(), halvoterm::Usage().c_str());
        return 2;
    }
    // A program that writes into a closed terminal must not end us.
    signal(SIGPIPE, SIG_IGN);

    halvoterm::UserSettings user(halvoterm::SettingsPath());
    if (settings.optionsGiven) {
        settings.options = halvoterm::NormaliseOptions(settings.emulation, settings.options);
        user.SetOptions(settings.emulation, settings.options);
        if (!user.Save()) std::fprintf(stderr, "halvoterm: the settings could not be saved\n");
    } else {
        settings.options = halvoterm::NormaliseOptions(settings.emulation, user.Options(settings.emulation));
        if (user.Options(settings.emulation).empty()) settings.options.clear();
    }
    if (settings.fontSize == 0) settings.fontSize = user.FontSize() ? user.FontSize() : 11;

    QApplication app(argc, argv);
    // Qt took the whole C locale from the environment; numbers written as text keep their point.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("halvoterm"));
    halvoterm::Session session(settings);
    if (!session.HasInstance()) {
        std::fprintf(stderr, "halvoterm: %s\n", session.Error().c_str());
        return 1;
    }
    if (!session.StartProgram()) {
        std::fprintf(stderr, "halvoterm: cannot start the program: %s\n", session.Error().c_str());
        return 1;
    }
    halvoterm::MainWindow window(session, settings, user);
    window.WatchDumpSignal();
    window.show();
    return app.exec();
}
