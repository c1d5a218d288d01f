// Reading SMTP reply lines: the three-digit code, whether more lines follow, and what an EHLO
// reply line offers (the AUTH mechanisms, STARTTLS). Lines come without CR LF.
#pragma once

namespace smtp {

// The reply code, 0 when the line does not begin with three digits.
int ReplyCode(const char* line);
// 2xx.
bool Positive(const char* line);
// The fourth character is "-": another line of the same reply follows.
bool Continues(const char* line);

struct EhloOffers {
    bool login = false;
    bool cramMd5 = false;
    bool startTls = false;
};

// Notes the AUTH mechanisms a line names (when it names AUTH at all).
void NoteAuth(const char* line, EhloOffers* offers);
// Notes a STARTTLS keyword line.
void NoteStartTls(const char* line, EhloOffers* offers);

}  // namespace smtp
