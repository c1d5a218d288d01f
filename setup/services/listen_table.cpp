/*
 * Keeps one listening socket per port in a table of kSlots slots under one mutex: Obtain shares or
 * opens a slot, SocketOf reads it and Release counts it down. Callers keep the slot index as their
 * handle.
 */
#include "setup/services/listen_table.h"

#include <mutex>

#include "vostel/os/assert.h"

namespace listen_table {
namespace {

// A slot with uses 0 is free, and Release resets a closed slot to these defaults.
struct Slot {
    int uses = 0;
    platform::SocketHandle socket = platform::kNoSocket;
    int port = 0;
};

std::mutex& TableLock() {
    static std::mutex lock;
    return lock;
}

Slot (&Table())[kSlots] {
    static Slot table[kSlots];
    return table;
}

}  // namespace

int Obtain(int port, int* error) {
    std::lock_guard guard(TableLock());
    auto& table = Table();
    for (int i = 0; i < kSlots; ++i)
        if (table[i].uses > 0 && table[i].port == port) {
            ++table[i].uses;
            return i;
        }
    int i = 0;
    while (i < kSlots && table[i].uses > 0) ++i;
    if (i == kSlots) {
        AssertMsg(0, "i<ARRAYMAX(TCPIPIO::InSockets)", "tcpio", __LINE__, nullptr, 0);
        *error = 0;
        return -1;
    }
    const platform::SocketHandle s = platform::ListenOn(port, 4, error);
    if (s == platform::kNoSocket) return -1;
    table[i] = {1, s, port};
    return i;
}

platform::SocketHandle SocketOf(int slot) {
    std::lock_guard guard(TableLock());
    return slot >= 0 && slot < kSlots ? Table()[slot].socket : platform::kNoSocket;
}

void Release(int slot, bool hard) {
    std::lock_guard guard(TableLock());
    if (slot < 0 || slot >= kSlots) return;
    Slot& s = Table()[slot];
    if (s.uses > 0) --s.uses;
    if (s.uses == 0 || hard) {
        platform::CloseSocket(s.socket);
        s = {};
    }
}

}  // namespace listen_table
