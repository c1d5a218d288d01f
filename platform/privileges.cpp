// Capabilities through capget/capset, so no library is needed for three bit operations.
#include "platform/privileges.h"

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cctype>

namespace platform {

namespace {

// Pairs a privilege name with the capability that grants it, or with kUnrestrictedPrivilege;
// several names may share one capability.
struct PrivilegeCap {
    std::string_view name;
    int capability;
};

// The privileges whose meaning one capability covers; the rest is either open to every account
// here or has no counterpart.
constexpr PrivilegeCap kPrivileges[] = {
    {"SeShutdownPrivilege", CAP_SYS_BOOT},
    {"SeRemoteShutdownPrivilege", CAP_SYS_BOOT},
    {"SeDebugPrivilege", CAP_SYS_PTRACE},
    {"SeBackupPrivilege", CAP_DAC_READ_SEARCH},
    {"SeRestorePrivilege", CAP_DAC_OVERRIDE},
    {"SeTakeOwnershipPrivilege", CAP_CHOWN},
    {"SeSecurityPrivilege", CAP_AUDIT_CONTROL},
    {"SeSystemtimePrivilege", CAP_SYS_TIME},
    {"SeTimeZonePrivilege", CAP_SYS_TIME},
    {"SeIncreaseBasePriorityPrivilege", CAP_SYS_NICE},
    {"SeIncreaseQuotaPrivilege", CAP_SYS_RESOURCE},
    {"SeLoadDriverPrivilege", CAP_SYS_MODULE},
    {"SeLockMemoryPrivilege", CAP_IPC_LOCK},
    {"SeAuditPrivilege", CAP_AUDIT_WRITE},
    {"SeTcbPrivilege", CAP_SYS_ADMIN},
    {"SeSystemEnvironmentPrivilege", CAP_SYS_ADMIN},
    {"SeManageVolumePrivilege", CAP_SYS_ADMIN},
    {"SeCreatePagefilePrivilege", CAP_SYS_ADMIN},
    {"SeSystemProfilePrivilege", CAP_SYS_ADMIN},
    {"SeProfileSingleProcessPrivilege", CAP_SYS_ADMIN},
    {"SeAssignPrimaryTokenPrivilege", CAP_SETUID},
    {"SeImpersonatePrivilege", CAP_SETUID},
    {"SeCreateTokenPrivilege", CAP_SETUID},
    {"SeChangeNotifyPrivilege", kUnrestrictedPrivilege},
    {"SeCreateGlobalPrivilege", kUnrestrictedPrivilege},
    {"SeCreateSymbolicLinkPrivilege", kUnrestrictedPrivilege},
    {"SeCreatePermanentPrivilege", kUnrestrictedPrivilege},
    {"SeIncreaseWorkingSetPrivilege", kUnrestrictedPrivilege},
    {"SeUndockPrivilege", kUnrestrictedPrivilege},
};

// ASCII case-insensitive equality; strings of different length never match.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The unsigned char cast keeps bytes above 127 from reaching tolower as negative values.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// Effective, permitted and inheritable masks in the version 3 layout: entry 0 covers capabilities
// 0 to 31, entry 1 the next 32.
struct CapSets {
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3];
};

bool Get(CapSets& sets) {
    // Pid 0 in the header means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, sets.data) == 0;
}

// Rejects the negative markers kUnknownPrivilege and kUnrestrictedPrivilege and any number past
// the array's last bit, so nothing outside the array is indexed.
bool Valid(int capability) {
    return capability >= 0 && capability < 32 * _LINUX_CAPABILITY_U32S_3;
}

}  // namespace

// The first matching name in table order wins; a name absent from the table gives
// kUnknownPrivilege.
int CapabilityForPrivilege(std::string_view name) {
    for (const PrivilegeCap& entry : kPrivileges) {
        if (SameIgnoringCase(entry.name, name)) return entry.capability;
    }
    return kUnknownPrivilege;
}

// Capability 40, for example, is bit 8 of entry 1; an invalid number fails before any system call
// is made.
bool CapabilityEffective(int capability) {
    CapSets sets;
    return Valid(capability) && Get(sets) &&
           (sets.data[capability / 32].effective & (1u << (capability % 32))) != 0;
}

bool CapabilityPermitted(int capability) {
    CapSets sets;
    return Valid(capability) && Get(sets) &&
           (sets.data[capability / 32].permitted & (1u << (capability % 32))) != 0;
}

// Writes all three sets back with only one effective bit changed; the kernel refuses to add a bit
// that is not permitted, and false is returned then.
bool SetCapabilityEffective(int capability, bool on) {
    CapSets sets;
    if (!Valid(capability) || !Get(sets)) return false;
    const unsigned bit = 1u << (capability % 32);
    if (on) {
        sets.data[capability / 32].effective |= bit;
    } else {
        sets.data[capability / 32].effective &= ~bit;
    }
    // The same header as Get, so the change applies to the calling thread only.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, sets.data) == 0;
}

}  // namespace platform
