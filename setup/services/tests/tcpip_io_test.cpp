// The TCP/IP device and its line functions, against a second device that takes the call on
// loopback: destinations, reply lines, time-outs, secrets kept out of the log, the ring buffer and
// a device destroyed while its reader waits.
#include "setup/services/tcpip_io.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "setup/services/ring_buffer.h"
#include "setup/services/tcp_lines.h"
#include "vostel/os/assert.h"
#include "vostel/os/logit.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(TcpipDestination, HostAndPortTexts) {
    struct Case {
        const char* destination;
        const char* host;
        const char* port;
        bool named;
    };
    const Case cases[] = {
        {"mail.example.org", "mail.example.org", "23", false},
        {"mail.example.org:smtp", "mail.example.org", "smtp", true},
        {"mail.example.org:2525:smtp", "mail.example.org", "2525:smtp", true},
        {"  *mail.example.org 587", "mail.example.org", "587", true},
        {":mail.example.org", "mail.example.org", "23", false},
        {"127.0.0.1:25", "127.0.0.1", "25", true},
        {"::1", "::1", "23", false},
        {"[::1]:2525", "::1", "2525", true},
        {"[::1]:2525:smtp", "::1", "2525:smtp", true},
        {"[fe80::1]", "fe80::1", "23", false},
    };
    for (const auto& c : cases) {
        std::string host, port;
        // The result tells whether a port was given; without one the port is "23". Per the cases,
        // leading blanks and "*" are dropped, a blank also separates host and port, a leading ":"
        // is ignored, everything after the first ":" is the port ("2525:smtp"), an unbracketed
        // "::1" is the whole host, and brackets mark off an IPv6 host.
        EXPECT_EQ(TCPIPIO::SplitDestination(c.destination, &host, &port), c.named) << c.destination;
        EXPECT_EQ(host, c.host) << c.destination;
        EXPECT_EQ(port, c.port) << c.destination;
    }
}

TEST(TcpipDestination, NumericAddressWithoutReverseNameIsUnnamed) {
    // 192.0.2.0/24 is reserved for documentation: no reverse name exists.
    STRING port, peer;
    platform::ResolvedHost host;
    // Resolv still returns 1 when no reverse name exists; the peer is then "<unnamed>" and the
    // numeric address is kept.
    ASSERT_EQ(TCPIPIO::Resolv("192.0.2.7:smtp", &port, &peer, &host, 0), 1);
    EXPECT_EQ(peer, "<unnamed>");
    EXPECT_EQ(port, "smtp");
    EXPECT_EQ(host.addresses.at(0).Numeric(), "192.0.2.7");
}

TEST(TcpipErrors, HostNotFoundAndUnknownService) {
    TCPIPIO device("", "", "0");
    EXPECT_EQ(device.MakeCall("no-such-host.invalid:25"), 0);
    // GetInfo keys are matched without regard to case: "lasterrorclass" here, "LASTERRORCLASS"
    // below.
    EXPECT_EQ(device.GetInfo("lasterrorclass"), "500");
    EXPECT_EQ(device.GetInfo("LASTERRORSTRING"), "Host not found");
    EXPECT_EQ(device.GetInfo("LASTERROR"), "4098");
    // The host resolves, but the port is neither a number nor a known service.
    EXPECT_EQ(device.MakeCall("127.0.0.1:no-such-service"), 0);
    EXPECT_EQ(device.GetInfo("LASTERRORSTRING"), "No TCP/IP socket or service");
    EXPECT_EQ(device.GetInfo("ONLINE"), "0");
    EXPECT_EQ(device.GetInfo("DEVICENAME"), "TCPIP");
    // An unknown key gives "" and exactly one assertion report, which the counter catches instead
    // of letting it end the run.
    halvo::AssertCounter reports;
    EXPECT_EQ(device.GetInfo("NOSUCHKEY"), "");
    EXPECT_EQ(reports.Count(), 1);
    EXPECT_EQ(reports.Last().info, "*NOSUCHKEY*");
}

