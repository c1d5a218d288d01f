// What halvoterm runs with: the command line read into one record, and the user's settings (the
// options string of each emulation, the font size) kept in a HASH file in the XDG config folder.
#pragma once

#include <string>
#include <vector>

#include "vostel/stores/hash.h"

namespace halvoterm {

struct TERMSETTINGS {
    int emulation = 3;          // VT220
    std::string options;        // "[n]...*", empty: the saved or default options
    bool optionsGiven = false;  // --options: also saved for the emulation
    int fontSize = 0;           // 0: the saved size, else the default
    int columns = 80, rows = 24;
    int scrollBackRows = 10000;
    std::string title = "halvoterm";
    std::string dumpFile;              // SIGUSR1 writes the screen here (tests)
    std::string module;                // the emulation module's name or path, empty: "plavan"
    std::string printFolder;           // printer jobs as PDF files, empty: the home folder
    std::vector<std::string> command;  // empty: the user's shell
};

// The emulation number for a name ("vt220", "VT220", "linux", "sun cde", ...), or -1.
int EmulationByName(const std::string& name);

// Reads the arguments (without the program name). False with *error set on a bad one.
bool ParseArguments(const std::vector<std::string>& args, TERMSETTINGS& out, std::string* error);
std::string Usage();

// An options string for the emulation: "[n]tokens*" as given, or tokens alone wrapped so.
// Empty when the text names another emulation.
std::string NormaliseOptions(int emulation, const std::string& text);

// The settings file: $XDG_CONFIG_HOME/halvoterm/settings (~/.config when unset).
std::string SettingsPath();

class UserSettings {
public:
    explicit UserSettings(std::string path);
    std::string Options(int emulation) const;  // empty when none is kept
    void SetOptions(int emulation, const std::string& options);
    int FontSize() const;  // 0 when none is kept
    void SetFontSize(int points);
    // Writes the whole file through a temporary file; false when it could not be written.
    bool Save() const;

private:
    std::string Get(const std::string& key) const;

    std::string path_;
    HASH values_;
};

}  // namespace halvoterm
