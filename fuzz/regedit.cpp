// The REGEDIT4 reader on arbitrary bytes: it must never crash, and whatever it keeps must come
// back unchanged through the writer and a second read, with nothing left to complain about.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/regedit_file.h"
#include "platform/registry_tree.h"

namespace {

const platform::RegeditRoot kRoots[] = {{"HKEY_LOCAL_MACHINE", ""},
                                        {"HKEY_CLASSES_ROOT", "Software\\Classes"}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::RegKey first;
    const auto result = platform::ReadRegedit(text, kRoots, first);
    if (result.problems.size() > result.problemCount) std::abort();
    (void)result.Summary();

    const std::string written = platform::WriteRegedit(first, "HKEY_LOCAL_MACHINE");
    platform::RegKey second;
    if (!platform::ReadRegedit(written, kRoots, second).Clean()) std::abort();
    if (platform::WriteRegedit(second, "HKEY_LOCAL_MACHINE") != written) std::abort();
    return 0;
}
