// NULLDACL: security attributes that open an object to every account. Pass GetHandle() where an
// object is created that other users' processes must be able to use. Copies share the record.
#pragma once

#include <memory>

#include "platform/win_types.h"

class NULLDACL {
public:
    NULLDACL();
    ~NULLDACL();

    // The attributes, or null if they could not be built.
    SECURITY_ATTRIBUTES* GetHandle();

private:
    struct State;
    std::shared_ptr<State> state_;
};
