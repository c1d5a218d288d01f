// OSYS modules and resources: testing whether a library loads, and string resources.
#include <string>

#include "platform/module.h"
#include "platform/resources.h"
#include "vostel/os/halvoapp.h"
#include "vostel/os/logit.h"
#include "vostel/os/osys.h"

namespace {

constexpr std::size_t kMaxStringCharacters = 255;

// The first `characters` characters of UTF-8 text; a character is never cut in two.
std::string FirstCharacters(const std::string& text, std::size_t characters) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (count++ == characters) return text.substr(0, i);
    }
    return text;
}

}  // namespace

int OSYS::TestDLL(const char* name) {
    HINSTANCE module = platform::LoadModule(name);
    if (!module) return 0;
    platform::FreeModule(module);
    return 1;
}

STRING OSYS::GetStringFromResource(unsigned long id, HINSTANCE inst) {
    const std::optional<std::string> text =
        id <= 0xFFFFul
            ? platform::LoadStringResource(HALVOAPP::ResourceModule(inst), static_cast<unsigned>(id))
            : std::nullopt;
    const STRING result(text ? FirstCharacters(*text, kMaxStringCharacters).c_str() : "<STR-ERR>");
    LOGIF(12, "OSYS::GetStringFromResource %d returns %s\n", static_cast<int>(id), result.CStr());
    return result;
}
