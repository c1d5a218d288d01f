/*
 * Parses single SMTP reply lines: ReplyCode reads the three leading digits, which Positive tests
 * for 2xx, and the Note functions split the text after the code into words with HasWord to set the
 * flags of an EhloOffers.
 */
#include "setup/services/smtp_reply.h"

#include <cctype>
#include <string_view>

namespace smtp {
namespace {

bool Digit(char c) {
    return c >= '0' && c <= '9';
}

// The words of the line after its code, compared without case.
bool HasWord(std::string_view text, std::string_view word) {
    // Words are split at blanks, tabs and "=", so "AUTH=LOGIN PLAIN" yields AUTH, LOGIN and PLAIN;
    // only the text is upper-cased, so word must be given in upper case.
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '=' || text[i] == '\t')) ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ' && text[j] != '=' && text[j] != '\t') ++j;
        if (j - i == word.size()) {
            bool same = true;
            for (std::size_t k = 0; k < word.size() && same; ++k)
                same = std::toupper(static_cast<unsigned char>(text[i + k])) == word[k];
            if (same) return true;
        }
        i = j;
    }
    return false;
}

std::string_view AfterCode(const char* line) {
    std::string_view s = line != nullptr ? line : "";
    // Skips the code and its separator, "250-" or "250 "; a line of four characters or fewer has
    // no text.
    return s.size() > 4 ? s.substr(4) : std::string_view();
}

}  // namespace

int ReplyCode(const char* line) {
    if (line == nullptr || !Digit(line[0]) || !Digit(line[1]) || !Digit(line[2])) return 0;
    return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

bool Positive(const char* line) {
    const int code = ReplyCode(line);
    return code >= 200 && code <= 299;
}

bool Continues(const char* line) {
    // Only checks that three characters come before the dash, not that they are digits.
    return line != nullptr && line[0] && line[1] && line[2] && line[3] == '-';
}

void NoteAuth(const char* line, EhloOffers* offers) {
    const std::string_view text = AfterCode(line);
    if (!HasWord(text, "AUTH")) return;
    if (HasWord(text, "LOGIN")) offers->login = true;
    if (HasWord(text, "CRAM-MD5")) offers->cramMd5 = true;
}

void NoteStartTls(const char* line, EhloOffers* offers) {
    if (HasWord(AfterCode(line), "STARTTLS")) offers->startTls = true;
}

}  // namespace smtp
