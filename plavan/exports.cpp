// The module's two exports: the list of offered emulations and the creation of an instance.

#include <cstring>
#include <new>

#include "plavan/emulations.h"
#include "plavan/plavan.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

#define VEK_EXPORT extern "C" __attribute__((visibility("default")))

VEK_EXPORT int emu_Intro(int version, char* names, int* numbers) {
    if (numbers) numbers[0] = -1;
    if ((version & 0xFFFF) != VEK_INTERFACE_VERSION) return 0;
    char* out = names;
    for (int i = 0; i < plavan::kOfferedEmulations; ++i) {
        const plavan::EMULATION& e = plavan::kEmulations[i];
        if (out) {
            std::memcpy(out, e.name.data(), e.name.size());
            out += e.name.size();
            *out++ = '\0';
        }
        if (numbers) numbers[i] = e.number;
    }
    if (out) *out = '\0';
    return plavan::kOfferedEmulations;
}

VEK_EXPORT EmulatorBase* emu_Initialize(void* const* host, int index) {
    if (index < 0 || index >= plavan::kOfferedEmulations) {
        AssertMsg(0, "FALSE", "vt", __LINE__, "emu_Initialize", 0);
        return nullptr;
    }
    // Without the host's record an instance could do nothing but crash.
    if (!host || !host[0]) {
        LOGIT("emu_Initialize: no host record\n");
        return nullptr;
    }
    auto* vek = static_cast<VekPublic*>(host[0]);
    return new (std::nothrow) PLAVAN(vek, plavan::kEmulations[index].number);
}
