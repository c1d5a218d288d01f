/*
 * Keeps one process-wide EngineState and reuses its parsed archive while the same path still names
 * the same file, judged by file identity. Otherwise the old archive is dropped before the new one
 * is opened, and the fresh archive is cached only when it opened without error.
 */
#include "setup/services/engine_state.h"

#include "setup/services/unzip_codes.h"

namespace unzip {

EngineState& Engine() {
    static EngineState* state = new EngineState;  // never destroyed: usable until the very end
    return *state;
}

int OpenArchive(const std::string& path, std::shared_ptr<ZipArchive>& out, std::string& message) {
    EngineState& s = Engine();
    message.clear();
    platform::FileIdentity id;
    // Both the path and the file identity must match, so a file replaced under the same path is
    // read anew.
    if (s.archive && s.path == path && platform::IdentityOf(path.c_str(), id) &&
        id == s.archive->Identity()) {
        out = s.archive;
        return kOk;
    }
    // Cleared first, so a failed open leaves nothing cached and the next call tries again.
    s.archive.reset();
    s.path.clear();
    std::unique_ptr<ZipArchive> fresh;
    const int code = ZipArchive::Open(path, fresh, message);
    if (code != kOk) return code;
    s.archive = std::move(fresh);
    s.path = path;
    out = s.archive;
    return kOk;
}

void ForgetArchive() {
    EngineState& s = Engine();
    // Holds run while clearing, so the archive cannot be dropped in the middle of a run that holds
    // the same lock.
    std::lock_guard<std::mutex> lock(s.run);
    s.archive.reset();
    s.path.clear();
}

}  // namespace unzip
