// A number that tells the calling thread apart from every other live thread of the process.
// The locks record their owner with it; it needs no system call and no set-up, so it works
// during static initialisation and destruction.
#pragma once

#include <cstdint>

namespace halvo {

inline std::uintptr_t ThreadToken() noexcept {
    static thread_local char tag;
    return reinterpret_cast<std::uintptr_t>(&tag);
}

}  // namespace halvo
