// SMTP replies from a hostile or broken server: the reply-line helpers on any line, and the whole
// dialogue against a scripted server side on loopback that answers every command line with the
// next piece of the input. The send must end (no hang, bounded waits) and report failure or success
// without touching memory it does not own.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/socket.h"
#include "setup/services/email.h"
#include "setup/services/smtp_reply.h"
#include "vostel/os/assert.h"

namespace {

platform::SocketHandle Listener(int* port) {
    static int boundPort = 0;
    static const platform::SocketHandle listening = [] {
        int error = 0;
        const platform::SocketHandle s = platform::ListenOn(0, 8, &error);
        if (s == platform::kNoSocket) std::abort();
        boundPort = platform::BoundPort(s);
        return s;
    }();
    *port = boundPort;
    return listening;
}

bool SendAll(platform::SocketHandle s, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        bool wouldBlock = false;
        int error = 0;
        const long n = platform::SendSome(s, bytes.data() + done, bytes.size() - done, &wouldBlock, &error);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (!wouldBlock || platform::WaitWritable(s, 200) <= 0) {
            return false;
        }
    }
    return true;
}

// The server side: the first piece is the greeting; each line the client sends is answered with
// the next piece; then the connection ends.
void Script(platform::SocketHandle listening, std::vector<std::string> pieces) {
    int error = 0;
    const platform::SocketHandle s = platform::AcceptOn(listening, nullptr, 2000, &error);
    if (s == platform::kNoSocket) return;
    std::size_t next = 0;
    if (!pieces.empty()) SendAll(s, pieces[next++]);
    char buf[4096];
    while (next < pieces.size() && platform::WaitReadable(s, 500) > 0) {
        bool wouldBlock = false;
        const long n = platform::ReceiveSome(s, buf, sizeof buf, &wouldBlock, &error);
        if (n == 0 || (n < 0 && !wouldBlock)) break;
        for (long i = 0; i < n && next < pieces.size(); ++i)
            if (buf[i] == '\n' && !SendAll(s, pieces[next++])) next = pieces.size();
    }
    platform::ShutdownSocket(s);
    platform::CloseSocket(s);
}

void ReplyHelpers(std::string_view data) {
    const std::string line(data.substr(0, data.find('\0')));
    const int code = smtp::ReplyCode(line.c_str());
    if (code != 0 && (code < 0 || code > 999)) std::abort();
    smtp::Continues(line.c_str());
    smtp::EhloOffers offers;
    smtp::NoteAuth(line.c_str(), &offers);
    smtp::NoteStartTls(line.c_str(), &offers);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static halvo::AssertCounter quiet;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    ReplyHelpers(input);

    std::vector<std::string> pieces;
    for (std::size_t start = 0; start <= input.size() && pieces.size() < 64;) {
        const std::size_t end = std::min(input.find('\0', start), input.size());
        pieces.emplace_back(input.substr(start, end - start));
        start = end + 1;
    }
    int port = 0;
    const platform::SocketHandle listening = Listener(&port);
    std::thread server(Script, listening, pieces);

    const std::uint8_t flags = data[0];
    EMAIL mail("fuzz@example.org", "you@example.net", "Fuzz", "Body line\n.\n.dot",
               ("127.0.0.1:" + std::to_string(port)).c_str());
    if (flags & 1) {
        mail.User = "user";
        mail.Password = "password";
    }
    mail.CramAllowed = (flags & 2) ? 1 : 0;
    if (flags & 4) mail.Receivers.AppendItem("second@example.net");
    mail.Timeouts.command = 30;
    mail.Timeouts.end = 30;
    mail.Timeouts.connect = 1000;
    char reply[64];
    const STRING message = mail.CreateMailString();
    const int ok = mail.SendMail(message.CStr(), reply, sizeof reply, 30);
    // The reply always fits its buffer and is terminated; success needs a positive final reply.
    if (std::char_traits<char>::length(reply) >= sizeof reply) std::abort();
    if (ok && !smtp::Positive(reply)) std::abort();
    server.join();
    return 0;
}
