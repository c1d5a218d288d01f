// The archive reader and extractor on arbitrary bytes: list the archive, extract it whole and by a
// pattern into a temporary folder, and stop at once if anything appears outside that folder.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "setup/services/engine_state.h"
#include "setup/services/unzip_console.h"
#include "setup/services/unzip_main.h"
#include "vostel/os/assert.h"

namespace fs = std::filesystem;

namespace {

const fs::path& Root() {
    static const fs::path root = [] {
        std::string templ = (fs::temp_directory_path() / "fuzz_zip_XXXXXX").string();
        if (!::mkdtemp(templ.data())) std::abort();
        return fs::path(templ);
    }();
    return root;
}

int Run(std::initializer_list<const char*> args) {
    std::vector<const char*> argv{"unzip"};
    argv.insert(argv.end(), args.begin(), args.end());
    return UnzipMain(static_cast<int>(argv.size()), argv.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (unzip::SetConsoleSink([](const char*) {}), true);
    (void)quiet;
    halvo::AssertCounter reports;
    const fs::path archive = Root() / "in.zip";
    const fs::path out = Root() / "out";
    {
        std::ofstream file(archive, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    unzip::ForgetArchive();  // same path, new bytes: never trust the cache here
    Run({"-v", archive.c_str()});
    Run({"-qq", archive.c_str(), "-d", out.c_str()});
    Run({"-qq", archive.c_str(), "*a*", "-x", "*b*", "-d", out.c_str()});
    for (const auto& item : fs::directory_iterator(Root())) {
        const std::string name = item.path().filename().string();
        if (name != "in.zip" && name != "out") std::abort();  // something escaped the destination
    }
    std::error_code ec;
    fs::permissions(out, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& item : fs::recursive_directory_iterator(out, ec))
        if (item.is_directory(ec) && !item.is_symlink(ec))
            fs::permissions(item.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(out, ec);
    return 0;
}
