// Reading security descriptors.
#include "platform/security.h"

namespace platform {

bool GrantsEveryone(const SECURITY_ATTRIBUTES* attributes) {
    if (!attributes || !attributes->lpSecurityDescriptor) return false;
    const auto* descriptor = static_cast<const SECURITY_DESCRIPTOR*>(attributes->lpSecurityDescriptor);
    // Only a revision-1 descriptor with SE_DACL_PRESENT set and a null Dacl counts; a null pointer
    // or an absent list gives false.
    return descriptor->Revision == SECURITY_DESCRIPTOR_REVISION && (descriptor->Control & SE_DACL_PRESENT) &&
           descriptor->Dacl == nullptr;
}

unsigned CreationMode(const SECURITY_ATTRIBUTES* attributes, unsigned mode) {
    if (!GrantsEveryone(attributes)) return mode;
    const unsigned owner = (mode >> 6) & 7u;
    // The owner's bits are copied to group and others, and higher bits are kept: 0750 becomes
    // 0777, and 0640 becomes 0666.
    return (mode & ~0777u) | (owner << 6) | (owner << 3) | owner;
}

}  // namespace platform
