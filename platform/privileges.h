// Privileges of the original platform as Linux capabilities. A privilege is "held" when its
// capability is in the effective set. Capabilities belong to a thread: enabling one affects the
// calling thread and the threads it starts afterwards.
#pragma once

#include <string_view>

namespace platform {

inline constexpr int kUnknownPrivilege = -1;
inline constexpr int kUnrestrictedPrivilege = -2;  // the system doesn't restrict what it allows

// The capability for a privilege name such as "SeShutdownPrivilege" (case does not matter),
// kUnknownPrivilege for a name the original doesn't know, kUnrestrictedPrivilege for one that
// nothing here needs.
int CapabilityForPrivilege(std::string_view name);

// Whether the capability is in the calling thread's effective / permitted set; false on errors.
bool CapabilityEffective(int capability);
bool CapabilityPermitted(int capability);
// Adds the capability to or drops it from the effective set. Adding needs it to be permitted.
bool SetCapabilityEffective(int capability, bool on);

}  // namespace platform
