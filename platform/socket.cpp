// POSIX sockets with getaddrinfo and poll.
#include "platform/socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include "platform/syscalls.h"

namespace platform {
namespace {

// Reads the stored bytes as the sockaddr the system filled in.
const sockaddr* AsSockaddr(const SocketAddress& a) {
    return reinterpret_cast<const sockaddr*>(a.bytes.data());
}

SocketAddress FromSockaddr(const sockaddr* sa, socklen_t length) {
    SocketAddress a;
    // Addresses longer than the 128-byte buffer are cut to fit.
    a.length = std::min<unsigned>(length, a.bytes.size());
    std::memcpy(a.bytes.data(), sa, a.length);
    return a;
}

// Returns 1 when poll reports any event, 0 on time-out and -1 on error. After EINTR it polls again
// for only the time that is left.
int WaitFor(SocketHandle socket, short events, int timeoutMs) {
    pollfd p{socket, events, 0};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int wait = timeoutMs;
        // A negative timeoutMs is passed through to poll unchanged, so it waits without limit and
        // the deadline is ignored.
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            // Clamped at zero, so a retry after the deadline still polls once without waiting.
            wait = static_cast<int>(std::max<long long>(0, left.count()));
        }
        const int rc = ::poll(&p, 1, wait);
        if (rc > 0) return 1;
        if (rc == 0) return 0;
        if (errno != EINTR) return -1;
    }
}

}  // namespace

bool SocketAddress::IsIpv6() const {
    // An address too short to hold a family counts as not IPv6.
    return length >= sizeof(sa_family_t) && AsSockaddr(*this)->sa_family == AF_INET6;
}

std::string SocketAddress::Numeric() const {
    // Empty for an empty address or when getnameinfo fails.
    char host[NI_MAXHOST] = "";
    if (length == 0 ||
        ::getnameinfo(AsSockaddr(*this), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
        return "";
    return host;
}

bool IsNumericHost(const std::string& host) {
    in6_addr six;
    in_addr four;
    return ::inet_pton(AF_INET, host.c_str(), &four) == 1 || ::inet_pton(AF_INET6, host.c_str(), &six) == 1;
}

bool ResolveHost(const std::string& host, bool reverseLookup, ResolvedHost& out) {
    out = {};
    const bool numeric = IsNumericHost(host);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // A literal skips the name lookup. AI_CANONNAME asks for the canonical name used below.
    hints.ai_flags = (numeric ? AI_NUMERICHOST : AI_ADDRCONFIG) | AI_CANONNAME;
    addrinfo* list = nullptr;
    int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    if (rc != 0 && !numeric) {
        // AI_ADDRCONFIG hides loopback names on a machine with loopback only; ask again without it.
        hints.ai_flags = AI_CANONNAME;
        rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &list);
    }
    // Any failure leaves out empty, because it was reset at the start.
    if (rc != 0 || list == nullptr) return false;
    for (const addrinfo* ai = list; ai != nullptr; ai = ai->ai_next)
        out.addresses.push_back(FromSockaddr(ai->ai_addr, ai->ai_addrlen));
    // The canonical name is read before freeaddrinfo, and the string copies it.
    out.name = (!numeric && list->ai_canonname != nullptr) ? list->ai_canonname : host;
    ::freeaddrinfo(list);
    // A literal is always named "<unnamed>" unless the reverse lookup of its first address
    // succeeds. NI_NAMEREQD makes getnameinfo fail instead of returning the numeric form.
    if (numeric) {
        out.name = "<unnamed>";
        char name[NI_MAXHOST] = "";
        if (reverseLookup && ::getnameinfo(AsSockaddr(out.addresses.front()), out.addresses.front().length,
                                           name, sizeof name, nullptr, 0, NI_NAMEREQD) == 0)
            out.name = name;
    }
    return !out.addresses.empty();
}

// Looks up the service alone (no host) as IPv4 TCP; sin_port is in network byte order, so ntohs
// gives "smtp" 25.
int ServicePort(const std::string& service) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (::getaddrinfo(nullptr, service.c_str(), &hints, &list) != 0 || list == nullptr) return 0;
    const int port = ntohs(reinterpret_cast<const sockaddr_in*>(list->ai_addr)->sin_port);
    ::freeaddrinfo(list);
    return port;
}

std::string LocalHostName() {
    // The zeroed buffer and the byte kept back leave the name terminated even if gethostname cuts
    // it short.
    char name[256] = "";
    if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

SocketHandle ConnectSocket(const SocketAddress& address, int port, int timeoutMs, int* error) {
    // The caller's address is copied so the port can be set without changing it; any family other
    // than IPv6 is treated as IPv4.
    SocketAddress target = address;
    auto* sa = reinterpret_cast<sockaddr*>(target.bytes.data());
    if (sa->sa_family == AF_INET6)
        reinterpret_cast<sockaddr_in6*>(sa)->sin6_port = htons(static_cast<uint16_t>(port));
    else
        reinterpret_cast<sockaddr_in*>(sa)->sin_port = htons(static_cast<uint16_t>(port));

    // The socket is non-blocking, so connect returns EINPROGRESS and the wait below enforces the
    // time-out.
    const int fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) {
        *error = errno;
        return kNoSocket;
    }
    // Commands go out as whole lines in one write each: a short one must not wait for the
    // acknowledgement of the one before.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // A connection that completes at once, as it can on loopback, needs no wait.
    if (::connect(fd, sa, target.length) == 0) return fd;
    // After EINTR the connect goes on in the background, so it is waited for like EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR) {
        *error = errno;
        ::close(fd);
        return kNoSocket;
    }
    // Rounds of one second, so that a long time-out is still measured against the clock.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if (left <= 0) {
            *error = ETIMEDOUT;
            break;
        }
        // Waits at most one second per round; each round recomputes what is left from the
        // deadline.
        const int rc = WaitFor(fd, POLLOUT, static_cast<int>(std::min<long long>(left, 1000)));
        if (rc < 0) {
            *error = errno;
            break;
        }
        // A quiet round goes back to check the deadline.
        if (rc == 0) continue;
        int soError = 0;
        socklen_t len = sizeof soError;
        // Once the socket is writable, SO_ERROR holds the result of the connect: 0 connected, or
        // the reason it failed.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) != 0) soError = errno;
        if (soError == 0) return fd;
        *error = soError;
        break;
    }
    ::close(fd);
    return kNoSocket;
}

