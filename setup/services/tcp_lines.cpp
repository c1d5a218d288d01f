/*
 * Line I/O over a BASEIO device: WriteCmd appends CR LF to a command, logs it masked and can read
 * the reply with ReadLine. The two share the device's SecretExpected flag: ReadLine sets it after
 * a "334" reply, and the next WriteCmd clears it and masks its whole command.
 */
#include "setup/services/tcp_lines.h"

#include <chrono>
#include <cstring>
#include <string>

#include "vostel/os/logit.h"

int TCP::ReadLine(BASEIO* device, char* buffer, int size, int timeoutMs) {
    if (buffer == nullptr || size <= 0) return 0;
    buffer[0] = 0;
    using Clock = std::chrono::steady_clock;
    // With no time-out the deadline is now, so the rest of an over-long line is not read.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs > 0 ? timeoutMs : 0);
    int length = size - 1;
    device->Read(buffer, &length, timeoutMs, "\n");
    bool ended = length > 0 && buffer[length - 1] == '\n';
    // A line longer than the buffer: read on to its end so that its tail is not taken for the
    // next reply.
    while (!ended && length == size - 1) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        char skip[512];
        int n = sizeof skip;
        if (!device->Read(skip, &n, static_cast<int>(left), "\n")) break;
        ended = skip[n - 1] == '\n';
    }
    if (length > 0 && buffer[length - 1] == '\n') --length;
    int out = 0;
    // Every CR is removed, not only the one before the LF.
    for (int i = 0; i < length; ++i)
        if (buffer[i] != '\r') buffer[out++] = buffer[i];
    buffer[out] = 0;
    device->SecretExpected = std::strncmp(buffer, "334", 3) == 0;
    LOGIT("TCP::ReadLine ok= %d, l= %d, data= %s\n", ended ? 1 : 0, out, buffer);
    return ended ? 1 : 0;
}

STRING TCP::MaskedCommand(const char* command, bool secret) {
    const std::string c = command != nullptr ? command : "";
    if (secret) return "******";
    // Keeps the text up to and including "PASS ": "PASS abc" is logged as "PASS ******".
    if (const auto pass = c.find("PASS "); pass != std::string::npos)
        return (c.substr(0, pass + 5) + "******").c_str();
    // Only a command that contains "IMAP" somewhere has its text after "LOGIN " hidden.
    if (c.find("IMAP") != std::string::npos)
        if (const auto login = c.find("LOGIN "); login != std::string::npos)
            return (c.substr(0, login + 6) + "******").c_str();
    return c.c_str();
}

int TCP::WriteCmd(BASEIO* device, const char* command, char* replyBuffer, int replySize, int timeoutMs) {
    // Read and cleared before sending, so only the one command after a 334 reply is masked.
    const bool secret = device->SecretExpected;
    device->SecretExpected = false;
    LOGIT("TCP::WriteCmd %s\n", MaskedCommand(command, secret).CStr());
    std::string line = command != nullptr ? command : "";
    line += "\r\n";
    const int sent = device->Write(line.data(), static_cast<int>(line.size()));
    // A zero time-out or no buffer sends without reading; a failed send leaves the reply buffer
    // empty and returns 0.
    if (replyBuffer != nullptr && replySize > 0 && timeoutMs != 0) {
        replyBuffer[0] = 0;
        if (!sent) return 0;
        return ReadLine(device, replyBuffer, replySize, timeoutMs);
    }
    return sent ? 1 : 0;
}
