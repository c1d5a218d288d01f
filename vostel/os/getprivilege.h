// GETPRIVILEGE: a scope that enables one of the process's privileges (a capability here) and
// disables it again at its end, unless it was enabled before. Copies share the scope; the last
// one to go ends it.
#pragma once

#include <memory>

class GETPRIVILEGE {
public:
    // name: a privilege name such as "SeShutdownPrivilege"; unknown names are reported.
    explicit GETPRIVILEGE(const char* name);
    ~GETPRIVILEGE();

    // 1 while the privilege is held.
    int TestPriv() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};
