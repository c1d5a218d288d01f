// Texts the OS services take from settings and command lines: paths with shell strings, program
// arguments, date texts for arithmetic, and shortcut fields. The first byte picks the reader; the
// rest is the text. Paths must come out in normal form, nothing may crash or run away.

#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/program.h"
#include "platform/shell_link.h"
#include "vostel/os/filename.h"
#include "vostel/os/osys.h"

namespace {
std::string gBase;
void RemoveBase() {
    std::error_code ec;
    std::filesystem::remove_all(gBase, ec);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Shell strings read the special folders from the registry: keep that in a folder of its own.
    char dir[] = "/tmp/fuzz_path_texts_XXXXXX";
    if (!mkdtemp(dir)) std::abort();
    gBase = dir;
    std::atexit(RemoveBase);
    const std::string& base = gBase;
    setenv("HOME", base.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (base + "/.config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/.local/share").c_str(), 1);
    setenv("HALVO_REGISTRY", (base + "/registry").c_str(), 1);
    setenv("TEMP", base.c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (text.find('\0') != std::string::npos) return 0;
    switch (data[0] % 4) {
        case 0: {
            const FILENAME name(text.c_str());
            const int n = name.Length();
            if (name.Pos('\\') >= 0) std::abort();
            if (n > 1 && name.Buffer[n - 1] == '/') std::abort();
            (void)name.JustPath();
            (void)name.JustFile();
            (void)name.RelPath("/home");
            (void)name.AsShellStrings(1);
            (void)name.FullPathAndFile();
            FILENAME copy(name);
            copy.RemoveIllegalCharacters(1, '_');
            break;
        }
        case 1:
            (void)platform::SplitCommandLine(text);
            break;
        case 2: {
            SYSTEMTIME delta{};
            delta.wDay = static_cast<std::uint16_t>(size);
            delta.wSecond = data[0];
            const STRING result = OSYS::DateTimeArithmetic(text.c_str(), delta, (data[0] & 1) ? 1 : -1);
            if (result.NotNull() && result.Length() < 19) std::abort();
            break;
        }
        default: {
            platform::ShellLink link;
            link.target = text;
            link.description = text;
            link.arguments = text;
            if (text.size() < 0x8000 && platform::ShellLinkBytes(link).size() < 80) std::abort();
            break;
        }
    }
    return 0;
}
