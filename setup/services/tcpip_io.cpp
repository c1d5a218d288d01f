/*
 * A TCP/IP device on top of BASEIO: it opens a connection outward with MakeCall or takes one from
 * a shared listening slot with AcceptCall, then moves bytes over the plain socket or a TLS layer
 * and keeps error codes and texts for GetInfo. Socket is atomic, so IsReady reads it without a
 * lock, while IoLock guards each change of Socket, the TLS state, Peer and the error texts.
 * DevRead and DevWrite wait for socket readiness outside the lock and take it only to receive or
 * send, so DropCall and StartTls are not held up behind them. The Done events are reset and posted
 * around AcceptCall, DevRead and DevWrite so that the destructor can wait for any of them in
 * progress.
 */
#include "setup/services/tcpip_io.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <mutex>

#include "platform/system_error.h"
#include "setup/services/listen_table.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

namespace {

struct ErrorRow {
    int code;
    int errorClass;
    const char* text;
};

// Maps a code to its reply class and text; GetInfo uses the table for LASTERRORSTRING and
// LASTERRORCLASS.
constexpr ErrorRow kErrors[] = {
    {0, 200, "No Error"},
    {TCPIPIO::kNoResponse, 400, "No response"},
    {TCPIPIO::kNoSocket, 500, "No TCP/IP socket or service"},
    {TCPIPIO::kHostNotFound, 500, "Host not found"},
    {TCPIPIO::kRemoteDisconnected, 500, "Remote disconnected"},
    {TCPIPIO::kRecvFailed, 500, "Recv failed"},
    {TCPIPIO::kIoctlFailed, 500, "Error Ioctl failed"},
    {TCPIPIO::kListenFailed, 500, "Listen failed"},
    {TCPIPIO::kAcceptFailed, 500, "Accept failed"},
    {TCPIPIO::kBindFailed, 500, "Bind failed"},
};

// Wall-clock seconds, used for LastActivity and IDLE_TIME.
long long NowSeconds() {
    return static_cast<long long>(std::time(nullptr));
}

std::string TrimRight(std::string s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
    return s;
}

}  // namespace

const char* TCPIPIO::ErrorString(int code) {
    for (const auto& row : kErrors)
        if (row.code == code) return row.text;
    return nullptr;
}

int TCPIPIO::ErrorClass(int code) {
    for (const auto& row : kErrors)
        if (row.code == code) return row.errorClass;
    // Codes outside the table count as class 599.
    return 599;
}

TCPIPIO::TCPIPIO(const char* ourId, const char* callType, const char* parm)
    : BASEIO(ourId, callType, parm, 0), OwnHostName(platform::LocalHostName()) {
    Constructed();
}

TCPIPIO::~TCPIPIO() {
    Killing = true;  // an AcceptCall waiting on another thread gives up
    if (IsReady()) DropCall();
    FreeAcceptSocket(0);
    AssertMsg(!IsReady(), "!(int)this->GetInfo(\"ONLINE\")", "tcpio", __LINE__, nullptr, 0);
    // Waits with no time limit on each Done event, which AcceptCall, DevRead and DevWrite post as
    // they return, before the daemon is killed.
    AcceptDone.Wait(-1);
    ReadDone.Wait(-1);
    WriteDone.Wait(-1);
    KillDaemon();
}

void TCPIPIO::Fail(int code, const std::string& text) {
    LastError = code;
    // Trailing CR and LF of system messages are cut before the text is stored.
    SystemErrorText = TrimRight(text);
    LastErrorText = SystemErrorText.c_str();
}

void TCPIPIO::Stamp() {
    LastActivity = NowSeconds();
}

