/*
 * Runs the client side of TLS through OpenSSL over a socket the caller has already connected.
 * Start builds a fresh context and session and sets up peer verification. It then repeats
 * SSL_connect, waiting on the socket whenever OpenSSL needs it readable or writable, until the
 * handshake ends or the deadline passes. Receive and Send then move bytes and translate OpenSSL's
 * results into byte counts, 0 for end of stream, or -1 with wouldBlock. ctx_ and ssl_ are the
 * shared state; Close frees both, and the destructor and Start itself both call it.
 */
#include "setup/services/tls_channel.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>

namespace {

// Drains the thread's OpenSSL error queue, joining the messages with "; ". An empty queue gives an
// empty string, which is why callers clear the queue before the call they report on.
std::string OpenSslErrors() {
    std::string text;
    while (const unsigned long e = ERR_get_error()) {
        char buf[256];
        ERR_error_string_n(e, buf, sizeof buf);
        if (!text.empty()) text += "; ";
        text += buf;
    }
    return text;
}

}  // namespace

TlsChannel::~TlsChannel() {
    Close();
}

bool TlsChannel::Start(platform::SocketHandle socket, const std::string& host, int timeoutMs,
                       std::string* error) {
    Close();
    platform::IgnoreBrokenPipes();
    ERR_clear_error();
    ctx_ = SSL_CTX_new(TLS_client_method());
    if (ctx_ == nullptr) {
        *error = "TLS unavailable: " + OpenSslErrors();
        return false;
    }
    SSL_CTX_set_min_proto_version(ctx_, TLS1_2_VERSION);
    // With no callback, a chain that fails verification aborts the handshake.
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    if (SSL_CTX_set_default_verify_paths(ctx_) != 1) {
        *error = "TLS: the system's trust store cannot be read";
        Close();
        return false;
    }
    ssl_ = SSL_new(ctx_);
    // Partial writes let SSL_write return fewer bytes than asked. The moving-buffer mode lets a
    // write that would block be retried from a different buffer address holding the same bytes.
    SSL_set_mode(ssl_, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    SSL_set_fd(ssl_, socket);
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl_);
    // A literal address is checked against the certificate's IP entries and sent without SNI. A
    // name is sent as SNI and must match the certificate, with a wildcard accepted only as a whole
    // label.
    if (platform::IsNumericHost(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl_, host.c_str());
        X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
        X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0);
    }

    // One deadline covers the whole handshake: with timeoutMs 5000 and 4990 ms already spent, the
    // next wait gets 10 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int rc = SSL_connect(ssl_);
        if (rc == 1) return true;
        const int why = SSL_get_error(ssl_, rc);
        const long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                .count();
        if ((why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) && left > 0) {
            const int ready = why == SSL_ERROR_WANT_READ
                                  ? platform::WaitReadable(socket, static_cast<int>(left))
                                  : platform::WaitWritable(socket, static_cast<int>(left));
            // A wait that returns 0 or an error falls through and is reported as a timeout.
            if (ready > 0) continue;
        }
        if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) {
            *error = "TLS handshake timed out";
        } else {
            // A verify result other than X509_V_OK names the certificate problem; otherwise the
            // queued OpenSSL errors explain the failure.
            const long verify = SSL_get_verify_result(ssl_);
            if (verify != X509_V_OK)
                *error =
                    std::string("TLS certificate verify failed: ") + X509_verify_cert_error_string(verify);
            else {
                const std::string detail = OpenSslErrors();
                *error = "TLS handshake failed" + (detail.empty() ? std::string() : ": " + detail);
            }
        }
        // Freed without SSL_shutdown, so no closing alert is sent for a handshake that did not
        // finish.
        SSL_free(ssl_);
        ssl_ = nullptr;
        SSL_CTX_free(ctx_);
        ctx_ = nullptr;
        return false;
    }
}

long TlsChannel::Receive(char* buffer, unsigned long size, bool* wouldBlock, bool* wantWrite,
                         std::string* error) {
    *wouldBlock = *wantWrite = false;
    ERR_clear_error();
    // Capped at 2^30 because SSL_read takes an int length.
    const int n = SSL_read(ssl_, buffer, static_cast<int>(std::min<unsigned long>(size, 1 << 30)));
    if (n > 0) return n;
    const int why = SSL_get_error(ssl_, n);
    // A read can need the socket writable, so wantWrite tells the caller which readiness to wait
    // for before retrying.
    if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) {
        *wouldBlock = true;
        *wantWrite = why == SSL_ERROR_WANT_WRITE;
        return -1;
    }
    if (why == SSL_ERROR_ZERO_RETURN) return 0;
    // A peer that closes the connection without the closing alert ends the stream as well.
    if (why == SSL_ERROR_SYSCALL && ERR_peek_error() == 0) return 0;
    *error = "TLS receive failed: " + OpenSslErrors();
    return -1;
}

long TlsChannel::Send(const char* data, unsigned long length, bool* wouldBlock, bool* wantWrite,
                      std::string* error) {
    *wouldBlock = *wantWrite = false;
    ERR_clear_error();
    const int n = SSL_write(ssl_, data, static_cast<int>(std::min<unsigned long>(length, 1 << 30)));
    if (n > 0) return n;
    const int why = SSL_get_error(ssl_, n);
    if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) {
        *wouldBlock = true;
        *wantWrite = why == SSL_ERROR_WANT_WRITE;
        return -1;
    }
    *error = "TLS send failed: " + OpenSslErrors();
    return -1;
}

long TlsChannel::Pending() const {
    return ssl_ != nullptr ? SSL_pending(ssl_) : 0;
}

void TlsChannel::Close() {
    if (ssl_ != nullptr) {
        // Sends the closing alert once, without waiting for the peer's.
        SSL_shutdown(ssl_);
        SSL_free(ssl_);
        ssl_ = nullptr;
    }
    if (ctx_ != nullptr) {
        SSL_CTX_free(ctx_);
        ctx_ = nullptr;
    }
}

std::string TlsChannel::Description() const {
    if (ssl_ == nullptr) return "";
    return std::string(SSL_get_version(ssl_)) + " " + SSL_get_cipher_name(ssl_);
}