TEST(TcpipErrors, RefusedConnectionIsNoResponse) {
    // A port taken and let go again: nobody listens there now.
    TCPIPIO probe("0", "", "0");
    int error = 0;
    // Listening on port 0 takes a free port; closing it at once leaves a port where the connection
    // is refused.
    const auto s = platform::ListenOn(0, 1, &error);
    const int port = platform::BoundPort(s);
    platform::CloseSocket(s);
    EXPECT_EQ(probe.MakeCall(("127.0.0.1:" + std::to_string(port)).c_str()), 0);
    // A refusal is "No response" with class 400, unlike the 500 of a host that is not found; the
    // platform's own error text is kept as well.
    EXPECT_EQ(probe.GetInfo("LASTERRORSTRING"), "No response");
    EXPECT_EQ(probe.GetInfo("LASTERRORCLASS"), "400");
    EXPECT_NE(probe.GetInfo("WSALASTERRORSTRING"), "");
}

// A caller and an answering device on loopback.
class TcpipCall : public ::testing::Test {
protected:
    void SetUp() override {
        int error = 0;
        // A free port is found the same way as above, then the answerer is created on that port.
        const auto s = platform::ListenOn(0, 1, &error);
        port_ = platform::BoundPort(s);
        platform::CloseSocket(s);
        answerer_ = std::make_unique<TCPIPIO>(std::to_string(port_).c_str(), "", "0");
        // AcceptCall blocks, so it runs on its own thread while this thread dials.
        std::thread accept([&] { accepted_ = answerer_->AcceptCall(); });
        // The answerer may need a moment to listen.
        caller_ = std::make_unique<TCPIPIO>("", "", "0");
        // Up to 50 tries 20 ms apart, about one second, while the answerer starts listening; the
        // thread is joined before any ASSERT can leave the test with it still running.
        for (int i = 0; i < 50 && !caller_->MakeCall(("127.0.0.1:" + std::to_string(port_)).c_str()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        accept.join();
        ASSERT_EQ(accepted_, 1);
        ASSERT_EQ(caller_->GetInfo("ONLINE"), "1");
    }
    void Say(const std::string& bytes) {
        // An ASSERT inside this void helper ends only Say, not the test that called it.
        ASSERT_EQ(answerer_->Write(bytes.data(), static_cast<int>(bytes.size())), 1);
    }

    int port_ = 0;
    int accepted_ = 0;
    std::unique_ptr<TCPIPIO> answerer_;
    std::unique_ptr<TCPIPIO> caller_;
};

TEST_F(TcpipCall, ReadLineTakesOneLineWithoutCrLf) {
    EXPECT_NE(caller_->GetInfo("CALLERID").Pos("(127.0.0.1)"), -1);
    // Two lines, the second with a lone CR inside, which ReadLine drops: "se\rcond" reads as
    // "second".
    Say("250-first\r\n250 se\rcond\r\n");
    char line[64];
    EXPECT_EQ(TCP::ReadLine(caller_.get(), line, sizeof line, 2000), 1);
    EXPECT_STREQ(line, "250-first");
    EXPECT_EQ(TCP::ReadLine(caller_.get(), line, sizeof line, 2000), 1);
    EXPECT_STREQ(line, "250 second");
}

TEST_F(TcpipCall, LongReplyLineIsReadToItsEnd) {
    // A 304-byte line for a 32-byte buffer: the first 31 bytes (4 + 27) are kept with the
    // terminator, the rest of the line is dropped, and the next read starts on the next line.
    Say("250 " + std::string(300, 'x') + "\r\n354 next\r\n");
    char line[32];
    TCP::ReadLine(caller_.get(), line, sizeof line, 2000);
    EXPECT_EQ(std::string(line), "250 " + std::string(27, 'x'));
    EXPECT_EQ(TCP::ReadLine(caller_.get(), line, sizeof line, 2000), 1);
    EXPECT_STREQ(line, "354 next");
}

TEST_F(TcpipCall, SilentPeerGivesEmptyLineAfterTheTimeout) {
    // A failed read must clear the old text, and it must wait at least the timeout (280 ms allows
    // for timer slack) but not much longer.
    char line[64] = "old";
    const auto start = Clock::now();
    EXPECT_EQ(TCP::ReadLine(caller_.get(), line, sizeof line, 300), 0);
    EXPECT_STREQ(line, "");
    EXPECT_GE(MsSince(start), 280);
    EXPECT_LT(MsSince(start), 2000);
}

TEST_F(TcpipCall, PeerLeavingEndsTheWaitAtOnce) {
    // No line end is written, so the partial text is all ReadLine can return when the peer leaves.
    Say("220 partial");
    answerer_->DropCall();
    char line[64];
    const auto start = Clock::now();
    // The timeout is 10 s, but the peer's leaving must end the wait within 3 s and mark the caller
    // offline.
    EXPECT_EQ(TCP::ReadLine(caller_.get(), line, sizeof line, 10000), 0);
    EXPECT_STREQ(line, "220 partial");
    EXPECT_LT(MsSince(start), 3000);
    EXPECT_EQ(caller_->GetInfo("ONLINE"), "0");
    EXPECT_EQ(caller_->GetInfo("LASTERRORSTRING"), "Remote disconnected");
}

TEST_F(TcpipCall, DestroyingWhileTheReaderWaitsDoesNotHang) {
    const auto start = Clock::now();
    // Both devices are destroyed while the caller's reader waits for data; together this must take
    // under 2 s.
    caller_.reset();
    answerer_.reset();
    EXPECT_LT(MsSince(start), 2000);
}

TEST_F(TcpipCall, ManyMegabytesArriveWhole) {
    // More than the ring holds, so the reader thread waits for room on the way.
    std::string data(3 * BASEIO::kRingSize + 12345, 0);
    // The pattern changes every byte and also every 4096 bytes, so a lost, doubled or shifted
    // block cannot compare equal.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 7 + i / 4096);
    // The write runs on its own thread because it cannot finish until the reader below makes room.
    std::thread writer([&] { Say(data); });
    std::string got;
    std::vector<char> buf(100000);
    while (got.size() < data.size()) {
        // n is the most bytes wanted on the way in and the bytes received on the way out; a failed
        // read ends the loop, so a stall fails the comparison instead of hanging.
        int n = static_cast<int>(std::min(buf.size(), data.size() - got.size()));
        if (!caller_->Read(buf.data(), &n, 5000, nullptr)) break;
        got.append(buf.data(), static_cast<std::size_t>(n));
    }
    writer.join();
    EXPECT_TRUE(got == data);
}

TEST(TcpipListening, DevicesOnOnePortShareItsSocket) {
    int error = 0;
    const auto probe = platform::ListenOn(0, 1, &error);
    const std::string port = std::to_string(platform::BoundPort(probe));
    platform::CloseSocket(probe);
    // Both devices listen on the same port, and each must take one of the two calls.
    TCPIPIO first(port.c_str(), "", "0"), second(port.c_str(), "", "0");
    int accepted[2] = {};
    std::thread a([&] { accepted[0] = first.AcceptCall(); });
    std::thread b([&] { accepted[1] = second.AcceptCall(); });
    TCPIPIO callers[2] = {{"", "", "0"}, {"", "", "0"}};
    for (auto& caller : callers)
        for (int i = 0; i < 50 && !caller.MakeCall(("[::1]:" + port).c_str()) &&
                        !caller.MakeCall(("127.0.0.1:" + port).c_str());
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    a.join();
    b.join();
    // Together the two AcceptCall calls returned 1 twice, so each listener took one call.
    EXPECT_EQ(accepted[0] + accepted[1], 2);
    EXPECT_EQ(first.GetInfo("ONLINE"), "1");
    EXPECT_EQ(second.GetInfo("ONLINE"), "1");
}

TEST(TcpLineLog, SecretsNeverReachTheLog) {
    struct Case {
        const char* command;
        bool afterChallenge;
        const char* shown;
    };
    const Case cases[] = {
        {"PASS hunter2", false, "PASS ******"},
        {"a1 IMAP LOGIN user hunter2", false, "a1 IMAP LOGIN ******"},
        {"aHVudGVyMg==", true, "******"},
        {"MAIL FROM:<a@b>", false, "MAIL FROM:<a@b>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TCP::MaskedCommand(c.command, c.afterChallenge), c.shown) << c.command;
}

TEST_F(TcpipCall, AnswerToAChallengeIsMaskedInTheLog) {
    const auto log =
        std::filesystem::temp_directory_path() / ("tcp_lines_" + std::to_string(getpid()) + ".log");
    LOGITARG(("/LOGIT:" + log.string()).c_str());
    // A 334 reply is a challenge; reading it first is what marks the next command written as
    // secret.
    Say("334 VXNlcm5hbWU6\r\n");
    char line[64];
    TCP::ReadLine(caller_.get(), line, sizeof line, 2000);
    TCP::WriteCmd(caller_.get(), "c2VjcmV0LXVzZXI=", nullptr, 0, 0);
    // NOOP, written after the answer, must appear unmasked: masking covers only the line right
    // after the challenge.
    TCP::WriteCmd(caller_.get(), "NOOP", nullptr, 0, 0);
    LOGITARG("/LOGITCLOSE");
    std::ifstream in(log, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(log);
    EXPECT_EQ(text.find("c2VjcmV0LXVzZXI="), std::string::npos);
    EXPECT_NE(text.find("TCP::WriteCmd ******"), std::string::npos);
    EXPECT_NE(text.find("TCP::WriteCmd NOOP"), std::string::npos);
}

TEST(RingBuffer, StopCharacterAndWrapAround) {
    RINGBUFFER ring(8);
    std::atomic<bool> never{false};
    // The third argument of Write is the abandon flag, which is never set here.
    EXPECT_EQ(ring.Write("abc\nde", 6, &never), 6);
    char buf[16];
    bool stopped = false;
    // The read stops after the stop character: "abc\n" is 4 bytes, and "de" stays in the ring.
    EXPECT_EQ(ring.Read(buf, 16, 0, "\n", &stopped), 4);
    EXPECT_TRUE(stopped);
    // 2 bytes left plus 5 new ones make 7, which still fit in the 8-byte ring.
    EXPECT_EQ(ring.Write("fghij", 5, &never), 5);  // wraps around the end of the storage
    EXPECT_EQ(ring.Read(buf, 16, 0, nullptr, &stopped), 7);
    EXPECT_EQ(std::string(buf, 7), "defghij");
    // With the ring empty, a read that may wait 50 gives 0 bytes.
    EXPECT_EQ(ring.Read(buf, 16, 50, nullptr, &stopped), 0);
}

TEST(RingBuffer, WriteLargerThanTheRingGoesInPiecesAndGivesUpWhenAbandoned) {
    RINGBUFFER ring(16);
    std::atomic<bool> abandon{false};
    const std::string data(100, 'q');
    std::string got;
    // The reader takes at most 7 bytes at a time, so the 100 bytes pass through the 16-byte ring
    // in many pieces.
    std::thread reader([&] {
        char buf[7];
        bool stopped;
        while (got.size() < data.size())
            got.append(buf, static_cast<std::size_t>(ring.Read(buf, 7, 100, nullptr, &stopped)));
    });
    EXPECT_EQ(ring.Write(data.data(), 100, &abandon), 100);
    reader.join();
    EXPECT_EQ(got, data);

    std::thread stop([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        abandon = true;
    });
    // The ring is empty again, so exactly 16 bytes fit; Write then waits for room until the flag
    // is set after 150 ms and returns the 16 it wrote.
    EXPECT_EQ(ring.Write(data.data(), 100, &abandon), 16);  // nobody reads: it stops when told
    stop.join();
}

}  // namespace
