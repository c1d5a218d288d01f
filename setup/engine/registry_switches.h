// The WRITEREG and DELETEREG switches: setup writes or deletes one text value for another program
// of the maker, in "Software\Halvo\<app>" below the local-machine root.
#pragma once

#include <string>

#include "vostel/core/string.h"

namespace setup {

// "app|name|data" split at "|"; missing fields are empty.
struct RegistryRequest {
    std::string app;
    std::string name;
    std::string data;
};

// Splits value into at most maxFields fields. Refused (false, why says it) when the value is
// null, has more fields than maxFields (the surplus would be lost or name another value), or
// the application field is empty, holds a "\" or "/", or is "." or "..": the key must stay one
// level below "Software\Halvo".
bool ParseRegistryRequest(const STRING& value, int maxFields, RegistryRequest& out, std::string& why);

// WRITEREG: writes data as the text value name. Shows information message 3303 on success and
// error message 3302 otherwise (also for a refused request). Returns the exit code.
int WriteRegSwitch(const STRING& value);

// DELETEREG "app|name": deletes the value name; shows nothing. Returns the exit code.
int DeleteRegSwitch(const STRING& value);

}  // namespace setup
