// Automation: finding windows, reading their state, sessions and waits. Input lives in
// automation_input.cpp, scripted answers in scripted_answers.cpp.

#include "platform/winsys/automation.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/winsys/automation_internal.h"
#include "platform/winsys/controls.h"
#include "platform/winsys/thread_queue.h"

namespace winsys::automation {
namespace {

// g_sessions counts live Session objects, and g_timeoutMs keeps the timeout of the most recently
// constructed one. Being atomic, both can be read from other threads without the model lock.
std::atomic<int> g_sessions{0};
std::atomic<int> g_timeoutMs{5000};

// Strips '&' mnemonic markers and turns "&&" into a literal '&', so "&Save && Exit" becomes "Save
// & Exit". A lone trailing '&' is dropped.
std::string DropMnemonic(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

}  // namespace

// A criterion left empty, or an id equal to kAnyId, matches anything. The class name is compared
// ignoring case, and the text is compared with mnemonics removed on both sides, so a Match for
// "OK" fits a button whose text is "&OK".
bool FitsLocked(const WindowRecord& record, const Match& match) {
    if (match.id != kAnyId && static_cast<int>(record.id) != match.id) return false;
    if (!match.className.empty() && !EqualNoCase(record.cls->name, match.className)) return false;
    if (!match.text.empty() && DropMnemonic(record.text) != DropMnemonic(match.text)) return false;
    return true;
}

// Each named constructor sets only its own criteria and leaves the other fields as Match defaults
// them.
Match Match::Id(int id) {
    Match m;
    m.id = id;
    return m;
}
Match Match::Class(std::string className) {
    Match m;
    m.className = std::move(className);
    return m;
}
Match Match::Text(std::string text) {
    Match m;
    m.text = std::move(text);
    return m;
}
Match Match::ClassText(std::string className, std::string text) {
    Match m;
    m.className = std::move(className);
    m.text = std::move(text);
    return m;
}

// ClassText("Button", "OK") describes as [class "Button" text "OK"]. The out.size() > 1 tests add
// a space only after an earlier part, and a match with no criteria gives "[any window]".
std::string Match::Describe() const {
    std::string out = "[";
    if (!className.empty()) out += "class " + Quoted(className);
    if (!text.empty()) out += std::string(out.size() > 1 ? " " : "") + "text " + Quoted(text);
    if (id != kAnyId) out += std::string(out.size() > 1 ? " " : "") + "id " + std::to_string(id);
    if (out.size() == 1) out += "any window";
    return out + "]";
}

// Steps are joined with " > ", for example [class "Dialog"] > [id 1].
std::string Describe(const Path& path) {
    std::string out;
    for (const Match& step : path) out += (out.empty() ? "" : " > ") + step.Describe();
    return out.empty() ? "(empty path)" : out;
}

// Constructing a Session overwrites the shared timeout, while destruction only lowers the count,
// so after nested sessions the last constructed timeout stays in effect until none are left.
Session::Session(int timeoutMs) : timeoutMs_(timeoutMs) {
    ++g_sessions;
    g_timeoutMs.store(timeoutMs);
}

Session::~Session() {
    --g_sessions;
}

bool Attached() {
    return g_sessions.load() > 0;
}

// With no live session, the stored timeout is ignored and the answer is 5000 ms.
int DefaultTimeoutMs() {
    return g_sessions.load() > 0 ? g_timeoutMs.load() : 5000;
}

// A handle with no record falls back to plain handle text. Otherwise the result reads like: Button
// "OK" id 1 (0x1a2b), and only child windows show their id.
std::string DescribeLocked(HWND hwnd) {
    WindowRecord* record = Lookup(hwnd);
    if (!record) return HandleTextLocked(hwnd);
    char handle[32];
    std::snprintf(handle, sizeof handle, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(hwnd)));
    std::string out = record->cls->name + " " + Quoted(record->text);
    if (record->style & WS_CHILD) out += " id " + std::to_string(record->id);
    return out + " (" + handle + ")";
}

std::string Describe(HWND hwnd) {
    ModelLock lock(ModelMutex());
    return DescribeLocked(hwnd);
}

std::vector<std::string> OnScreen() {
    ModelLock lock(ModelMutex());
    std::vector<WindowRecord*> records = LiveRecords();
    // Sorts by generation, so windows are listed in the order they were made, oldest first; only
    // visible top-level windows are included.
    std::sort(records.begin(), records.end(), [](auto* a, auto* b) { return a->generation < b->generation; });
    std::vector<std::string> out;
    for (WindowRecord* record : records) {
        if (!(record->style & WS_CHILD) && (record->style & WS_VISIBLE))
            out.push_back(DescribeLocked(record->self));
    }
    return out;
}

std::string OnScreenText() {
    std::vector<std::string> windows = OnScreen();
    if (windows.empty()) return "on screen: no windows";
    std::string out = "on screen:";
    for (const std::string& window : windows) out += " [" + window + "]";
    return out;
}

namespace {

// Depth-first: each child is tested, then its whole subtree, before the next sibling. The first
// fit wins, and root itself is never tested.
HWND FindBelowLocked(HWND root, const Match& match) {
    WindowRecord* record = Lookup(root);
    if (!record) return nullptr;
    for (HWND child : record->children) {
        WindowRecord* item = Lookup(child);
        if (item && FitsLocked(*item, match)) return child;
        if (HWND deeper = FindBelowLocked(child, match)) return deeper;
    }
    return nullptr;
}

// Without a root, the first step picks the newest top-level window that fits, the visible ones
// only when visibleOnly is set. Each later step then searches beneath the previous hit. With a
// root, every step searches below it. A failure names the step and the window it searched.
Found FindFrom(HWND root, const Path& path, bool visibleOnly) {
    if (path.empty()) return Found{nullptr, "nothing to find: the path is empty"};
    ModelLock lock(ModelMutex());
    HWND current = root;
    std::size_t step = 0;
    if (!root) {
        std::vector<WindowRecord*> records = LiveRecords();
        std::sort(records.begin(), records.end(),
                  [](auto* a, auto* b) { return a->generation > b->generation; });
        for (WindowRecord* record : records) {  // the newest first: the dialog that just opened
            if (record->style & WS_CHILD) continue;
            if (visibleOnly && !(record->style & WS_VISIBLE)) continue;
            if (FitsLocked(*record, path[0])) {
                current = record->self;
                break;
            }
        }
        if (!current) return Found{nullptr, "no top-level window fits " + path[0].Describe()};
        step = 1;
    }
    for (; step < path.size(); ++step) {
        HWND next = FindBelowLocked(current, path[step]);
        if (!next)
            return Found{nullptr,
                         "no window fits " + path[step].Describe() + " below " + DescribeLocked(current)};
        current = next;
    }
    return Found{current, ""};
}

}  // namespace

Found Find(const Path& path) {
    Found found = FindFrom(nullptr, path, false);
    if (!found) found.message += "; " + OnScreenText();
    return found;
}

Found FindIn(HWND root, const Path& path) {
    if (!IsWindow(root)) return Found{nullptr, "no window to search in: " + HandleText(root)};
    return FindFrom(root, path, false);
}

// Polls every 2 ms until the deadline, and even a timeout of 0 gets one attempt. Only top-level
// windows are filtered by visibility, so the final hit is checked with IsWindowVisible too.
Found WaitForWindow(const Path& path, int timeoutMs) {
    if (timeoutMs < 0) timeoutMs = DefaultTimeoutMs();
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Found found = FindFrom(nullptr, path, true);
        if (found && IsWindowVisible(found.hwnd)) return found;
        if (std::chrono::steady_clock::now() >= deadline) {
            return Found{nullptr, "expected " + Describe(path) + " within " + std::to_string(timeoutMs) +
                                      " ms; " + OnScreenText()};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

Outcome WaitForClose(HWND hwnd, int timeoutMs) {
    if (timeoutMs < 0) timeoutMs = DefaultTimeoutMs();
    // The description is taken before waiting, while the window still exists; a hidden window
    // counts as closed.
    std::string what = Describe(hwnd);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (IsWindow(hwnd) && IsWindowVisible(hwnd)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return Outcome::Fail("expected " + what + " to close within " + std::to_string(timeoutMs) +
                                 " ms; " + OnScreenText());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return Outcome{};
}

std::string Text(HWND hwnd) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    return record ? record->text : std::string();
}

std::string ClassName(HWND hwnd) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(hwnd);
    return record ? record->cls->name : std::string();
}

// A handle with no record, or one that is not a control, reads as 0, just as Items, Selection and
// Value below give empty results or 0.
UINT CheckState(HWND button) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(button);
    return record && record->control ? record->control->Check() : 0;
}

bool Enabled(HWND hwnd) {
    return IsWindowEnabled(hwnd);
}

bool Visible(HWND hwnd) {
    return IsWindowVisible(hwnd);
}

bool Focused(HWND hwnd) {
    // The queue is copied out under the model lock, and its atomic focus is read after the lock is
    // released; the shared_ptr keeps the queue alive meanwhile.
    std::shared_ptr<ThreadQueue> queue;
    {
        ModelLock lock(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) return false;
        queue = record->queue;
    }
    return queue && queue->focus.load() == hwnd;
}

std::vector<std::string> Items(HWND control) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(control);
    return record && record->control ? record->control->Items() : std::vector<std::string>{};
}

std::vector<int> Selection(HWND control) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(control);
    return record && record->control ? record->control->Selection() : std::vector<int>{};
}

int Value(HWND control) {
    ModelLock lock(ModelMutex());
    WindowRecord* record = Lookup(control);
    return record && record->control ? record->control->Value() : 0;
}

}  // namespace winsys::automation
