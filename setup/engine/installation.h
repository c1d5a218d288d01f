// The installation run of setup, in order: the description, the prerequisites, the product hook,
// the target folder (an interrupted earlier copy there finished or rolled back), the wizard
// (driven by a response file when one is given), DeleteAfterExtract and the final message.
#pragma once

#include "vostel/core/string.h"

namespace setup {

// responseFile: null or empty for an interactive run. Returns the exit code.
int RunInstallationSequence(const STRING& responseFile);

}  // namespace setup