bool TCPIPIO::SplitDestination(const char* destination, std::string* host, std::string* port) {
    std::string d = destination != nullptr ? destination : "";
    // Leading blanks and "*" are skipped, and "23" is the port when none is given; the result
    // tells whether a port was given.
    std::size_t i = 0;
    while (i < d.size() && (d[i] == ' ' || d[i] == '*')) ++i;
    d.erase(0, i);
    *port = "23";
    if (!d.empty() && d[0] == '[') {  // "[::1]:25"
        const auto close = d.find(']');
        *host = d.substr(1, close == std::string::npos ? std::string::npos : close - 1);
        // A port follows "]" after a ":" or a blank: "[::1]:25" gives host "::1" and port "25",
        // while "[::1]" keeps 23 and returns false.
        if (close != std::string::npos && close + 1 < d.size() &&
            (d[close + 1] == ':' || d[close + 1] == ' '))
            *port = d.substr(close + 2);
        return *port != "23" || d.size() > close + 1;
    }
    const std::string first = d.substr(0, d.find(' '));
    // An unbracketed numeric IPv6 address takes its port only after a blank, as in "::1 25"; its
    // colons are never read as a port separator.
    if (std::count(first.begin(), first.end(), ':') > 1 && platform::IsNumericHost(first)) {  // "::1"
        *host = first;
        if (first.size() < d.size()) *port = d.substr(first.size() + 1);
        return first.size() < d.size();
    }
    // Other hosts lose leading colons, and a blank is preferred to a colon as the separator:
    // "mail.example 587" and "mail.example:587" both give port "587".
    i = 0;
    while (i < d.size() && d[i] == ':') ++i;
    d.erase(0, i);
    auto cut = d.find(' ');
    if (cut == std::string::npos) cut = d.find(':');
    *host = d.substr(0, cut);
    if (cut != std::string::npos) *port = d.substr(cut + 1);
    return cut != std::string::npos;
}

int TCPIPIO::Resolv(const char* destination, STRING* port, STRING* peer, platform::ResolvedHost* address,
                    int noReverse) {
    std::string host, portText;
    SplitDestination(destination, &host, &portText);
    if (port != nullptr) *port = portText.c_str();
    // port is filled even when the host is empty or does not resolve; noReverse 0 asks for the
    // host's name as well.
    if (host.empty() || !platform::ResolveHost(host, noReverse == 0, *address)) return 0;
    if (peer != nullptr) *peer = address->name.c_str();
    return 1;
}

int TCPIPIO::MakeCall(const char* destination) {
    // A device that is already connected refuses a second call.
    if (IsReady()) {
        AssertMsg(0, "!(int)this->GetInfo(\"ONLINE\")", "tcpio", __LINE__, destination, 0);
        return 0;
    }
    STRING portText, peerName;
    platform::ResolvedHost host;
    if (!Resolv(destination, &portText, &peerName, &host, ReverseLookup ? 0 : 1)) {
        Fail(kHostNotFound, "Host not found");
        LOGIT("TCPIPIO::MakeCall %s: host not found\n", destination);
        return 0;
    }
    int port = 0;
    // A port starting with a digit is read as a number and anything else as a service name; only 1
    // to 65535 passes.
    if (portText.Length() > 0 && std::isdigit(static_cast<unsigned char>(portText.Buffer[0])))
        port = static_cast<int>(portText);
    else
        port = platform::ServicePort(portText.CStr());
    if (port <= 0 || port > 65535) {
        Fail(kNoSocket, "No TCP/IP socket or service");
        return 0;
    }
    const int timeout = ConnectTimeout < 0 ? kDefaultConnectTimeout : ConnectTimeout;
    // One deadline covers all addresses: with a 10000 ms time-out and a first address failing
    // after 7000 ms, the next one has about 3000 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout);
    int error = 0;
    for (const auto& address : host.addresses) {
        const long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) break;
        const platform::SocketHandle s =
            platform::ConnectSocket(address, port, static_cast<int>(left), &error);
        if (s == platform::kNoSocket) continue;
        {
            // Peer, DiscardReceived and the cleared error all happen under the lock before Socket
            // is set, so a reader that sees the new socket sees them too.
            std::lock_guard guard(IoLock);
            Peer = host.name + " (" + address.Numeric() + ")";
            DiscardReceived();
            LastError = 0;
            Socket = s;
        }
        Stamp();
        LOGIT("TCPIPIO::MakeCall connected to %s port %d\n", Peer.c_str(), port);
        WakeDaemon();
        return 1;
    }
    // The last connect error is reported, or ETIMEDOUT when no address was tried because the
    // deadline had passed or none was resolved.
    Fail(kNoResponse, platform::ErrorText(error != 0 ? error : ETIMEDOUT));
    LOGIT("TCPIPIO::MakeCall %s failed: %s\n", destination, SystemErrorText.c_str());
    return 0;
}

