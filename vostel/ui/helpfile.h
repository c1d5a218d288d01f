// HELPFILE: the application's help. Here the help is a folder of HTML pages beside the program
// ("html/topic-<n>.html" for each topic); Display opens a topic's page through the shell. Topics
// may be mapped to others first (a fixed table of 128 mappings).
#pragma once

#include "platform/win_types.h"
#include "vostel/core/string.h"

class WINDOW;

class HELPFILE {
public:
    HELPFILE() = default;

    // The help's name: a folder, relative names taken beside the program. A name with a suffix
    // (".chm", ".hlp") that names no folder stands for the folder without the suffix.
    void SetFilename(const char* name);
    void SetOwner(HWND owner) { Owner = owner; }
    void SetAppName(const char* name) { AppName = name; }
    void SetMainTopic(int topic) { MainTopic = topic; }
    // 1 when added; 0 when the table is full (reported, the mapping refused).
    int AddMapping(int topic, int mappedTopic);

    // Shows the topic's page when it exists: 1 when shown, 0 otherwise.
    int Display(int topic);
    // Tries the window's id, then its parent's, and so on up until one is shown.
    int Display(const WINDOW& window);
    // The main topic, or the folder's "index.html" when no main topic is set.
    int Contents();
    // Whether the help folder exists.
    int IsValid() const;

    // The page of a topic ("<folder>/html/topic-<n>.html"), after the mappings; null when the
    // help has no such page.
    STRING TopicPage(int topic) const;

private:
    static constexpr int kMaxMappings = 128;
    struct MAPPING {
        int topic;
        int mappedTopic;
    };

    int Open(const STRING& page, const char* shown);

    STRING Filename;  // the folder, as found
    HWND Owner = nullptr;
    STRING AppName;
    int MainTopic = 0;
    int NumMappings = 0;
    MAPPING Mappings[kMaxMappings] = {};
};
