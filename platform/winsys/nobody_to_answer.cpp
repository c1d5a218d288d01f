// Questions nobody is there to answer: on the null driver, without an automation session and
// without a scripted answer, a question is logged and takes its default answer, or (when the run
// must not guess) ends the process naming the question.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/winsys/automation.h"
#include "platform/winsys/common_questions.h"
#include "platform/winsys/display_driver.h"
#include "platform/winsys/report.h"

namespace winsys {
namespace {

std::atomic<int> g_policy{-1};  // -1: from the environment

}  // namespace

void SetUnansweredPolicy(UnansweredPolicy policy) {
    g_policy.store(policy == UnansweredPolicy::Exit ? 1 : 0);
}

UnansweredPolicy GetUnansweredPolicy() {
    int policy = g_policy.load();
    if (policy < 0) {
        const char* value = std::getenv("HALVO_NO_GUESS");
        policy = value && std::strcmp(value, "1") == 0 ? 1 : 0;
    }
    return policy == 1 ? UnansweredPolicy::Exit : UnansweredPolicy::Guess;
}

bool SomeoneToAnswer(const std::string& title) {
    return Driver().CanShowToPerson() || automation::Attached() || automation::HasScriptedAnswerFor(title);
}

bool OnlyAPersonAnswers(const std::string& title) {
    return Driver().CanShowToPerson() && !automation::Attached() && !automation::HasScriptedAnswerFor(title);
}

void NobodyToAnswer(const std::string& kind, const std::string& title, const std::string& text,
                    const std::string& guessedAnswer) {
    std::string question = kind + " \"" + title + "\"" + (text.empty() ? "" : ": " + text);
    if (GetUnansweredPolicy() == UnansweredPolicy::Exit) {
        std::string line = "nobody to answer the " + question + "; this run must not guess, so it ends here";
        Report(ReportKind::Log, line);
        std::fprintf(stderr, "%s\n", line.c_str());
        std::fflush(nullptr);
        std::_Exit(kUnansweredExitCode);
    }
    std::string line = "nobody to answer the " + question + "; answered \"" + guessedAnswer + "\"";
    Report(ReportKind::Log, line);
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace winsys
