// GETPRIVILEGE over the platform's capability sets.
#include "vostel/os/getprivilege.h"

#include "platform/privileges.h"
#include "vostel/os/assert.h"

struct GETPRIVILEGE::State {
    int capability = platform::kUnknownPrivilege;
    bool held = false;
    bool restore = false;  // enabled by this scope, so disabled at its end

    ~State() {
        if (!restore) return;
        const bool ok = platform::SetCapabilityEffective(capability, false);
        AssertMsg(ok, "ok", "getprivilege", __LINE__, nullptr, 0);
    }
};

GETPRIVILEGE::GETPRIVILEGE(const char* name) : state_(std::make_shared<State>()) {
    State& s = *state_;
    s.capability = name ? platform::CapabilityForPrivilege(name) : platform::kUnknownPrivilege;
    AssertMsg(s.capability != platform::kUnknownPrivilege, "ok", "getprivilege", __LINE__, name, 0);
    if (s.capability == platform::kUnknownPrivilege) return;
    if (s.capability == platform::kUnrestrictedPrivilege) {
        // Like a system without privileges: held, and nothing to give back.
        s.held = true;
        return;
    }
    // Leave a privilege that is already on alone, so an outer scope keeps it after this one.
    if (platform::CapabilityEffective(s.capability)) {
        s.held = true;
        return;
    }
    // Without the capability in the permitted set the system refuses; that is "not held".
    if (platform::SetCapabilityEffective(s.capability, true)) {
        s.restore = true;
        s.held = platform::CapabilityEffective(s.capability);
    }
}

GETPRIVILEGE::~GETPRIVILEGE() = default;

int GETPRIVILEGE::TestPriv() const {
    return state_->held ? 1 : 0;
}
