// The first stage of the resource compiler: reads a script and the files it includes, applies
// #define, #undef and the conditionals, and hands the parser one list of tokens. Headers (.h and
// the like) contribute only their directives, so a header of ids can be shared with C++ code.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/rc/files.h"
#include "tools/rc/token.h"

namespace rc {

struct Options {
    std::vector<std::string> includeDirs;
    std::vector<std::pair<std::string, std::string>> defines;  // name, value ("" means 1)
};

class Preprocessor {
public:
    Preprocessor(FileSource& files, Options options);

    // The script's tokens, ending with an End token.
    std::vector<Token> Run(const std::string& path);

    // Every file read so far, indexed by Location::file; the first is the script.
    const std::vector<std::string>& Files() const { return files_; }

    // A file the script names (an image, raw data): beside the naming file first, then in the
    // include folders. Gives the path found and the bytes; the file is recorded in Files().
    std::optional<std::pair<std::string, std::string>> Open(const std::string& name, Location from);

private:
    struct Macro {
        std::vector<Token> body;
        bool functionLike = false;
    };
    struct Condition {
        bool parentActive;
        bool active;
        bool taken;
        bool sawElse;
        Location where;
    };

    void ProcessFile(const std::string& path, const std::string& text, bool headerOnly);
    void Directive(const std::string& line, Location where, std::vector<Condition>& conditions,
                   const std::string& path);
    void Include(std::string_view rest, Location where, const std::string& path);
    void Define(std::string_view rest, Location where);
    bool Evaluate(std::string_view expression, Location where);

    Token LexToken(std::string_view text, std::size_t& pos, Location where);
    std::vector<Token> LexAll(std::string_view text, Location where);
    void Expand(const Token& token, std::vector<Token>& out, std::vector<const std::string*>& active,
                std::size_t& budget, int depth);
    void Emit(const Token& token);
    int AddFile(const std::string& path);
    std::optional<std::pair<std::string, std::string>> Find(const std::string& name, const std::string& from,
                                                            bool besideFirst);

    FileSource& source_;
    Options options_;
    std::vector<std::string> files_;
    std::map<std::string, Macro> macros_;
    std::set<std::string> onceFiles_;
    std::vector<Token> out_;
    std::uint32_t nextGroup_ = 1;
    int depth_ = 0;
};

}  // namespace rc
