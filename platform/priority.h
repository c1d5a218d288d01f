// The process's scheduling priority, in the original's priority classes. A class stands for a
// nice value; raising the priority above normal needs the system's permission (CAP_SYS_NICE or
// a nice limit), lowering it never does.
#pragma once

namespace platform {

inline constexpr int IDLE_PRIORITY_CLASS = 0x40;
inline constexpr int BELOW_NORMAL_PRIORITY_CLASS = 0x4000;
inline constexpr int NORMAL_PRIORITY_CLASS = 0x20;
inline constexpr int ABOVE_NORMAL_PRIORITY_CLASS = 0x8000;
inline constexpr int HIGH_PRIORITY_CLASS = 0x80;
inline constexpr int REALTIME_PRIORITY_CLASS = 0x100;

// The nice value of a class; false for a number that is no class.
bool NiceForPriorityClass(int priorityClass, int& nice);
// The class whose nice value lies nearest.
int PriorityClassForNice(int nice);

// The calling thread's nice value, which new threads inherit.
int ProcessNice();
// Sets the nice value of every thread of the process. False (nothing changed) when the system
// refuses it for the calling thread.
bool SetProcessNice(int nice);

}  // namespace platform
