// The copy step of an installation: stops the product's service, extracts "setup.fil" and
// "custom.fil" into the target folder through UNZIPPER, copies CopyToDest, registers the file
// types and writes the uninstall record, then restarts the service. The files are copied inside
// a CopyTransaction: when the copy does not complete, the target folder is as it was before.
#pragma once

#include <cstdint>
#include <string>

#include "setup/engine/install_state.h"

namespace setup {

// What the copy step shows and asks; the copy page implements it over its windows, tests directly.
class CopyUi {
public:
    virtual ~CopyUi() = default;
    virtual void Status(const std::string& text) = 0;
    virtual void Progress(int percent) = 0;
    // An entry failed to extract (question: the text of the yes/no box): true retries, false
    // abandons the copy.
    virtual bool AskRetry(const std::string& question) = 0;
};

// done x 100 / total in 64 bits, 0..100; a zero total counts as done.
int ProgressPercent(std::uint64_t done, std::uint64_t total);

// Runs the copy; true when it completed. wizard/progress are handed to the hooks 7 and 8.
bool RunCopyStep(InstallState& state, CopyUi& ui, void* wizard, void* progress);

}  // namespace setup
