// The process-wide table of listening sockets: devices that take calls on the same port share
// one socket, counted by use; the last user closes it.
#pragma once

#include "platform/socket.h"

namespace listen_table {

inline constexpr int kSlots = 16;

// The slot of the socket listening on port, made when none is; -1 with *error set (a system
// code, or 0 when the table is full) on failure.
int Obtain(int port, int* error);
platform::SocketHandle SocketOf(int slot);
// Lowers the use count; the socket closes at 0, or at once when hard is set.
void Release(int slot, bool hard);

}  // namespace listen_table
