// TCPIPIO: the TCP/IP device. Calls a host given as "host", "host:port", "host:service",
// "host port" or "[v6-address]:port" over IPv4 or IPv6, takes calls on a port shared between
// devices, and can switch a call to TLS. Failures are kept as a code with its class and text
// (GetInfo "LASTERROR", "LASTERRORCLASS", "LASTERRORSTRING").
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "platform/socket.h"
#include "setup/services/base_io.h"
#include "setup/services/tls_channel.h"

class TCPIPIO : public BASEIO {
public:
    // Error codes; their class and text come from ErrorClass and ErrorString.
    static constexpr int kNoResponse = 4096;
    static constexpr int kNoSocket = 4097;
    static constexpr int kHostNotFound = 4098;
    static constexpr int kRemoteDisconnected = 4099;
    static constexpr int kRecvFailed = 4100;
    static constexpr int kIoctlFailed = 4101;
    static constexpr int kListenFailed = 4102;
    static constexpr int kAcceptFailed = 4103;
    static constexpr int kBindFailed = 4104;
    static constexpr int kDefaultConnectTimeout = 60000;
    static constexpr int kDefaultWriteTimeout = 60000;

    TCPIPIO(const char* ourId, const char* callType, const char* parm);
    ~TCPIPIO() override;

    int DevRead(char* buffer, int* length) override;
    int DevWrite(const char* data, int length) override;
    int DevGetNumAvail() override;
    int IsReady() override;
    int MakeCall(const char* destination) override;
    // Takes one call on the port that OurId names (waits until one comes or the device goes).
    int AcceptCall() override;
    int DropCall() override;
    STRING GetInfo(const char* key) override;

    // Switches the call to TLS: the certificate must be valid for host. What was received in
    // plain text before is dropped, so nothing sent ahead of the switch is read as protected.
    // False with *error set; the call is dropped then.
    int StartTls(const char* host, int timeoutMs, STRING* error);

    // Milliseconds; -1 restores the defaults.
    void SetConnectTimeout(int ms) { ConnectTimeout = ms; }
    void SetWriteTimeout(int ms) { WriteTimeout = ms; }
    // 1: look up the name of a literal address for the peer's description.
    int ReverseLookup = 1;

    // Splits a destination into host and port text (port "23" when none is named) and resolves
    // the host. *peer gets the host's name. 1 on success.
    static int Resolv(const char* destination, STRING* port, STRING* peer, platform::ResolvedHost* address,
                      int noReverse);
    // The host and port texts of a destination, without resolving; true when it named a port.
    static bool SplitDestination(const char* destination, std::string* host, std::string* port);

    static const char* ErrorString(int code);  // null when the code is not one of the table
    static int ErrorClass(int code);           // 599 when not in the table

protected:
    long Send(const char* data, long length, bool* wouldBlock, bool* wantRead);
    long Receive(char* buffer, long size, bool* wouldBlock, bool* wantWrite);
    bool InputEnded() override { return Socket.load() == platform::kNoSocket; }
    bool Idle() override { return Socket.load() == platform::kNoSocket; }

private:
    void Fail(int code, const std::string& text);
    void FreeAcceptSocket(int hard);
    void Stamp();
    int DropLocked();

    std::atomic<platform::SocketHandle> Socket{platform::kNoSocket};
    std::string Peer = "<unknown>";
    std::string OwnHostName;
    int ListenSlot = -1;
    EVENTSEM AcceptDone{1};
    EVENTSEM ReadDone{1};
    EVENTSEM WriteDone{1};
    int ConnectTimeout = -1;
    int WriteTimeout = -1;
    std::atomic<long long> LastActivity{0};
    std::recursive_mutex IoLock;  // one socket or TLS operation at a time: the daemon's and the caller's
    TlsChannel Tls;
    std::string SystemErrorText;
};
