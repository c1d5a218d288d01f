// The tokens of a resource script after preprocessing, where each came from, and the error that
// stops a compilation with the file, line and what was expected.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace rc {

struct Location {
    int file = -1;  // index into the compilation's file list
    int line = 0;
};

enum class TokenKind { Identifier, Number, String, Punct, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;         // identifier, punctuation, or a string's decoded bytes
    std::uint32_t value = 0;  // numbers
    bool isLong = false;      // a number written with an L suffix
    std::string spelling;     // as written in the source
    std::uint32_t group = 0;  // tokens written without a blank between them share a group
    Location where;
};

// A compilation stops at its first error.
class CompileError : public std::runtime_error {
public:
    CompileError(Location where, const std::string& message) : std::runtime_error(message), where_(where) {}
    Location Where() const { return where_; }

private:
    Location where_;
};

// How a token reads in an error message: 'NAME', the string "text", or "the end of the file".
std::string Describe(const Token& token);

}  // namespace rc
