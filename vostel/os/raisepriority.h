// RAISEPRIORITY: a scope that runs the process at another priority class and puts the old one
// back when it ends. A change the system refuses is recorded (RaiseOk 0) and not undone.
#pragma once

class RAISEPRIORITY {
public:
    // priorityClass 0x80 is the high class. restoreClass -1: the priority the process has now.
    explicit RAISEPRIORITY(int priorityClass = 0x80, int restoreClass = -1);
    ~RAISEPRIORITY();

    int RaiseOk = 0;

private:
    int restoreClass_;
    int restoreNice_;  // the exact former nice value, when restoring "the priority it had"
};
