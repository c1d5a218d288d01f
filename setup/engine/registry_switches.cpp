/*
 * Handles the WRITEREG and DELETEREG switches. Each switch parses its value with
 * ParseRegistryRequest into application, name and, for writing, data. It then writes or deletes
 * one text value in a per-application key below the maker's key under the local-machine root.
 * WRITEREG creates the key when needed and always ends with a message box. DELETEREG opens the key
 * only for writing and reports its outcome only through the log and the exit code.
 */
#include "setup/engine/registry_switches.h"

#include "setup/engine/exit_codes.h"
#include "setup/engine/language_library.h"
#include "setup/engine/message_boxes.h"
#include "setup/resources/setup_ids.h"
#include "vostel/os/logit.h"
#include "vostel/os/registry.h"

namespace setup {

namespace {

constexpr const char* kMakerKey = "Software\\Halvo";

}  // namespace

bool ParseRegistryRequest(const STRING& value, int maxFields, RegistryRequest& out, std::string& why) {
    // Reset first, so a refused value leaves no fields from an earlier call.
    out = RegistryRequest();
    if (value.IsNull()) {
        why = "no value";
        return false;
    }
    const std::string text(value.Buffer, static_cast<std::size_t>(value.Length()));
    std::string* fields[] = {&out.app, &out.name, &out.data};
    // count numbers the current field from 1. With maxFields 3, "a|b|c|d" reaches count 4 and is
    // refused, while "a" leaves name and data empty.
    int count = 1;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        const std::string field =
            text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        // Only the first maxFields fields are stored; fields after them are still counted.
        if (count <= maxFields) *fields[count - 1] = field;
        if (bar == std::string::npos) break;
        start = bar + 1;
        ++count;
    }
    if (count > maxFields) {
        why = "more than " + std::to_string(maxFields) + " fields";
        return false;
    }
    if (out.app.empty()) {
        why = "no application name";
        return false;
    }
    if (out.app.find_first_of("\\/") != std::string::npos || out.app == "." || out.app == "..") {
        why = "the application name is not a single key name";
        return false;
    }
    return true;
}

int WriteRegSwitch(const STRING& value) {
    RegistryRequest request;
    std::string why;
    int ok = 0;
    if (ParseRegistryRequest(value, 3, request, why)) {
        REGISTRY key(HKEY_LOCAL_MACHINE, kMakerKey, request.app.c_str(), REGISTRY_CREATE);
        // ok stays 0 when the key cannot be created or the parse was refused, so either case shows
        // the failure box.
        ok = key.hkApp ? key.Write(request.name.c_str(), request.data.c_str()) : 0;
        LOGIT("SETUP::WriteReg app=%s name=%s data=%s rc=%d\n", request.app.c_str(), request.name.c_str(),
              request.data.c_str(), ok);
    } else {
        LOGIT("SETUP::WriteReg refused %s: %s\n", value.CStr(), why.c_str());
    }
    const STRING title = SetupString(IDS_TITLE);
    if (ok) {
        InfoMsgBox(title.CStr(), SetupString(IDS_REGISTRY_DONE).CStr());
        return kExitOk;
    }
    ErrorMsgBox(title.CStr(), SetupString(IDS_REGISTRY_FAILED).CStr());
    return kExitFailed;
}

int DeleteRegSwitch(const STRING& value) {
    RegistryRequest request;
    std::string why;
    if (!ParseRegistryRequest(value, 2, request, why)) {
        LOGIT("SETUP::DeleteReg refused %s: %s\n", value.CStr(), why.c_str());
        return kExitFailed;
    }
    // REGISTRY_WRITE does not create the key, so a missing application key makes the deletion fail
    // instead of leaving an empty key behind.
    REGISTRY key(HKEY_LOCAL_MACHINE, kMakerKey, request.app.c_str(), REGISTRY_WRITE);
    const int ok = key.hkApp ? key.DeleteValue(request.name.c_str()) : 0;
    LOGIT("SETUP::DeleteReg app=%s name=%s rc=%d\n", request.app.c_str(), request.name.c_str(), ok);
    return ok ? kExitOk : kExitFailed;
}

}  // namespace setup
