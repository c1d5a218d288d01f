// TCP: the line functions of the command-and-reply protocols on a device. ReadLine takes one
// reply line; WriteCmd sends one command (and reads its first reply line), keeping secrets out of
// the log: passwords of "PASS " and IMAP "LOGIN" commands, and every answer to a "334" challenge.
#pragma once

#include "setup/services/base_io.h"

class TCP {
public:
    // Reads one line into buffer (at most size - 1 characters; the rest of a longer line is
    // read and dropped), without its CR and LF. Non-zero when a line (possibly empty) ended in
    // LF; 0 when the time-out passed or the connection ended first.
    static int ReadLine(BASEIO* device, char* buffer, int size, int timeoutMs);
    // Sends command followed by CR LF. With a reply buffer and a non-zero time-out, reads the
    // first reply line and returns ReadLine's result; otherwise 1 when the command went out.
    static int WriteCmd(BASEIO* device, const char* command, char* replyBuffer, int replySize, int timeoutMs);

    // The command as the log shows it.
    static STRING MaskedCommand(const char* command, bool secret);
};
