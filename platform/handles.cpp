// Handle numbers: multiples of four from 0x100, as the original's handle tables hand them out.
#include "platform/handles.h"

#include <atomic>

namespace platform {

unsigned NewHandleValue() {
    static std::atomic<unsigned> next{0x100};
    return next.fetch_add(4, std::memory_order_relaxed);
}

}  // namespace platform
