#include "vostel/ui/askfilename.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/winsys/winsys.h"
#include "vostel/os/assert.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"
#include "vostel/ui/ui_start.h"

namespace {

constexpr int kGerman = 7;
constexpr std::size_t kMaxFilterText = 2048;

// What the question shows, from the file-type lines.
struct Filters {
    std::vector<winsys::FileFilter> entries;
    std::string defaultExtension;
};

std::optional<Filters> FiltersFrom(const char* fileTypes) {
    std::vector<std::string> lines;
    std::string line;
    for (const char* p = fileTypes ? fileTypes : "";; ++p) {
        if (*p == '\n' || *p == 0) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
            line.clear();
            if (*p == 0) break;
        } else {
            line += *p;
        }
    }
    Filters filters;
    if (!lines.empty() && !lines.front().empty() && lines.front()[0] == '.') {
        filters.defaultExtension = lines.front().substr(1);
        lines.erase(lines.begin());
    }
    bool hasAll = false;
    for (const std::string& l : lines) hasAll = hasAll || l.find("|*.*") != std::string::npos;
    if (!hasAll) lines.push_back(HALVOAPP::GetLanguage() == kGerman ? "Alle Dateien|*.*" : "All Files|*.*");

    // The filter text the question is given: "description (pattern)", pattern, each closed by a
    // zero, and one zero at the end. It had a fixed buffer; more is refused after the report.
    std::size_t filterText = 1;
    for (const std::string& l : lines) {
        const std::size_t bar = l.find('|');
        if (bar == std::string::npos || bar == 0) continue;
        winsys::FileFilter entry;
        entry.pattern = l.substr(bar + 1);
        entry.description = l.substr(0, bar) + " (" + entry.pattern + ")";
        filterText += entry.description.size() + 1 + entry.pattern.size() + 1;
        filters.entries.push_back(std::move(entry));
    }
    const bool fits = filterText < kMaxFilterText;
    AssertMsg(fits, "_tcslen(filetypes)<2048", "winmisc", __LINE__, std::to_string(filterText).c_str(), 0);
    if (!fits) return std::nullopt;
    return filters;
}

// Folder and file name of the start name: a folder starts there with no name; a name without a
// folder part starts in the current folder.
void SplitStartName(const char* startName, winsys::FileQuestion& question) {
    std::string start(startName ? startName : "");
    for (char& c : start) {
        if (c == '\\') c = '/';
    }
    if (!start.empty() && OSYS::FileIsDirectory(start.c_str())) {
        question.initialFolder = start;
        return;
    }
    const std::size_t slash = start.rfind('/');
    if (slash == std::string::npos) {
        question.initialFolder = ".";
        question.initialName = start;
    } else {
        question.initialFolder = slash == 0 ? "/" : start.substr(0, slash);
        question.initialName = start.substr(slash + 1);
    }
}

std::string WithoutTrailingDot(std::string path) {
    if (!path.empty() && path.back() == '.') path.pop_back();
    return path;
}

std::optional<std::vector<std::string>> Ask(winsys::FileQuestion::Kind kind, bool several, HWND owner,
                                            const char* title, const char* startName, const char* fileTypes) {
    halvo::ui::StartWindowSystem();
    LOGIT("AskFilename title=%s start=%s types=%s\n", title ? title : "<null>",
          startName ? startName : "<null>", fileTypes ? fileTypes : "<null>");
    std::optional<Filters> filters = FiltersFrom(fileTypes);
    if (!filters) return std::nullopt;
    winsys::FileQuestion question;
    question.kind = kind;
    question.owner = owner;
    question.title = title ? title : "";
    question.filters = std::move(filters->entries);
    question.defaultExtension = filters->defaultExtension;
    question.multipleSelection = several;
    SplitStartName(startName, question);
    std::optional<std::vector<std::string>> chosen = winsys::AskFile(question);
    if (!chosen || chosen->empty()) return std::nullopt;
    for (std::string& path : *chosen) path = WithoutTrailingDot(path);
    return chosen;
}

// The single result of the calling thread's last question.
thread_local std::string singleResult;

char* Single(std::optional<std::vector<std::string>> chosen) {
    if (!chosen) return nullptr;
    singleResult = chosen->front();
    return singleResult.data();
}

// Lists handed out and not yet freed, with the thread that asked, so a free of anything else is
// refused, not a crash, and a thread never frees another's list by a stale pointer.
std::mutex listsMutex;
std::map<char**, std::thread::id>& LiveLists() {
    static auto* lists = new std::map<char**, std::thread::id>;
    return *lists;
}
// The calling thread's list that "AskFilenames with neither title nor types" frees.
thread_local char** threadList = nullptr;

bool Forget(char** list) {
    std::lock_guard lock(listsMutex);
    return LiveLists().erase(list) > 0;
}

bool ForgetOwn(char** list) {
    std::lock_guard lock(listsMutex);
    auto it = LiveLists().find(list);
    if (it == LiveLists().end() || it->second != std::this_thread::get_id()) return false;
    LiveLists().erase(it);
    return true;
}

void FreeList(char** list) {
    for (char** p = list; *p; ++p) std::free(*p);
    std::free(list);
}

}  // namespace

char* AskFilename(HWND owner, const char* title, const char* startName, const char* fileTypes) {
    return Single(Ask(winsys::FileQuestion::Kind::Open, false, owner, title, startName, fileTypes));
}

char* AskSaveAsFilename(HWND owner, const char* title, const char* startName, const char* fileTypes) {
    return Single(Ask(winsys::FileQuestion::Kind::Save, false, owner, title, startName, fileTypes));
}

char** AskFilenames(HWND owner, const char* title, const char* startName, const char* fileTypes) {
    if (!title && !fileTypes) {
        AssertMsg(threadList != nullptr, "pTab!=NULL", "winmisc", __LINE__, nullptr, 0);
        if (threadList && ForgetOwn(threadList)) FreeList(threadList);
        threadList = nullptr;
        return nullptr;
    }
    // A list never freed is replaced: freed here rather than lost.
    AssertMsg(threadList == nullptr, "pTab==NULL", "winmisc", __LINE__, nullptr, 0);
    if (threadList && ForgetOwn(threadList)) FreeList(threadList);
    threadList = nullptr;

    std::optional<std::vector<std::string>> chosen =
        Ask(winsys::FileQuestion::Kind::Open, true, owner, title, startName, fileTypes);
    if (!chosen) return nullptr;
    auto** list = static_cast<char**>(std::calloc(chosen->size() + 1, sizeof(char*)));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < chosen->size(); ++i) list[i] = strdup((*chosen)[i].c_str());
    {
        std::lock_guard lock(listsMutex);
        LiveLists()[list] = std::this_thread::get_id();
    }
    threadList = list;
    return list;
}

void AskFilenameFreeList(char** list) {
    if (!list) return;
    const bool known = Forget(list);
    AssertMsg(known, "pTab!=NULL", "winmisc", __LINE__, "not a list of AskFilenames", 0);
    if (!known) return;
    if (threadList == list) threadList = nullptr;
    FreeList(list);
}