int TCPIPIO::DropLocked() {
    // exchange hands the socket to one caller only, so two drops never close it twice; the caller
    // holds IoLock.
    const platform::SocketHandle s = Socket.exchange(platform::kNoSocket);
    if (s != platform::kNoSocket) {
        Tls.Close();
        platform::ShutdownSocket(s);
        platform::CloseSocket(s);
    }
    // Readers waiting on the ring are woken even when nothing was open, so they see that no more
    // data will come.
    Ring.WakeReaders();
    return 1;
}

int TCPIPIO::DropCall() {
    std::lock_guard guard(IoLock);
    return DropLocked();
}

int TCPIPIO::IsReady() {
    return Socket.load() != platform::kNoSocket ? 1 : 0;
}

long TCPIPIO::Send(const char* data, long length, bool* wouldBlock, bool* wantRead) {
    *wantRead = false;
    int error = 0;
    const platform::SocketHandle s = Socket;
    if (s == platform::kNoSocket) return -1;
    if (Tls.Active()) {
        std::string text;
        bool wantWrite = false;
        // wantRead is set when TLS would block without needing to write, and DevWrite then waits
        // for the socket to become readable.
        const long n = Tls.Send(data, static_cast<unsigned long>(length), wouldBlock, &wantWrite, &text);
        *wantRead = *wouldBlock && !wantWrite;
        if (n < 0 && !*wouldBlock) SystemErrorText = text;
        return n;
    }
    const long n = platform::SendSome(s, data, static_cast<unsigned long>(length), wouldBlock, &error);
    // A would-block result is no failure, so no error text is recorded for it.
    if (n < 0 && !*wouldBlock) SystemErrorText = platform::ErrorText(error);
    return n;
}

long TCPIPIO::Receive(char* buffer, long size, bool* wouldBlock, bool* wantWrite) {
    *wantWrite = false;
    int error = 0;
    const platform::SocketHandle s = Socket;
    // Without a socket the caller sees a would-block result, not an error.
    if (s == platform::kNoSocket) {
        *wouldBlock = true;
        return -1;
    }
    if (Tls.Active()) {
        std::string text;
        const long n = Tls.Receive(buffer, static_cast<unsigned long>(size), wouldBlock, wantWrite, &text);
        if (n < 0 && !*wouldBlock) SystemErrorText = text;
        return n;
    }
    const long n = platform::ReceiveSome(s, buffer, static_cast<unsigned long>(size), wouldBlock, &error);
    if (n < 0 && !*wouldBlock) SystemErrorText = platform::ErrorText(error);
    return n;
}

