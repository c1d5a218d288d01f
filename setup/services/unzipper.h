// UNZIPPER: lists one ZIP archive and extracts its entries one at a time into a folder, for the
// installation's copy step. Before an entry may replace an existing file it applies the setup
// description's protected-files list (never replaced) and ask-before-overwrite list (the user decides).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vostel/core/string.h"

class UNZIPPER {
public:
    // Lists archive into the shared listing tables. askOverwrite and protectedFiles are "|"-separated
    // lists of ";"-separated fields: protected entries name a file or a wildcard pattern (field 0);
    // ask-overwrite entries name an entry exactly (field 0) and the text for the question (field 1).
    UNZIPPER(const STRING& archive, const STRING& askOverwrite, const STRING& protectedFiles);
    ~UNZIPPER();
    UNZIPPER(const UNZIPPER&) = delete;
    UNZIPPER& operator=(const UNZIPPER&) = delete;

    // Starts the walk over the listing: name receives the first entry's name (empty when the
    // archive listed nothing); returns its uncompressed size.
    unsigned long GetFirst(STRING& name);
    // The next entry; an empty name (size 0) ends the walk.
    unsigned long GetNext(STRING& name);

    // Extracts entry into folder unless the overwrite rules leave it alone. extracted, when given,
    // receives 1 if the engine ran and 0 if not. Returns 1 when the entry was extracted without any
    // complaint or was left alone, 0 when the engine reported anything but success.
    int Extract(const char* entry, const char* folder, int* extracted = nullptr);

    // The total uncompressed size of the last listing, for the progress bar.
    static unsigned long Total();

    // Asks whether the existing file described by text may be replaced: 1 yes, 0 no. The default
    // answers yes and logs the question; the message box takes its place once it exists.
    using OVERWRITEASKER = int (*)(const char* text);
    static OVERWRITEASKER SetOverwriteAsker(OVERWRITEASKER asker);  // nullptr: the default

private:
    bool TargetExists(const char* entry, const char* folder) const;

    STRING ArchivePath;
    STRING AskOverwrite;
    STRING ProtectedFiles;
    int Cursor = 0;
    std::vector<std::string> protected_;                     // field 0 of each protected entry
    std::vector<std::pair<std::string, std::string>> asks_;  // fields 0 and 1 of each ask entry
};
