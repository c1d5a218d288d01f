/*
 * Turns a help name into a folder of HTML pages, maps topic numbers through a small table, and
 * opens the resulting pages through the shell. SetFilename must run first: TopicPage, Display,
 * Contents and IsValid all return 0 or null while Filename names no existing folder. A window's
 * help is looked up through its id and then each parent's id in turn.
 */
#include "vostel/ui/helpfile.h"

#include <algorithm>
#include <string>

#include "vostel/os/assert.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/ui/window.h"

namespace {

bool IsFolder(const STRING& path) {
    return path.NotEmpty() && OSYS::FileIsDirectory(path.CStr());
}

}  // namespace

void HELPFILE::SetFilename(const char* name) {
    // Cleared first, so a null or empty name leaves no help and IsValid gives 0.
    Filename = STRING();
    if (!name || !*name) return;
    std::string path(name);
    std::replace(path.begin(), path.end(), '\\', '/');
    // Backslashes become slashes before the check. For example, "help\\product.chm" becomes
    // "<program dir>/help/product.chm".
    if (path[0] != '/') path = std::string(HALVOAPP::GetProgramDir().CStr()) + "/" + path;
    if (!IsFolder(path.c_str())) {
        // "product.chm" stands for the folder "product" beside it.
        const std::size_t dot = path.rfind('.');
        // The dot must come after the character following the last slash. A leading dot, as in
        // ".hidden", or a dot in a folder name is then not taken as a suffix. "<dir>/product.chm"
        // becomes "<dir>/product" only when that folder exists; otherwise the path is kept
        // unchanged.
        if (dot != std::string::npos && dot > path.rfind('/') + 1 && IsFolder(path.substr(0, dot).c_str()))
            path.resize(dot);
    }
    Filename = path.c_str();
    LOGIT("HELPFILE::SetFilename %s -> %s\n", name, Filename.CStr());
}

int HELPFILE::AddMapping(int topic, int mappedTopic) {
    // A full table used to be written past its end; the excess is refused after the report.
    const bool room = NumMappings < kMaxMappings;
    AssertMsg(room, "this->NumMappings<ARRAYMAX(this->Mappings)", "windows", __LINE__, STRING(topic).CStr(),
              0);
    if (!room) return 0;
    // Indexes below 128 only, since the check above returns first when the table is full.
    Mappings[NumMappings++] = {topic, mappedTopic};
    return 1;
}

STRING HELPFILE::TopicPage(int topic) const {
    if (!IsFolder(Filename)) return STRING();
    // The first matching mapping wins, and only one step is taken; a mapped topic is not looked up
    // again.
    for (int i = 0; i < NumMappings; ++i) {
        if (Mappings[i].topic == topic) {
            topic = Mappings[i].mappedTopic;
            break;
        }
    }
    STRING page;
    page.Format("%s/html/topic-%d.html", Filename.CStr(), topic);
    // A topic without its page file gives null, and Display then reports it and returns 0.
    return OSYS::FileExists(page.CStr()) ? page : STRING();
}

int HELPFILE::Open(const STRING& page, const char* shown) {
    LOGIT("HELPFILE::Display %s\n", shown);
    return OSYS::ShellOpen(page.CStr(), nullptr);
}

int HELPFILE::Display(int topic) {
    const STRING page = TopicPage(topic);
    if (page.IsNull()) {
        LOGIT("HELPFILE::Display topic %d not in %s\n", topic,
              Filename.IsNull() ? "<none>" : Filename.CStr());
        return 0;
    }
    STRING shown;
    // Skipping Filename.Length() + 1 characters drops the folder and the slash. "/app/help" with
    // topic 12 is logged as "/app/help::html/topic-12.html".
    shown.Format("%s::%s", Filename.CStr(), page.CStr() + Filename.Length() + 1);
    return Open(page, shown.CStr());
}

int HELPFILE::Display(const WINDOW& window) {
    // The walk stops at the first window with a page, or after the top window, whose parent has no
    // handle.
    for (WINDOW w = window; w.hWnd; w = w.GetParent()) {
        if (Display(w.GetId())) return 1;
    }
    return 0;
}

int HELPFILE::Contents() {
    // MainTopic 0 counts as unset.
    if (MainTopic) return Display(MainTopic);
    if (!IsFolder(Filename)) return 0;
    const STRING index = OSYS::PathAndFile(Filename.CStr(), "index.html");
    if (!OSYS::FileExists(index.CStr())) return 0;
    STRING shown;
    shown.Format("%s::index.html", Filename.CStr());
    return Open(index, shown.CStr());
}

int HELPFILE::IsValid() const {
    return IsFolder(Filename) ? 1 : 0;
}

HELPFILE& HALVOAPP::GetAppHelp() {
    // Created on the first call and never deleted, so the same help object serves the whole
    // program.
    static HELPFILE* help = new HELPFILE;
    return *help;
}