// length holds the room on entry and the count read on return; the result is 1 only when bytes
// were read.
int TCPIPIO::DevRead(char* buffer, int* length) {
    const int wanted = *length;
    *length = 0;
    const platform::SocketHandle s = Socket;
    if (s == platform::kNoSocket || wanted <= 0) return 0;
    // Posted again on every return below.
    ReadDone.Reset();
    // Wait up to 100 ms for data here rather than in a blocking receive, so that a drop, a switch
    // to TLS or the device's end never waits behind a read. A TLS record that arrives in pieces
    // is waited for within the same time.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
    std::unique_lock guard(IoLock, std::defer_lock);
    long n = -1;
    bool wouldBlock = true, wantWrite = false;
    while (wouldBlock) {
        guard.lock();
        // Bytes that TLS already holds decrypted are not seen by the socket wait, so they are
        // received without waiting.
        const long pending = Tls.Pending();
        guard.unlock();
        const long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (pending <= 0 &&
            (left <= 0 || (wantWrite ? platform::WaitWritable(s, static_cast<int>(left))
                                     : platform::WaitReadable(s, static_cast<int>(left))) <= 0))
            break;
        guard.lock();
        // The socket may have been dropped or replaced while the lock was free; the loop then ends
        // without reading.
        if (Socket != s) {
            guard.unlock();
            break;
        }
        n = Receive(buffer, wanted, &wouldBlock, &wantWrite);
        if (wouldBlock) guard.unlock();
    }
    // Leaving the loop without the lock means time ran out, the wait failed or the socket changed,
    // so nothing was read.
    if (!guard.owns_lock()) {
        ReadDone.Post();
        return 0;
    }
    if (n > 0) {
        *length = static_cast<int>(n);
        Stamp();
    } else if (n == 0) {
        // A receive of 0 is an orderly close by the peer and always ends the call.
        LastError = kRemoteDisconnected;
        LastErrorText = "Remote disconnected";
        LOGIT("TCPIPIO::DevRead remote disconnected\n");
        DropLocked();
    } else if (!wouldBlock) {
        LastError = kRecvFailed;
        LastErrorText = SystemErrorText.c_str();
        LOGIT("TCPIPIO::DevRead failed: %s\n", SystemErrorText.c_str());
        // A receive failure ends the call only when Parm is 0.
        if (static_cast<int>(Parm) == 0) DropLocked();
    }
    guard.unlock();
    ReadDone.Post();
    return *length > 0 ? 1 : 0;
}

int TCPIPIO::DevWrite(const char* data, int length) {
    WriteDone.Reset();
    // The stall time applies to each wait for the socket, not to the whole write; a negative
    // WriteTimeout means the default.
    const int stall = WriteTimeout < 0 ? kDefaultWriteTimeout : WriteTimeout;
    int sent = 0;
    bool ok = true;
    while (sent < length) {
        std::unique_lock guard(IoLock);
        const platform::SocketHandle s = Socket;
        if (s == platform::kNoSocket) {
            // An error text that is already there is kept.
            if (SystemErrorText.empty()) SystemErrorText = "not connected";
            ok = false;
            break;
        }
        bool wouldBlock = false, wantRead = false;
        const long n = Send(data + sent, length - sent, &wouldBlock, &wantRead);
        guard.unlock();
        if (n > 0) {
            sent += static_cast<int>(n);
            continue;
        }
        if (wouldBlock &&
            (wantRead ? platform::WaitReadable(s, stall) : platform::WaitWritable(s, stall)) > 0)
            continue;
        ok = false;
        guard.lock();
        // Otherwise the failure text left by Send stays.
        if (wouldBlock) SystemErrorText = "send timed out";
        LastErrorText = SystemErrorText.c_str();
        LOGIT("TCPIPIO::DevWrite failed: %s\n", SystemErrorText.c_str());
        // A failed send always drops the call.
        DropLocked();
        break;
    }
    if (ok) Stamp();
    WriteDone.Post();
    return ok ? 1 : 0;
}

int TCPIPIO::DevGetNumAvail() {
    const platform::SocketHandle s = Socket;
    if (s == platform::kNoSocket) return 0;
    {
        std::lock_guard guard(IoLock);
        // With TLS, only the decrypted bytes already held count; either way the count is capped at
        // kBlock.
        if (Tls.Active()) return static_cast<int>(std::min<long>(Tls.Pending(), kBlock));
    }
    int error = 0;
    const long n = platform::BytesWaiting(s, &error);
    // A failing query records kIoctlFailed and reports nothing waiting, without dropping the call.
    if (n < 0) {
        LastError = kIoctlFailed;
        LastErrorText = platform::ErrorText(error).c_str();
        return 0;
    }
    return static_cast<int>(std::min<long>(n, kBlock));
}

