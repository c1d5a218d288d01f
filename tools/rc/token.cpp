/*
 * Renders a token for error messages: end of input as a phrase, strings as quoted decoded text,
 * others as quoted spelling, either cut to 40 bytes plus "...".
 */
#include "tools/rc/token.h"

namespace rc {

std::string Describe(const Token& token) {
    switch (token.kind) {
        case TokenKind::End:
            return "the end of the file";
        case TokenKind::String: {
            std::string shown = token.text.size() > 40 ? token.text.substr(0, 40) + "..." : token.text;
            return "the string \"" + shown + "\"";
        }
        default:
            return "'" +
                   (token.spelling.size() > 40 ? token.spelling.substr(0, 40) + "..." : token.spelling) + "'";
    }
}

}  // namespace rc
