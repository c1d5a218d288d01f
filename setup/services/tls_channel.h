// TlsChannel: TLS on a connected, non-blocking socket (OpenSSL). The server's certificate is
// checked against the system's trust store and the host name (or literal address) the caller
// asked for; a failed check ends the handshake with a text that says why.
#pragma once

#include <string>

#include "platform/socket.h"

struct ssl_st;
struct ssl_ctx_st;

class TlsChannel {
public:
    TlsChannel() = default;
    ~TlsChannel();
    TlsChannel(const TlsChannel&) = delete;
    TlsChannel& operator=(const TlsChannel&) = delete;

    // The client handshake within timeoutMs. False with *error set ("certificate verify failed:
    // ...", "handshake timed out", ...).
    bool Start(platform::SocketHandle socket, const std::string& host, int timeoutMs, std::string* error);
    bool Active() const { return ssl_ != nullptr; }

    // As platform::ReceiveSome / SendSome: bytes moved, 0 at the end of the stream, -1 with
    // *wouldBlock when the socket must become readable (*wantWrite: writable) first.
    long Receive(char* buffer, unsigned long size, bool* wouldBlock, bool* wantWrite, std::string* error);
    long Send(const char* data, unsigned long length, bool* wouldBlock, bool* wantWrite, std::string* error);
    // Decrypted bytes held inside the channel, readable without touching the socket.
    long Pending() const;

    // Sends the closing alert (best effort) and frees the session.
    void Close();

    // The protocol and cipher in use, for the log.
    std::string Description() const;

private:
    ssl_ctx_st* ctx_ = nullptr;
    ssl_st* ssl_ = nullptr;
};