int WaitReadable(SocketHandle socket, int timeoutMs) {
    return WaitFor(socket, POLLIN, timeoutMs);
}

int WaitWritable(SocketHandle socket, int timeoutMs) {
    return WaitFor(socket, POLLOUT, timeoutMs);
}

long SendSome(SocketHandle socket, const char* data, unsigned long length, bool* wouldBlock, int* error) {
    *wouldBlock = false;
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
    // MSG_DONTWAIT keeps the call from blocking even on a blocking socket.
    const long n = RetryOnEintr([&] { return ::send(socket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT); });
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        *wouldBlock = true;
    else
        *error = errno;
    return -1;
}

long ReceiveSome(SocketHandle socket, char* buffer, unsigned long size, bool* wouldBlock, int* error) {
    *wouldBlock = false;
    // A return of 0 is the end of the stream and is passed on as it is.
    const long n = RetryOnEintr([&] { return ::recv(socket, buffer, size, MSG_DONTWAIT); });
    if (n >= 0) return n;
    if (errno == EAGAIN || errno == EWOULDBLOCK)
        *wouldBlock = true;
    else
        *error = errno;
    return -1;
}

long BytesWaiting(SocketHandle socket, int* error) {
    int count = 0;
    // FIONREAD gives the count of bytes already received and not yet read.
    if (::ioctl(socket, FIONREAD, &count) != 0) {
        *error = errno;
        return -1;
    }
    return count;
}

void ShutdownSocket(SocketHandle socket) {
    // Both calls ignore kNoSocket, so a handle that was never opened can be passed.
    if (socket != kNoSocket) ::shutdown(socket, SHUT_RDWR);
}

void CloseSocket(SocketHandle socket) {
    if (socket != kNoSocket) ::close(socket);
}

SocketHandle ListenOn(int port, int backlog, int* error) {
    // One IPv6 socket that takes IPv4 calls too; IPv4 alone where the machine has no IPv6.
    int fd = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1, off = 0;
    // When the IPv6 socket cannot be created, it falls straight through to IPv4.
    if (fd >= 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_any;
        a.sin6_port = htons(static_cast<uint16_t>(port));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, backlog) == 0)
            return fd;
        *error = errno;
        ::close(fd);
        // Only a missing IPv6 family or address falls back to IPv4; other errors, such as a port
        // in use, are returned as they are.
        if (*error != EAFNOSUPPORT && *error != EADDRNOTAVAIL) return kNoSocket;
    }
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = errno;
        return kNoSocket;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    a.sin_port = htons(static_cast<uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, backlog) == 0) return fd;
    *error = errno;
    ::close(fd);
    return kNoSocket;
}

// 0 when the address cannot be read.
int BoundPort(SocketHandle socket) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    if (::getsockname(socket, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&a)->sin6_port);
    return ntohs(reinterpret_cast<sockaddr_in*>(&a)->sin_port);
}

SocketHandle AcceptOn(SocketHandle listening, SocketAddress* peer, int timeoutMs, int* error) {
    // Waiting first is what enforces timeoutMs; after a time-out *error is ETIMEDOUT, otherwise
    // poll's errno.
    const int ready = WaitReadable(listening, timeoutMs);
    if (ready <= 0) {
        *error = ready == 0 ? ETIMEDOUT : errno;
        return kNoSocket;
    }
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    const int fd = RetryOnEintr([&] {
        return ::accept4(listening, reinterpret_cast<sockaddr*>(&a), &len, SOCK_CLOEXEC | SOCK_NONBLOCK);
    });
    if (fd < 0) {
        *error = errno;
        return kNoSocket;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // The peer address is optional; nullptr skips it.
    if (peer != nullptr) *peer = FromSockaddr(reinterpret_cast<sockaddr*>(&a), len);
    return fd;
}

void IgnoreBrokenPipes() {
    struct sigaction current {};
    // A handler or an ignore the program has already set stays in force.
    if (::sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
        ::signal(SIGPIPE, SIG_IGN);
}

bool PeerAddress(SocketHandle socket, SocketAddress* peer) {
    sockaddr_storage a{};
    socklen_t len = sizeof a;
    // False for a socket that is not connected; *peer is then untouched.
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&a), &len) != 0) return false;
    *peer = FromSockaddr(reinterpret_cast<sockaddr*>(&a), len);
    return true;
}

}  // namespace platform
