// NULLDACL: a descriptor with a present, null access list, as the platform layer reads it.
#include "vostel/os/nulldacl.h"

#include "platform/security.h"
#include "vostel/os/logit.h"

struct NULLDACL::State {
    platform::SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES attributes{};
    bool success = false;
};

NULLDACL::NULLDACL() {
    LOGIF(2, "NULLDACL::NULLDACL\n");
    // The record is plain memory here; building it cannot fail short of running out of memory.
    state_ = std::make_shared<State>();
    state_->descriptor.Revision = platform::SECURITY_DESCRIPTOR_REVISION;
    state_->descriptor.Control = platform::SE_DACL_PRESENT;
    state_->descriptor.Dacl = nullptr;
    state_->attributes.nLength = sizeof(SECURITY_ATTRIBUTES);
    state_->attributes.lpSecurityDescriptor = &state_->descriptor;
    state_->attributes.bInheritHandle = 1;
    state_->success = true;
    LOGIF(2, "NULLDACL::NULLDACL created, success==%d\n", state_->success ? 1 : 0);
}

NULLDACL::~NULLDACL() = default;

SECURITY_ATTRIBUTES* NULLDACL::GetHandle() {
    return state_ && state_->success ? &state_->attributes : nullptr;
}
