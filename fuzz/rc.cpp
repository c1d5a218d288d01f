// Fuzz target for the resource compiler: the input is a script, and also the header it may
// include ("ids.h") and the file an ICON, BITMAP or RCDATA statement may name ("data.bin"), so
// that the preprocessor, the parser, the image checks and the C++ writer all see hostile bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/rc/emit.h"
#include "tools/rc/images.h"
#include "tools/rc/parser.h"
#include "tools/rc/utf8.h"

namespace {

void Require(bool ok) {
    if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    rc::MemoryFiles files;
    files.Put("main.rc", input);
    files.Put("ids.h", input);
    files.Put("data.bin", input);
    const rc::CompileResult result = rc::CompileScript("main.rc", files, {});
    if (result.ok) {
        for (const auto& [id, entry] : result.script.strings)
            Require(id <= 0xFFFF && rc::IsValidUtf8(entry.text));
        // Whatever the script held, the generated source is plain ASCII: every other byte is escaped.
        for (char c : rc::EmitCpp(result.script, "main.rc")) {
            Require(c == '\n' || (c >= 0x20 && c < 0x7F));
        }
    } else {
        Require(!result.message.empty() && result.errorLine >= 0);
    }
    rc::ImageInfo info;
    if (rc::CheckImage(input, info).empty()) Require(info.kind != 0 && info.width > 0 && info.height > 0);
    return 0;
}
