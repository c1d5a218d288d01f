// Stream sockets: name and service resolution (IPv4 and IPv6), connecting with a time-out, waiting
// for data or room, sending and receiving without blocking, listening and accepting. Stands for the
// socket calls of the original platform. Handles are plain numbers, -1 for none; errors are the
// system's codes (platform/system_error.h gives their texts).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace platform {

using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;

// One address of a host, as the system hands it over; the port is filled in when connecting.
struct SocketAddress {
    std::array<unsigned char, 128> bytes{};
    unsigned length = 0;
    bool IsIpv6() const;
    std::string Numeric() const;  // "127.0.0.1", "::1"
};

// What resolving a host gave: its name and every address, owned by the caller.
struct ResolvedHost {
    std::string name;
    std::vector<SocketAddress> addresses;
};

// True for a host text that is a literal address (no name lookup needed).
bool IsNumericHost(const std::string& host);

// Resolves a host name or literal address. A literal is looked up backwards when reverseLookup is
// set; a failed reverse lookup names the host "<unnamed>". False when nothing was found.
bool ResolveHost(const std::string& host, bool reverseLookup, ResolvedHost& out);

// The TCP port of a service name ("smtp" 25), 0 when unknown.
int ServicePort(const std::string& service);

// The machine's own host name.
std::string LocalHostName();

// Connects to address:port, waiting in rounds of one second for at most timeoutMs; the socket is
// left non-blocking, and sends without delay (line protocols write whole lines). kNoSocket with *error set on failure (ETIMEDOUT when the time ran out).
SocketHandle ConnectSocket(const SocketAddress& address, int port, int timeoutMs, int* error);

// Waits until data (or the end) can be read, or room to send; 1 ready, 0 time-out, -1 failure.
// timeoutMs -1 waits without limit.
int WaitReadable(SocketHandle socket, int timeoutMs);
int WaitWritable(SocketHandle socket, int timeoutMs);

// Sends or receives what is possible now. Bytes moved, 0 from Receive at the end of the stream,
// -1 with *wouldBlock set when nothing can move now, -1 with *error set on failure.
long SendSome(SocketHandle socket, const char* data, unsigned long length, bool* wouldBlock, int* error);
long ReceiveSome(SocketHandle socket, char* buffer, unsigned long size, bool* wouldBlock, int* error);

// Bytes waiting to be received; -1 with *error set when the query fails.
long BytesWaiting(SocketHandle socket, int* error);

// Ends both directions (a thread blocked on the socket wakes up) and closes it.
void ShutdownSocket(SocketHandle socket);
void CloseSocket(SocketHandle socket);

// A listening socket on every address (IPv6 and IPv4 where possible) at port; kNoSocket with
// *error set on failure. Port 0 takes a free one; BoundPort tells which.
SocketHandle ListenOn(int port, int backlog, int* error);
int BoundPort(SocketHandle socket);
// Waits up to timeoutMs for a call and accepts it (non-blocking like ConnectSocket's).
SocketHandle AcceptOn(SocketHandle listening, SocketAddress* peer, int timeoutMs, int* error);

// Writes to a connection the peer has closed fail with EPIPE instead of ending the process. For
// libraries (TLS) that write to sockets without asking for that themselves; only a default
// disposition of the signal is changed.
void IgnoreBrokenPipes();

// The address of the other end of a connected socket.
bool PeerAddress(SocketHandle socket, SocketAddress* peer);

}  // namespace platform
