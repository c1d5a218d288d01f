// rc: compiles a resource script into C++ data for a module or a program.
//   rc [-I folder]... [-D name[=value]]... [-w] -o out.cpp [--depfile out.d] script.rc
// -w keeps warnings quiet.
// Errors go to standard error as "file:line: error: ..." and fail with exit code 1; a failed run
// leaves no output file behind, so the build cannot pick up a stale one.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tools/rc/emit.h"
#include "tools/rc/parser.h"

namespace {

int Usage() {
    std::cerr
        << "usage: rc [-I folder]... [-D name[=value]]... [-w] -o out.cpp [--depfile out.d] script.rc\n";
    return 2;
}

// Written beside the target and renamed over it, so readers never see half a file.
bool WriteFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out << text;
        out.flush();
        if (!out) return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    if (error) std::filesystem::remove(temporary, error);
    return !error;
}

std::string Absolute(const std::string& path) {
    std::error_code error;
    const std::filesystem::path full = std::filesystem::absolute(path, error);
    return error ? path : full.lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
    rc::Options options;
    std::string output, depfile, script;
    bool quiet = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* flag) -> std::string {
            if (arg.size() > std::strlen(flag)) return arg.substr(std::strlen(flag));
            return i + 1 < argc ? argv[++i] : "";
        };
        if (arg.rfind("-I", 0) == 0) {
            options.includeDirs.push_back(value("-I"));
        } else if (arg.rfind("-D", 0) == 0) {
            const std::string define = value("-D");
            const std::size_t eq = define.find('=');
            options.defines.emplace_back(define.substr(0, eq),
                                         eq == std::string::npos ? "" : define.substr(eq + 1));
        } else if (arg == "-w") {
            quiet = true;
        } else if (arg == "-o") {
            output = value("-o");
        } else if (arg == "--depfile") {
            depfile = value("--depfile");
        } else if (!arg.empty() && arg[0] == '-') {
            return Usage();
        } else if (script.empty()) {
            script = arg;
        } else {
            return Usage();
        }
    }
    if (script.empty() || output.empty()) return Usage();

    rc::DiskFiles files;
    rc::CompileResult result = rc::CompileScript(script, files, options);
    if (!quiet) {
        for (const std::string& warning : result.warnings) std::cerr << warning << "\n";
    }
    if (!result.ok) {
        std::cerr << result.ErrorText() << "\n";
        std::error_code ignored;
        std::filesystem::remove(output, ignored);
        return 1;
    }
    if (!WriteFile(output, rc::EmitCpp(result.script, script))) {
        std::cerr << output << ": error: cannot write the output\n";
        return 1;
    }
    if (!depfile.empty()) {
        for (std::string& file : result.script.files) file = Absolute(file);
        if (!WriteFile(depfile, rc::DepfileText(Absolute(output), result.script))) {
            std::cerr << depfile << ": error: cannot write the dependency file\n";
            return 1;
        }
    }
    return 0;
}
