// Scripted answers: when a top-level window that fits an answer appears, the answer's actions run
// as input on that window's thread, from inside whatever loop is running there.

#include <mutex>

#include "platform/winsys/automation_internal.h"
#include "platform/winsys/report.h"
#include "platform/winsys/thread_queue.h"
#include "platform/winsys/window.h"

namespace winsys::automation {
namespace {

// Keeps one process-wide list of scripted answers behind its own mutex, each with a count of its
// uses. HasScriptedAnswerFor lets a modal loop know beforehand that an answer will come.
// TopLevelShown, called by the model when a top-level window becomes visible, takes the first
// usable answer that fits, counts it as used and posts its actions to the calling thread.
// VerifyScriptedAnswersUsed then names every answer that never ran. An answer without repeat is
// used at most once.
struct Entry {
    ScriptedAnswer answer;
    int used = 0;
};

// Both are allocated once and never freed, so they stay usable during static destruction.
std::mutex& AnswersMutex() {
    static auto* mutex = new std::mutex;
    return *mutex;
}

std::vector<Entry>& Answers() {
    static auto* answers = new std::vector<Entry>;
    return *answers;
}

}  // namespace

Action Action::ClickOn(Path target) {
    Action a;
    a.kind = Kind::Click;
    a.target = std::move(target);
    return a;
}
Action Action::TypeInto(Path target, std::string text) {
    Action a;
    a.kind = Kind::Type;
    a.target = std::move(target);
    a.text = std::move(text);
    return a;
}
Action Action::SelectIn(Path target, std::string item) {
    Action a;
    a.kind = Kind::Select;
    a.target = std::move(target);
    a.text = std::move(item);
    return a;
}
Action Action::CheckOn(Path target, bool checked) {
    Action a;
    a.kind = checked ? Kind::Check : Kind::Uncheck;
    a.target = std::move(target);
    return a;
}
Action Action::PressKey(int virtualKey) {
    Action a;
    a.kind = Kind::Key;
    a.number = virtualKey;
    return a;
}
Action Action::CloseWindow() {
    Action a;
    a.kind = Kind::Close;
    return a;
}

void AddScriptedAnswer(ScriptedAnswer answer) {
    std::lock_guard<std::mutex> lock(AnswersMutex());
    Answers().push_back(Entry{std::move(answer), 0});
}

void ClearScriptedAnswers() {
    std::lock_guard<std::mutex> lock(AnswersMutex());
    Answers().clear();
}

Outcome VerifyScriptedAnswersUsed() {
    std::string missing;
    {
        std::lock_guard<std::mutex> lock(AnswersMutex());
        for (const Entry& entry : Answers()) {
            if (!entry.used) missing += (missing.empty() ? "" : ", ") + entry.answer.window.Describe();
        }
    }
    if (missing.empty()) return Outcome{};
    return Outcome::Fail("scripted answers never used: expected " + missing + " to appear; " +
                         OnScreenText());
}

bool HasScriptedAnswerFor(const std::string& title) {
    std::lock_guard<std::mutex> lock(AnswersMutex());
    for (const Entry& entry : Answers()) {
        // Repeating answers still count after they have been used.
        if (entry.used && !entry.answer.repeat) continue;
        // An empty window text matches any title. Only the title is compared here, while
        // TopLevelShown applies the full FitsLocked test.
        if (entry.answer.window.text.empty() || entry.answer.window.text == title) return true;
    }
    return false;
}

}  // namespace winsys::automation

namespace winsys {

void TopLevelShown(HWND hwnd) {
    std::vector<automation::Action> actions;
    {
        // The answers lock is taken before the model lock, and the record is only read while both
        // are held.
        std::lock_guard<std::mutex> lock(automation::AnswersMutex());
        ModelLock model(ModelMutex());
        WindowRecord* record = Lookup(hwnd);
        if (!record) return;
        for (automation::Entry& entry : automation::Answers()) {
            if (entry.used && !entry.answer.repeat) continue;
            if (!automation::FitsLocked(*record, entry.answer.window)) continue;
            // The answer counts as used as soon as it fits, before its actions run, so another
            // window that appears meanwhile takes the next answer.
            ++entry.used;
            actions = entry.answer.actions;
            break;
        }
    }
    if (actions.empty()) return;
    // Runs from the thread's loop, once the window is fully up, as a person would answer it.
    PostTask(GetCurrentThreadId(), [hwnd, actions] {
        for (const automation::Action& action : actions) {
            // Stops once an earlier action has destroyed the window, for example a click that
            // ended its dialog.
            if (!IsWindow(hwnd)) break;
            automation::Outcome done = automation::Perform(hwnd, action);
            if (!done) {
                Report(ReportKind::Fault,
                       "scripted answer for " + automation::Describe(hwnd) + ": " + done.message);
                break;
            }
        }
    });
}

}  // namespace winsys
