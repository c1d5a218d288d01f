// Priority classes as nice values. Linux keeps the nice value per thread, so setting the
// process's priority walks /proc/self/task.
#include "platform/priority.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace platform {

namespace {

struct ClassNice {
    int priorityClass;
    int nice;
};
// Ordered by priority, lowest first.
constexpr ClassNice kClasses[] = {
    {IDLE_PRIORITY_CLASS, 19},         {BELOW_NORMAL_PRIORITY_CLASS, 10}, {NORMAL_PRIORITY_CLASS, 0},
    {ABOVE_NORMAL_PRIORITY_CLASS, -5}, {HIGH_PRIORITY_CLASS, -10},        {REALTIME_PRIORITY_CLASS, -20},
};

}  // namespace

bool NiceForPriorityClass(int priorityClass, int& nice) {
    for (const ClassNice& entry : kClasses) {
        if (entry.priorityClass == priorityClass) {
            nice = entry.nice;
            return true;
        }
    }
    return false;
}

int PriorityClassForNice(int nice) {
    const ClassNice* best = &kClasses[0];
    for (const ClassNice& entry : kClasses) {
        if (std::abs(entry.nice - nice) < std::abs(best->nice - nice)) best = &entry;
    }
    return best->priorityClass;
}

int ProcessNice() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    return errno == 0 ? nice : 0;
}

bool SetProcessNice(int nice) {
    const pid_t self = gettid();
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(self), nice) != 0) return false;
    // The other threads follow; one that ends meanwhile doesn't matter.
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            const long tid = std::strtol(entry->d_name, nullptr, 10);
            if (tid > 0 && tid != self) setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
        }
        closedir(tasks);
    }
    return true;
}

}  // namespace platform
