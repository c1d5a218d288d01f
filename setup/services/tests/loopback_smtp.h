// The mail tests' real SMTP server on loopback: aiosmtpd run by tests/data/smtp_server.py in a
// process of its own, with the mailbox in a folder of the test. Also the certificates for its TLS
// (made with the openssl program) and the standard Python mail parser's view of a message.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace loopback {

inline const char* kPython = "/usr/bin/python3";

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline std::string DataFile(const char* name) {
    return std::string(HALVO_TEST_DATA) + "/" + name;
}

// Runs a shell command quietly; true when it succeeded.
inline bool Run(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

struct ServerOptions {
    std::string host = "127.0.0.1";
    std::string auth;  // "user:password" offers AUTH LOGIN and CRAM-MD5
    std::string cert;  // with key: STARTTLS, or TLS from the start with implicitTls
    std::string key;
    bool implicitTls = false;
    bool discard = false;  // parse but keep no messages (benchmarks)

    ServerOptions& Host(std::string h) { return host = std::move(h), *this; }
    ServerOptions& Auth(std::string a) { return auth = std::move(a), *this; }
    ServerOptions& Tls(std::string c, std::string k) {
        return cert = std::move(c), key = std::move(k), *this;
    }
    ServerOptions& ImplicitTls() { return implicitTls = true, *this; }
    ServerOptions& Discard() { return discard = true, *this; }
};

class Server {
public:
    Server(const std::string& mailbox, const ServerOptions& options)
        : mailbox_(mailbox), host_(options.host) {
        std::filesystem::create_directories(mailbox);
        std::vector<std::string> args = {
            kPython, DataFile("smtp_server.py"), "--host", options.host, "--mailbox", mailbox};
        if (!options.auth.empty()) args.insert(args.end(), {"--auth", options.auth});
        if (!options.cert.empty()) args.insert(args.end(), {"--cert", options.cert, "--key", options.key});
        if (options.implicitTls) args.push_back("--implicit-tls");
        if (options.discard) args.push_back("--discard");
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, (mailbox + "/server.log").c_str(),
                                         O_WRONLY | O_CREAT | O_APPEND, 0644);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, kPython, &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        stdin_ = in[1];
        // "PORT n" once it listens; python and aiosmtpd take a moment to start.
        std::string line;
        pollfd p{out[0], POLLIN, 0};
        while (pid_ > 0 && line.find('\n') == std::string::npos && poll(&p, 1, 15000) > 0) {
            char buf[64];
            const ssize_t n = read(out[0], buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, static_cast<std::size_t>(n));
        }
        close(out[0]);
        if (line.rfind("PORT ", 0) == 0) port_ = std::atoi(line.c_str() + 5);
    }
    ~Server() {
        if (stdin_ >= 0) close(stdin_);
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    int Port() const { return port_; }
    pid_t Pid() const { return pid_; }
    // "host:port" as the mail's SMTP host.
    std::string Destination() const {
        const std::string h = host_.find(':') != std::string::npos ? "[" + host_ + "]" : host_;
        return h + ":" + std::to_string(port_);
    }
    // Faults for the next connections (see smtp_server.py); "" clears them.
    void SetMode(const std::string& rules) const { std::ofstream(mailbox_ + "/mode") << rules; }

    int MessageCount() const {
        int n = 0;
        while (std::filesystem::exists(mailbox_ + "/" + std::to_string(n + 1) + ".eml")) ++n;
        return n;
    }
    std::string Content(int n) const { return Slurp(mailbox_ + "/" + std::to_string(n) + ".eml"); }
    std::string Envelope(int n) const { return Slurp(mailbox_ + "/" + std::to_string(n) + ".env"); }
    // The commands of each ended connection, one line each, once count connections have ended
    // (the server notes a connection's end a moment after the client left).
    std::string Sessions(int count) const {
        for (int i = 0; i < 300; ++i) {
            const std::string text = Slurp(mailbox_ + "/sessions.txt");
            if (std::count(text.begin(), text.end(), '\n') >= count) return text;
            usleep(10000);
        }
        return Slurp(mailbox_ + "/sessions.txt");
    }
    std::string MessagePath(int n) const { return mailbox_ + "/" + std::to_string(n) + ".eml"; }

private:
    std::string mailbox_;
    std::string host_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

// A certificate authority, a server certificate it signed for localhost, 127.0.0.1 and ::1, one
// it signed for another name only, and a self-signed one that nobody trusts.
struct Certificates {
    std::string ca, cert, key, selfSigned, selfSignedKey, otherName, otherNameKey;

    explicit Certificates(const std::string& folder) {
        std::filesystem::create_directories(folder);
        ca = folder + "/ca.pem";
        cert = folder + "/server.pem";
        key = folder + "/server.key";
        selfSigned = folder + "/self.pem";
        selfSignedKey = folder + "/self.key";
        otherName = folder + "/other.pem";
        otherNameKey = folder + "/other.key";
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 ";
        const std::string names = " -addext subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1 ";
        ok = Run("openssl req -x509" + ec + "-subj /CN=Loopback-Test-CA -keyout " + folder + "/ca.key -out " +
                 ca) &&
             Run("openssl req" + ec + "-subj /CN=localhost" + names + "-keyout " + key + " -out " + folder +
                 "/server.csr") &&
             Run("openssl x509 -req -in " + folder + "/server.csr -CA " + ca + " -CAkey " + folder +
                 "/ca.key -CAcreateserial -days 2 -copy_extensions copy -out " + cert) &&
             Run("openssl req -x509" + ec + "-subj /CN=localhost" + names + "-keyout " + selfSignedKey +
                 " -out " + selfSigned) &&
             Run("openssl req" + ec +
                 "-subj /CN=mail.other.test -addext subjectAltName=DNS:mail.other.test -keyout " +
                 otherNameKey + " -out " + folder + "/other.csr") &&
             Run("openssl x509 -req -in " + folder + "/other.csr -CA " + ca + " -CAkey " + folder +
                 "/ca.key -CAcreateserial -days 2 -copy_extensions copy -out " + otherName);
    }
    bool ok = false;
};

// What Python's mail parser makes of a received message: the "headers" text and each leaf part.
struct Parsed {
    std::string headers;
    std::string parts;  // "type filename defects" per part
    std::vector<std::string> payloads;
};

inline Parsed ParseWithPython(const std::string& message, const std::string& folder) {
    Parsed p;
    if (!Run(std::string(kPython) + " " + DataFile("mail_parse.py") + " " + message + " " + folder)) return p;
    p.headers = Slurp(folder + "/headers");
    p.parts = Slurp(folder + "/parts");
    for (int n = 0; std::filesystem::exists(folder + "/part" + std::to_string(n)); ++n)
        p.payloads.push_back(Slurp(folder + "/part" + std::to_string(n)));
    return p;
}

}  // namespace loopback
