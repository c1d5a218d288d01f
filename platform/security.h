// Security descriptors as this platform reads them. Only one kind matters to the library: a
// descriptor whose access list is present but null, which opens an object to every account.
// Code that creates files, folders or lock files for a SECURITY_ATTRIBUTES applies CreationMode.
#pragma once

#include <cstdint>

#include "platform/win_types.h"

namespace platform {

inline constexpr std::uint8_t SECURITY_DESCRIPTOR_REVISION = 1;
inline constexpr std::uint16_t SE_DACL_PRESENT = 0x0004;

// The layout of the original's absolute security descriptor.
struct SECURITY_DESCRIPTOR {
    std::uint8_t Revision;
    std::uint8_t Sbz1;
    std::uint16_t Control;
    void* Owner;
    void* Group;
    void* Sacl;
    void* Dacl;
};

// Whether objects created with these attributes are open to every account: a descriptor with a
// present, null access list.
bool GrantsEveryone(const SECURITY_ATTRIBUTES* attributes);

// The permission bits to create an object with: mode itself, or, when the attributes grant
// everyone access, the owner's bits given to group and others too. The caller applies the result
// after creating the object, because the process's umask would narrow it at creation.
unsigned CreationMode(const SECURITY_ATTRIBUTES* attributes, unsigned mode);

}  // namespace platform
