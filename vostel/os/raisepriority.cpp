// RAISEPRIORITY over the platform's priority classes.
#include "vostel/os/raisepriority.h"

#include "platform/priority.h"
#include "vostel/os/logit.h"

namespace {
constexpr int kNoClass = 1000;  // no nice value is this large
}  // namespace

// When restoreClass is -1 the exact current nice value is what gets restored, and the class
// derived from it is only logged.
RAISEPRIORITY::RAISEPRIORITY(int priorityClass, int restoreClass) {
    LOGIT("RAISEPRIORITY::RAISEPRIORITY prio= %d\n", priorityClass);
    restoreNice_ = platform::ProcessNice();
    restoreClass_ = restoreClass;
    if (restoreClass == -1) {
        restoreClass_ = platform::PriorityClassForNice(restoreNice_);
    } else if (!platform::NiceForPriorityClass(restoreClass, restoreNice_)) {
        // A restore class with no nice value makes the destructor skip the restore.
        restoreNice_ = kNoClass;  // the system would refuse it at the end
    }
    int nice;
    // RaiseOk is 1 only when the class maps to a nice value and the system accepts that value; a
    // failed mapping skips the set call.
    RaiseOk = platform::NiceForPriorityClass(priorityClass, nice) && platform::SetProcessNice(nice) ? 1 : 0;
    LOGIT("RAISEPRIORITY::RAISEPRIORITY done, ok= %d, origclass= %d\n", RaiseOk, restoreClass_);
}

RAISEPRIORITY::~RAISEPRIORITY() {
    LOGIT("RAISEPRIORITY::~RAISEPRIORITY (RaiseOk=%d)\n", RaiseOk);
    int rc = 0;
    // Restores only after a raise that took effect; otherwise rc stays 0 in the log.
    if (RaiseOk && restoreNice_ != kNoClass) rc = platform::SetProcessNice(restoreNice_) ? 1 : 0;
    LOGIT("RAISEPRIORITY::~RAISEPRIORITY done (rc= %d)\n", rc);
}