int TCPIPIO::StartTls(const char* host, int timeoutMs, STRING* error) {
    // The daemon is paused for the handshake and resumed after it, whatever the outcome.
    PauseDaemon();
    std::string text;
    bool ok = false;
    {
        std::lock_guard guard(IoLock);
        // Bytes received before the switch are discarded so that no plain text is read as part of
        // the encrypted session.
        DiscardReceived();
        const platform::SocketHandle s = Socket;
        if (s == platform::kNoSocket)
            text = "not connected";
        else
            ok = Tls.Start(s, host != nullptr ? host : "", timeoutMs, &text);
        if (!ok) {
            SystemErrorText = text;
            LastErrorText = text.c_str();
            // A failed handshake drops the call.
            DropLocked();
        }
    }
    ResumeDaemon();
    if (ok)
        LOGIT("TCPIPIO::StartTls %s with %s\n", Tls.Description().c_str(), Peer.c_str());
    else
        LOGIT("TCPIPIO::StartTls failed: %s\n", text.c_str());
    // error receives the text the handshake left, which on failure is its reason.
    if (error != nullptr) *error = text.c_str();
    return ok ? 1 : 0;
}

int TCPIPIO::AcceptCall() {
    AcceptDone.Reset();
    int error = 0;
    // The listening slot is obtained once per device and kept across calls until FreeAcceptSocket.
    if (ListenSlot < 0) ListenSlot = listen_table::Obtain(static_cast<int>(OurId), &error);
    if (ListenSlot < 0) {
        Fail(kListenFailed, error != 0 ? platform::ErrorText(error) : "Listen failed");
        AcceptDone.Post();
        return 0;
    }
    const platform::SocketHandle listening = listen_table::SocketOf(ListenSlot);
    platform::SocketAddress peer;
    platform::SocketHandle s = platform::kNoSocket;
    while (s == platform::kNoSocket && !Killing) {
        // Each wait lasts 1000 ms, so Killing is seen within about a second; any error other than
        // a time-out ends the loop.
        s = platform::AcceptOn(listening, &peer, 1000, &error);
        if (s == platform::kNoSocket && error != ETIMEDOUT) break;
    }
    if (s == platform::kNoSocket) {
        Fail(kAcceptFailed, platform::ErrorText(error));
        AcceptDone.Post();
        return 0;
    }
    {
        std::lock_guard guard(IoLock);
        // No reverse lookup is made for an accepted caller.
        Peer = "<unnamed> (" + peer.Numeric() + ")";
        DiscardReceived();
        LastError = 0;
        Socket = s;
    }
    Stamp();
    WakeDaemon();
    AcceptDone.Post();
    return 1;
}

void TCPIPIO::FreeAcceptSocket(int hard) {
    if (ListenSlot < 0) return;
    listen_table::Release(ListenSlot, hard != 0);
    // Reset so that the next AcceptCall obtains a slot again.
    ListenSlot = -1;
}

STRING TCPIPIO::GetInfo(const char* key) {
    const STRING k(key);
    // The daemon records its failures under the same lock.
    std::lock_guard guard(IoLock);
    if (k == "OWNID") return OwnHostName.c_str();
    if (k == "CALLERID") return Peer.c_str();
    if (k == "DEVICENAME") return "TCPIP";
    if (k == "ONLINE") return IsReady() ? "1" : "0";
    if (k == "BANDWIDTH") return "128000";
    // Seconds since the last connect, accept, read or successful write.
    if (k == "IDLE_TIME") return STRING(NowSeconds() - LastActivity.load());
    if (k == "LASTERROR") return STRING(LastError);
    if (k == "LASTERRORSTRING") {
        const char* text = ErrorString(LastError);
        // A code outside the table is shown as its number.
        return text != nullptr ? STRING(text) : STRING(LastError);
    }
    if (k == "LASTERRORCLASS") return STRING(ErrorClass(LastError));
    if (k == "WSALASTERRORSTRING") return SystemErrorText.c_str();
    if (k == "TLS") return Tls.Active() ? Tls.Description().c_str() : "";
    STRING info;
    info.Format("*%s*", k.CStr());
    // An unknown key asserts and yields an empty string.
    AssertMsg(0, "FALSE", "tcpio", __LINE__, info.CStr(), 0);
    return "";
}
