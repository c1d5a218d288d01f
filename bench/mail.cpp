// Mail sending against the loopback SMTP server (aiosmtpd, as the tests run it): 50 mails, each
// with a 5 MB attachment (and, for the dialogue's own pace, with a 1 KB one), sent by
// EMAIL::SendMail and by msmtp with the same message files; and
// EMAIL::Encrypt of a 64 MB body beside "openssl enc -bf-cbc" on the same bytes. The server parses
// every message but keeps none.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>

#include "platform/paths.h"
#include "setup/services/email.h"
#include "setup/services/tests/loopback_smtp.h"

namespace fs = std::filesystem;

namespace {

constexpr int kMails = 50;
constexpr int kAttachmentBytes = 5 * 1000 * 1000;
constexpr long kCipherBytes = 64L * 1024 * 1024;
constexpr const char* kKey = "0123456789abcdef";
constexpr const char* kKeyHex = "30313233343536373839616263646566";

fs::path WorkDir() {
    const fs::path dir = fs::is_directory("/dev/shm") ? fs::path("/dev/shm/halvo-mail")
                                                      : fs::path(platform::TempDir()) / "halvo-mail";
    fs::create_directories(dir);
    return dir;
}

int Sh(const std::string& command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// CPU seconds (user and system) of this process or of its ended children, so that the figures
// can be compared also on a busy machine.
double CpuSeconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// CPU seconds of another process (the server) so far, from /proc.
double ProcessCpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string field;
    double ticks = 0;
    for (int i = 1; i <= 15 && in >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::string RandomBytes(std::size_t n, unsigned seed) {
    std::string bytes(n, 0);
    std::mt19937 rng(seed);
    for (auto& b : bytes) b = static_cast<char>(rng());
    return bytes;
}

std::string MessageFile(int attachmentBytes, int i) {
    return (WorkDir() / ("mail" + std::to_string(attachmentBytes) + "_" + std::to_string(i) + ".eml"))
        .string();
}

loopback::Server& TheServer() {
    static loopback::Server server((WorkDir() / "mailbox").string(), loopback::ServerOptions().Discard());
    return server;
}

// The 50 messages with attachments of the given size, built once and kept as files for msmtp.
const std::vector<std::string>& Messages(int attachmentBytes) {
    static std::map<int, std::vector<std::string>> cache;
    auto& all = cache[attachmentBytes];
    for (int i = static_cast<int>(all.size()); i < kMails; ++i) {
        EMAIL mail("tester@example.org", "you@example.net", "Bench", "A mail with an attachment.", "h");
        const std::string data =
            RandomBytes(static_cast<std::size_t>(attachmentBytes), static_cast<unsigned>(i));
        mail.AddAttachment("application/octet-stream", "data.bin",
                           BINARY(data.data(), static_cast<int>(data.size())));
        const STRING text = mail.CreateMailString();
        all.emplace_back(text.Buffer, static_cast<std::size_t>(text.Length()));
        std::ofstream(MessageFile(attachmentBytes, i), std::ios::binary) << all.back();
    }
    return all;
}

long long TotalBytes(int attachmentBytes) {
    long long total = 0;
    for (const auto& m : Messages(attachmentBytes)) total += static_cast<long long>(m.size());
    return total;
}

// 50 mails by EMAIL::SendMail, one connection each; the argument is the attachment's size.
void BM_SendMail50(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const auto& messages = Messages(size);
    const std::string host = "127.0.0.1:" + std::to_string(TheServer().Port());
    const double server = ProcessCpuSeconds(TheServer().Pid());
    const double self = CpuSeconds(RUSAGE_SELF);
    for (auto _ : state) {
        for (const auto& m : messages) {
            EMAIL mail("tester@example.org", "you@example.net", "Bench", "", host.c_str());
            char reply[256];
            if (!mail.SendMail(m.c_str(), reply, sizeof reply, 15000)) state.SkipWithError(reply);
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["client_cpu_s"] = (CpuSeconds(RUSAGE_SELF) - self) / n;
    state.counters["server_cpu_s"] = (ProcessCpuSeconds(TheServer().Pid()) - server) / n;
    state.SetBytesProcessed(state.iterations() * TotalBytes(size));
}

// The same message files through msmtp, one process and connection each.
void BM_Msmtp50(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    Messages(size);
    const std::string base =
        "msmtp -C /dev/null --host=127.0.0.1 --port=" + std::to_string(TheServer().Port()) +
        " --auth=off --tls=off --from=tester@example.org you@example.net < ";
    const double server = ProcessCpuSeconds(TheServer().Pid());
    const double children = CpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state) {
        for (int i = 0; i < kMails; ++i)
            if (Sh(base + MessageFile(size, i)) != 0) state.SkipWithError("msmtp failed");
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["client_cpu_s"] = (CpuSeconds(RUSAGE_CHILDREN) - children) / n;
    state.counters["server_cpu_s"] = (ProcessCpuSeconds(TheServer().Pid()) - server) / n;
    state.SetBytesProcessed(state.iterations() * TotalBytes(size));
}

const std::string& CipherInput() {
    static const std::string text = [] {
        // Order text is printable; a body of hex-like letters and digits stands for it.
        std::string t = RandomBytes(kCipherBytes, 99);
        for (auto& c : t) c = "abcdefghijklmnopqrstuvwxyz0123456789 "[static_cast<unsigned char>(c) % 37];
        std::ofstream(WorkDir() / "plain.bin", std::ios::binary) << t;
        return t;
    }();
    return text;
}

void BM_Encrypt64MB(benchmark::State& state) {
    const std::string& text = CipherInput();
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        EMAIL mail("tester@example.org", "you@example.net", "Order", "", "h");
        mail.Body.BINARY::Append(text.data(), static_cast<int>(text.size()));
        state.ResumeTiming();
        const double before = CpuSeconds(RUSAGE_SELF);
        if (!mail.Encrypt(kKey, nullptr)) state.SkipWithError("Encrypt failed");
        cpu += CpuSeconds(RUSAGE_SELF) - before;
    }
    state.counters["process_cpu_s"] = cpu / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * kCipherBytes);
}

void BM_OpensslEncBfCbc64MB(benchmark::State& state) {
    CipherInput();
    const std::string command = std::string("openssl enc -bf-cbc -provider legacy -provider default -K ") +
                                kKeyHex + " -iv 0000000000000000 -in " + (WorkDir() / "plain.bin").string() +
                                " -out " + (WorkDir() / "cipher.bin").string();
    const double before = CpuSeconds(RUSAGE_CHILDREN);
    for (auto _ : state)
        if (Sh(command) != 0) state.SkipWithError("openssl enc failed");
    state.counters["process_cpu_s"] =
        (CpuSeconds(RUSAGE_CHILDREN) - before) / static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * kCipherBytes);
}

}  // namespace

BENCHMARK(BM_SendMail50)
    ->Arg(kAttachmentBytes)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_Msmtp50)
    ->Arg(kAttachmentBytes)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);
BENCHMARK(BM_Encrypt64MB)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_OpensslEncBfCbc64MB)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(5);
