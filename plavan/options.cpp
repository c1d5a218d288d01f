// The options string: "[n]" with the emulation number, the tokens, then "*". Tokens are found by
// plain substring search, in any order.

#include <cctype>
#include <cstdio>
#include <cstring>

#include "plavan/emulations.h"
#include "plavan/plavan.h"

using namespace plavan;

namespace {

// "[n]" for an emulation number.
int Prefix(int number, char (&out)[16]) {
    // Returns the length written, e.g. 4 for "[12]"; SetOptions uses it to skip the prefix.
    return std::snprintf(out, sizeof out, "[%d]", number);
}

}  // namespace

bool PLAVAN::HasOption(const char* token) const {
    return std::strstr(Options, token) != nullptr;
}

void PLAVAN::StoreOptions(const char* text) {
    std::size_t n = 0;
    while (text[n] && !std::isspace(static_cast<unsigned char>(text[n])) && n < sizeof Options - 1) ++n;
    std::memcpy(Options, text, n);
    Options[n] = '\0';
    NoColours = HasOption("{color}");
}

int PLAVAN::SetOptions(const char* options) {
    char prefix[16];
    const int len = Prefix(EmulationNumber, prefix);
    // Options for another emulation number, or none at all, are refused with 1 and the stored
    // options stay as they were.
    if (!options || std::strncmp(options, prefix, len) != 0) return 1;
    StoreOptions(options + len);
    ApplyOptions();
    return 0;
}

void PLAVAN::GetOptions(char* out) {
    if (!out) return;
    std::snprintf(out, VEK_TEXTMAX, "[%d]%s", EmulationNumber, Options);
}

void PLAVAN::GetDefaultOptions(char* out) {
    if (!out) return;
    std::snprintf(out, VEK_TEXTMAX, "[%d]*", EmulationNumber);
}

void PLAVAN::ApplyOptions() {
    const int n = EmulationNumber;
    if (n == EMU_VT220 || IsLinuxClass(n)) {
        // The interpreter reads only the second and third characters of a designation.
        char designate[] = {0x1F, '(', 'B', 0};
        // The character right after "{nrc:" replaces 'B'; "{nrc:}" or a string ending right after
        // the colon keeps 'B'.
        if (const char* nrc = std::strstr(Options, "{nrc:"); nrc && nrc[5] && nrc[5] != '}')
            designate[2] = nrc[5];
        ExecuteSequence(designate, n);
    }
    if (IsLinuxClass(n)) {
        if (HasOption("{csribm}"))
            ExecuteSequence("\x1b[11m", n);
        else if (HasOption("{csrlatin}"))
            ExecuteSequence("\x1b[10m", n);
    }
    if (IsVt100Class(n)) {
        if (HasOption("{csrasc}"))
            ExecuteSequence("\x1b)B", n);
        else if (HasOption("{csrgraph}"))
            ExecuteSequence("\x1b)0", n);
    }
}

int PLAVAN::Reset(const char* options) {
    char prefix[16];
    Prefix(EmulationNumber, prefix);
    char defaults[VEK_TEXTMAX];
    // Only three characters are compared, so for emulation 12 "[12" is checked and the closing
    // bracket is not; options that don't match are replaced by the defaults.
    if (!options || std::strncmp(options, prefix, 3) != 0) {
        GetDefaultOptions(defaults);
        options = defaults;
    }
    FullReset(EmulationNumber, options);
    return 0;
}
